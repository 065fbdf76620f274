/*
 * Checks zone names and switches, portal rules, portal arrivals and the content of two zones. The
 * portal rules test parses a small document of its own, so its fees, levels and areas are fixed,
 * and then looks briefly at the shipped catalog; the arrival test uses the shipped catalog
 * throughout. The two zone data tests describe their zone in a FZoneDataCase and share
 * RunZoneDataCase, which goes through terrain, spawn table, NPCs and imported assets in that
 * order. It records failures and carries on, so one run shows the state of the whole zone.
 */
#include "Social/VormekQuests.h"
#include "World/VormekMonster.h"
#include "World/VormekNpcs.h"
#include "World/VormekPortals.h"
#include "World/VormekSpawnTables.h"
#include "World/VormekTerrain.h"
#include "World/VormekZones.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Automation/AutomationTest.h"
#include "Core/Paths.h"

#include <cmath>

namespace
{
// Leaves out the client context, unlike ZoneCaseFlags, because these cases load terrain files,
// meshes and clips from the content folder.
constexpr uint32 ZoneDataCaseFlags = uint32(EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter);
constexpr uint32 ZoneCaseFlags = uint32(
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter);

// An area is minimum X, minimum Y, maximum X, maximum Y. Portal 133 has a paid exit within its own
// zone and a free one to another zone, which lets the two rules be tested apart. The exit of 134
// gives neither fee nor level, and 500 has no exits at all. The rows of the portal test depend on
// these numbers.
const char* const PortalRulesDocument = R"({"portals": [
	{"id": 133, "name": "Dora Village", "zone": 7, "area": [42200, -36600, 43800, -35200],
		"to": [{"id": 134, "fee": 400, "level": 0}, {"id": 132, "fee": 0, "level": 0}]},
	{"id": 134, "name": "Rest Place", "zone": 7, "area": [71800, -44000, 73400, -42800], "to": [{"id": 133}]},
	{"id": 132, "name": "Zevezazo Castle", "zone": 2, "area": [40200, -87200, 41600, -86000],
		"to": [{"id": 133, "fee": 1000, "level": 40}]},
	{"id": 500, "name": "Nowhere", "zone": 3, "area": [0, -200, 100, -100], "to": []}
]})";

// The texts and values of one zone for the zone data procedure.
struct FZoneDataCase
{
	// The data tests fill this struct by position. Most fields are plain strings, so a field added
	// or moved in the middle can shift the others without a compile error; change both
	// initialisers along with it.
	const char* Map;
	int32 Zone;
	// An exclusive limit: with 100, the table needs at least 101 groups to pass.
	int32 MinGroups;
	const char* HeightsText;
	const char* MetadataText;
	const char* ParseText;
	const char* SpawnsText;
	const char* SpawnsParseText;
	const char* ZoneText;
	const char* GroupsText;
	struct FNpcCheck
	{
		// The NPC's own expected zone, which may differ from the zone of the case. Dora uses this
		// to check that NPC 1001 stays in zone 1.
		int32 Id;
		const char* CatalogText;
		int32 Zone;
		const char* ZoneText;
	};
	std::vector<FNpcCheck> Npcs;
	const char* Building;
	const char* BuildingText;
	const char* MonsterAsset;
	const char* MonsterText;
	const char* WalkText;
	const char* NpcRig;
	const char* NpcRigText;
};

