// The intro scene actor: components, light rig and fog, the live tuning file, the frame motion of
// the camera, hiding, the single-mesh and lava-disc tools and the fields of view.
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
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/LightComponents.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
// Seconds of accumulated frame time between two reads of the tuning file in ApplyIntroTuning.
constexpr float TuneIntervalSeconds = 0.5f;
constexpr float DefaultFov = 68.0f;
constexpr float WideAspect = 1.7777778f;

// Light and fog components hang under the root, movable, hidden until a view shows them.
template <typename T>
T* MakeRigComponent(AVormekIntroScene* Scene, USceneComponent* Root, const char* Name)
{
	// Mobility and visibility are set before RegisterComponent, so the component enters the world
	// already movable and hidden. Callers set intensity, colour and position afterwards.
	T* Component = NewObject<T>(Scene, nullptr, FName(Name));
	Component->SetupAttachment(Root);
	Component->SetMobility(EComponentMobility::Movable);
	Component->SetVisibility(false);
	Component->RegisterComponent();
	return Component;
}

// Accepts null, because HideScene may run before the light rig or the sky meshes exist. The second
// argument of SetVisibility carries the change down to attached children.
void HideComponent(USceneComponent* Component)
{
	if (Component)
	{
		Component->SetVisibility(false, true);
	}
}

// Text that is no number reads as 0, as the tuning file's keys expect.
double ReadNumber(const std::string& Text)
{
	return Str::Atod(Str::Trim(Text));
}

// The override lives in a function-local static, built on first use. OverrideTuneFilePath writes
// it and ApplyIntroTuning looks at it on each call, so a change takes effect without a restart.
std::optional<std::string>& TuneFileOverride()
{
	static std::optional<std::string> Override;
	return Override;
}
} // namespace

AVormekIntroScene::AVormekIntroScene()
{
	PrimaryActorTick.bCanEverTick = true;

	Root = CreateDefaultSubobject<USceneComponent>(FName("Root"));
	SetRootComponent(Root);

	Mesh = CreateDefaultSubobject<UStaticMeshComponent>(FName("Set"));
	LavaMesh = CreateDefaultSubobject<UProceduralMeshComponent>(FName("LavaMesh"));
	// The casts give both meshes one element type, which the braced list needs. Neither mesh
	// collides or casts shadows.
	for (UMeshComponent* Part : {static_cast<UMeshComponent*>(Mesh), static_cast<UMeshComponent*>(LavaMesh)})
	{
		Part->SetupAttachment(Root);
		Part->SetMobility(EComponentMobility::Movable);
		Part->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		Part->SetCastShadow(false);
	}

	Camera = CreateDefaultSubobject<UCameraComponent>(FName("Camera"));
	Camera->SetupAttachment(Root);
	Camera->SetFieldOfView(DefaultFov);
	// The hall's brightness never adapts: exposure is fixed.
	Camera->PostProcessSettings.bOverride_AutoExposureMethod = true;
	// Each post-process value counts only while its bOverride_ flag is set, so flag and value must
	// be changed in pairs. With physical camera exposure off, a bias of 0 leaves the image
	// unscaled (2 to the power 0 is 1).
	Camera->PostProcessSettings.AutoExposureMethod = AEM_Manual;
	Camera->PostProcessSettings.bOverride_AutoExposureBias = true;
	Camera->PostProcessSettings.AutoExposureBias = 0.0f;
	Camera->PostProcessSettings.bOverride_AutoExposureApplyPhysicalCameraExposure = true;
	Camera->PostProcessSettings.AutoExposureApplyPhysicalCameraExposure = false;

	// Loaded when the first scene is constructed and shared by later ones. BuildSceneLights hands
	// it to the sky light.
	static UTextureCube* const GrayCube = LoadObject<UTextureCube>(
		nullptr, "/Engine/EngineResources/GrayLightTextureCube.GrayLightTextureCube", nullptr, LOAD_NoWarn);
	AmbientCubemap = GrayCube;
}

