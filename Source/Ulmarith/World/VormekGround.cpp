/*
 * Builds a zone's world on each machine from data files named after the zone's map. The zone
 * number is the trigger: the authority reads it from the command line in BeginPlay, a client
 * receives it by replication, and LoadZoneMap runs once the actor has begun play and the number is
 * positive, if this machine builds maps. The load fills MapName, ContentRoot and TerrainMeta
 * first, because the terrain, object and sky steps read them. The provisional slab gives up its
 * collision only after the terrain step, and the player start comes last because it needs a floor
 * under it.
 */
#include "World/VormekGround.h"

#include "World/VormekZones.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "GameFramework/LightComponents.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PlayerStart.h"
#include "GameFramework/World.h"
#include "Json/JsonSerializer.h"

#include <unordered_set>

namespace
{
constexpr const char* ProvisionalFloorMesh = "/Engine/BasicShapes/Cube.Cube";
constexpr const char* SkySphereMesh = "/Engine/BasicShapes/Sphere.Sphere";
constexpr const char* AmbientCubemapPath = "/Engine/EngineResources/GrayLightTextureCube.GrayLightTextureCube";

// A placement is translation (3), rotation as a quaternion (4) and scale (3).
constexpr size_t PlacementNumbers = 10;

// A null or non-numeric element counts as 0 and does not reject the placement: a text in place of
// a scale number gives scale 0 on that axis.
double NumberOrZero(const std::shared_ptr<FJsonValue>& Value)
{
	double Number = 0.0;
	return Value && Value->Type == EJson::Number && Value->TryGetNumber(Number) ? Number : 0.0;
}

// A list of the wrong length is skipped, so one bad placement costs only itself. An entry without
// instances gives an empty list.
std::vector<FTransform> ReadPlacements(const FJsonObject& Entry)
{
	std::vector<FTransform> Transforms;
	const FJsonValueArray* Instances = nullptr;
	if (!Entry.TryGetArrayField("instances", Instances))
	{
		return Transforms;
	}
	for (const std::shared_ptr<FJsonValue>& Instance : *Instances)
	{
		const FJsonValueArray* N = nullptr;
		if (!Instance || !Instance->TryGetArray(N) || N->size() != PlacementNumbers)
		{
			continue;
		}
		const auto At = [N](size_t Index)
		{
			return NumberOrZero((*N)[Index]);
		};
		Transforms.emplace_back(
			FQuat(At(3), At(4), At(5), At(6)), FVector(At(0), At(1), At(2)), FVector(At(7), At(8), At(9)));
	}
	return Transforms;
}
} // namespace

AVormekGround::AVormekGround()
{
	USceneComponent* Root = CreateDefaultSubobject<USceneComponent>(FName("Root"));
	Root->SetMobility(EComponentMobility::Static);
	SetRootComponent(Root);

	Mesh = CreateDefaultSubobject<UStaticMeshComponent>(FName("Mesh"));
	Mesh->SetupAttachment(Root);
	Mesh->SetMobility(EComponentMobility::Static);
	if (UStaticMesh* Cube = LoadObject<UStaticMesh>(nullptr, ProvisionalFloorMesh))
	{
		Mesh->SetStaticMesh(Cube);
	}
	Mesh->SetCollisionProfileName(FName("BlockAll"));
	// The engine's 100-unit cube as a 40,000 x 40,000 slab whose top lies at height 0.
	Mesh->SetRelativeScale3D(FVector(400.0, 400.0, 1.0));
	Mesh->SetRelativeLocation(FVector(0.0, 0.0, -50.0));
	// Hiding leaves the collision as it is, so the slab still carries whoever stands on it.
	Mesh->SetVisibility(false, true);

	Terrain = CreateDefaultSubobject<UProceduralMeshComponent>(FName("Terrain"));
	Terrain->SetupAttachment(Root);
	Terrain->SetMobility(EComponentMobility::Static);
	Terrain->bUseComplexAsSimpleCollision = true;
	// World-static, like every other floor the standing and floor queries look for.
	Terrain->SetCollisionProfileName(FName("BlockAll"));

	AmbientCubemap = LoadObject<UTextureCube>(nullptr, AmbientCubemapPath);

	// Only the zone number has to travel: the ground is static, and a client needs it wherever its
	// player stands.
	SetReplicates(true);
	bAlwaysRelevant = true;
	SetReplicateMovement(false);
	PrimaryActorTick.bCanEverTick = false;
}

void AVormekGround::GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	DOREPLIFETIME_NOTIFY(AVormekGround, ZoneId, OnRep_ZoneId);
}