void RunZoneDataCase(FAutomationTestBase& Test, const FZoneDataCase& Case)
{
	const std::string Dir = FPaths::Combine(FPaths::ProjectContentDir(), "Terrain");
	const std::string Map = Case.Map;
	std::vector<uint8> Heights;
	std::string Metadata;
	Test.TestTrue(Case.HeightsText, FFileHelper::LoadFileToArray(Heights, FPaths::Combine(Dir, Map + ".r16")));
	Test.TestTrue(Case.MetadataText, FFileHelper::LoadFileToString(Metadata, FPaths::Combine(Dir, Map + ".json")));
	FVormekTerrainMeta Terrain;
	// Parsing takes the metadata and the raw heights together. The checks inside read the parsed
	// terrain, so they are skipped when parsing fails.
	if (Test.TestTrue(Case.ParseText, VormekGround::ParseTerrainMeta(Terrain, Metadata, Heights)))
	{
		Test.TestEqual("513 x 513 terrain", Terrain.Size, 513);
		const FVector Spawn = Terrain.GetSpawnPoint();
		Test.TestTrue("the spawn is on the map", Terrain.ContainsPoint(FVector2D(Spawn.X, Spawn.Y)));
		// Pins the exact spawn for zone 2. The expected Y is negative, so adding 56400 gives the
		// distance from it; one unit of rounding is allowed on each axis.
		if (Case.Zone == 2)
		{
			Test.TestTrue("the spawn is the Zevezazo village at (13800, -56400)",
				std::abs(Spawn.X - 13800.0) <= 1.0 && std::abs(Spawn.Y + 56400.0) <= 1.0);
		}
	}

	std::string Spawns;
	Test.TestTrue(Case.SpawnsText, FFileHelper::LoadFileToString(Spawns, FPaths::Combine(Dir, Map + "Spawns.json")));
	std::vector<FVormekSpawnGroupDef> Groups;
	// Starts at 0, which is neither case's zone, so a parse that leaves it untouched fails the
	// zone check below.
	int32 TableZone = 0;
	Test.TestTrue(Case.SpawnsParseText, VormekMonster::ParseSpawnTable(Spawns, Groups, &TableZone));
	Test.TestEqual(Case.ZoneText, TableZone, Case.Zone);
	Test.TestTrue(Case.GroupsText, int32(Groups.size()) > Case.MinGroups);

	for (const FZoneDataCase::FNpcCheck& Check : Case.Npcs)
	{
		const FVormekNpcDef* Npc = VormekNpcs::GetNpcCatalog().FindNpc(Check.Id);
		if (Test.TestNotNull(Check.CatalogText, Npc))
		{
			Test.TestEqual(Check.ZoneText, Npc->Zone, Check.Zone);
		}
	}
	if (Case.Zone == 2)
	{
		Test.TestFalse(
			"a Zevezazo NPC greets the player", VormekQuests::GetNpcDialogCatalog().FindDialogText(1112).empty());
	}

	// The building and NPC rig paths are written out in full, whereas the monster's are built by
	// the path helpers, so the monster checks cover those helpers as well as the import.
	Test.TestNotNull(Case.BuildingText, LoadObject<UStaticMesh>(nullptr, Case.Building));
	Test.TestNotNull(
		Case.MonsterText, LoadObject<USkeletalMesh>(nullptr, VormekMonster::GetMonsterMeshPath(Case.MonsterAsset)));
	Test.TestNotNull(
		Case.WalkText, LoadObject<UAnimSequence>(nullptr, VormekMonster::GetMonsterClipPath(Case.MonsterAsset, "WLK")));
	Test.TestNotNull(Case.NpcRigText, LoadObject<USkeletalMesh>(nullptr, Case.NpcRig));
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekZoneNamesTest, "Vormek.Map.Zones", ZoneCaseFlags)

bool FVormekZoneNamesTest::RunTest(const std::string&)
{
	TestEqual("zone 1 is Rovidez", VormekZones::GetZoneMapName(1), "Rovidez");
	TestEqual("zone 7 is Dora (Server/Zone7 = client map Dora1st)", VormekZones::GetZoneMapName(7), "Dora");
	TestEqual("zone 2 is Zevezazo (Server/Zone2 = client map Rovidez2nd)", VormekZones::GetZoneMapName(2), "Zevezazo");
	// An empty name is how a zone without a map is reported; the display name and the switch each
	// have their own fallback for it.
	TestTrue("zone 3 has no map yet", VormekZones::GetZoneMapName(3).empty());
	TestEqual("a zone without a map is shown by number", GetZoneDisplayName(3), "Zona 3");
	TestEqual("no flag runs Rovidez", ReadZoneSwitch("-VormekOfflineWorld"), 1);
	TestEqual("-VormekZone=7 runs Dora", ReadZoneSwitch("-VormekOfflineWorld -VormekZone=7"), 7);
	// The expected error has to be registered before the call that logs it, otherwise that log
	// line would count as a failure of this test. One occurrence is expected.
	AddExpectedError("zone 3 has no map here", EAutomationExpectedErrorFlags::Contains, 1);
	TestEqual("a zone without a map falls back to Rovidez", ReadZoneSwitch("-VormekZone=3"), 1);

	// The list is zone=host:port pairs separated by commas, so the switch value itself contains
	// equals signs. The similar -VormekZone switch stands in front of it and must not be taken for
	// the list.
	const char* const Endpoints =
		"-server -VormekZone=7 -VormekZoneEndpoints=1=127.0.0.1:17901,2=10.0.0.5:7778,7=host:7779";
	TestEqual("endpoint of zone 2", ParseZoneEndpoints(2, Endpoints), "10.0.0.5:7778");
	TestEqual("endpoint of zone 1", ParseZoneEndpoints(1, Endpoints), "127.0.0.1:17901");
	// The digit 9 occurs inside two of the port numbers but not as a zone key, so a plain text
	// search would go wrong here.
	TestTrue("a zone without an endpoint", ParseZoneEndpoints(9, Endpoints).empty());
	TestTrue("no endpoints configured", ParseZoneEndpoints(2, "-server").empty());
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekPortalRulesTest, "Vormek.Map.Portals", ZoneCaseFlags)