void AVormekIntroScene::EndPlay(EEndPlayReason::Type Reason)
{
	// The preview is an actor of its own, so it does not go away with the scene's components. The
	// weak pointer may already be stale if the world destroyed the preview first, hence the
	// IsValid test.
	if (AVormekCharacterPreview* Preview = CharacterPreview.Get(); IsValid(Preview))
	{
		Preview->Destroy();
	}
	CharacterPreview = nullptr;
	Super::EndPlay(Reason);
}

UDirectionalLightComponent* AVormekIntroScene::CreateDirectionalLight(
	const FVector& Direction, float Intensity, const FLinearColor& Color, int32 ForwardShadingPriority)
{
	// The light is registered hidden, and whoever shows the view has to make it visible.
	// ForwardShadingPriority decides which directional light wins where the renderer supports only
	// one: the sun passes 1, the others 0.
	UDirectionalLightComponent* Light = NewObject<UDirectionalLightComponent>(this);
	Light->SetupAttachment(Root);
	Light->SetMobility(EComponentMobility::Movable);
	Light->ForwardShadingPriority = ForwardShadingPriority;
	Light->SetVisibility(false);
	Light->RegisterComponent();
	Light->SetIntensity(Intensity);
	Light->SetLightColor(Color);
	// The direction names where the light comes from; the light travels the other way.
	Light->SetRelativeRotation((-Direction).Rotation());
	return Light;
}

// Safe to call again, since a light that exists is left as it is. The intensities here are only
// starting values: ApplyLightTuning replaces several of them from the members, for example the
// sun's 2.5 with SunIntensity, 3.4 by default.
void AVormekIntroScene::BuildSceneLights()
{
	if (!LavaLight)
	{
		// Negative Z puts the source below the hall, so this light shines upwards at about 78
		// degrees, as a glow from the lava would.
		LavaLight = CreateDirectionalLight(FVector(0.0, 0.22, -1.0), 0.5f, FLinearColor(1.0f, 0.45f, 0.12f), 0);
	}
	if (!SunLight)
	{
		SunLight = CreateDirectionalLight(FVector(-0.15, -0.35, 1.0), 2.5f, FLinearColor(1.0f, 0.95f, 0.9f), 1);
	}
	if (!CavernSky)
	{
		CavernSky = MakeRigComponent<USkyLightComponent>(this, Root, "CavernSky");
		CavernSky->SetIntensity(0.7f);
		CavernSky->SetLightColor(FLinearColor::White);
		CavernSky->SetCubemap(AmbientCubemap);
		CavernSky->bRealTimeCapture = false;
		// Keeps the lower half of the sky light lit, so surfaces facing down also receive ambient
		// light.
		CavernSky->bLowerHemisphereIsBlack = false;
	}
	if (!CavernFog)
	{
		CavernFog = MakeRigComponent<UExponentialHeightFogComponent>(this, Root, "CavernFog");
	}
	if (!CharacterLight)
	{
		CharacterLight = CreateDirectionalLight(FVector(0.2, -1.0, 0.7), 1.85f, FLinearColor(0.96f, 0.95f, 0.93f), 0);
		// Channel 1 only: this light reaches just the meshes that have that lighting channel
		// enabled and leaves the rest of the hall alone. LavaGlow does the same with channel 2.
		CharacterLight->SetLightingChannels(false, true, false);
	}
	if (!LavaGlow)
	{
		LavaGlow = CreateDirectionalLight(FVector(0.0, 0.0, 1.0), 5.0f, FLinearColor::White, 0);
		LavaGlow->SetLightingChannels(false, false, true);
	}
	if (!StatueGlow)
	{
		// No position is given here; ApplyLightTuning derives it from the bounds of StatueParts.
		StatueGlow = MakeRigComponent<UPointLightComponent>(this, Root, "StatueGlow");
		StatueGlow->SetLightColor(FLinearColor(0.25f, 0.95f, 1.0f));
		StatueGlow->SetCastShadows(false);
	}
	if (!AuraLight)
	{
		AuraLight = MakeRigComponent<UPointLightComponent>(this, Root, "AuraLight");
		AuraLight->SetRelativeLocation(FVector(0.0, -80.0, 220.0));
		AuraLight->SetIntensity(2800.0f);
		AuraLight->SetLightColor(FLinearColor(0.2f, 0.85f, 1.0f));
		AuraLight->SetAttenuationRadius(600.0f);
	}
}

