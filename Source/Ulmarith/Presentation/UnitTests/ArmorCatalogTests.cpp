/*
 * Tests the armor catalog, which leads from an item to a look, from the look and tribe to mesh
 * parts, and from those to the textures and visibility of material slots. The parser is strict
 * about the structure of its two documents and lenient about single keys and values, and the first
 * two tests mark that border.
 */
#include "Presentation/VormekArmor.h"

#include <gtest/gtest.h>

namespace
{
const std::string Textures = R"({"textures":{"a.dds":"A.png"}})";

// Wraps the two sections into a complete document. By default item 1 points to look 10, so a case
// can vary just the looks.
std::string Armor(const std::string& Looks, const std::string& Items = R"({"1":10})")
{
	return R"({"items":)" + Items + R"(,"looks":)" + Looks + "}";
}
} // namespace

TEST(ArmorCatalog, RefusesBrokenStructureAndKeepsTheOldCatalog)
{
	const std::string Look = R"({"10":{"slot":"up","tribes":{"Naga":[{"mesh":"x.vmb"}]}}})";
	FVormekArmorCatalog Loaded;
	ASSERT_TRUE(VormekArmor::ParseArmorCatalog(Loaded, Armor(Look), Textures));
	struct FCase
	{
		std::string Armor;
		std::string Textures;
	};
	// Each case breaks one level: the JSON itself, a missing or wrongly typed section, a look, its
	// slot, its tribes or a part. In the last one a valid part precedes the bad one, so the parser
	// has already read something when it fails.
	const FCase Cases[] = {
		{"{", Textures},
		{Armor(Look), "{"},
		{Armor(Look), "{}"},
		{Armor(Look), R"({"textures":[]})"},
		{R"({"looks":{}})", Textures},
		{R"({"items":{}})", Textures},
		{Armor(Look, "[]"), Textures},
		{Armor("[]"), Textures},
		{Armor(R"({"10":5})"), Textures},
		{Armor(R"({"10":{"tribes":{}}})"), Textures},
		{Armor(R"({"10":{"slot":"up"}})"), Textures},
		{Armor(R"({"10":{"slot":"up","tribes":[]}})"), Textures},
		{Armor(R"({"10":{"slot":"up","tribes":{"Naga":[{"mesh":"x.vmb"},"y.vmb"]}}})"), Textures},
	};
	for (const FCase& Case : Cases)
	{
		// Starts from a filled catalog, since an empty one could not show that a failed parse left
		// the old content alone.
		FVormekArmorCatalog Catalog = Loaded;
		EXPECT_FALSE(VormekArmor::ParseArmorCatalog(Catalog, Case.Armor, Case.Textures))
			<< Case.Armor << " " << Case.Textures;
		EXPECT_EQ(Catalog, Loaded) << Case.Armor << " " << Case.Textures;
	}
}

TEST(ArmorCatalog, ToleratesOddPartsAndKeys)
{
	FVormekArmorCatalog Catalog;
	ASSERT_TRUE(VormekArmor::ParseArmorCatalog(Catalog,
		Armor(R"({"10":{"slot":"FEET","tribes":{"Naga":[{"mesh":"Dir\\Sub/PC_Naga.B_Boots.vmb","tex":"A.DDS"},)"
			  R"({"tex":"missing.dds"},{"mesh":"NoExtension"}],"Asura":"none"}},"11x":{"slot":"cape","tribes":{}}})",
			R"({"5001":10.9,"6001x":11,"abc":12,"7001":"13","8001":{}})"),
		Textures));

	// Numbers are cut, not rounded: 10.9 becomes 10.
	EXPECT_EQ(Catalog.FindLookId(5001), 10);
	EXPECT_EQ(Catalog.FindLookId(6001), 11) << "a key is read from its leading digits";
	EXPECT_EQ(Catalog.FindLookId(0), 12) << "a key without digits reads as 0";
	EXPECT_EQ(Catalog.FindLookId(7001), 13);
	EXPECT_EQ(Catalog.FindLookId(8001), 0);
	// "FEET" is recognised in capitals, while the unknown slot "cape" of look 11 gives 0 and does
	// not reject the document.
	EXPECT_EQ(Catalog.GetLookSlot(10), 4);
	EXPECT_EQ(Catalog.GetLookSlot(11), 0);
	// Both kinds of slash end a folder, and only the last extension goes, so the dot in
	// "PC_Naga.B_Boots" survives. "A.DDS" finds "a.dds" regardless of case; an unknown texture or
	// absent mesh becomes an empty string, and the part keeps its place.
	const std::vector<FVormekArmorPart> Expected = {{"PC_Naga.B_Boots", "A.png"}, {"", ""}, {"NoExtension", ""}};
	EXPECT_EQ(Catalog.FindLookParts(10, "naga"), Expected) << "tribe names ignore case";
	EXPECT_TRUE(Catalog.FindLookParts(10, "Asura").empty());
	EXPECT_TRUE(Catalog.Looks.at(10).Tribes.count("Asura")) << "a tribe without a list is kept, empty";
}

