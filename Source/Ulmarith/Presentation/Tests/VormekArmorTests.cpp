/*
 * Checks how worn items turn into visible mesh sections. ParseArmorCatalog joins item ids to looks
 * and looks to the parts of each tribe, and swaps source texture names for imported files.
 * ResolveArmorMaterials then takes the catalog, a tribe, the worn item ids and the mesh's slot
 * names, and returns one state per slot in the same order, which is why the checks index R by
 * position in Slots. The later cases cover a full dress, which hides more than its own slot, and a
 * skirt, which does not.
 */
#include "Presentation/VormekArmor.h"

#include "Automation/AutomationTest.h"

namespace
{
constexpr uint32 ArmorCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;
// The keys are lower case while the looks below write names such as PC_MCom_TypeA_FApron_02.dds,
// so the texture lookup has to ignore case.
const char* const TexturesA =
	R"({"schema_version":1,"textures":{"pc_mcom_typea_chest_02.dds":"T_PC_MCom_TypeA_Chest_02.png",)"
	R"("pc_mcom_typea_fapron_02.dds":"T_PC_MCom_TypeA_FApron_02.png",)"
	R"("pc_mcom_typeb_pants_02.dds":"T_PC_MCOM_TypeB_Pants_02.png"}})";
// Item 5001 leads to look 9011, an upper look with two Naga parts. Item 6001 leads to look 9111, a
// lower look with one part.
const char* const ArmorA =
	R"({"schema_version":1,"items":{"5001":9011,"6001":9111},"looks":{"9011":{"slot":"up","tribes":{)"
	R"("Naga":[{"mesh":"PC_Naga_TypeA_Chest.vmb","tex":"PC_MCom_TypeA_Chest_02.dds"},)"
	R"({"mesh":"PC_MCOM_FApron_01.vmb","tex":"PC_MCom_TypeA_FApron_02.dds"}]}},"9111":{"slot":"down","tribes":{)"
	R"("Naga":[{"mesh":"PC_Naga_TypeB_Pants.vmb","tex":"PC_MCOM_TypeB_Pants_02.dds"}]}}}})";
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekArmorCatalogTest, "Vormek.Armor.Catalog", ArmorCaseFlags)
bool FVormekArmorCatalogTest::RunTest(const std::string&)
{
	FVormekArmorCatalog Catalog;
	TestTrue("parsed", VormekArmor::ParseArmorCatalog(Catalog, ArmorA, TexturesA));
	TestEqual("an armor's look", Catalog.FindLookId(5001), 9011);
	// Zero means that the item has no look, so a real look must not use id 0.
	TestEqual("no look for other items", Catalog.FindLookId(4001), 0);
	// The catalog turns the slot word into a number; "down" becomes 2.
	TestEqual("the slot of a look", Catalog.GetLookSlot(9111), uint8(2));
	const std::vector<FVormekArmorPart> Parts = Catalog.FindLookParts(9011, "Naga");
	if (TestEqual("two parts", int32(Parts.size()), 2))
	{
		// The .vmb ending is dropped because mesh slots are matched by the bare stem, as in
		// A_SK_PC_Naga_4_PC_MCOM_FApron_01.
		TestEqual("mesh stem", Parts[1].Mesh, "PC_MCOM_FApron_01");
		TestEqual("texture file", Parts[1].Texture, "T_PC_MCom_TypeA_FApron_02.png");
	}
	TestEqual("another tribe has none", int32(Catalog.FindLookParts(9011, "Asura").size()), 0);

	FVormekArmorCatalog Broken;
	TestFalse("broken JSON is refused", VormekArmor::ParseArmorCatalog(Broken, "{", TexturesA));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekArmorSectionsTest, "Vormek.Armor.Sections", ArmorCaseFlags)
bool FVormekArmorSectionsTest::RunTest(const std::string&)
{
	FVormekArmorCatalog Catalog;
	VormekArmor::ParseArmorCatalog(Catalog, ArmorA, TexturesA);
	// Base outfit slots of the chest, the face and the legs, the parts of both looks, and a slot
	// that is neither.
	const std::vector<FName> Slots = {"M_SK_PC_Naga_0_up", "M_SK_PC_Naga_1_body", "M_SK_PC_Naga_2_down",
		"A_SK_PC_Naga_3_PC_Naga_TypeA_Chest", "A_SK_PC_Naga_4_PC_MCOM_FApron_01", "A_SK_PC_Naga_5_PC_Naga_TypeB_Pants",
		"Other"};

	// With nothing worn, the M_ slots of the starting outfit show and the A_ slots of armor parts
	// hide. "Other" has neither prefix and is left visible.
	std::vector<FVormekArmorSlotState> R = VormekArmor::ResolveArmorMaterials(Catalog, "Naga", {}, Slots);
	TestTrue("no armor: the starting outfit", R[0].bShow && R[1].bShow && R[2].bShow);
	TestFalse("no armor: no armor parts", R[3].bShow || R[4].bShow || R[5].bShow);
	TestTrue("slots of another kind stay", R[6].bShow);

	// Item 5001 brings in look 9011, which hides the "up" slot and shows its chest and apron. Item
	// 4001 has no look and must change nothing.
	R = VormekArmor::ResolveArmorMaterials(Catalog, "Naga", {5001, 4001}, Slots);
	TestFalse("the worn slot hides its starting part", R[0].bShow);
	TestTrue("the face stays", R[1].bShow);
	TestTrue("other slots keep theirs", R[2].bShow);
	TestTrue("the armor's parts show", R[3].bShow && R[4].bShow);
	TestEqual("with the look's texture", R[4].Texture, "T_PC_MCom_TypeA_FApron_02.png");
	TestFalse("parts of what is not worn stay hidden", R[5].bShow);

	// Look 9011 has no Asura parts. Hiding the starting chest anyway would leave a hole in the
	// body, so it stays.
	R = VormekArmor::ResolveArmorMaterials(Catalog, "Asura", {5001}, Slots);
	TestTrue("an armor with no parts for the tribe keeps its outfit", R[0].bShow);

	// Look 9111 does have Naga parts, but this slot list lacks its pants section. The starting
	// legs may hide only when a replacement can be shown.
	R = VormekArmor::ResolveArmorMaterials(Catalog, "Naga", {6001}, {"M_SK_PC_Naga_0_down"});
	TestTrue("an armor whose parts are not in the mesh keeps the outfit", R[0].bShow);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekArmorDressTest, "Vormek.Armor.Dress", ArmorCaseFlags)
