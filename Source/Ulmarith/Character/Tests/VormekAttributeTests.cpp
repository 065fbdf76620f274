/*
 * Checks the attribute sheet from creation to reload: the starting values per tribe, points gained
 * and spent, the combat values derived from them, the saved text, and the repair of a sheet that
 * does not fit its level. The cases share no state; each builds its own sheet, usually with
 * MakeBaseAttributes as the yardstick. Expected values are mostly differences from that base, so
 * retuning a tribe's start breaks few of them.
 */
#include "Backend/VormekCharacterStateCodec.h"
#include "Character/VormekAttributes.h"
#include "Combat/VormekCombat.h"

#include "Automation/AutomationTest.h"

namespace
{
constexpr uint32 AttributeCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

// Leaves FreePoints out, so it compares only what is already placed in the four chakras.
int32 SumOfChakras(const FVormekAttributes& Sheet)
{
	return Sheet.Muscle + Sheet.Nerve + Sheet.Heart + Sheet.Spirit;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAttributeBaseTest, "Vormek.Attributes.Base", AttributeCaseFlags)
bool FVormekAttributeBaseTest::RunTest(const std::string&)
{
	const FVormekAttributes Naga = MakeBaseAttributes(0);
	const FVormekAttributes Deva = MakeBaseAttributes(3);
	TestEqual("Naga and Kimnara start alike", Naga.Muscle, MakeBaseAttributes(4).Muscle);
	TestTrue("Naga is strong", Naga.Muscle > Deva.Muscle);
	TestTrue("Deva has the most spirit", Deva.Spirit > Naga.Spirit);
	TestTrue("Yaksa is the quickest", MakeBaseAttributes(2).Nerve > Naga.Nerve);
	TestEqual("no points to spend at the start", Naga.FreePoints, 0);
	TestEqual("every tribe starts with the same total", SumOfChakras(Naga), SumOfChakras(Deva));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAttributeSpendTest, "Vormek.Attributes.Spend", AttributeCaseFlags)
bool FVormekAttributeSpendTest::RunTest(const std::string&)
{
	FVormekAttributes Sheet = MakeBaseAttributes(0);
	TestFalse("no points, nothing to spend", SpendAttributePoint(Sheet, EVormekAttribute::Heart));
	AddLevelUpAttributePoints(Sheet, 2);
	// Two levels give 10 points, five per level; the reconcile case below counts on the same rate.
	TestEqual("each level gives points", Sheet.FreePoints, 10);
	TestTrue("a point goes to heart", SpendAttributePoint(Sheet, EVormekAttribute::Heart));
	TestEqual("heart grew", Sheet.Heart, MakeBaseAttributes(0).Heart + 1);
	TestEqual("one point less", Sheet.FreePoints, 9);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAttributeDerivedTest, "Vormek.Attributes.Derived", AttributeCaseFlags)
bool FVormekAttributeDerivedTest::RunTest(const std::string&)
{
	using namespace VormekCombat;
	// One sheet is carried through the case and keeps growing, so each baseline is taken just
	// before the change it is compared with.
	FVormekAttributes Sheet = MakeBaseAttributes(0);
	const int32 LifeAtOne = MaxHealthFromAttributes(Sheet, 1);
	TestTrue("a level 1 Naga has about the old 200 life", LifeAtOne >= 180 && LifeAtOne <= 230);
	TestTrue("more levels, more life", MaxHealthFromAttributes(Sheet, 10) > LifeAtOne);
	// A base sheet has no free points, and without this one the spend would be refused and life
	// would stay the same.
	Sheet.FreePoints = 1;
	SpendAttributePoint(Sheet, EVormekAttribute::Heart);
	TestEqual("heart adds life", MaxHealthFromAttributes(Sheet, 1), LifeAtOne + 8);

	const int32 TpAtOne = MaxTpFromAttributes(Sheet, 1);
	Sheet.FreePoints = 1;
	SpendAttributePoint(Sheet, EVormekAttribute::Spirit);
	TestEqual("spirit adds TP", MaxTpFromAttributes(Sheet, 1), TpAtOne + 6);

	const int32 DamageBonus = MuscleDamageBonus(Sheet);
	Sheet.Muscle += 4;
	TestEqual("muscle adds damage", MuscleDamageBonus(Sheet), DamageBonus + 1);

	const float Interval = AttackIntervalFromAttributes(Sheet, 1.5f);
	Sheet.Nerve += 50;
	const float Faster = AttackIntervalFromAttributes(Sheet, 1.5f);
	TestTrue("nerve attacks faster", Interval > Faster);
	// Fifty extra nerve on a 1.5 second base must still leave at least 0.5 seconds between
	// attacks.
	TestTrue("but never absurdly fast", Faster >= 0.5f);

	FVormekAttributes Bonus = MakeBaseAttributes(0);
	// The amounts differ, 5 and 3, so two codes swapped between muscle and spirit would fail the
	// checks.
	AddAttributeBonusByCode(Bonus, 4200, 5);
	AddAttributeBonusByCode(Bonus, 4230, 3);
	TestEqual("muscle bonus", Bonus.Muscle, MakeBaseAttributes(0).Muscle + 5);
	TestEqual("spirit bonus", Bonus.Spirit, MakeBaseAttributes(0).Spirit + 3);
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAttributeSaveTest, "Vormek.Attributes.Save", AttributeCaseFlags)
bool FVormekAttributeSaveTest::RunTest(const std::string&)
{
	FVormekAttributes Sheet = MakeBaseAttributes(2);
	AddLevelUpAttributePoints(Sheet, 1);
	SpendAttributePoint(Sheet, EVormekAttribute::Muscle);
	// Starts at zero, so matching values can only have come from the saved text.
	FVormekAttributes Read{0, 0, 0, 0, 0, 0, 0};
	TestTrue("read back", ReadSnapshotStats(Read, WriteSnapshotStats(Sheet), 2));
	TestEqual("muscle", Read.Muscle, Sheet.Muscle);
	TestEqual("points", Read.FreePoints, Sheet.FreePoints);
	FVormekAttributes Empty{0, 0, 0, 0, 0, 0, 0};
	TestTrue("no saved stats: the tribe's start", ReadSnapshotStats(Empty, "{}", 2));
	TestEqual("tribe base", Empty.Nerve, MakeBaseAttributes(2).Nerve);
	// Only the refusal is checked, not what is left in the sheet afterwards.
	TestFalse("nonsense is refused", ReadSnapshotStats(Empty, "{\"m\":-5}", 2));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAttributeReconcileTest, "Vormek.Attributes.Reconcile", AttributeCaseFlags)
bool FVormekAttributeReconcileTest::RunTest(const std::string&)
{
	FVormekAttributes Stored{0, 0, 0, 0, 0, 0, 0};
	ReadSnapshotStats(Stored, "{\"m\":14,\"n\":8,\"h\":12,\"s\":6,\"p\":0}", 0);
	NormalizeAttributesForLevel(Stored, 0, 6);
	// Level 6 is five level-ups at 5 points, 25, plus 7 for creation: 32.
	TestEqual("level 6 has the 7 creation points plus 25", Stored.FreePoints, 32);
	TestEqual("bought chakras stay", Stored.Muscle, 14);

	FVormekAttributes Consistent = MakeBaseAttributes(0);
	AddLevelUpAttributePoints(Consistent, 5);
	SpendAttributePoint(Consistent, EVormekAttribute::Heart);
	// Copied first because NormalizeAttributesForLevel changes the sheet in place.
	const FVormekAttributes Before = Consistent;
	NormalizeAttributesForLevel(Consistent, 0, 6);
	// Five levels give 25 points and one goes to heart, leaving 24. Adding 7 makes 31 free, which
	// with the point in heart is again the 32 that level 6 allows.
	TestEqual("a consistent sheet gets the 7 creation points", Consistent.FreePoints, Before.FreePoints + 7);
	TestEqual("heart kept", Consistent.Heart, Before.Heart);

	FVormekAttributes Inflated{0, 0, 0, 0, 0, 0, 0};
	ReadSnapshotStats(Inflated, "{\"m\":90,\"p\":50}", 0);
	NormalizeAttributesForLevel(Inflated, 0, 2);
	TestEqual("more than the level allows: back to the start plus the level's points", Inflated.Muscle,
		MakeBaseAttributes(0).Muscle);
	// Level 2 allows 7 + 5 = 12 points. The stored 50 free points are dropped, not added to that.
	TestEqual("with the creation points and the level's points to spend", Inflated.FreePoints, 12);
	return true;
}
