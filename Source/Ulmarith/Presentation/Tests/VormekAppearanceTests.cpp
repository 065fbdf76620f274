/*
 * Follows a character's face and hair choice from the material catalog through the saved stats to
 * the selection summary. The first case parses a small literal table, so its counts, defaults and
 * cycling can be worked out by hand. The second walks the shared catalog for class ids 0 to 7 and
 * loads the materials behind the defaults. The third sends face and hair through the snapshot
 * codec and the summary parser.
 */
#include "Backend/VormekCharacterStateCodec.h"
#include "Entry/VormekCharacterSummary.h"
#include "Framework/VormekTribes.h"
#include "Presentation/VormekCharacterCatalog.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Automation/AutomationTest.h"
#include "Core/Format.h"
#include "Core/Str.h"
#include "Json/JsonObject.h"

#include <string>

namespace
{
// The appearance cases run in the editor context only.
constexpr uint32 AppearanceCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAppearanceParseTest, "Vormek.Client.AppearanceCatalog", AppearanceCaseFlags)
bool FVormekAppearanceParseTest::RunTest(const std::string&)
{
	// Class 0 has a face default of 2 and a hair default of 1, so a lookup that mixes up the two
	// lists or always starts at the first option is caught. Its hair option 1 has an empty
	// material, which still counts as an option.
	const char* const Sample =
		R"({"schema_version":1,"classes":[{"class_id":0,"face_default":2,"hair_default":1,)"
		R"("faces":[{"option":1,"material":"/Game/Generated/CharacterRigs/Materials/MI_Face_01"},)"
		R"({"option":2,"material":"/Game/Generated/CharacterRigs/Materials/MI_Face_02"}],)"
		R"("hair":[{"option":1,"material":""},)"
		R"({"option":2,"material":"/Game/Generated/CharacterRigs/Materials/MI_Hair_02"}]},)"
		R"({"class_id":1,"face_default":1,"hair_default":1,)"
		R"("faces":[{"option":1,"material":"/Game/Generated/CharacterRigs/Materials/MI_Asura_Face"}],)"
		R"("hair":[{"option":1,"material":"/Game/Generated/CharacterRigs/Materials/MI_Asura_Hair_01"}]}]})";
	FVormekAppearanceCatalog Catalog;
	// Without a parsed table the checks below would only repeat the same failure, so the case ends
	// here.
	if (!TestTrue("the appearance table parses", VormekCharacterCatalog::ParseAppearanceCatalog(Catalog, Sample)))
	{
		return false;
	}
	TestEqual("two faces on the first tribe", Catalog.GetFaceCount(0), 2);
	TestEqual("two hairs on the first tribe", Catalog.GetHairCount(0), 2);
	TestEqual("the face default is 2", Catalog.GetDefaultFace(0), 2);
	TestEqual("the hair default is 1", Catalog.GetDefaultHair(0), 1);
	TestEqual("the chosen face material", Catalog.GetFaceMaterial(0, 2),
		"/Game/Generated/CharacterRigs/Materials/MI_Face_02");
	TestTrue("the bald hair has no material", Catalog.GetHairMaterial(0, 1).empty());
	// Class 0 has face options 1 and 2. One step forward from 2 passes the end of the list and
	// comes back to 1.
	TestEqual("cycling the face forwards wraps", Catalog.CycleFace(0, 2, +1), 1);
	TestEqual("cycling the face backwards", Catalog.CycleFace(0, 1, -1), 2);
	TestEqual("cycling the hair forwards", Catalog.CycleHair(0, 1, +1), 2);
	// The sample defines classes 0 and 1, so class 7 must give a count of zero.
	TestEqual("an unknown tribe has no options", Catalog.GetFaceCount(7), 0);
	TestEqual("an unknown option keeps the previous one", Catalog.CycleFace(0, 9, +1), 1);
	return true;
}

// The shipped catalog: every tribe's default face and hair load from the converted assets.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAppearanceAssetTest, "Vormek.Client.AppearanceAssets", AppearanceCaseFlags)
bool FVormekAppearanceAssetTest::RunTest(const std::string&)
{
	const FVormekAppearanceCatalog& Catalog = VormekCharacterCatalog::GetAppearanceCatalog();
	for (int32 ClassId = 0; ClassId < 8; ++ClassId)
	{
		const std::string Name = GetTribeName(ClassId);
		TestTrue(Printf("%s has faces", Name), Catalog.GetFaceCount(ClassId) > 0);
		TestTrue(Printf("%s has hair options", Name), Catalog.GetHairCount(ClassId) > 0);
		// The default is an option number, not a path, so it goes through GetFaceMaterial to
		// become one.
		const std::string Face = Catalog.GetFaceMaterial(ClassId, Catalog.GetDefaultFace(ClassId));
		TestFalse(Printf("%s has a face material", Name), Face.empty());
		// An empty face path has already failed the check above, so the load is skipped. Hair
		// differs: an empty path there is valid.
		if (!Face.empty())
		{
			TestNotNull(Printf("%s default face loads: %s", Name, Face), LoadObject<UMaterialInterface>(nullptr, Face));
		}
		// An empty hair material is a bald default.
		const std::string Hair = Catalog.GetHairMaterial(ClassId, Catalog.GetDefaultHair(ClassId));
		if (!Hair.empty())
		{
			TestNotNull(Printf("%s default hair loads: %s", Name, Hair), LoadObject<UMaterialInterface>(nullptr, Hair));
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekAppearancePersistTest, "Vormek.Client.AppearancePersistence", AppearanceCaseFlags)
bool FVormekAppearancePersistTest::RunTest(const std::string&)
{
	FVormekAttributes Attributes;
	// Face 3 and hair 4 differ from each other and from the other stats, so a swapped field would
	// show up.
	if (!TestTrue("stats with face and hair parse",
			ReadSnapshotStats(Attributes, R"({"m":10,"n":10,"h":10,"s":10,"p":7,"face":3,"hair":4})", 1)))
	{
		return false;
	}
	TestEqual("face option kept", Attributes.Face, 3);
	TestEqual("hair option kept", Attributes.Hair, 4);

	const std::string Stats = WriteSnapshotStats(Attributes);
	// The match is on raw text, so it also relies on the writer putting no space after the colon.
	TestTrue("the save keeps the face", Str::Contains(Stats, "\"face\":3"));
	TestTrue("the save keeps the hair", Str::Contains(Stats, "\"hair\":4"));

	// This is the account-side path: the appearance sits beside the name and level as plain
	// fields, not inside a stats text.
	auto Character = std::make_shared<FJsonObject>();
	Character->SetNumberField("characterId", 1);
	Character->SetStringField("name", "Naga01");
	Character->SetNumberField("classId", 0);
	Character->SetNumberField("level", 5);
	Character->SetNumberField("zoneId", 1);
	Character->SetNumberField("face", 2);
	Character->SetNumberField("hair", 3);
	FVormekCharacterSummary Summary;
	std::string Error;
	if (TestTrue("a character with an appearance parses", ParseCharacterSummary(Character, Summary, Error)))
	{
		TestEqual("the face reaches the selection screen", Summary.Face, 2);
		TestEqual("the hair reaches the selection screen", Summary.Hair, 3);
	}
	return true;
}
