/*
 * Places a zone's monsters from its spawn table, moves them and shows them. The server sends no
 * positions but a leg (start, end, start time, duration), and Tick on each machine works out the
 * place from the server's clock. One server timer carries the next step: Wander arms itself again,
 * while PlaceOnFloor repeats until it finds a spot and then hands over to Wander. Hits and attacks
 * travel as counters whose change plays a clip. Spawning and wandering spots are checked by
 * ProbeFloor against the zone's ground, so the map must be built before monsters are placed.
 */
#include "World/VormekMonster.h"

#include "Backend/VormekGmBridgeSubsystem.h"
#include "Character/VormekCharacter.h"
#include "Character/VormekVitals.h"
#include "Combat/VormekStatus.h"
#include "World/VormekSpawnTables.h"
#include "World/VormekZoneGround.h"
#include "World/VormekZones.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/Format.h"
#include "Core/Guid.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/CollisionQueryParams.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
constexpr const char* MonsterAssetRoot = "/Game/Generated/Monsters";
constexpr const char* ArenaDeckPrefix = "SM_Rovidez_k01_re_fi_fightsite";
// The floor ray starts this far above the terrain height and ends FloorTraceBelow under it, so it
// can meet bridges and decks standing over the terrain.
constexpr double FloorTraceAbove = 3000.0;
constexpr double FloorTraceBelow = 300.0;
constexpr int32 MaxFloorTraces = 16;
// The cosine of 45 degrees: a steeper surface is no floor.
constexpr double MinFloorNormalZ = 0.70710678;
constexpr double NavSampleStep = 25.0;
constexpr double FloorSampleStep = 75.0;
constexpr double FloorDeviation = 35.0;
constexpr int32 SpawnTries = 32;
constexpr double SummonRadius = 300.0;
constexpr double SummonFloorMargin = 300.0;
constexpr float RespawnRetrySeconds = 5.0f;
constexpr float ControlRetrySeconds = 0.5f;
constexpr double RunClipSpeed = 225.0;

std::string_view GetMonsterFolder(std::string_view Asset)
{
	return Str::StartsWith(Asset, "SK_") ? Asset.substr(3) : Asset;
}

FCollisionObjectQueryParams WorldObjects()
{
	FCollisionObjectQueryParams ObjectTypes(ECC_WorldStatic);
	ObjectTypes.AddObjectTypesToQuery(ECC_WorldDynamic);
	return ObjectTypes;
}

const UStaticMesh* GetHitStaticMesh(const FHitResult& Hit)
{
	const UStaticMeshComponent* Component = Cast<UStaticMeshComponent>(Hit.GetComponent());
	return Component ? Component->GetStaticMesh() : nullptr;
}

bool IsFinite(const FVector& V)
{
	return std::isfinite(V.X) && std::isfinite(V.Y) && std::isfinite(V.Z);
}

FVector2D Lerp2D(const FVector& From, const FVector& To, double Alpha)
{
	return FVector2D(From.X + (To.X - From.X) * Alpha, From.Y + (To.Y - From.Y) * Alpha);
}

std::string GetSpawnTablePath(const UWorld* World)
{
	const std::string MapName = VormekZones::GetZoneMapName(VormekZones::GetCurrentZoneId(World));
	return FPaths::Combine(FPaths::ProjectContentDir(), "Terrain/" + MapName + "Spawns.json");
}

// The members every new monster takes from its group.
void ApplyGroup(AVormekMonster& Monster, const FVormekSpawnGroupDef& Group, int32 ZoneId)
{
	Monster.Asset = Group.Asset;
	Monster.DisplayName = Group.Name;
	Monster.Level = Group.Level;
	SetFullVitals(Monster.Vitals, Group.Hp);
	Monster.DamageMin = Group.DamageMin;
	Monster.DamageMax = Group.DamageMax;
	Monster.Prana = Group.Prana;
	Monster.Gold = Group.Gold;
	Monster.Run = Group.Run;
	Monster.BlockedMask = Group.BlockedMask;
	Monster.MonsterId = Group.MonsterId;
	Monster.ZoneId = ZoneId;
}