void AVormekIntroScene::ApplyLightTuning()
{
	// Without sun and sky the rig has not been built, and nothing is applied. Visibility is not
	// touched here, only intensity, colour and the statue light's placement.
	if (!SunLight || !CavernSky)
	{
		return;
	}
	SunLight->SetIntensity(SunIntensity);
	SunLight->SetLightColor(NightTint);
	CavernSky->SetIntensity(SkyIntensity);
	CavernSky->SetLightColor(NightTint);
	if (LavaLight)
	{
		// This value lasts only while Tick leaves the light alone. During the idle drift of a
		// built hall, Tick overwrites it every frame with the lava pulse.
		LavaLight->SetIntensity(UpLightIntensity);
	}
	if (CharacterLight)
	{
		CharacterLight->SetIntensity(CharacterLightIntensity);
	}
	if (LavaGlow)
	{
		LavaGlow->SetIntensity(LavaGlowIntensity);
	}
	if (!StatueParts.empty() && StatueGlow)
	{
		// Starts empty and grows to enclose every statue part. The bounds are in world space,
		// which is why the light is placed with SetWorldLocation; the default offset moves it 30
		// units along negative Y from the centre.
		FBox Statue;
		for (UStaticMeshComponent* Part : StatueParts)
		{
			Statue += Part->GetComponentBounds();
		}
		if (Statue.IsValid)
		{
			StatueGlow->SetWorldLocation(Statue.GetCenter() + StatueGlowOffset);
		}
		StatueGlow->SetAttenuationRadius(StatueGlowRadius);
		StatueGlow->SetIntensity(StatueGlowIntensity);
	}
}

void VormekIntroScene::OverrideTuneFilePath(std::optional<std::string> Path)
{
	TuneFileOverride() = std::move(Path);
}

