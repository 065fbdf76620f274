/*
 * Checks the opening of gamble boxes: which prize comes out, how many, and what a refusal leaves
 * untouched. A rules object parsed from JSON deals prizes from pools of 1000 entries and remembers
 * its place between calls, while the random stream belongs to the caller. A successful open
 * therefore moves the inventory and the pool position together and, when a pool is shuffled or a
 * quantity rolled, the stream as well. The tests pin this down by running a second stream or a
 * second rules object from the same seed and comparing.
 */
#include "Items/VormekGamble.h"
#include "Items/VormekItems.h"

#include "Automation/AutomationTest.h"
#include "Core/RandomStream.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr uint32 GambleCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

// In the boxes, the second number of the 5000 row picks the gamble group, not the item's own id:
// box 2 opens group 10 and box 3 opens group 2. Item 4 has no such row and so is not a box. Among
// the prizes the stack limit matters: 102 stacks to 20, 103 only to 9, the other two not at all.
const char* const GambleItemDocument =
	R"({"drops":{},"items":{"1":{"stack":250,"level":5,"codes":[[5000,1,0]]},"2":{"stack":250,"codes":[[5000,10,0]]},)"
	R"("3":{"stack":250,"codes":[[5000,2,0]]},"4":{"stack":250},"100":{"stack":1},"101":{"stack":1},)"
	R"("102":{"stack":20},"103":{"stack":9}}})";
// Knows the box but neither prize of group 1, so an open has to fail on the missing prize.
const char* const ReducedItemDocument = R"({"drops":{},"items":{"1":{"codes":[[5000,1,0]]}}})";

const char* const SinglePrizeRules = R"({"gamble":{"1":[[100,1000]]}})";
const char* const WeightedRules = R"({"gamble":{"1":[[100,700],[101,300]]}})";
const char* const QuantityRules = R"({"gamble":{"1":[[102,1000]],"2":[[103,1000]],"10":[[102,1000]]}})";

FVormekInventorySlot Entry(int32 Container, int32 Slot, int32 ItemId, int32 Quantity)
{
	return {Container, Slot, ItemId, Quantity, "{}"};
}

FVormekItemCatalog ReadCatalog(const char* Document)
{
	FVormekItemCatalog Catalog;
	VormekItems::ParseItemCatalog(Catalog, Document);
	return Catalog;
}

bool SameSlots(const std::vector<FVormekInventorySlot>& A, const std::vector<FVormekInventorySlot>& B)
{
	if (A.size() != B.size())
	{
		return false;
	}
	for (size_t Index = 0; Index < A.size(); ++Index)
	{
		if (A[Index].Container != B[Index].Container || A[Index].Slot != B[Index].Slot ||
			A[Index].ItemId != B[Index].ItemId || A[Index].Quantity != B[Index].Quantity ||
			A[Index].PropsJson != B[Index].PropsJson)
		{
			return false;
		}
	}
	return true;
}

// The reference shuffle: each index in turn swapped with a position drawn from the stream.
void ReferenceShuffle(std::vector<int32>& Pool, FRandomStream& Stream)
{
	for (size_t Index = 0; Index < 1000; ++Index)
	{
		// One number is drawn for each index, even when it points back at the index itself, so a
		// shuffle costs exactly 1000 draws. The range is the whole pool, not the part still to
		// come: 2003 at index 5 swaps 5 with 3.
		const size_t Other = Stream.GetUnsignedInt() % 1000U;
		if (Other != Index)
		{
			std::swap(Pool[Index], Pool[Other]);
		}
	}
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGambleOpenTest, "Vormek.Items.Gamble.Open", GambleCaseFlags)