FVormekMonsterLeg MakeStandingLeg(const FVector& Location, double StartSeconds)
{
	FVormekMonsterLeg Leg;
	Leg.From = Location;
	Leg.To = Location;
	Leg.StartSeconds = StartSeconds;
	Leg.MoveSeconds = 0.0f;
	return Leg;
}

// Deferred, so that the caller can fill in the members before FinishSpawning starts play. The
// monster is made even where something overlaps the spot.
AVormekMonster* SpawnMonsterDeferred(UWorld* World, const FVector& Location, float Yaw)
{
	const FTransform Transform(FRotator(0.0, Yaw, 0.0), Location, FVector::OneVector);
	return World->SpawnActorDeferred<AVormekMonster>(
		nullptr, Transform, nullptr, nullptr, ESpawnActorCollisionHandlingMethod::AlwaysSpawn);
}

uint32 MakeFreshSeed()
{
	// FNV-1a over the GUID's bytes; the low half of the 64-bit hash seeds the stream.
	const FGuid Guid = FGuid::NewGuid();
	uint64 Hash = 14695981039346656037ULL;
	for (const uint32 Part : {Guid.A, Guid.B, Guid.C, Guid.D})
	{
		for (int32 Shift = 0; Shift < 32; Shift += 8)
		{
			Hash ^= (Part >> Shift) & 0xFFu;
			Hash *= 1099511628211ULL;
		}
	}
	return uint32(Hash & 0xFFFFFFFFu);
}
} // namespace

// The end is excluded: a leg of 4 s begun at 10 moves at 10 and at 13.9, no longer at 14. A leg of
// at most 1 unit on each axis counts as standing.
bool FVormekMonsterLeg::IsMovingAt(double Time) const
{
	const bool bTravels =
		std::abs(To.X - From.X) > 1.0 || std::abs(To.Y - From.Y) > 1.0 || std::abs(To.Z - From.Z) > 1.0;
	return MoveSeconds > 0.0f && bTravels && StartSeconds <= Time && Time < StartSeconds + MoveSeconds;
}

FVector FVormekMonsterLeg::GetPositionAt(double Time) const
{
	if (MoveSeconds > 0.0f)
	{
		// The clamp holds the monster at From before the start and at To after the end. From X 0
		// to 200 in 4 s, begun at 10: at 11 the share is 0.25 and X is 50.
		const double Alpha = std::clamp((Time - StartSeconds) / double(MoveSeconds), 0.0, 1.0);
		return FVector(From) + (FVector(To) - FVector(From)) * Alpha;
	}
	return Time >= StartSeconds ? FVector(To) : FVector(From);
}

AVormekMonster::AVormekMonster()
{
	USceneComponent* Root = CreateDefaultSubobject<USceneComponent>(FName("Root"));
	Root->SetMobility(EComponentMobility::Movable);
	SetRootComponent(Root);
	Body = CreateDefaultSubobject<USkeletalMeshComponent>(FName("Body"));
	Body->SetupAttachment(Root);
	Body->SetRelativeRotation(FRotator(0.0, 90.0, 0.0));
	Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Body->SetCastShadow(false);
	Body->VisibilityBasedAnimTickOption = EVisibilityBasedAnimTickOption::OnlyTickPoseWhenRendered;

	SetReplicates(true);
	SetReplicateMovement(false);
	// Slow by default, since a leg describes seconds of movement; changes that cannot wait call
	// ForceNetUpdate.
	NetUpdateFrequency = 1.0f;
	MinNetUpdateFrequency = 0.2f;
	// 8,000 units squared: beyond that distance a client is not sent the monster.
	NetCullDistanceSquared = 6.4e7f;
	PrimaryActorTick.bCanEverTick = true;
	PrimaryActorTick.bStartWithTickEnabled = true;
}

