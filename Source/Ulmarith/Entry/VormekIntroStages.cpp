// The intro hall built from its mesh list, the views that follow the front end's screens, the
// pad geometry and the character previews the scene places.
#include "Entry/VormekIntroScene.h"

#include "Entry/VormekPreviewCharacter.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/LightComponents.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <algorithm>

namespace
{
// BuildHall starts from this angle; the stage entries then replace it with one worked out from the
// viewport's aspect.
constexpr float HallFov = 68.0f;
constexpr float WideAspect = 1.7777778f;

// What differs between the creation and selection stages. EnterCharacterStage copies one set into
// the scene's members, and UpdateCamera works from those copies.
struct FStageSettings
{
	// Sideways camera shift in unscaled preview units, given for the full creation distance of
	// 570; UpdateCamera shrinks it in proportion when the camera comes closer.
	double CameraSideOffset;
	FVector PreviewLocation;
	double PreviewBaseYaw;
	double PreviewScale;
};

constexpr FStageSettings CreationSettings{85.9, FVector(205.0, -60.0, 106.4), 70.0, 0.21};
constexpr FStageSettings SelectionSettings{-90.36, FVector(0.0, -15.0, 107.4), 0.0, 0.1};

std::string VectorText(const FVector& V)
{
	return Printf("X=%3.3f Y=%3.3f Z=%3.3f", V.X, V.Y, V.Z);
}

std::string BoxText(const FBox& Box)
{
	return Printf("IsValid=%s, Min=(%s), Max=(%s)", Box.IsValid ? "true" : "false", VectorText(Box.Min).c_str(),
		VectorText(Box.Max).c_str());
}

std::string BoundsText(const FBox& Box)
{
	const FVector Extent = Box.GetExtent();
	return Printf("Origin=%s, BoxExtent=(%s), SphereRadius=(%f)", VectorText(Box.GetCenter()).c_str(),
		VectorText(Extent).c_str(), Extent.Size());
}

double EnvironmentNumber(const char* Name)
{
	return Str::Atod(FPlatformMisc::GetEnvironmentVariable(Name));
}

// A weak pointer can still resolve to an actor that is already on its way out, so being destroyed
// is tested as well as being valid.
bool IsLive(const TWeakObjectPtr<AVormekCharacterPreview>& Preview)
{
	AVormekCharacterPreview* Actor = Preview.Get();
	return IsValid(Actor) && !Actor->IsActorBeingDestroyed();
}
} // namespace

// Accepts exactly three comma-separated numbers, spaces around them allowed: "10, 20,30" gives
// (10, 20, 30). With two pieces, or one that is not a number, it returns false and leaves OutValue
// as it was.
bool VormekIntroScene::ReadEnvironmentVector(const char* Name, FVector& OutValue)
{
	const std::vector<std::string> Pieces =
		Str::ParseIntoArray(FPlatformMisc::GetEnvironmentVariable(Name), ",", false);
	if (Pieces.size() != 3)
	{
		return false;
	}
	double Values[3];
	for (size_t Index = 0; Index < 3; ++Index)
	{
		if (!Str::TryParseDouble(Str::Trim(Pieces[Index]), Values[Index]))
		{
			return false;
		}
	}
	OutValue = FVector(Values[0], Values[1], Values[2]);
	return true;
}

std::vector<FVector> VormekIntroScene::GetSelectionPadPositions()
{
	return {FVector(20.0, -17.6, 105.4), FVector(0.0, -1.5, 105.4), FVector(-20.0, -17.6, 105.4)};
}

std::vector<int32> VormekIntroScene::GetVisiblePadIndices(int32 Count, int32 Selected)
{
	// A window of at most three entries with Selected in the middle, pushed back inside the list
	// at either end. With Count 5 and Selected 4, min(3, 2) gives First 2 and the result 2, 3, 4.
	// With Count 2 the window starts at 0 and holds 0 and 1; with Count 0 it is empty.
	const int32 First = std::max(std::min(Selected - 1, std::max(Count - 3, 0)), 0);
	std::vector<int32> Indices;
	for (int32 Index = First; Index < std::min(Count, First + 3); ++Index)
	{
		Indices.push_back(Index);
	}
	return Indices;
}

