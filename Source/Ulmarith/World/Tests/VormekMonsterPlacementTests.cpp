// The monsters of the shipped zones, placed as a zone server does at start of play.
#include "World/VormekGround.h"
#include "World/VormekMonster.h"

#include "Automation/AutomationTest.h"
#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/CollisionQueryParams.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"

#include <cmath>
#include <map>

namespace
{
constexpr uint32 MonsterPlacementCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;
constexpr int32 QuestMonsterId = 2957;
// Bits 1 and 16, so 17 in decimal: a cell that carries either one is closed to the probe.
constexpr uint32 ProbeMask = 0x11;
constexpr const char* ArenaDeckPrefix = "SM_Rovidez_k01_re_fi_fightsite";

// The caller owns the returned world and must destroy it. The zone id is set before the map is
// loaded, because loading depends on it.
UWorld* CreateZoneWorld(int32 ZoneId)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AVormekGround* Ground = World->SpawnActor<AVormekGround>();
	Ground->ZoneId = ZoneId;
	Ground->LoadZoneMap();
	return World;
}

std::string PointText(const FVector2D& Point)
{
	return Printf("X=%3.3f Y=%3.3f", Point.X, Point.Y);
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekMonsterPlacementTest, "Vormek.Monsters.Placement", MonsterPlacementCaseFlags)