void AVormekMonster::GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const
{
	Super::GetLifetimeReplicatedProps(OutLifetimeProps);
	// Sent once, when a client first learns of the monster, so these three must be set before
	// spawning ends; a later change would not reach that client.
	DOREPLIFETIME_CONDITION_NOTIFY(AVormekMonster, Asset, COND_InitialOnly, OnRep_Asset);
	DOREPLIFETIME_CONDITION(AVormekMonster, DisplayName, COND_InitialOnly);
	DOREPLIFETIME_CONDITION(AVormekMonster, Level, COND_InitialOnly);
	DOREPLIFETIME(AVormekMonster, Vitals);
	DOREPLIFETIME_NOTIFY(AVormekMonster, HitCount, OnRep_HitCount);
	DOREPLIFETIME_NOTIFY(AVormekMonster, AttackCount, OnRep_AttackCount);
	DOREPLIFETIME(AVormekMonster, Leg);
	DOREPLIFETIME(AVormekMonster, FacingYaw);
	DOREPLIFETIME(AVormekMonster, Statuses);
}

double AVormekMonster::GetWorldSeconds() const
{
	const UWorld* World = GetWorld();
	return World ? World->GetTimeSeconds() : 0.0;
}

// All steps share one timer handle, so arming a step replaces the one still waiting; Wander and
// PlaceOnFloor are never pending together.
void AVormekMonster::ArmWanderTimer(void (AVormekMonster::*Step)(), float Delay)
{
	if (UWorld* World = GetWorld())
	{
		World->GetTimerManager().SetTimer(WanderTimer, this, Step, Delay, false);
	}
}

void AVormekMonster::OnRep_Asset()
{
	if (Asset.IsNone())
	{
		return;
	}
	const std::string& Name = Asset.ToString();
	const std::string MeshPath = VormekMonster::GetMonsterMeshPath(Name);
	// A zone places hundreds of monsters of one model: a model file that does not load is tried
	// and named once, not once per monster.
	static std::set<std::string> FailedFiles;
	const std::string File = AssetLoading::GetAssetFilePath(MeshPath);
	if (FailedFiles.count(File) != 0)
	{
		return;
	}
	USkeletalMesh* Mesh = LoadObject<USkeletalMesh>(nullptr, MeshPath);
	if (!Mesh)
	{
		FailedFiles.insert(File);
		UE_LOG(LogTemp, Error, "Monster model unavailable: %s", MeshPath.c_str());
		return;
	}
	Body->SetSkeletalMesh(Mesh);
	const auto LoadClip = [&Name](const char* Code, uint32 Flags)
	{
		return LoadObject<UAnimSequence>(nullptr, VormekMonster::GetMonsterClipPath(Name, Code), nullptr, Flags);
	};
	StandClip = LoadClip("STD", LOAD_None);
	WalkClip = LoadClip("WLK", LOAD_None);
	RunClip = LoadClip("RUN", LOAD_None);
	AttackClip = LoadClip("ATK", LOAD_Quiet | LOAD_NoWarn);
	HitClip = LoadClip("HIT", LOAD_Quiet | LOAD_NoWarn);
	DieClip = LoadClip("DIE", LOAD_Quiet | LOAD_NoWarn);
	PlayingClip = nullptr;
}

// A counter that rises by several between two updates plays the clip once. A dead monster skips
// it, so the death clip is not cut off.
void AVormekMonster::OnRep_HitCount()
{
	if (Vitals.Health >= 1)
	{
		PlayOneShotClip(HitClip);
	}
}

void AVormekMonster::OnRep_AttackCount()
{
	if (Vitals.Health >= 1)
	{
		PlayOneShotClip(AttackClip);
	}
}

// Plays the clip once and holds back the looped clips of Tick until ClipEndsAt. Recording it in
// PlayingClip makes Tick see a difference afterwards and return to standing or moving.
void AVormekMonster::PlayOneShotClip(UAnimSequence* Clip)
{
	if (!Clip)
	{
		return;
	}
	Body->PlayAnimation(Clip, false);
	PlayingClip = Clip;
	ClipEndsAt = GetWorldSeconds() + Clip->GetPlayLength();
}

void AVormekMonster::BeginPlay()
{
	Super::BeginPlay();
	// The server gets no replication notice for its own value, so the model is loaded here.
	OnRep_Asset();
	if (HasAuthority())
	{
		const float U = RandomStream.GetFraction();
		// The first steps fall between 0.5 and 10 s after the start, so monsters placed together
		// need not set off together.
		ArmWanderTimer(&AVormekMonster::Wander, 0.5f + 9.5f * U);
	}
}