void AVormekIntroScene::ShowHallLights()
{
	// Must come first: the light components are dereferenced below without a null test.
	BuildSceneLights();
	SunLight->SetRelativeRotation(FVector(0.15, 0.35, -1.0).Rotation());
	for (USceneComponent* Light :
		std::initializer_list<USceneComponent*>{SunLight, LavaLight, CavernSky, CharacterLight, LavaGlow})
	{
		Light->SetVisibility(true, true);
	}
	// The glow is lit only if a statue mesh was loaded, which is why BuildHall fills its part
	// lists before it calls this method.
	StatueGlow->SetVisibility(!StatueParts.empty(), true);
	ApplyLightTuning();

	CavernFog->SetFogDensity(0.002f);
	CavernFog->FogHeightFalloff = 0.001f;
	CavernFog->SetFogInscatteringColor(FLinearColor(0.05f, 0.06f, 0.07f, 1.0f));
	CavernFog->StartDistance = 800.0f;
	CavernFog->FogCutoffDistance = 8000.0f;
	CavernFog->SetVisibility(true, true);
}

// Loads the hall meshes on the first successful call and keeps the components, so later calls only
// rescale them, show them and reset the camera. When the list or all of its meshes are missing it
// returns early without setting bHallBuilt; HallParts is then still empty, so the next call tries
// again.
void AVormekIntroScene::BuildHall(float Scale)
{
	HideScene();
	Camera->bConstrainAspectRatio = false;
	Camera->AspectRatio = WideAspect;
	Camera->SetFieldOfView(HallFov);
	HallScale = Scale;

	if (HallParts.empty())
	{
		const std::string ListPath = FPaths::Combine(FPaths::ProjectContentDir(), "UI", "intro_hall_meshes.txt");
		std::vector<std::string> Lines;
		if (!FFileHelper::LoadFileToStringArray(Lines, ListPath) || Lines.empty())
		{
			UE_LOG(LogTemp, Warning, "Lista da sala ausente: %s", ListPath.c_str());
			return;
		}
		for (const std::string& Line : Lines)
		{
			const std::string Name = Str::Trim(Line);
			if (Name.empty())
			{
				continue;
			}
			// The object path repeats the name as package and object. A mesh that cannot be loaded
			// is skipped, and the hall is built from the rest.
			UStaticMesh* PartMesh = LoadObject<UStaticMesh>(
				nullptr, Printf("/Game/Generated/%s.%s", Name.c_str(), Name.c_str()), nullptr, LOAD_NoWarn);
			if (!PartMesh)
			{
				continue;
			}
			UStaticMeshComponent* Part = NewObject<UStaticMeshComponent>(this);
			Part->SetupAttachment(Root);
			// Set before registration because the parts are rescaled at run time, which a static
			// component does not allow.
			Part->SetMobility(EComponentMobility::Movable);
			Part->SetStaticMesh(PartMesh);
			Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
			Part->SetCastShadow(false);
			Part->RegisterComponent();
			HallParts.push_back(Part);

			const bool bFlow = Str::Contains(Name, "yong_02");
			if (bFlow || Str::Contains(Name, "yong_03"))
			{
				// A reference to the member for this kind of lava, so the load below fills the
				// member and later parts of the same kind reuse it. If the load fails the part
				// keeps the mesh's own material and the next lava part tries again.
				UMaterialInterface*& Lava = bFlow ? LavaFlowMaterial : LavaCrustMaterial;
				if (!Lava)
				{
					Lava = LoadObject<UMaterialInterface>(nullptr,
						bFlow ? "/Game/Generated/M_IntroLava_Flow.M_IntroLava_Flow"
							  : "/Game/Generated/M_IntroLava_Crust.M_IntroLava_Crust",
						nullptr, LOAD_NoWarn);
				}
				if (Lava)
				{
					Part->SetMaterial(0, Lava);
				}
				// Lava sits on the third channel alone, so lights on the first two do not touch
				// it; the character previews use the second.
				Part->LightingChannels = {false, false, true};
				LavaParts.push_back(Part);
			}
			else if (Str::Contains(Name, "vishnu"))
			{
				StatueParts.push_back(Part);
			}
		}
		if (HallParts.empty())
		{
			UE_LOG(LogTemp, Warning, "Sala do Intro nao encontrada em /Game/Generated");
			return;
		}
	}

	FBox HallBounds;
	for (UStaticMeshComponent* Part : HallParts)
	{
		// The scale has to be set before the bounds are read, or the logged box would describe the
		// previous size.
		Part->SetRelativeScale3D(FVector(double(HallScale)));
		Part->SetVisibility(true, true);
		HallBounds += Part->GetComponentBounds();
	}
	ShowHallLights();
	// EnterServerStage and SetAuraLightVisible rely on this flag, so it is set only once parts
	// exist and the lights are up.
	bHallBuilt = true;

	FVector Override;
	if (VormekIntroScene::ReadEnvironmentVector("VORMEK_HALL_CAM", Override))
	{
		CameraBaseLocation = Override;
		// PlaceCamera wants a point to look at, so pitch and yaw become one 1000 units ahead.
		// Pitch 0 and yaw 90 give Override plus (0, 1000, 0).
		CameraBaseLookAt = Override +
			FRotator(EnvironmentNumber("VORMEK_HALL_PITCH"), EnvironmentNumber("VORMEK_HALL_YAW"), 0.0).Vector() *
				1000.0;
	}
	else
	{
		CameraBaseLocation = FVector(0.0, -600.0, 210.0);
		CameraBaseLookAt = FVector(0.0, 80.0, 270.0);
		Camera->SetFieldOfView(HallFov);
		const std::string Statue = StatueParts.empty() ? "-" : BoundsText(StatueParts[0]->GetComponentBounds());
		UE_LOG(LogTemp, Verbose, "Vormek intro hall: %d malhas, bounds=%s, estatua=%s", int32(HallParts.size()),
			BoxText(HallBounds).c_str(), Statue.c_str());
	}
	PlaceCamera(CameraBaseLocation, CameraBaseLookAt);
	bSceneActive = true;
}

