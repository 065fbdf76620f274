/*
 * Parses a small appearance table and checks the counts, defaults, materials and option cycling
 * that the catalog then reports. One case covers it all, so every later check depends on the parse
 * at its start.
 */
#include "VormekCharacterCatalog.h"

#include "Automation/AutomationTest.h"

#include <string>

namespace
{
// The appearance cases run in the editor context only.
constexpr uint32 AppearanceCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAppearanceParseTest, "Vormek.Client.AppearanceCatalog", AppearanceCaseFlags)
bool FVormekAppearanceParseTest::RunTest(const std::string&)
{
	// Class 0 has two faces with default 2 and two hairs with default 1, so a mixed-up pair of
	// defaults would show. Its first hair has an empty material, which must still count as an
	// option.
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
	// The checks below read this catalog, so a failed parse ends the case here instead of adding a
	// row of follow-up failures.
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
	// The options are 1 and 2, so a step forward from 2 has to come round to 1.
	TestEqual("cycling the face forwards wraps", Catalog.CycleFace(0, 2, +1), 1);
	TestEqual("cycling the face backwards", Catalog.CycleFace(0, 1, -1), 2);
	TestEqual("cycling the hair forwards", Catalog.CycleHair(0, 1, +1), 2);
	TestEqual("an unknown tribe has no options", Catalog.GetFaceCount(7), 0);
	TestEqual("an unknown option keeps the previous one", Catalog.CycleFace(0, 9, +1), 1);
	return true;
}
