#include "Items/VormekItemTexts.h"
#include "Presentation/VormekCharacterRigs.h"

#include "Automation/AutomationTest.h"

constexpr uint32 AttackClipCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAttackClipChoiceTest, "Vormek.Characters.AttackClipChoice", AttackClipCaseFlags)
bool FVormekAttackClipChoiceTest::RunTest(const std::string&)
{
	struct FRow
	{
		std::vector<std::string> Held;
		uint8 Expected;
		const char* Label;
	};
	const FRow Rows[] = {
		{{}, 3, "bare hands punch"},
		{{"Escudo"}, 3, "a shield alone punches"},
		{{"Arma de luta"}, 3, "gauntlets punch"},
		{{"Espada (1 mão)", "Escudo"}, 6, "a one-handed sword"},
		{{"Escudo", "Adaga"}, 6, "the shield does not decide"},
		{{"Espada (2 mãos)"}, 7, "a two-handed sword"},
		{{"Cajado (2 mãos)"}, 7, "a two-handed staff swings like it"},
		{{"Machado (2 mãos)"}, 8, "a two-handed axe"},
		{{"Lança"}, 9, "a spear"},
	};
	for (const FRow& Row : Rows)
	{
		TestTrue(Row.Label, ChooseAttackClipKind(Row.Held) == Row.Expected);
	}
	return true;
}

namespace
{
struct FStanceRow
{
	std::vector<std::string> Held;
	const char* Expected;
	const char* Label;
};
const FStanceRow StanceRows[] = {
	{{}, "G", "bare hands stand like a fighter"},
	{{"Arma de luta"}, "G", "gauntlets too"},
	{{"Escudo", "Espada (1 mão)"}, "1", "a sword and shield: one-handed"},
	{{"Espada (2 mãos)"}, "2", "a two-handed sword"},
	{{"Cajado (2 mãos)"}, "2", "a two-handed staff"},
	{{"Machado (2 mãos)"}, "X", "a two-handed axe"},
	{{"Lança"}, "P", "a spear"},
	{{"Arco"}, "B", "a bow"},
};
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekStanceChoiceTest, "Vormek.Characters.StanceChoice", AttackClipCaseFlags)
bool FVormekStanceChoiceTest::RunTest(const std::string&)
{
	for (const FStanceRow& Row : StanceRows)
	{
		TestEqual(Row.Label, ChooseStanceLetter(Row.Held), Row.Expected);
	}
	TestEqual("named rig clips", MakeCharacterClipPathFromName(0, "C1S"),
		"/Game/Generated/CharacterRigs/Naga/SK_PC_NagaC1S.SK_PC_NagaC1S");
	return true;
}