// A standalone world stays on the slab unless the switch asks for the full map.
bool AVormekGround::ShouldBuildMap() const
{
	return GetNetMode() != NM_Standalone || FParse::Param(FCommandLine::Get(), "VormekOfflineWorld");
}

void AVormekGround::BeginPlay()
{
	Super::BeginPlay();
	if (HasAuthority())
	{
		ZoneId = ReadZoneSwitch(FCommandLine::Get());
	}
	if (ZoneId > 0 && ShouldBuildMap())
	{
		LoadZoneMap();
	}
}

void AVormekGround::OnRep_ZoneId()
{
	// A number that arrives before play has begun is left to BeginPlay, which makes the same
	// check.
	if (HasActorBegunPlay() && ZoneId > 0 && ShouldBuildMap())
	{
		LoadZoneMap();
	}
}

void AVormekGround::LoadZoneMap()
{
	if (bMapLoadStarted)
	{
		return;
	}
	// Set before anything is read, so a failed load is not tried again and IsZoneMapLoaded answers
	// true even then.
	bMapLoadStarted = true;
	MapName = VormekZones::GetZoneMapName(ZoneId);
	ContentRoot = "/Game/Generated/" + MapName;
	const std::string TerrainDir = FPaths::Combine(FPaths::ProjectContentDir(), "Terrain");

	FVormekTerrainFault Fault;
	if (!VormekGround::LoadTerrainFiles(MapName, TerrainMeta, Fault))
	{
		// The file at fault, so that whoever reads the line knows which one to mend.
		UE_LOG(LogTemp, Error,
			"Vormek map: invalid or missing data of zone %d (%s) in %s; keeping the provisional floor", ZoneId, MapName,
			Fault.Path);
		return;
	}
	UE_LOG(LogTemp, Display, "Vormek map: zone %d (%s)", ZoneId, MapName);

	std::vector<uint8> Grid;
	// A bad grid does not stop the map: terrain, objects and sky are still built.
	if (!FFileHelper::LoadFileToArray(Grid, FPaths::Combine(TerrainDir, MapName + ".nav")) ||
		!VormekGround::ParseNavGrid(NavGrid, Grid))
	{
		UE_LOG(LogTemp, Error, "Vormek monsters: invalid navigation for %s; natural placement disabled", MapName);
	}
	BuildTerrainSections();
	PlaceZoneObjects();
	BuildZoneSky();
	// With the slab still solid, its top at height 0 would hold up anyone over lower terrain. It
	// goes before the start spot is sought, so it cannot be taken for the floor there.
	Mesh->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	PlacePlayerStart();
}

void AVormekGround::PlacePlayerStart()
{
	// Only the server's rules place players; a client's copy of the map needs no start spot.
	UWorld* World = GetWorld();
	if (!World || !HasAuthority())
	{
		return;
	}
	// The spot where a character from another zone arrives without a portal, so that a player
	// the game mode leaves at its start spot stands on the ground and not at the origin, which
	// is off the map.
	const FVector Spawn = VormekGround::FindStandingPoint(World, FVector::ZeroVector, VormekGround::StandingLift);
	World->SpawnActor<APlayerStart>(Spawn, FRotator::ZeroRotator);
}

void AVormekGround::BuildTerrainSections()
{
	VormekGround::BuildTerrainSections(*Terrain, TerrainMeta, MapName, ContentRoot);
}

