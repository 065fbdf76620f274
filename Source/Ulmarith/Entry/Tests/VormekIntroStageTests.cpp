/*
 * Walks one intro scene through its hall, character, creation and login stages in a throwaway
 * world and checks camera, hall meshes and character preview after the changes. The stages share
 * one scene, so the calls are ordered: the hall is built first, its visible parts and the
 * component count are recorded, and later stages are compared with those records. The last part
 * finds the attached preview actor and projects its bounds onto a 1024x768 canvas to see that each
 * class stays inside the area left for it.
 */
#include "Entry/VormekIntroScene.h"
#include "Entry/VormekPreviewCharacter.h"

#include "Assets/AssetTypes.h"
#include "Automation/AutomationTest.h"
#include "Core/Format.h"
#include "Core/Str.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <cmath>

namespace
{
// Left, top, width and height in pixels of the 1024x768 canvas, with Y growing downwards; the
// edges count as inside.
struct FCanvasRect
{
	double X, Y, W, H;
};

// The engine's compact vector text: "V(0)" or the parts that are not zero.
std::string CompactText(const FVector& V)
{
	if (std::abs(V.X) < 1e-4 && std::abs(V.Y) < 1e-4 && std::abs(V.Z) < 1e-4)
	{
		return "V(0)";
	}
	std::vector<std::string> Parts;
	if (std::abs(V.X) >= 1e-8)
	{
		Parts.push_back(Printf("X=%.2f", V.X));
	}
	if (std::abs(V.Y) >= 1e-8)
	{
		Parts.push_back(Printf("Y=%.2f", V.Y));
	}
	if (std::abs(V.Z) >= 1e-8)
	{
		Parts.push_back(Printf("Z=%.2f", V.Z));
	}
	return "V(" + Str::Join(Parts, ", ") + ")";
}

// Counts all actors attached to the scene, whatever their type, and casts the last one found. The
// result is null when nothing is attached or when that actor is not a preview, so the caller has
// to look at both the count and the pointer.
AVormekCharacterPreview* FindAttachedPreview(UWorld* World, AVormekIntroScene* Scene, int32& OutCount)
{
	OutCount = 0;
	AActor* Found = nullptr;
	for (TActorIterator<AActor> It(World); It; ++It)
	{
		if (It->GetAttachParentActor() == Scene)
		{
			++OutCount;
			Found = *It;
		}
	}
	return Cast<AVormekCharacterPreview>(Found);
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekIntroStageLifecycleTest, "Vormek.Client.IntroStageLifecycle",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FVormekIntroStageLifecycleTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("A preview test world is available", World))
	{
		return false;
	}
	AVormekIntroScene* Scene = World->SpawnActor<AVormekIntroScene>();
	if (!TestNotNull("The intro scene can be spawned", Scene))
	{
		World->DestroyWorld(false);
		return false;
	}

	Scene->BuildHall(1.0f);
	std::vector<UStaticMeshComponent*> HallParts;
	{
		std::vector<UStaticMeshComponent*> Meshes;
		Scene->GetComponents(Meshes);
		// Parts hidden right after the build are left out, because the later loops demand that
		// each recorded part is visible.
		for (UStaticMeshComponent* Part : Meshes)
		{
			if (Part->IsVisible())
			{
				HallParts.push_back(Part);
			}
		}
	}
	TestTrue("The imported hall contains visible parts", !HallParts.empty());

	Scene->EnterCharacterStage(false);
	// Counted after the first character stage, so whatever that stage creates on first use belongs
	// to the baseline that the repeated stage changes are compared with.
	const size_t ComponentCount = Scene->GetComponents().size();
	for (UStaticMeshComponent* Part : HallParts)
	{
		TestTrue("Characters are presented inside the hall", Part->IsVisible());
	}

	TestFalse("The character stage fills the window", Scene->Camera->bConstrainAspectRatio);
	TestEqual("The 4:3 design canvas uses 40 degrees", VormekIntroScene::GetCreationFov(4.0 / 3.0), 40.0, 0.01);
	TestEqual("A narrower window does not crop the canvas", VormekIntroScene::GetCreationFov(1.0), 40.0, 0.01);
	// Half the angle in radians is fov * pi / 360. Keeping the 4:3 canvas height means its
	// half-width tangent grows with the aspect: tan(20 degrees) * (16/9) / (4/3) = 0.36397 *
	// 1.3333 = 0.48529.
	TestEqual("A 16:9 window keeps the canvas height",
		std::tan(VormekIntroScene::GetCreationFov(16.0 / 9.0) * UE_DOUBLE_PI / 360.0), 0.4852936456882698, 0.001);
	TestEqual("Selection uses the original camera across 4:3", VormekIntroScene::GetHallFov(4.0 / 3.0), 45.91, 0.01);
	// The limit sits slightly under the 45.91 expected at 4:3, so rounding in the float field does
	// not fail the check.
	TestTrue("The selection stage has at least the original field of view", Scene->Camera->FieldOfView >= 45.9f);

	// Shows the first and the last class, 0 and 7, across both character stages, so the count of
	// attached previews further down would reveal an actor added per class or per stage.
	Scene->UpdateCharacterPreview(0, true, {});
	Scene->EnterCharacterStage(true);
	Scene->UpdateCharacterPreview(7, true, {});
	Scene->EnterLoginStage();

	TestTrue("The server view looks down at the lava", Scene->Camera->GetComponentRotation().Pitch < -15.0);
	for (UStaticMeshComponent* Part : HallParts)
	{
		TestTrue("The server screen is the same hall", Part->IsVisible());
	}