bool FVormekPortalRulesTest::RunTest(const std::string&)
{
	FVormekPortalCatalog Catalog;
	if (!TestTrue("portals parse", VormekPortals::ParsePortalCatalog(Catalog, PortalRulesDocument)))
	{
		return false;
	}
	const FVector2D InVillage(43000.0, -35900.0);
	const FVector2D FarAway(30000.0, -20000.0);
	const FVector2D CastleMiddle(40900.0, -86600.0);
	const FVector2D InNowhere(50.0, -150.0);

	const FVormekPortalDef* Standing = Catalog.FindActivePortalAt(7, InVillage, 0.0);
	if (TestNotNull("standing in Dora Village", Standing))
	{
		TestEqual("it is portal 133", Standing->Id, 133);
	}
	TestNull("the same spot is not a portal of another zone", Catalog.FindActivePortalAt(1, InVillage, 0.0));
	// The position is the middle of portal 500's area and the zone is right, so the empty exit
	// list is the one reason left for finding nothing.
	TestNull("a portal without exits opens no window", Catalog.FindActivePortalAt(3, InNowhere, 0.0));

	const FVormekPortalDef* Castle = Catalog.FindPortal(132);
	if (TestNotNull("Zevezazo Castle", Castle))
	{
		// X is (40200 + 41600) / 2 = 40900 and Y is (-87200 - 86000) / 2 = -86600.
		TestEqual("arrival is the middle of the area", Castle->Area.GetCenter(), CastleMiddle);
	}
	// Castle is tested first because two failed lookups would both be null and compare equal.
	TestTrue("zone 2 arrives on portal 132", Castle && Catalog.FindPortalInZone(2, 132) == Castle);
	TestNull("the same portal is not a zone 7 arrival", Catalog.FindPortalInZone(7, 132));

	struct FUseRow
	{
		const char* What;
		int32 From;
		int32 To;
		int32 Zone;
		FVector2D Position;
		int32 Level;
		int64 Gold;
		// Whether the address of the destination's server is known. It matters for exits into
		// another zone; the paid row within zone 7 passes with false.
		bool bServerKnown;
		EVormekPortalCheck Expected;
	};
	// Refused rows fail on one condition and meet the others, so the expected reason does not
	// hinge on the order of the checks. Limits are tested from both sides: 399 and 400 gold
	// against a fee of 400, level 39 and 40 against 40, 999 and 1000 gold against 1000. Portal 500
	// exists in the catalog but is not an exit of 133.
	const FUseRow Rows[] = {
		{"free exit to another zone with its server", 133, 132, 7, InVillage, 1, 0, true, EVormekPortalCheck::Allowed},
		{"another zone without a server address", 133, 132, 7, InVillage, 1, 0, false,
			EVormekPortalCheck::ServerUnavailable},
		{"fee in the same zone", 133, 134, 7, InVillage, 1, 399, false, EVormekPortalCheck::NotEnoughGold},
		{"paid, same zone, no server needed", 133, 134, 7, InVillage, 1, 400, false, EVormekPortalCheck::Allowed},
		{"too far from the portal", 133, 134, 7, FarAway, 1, 400, false, EVormekPortalCheck::NotInPortal},
		{"an exit this portal does not have", 133, 500, 7, InVillage, 1, 400, true,
			EVormekPortalCheck::NoSuchDestination},
		{"level of the way back", 132, 133, 2, CastleMiddle, 39, 5000, true, EVormekPortalCheck::LevelTooLow},
		{"gold of the way back", 132, 133, 2, CastleMiddle, 40, 999, true, EVormekPortalCheck::NotEnoughGold},
		{"the way back", 132, 133, 2, CastleMiddle, 40, 1000, true, EVormekPortalCheck::Allowed},
	};
	for (const FUseRow& Row : Rows)
	{
		TestEqual(Row.What,
			Catalog.CheckPortalUse(Row.From, Row.To, Row.Zone, Row.Position, Row.Level, Row.Gold, Row.bServerKnown),
			Row.Expected);
	}

	const FVormekPortalDef* Village = Catalog.FindPortal(133);
	// Checks that some text comes back, not its wording, so messages can be reworded freely.
	TestFalse("refusals are explained",
		VormekPortals::DescribePortalRefusal(
			EVormekPortalCheck::LevelTooLow, Village ? Village->FindLink(132) : nullptr, Castle)
			.empty());

	// From here on the shipped catalog is read instead of the document above, so editing the
	// portal rules file can break these two checks.
	const FVormekPortalDef* Shipped = VormekPortals::GetPortalCatalog().FindPortal(133);
	if (TestNotNull("Content/Rules/Portals.json has Dora Village", Shipped))
	{
		TestNotNull("and its exit to Zevezazo Castle", Shipped->FindLink(132));
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekPortalArrivalTest, "Vormek.Map.PortalArrival", ZoneCaseFlags)

bool FVormekPortalArrivalTest::RunTest(const std::string&)
{
	const FVormekPortalCatalog& Catalog = VormekPortals::GetPortalCatalog();
	const FVormekPortalDef* Ruins = Catalog.FindPortalInZone(2, 121);
	if (TestNotNull("zone 2 has arrival portal 121 (Town of Ruins Westside Forest)", Ruins))
	{
		TestEqual("the arrival portal is in zone 2", Ruins->Zone, 2);
		TestTrue("the arrival point is inside its area", Ruins->ContainsPoint(Ruins->Area.GetCenter(), 0.0));
		// Compares addresses: both lookups must return the same catalog entry, not merely equal
		// ones.
		TestTrue("it is the catalog's portal 121", Catalog.FindPortal(121) == Ruins);
	}
	TestNull("portal 121 is not a zone 7 arrival", Catalog.FindPortalInZone(7, 121));
	TestNull("portal 121 is not a zone 1 arrival", Catalog.FindPortalInZone(1, 121));

	TestNotNull("zone 7 has arrival portal 133 (Dora Village)", Catalog.FindPortalInZone(7, 133));
	const FVormekPortalDef* Forest = Catalog.FindPortalInZone(1, 101);
	TestNotNull("zone 1 has arrival portal 101 (Rovidez Westside Forest)", Forest);
	const FVormekPortalDef* Castle = Catalog.FindPortalInZone(2, 132);
	TestNotNull("zone 2 has arrival portal 132 (Zevezazo Castle)", Castle);

	TestNull("portal 0 is not an arrival", Catalog.FindPortalInZone(2, 0));
	TestNull("an unknown portal is not an arrival", Catalog.FindPortalInZone(2, 999999));

	// A failed TestNotNull is recorded without ending the test, so the pointers still need a check
	// before use.
	if (Forest)
	{
		TestNotNull("Rovidez Westside Forest leads to Zevezazo", Forest->FindLink(121));
	}
	if (Castle)
	{
		TestNotNull("Zevezazo Castle leads to Dora", Castle->FindLink(133));
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekDoraDataTest, "Vormek.Map.DoraData", ZoneDataCaseFlags)

bool FVormekDoraDataTest::RunTest(const std::string&)
{
	// Values follow the field order of FZoneDataCase. The second NPC belongs to zone 1 on purpose:
	// it shows that the catalog keeps guards of other zones where they are.
	RunZoneDataCase(*this,
		{"Dora", 7, 100, "Dora heights exist", "Dora metadata exists", "Dora terrain parses", "Dora spawns exist",
			"Dora spawns parse", "the spawn table is zone 7", "Dora has monster groups",
			{{1129, "Elder Zangzu is in the catalog", 7, "Elder Zangzu is in Dora"},
				{1001, "Rovidez's guard is in the catalog", 1, "Rovidez's guard stays in zone 1"}},
			"/Game/Generated/Dora/SM_Dora_c01_S_deva_temple_01.SM_Dora_c01_S_deva_temple_01",
			"a Dora building was imported", "SK_MON_Tiger", "a Dora monster was imported", "the Dora monster walks",
			"/Game/Generated/NpcRigs/SK_NPC_NPC_K2_Monk/SK_NPC_NPC_K2_Monk.SK_NPC_NPC_K2_Monk",
			"a Dora NPC rig was imported"});
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekZevezazoDataTest, "Vormek.Map.ZevezazoData", ZoneDataCaseFlags)

bool FVormekZevezazoDataTest::RunTest(const std::string&)
{
	// Zone 2 also switches on two extra checks in RunZoneDataCase: the exact spawn position and a
	// greeting for NPC 1112. The last path is two adjacent literals that the compiler joins.
	RunZoneDataCase(*this,
		{"Zevezazo", 2, 500, "Zevezazo heights exist", "Zevezazo metadata exists", "Zevezazo terrain parses",
			"Zevezazo spawns exist", "Zevezazo spawns parse", "the spawn table is zone 2",
			"Zevezazo has monster groups", {{1112, "Chiefguard Amar is in the catalog", 2, "Amar is in Zevezazo"}},
			"/Game/Generated/Zevezazo/SM_Zevezazo_r02_Str_sham_in_gate_01.SM_Zevezazo_r02_Str_sham_in_gate_01",
			"a Zevezazo building was imported", "SK_MON_Tarantula", "a Zevezazo monster was imported",
			"the Zevezazo monster walks",
			"/Game/Generated/NpcRigs/SK_NPC_NPC_Zevezazo_chiefguard/SK_NPC_NPC_Zevezazo_chiefguard."
			"SK_NPC_NPC_Zevezazo_chiefguard",
			"a Zevezazo NPC rig was imported"});
	return true;
}