// Makes one instanced component per entry of the file, holding all placements of that entry. A bad
// file leaves the zone without objects but does not end the map build.
void AVormekGround::PlaceZoneObjects()
{
	const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Terrain/" + MapName + "Objects.json");
	std::string Text;
	std::shared_ptr<FJsonObject> Root;
	const FJsonValueArray* Meshes = nullptr;
	if (!FFileHelper::LoadFileToString(Text, Path) || !FJsonSerializer::Deserialize(Text, Root) || !Root ||
		!Root->TryGetArrayField("meshes", Meshes))
	{
		UE_LOG(LogTemp, Error, "Vormek map: invalid or missing %s", Path);
		return;
	}
	int32 Placed = 0;
	int32 Missing = 0;
	std::unordered_set<std::string> UsedNames;
	for (const std::shared_ptr<FJsonValue>& Value : *Meshes)
	{
		const std::shared_ptr<FJsonObject>* Entry = nullptr;
		// Not an object: neither placed nor missing.
		if (!Value || !Value->TryGetObject(Entry) || !*Entry)
		{
			continue;
		}
		std::string Asset;
		(*Entry)->TryGetStringField("asset", Asset);
		UStaticMesh* Model =
			LoadObject<UStaticMesh>(nullptr, Printf("%s/%s.%s", ContentRoot, Asset, Asset), nullptr, LOAD_NoWarn);
		if (!Model)
		{
			++Missing;
			UE_LOG(LogTemp, Error, "Vormek map: missing model %s", Asset);
			continue;
		}
		bool bCollision = false;
		(*Entry)->TryGetBoolField("collision", bCollision);
		const std::vector<FTransform> Transforms = ReadPlacements(**Entry);

		// A second entry of the same model needs a component name of its own.
		std::string Name = Asset;
		// The insert both tests and reserves the name. Three entries of Rock become Rock, Rock_2
		// and Rock_3; a name already taken by another model is passed over.
		for (int32 Suffix = 2; !UsedNames.insert(Name).second; ++Suffix)
		{
			Name = Printf("%s_%d", Asset, Suffix);
		}
		UHierarchicalInstancedStaticMeshComponent* Component =
			NewObject<UHierarchicalInstancedStaticMeshComponent>(this, nullptr, FName(Name));
		// Each machine makes the component itself under the same name, so a reference to it sent
		// over the network, such as the floor a player stands on, can be resolved.
		Component->SetNetAddressable();
		Component->SetMobility(EComponentMobility::Static);
		Component->SetupAttachment(GetRootComponent());
		Component->SetStaticMesh(Model);
		Component->SetCastShadow(false);
		if (bCollision)
		{
			Component->SetCollisionProfileName(FName("BlockAll"));
		}
		else
		{
			Component->SetCollisionEnabled(ECollisionEnabled::NoCollision);
		}
		Component->RegisterComponent();
		Component->AddInstances(Transforms, false, true, true);
		// Counts instances, while Missing counts entries.
		Placed += int32(Transforms.size());
	}
	UE_LOG(LogTemp, Display, "Vormek map: %d objects placed, %d models missing", Placed, Missing);
}

void AVormekGround::BuildZoneSky()
{
	UStaticMesh* Sphere = LoadObject<UStaticMesh>(nullptr, SkySphereMesh, nullptr, LOAD_NoWarn);
	UMaterialInterface* SkyMaterial = LoadObject<UMaterialInterface>(
		nullptr, Printf("%s/Materials/M_%s_Sky.M_%s_Sky", ContentRoot, MapName, MapName), nullptr, LOAD_NoWarn);
	// The lights below depend on this check too: without the sphere or the material the zone gets
	// neither sky nor sun.
	if (!Sphere || !SkyMaterial)
	{
		UE_LOG(LogTemp, Error, "Vormek map: missing sky assets");
		return;
	}
	// Size samples span Size - 1 cells. With 513 samples 200 cm apart, half the side is 512 * 200
	// * 0.5 = 51,200, and the sky is centred at (51,200, -51,200).
	const double Half = double(TerrainMeta.Size - 1) * TerrainMeta.CellCm * 0.5;

	UStaticMeshComponent* Sky = NewObject<UStaticMeshComponent>(this, nullptr, FName("Sky"));
	Sky->SetMobility(EComponentMobility::Static);
	Sky->SetupAttachment(GetRootComponent());
	Sky->SetStaticMesh(Sphere);
	Sky->SetMaterial(0, SkyMaterial);
	Sky->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Sky->SetCastShadow(false);
	Sky->SetRelativeLocation(FVector(Half, -Half, 0.0));
	Sky->SetRelativeScale3D(FVector(4000.0, 4000.0, 4000.0));
	Sky->RegisterComponent();

	UDirectionalLightComponent* Sun = NewObject<UDirectionalLightComponent>(this, nullptr, FName("Sun"));
	Sun->SetMobility(EComponentMobility::Movable);
	Sun->SetupAttachment(GetRootComponent());
	Sun->SetRelativeRotation(FRotator(-50.0, 40.0, 0.0));
	Sun->SetIntensity(2.5f);
	Sun->SetCastShadows(false);
	Sun->RegisterComponent();

	USkyLightComponent* SkyLight = NewObject<USkyLightComponent>(this, nullptr, FName("SkyLight"));
	SkyLight->SetMobility(EComponentMobility::Movable);
	SkyLight->SetupAttachment(GetRootComponent());
	// The engine's specified-cubemap source: the light takes the given cube texture.
	SkyLight->SetCubemap(AmbientCubemap);
	SkyLight->SetIntensity(1.0f);
	SkyLight->RegisterComponent();
}

bool VormekGround::IsZoneMapLoaded(const UWorld* World)
{
	for (TActorIterator<AVormekGround> It(World); It; ++It)
	{
		// The flag is set at the start of the load, so this is also true while the build is still
		// running.
		if (It->ZoneId >= 1 && It->bMapLoadStarted)
		{
			return true;
		}
	}
	return false;
}