bool FVormekMonsterPlacementTest::RunTest(const std::string&)
{
	UWorld* World = CreateZoneWorld(1);
	// These probes only log what they find, to help explain a later failure around the arena.
	for (const FVector2D& Point :
		{FVector2D(51800.0, -38300.0), FVector2D(51500.0, -38000.0), FVector2D(51180.0, -38280.0)})
	{
		double Z = 0.0;
		const bool bFloor = VormekMonster::ProbeFloor(World, Point, ProbeMask, Z, QuestMonsterId);
		AddInfo(Printf("Coliseum floor %s: %d Z=%.2f", PointText(Point), bFloor ? 1 : 0, Z));
	}

	std::vector<uint8> NavBytes;
	FFileHelper::LoadFileToArray(NavBytes, FPaths::Combine(FPaths::ProjectContentDir(), "Terrain/Rovidez.nav"));
	// The size is 16 header bytes plus 1024 * 1024 cells of two bytes. Stopping on any other size
	// also keeps CellValue within the array.
	if (!TestEqual("current map restrictions are staged", int32(NavBytes.size()), 2097168))
	{
		World->DestroyWorld(false);
		return false;
	}
	// Reads the file's bytes directly, so the audit does not depend on the grid parser that
	// placement may itself rely on. Column and row must be 0 to 1023; the low byte comes first.
	const auto CellValue = [&NavBytes](int32 Column, int32 Row)
	{
		const size_t Offset = 16 + 2 * (size_t(Row) * 1024 + size_t(Column));
		return uint16(NavBytes[Offset] | (NavBytes[Offset + 1] << 8));
	};

	const int32 Placed = VormekMonster::PlaceZoneMonsters(World);
	// The clock starts after placement, so the time logged below covers the audit loop and not the
	// spawning.
	const double Started = FPlatformTime::Seconds();
	const AVormekGround* Ground = *TActorIterator<AVormekGround>(World);
	int32 Forbidden = 0;
	int32 QuestMonsters = 0;
	int32 InsideGrid = 0;
	int32 WalkChecks = 0;
	int32 Moving = 0;
	std::map<std::string, int32> RaisedFloors;
	for (TActorIterator<AVormekMonster> It(World); It; ++It)
	{
		AVormekMonster* Monster = *It;
		// A copy, taken before the walk check moves the monster, so the later checks judge the
		// original placement. A monster without a root gets the zero vector, whose row is 1024,
		// and is therefore counted as forbidden.
		const FVector L = Monster->GetRootComponent() ? Monster->GetActorLocation() : FVector::ZeroVector;
		// More than 6 m above the terrain means the monster stands on some structure. A short
		// trace, 10 cm either way from its feet, finds which one.
		if (L.Z > SampleTerrainHeight(Ground->TerrainMeta, FVector2D(L.X, L.Y)) + 600.0)
		{
			FCollisionQueryParams Params(FName("VormekMonsterFloorAudit"), false);
			FCollisionObjectQueryParams Objects(ECC_WorldStatic);
			Objects.AddObjectTypesToQuery(ECC_WorldDynamic);
			FHitResult Hit;
			if (World->LineTraceSingleByObjectType(
					Hit, L + FVector(0.0, 0.0, 10.0), L - FVector(0.0, 0.0, 10.0), Objects, Params) &&
				Hit.GetComponent())
			{
				const std::string Name = Hit.GetComponent()->GetName();
				++RaisedFloors[Name];
				if (Str::StartsWith(Name, ArenaDeckPrefix))
				{
					// Only the quest monster may stand on the arena's deck pieces, recognised by
					// the prefix of the component's name.
					TestEqual("the relocated arena excludes common field spawns", Monster->MonsterId, QuestMonsterId);
				}
			}
		}
		const int32 Column = int32(std::floor(L.X / 100.0));
		// Y runs from -102400 up to 0 across the rows, hence the shift by 1024. At Y -38280 this
		// gives floor(-382.8 + 1024) = 641, and X 51180 gives column 511.
		const int32 Row = int32(std::floor(L.Y / 100.0 + 1024.0));
		if (Column < 0 || Column > 1023 || Row < 0 || Row > 1023)
		{
			++Forbidden;
			continue;
		}
		if ((CellValue(Column, Row) & 0xFF & 0x11) != 0)
		{
			++Forbidden;
		}
		++InsideGrid;
		// Every fifteenth monster is sampled, at most 100 in all, which spreads the costly checks
		// over the zone.
		if (InsideGrid % 15 == 0 && WalkChecks < 100)
		{
			Monster->Wander();
			const FVormekMonsterLeg& Leg = Monster->Leg;
			TestTrue("every accepted walking leg respects walls, terrain and restrictions",
				VormekMonster::IsPathClear(World, Leg.From, Leg.To, Monster->BlockedMask, Monster->MonsterId));
			// A leg may end where it starts, and such a leg proves little about walking. Only a
			// change of more than 1 cm on some axis counts as movement.
			if (std::abs(Leg.From.X - Leg.To.X) > 1.0 || std::abs(Leg.From.Y - Leg.To.Y) > 1.0 ||
				std::abs(Leg.From.Z - Leg.To.Z) > 1.0)
			{
				++Moving;
			}
			++WalkChecks;
			// Placing the monster again stands in for a respawn; the new spot is probed with the
			// monster's own mask and id.
			Monster->PlaceOnFloor();
			const FVector Respawned = Monster->GetActorLocation();
			double FloorZ = 0.0;
			TestTrue("respawn reuses the same placement restrictions",
				VormekMonster::ProbeFloor(
					World, FVector2D(Respawned.X, Respawned.Y), Monster->BlockedMask, FloorZ, Monster->MonsterId));
			TestTrue("respawn feet remain on the real floor", std::abs(Respawned.Z - FloorZ) < 1.0);
		}
		if (Monster->MonsterId == QuestMonsterId)
		{
			++QuestMonsters;
			const double DX = L.X - 51180.0;
			const double DY = L.Y + 38280.0;
			// Within 2000 cm of the arena point (51180, -38280), compared as squares: 2000 * 2000
			// = 4000000.
			TestTrue("Libertine stands in the current coliseum", DX * DX + DY * DY < 4000000.0);
			TestTrue("Libertine stands on the deck, above the terrain under it", L.Z >= 440.0 && L.Z <= 500.0);
		}
	}
	AddInfo(Printf("Placed %d; forbidden %d; Libertine %d", Placed, Forbidden, QuestMonsters));
	TestTrue("Rovidez retains its monster population", Placed > 1000);
	TestEqual("no monster spawns on a prohibited cell", Forbidden, 0);
	TestEqual("the quest Libertine exists once", QuestMonsters, 1);
	// Without this, the path checks could all pass on monsters that never leave their spot.
	TestTrue("walkable paths still permit monster movement", Moving > 10);
	AddInfo(Printf(
		"%d walk/respawn checks: %.3f seconds, %d moving", WalkChecks, FPlatformTime::Seconds() - Started, Moving));
	for (const auto& [Name, Count] : RaisedFloors)
	{
		AddInfo(Printf("Raised floor %s: %d", Name, Count));
	}

	double Z1 = 0.0;
	double Z2 = 0.0;
	// Same point and mask as the quest monster's probe below; only the id differs, so the refusal
	// must come from the rule about who may use the deck.
	TestFalse("common field monsters cannot spawn on the arena deck",
		VormekMonster::ProbeFloor(World, FVector2D(51800.0, -38300.0), ProbeMask, Z1, 2001));
	// Both ends need a real floor first, since Z1 and Z2 feed the path. Otherwise a path refused
	// for a bad endpoint would look like one stopped by the pillar.
	if (VormekMonster::ProbeFloor(World, FVector2D(51800.0, -38300.0), ProbeMask, Z1, QuestMonsterId) &&
		VormekMonster::ProbeFloor(World, FVector2D(50500.0, -38300.0), ProbeMask, Z2, QuestMonsterId))
	{
		TestFalse("chase cannot cross the central coliseum pillar",
			VormekMonster::IsPathClear(
				World, FVector(51800.0, -38300.0, Z1), FVector(50500.0, -38300.0, Z2), ProbeMask, QuestMonsterId));
	}
	// Ground and the monsters belong to this world and must not be used after this point.
	World->DestroyWorld(false);

	for (const int32 Zone : {2, 7})
	{
		UWorld* ZoneWorld = CreateZoneWorld(Zone);
		const int32 ZonePlaced = VormekMonster::PlaceZoneMonsters(ZoneWorld);
		int32 InvalidFloors = 0;
		for (TActorIterator<AVormekMonster> It(ZoneWorld); It; ++It)
		{
			const FVector L = It->GetActorLocation();
			double FloorZ = 0.0;
			// The height is compared only when the probe succeeds, so FloorZ is never read from a
			// failed one. A refused spot and feet more than 1 cm off the floor both count as
			// invalid.
			if (!VormekMonster::ProbeFloor(ZoneWorld, FVector2D(L.X, L.Y), It->BlockedMask, FloorZ, It->MonsterId) ||
				std::abs(L.Z - FloorZ) > 1.0)
			{
				++InvalidFloors;
			}
		}
		AddInfo(Printf("Zone %d: %d placed, %d invalid floors", Zone, ZonePlaced, InvalidFloors));
		TestTrue("other supported zones retain their monsters", ZonePlaced > 200);
		TestEqual("other zones use allowed physical floors", InvalidFloors, 0);
		ZoneWorld->DestroyWorld(false);
	}
	return true;
}