void AVormekIntroScene::ApplyIntroTuning(float DeltaSeconds)
{
	static const std::string EnvironmentPath = FPlatformMisc::GetEnvironmentVariable("VORMEK_INTRO_TUNE");
	const std::string& TunePath = TuneFileOverride() ? *TuneFileOverride() : EnvironmentPath;
	if (TunePath.empty())
	{
		return;
	}
	// The timer starts at zero, so the first read comes half a second after tuning begins: at
	// 0.016 s per frame, on the 32nd call.
	TuneTimer += DeltaSeconds;
	if (TuneTimer < TuneIntervalSeconds)
	{
		return;
	}
	// Reset before loading, so a file that cannot be read is tried again only after another
	// interval. Until then the earlier values and the camera state stay in force.
	TuneTimer = 0.0f;
	std::vector<std::string> Lines;
	if (!FFileHelper::LoadFileToStringArray(Lines, TunePath))
	{
		return;
	}

	// Cleared on each successful read and set again only by a cam line, so deleting that line
	// gives the camera back to Tick. The other keys keep their last value when their line
	// disappears.
	bCameraTuned = false;
	for (const std::string& Line : Lines)
	{
		const size_t Equals = Line.find('=');
		if (Equals == std::string::npos)
		{
			continue;
		}
		const std::string Key = Str::Trim(Line.substr(0, Equals));
		std::vector<double> Values;
		for (const std::string& Piece : Str::ParseIntoArray(Line.substr(Equals + 1), ",", true))
		{
			if (!Piece.empty())
			{
				Values.push_back(ReadNumber(Piece));
			}
		}
		// A key with nothing after the equals sign changes nothing, rather than setting its value
		// to 0.
		if (Values.empty())
		{
			continue;
		}
		const auto Is = [&Key](const char* Name)
		{
			return Str::Equals(Key, Name);
		};
		// The order is x, y, z, yaw, pitch and optionally the field of view, while FRotator takes
		// pitch first; hence index 4 before 3. "cam=0,-600,210,90,5" stands at Y -600 and looks
		// along positive Y, 5 degrees upwards. With fewer than five numbers the line is ignored.
		if (Is("cam") && Values.size() >= 5)
		{
			bCameraTuned = true;
			Camera->SetRelativeLocation(FVector(Values[0], Values[1], Values[2]));
			Camera->SetRelativeRotation(FRotator(Values[4], Values[3], 0.0));
			if (Values.size() >= 6)
			{
				Camera->SetFieldOfView(float(Values[5]));
			}
		}
		else if (Is("night") && Values.size() >= 3)
		{
			NightTint = FLinearColor(float(Values[0]), float(Values[1]), float(Values[2]), 1.0f);
		}
		else if (Is("sun"))
		{
			SunIntensity = float(Values[0]);
		}
		else if (Is("sky"))
		{
			SkyIntensity = float(Values[0]);
		}
		else if (Is("up"))
		{
			UpLightIntensity = float(Values[0]);
		}
		else if (Is("character"))
		{
			CharacterLightIntensity = float(Values[0]);
		}
		else if (Is("lava"))
		{
			LavaGlowIntensity = float(Values[0]);
		}
		else if (Is("statue"))
		{
			StatueGlowIntensity = float(Values[0]);
		}
		else if (Is("statuepos") && Values.size() >= 4)
		{
			StatueGlowOffset = FVector(Values[0], Values[1], Values[2]);
			StatueGlowRadius = float(Values[3]);
		}
	}
	// Before the hall is built the new values just wait in the members for a later
	// ApplyLightTuning.
	if (bHallBuilt)
	{
		ApplyLightTuning();
	}
}

void AVormekIntroScene::PlaceCamera(const FVector& Location, const FVector& LookAt)
{
	// Both points are relative to the scene's root, as the result is set as the camera's relative
	// transform.
	FRotator Facing = (LookAt - Location).Rotation();
	Facing.Roll = 0.0;
	Camera->SetRelativeLocationAndRotation(Location, Facing);
}