void AVormekIntroScene::EnterServerStage()
{
	BuildHall(1.0f);
	if (!bHallBuilt)
	{
		return;
	}
	// The steps from here on replace the view BuildHall has just placed, so they must stay after
	// it.
	bStaticCamera = true;
	CameraBaseLocation = FVector(0.0, -720.0, 520.0);
	CameraBaseLookAt = FVector(0.0, -60.0, 150.0);
	Camera->SetFieldOfView(float(VormekIntroScene::GetHallFov(VormekIntroScene::GetViewportAspect(this))));
	PlaceCamera(CameraBaseLocation, CameraBaseLookAt);
}

void AVormekIntroScene::EnterLoginStage()
{
	EnterServerStage();
}

// Goes on even if no hall could be built, so characters can still be shown. The flags and stage
// settings must be in place before UpdateCamera, which does nothing outside a character stage and
// reads all of them.
void AVormekIntroScene::EnterCharacterStage(bool bCreation)
{
	BuildHall(1.0f);
	bCharacterStage = true;
	bCreationStage = bCreation;
	FocusedPad = -1;
	// Makes the next selection view jump into place; without it UpdateCamera only stores a target.
	bSnapCamera = true;
	PadYaw = {0.0f, 0.0f, 0.0f};
	PadTargetYaw = {0.0f, 0.0f, 0.0f};
	// Only the actors of pads 1 and 2 are hidden here. Pad 0 uses CharacterPreview, which both
	// stages share.
	for (const TWeakObjectPtr<AVormekCharacterPreview>& Preview : PadPreviews)
	{
		if (IsLive(Preview))
		{
			Preview.Get()->SetPreviewVisible(false);
		}
	}
	const FStageSettings& Settings = bCreation ? CreationSettings : SelectionSettings;
	CameraSideOffset = Settings.CameraSideOffset;
	PreviewLocation = Settings.PreviewLocation;
	PreviewBaseYaw = Settings.PreviewBaseYaw;
	PreviewScale = Settings.PreviewScale;
	UpdateCamera(0.0, false);
	// Repeated because BuildHall returns before setting it when the hall is missing.
	bSceneActive = true;
}