void AVormekMonster::Tick(float DeltaSeconds)
{
	Super::Tick(DeltaSeconds);
	const double Now = GetServerWorldSeconds(this);
	const bool bMoving = Leg.IsMovingAt(Now);
	const FVector Position = Leg.GetPositionAt(Now);
	const double Yaw = bMoving ? (FVector(Leg.To) - FVector(Leg.From)).Rotation().Yaw : double(FacingYaw);
	// Most monsters stand still most of the time: leave their transform (and the collision scene)
	// alone while nothing changes.
	if (!GetActorLocation().Equals(Position, 0.01) || !(std::abs(Yaw - AppliedYaw) <= 0.01))
	{
		AppliedYaw = Yaw;
		SetActorLocationAndRotation(Position, FRotator(0.0, Yaw, 0.0), false);
	}

	if (Vitals.Health < 1)
	{
		if (!bDeathClipStarted)
		{
			PlayOneShotClip(DieClip);
			bDeathClipStarted = true;
		}
		return;
	}
	// Health is back, as after PlaceOnFloor: the rest of the death clip is dropped so that
	// standing or walking starts at once.
	if (bDeathClipStarted)
	{
		bDeathClipStarted = false;
		ClipEndsAt = 0.0;
		PlayingClip = nullptr;
	}
	if (ClipEndsAt > GetWorldSeconds())
	{
		return;
	}
	UAnimSequence* Clip = bMoving ? WalkClip : StandClip;
	// 450 units in 1.5 s are 300 a second, over 225, and run; 300 units in the same time walk. A
	// model without a run clip walks at any speed.
	if (bMoving && Leg.MoveSeconds > 0.0f && RunClip &&
		FVector::Dist2D(Leg.From, Leg.To) / double(Leg.MoveSeconds) > RunClipSpeed)
	{
		Clip = RunClip;
	}
	if (Clip && Clip != PlayingClip)
	{
		// Stand, walk and run pass into each other over a fifth of a second.
		Body->PlayAnimation(Clip, true, 0.2f);
		PlayingClip = Clip;
	}
}

// Speed must be above 0. The time follows from the horizontal distance alone: 300 units at 100 a
// second take 3 s, uphill or not. A distance of at most 1 becomes a standing leg at From.
void AVormekMonster::StartLeg(const FVector& From, const FVector& To, double Speed)
{
	Leg.From = From;
	const double Distance = FVector::Dist2D(From, To);
	if (Distance > 1.0)
	{
		Leg.To = To;
		Leg.MoveSeconds = float(Distance / Speed);
		FacingYaw = float((To - From).Rotation().Yaw);
	}
	else
	{
		Leg.To = From;
		Leg.MoveSeconds = 0.0f;
	}
	Leg.StartSeconds = GetServerWorldSeconds(this);
	// Without this a client could get the leg late and see the monster jump to where it should
	// already be.
	ForceNetUpdate();
}

void AVormekMonster::StopMoving()
{
	const double Now = GetServerWorldSeconds(this);
	// The place is read from the old leg before it is replaced. Nothing is forced onto the network
	// here; GiveUpChase does that after healing.
	Leg = MakeStandingLeg(Leg.GetPositionAt(Now), Now);
}

void AVormekMonster::Wander()
{
	const double Now = GetServerWorldSeconds(this);
	if (HasActiveTimedEffectOfKind(Statuses, EVormekTimedEffectKind::Control, Now))
	{
		ArmWanderTimer(&AVormekMonster::Wander, ControlRetrySeconds);
		return;
	}
	const UWorld* World = GetWorld();
	// The end of the last leg, not the actor's place: the delay set below outlasts the move, so
	// the monster has arrived.
	const FVector Start = Leg.To;
	FVector Destination = Start;
	const FVector2D Home(SpawnPoint.X, SpawnPoint.Y);
	for (int32 Try = 0; Try < VormekMonster::WanderTries; ++Try)
	{
		const FVector2D Candidate =
			VormekMonster::PickWanderPoint(Home, SpawnPoint.Radius, FVector2D(Start.X, Start.Y), RandomStream);
		double Z = 0.0;
		if (VormekMonster::ProbeFloor(World, Candidate, BlockedMask, Z, MonsterId) &&
			VormekMonster::IsPathClear(World, Start, FVector(Candidate.X, Candidate.Y, Z), BlockedMask, MonsterId))
		{
			Destination = FVector(Candidate.X, Candidate.Y, Z);
			break;
		}
	}
	StartLeg(Start, Destination, VormekMonster::WanderSpeed);
	const float U = RandomStream.GetFraction();
	// The pause of 3 to 10 s begins on arrival: with U = 0.5 and a walk of 4 s the next step comes
	// after 10.5 s.
	ArmWanderTimer(&AVormekMonster::Wander, 3.0f + 7.0f * U + Leg.MoveSeconds);
}