void AVormekIntroScene::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	if (!bSceneActive || !Camera)
	{
		return;
	}
	// Tuning runs before any camera motion, so a cam line read in this frame already holds the
	// camera still. It also suspends the pad turning and the lava pulse below.
	ApplyIntroTuning(DeltaSeconds);
	if (bCameraTuned)
	{
		return;
	}

	if (bCharacterStage)
	{
		// The creation camera is placed directly; the selection camera glides to its target.
		if (bCreationStage)
		{
			return;
		}
		// Exponential easing that does not depend on the frame rate: a 1/60 s frame covers about
		// 9.5 percent of the remaining way, and after half a second about 5 percent is left.
		const double Alpha = 1.0 - std::exp(-6.0 * double(DeltaSeconds));
		const FVector Location = FMath::Lerp(Camera->GetRelativeLocation(), CameraTargetLocation, Alpha);
		// The camera stores a rotation but no look-at point, so one is rebuilt along the current
		// view at the target's viewing distance. Blending that point together with the location
		// makes both arrive at the target together.
		const double LookDistance = FVector::Dist(CameraTargetLocation, CameraTargetLookAt);
		const FVector Looking = Location + Camera->GetRelativeRotation().Vector() * LookDistance;
		PlaceCamera(Location, FMath::Lerp(Looking, CameraTargetLookAt, Alpha));
		for (int32 Pad = 0; Pad < 3; ++Pad)
		{
			// The yaw advances even when the pad has no preview, so one that appears later takes
			// up the current angle.
			PadYaw[Pad] = float(PadYaw[Pad] + (PadTargetYaw[Pad] - PadYaw[Pad]) * Alpha);
			if (AVormekCharacterPreview* Preview = GetPreviewForPad(Pad))
			{
				Preview->SetPreviewYaw(PadYaw[Pad] + PreviewBaseYaw);
			}
		}
		return;
	}

	if (bStaticCamera)
	{
		return;
	}
	// The phase gains 1.8 per second, a main pulse of about 3.5 s. The second, faster sine makes
	// it less regular; together they keep the intensity between 0.415 and 0.585.
	LavaPhase += 1.8f * DeltaSeconds;
	if (bHallBuilt && LavaLight)
	{
		LavaLight->SetIntensity(
			float(0.5 + 0.06 * std::sin(double(LavaPhase)) + 0.025 * std::sin(2.3 * double(LavaPhase))));
	}
	IdleTime += DeltaSeconds;
	const double T = IdleTime;
	// A slow sway of at most 5, 3 and 2 units around the base position. Facing is recomputed from
	// the swayed point, so the view stays on CameraBaseLookAt apart from the small pitch and yaw
	// wobble added after it.
	const FVector Location =
		CameraBaseLocation + FVector(5.0 * std::sin(0.12 * T), 3.0 * std::cos(0.08 * T), 2.0 * std::sin(0.18 * T));
	FRotator Facing = (CameraBaseLookAt - Location).Rotation();
	Facing.Pitch += 0.2 * std::sin(0.15 * T);
	Facing.Yaw += 0.3 * std::sin(0.1 * T);
	Facing.Roll = 0.0;
	Camera->SetRelativeLocationAndRotation(Location, Facing);
}

// Nothing is destroyed, so a later view can show the same components again. Clearing bSceneActive
// also stops Tick from tuning or moving the camera.
void AVormekIntroScene::HideScene()
{
	bSceneActive = false;
	bHallBuilt = false;
	bCharacterStage = false;
	HideComponent(Mesh);
	for (UStaticMeshComponent* Part : HallParts)
	{
		HideComponent(Part);
	}
	HideComponent(LavaMesh);
	for (USceneComponent* Component : std::initializer_list<USceneComponent*>{SkyTerrainMesh, SkyDomeMesh, SunLight,
			 LavaLight, CavernSky, CavernFog, AuraLight, CharacterLight, LavaGlow, StatueGlow})
	{
		HideComponent(Component);
	}
	bStaticCamera = false;
	if (AVormekCharacterPreview* Preview = CharacterPreview.Get(); IsValid(Preview))
	{
		Preview->SetPreviewVisible(false);
	}
}