bool FVormekGambleOpenTest::RunTest(const std::string&)
{
	const FVormekItemCatalog Catalog = ReadCatalog(GambleItemDocument);
	FVormekGambleRules Rules;
	TestTrue("loads original 1000-entry group", VormekGamble::ParseGambleRules(Rules, SinglePrizeRules));

	// The box stack comes first in the list but sits in cell 7, while cell 0 is taken, so the
	// prize has to find cell 1 by cell number and not by list order.
	std::vector<FVormekInventorySlot> Slots = {Entry(0, 7, 1, 2), Entry(0, 0, 4, 1)};
	Slots[0].PropsJson = R"({"mark":1})";
	const std::string Marked = Slots[0].PropsJson;
	FRandomStream Stream(771);
	FVormekGamblePrize Prize{-1, -1};
	std::string Reason;
	if (!TestTrue(
			"opens a box at its required level", Rules.OpenGambleBag(Slots, 7, 5, 48, Catalog, Stream, Prize, Reason)))
	{
		return true;
	}
	TestEqual("reports original prize id", Prize.ItemId, 100);
	TestEqual("nonstackable prize quantity is one", Prize.Quantity, 1);
	const auto Box =
		std::find_if(Slots.begin(), Slots.end(), [](const FVormekInventorySlot& Slot) { return Slot.Slot == 7; });
	TestTrue("consumes exactly one of the selected box stack and retains props",
		Box != Slots.end() && Box->ItemId == 1 && Box->Quantity == 1 && Box->PropsJson == Marked);
	TestTrue("reward uses first free bag cell",
		std::any_of(Slots.begin(), Slots.end(),
			[](const FVormekInventorySlot& Slot)
			{ return Slot.Container == 0 && Slot.Slot == 1 && Slot.ItemId == 100 && Slot.Quantity == 1; }));
	TestTrue("success clears prior error", Reason.empty());
	// One box is left, so this open has to drop the entry instead of leaving it with quantity 0.
	TestTrue("last box can also be opened", Rules.OpenGambleBag(Slots, 7, 5, 48, Catalog, Stream, Prize, Reason));
	TestFalse("last selected box removed",
		std::any_of(Slots.begin(), Slots.end(), [](const FVormekInventorySlot& Slot) { return Slot.ItemId == 1; }));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGamblePoolTest, "Vormek.Items.Gamble.WeightedCycles", GambleCaseFlags)