// Creation places the camera directly on each call, whereas selection works out a target position
// and look-at point. YawOffset and bCloseUp matter only to creation.
void AVormekIntroScene::UpdateCamera(double YawOffset, bool bCloseUp)
{
	if (!bCharacterStage)
	{
		return;
	}
	const double Aspect = VormekIntroScene::GetViewportAspect(this);
	Camera->SetFieldOfView(
		float(bCreationStage ? VormekIntroScene::GetCreationFov(Aspect) : VormekIntroScene::GetHallFov(Aspect)));

	AVormekCharacterPreview* Creation = bCreationStage && IsLive(CharacterPreview) ? CharacterPreview.Get() : nullptr;
	FVector Override;
	// The environment override wins over both stages, yet the creation preview still has to follow
	// the player's turning.
	if (VormekIntroScene::ReadEnvironmentVector("VORMEK_HALL_CAM", Override))
	{
		Camera->SetRelativeLocationAndRotation(
			Override, FRotator(EnvironmentNumber("VORMEK_HALL_PITCH"), EnvironmentNumber("VORMEK_HALL_YAW"), 0.0));
		if (Creation)
		{
			Creation->SetPreviewYaw(YawOffset + PreviewBaseYaw);
		}
		return;
	}

	if (bCreationStage)
	{
		// The offset is built in the preview's own unscaled frame, then turned by its base yaw and
		// multiplied by its scale. The full view, 570 away at scale 0.21, ends 119.7 scene units
		// from the character.
		const FRotator Base(0.0, PreviewBaseYaw, 0.0);
		double Distance = bCloseUp ? 190.0 : 570.0;
		double Height = 105.0;
		if (Creation)
		{
			Creation->SetPreviewYaw(YawOffset + PreviewBaseYaw);
			if (bCloseUp)
			{
				// Converts the top of the model back to unscaled units, as the offset is scaled
				// again below. A top 37.8 above PreviewLocation gives 37.8 / 0.21 - 15 = 165.
				// Without a valid box the height stays 105.
				const FBox Box = Creation->GetComponentsBoundingBox(true);
				if (Box.IsValid)
				{
					// The close-up stands at the model's head height.
					Height = (Box.Max.Z - PreviewLocation.Z) / PreviewScale - 15.0;
				}
			}
		}
		// The side shift shrinks with the distance, so the character keeps its horizontal place in
		// the picture: 85.9 at 570 becomes about 28.6 at 190.
		const FVector Offset = Base.RotateVector(FVector(-Distance * CameraSideOffset / 570.0, -Distance, Height));
		Camera->SetRelativeLocationAndRotation(
			PreviewLocation + Offset * PreviewScale, FRotator(0.0, PreviewBaseYaw + 90.0, 0.0));
		return;
	}

	// Cleared first so that a pad which has lost the focus gets 0 as its target again.
	PadTargetYaw = {0.0f, 0.0f, 0.0f};
	const std::vector<FVector> Pads = VormekIntroScene::GetSelectionPadPositions();
	// Any index outside 0 to 2, such as the -1 set on entry, means the whole row is in view.
	if (FocusedPad < 0 || FocusedPad > 2)
	{
		CameraTargetLocation = FVector(0.0, Pads[0].Y - 79.0, Pads[0].Z + 16.0);
		CameraTargetLookAt = FVector(0.0, Pads[0].Y, Pads[0].Z + 16.0);
	}
	else
	{
		// Pad 2 is viewed from the opposite side, which keeps the camera near the hall's centre
		// line for both outer pads. For pad 0 the view yaw is 60 and the camera lands near (-0.5,
		// -53.1, 121.9); for pad 2 it is 120 and X becomes 0.5.
		const double Angle = FocusedPad == 2 ? -30.0 : 30.0;
		const FVector Toward = FRotator(0.0, 90.0 - Angle, 0.0).Vector();
		CameraTargetLocation = Pads[FocusedPad] - Toward * 41.0 + FVector(0.0, 0.0, 16.5);
		// The extra 5.5 degrees of yaw put the character beside the middle of the picture, and the
		// pitch tips the view slightly down.
		CameraTargetLookAt = CameraTargetLocation + FRotator(-3.5, 90.0 - Angle - 5.5, 0.0).Vector() * 41.0;
		// The focused character turns toward the camera.
		PadTargetYaw[FocusedPad] = float(-Angle);
	}
	if (bSnapCamera)
	{
		bSnapCamera = false;
		PlaceCamera(CameraTargetLocation, CameraTargetLookAt);
	}
}