void AVormekIntroScene::ShowSceneMesh(const std::string& MeshName, float Scale)
{
	// Everything is hidden first, and bSceneActive is set only at the end, so a missing mesh
	// leaves an empty, motionless scene.
	HideScene();
	Camera->bConstrainAspectRatio = false;
	Camera->AspectRatio = WideAspect;
	Camera->SetFieldOfView(DefaultFov);

	const std::string Path = Printf("/Game/Generated/%s.%s", MeshName.c_str(), MeshName.c_str());
	UStaticMesh* SceneMesh = LoadObject<UStaticMesh>(nullptr, Path, nullptr, LOAD_NoWarn);
	if (!SceneMesh)
	{
		UE_LOG(LogTemp, Warning, "Cenario de entrada ausente: %s", Path.c_str());
		return;
	}
	Mesh->SetStaticMesh(SceneMesh);
	Mesh->SetRelativeRotation(FRotator(0.0, 0.0, 0.0));
	Mesh->SetRelativeScale3D(FVector(Scale));
	Mesh->SetVisibility(true, true);
	const std::string UnlitPath = Printf("/Game/Generated/M_Unlit_%s.M_Unlit_%s", MeshName.c_str(), MeshName.c_str());
	UMaterialInterface* Unlit = LoadObject<UMaterialInterface>(nullptr, UnlitPath, nullptr, LOAD_NoWarn);
	// Prefers the generated unlit material, then the mesh's own first material, and passes null
	// when there is neither.
	Mesh->SetMaterial(0, Unlit ? Unlit : (SceneMesh->Materials.empty() ? nullptr : SceneMesh->Materials[0]));

	const FBox Bounds = SceneMesh->GetBoundingBox();
	const FVector Centre = Bounds.GetCenter() * double(Scale);
	const FVector Size = Bounds.GetSize() * double(Scale);
	// Centres the mesh on the origin in X and Y and rests its lowest point on Z 0. With Scale 2
	// and a minimum Z of -50, it is raised by 100.
	Mesh->SetRelativeLocation(FVector(-Centre.X, -Centre.Y, -Bounds.Min.Z * double(Scale)));

	const double Height = Size.Z;
	// Whichever of width and height needs more room sets the distance. A mesh 400 wide and 300
	// high gives max(540, 585) = 585, with the camera at height 156 looking at height 150.
	const double Distance = std::max(1.35 * Size.X, 1.95 * Height);
	CameraBaseLocation = FVector(0.0, -Distance, 0.52 * Height);
	CameraBaseLookAt = FVector(0.0, 0.0, 0.5 * Height);
	PlaceCamera(CameraBaseLocation, CameraBaseLookAt);
	bSceneActive = true;
	UE_LOG(LogTemp, Verbose, "Vormek intro scene: %s altura=%.0f cm distancia=%.0f cm", MeshName.c_str(), Height,
		Distance);
}

void AVormekIntroScene::FrameBounds(const FBox& Box, bool bUseDefault)
{
	// With bUseDefault the box is ignored and the fixed framing also resets the field of view;
	// framing a box keeps the current one.
	if (bUseDefault)
	{
		CameraBaseLocation = FVector(0.0, -600.0, 210.0);
		CameraBaseLookAt = FVector(0.0, 80.0, 270.0);
		Camera->SetFieldOfView(DefaultFov);
	}
	else
	{
		const FVector Centre = Box.GetCenter();
		const FVector Size = Box.GetSize();
		CameraBaseLookAt = Centre;
		CameraBaseLocation =
			FVector(Centre.X, Centre.Y - std::max(1.3 * Size.X, 1.8 * Size.Z), Centre.Z + 0.05 * Size.Z);
	}
	PlaceCamera(CameraBaseLocation, CameraBaseLookAt);
	bSceneActive = true;
}