void AVormekMonster::GiveUpChase()
{
	Target = nullptr;
	NextSpecialAt = 0.0;
	SpecialCursor = 0;
	if (UWorld* World = GetWorld())
	{
		World->GetTimerManager().ClearTimer(ChaseTimer);
	}
	// Healing a dead monster here would bring it back outside PlaceOnFloor.
	if (Vitals.Health < 1)
	{
		return;
	}
	StopMoving();
	HealVitals(Vitals, Vitals.MaxHealth);
	ForceNetUpdate();
	ArmWanderTimer(&AVormekMonster::Wander, 1.0f);
}

void AVormekMonster::PlaceOnFloor()
{
	FVector Location;
	if (!VormekMonster::FindSpawnLocation(GetWorld(), SpawnPoint, BlockedMask, MonsterId, RandomStream, Location))
	{
		ArmWanderTimer(&AVormekMonster::PlaceOnFloor, RespawnRetrySeconds);
		return;
	}
	Leg = MakeStandingLeg(Location, GetServerWorldSeconds(this));
	SetFullVitals(Vitals, Vitals.MaxHealth);
	SetActorLocation(Location, false);
	ForceNetUpdate();
	const float U = RandomStream.GetFraction();
	ArmWanderTimer(&AVormekMonster::Wander, 3.0f + 7.0f * U);
}

// SK_Wolf gives /Game/Generated/Monsters/Wolf/SK_Wolf.SK_Wolf: the folder loses the prefix, the
// file keeps it.
std::string VormekMonster::GetMonsterMeshPath(std::string_view Asset)
{
	const std::string Name(Asset);
	return Printf(
		"%s/%s/%s.%s", MonsterAssetRoot, std::string(GetMonsterFolder(Asset)).c_str(), Name.c_str(), Name.c_str());
}

std::string VormekMonster::GetMonsterClipPath(std::string_view Asset, std::string_view ClipCode)
{
	const std::string Name(Asset);
	const std::string Code(ClipCode);
	return Printf("%s/%s/%s%s.%s%s", MonsterAssetRoot, std::string(GetMonsterFolder(Asset)).c_str(), Name.c_str(),
		Code.c_str(), Name.c_str(), Code.c_str());
}