TEST(ArmorCatalog, MeshPartRegions)
{
	// Region 0 means that no word matched. In "PC_Hand_Chest" the hand comes first in the name,
	// yet the result is 1: the order of the word list counts, not the position in the name.
	const std::pair<const char*, uint8> Cases[] = {{"PC_Naga_TypeA_Chest", 1}, {"PC_Asura_TypeA_Skirt", 2},
		{"PC_NAG_CostumeA_RHand", 3}, {"PC_NAG_CostumeA_RBoots", 4}, {"PC_MCOM_FApron_01", 1}, {"PC_X_BPRON", 1},
		{"pc_x_uarm", 1}, {"PC_X_Shouler", 1}, {"PC_X_Sholder", 1}, {"PC_X_LShould", 1}, {"PC_X_Thigh", 2},
		{"PC_X_Knee", 2}, {"PC_X_Pants", 2}, {"PC_X_LArm", 3}, {"PC_Naga_Face_01", 0}, {"PC_Naga_Hair", 0}, {"", 0},
		// The first word of the list decides.
		{"PC_Hand_Chest", 1}, {"PC_Boots_Pants", 2}};
	for (const auto& [Name, Region] : Cases)
	{
		EXPECT_EQ(VormekArmor::ClassifyMeshPart(Name), Region) << Name;
	}
}

TEST(ArmorCatalog, LegArmorNeedsTrousersAndSlotNamesNeedAKey)
{
	FVormekArmorCatalog Catalog;
	ASSERT_TRUE(VormekArmor::ParseArmorCatalog(Catalog,
		Armor(
			R"({"20":{"slot":"down","tribes":{"Naga":[{"mesh":"PC_Naga_Skirt.vmb","tex":"a.dds"}]}}})", R"({"2":20})"),
		Textures));
	// The key is what follows the fifth underscore: "DOWN", "pc_naga_skirt" and "body" here. The
	// names "M_down" and "A_SK_PC_Naga" have too few underscores to carry one.
	const std::vector<FName> Slots = {
		"m_sk_pc_naga_0_DOWN", "a_sk_pc_naga_1_pc_naga_skirt", "M_down", "A_SK_PC_Naga", "M_SK_PC_Naga_2_body"};
	const std::vector<FVormekArmorSlotState> Expected = {
		{true, ""}, {true, "A.png"}, {true, ""}, {true, ""}, {true, ""}};
	EXPECT_EQ(VormekArmor::ResolveArmorMaterials(Catalog, "Naga", {2}, Slots), Expected)
		<< "a skirt covers nothing of the legs; names without five underscores are left alone";
	// Only the second entry differs from the list above: an armor slot that no worn part claims is
	// hidden, while the base slots stay visible.
	const std::vector<FVormekArmorSlotState> Nothing = {{true, ""}, {false, ""}, {true, ""}, {true, ""}, {true, ""}};
	EXPECT_EQ(VormekArmor::ResolveArmorMaterials(FVormekArmorCatalog(), "Naga", {2}, Slots), Nothing)
		<< "with an empty catalog base slots show and armor slots hide";
}