bool FVormekArmorDressTest::RunTest(const std::string&)
{
	const char* const Textures = R"({"textures":{"a.dds":"A.png","b.dds":"B.png"}})";
	// The dress is a single "up" look whose parts also reach the legs, hands and feet. In this
	// data only the mesh names (Pants, RHand, RBoots) tell which other areas it covers.
	const char* const Armor =
		R"({"items":{"8901":9027,"6001":9111},"looks":{"9027":{"slot":"up","tribes":{"Naga":[)"
		R"({"mesh":"PC_NAG_CostumeA_Chest.vmb","tex":"a.dds"},{"mesh":"PC_NAG_CostumeA_Pants.vmb","tex":"a.dds"},)"
		R"({"mesh":"PC_NAG_CostumeA_RHand.vmb","tex":"a.dds"},{"mesh":"PC_NAG_CostumeA_RBoots.vmb","tex":"a.dds"}]}},)"
		R"("9111":{"slot":"down","tribes":{"Naga":[{"mesh":"PC_Naga_TypeB_Pants.vmb","tex":"b.dds"}]}}}})";
	FVormekArmorCatalog Catalog;
	TestTrue("parsed", VormekArmor::ParseArmorCatalog(Catalog, Armor, Textures));
	const std::vector<FName> Slots = {"M_SK_PC_Naga_0_up", "M_SK_PC_Naga_1_down", "M_SK_PC_Naga_2_hand",
		"M_SK_PC_Naga_3_feet", "M_SK_PC_Naga_4_body", "A_SK_PC_Naga_5_PC_NAG_CostumeA_Chest",
		"A_SK_PC_Naga_6_PC_NAG_CostumeA_Pants", "A_SK_PC_Naga_7_PC_NAG_CostumeA_RHand",
		"A_SK_PC_Naga_8_PC_NAG_CostumeA_RBoots", "A_SK_PC_Naga_9_PC_Naga_TypeB_Pants"};
	// Both the dress and the leg armor claim the legs. The dress wins, so R[9] hides although item
	// 6001 is worn; showing both would make two leg meshes overlap.
	std::vector<FVormekArmorSlotState> R = VormekArmor::ResolveArmorMaterials(Catalog, "Naga", {8901, 6001}, Slots);
	TestFalse("the dress hides the starting chest, legs, hands and feet",
		R[0].bShow || R[1].bShow || R[2].bShow || R[3].bShow);
	TestTrue("the face stays", R[4].bShow);
	TestTrue("every part of the dress shows", R[5].bShow && R[6].bShow && R[7].bShow && R[8].bShow);
	TestFalse("leg armor worn with it stays under the dress", R[9].bShow);

	// The same slots without item 8901 show that the dress alone was holding the leg armor back:
	// R[9] now shows, R[1] hides and the starting chest R[0] returns.
	R = VormekArmor::ResolveArmorMaterials(Catalog, "Naga", {6001}, Slots);
	TestTrue("without the dress the leg armor shows", R[9].bShow && !R[1].bShow && R[0].bShow);
	return true;
}

namespace
{
const char* const TexturesC = R"({"textures":{"a.dds":"A.png","s.dds":"S.png"}})";
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekArmorUpSkirtKeepsLegsTest, "Vormek.Armor.UpSkirtKeepsLegs", ArmorCaseFlags)
bool FVormekArmorUpSkirtKeepsLegsTest::RunTest(const std::string&)
{
	// Like the dress, this "up" look has a second part below the chest, but it is a skirt and not
	// pants. A skirt does not replace the legs.
	const char* const Armor = R"({"schema_version":1,"items":{"5011":9001},"looks":{"9001":{"slot":"up","tribes":{)"
							  R"("Asura":[{"mesh":"PC_Asura_TypeA_Chest.vmb","tex":"a.dds"},)"
							  R"({"mesh":"PC_Asura_TypeA_Skirt.vmb","tex":"s.dds"}]}}}})";
	FVormekArmorCatalog Catalog;
	TestTrue("parsed", VormekArmor::ParseArmorCatalog(Catalog, Armor, TexturesC));
	const std::vector<FName> Slots = {"M_SK_PC_Asura_0_up", "M_SK_PC_Asura_1_down",
		"A_SK_PC_Asura_2_PC_Asura_TypeA_Chest", "A_SK_PC_Asura_3_PC_Asura_TypeA_Skirt"};
	const std::vector<FVormekArmorSlotState> R = VormekArmor::ResolveArmorMaterials(Catalog, "Asura", {5011}, Slots);
	TestFalse("upper chest armor hides base upper torso", R[0].bShow);
	// Hiding the "down" slot here would leave nothing under the skirt.
	TestTrue("upper armor waist skirt keeps base legs visible", R[1].bShow);
	TestTrue("chest and skirt armor parts both show", R[2].bShow && R[3].bShow);
	return true;
}
