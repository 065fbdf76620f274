#include "World/VormekPortals.h"
#include "World/VormekZones.h"

#include "Automation/AutomationTest.h"

namespace
{
constexpr uint32 ZoneCaseFlags = uint32(
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter);

const char* const PortalRulesDocument = R"({"portals": [
	{"id": 133, "name": "Dora Village", "zone": 7, "area": [42200, -36600, 43800, -35200],
		"to": [{"id": 134, "fee": 400, "level": 0}, {"id": 132, "fee": 0, "level": 0}]},
	{"id": 134, "name": "Rest Place", "zone": 7, "area": [71800, -44000, 73400, -42800], "to": [{"id": 133}]},
	{"id": 132, "name": "Zevezazo Castle", "zone": 2, "area": [40200, -87200, 41600, -86000],
		"to": [{"id": 133, "fee": 1000, "level": 40}]},
	{"id": 500, "name": "Nowhere", "zone": 3, "area": [0, -200, 100, -100], "to": []}
]})";
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekZoneNamesTest, "Vormek.Map.Zones", ZoneCaseFlags)

bool FVormekZoneNamesTest::RunTest(const std::string&)
{
	TestEqual("zone 1 is Rovidez", VormekZones::GetZoneMapName(1), "Rovidez");
	TestEqual("zone 7 is Dora (Server/Zone7 = client map Dora1st)", VormekZones::GetZoneMapName(7), "Dora");
	TestEqual("zone 2 is Zevezazo (Server/Zone2 = client map Rovidez2nd)", VormekZones::GetZoneMapName(2), "Zevezazo");
	TestTrue("zone 3 has no map yet", VormekZones::GetZoneMapName(3).empty());
	TestEqual("a zone without a map is shown by number", GetZoneDisplayName(3), "Zona 3");
	TestEqual("no flag runs Rovidez", ReadZoneSwitch("-VormekOfflineWorld"), 1);
	TestEqual("-VormekZone=7 runs Dora", ReadZoneSwitch("-VormekOfflineWorld -VormekZone=7"), 7);
	AddExpectedError("zone 3 has no map here", EAutomationExpectedErrorFlags::Contains, 1);
	TestEqual("a zone without a map falls back to Rovidez", ReadZoneSwitch("-VormekZone=3"), 1);

	const char* const Endpoints =
		"-server -VormekZone=7 -VormekZoneEndpoints=1=127.0.0.1:17901,2=10.0.0.5:7778,7=host:7779";
	TestEqual("endpoint of zone 2", ParseZoneEndpoints(2, Endpoints), "10.0.0.5:7778");
	TestEqual("endpoint of zone 1", ParseZoneEndpoints(1, Endpoints), "127.0.0.1:17901");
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
	TestNull("a portal without exits opens no window", Catalog.FindActivePortalAt(3, InNowhere, 0.0));

	const FVormekPortalDef* Castle = Catalog.FindPortal(132);
	if (TestNotNull("Zevezazo Castle", Castle))
	{
		TestEqual("arrival is the middle of the area", Castle->Area.GetCenter(), CastleMiddle);
	}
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
		bool bServerKnown;
		EVormekPortalCheck Expected;
	};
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
	TestFalse("refusals are explained",
		VormekPortals::DescribePortalRefusal(
			EVormekPortalCheck::LevelTooLow, Village ? Village->FindLink(132) : nullptr, Castle)
			.empty());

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