void AVormekIntroScene::SetAuraLightVisible(bool bOn)
{
	if (AuraLight)
	{
		AuraLight->SetVisibility(bOn && bHallBuilt, true);
	}
}

AVormekCharacterPreview* AVormekIntroScene::SpawnCharacterPreview()
{
	UWorld* World = GetWorld();
	if (!World)
	{
		return nullptr;
	}
	AVormekCharacterPreview* Preview = World->SpawnActor<AVormekCharacterPreview>(FVector(), FRotator());
	if (Preview)
	{
		// Attached first, then zeroed, so the actor starts at the scene's own origin; callers set
		// the final place and scale relative to it.
		Preview->AttachToActor(this);
		Preview->GetRootComponent()->SetRelativeLocationAndRotation(FVector(), FRotator());
	}
	return Preview;
}

void AVormekIntroScene::ApplyPreviewLighting(AVormekCharacterPreview* Preview)
{
	if (!Preview)
	{
		return;
	}
	std::vector<UPrimitiveComponent*> Parts;
	Preview->GetComponents(Parts);
	for (UPrimitiveComponent* Part : Parts)
	{
		// Leaves a part alone if it is already on the second channel and off the first. Callers
		// run this after ShowCharacter, so that parts it may have added are covered too.
		if (Part->LightingChannels[0] || !Part->LightingChannels[1])
		{
			Part->LightingChannels = {false, true, false};
		}
	}
}

// Drives the creation preview. Leaving the stage or passing bVisible false hides the actor but
// keeps it for reuse.
void AVormekIntroScene::UpdateCharacterPreview(int32 Tribe, bool bVisible, const std::vector<int32>& WornItems)
{
	if (!bCharacterStage || !bVisible)
	{
		if (IsLive(CharacterPreview))
		{
			CharacterPreview.Get()->SetPreviewVisible(false);
		}
		return;
	}
	if (!bCreationStage)
	{
		// The reusable preview serves pad 0 here; the pad update places it.
		return;
	}
	if (!IsLive(CharacterPreview))
	{
		CharacterPreview = SpawnCharacterPreview();
	}
	AVormekCharacterPreview* Preview = CharacterPreview.Get();
	if (!IsValid(Preview))
	{
		return;
	}
	Preview->GetRootComponent()->SetRelativeLocation(PreviewLocation);
	Preview->GetRootComponent()->SetRelativeScale3D(FVector(PreviewScale));
	// The result of ShowCharacter decides visibility, so a character that could not be shown
	// leaves nothing on the stage.
	Preview->SetPreviewVisible(Preview->ShowCharacter(Tribe, WornItems));
	ApplyPreviewLighting(Preview);
}

void AVormekIntroScene::SetCreationAppearance(int32 Face, int32 Hair)
{
	if (bCharacterStage && bCreationStage && IsLive(CharacterPreview))
	{
		CharacterPreview.Get()->SetFaceHair(Face, Hair);
	}
}