	// The stages in between changed the camera, so building the hall again has to reset the view
	// as well as the meshes.
	Scene->BuildHall(1.0f);
	TestEqual("Returning to the hall restores its field of view", Scene->Camera->FieldOfView, 68.0f, 1e-4f);
	Scene->EnterCharacterStage(false);
	TestEqual(
		"Repeated stage changes reuse scene components", int64(Scene->GetComponents().size()), int64(ComponentCount));

	int32 AttachedCount = 0;
	AVormekCharacterPreview* Preview = FindAttachedPreview(World, Scene, AttachedCount);
	if (TestEqual("The scene owns one reusable character preview", AttachedCount, 1))
	{
		if (!Preview)
		{
			AddError("Expected 'The attached actor is a visual preview' to be not null.");
		}
	}
	// A failed test call does not stop the run, so this guard keeps the checks below from using a
	// null preview or one of several attached actors.
	if (AttachedCount == 1 && Preview)
	{
		TestFalse("Previews never replicate", Preview->GetIsReplicated());

		// Puts each of the eight classes on the chosen stage and projects the corners of its mesh
		// bounds through the scene camera by hand. A class fails when a corner lies behind the
		// camera or outside Area; a missing mesh fails as well.
		const auto FitCheck = [&](bool bCreation, const FCanvasRect& Area)
		{
			Scene->EnterCharacterStage(bCreation);
			for (int32 Tribe = 0; Tribe < 8; ++Tribe)
			{
				// The creation stage takes one class directly, while the selection stage takes a
				// list for its pads; with a single entry both end up in the same preview actor,
				// whose body is read below.
				if (bCreation)
				{
					Scene->UpdateCharacterPreview(Tribe, true, {});
				}
				else
				{
					Scene->UpdatePadPreviews({Tribe}, {});
				}
				const USkeletalMesh* Asset = Preview->Body->GetSkeletalMeshAsset();
				bool bFits = Asset != nullptr;
				const FTransform MeshTransform = Preview->Body->GetComponentTransform();
				const FVector CameraLocation = Scene->Camera->GetComponentLocation();
				const FVector Forward = Scene->Camera->GetForwardVector();
				const FVector Right = Scene->Camera->GetRightVector();
				const FVector Up = Scene->Camera->GetUpVector();
				// FieldOfView is the horizontal angle, so this is half the view width at depth 1.
				const double HalfTan = std::tan(FMath::DegreesToRadians(Scene->Camera->FieldOfView) / 2.0);
				// The loop ends at the first corner that does not fit, so a failing class adds one
				// info line and not eight.
				for (int32 Corner = 0; bFits && Corner < 8; ++Corner)
				{
					const FBox& Box = Asset->Bounds;
					// Each bit of Corner picks the minimum or maximum on one axis: corner 5 is
					// binary 101 and takes Max.X, Min.Y and Max.Z.
					const FVector Local((Corner & 1) ? Box.Max.X : Box.Min.X, (Corner & 2) ? Box.Max.Y : Box.Min.Y,
						(Corner & 4) ? Box.Max.Z : Box.Min.Z);
					const FVector Point = MeshTransform.TransformPosition(Local);
					const FVector Delta = Point - CameraLocation;
					const double Depth = FVector::DotProduct(Delta, Forward);
					// A point Depth * HalfTan to the right of the axis lands at 512 + 512 = 1024,
					// the right edge. Y uses the same factor of 512 because pixels are square, and
					// it is subtracted from 384 because canvas Y grows downwards.
					const double ScreenX = FVector::DotProduct(Delta, Right) * 512.0 / (Depth * HalfTan) + 512.0;
					const double ScreenY = 384.0 - FVector::DotProduct(Delta, Up) * 512.0 / (Depth * HalfTan);
					// Written as a negated conjunction so that a NaN from a zero depth also counts
					// as not fitting.
					if (!(Depth > 0.0 && ScreenX >= Area.X && ScreenX <= Area.X + Area.W && ScreenY >= Area.Y &&
							ScreenY <= Area.Y + Area.H))
					{
						AddInfo(Printf("class %d corner %d at %.0f,%.0f depth %.0f (camera %s, model %s)", Tribe,
							Corner, ScreenX, ScreenY, Depth, CompactText(CameraLocation).c_str(),
							CompactText(Point).c_str()));
						bFits = false;
					}
				}
				TestTrue(Printf("Class %d fits beside the UI (creation=%d)", Tribe, bCreation ? 1 : 0), bFits);
			}
		};
		FitCheck(false, {0.0, 0.0, 1024.0, 768.0});
		// Creation leaves x from 40 to 590 and y from 90 to 660 for the character; the selection
		// pass above accepts the whole canvas.
		FitCheck(true, {40.0, 90.0, 550.0, 570.0});

		Scene->UpdateCharacterPreview(0, true, {});
		Scene->UpdateCamera(90.0, true);
		// Both distances are measured to the same actor with the same class shown, so the
		// difference comes from the camera alone.
		const double CloseDistance = FVector::Dist(Scene->Camera->GetComponentLocation(), Preview->GetActorLocation());
		Scene->UpdateCamera(0.0, false);
		const double FarDistance = FVector::Dist(Scene->Camera->GetComponentLocation(), Preview->GetActorLocation());
		TestTrue("The close-up moves the camera nearer", CloseDistance < FarDistance);
		Scene->UpdateCharacterPreview(0, false, {});
		TestTrue("Empty accounts hide the preview", Preview->IsHidden());
		// The preview has already shown valid classes, so a rejected index must return false and
		// must not bring the last mesh back into view.
		TestFalse("Invalid classes cannot reuse a stale character model", Preview->ShowCharacter(-1, {}));
		TestTrue("An invalid model remains hidden", Preview->IsHidden());
	}
	World->DestroyWorld(false);
	return true;
}
