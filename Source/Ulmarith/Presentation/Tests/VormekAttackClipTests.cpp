/*
 * Links what a character holds to the clips it plays. The choice cases feed weapon type texts to
 * ChooseAttackClipKind and ChooseStanceLetter and need no assets. The asset cases then load the
 * weapon attack clips and stance clips for the eight tribes and compare their skeletons with the
 * tribe's mesh. A new clip kind or stance therefore needs a row in the choice table and an entry
 * in the asset loop.
 */
#include "Items/VormekItemTexts.h"
#include "Presentation/VormekCharacterRigs.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Automation/AutomationTest.h"
#include "Core/Format.h"

constexpr uint32 AttackClipCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;
// The cases that load the converted rigs and clips run in the editor context only.
constexpr uint32 ClipAssetCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAttackClipChoiceTest, "Vormek.Characters.AttackClipChoice", AttackClipCaseFlags)
bool FVormekAttackClipChoiceTest::RunTest(const std::string&)
{
	struct FRow
	{
		std::vector<std::string> Held;
		uint8 Expected;
		const char* Label;
	};
	// The texts are the item type labels, accents included, so they must match the item texts
	// exactly. Kind 3 is the unarmed punch, 6 one-handed, 7 two-handed sword or staff, 8 axe and 9
	// spear. The shield appears both before and after the weapon, because its place in the list
	// must not matter.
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

IMPLEMENT_SIMPLE_AUTOMATION_TEST(
	FVormekWeaponAttackClipsTest, "Vormek.Characters.WeaponAttackClips", ClipAssetCaseFlags)
bool FVormekWeaponAttackClipsTest::RunTest(const std::string&)
{
	for (int32 Tribe = 0; Tribe < 8; ++Tribe)
	{
		const USkeletalMesh* Mesh = LoadObject<USkeletalMesh>(nullptr, MakeCharacterMeshPath(Tribe));
		// These are the kinds the choice table expects for armed characters. Kinds 0 to 5, which
		// include the punch, are loaded by the CharacterAnimationChoice case.
		for (const uint8 Clip : {uint8(6), uint8(7), uint8(8), uint8(9)})
		{
			const UAnimSequence* Sequence = LoadObject<UAnimSequence>(nullptr, MakeCharacterClipPath(Tribe, Clip));
			TestNotNull(Printf("class %d has weapon clip %d", Tribe, int32(Clip)), Sequence);
			if (Mesh && Sequence)
			{
				// A clip bound to another skeleton would not fit this mesh, so both must point to
				// the same skeleton object.
				TestTrue("it plays on the tribe's skeleton", Sequence->GetSkeleton() == Mesh->GetSkeleton());
				// An asset can load and still hold no real motion; the minimum length catches
				// that.
				TestTrue("it has a length", Sequence->GetPlayLength() > 0.1f);
			}
		}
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
// The letter becomes the middle of a clip code: "1" gives C1S, C1W and C1R. Staff and two-handed
// sword share "2", and gauntlets share "G" with bare hands.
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
	// Tribe 0 gives the folder Naga, and the code is appended to SK_PC_Naga. The asset name is
	// repeated after the dot because the path names the object inside the package.
	TestEqual("named rig clips", MakeCharacterClipPathFromName(0, "C1S"),
		"/Game/Generated/CharacterRigs/Naga/SK_PC_NagaC1S.SK_PC_NagaC1S");
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekStanceClipsTest, "Vormek.Characters.StanceClips", ClipAssetCaseFlags)
bool FVormekStanceClipsTest::RunTest(const std::string&)
{
	// No walk or run for the axe and fighter stances, nothing for the bow: they borrow other clips.
	const char* const Codes[] = {"C1S", "C1W", "C1R", "C2S", "C2W", "C2R", "CXS", "CPS", "CPW", "CPR", "CGS"};
	for (int32 Tribe = 0; Tribe < 8; ++Tribe)
	{
		const USkeletalMesh* Mesh = LoadObject<USkeletalMesh>(nullptr, MakeCharacterMeshPath(Tribe));
		for (const char* Code : Codes)
		{
			const UAnimSequence* Sequence =
				LoadObject<UAnimSequence>(nullptr, MakeCharacterClipPathFromName(Tribe, Code));
			TestNotNull(Printf("class %d has stance %s", Tribe, Code), Sequence);
			if (Mesh && Sequence)
			{
				TestTrue("it plays on the tribe's skeleton", Sequence->GetSkeleton() == Mesh->GetSkeleton());
			}
		}
	}
	return true;
}