bool FVormekGamblePoolTest::RunTest(const std::string&)
{
	const FVormekItemCatalog Catalog = ReadCatalog(GambleItemDocument);
	FVormekGambleRules Rules;
	TestTrue("weighted pool parsed", VormekGamble::ParseGambleRules(Rules, WeightedRules));

	FRandomStream Stream(468);
	FRandomStream ReferenceStream(468);
	// Starts in the order of the rule rows. The shuffle swaps positions, so another starting order
	// would give other draws from the same seed.
	std::vector<int32> Reference(700, 100);
	Reference.insert(Reference.end(), 300, 101);
	ReferenceShuffle(Reference, ReferenceStream);

	FVormekGamblePrize Prize;
	std::string Reason;
	for (int32 Cycle = 0; Cycle < 2; ++Cycle)
	{
		int32 Hundreds = 0;
		for (size_t Draw = 0; Draw < 1000; ++Draw)
		{
			// A new bag each time keeps cell 1 free for the prize. Both prizes stack to 1, so no
			// quantity is rolled that would use up the stream.
			std::vector<FVormekInventorySlot> Slots = {Entry(0, 0, 1, 1)};
			if (!TestTrue("each draw opens a box", Rules.OpenGambleBag(Slots, 0, 5, 2, Catalog, Stream, Prize, Reason)))
			{
				return true;
			}
			TestEqual("legacy swaps every index against a random position in all 1000 entries", Prize.ItemId,
				Reference[Draw]);
			Hundreds += Prize.ItemId == 100 ? 1 : 0;
		}
		TestEqual("every full pool preserves 700/300 weighting", Hundreds, 700);
		// The reference is shuffled again from its current order, not rebuilt, so the second cycle
		// only matches if the pool does the same. Comparing the seeds here, before another box is
		// opened, shows that the 1000th draw itself reshuffles.
		ReferenceShuffle(Reference, ReferenceStream);
		TestEqual("last draw reshuffles the next full pool", Stream.GetCurrentSeed(), ReferenceStream.GetCurrentSeed());
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGambleQuantityTest, "Vormek.Items.Gamble.Quantity", GambleCaseFlags)

bool FVormekGambleQuantityTest::RunTest(const std::string&)
{
	const FVormekItemCatalog Catalog = ReadCatalog(GambleItemDocument);
	FVormekGambleRules Rules;
	TestTrue("quantity groups parsed", VormekGamble::ParseGambleRules(Rules, QuantityRules));

	FRandomStream Stream(444);
	FVormekGamblePrize Prize{0, 0};
	std::string Reason;
	std::set<int32> Seen;
	for (int32 Open = 0; Open < 100; ++Open)
	{
		std::vector<FVormekInventorySlot> Slots = {Entry(0, 0, 1, 1)};
		if (!TestTrue(
				"stackable low-group prize opens", Rules.OpenGambleBag(Slots, 0, 5, 2, Catalog, Stream, Prize, Reason)))
		{
			return true;
		}
		TestTrue("low group stack>=10 gives one to ten", Prize.Quantity >= 1 && Prize.Quantity <= 10);
		const auto Added = std::find_if(
			Slots.begin(), Slots.end(), [](const FVormekInventorySlot& Slot) { return Slot.ItemId == 102; });
		TestTrue("reported quantity actually added", Added != Slots.end() && Added->Quantity == Prize.Quantity);
		Seen.insert(Prize.Quantity);
	}
	TestTrue("quantity varies within its range", Seen.size() > 1);

	// A rolled quantity needs a group below 10 and a prize that stacks to at least 10. Each box
	// fails one condition: box 2 leads to group 10, and box 3 to prize 103, whose stack is 9. Bag
	// is a box's item id here.
	for (const int32 Bag : {2, 3})
	{
		std::vector<FVormekInventorySlot> Slots = {Entry(0, 0, Bag, 1)};
		TestTrue("other quantity cases open", Rules.OpenGambleBag(Slots, 0, 5, 2, Catalog, Stream, Prize, Reason));
		TestEqual("group>=10 or maxstack<10 gives exactly one", Prize.Quantity, 1);
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGambleRefusalTest, "Vormek.Items.Gamble.RefusalIsAtomic", GambleCaseFlags)

bool FVormekGambleRefusalTest::RunTest(const std::string&)
{
	FVormekGambleRules RefusalRules;
	FVormekGambleRules ControlRules;
	TestTrue("refusal pool parsed", VormekGamble::ParseGambleRules(RefusalRules, WeightedRules));
	TestTrue("control pool parsed", VormekGamble::ParseGambleRules(ControlRules, WeightedRules));
	const FVormekItemCatalog Catalog = ReadCatalog(GambleItemDocument);
	const FVormekItemCatalog ReducedCatalog = ReadCatalog(ReducedItemDocument);

	FRandomStream RefusalStream(953);
	FRandomStream ControlStream(953);
	FVormekGamblePrize Prize{17, 23};
	std::string Reason;
	// Takes the list by value and compares after the call, so each case starts from its own bag.
	// The rules, stream and prize are shared, which lets a change that slips through show up in a
	// later draw.
	const auto ExpectRefusal = [&](std::vector<FVormekInventorySlot> Slots, int32 BagSlot, int32 Level, int32 Capacity,
								   const FVormekItemCatalog& WithCatalog)
	{
		const std::vector<FVormekInventorySlot> Before = Slots;
		const int32 Seed = RefusalStream.GetCurrentSeed();
		const FVormekGamblePrize PrizeBefore = Prize;
		const bool bOpened =
			RefusalRules.OpenGambleBag(Slots, BagSlot, Level, Capacity, WithCatalog, RefusalStream, Prize, Reason);
		TestFalse("invalid action refused", bOpened);
		TestTrue("refusal has a reason", !Reason.empty());
		TestTrue("refusal preserves every inventory field", SameSlots(Slots, Before));
		TestEqual("refusal preserves random stream", RefusalStream.GetCurrentSeed(), Seed);
		TestTrue("refusal preserves output reward", Prize == PrizeBefore);
	};

	std::vector<FVormekInventorySlot> FullList = {Entry(0, 0, 1, 2)};
	for (int32 Slot = 0; Slot < 199; ++Slot)
	{
		FullList.push_back(Entry(2, Slot, 4, 1));
	}
	// The box is the last of its stack and fills the only cell; the cell it would free is not
	// counted as room for the prize.
	ExpectRefusal({Entry(0, 0, 1, 1)}, 0, 5, 1, Catalog);
	ExpectRefusal({Entry(0, 0, 1, 1), Entry(0, 1, 100, 1)}, 0, 5, 2, Catalog);
	ExpectRefusal({Entry(0, 0, 1, 1)}, 0, 4, 2, Catalog);
	ExpectRefusal({Entry(0, 0, 4, 1)}, 0, 5, 2, Catalog);
	ExpectRefusal({Entry(0, 0, 1, 1)}, 1, 5, 2, Catalog);
	ExpectRefusal({Entry(0, 0, 1, 1)}, 0, 5, 0, Catalog);
	ExpectRefusal({Entry(0, 0, 1, 1), Entry(0, 0, 4, 1)}, 0, 5, 2, Catalog);
	ExpectRefusal({Entry(0, 0, 1, 1)}, 0, 5, 2, ReducedCatalog);
	// Cell 1 of the bag is free, but the list already holds 200 entries, 199 of them in container
	// 2. The box stack of 2 would keep its entry, so the prize would become entry 201.
	ExpectRefusal(FullList, 0, 5, 2, Catalog);

	FVormekGamblePrize ControlPrize;
	std::string ControlReason;
	// The control rules never saw a refusal. Equal prizes and seeds mean that the refusals before
	// the first draw and those between draws did not use up a pool entry.
	for (int32 Round = 0; Round < 4; ++Round)
	{
		std::vector<FVormekInventorySlot> A = {Entry(0, 0, 1, 1)};
		std::vector<FVormekInventorySlot> B = A;
		if (!TestTrue("successful draw after refusals",
				RefusalRules.OpenGambleBag(A, 0, 5, 2, Catalog, RefusalStream, Prize, Reason)))
		{
			return true;
		}
		TestTrue("control draw",
			ControlRules.OpenGambleBag(B, 0, 5, 2, Catalog, ControlStream, ControlPrize, ControlReason));
		TestTrue("failed calls never advance pool or cursor", Prize == ControlPrize && SameSlots(A, B));
		TestEqual("same RNG after successful call", RefusalStream.GetCurrentSeed(), ControlStream.GetCurrentSeed());
		ExpectRefusal(FullList, 0, 5, 2, Catalog);
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekGambleParseTest, "Vormek.Items.Gamble.InvalidRules", GambleCaseFlags)

bool FVormekGambleParseTest::RunTest(const std::string&)
{
	FVormekGambleRules Rules;
	TestTrue("valid table", VormekGamble::ParseGambleRules(Rules, SinglePrizeRules));
	// The counts must add up to exactly 1000, but the sum alone is not enough: -1 + 1001 and 0.5 +
	// 999.5 both reach 1000 and are rejected for the single counts. Ids and counts have to be
	// positive whole numbers, and a pair has exactly two elements.
	const char* const Malformed[] = {
		"{",
		"{}",
		R"({"gamble":[]})",
		R"({"gamble":{"x":[[100,1000]]}})",
		R"({"gamble":{"1":[[100,999]]}})",
		R"({"gamble":{"1":[[100,1001]]}})",
		R"({"gamble":{"1":[[100,0],[101,1000]]}})",
		R"({"gamble":{"1":[[100,-1],[101,1001]]}})",
		R"({"gamble":{"1":[[100,0.5],[101,999.5]]}})",
		R"({"gamble":{"1":[["100",1000]]}})",
		R"({"gamble":{"1":[[100,"1000"]]}})",
		R"({"gamble":{"1":[[0,1000]]}})",
		R"({"gamble":{"1":[[100.5,1000]]}})",
		R"({"gamble":{"1":[[100,1000,0]]}})",
	};
	// The same Rules object takes each bad text, so the open below can show that a failed parse
	// leaves the earlier table in place.
	for (const char* const Text : Malformed)
	{
		TestFalse("malformed rule rejected", VormekGamble::ParseGambleRules(Rules, Text));
	}

	const FVormekItemCatalog Catalog = ReadCatalog(GambleItemDocument);
	std::vector<FVormekInventorySlot> Slots = {Entry(0, 0, 1, 1)};
	FRandomStream Stream(6);
	FVormekGamblePrize Prize{0, 0};
	std::string Reason;
	TestTrue("bad parse preserves preceding valid table",
		Rules.OpenGambleBag(Slots, 0, 5, 2, Catalog, Stream, Prize, Reason));
	TestEqual("preserved rule reward", Prize.ItemId, 100);
	return true;
}