// Finds the topmost standable surface at Point and its height, and asks for free room above it.
// OutZ may be written even when the answer is false, so use it only on true.
bool VormekMonster::ProbeFloor(
	const UWorld* World, const FVector2D& Point, uint32 BlockedMask, double& OutZ, int32 MonsterId)
{
	const IVormekZoneGround* Ground = VormekGround::FindFirstGround(World);
	if (!Ground || !Ground->GetGroundNavGrid().IsAreaFree(Point, BlockedMask, ProbeRadius))
	{
		return false;
	}
	const FVormekTerrainMeta& Terrain = Ground->GetGroundTerrain();
	if (Terrain.Size <= 1 || !Terrain.ContainsPoint(Point))
	{
		return false;
	}
	const double Height = SampleTerrainHeight(Terrain, Point);
	const FCollisionObjectQueryParams ObjectTypes = WorldObjects();
	FCollisionQueryParams Params(FName("VormekMonsterFloor"), true);
	const FVector Start(Point.X, Point.Y, Height + FloorTraceAbove);
	const FVector End(Point.X, Point.Y, Height - FloorTraceBelow);
	bool bFound = false;
	for (int32 Trace = 0; Trace < MaxFloorTraces && !bFound; ++Trace)
	{
		FHitResult Hit;
		if (!World->LineTraceSingleByObjectType(Hit, Start, End, ObjectTypes, Params))
		{
			return false;
		}
		const UStaticMesh* Mesh = GetHitStaticMesh(Hit);
		// The arena deck is reserved for the one arena monster; others are turned away and not put
		// beneath it.
		if (Mesh && Str::StartsWith(Mesh->GetName(), ArenaDeckPrefix) && MonsterId != ArenaMonsterId)
		{
			return false;
		}
		if (Mesh && Str::Contains(Mesh->GetName(), "tree"))
		{
			// Looks through the tree and traces again. One component can hold many instances, so
			// all trees of that component drop out at once; after 16 traces without a floor the
			// point is refused.
			Params.AddIgnoredComponent(Hit.GetComponent());
			continue;
		}
		// The first surface that is not a tree decides: a steep one refuses the point even if a
		// flat floor lies below.
		if (Hit.ImpactNormal.Z < MinFloorNormalZ)
		{
			return false;
		}
		OutZ = Hit.ImpactPoint.Z;
		bFound = true;
	}
	if (!bFound)
	{
		return false;
	}
	// Fresh parameters without the ignored trees: a trunk the ray looked through still counts as
	// an obstacle here.
	const FCollisionQueryParams ClearanceParams(FName("VormekMonsterClearance"), true);
	return !World->OverlapAnyTestByObjectType(FVector(Point.X, Point.Y, OutZ + ClearanceLift), FQuat::Identity,
		ObjectTypes, FCollisionShape::MakeSphere(float(ProbeRadius)), ClearanceParams);
}

bool VormekMonster::IsPathClear(
	const UWorld* World, const FVector& From, const FVector& To, uint32 BlockedMask, int32 MonsterId)
{
	if (!World || !IsFinite(From) || !IsFinite(To))
	{
		return false;
	}
	const IVormekZoneGround* Ground = VormekGround::FindFirstGround(World);
	if (!Ground)
	{
		return false;
	}
	const double Length = FVector::Dist2D(From, To);
	if (!std::isfinite(Length) || Length > FVormekNavGrid::MaxStraightPath)
	{
		return false;
	}
	const FVormekNavGrid& Grid = Ground->GetGroundNavGrid();
	// At least one step, since the loop divides by it. 110 units give 5 steps of 22 and 6 samples,
	// both ends included.
	const int32 NavSamples = std::max(1, int32(std::ceil(Length / NavSampleStep)));
	for (int32 I = 0; I <= NavSamples; ++I)
	{
		if (!Grid.IsAreaFree(Lerp2D(From, To, double(I) / NavSamples), BlockedMask, ProbeRadius))
		{
			return false;
		}
	}
	if (std::abs(To.Z - From.Z) > Length + 1.0)
	{
		return false;
	}
	const int32 FloorSamples = std::max(1, int32(std::ceil(Length / FloorSampleStep)));
	// Limits the slope of a single step to about 45 degrees: 200 units give 3 steps of 66.7, each
	// of which may rise or fall 67.7.
	const double MaxStep = Length / FloorSamples + 1.0;
	double PreviousZ = 0.0;
	for (int32 J = 0; J <= FloorSamples; ++J)
	{
		const double Alpha = double(J) / FloorSamples;
		double Z = 0.0;
		// A leg is walked as a straight line, so a floor more than 35 off it would leave the
		// monster floating or sunk.
		if (!ProbeFloor(World, Lerp2D(From, To, Alpha), BlockedMask, Z, MonsterId) ||
			std::abs(Z - (From.Z + (To.Z - From.Z) * Alpha)) > FloorDeviation ||
			(J > 0 && std::abs(Z - PreviousZ) > MaxStep))
		{
			return false;
		}
		PreviousZ = Z;
	}
	const FVector Lift(0.0, 0.0, ClearanceLift);
	const FCollisionQueryParams Params(FName("VormekMonsterPath"), true);
	FHitResult Hit;
	return !World->SweepSingleByObjectType(Hit, From + Lift, To + Lift, FQuat::Identity, WorldObjects(),
		FCollisionShape::MakeSphere(float(ProbeRadius)), Params);
}