void AVormekIntroScene::BuildLavaDisc(float Height, float Radius)
{
	if (!LavaMesh)
	{
		return;
	}
	constexpr int32 Rings = 18;
	constexpr int32 Segments = 64;
	std::vector<FVector> Vertices;
	std::vector<FColor> Colors;
	Vertices.reserve(1 + Rings * Segments);
	// Vertex 0 is the centre, followed by 18 rings of 64 vertices, 1153 in all. RingVertex relies
	// on this order.
	Vertices.emplace_back(0.0, 0.0, Height);
	Colors.emplace_back(255, 230, 80, 255);
	for (int32 Ring = 1; Ring <= Rings; ++Ring)
	{
		// Runs from 1/18 at the innermost ring to 1 at the rim, fading from bright orange to a
		// dark red of (220, 40, 5).
		const double E = double(Ring) / Rings;
		const auto Channel = [](double Value, double Low, double High)
		{
			return uint8(std::clamp(Value, Low, High));
		};
		const FColor Color(Channel(255.0 - 35.0 * E, 190.0, 255.0), Channel(190.0 - 150.0 * E, 25.0, 210.0),
			Channel(35.0 - 30.0 * E, 5.0, 45.0), 255);
		for (int32 J = 0; J < Segments; ++J)
		{
			const double Angle = 2.0 * UE_DOUBLE_PI * J / Segments;
			Vertices.emplace_back(E * Radius * std::cos(Angle), E * Radius * std::sin(Angle), Height);
			Colors.push_back(Color);
		}
	}
	std::vector<FVector> Normals(Vertices.size(), FVector(0.0, 0.0, 1.0));
	std::vector<FVector2D> Uvs;
	Uvs.reserve(Vertices.size());
	for (const FVector& Vertex : Vertices)
	{
		// Texture coordinates follow position, not radius, so the texture repeats every 250 units
		// however large the disc is.
		Uvs.emplace_back(Vertex.X * 0.004 + 0.5, Vertex.Y * 0.004 + 0.5);
	}
	const auto RingVertex = [](int32 Ring, int32 J)
	{
		// The modulo closes each ring: segment 64 maps back to segment 0, so RingVertex(1, 64) is
		// 1, and ring 2 starts at 65.
		return 1 + Segments * (Ring - 1) + (J % Segments);
	};
	std::vector<int32> Triangles;
	for (int32 J = 0; J < Segments; ++J)
	{
		Triangles.insert(Triangles.end(), {0, RingVertex(1, J + 1), RingVertex(1, J)});
	}
	// Stops one ring short of the rim because each step joins Ring to Ring + 1. Both triangles of
	// a quad wind the same way as the centre fan, so the whole disc faces one side.
	for (int32 Ring = 1; Ring < Rings; ++Ring)
	{
		for (int32 J = 0; J < Segments; ++J)
		{
			Triangles.insert(
				Triangles.end(), {RingVertex(Ring, J), RingVertex(Ring + 1, J + 1), RingVertex(Ring + 1, J)});
			Triangles.insert(
				Triangles.end(), {RingVertex(Ring, J), RingVertex(Ring, J + 1), RingVertex(Ring + 1, J + 1)});
		}
	}
	LavaMesh->CreateMeshSection(0, Vertices, Triangles, Normals, Uvs, Colors, {}, false);
	UMaterialInterface* Material =
		LoadObject<UMaterialInterface>(nullptr, "/Game/Generated/M_intro_01_5.M_intro_01_5", nullptr, LOAD_NoWarn);
	// The fallback draws the vertex colours themselves, so the disc still shows its gradient
	// without the generated material.
	if (!Material)
	{
		Material = LoadObject<UMaterialInterface>(nullptr,
			"/Engine/EngineDebugMaterials/VertexColorViewMode_ColorOnly.VertexColorViewMode_ColorOnly", nullptr,
			LOAD_NoWarn);
	}
	LavaMesh->SetMaterial(0, Material);
}

double VormekIntroScene::GetHallFov(double Aspect)
{
	// The constant is the tangent of half the vertical angle, and multiplying by the aspect gives
	// the horizontal one. That yields about 45.9 degrees at 4:3 and 58.9 at 16:9; a 5:4 window is
	// treated as 4:3.
	return FMath::RadiansToDegrees(2.0 * std::atan(std::max(Aspect, 4.0 / 3.0) * 0.31766116096085373));
}

double VormekIntroScene::GetCreationFov(double Aspect)
{
	// Same formula with a narrower vertical angle: 40 degrees at 4:3, about 51.8 at 16:9.
	return FMath::RadiansToDegrees(2.0 * std::atan(std::max(Aspect, 4.0 / 3.0) * 0.27297767569965176));
}

double VormekIntroScene::GetViewportAspect(const UObject* WorldContext)
{
	const UWorld* World = WorldContext ? WorldContext->GetWorld() : nullptr;
	const UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
	const UGameViewportClient* Viewport = Instance ? Instance->GetGameViewportClient() : nullptr;
	if (!Viewport)
	{
		return 4.0 / 3.0;
	}
	const FVector2D Size = Viewport->GetViewportSizeVector();
	// A viewport without height, such as one not yet sized, falls back to 4:3 instead of dividing
	// by zero.
	return Size.Y > 0.0 ? Size.X / Size.Y : 4.0 / 3.0;
}