// Pad 0 shares CharacterPreview with the creation stage, and pad N above it lives at PadPreviews[N
// - 1]. Pad must not be negative, and the result can be null when spawning fails.
AVormekCharacterPreview* AVormekIntroScene::GetOrSpawnPadPreview(int32 Pad)
{
	if (Pad == 0)
	{
		if (!IsLive(CharacterPreview))
		{
			CharacterPreview = SpawnCharacterPreview();
		}
		return CharacterPreview.Get();
	}
	if (PadPreviews.size() < size_t(Pad))
	{
		PadPreviews.resize(size_t(Pad));
	}
	if (!IsLive(PadPreviews[Pad - 1]))
	{
		PadPreviews[Pad - 1] = SpawnCharacterPreview();
	}
	return PadPreviews[Pad - 1].Get();
}

// Shows one character for each entry in Tribes, up to three, and hides the remaining pads. With
// two tribes, pads 0 and 1 are filled, and pad 2 is hidden if it has an actor but is not spawned.
void AVormekIntroScene::UpdatePadPreviews(
	const std::vector<int32>& Tribes, const std::vector<std::vector<int32>>& WornItemLists)
{
	const std::vector<FVector> Pads = VormekIntroScene::GetSelectionPadPositions();
	for (int32 Pad = 0; Pad < 3; ++Pad)
	{
		// Finds the slot without growing PadPreviews, so a pad that only needs hiding creates
		// nothing.
		const TWeakObjectPtr<AVormekCharacterPreview>* Slot = Pad == 0 ? &CharacterPreview
			: size_t(Pad) <= PadPreviews.size()                        ? &PadPreviews[Pad - 1]
																	   : nullptr;
		const bool bHasPreview = Slot && IsLive(*Slot);
		const bool bActive = bCharacterStage && !bCreationStage && size_t(Pad) < Tribes.size();
		if (!bActive)
		{
			if (bHasPreview)
			{
				Slot->Get()->SetPreviewVisible(false);
			}
			continue;
		}
		AVormekCharacterPreview* Preview = bHasPreview ? Slot->Get() : GetOrSpawnPadPreview(Pad);
		if (!IsValid(Preview))
		{
			continue;
		}
		USceneComponent* PreviewRoot = Preview->GetRootComponent();
		PreviewRoot->SetRelativeLocation(Pads[Pad]);
		PreviewRoot->SetRelativeScale3D(FVector(PreviewScale));
		Preview->SetPreviewYaw(PadYaw[Pad] + PreviewBaseYaw);
		// A lasting empty list for the reference to bind to when WornItemLists is shorter than
		// Tribes.
		static const std::vector<int32> NoItems;
		const std::vector<int32>& Items = size_t(Pad) < WornItemLists.size() ? WornItemLists[Pad] : NoItems;
		Preview->SetPreviewVisible(Preview->ShowCharacter(Tribes[Pad], Items));
		ApplyPreviewLighting(Preview);
	}
}

void AVormekIntroScene::SetPadAppearance(int32 Pad, int32 Face, int32 Hair)
{
	if (AVormekCharacterPreview* Preview = GetPreviewForPad(Pad))
	{
		Preview->SetFaceHair(Face, Hair);
	}
}

// Only looks up and never spawns: null outside the selection stage, for a pad outside 0 to 2, or
// for one whose actor is gone.
AVormekCharacterPreview* AVormekIntroScene::GetPreviewForPad(int32 Pad) const
{
	if (!bCharacterStage || bCreationStage || Pad < 0 || Pad > 2)
	{
		return nullptr;
	}
	if (Pad == 0)
	{
		return IsLive(CharacterPreview) ? CharacterPreview.Get() : nullptr;
	}
	if (size_t(Pad) > PadPreviews.size() || !IsLive(PadPreviews[Pad - 1]))
	{
		return nullptr;
	}
	return PadPreviews[Pad - 1].Get();
}