FVector2D VormekMonster::PickWanderPoint(
	const FVector2D& Home, double Range, const FVector2D& Current, FRandomStream& Stream)
{
	FVector2D Candidate = Home;
	// A monster outside its range heads for Home itself and draws no numbers from the stream.
	if ((Current - Home).Size() <= Range)
	{
		const double U1 = Stream.GetFraction();
		const double U2 = Stream.GetFraction();
		// The root spreads points evenly over the disc: U1 = 0.25 gives half the range, and a
		// quarter of the area lies within that.
		const double Radius = std::sqrt(U1) * Range;
		const double Angle = 2.0 * double(UE_PI) * U2;
		Candidate = FVector2D(Home.X + Radius * std::cos(Angle), Home.Y + Radius * std::sin(Angle));
	}
	const FVector2D Offset = Candidate - Current;
	const double Distance = Offset.Size();
	// A far candidate is cut to one step in the same direction, so the way home can take several
	// walks.
	if (Distance > WanderStepLimit)
	{
		Candidate = Current + Offset * (WanderStepLimit / Distance);
	}
	return Candidate;
}

FVector2D VormekMonster::ComputeApproachPoint(const FVector2D& From, const FVector2D& Target)
{
	const FVector2D Offset = Target - From;
	const double Distance = Offset.Size();
	const double Step = std::min(Distance - ApproachStopDistance, ApproachStepLimit);
	return Step > 0.0 ? From + Offset * (Step / Distance) : From;
}

bool VormekMonster::IsBeyondLeash(
	const FVector2D& Home, double Radius, const FVector2D& Position, const FVector2D& Target)
{
	const FVector2D Strayed = Position - Home;
	const FVector2D Away = Target - Position;
	return Strayed.Size() > Radius + LeashSlack ||
		Away.X * Away.X + Away.Y * Away.Y > LostTargetDistance * LostTargetDistance;
}

bool VormekMonster::FindSpawnLocation(const UWorld* World, const FVormekSpawnPoint& Point, uint32 BlockedMask,
	int32 MonsterId, FRandomStream& Stream, FVector& Out)
{
	for (int32 Try = 1; Try <= SpawnTries; ++Try)
	{
		// Try 32 has radius 0 and tests the centre itself. If that fails too, Out is left
		// untouched.
		const double Radius = Try < SpawnTries ? std::sqrt(double(Stream.GetFraction())) * Point.Radius : 0.0;
		const double Angle = 2.0 * double(UE_PI) * double(Stream.GetFraction());
		const FVector2D Candidate(Point.X + Radius * std::cos(Angle), Point.Y + Radius * std::sin(Angle));
		double Z = 0.0;
		if (ProbeFloor(World, Candidate, BlockedMask, Z, MonsterId))
		{
			Out = FVector(Candidate.X, Candidate.Y, Z);
			return true;
		}
	}
	return false;
}

int32 VormekMonster::PlaceZoneMonsters(UWorld* World)
{
	if (!World || World->GetNetMode() == NM_Client)
	{
		return 0;
	}
	const std::string Path = GetSpawnTablePath(World);
	const std::shared_ptr<const FVormekSpawnTable> Table = LoadSpawnTable(Path);
	if (!Table)
	{
		UE_LOG(LogTemp, Error, "Vormek monsters: invalid or missing %s", Path.c_str());
		return 0;
	}
	const std::vector<FVormekSpawnGroupDef>& Groups = Table->Groups;
	const int32 TableZone = Table->ZoneId;
	SetGmBridgeWorldZoneId(World, TableZone);

	int32 Placed = 0;
	for (size_t GroupIndex = 0; GroupIndex < Groups.size(); ++GroupIndex)
	{
		const FVormekSpawnGroupDef& Group = Groups[GroupIndex];
		const size_t NumPoints = Group.Points.size();
		for (int32 J = 0; J < Group.Count; ++J)
		{
			// The seed depends only on the table: monster 5 of group 2 gets 1 + 2000 + 5 = 2006 at
			// every start, so it draws from the same sequence.
			FRandomStream Stream(int32(1 + 1000 * int64(GroupIndex) + J));
			FVormekSpawnPoint Point;
			FVector Location;
			bool bFound = false;
			for (size_t K = 0; K < NumPoints && !bFound; ++K)
			{
				// Monsters start at different points and go round the list: with 3 points, J = 4
				// tries 1, 2, then 0.
				Point = Group.Points[(size_t(J) + K) % NumPoints];
				bFound = FindSpawnLocation(World, Point, Group.BlockedMask, Group.MonsterId, Stream, Location);
			}
			if (!bFound)
			{
				continue;
			}
			const float Yaw = Stream.GetFraction() * 360.0f - 180.0f;
			AVormekMonster* Monster = SpawnMonsterDeferred(World, Location, Yaw);
			if (!Monster)
			{
				continue;
			}
			ApplyGroup(*Monster, Group, TableZone);
			Monster->RespawnMin = Group.RespawnMin;
			Monster->RespawnMax = Group.RespawnMax;
			Monster->SpawnPoint = Point;
			Monster->FacingYaw = Yaw;
			Monster->RandomStream = Stream;
			Monster->Leg = MakeStandingLeg(Location, 0.0);
			// Starts play, which loads the model by Asset and draws from RandomStream; the members
			// above must be set by now.
			Monster->FinishSpawning(FTransform(FRotator(0.0, Yaw, 0.0), Location, FVector::OneVector));
			++Placed;
		}
	}
	UE_LOG(LogTemp, Display, "Vormek monsters: %d placed from %d groups", Placed, int32(Groups.size()));
	return Placed;
}

// Uses only the monsters of this map's own table. On null OutError holds a message for the user;
// on success it is untouched.
AVormekMonster* VormekMonster::SummonMonster(UWorld* World, int32 MonsterId, const FVector& Location,
	const std::vector<FVormekGmSummonDrop>& Drops, std::string& OutError)
{
	if (!World || World->GetNetMode() == NM_Client)
	{
		OutError = "Mundo indisponível.";
		return nullptr;
	}
	const std::shared_ptr<const FVormekSpawnTable> Table = LoadSpawnTable(GetSpawnTablePath(World));
	if (!Table)
	{
		OutError = "Tabela de monstros do mapa indisponível.";
		return nullptr;
	}
	const int32 TableZone = Table->ZoneId;
	const FVormekSpawnGroupDef* Group = FindSpawnGroup(Table->Groups, MonsterId);
	if (!Group)
	{
		OutError = Printf("O monstro %d não existe neste mapa.", MonsterId);
		return nullptr;
	}
	FVector Where = Location;
	double FloorZ = 0.0;
	// Without a floor the given height stays. ProbeFloor is not asked, so a summoned monster can
	// stand where a spawn would be refused.
	if (VormekGround::FindFloorHeight(World, FVector2D(Where.X, Where.Y), SummonFloorMargin, FloorZ))
	{
		Where.Z = FloorZ;
	}
	const FRandomStream Stream(static_cast<int32>(MakeFreshSeed()));
	const float Yaw = Stream.GetFraction() * 360.0f - 180.0f;
	AVormekMonster* Monster = SpawnMonsterDeferred(World, Where, Yaw);
	if (!Monster)
	{
		OutError = "Falha ao criar o monstro.";
		return nullptr;
	}
	ApplyGroup(*Monster, *Group, TableZone);
	Monster->FacingYaw = Yaw;
	Monster->SpawnPoint = FVormekSpawnPoint{Where.X, Where.Y, SummonRadius};
	Monster->RandomStream = Stream;
	Monster->Leg = MakeStandingLeg(Where, 0.0);
	Monster->bSummoned = true;
	Monster->SummonDrops = Drops;
	Monster->FinishSpawning(FTransform(FRotator(0.0, Yaw, 0.0), Where, FVector::OneVector));
	UE_LOG(LogTemp, Display, "Vormek GM: summoned %s (%d) at %s with %d drops", Monster->DisplayName.c_str(), MonsterId,
		Where.ToString().c_str(), int32(Drops.size()));
	return Monster;
}
