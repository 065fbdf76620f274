/*
 * Checks the path from combat ratings to the outcome of a blow. Attacker accuracy minus defender
 * evasion picks a band, row and band pick three shares, and the shares fill a bag of 100 outcomes
 * from which blows are drawn; a dodge window may then turn a miss into a normal hit. The bags and
 * the dodge deadline live in FVormekJudgmentState and carry over from blow to blow, so the order
 * of calls matters. Many checks also compare the stream's seed, because the use of random numbers
 * is part of the expected behaviour. Later tests cover how monster and character ratings are put
 * together.
 */
#include "Combat/VormekAccuracy.h"
#include "Skills/UnitTests/SkillTestLevels.h"

#include "Core/CommandLine.h"
#include "Core/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr int32 MaxInt32 = std::numeric_limits<int32>::max();
constexpr int32 MinInt32 = std::numeric_limits<int32>::min();
// These codes do not follow the order of the shares, which are listed as critical, normal, miss.
// Shares of (0, 100, 0) therefore give code 0.
constexpr uint8 Normal = 0;
constexpr uint8 Critical = 1;
constexpr uint8 Miss = 2;

// Four rows of ten cells; cell b of row r holds the shares (r + b, 70, 30 - r - b).
FVormekCombatJudgmentCatalog MakeCatalog()
{
	// The shares of a cell add up to 100, as a bag requires. The largest r + b is 3 + 9 = 12,
	// which still leaves 18 for misses.
	FVormekCombatJudgmentCatalog Catalog;
	for (int32 Row = 0; Row < 4; ++Row)
	{
		std::vector<FIntVector>& Cells = Catalog.Judgments.emplace_back();
		for (int32 Band = 0; Band < 10; ++Band)
		{
			Cells.emplace_back(Row + Band, 70, 30 - Row - Band);
		}
	}
	Catalog.Coefficients["1:2"] = {20, 30, 400};
	Catalog.Monsters[2005] = {107, 92, 0};
	Catalog.Monsters[7] = {100, 100, 250};
	Catalog.Equipment[1] = {5, 1};
	// The extreme value is there to show that sums stop at the limit instead of wrapping.
	Catalog.Equipment[2] = {MaxInt32, -3};
	Catalog.Sets.push_back({{1, 3}, {10, 20}});
	// Item 4 has no equipment row, so whatever it gives comes from this one-piece set.
	Catalog.Sets.push_back({{4}, {1, 1}});
	return Catalog;
}

// A catalog whose row 1 judges every blow with the same shares.
FVormekCombatJudgmentCatalog UniformRow(FIntVector Shares)
{
	// Rows other than 1 keep the shares of MakeCatalog, which matters to tests that also judge a
	// monster's blow on row 2.
	FVormekCombatJudgmentCatalog Catalog = MakeCatalog();
	Catalog.Judgments[1].assign(10, Shares);
	return Catalog;
}

std::string EntriesText(const FVormekOutcomeBag& Bag)
{
	// One digit per entry lets a whole deck be compared with a literal and read in a failure
	// message.
	std::string Text;
	for (const uint8 Entry : Bag.Entries)
	{
		Text += char('0' + Entry);
	}
	return Text;
}

FVormekStatus Timed(int32 Code, int32 Function, int32 Value, double Until)
{
	// The braces are positional, so this line must stay in step with the field order of
	// FVormekStatus. The single Value fills both bounds.
	return FVormekStatus{1, Code, Value, Value, Until, Function, 0, 0};
}
} // namespace

TEST(Accuracy, RollBandsCoverTheWholeRatingRange)
{
	EXPECT_EQ(VormekAccuracy::GetJudgmentBand(std::numeric_limits<int64>::min()), 9);
	EXPECT_EQ(VormekAccuracy::GetJudgmentBand(std::numeric_limits<int64>::max()), 0);
	EXPECT_EQ(VormekAccuracy::GetJudgmentBand(0), 4);
	const FVormekCombatJudgmentCatalog Catalog = MakeCatalog();
	// A negative evasion counts as 0; the difference is taken in 64 bits.
	const int32 Cases[][3] = {{0, -500, 4}, {340, 50, 1}, {341, 50, 0}, {MaxInt32, 0, 0}, {MaxInt32, -1, 0},
		{0, MaxInt32, 9}, {MinInt32, 0, 9}, {-389, 0, 8}, {-390, -90, 9}};
	// Each case is accuracy, evasion, expected band. A difference of 290 is still band 1 and 291
	// is band 0; at the other end -389 is band 8 and -390 is band 9. In the first case an evasion
	// of -500 used as it stands would give 500 and band 0 instead of 4.
	for (const auto& Case : Cases)
	{
		// A fresh state for each case means that exactly one bag can exist after the roll.
		FVormekJudgmentState State;
		FRandomStream Stream(1);
		int32 Band = -1;
		RollJudgment(Catalog, State, {Case[0], 0, 0}, {Case[1], Case[1], 0}, 1, false, 0.0, Stream, &Band);
		EXPECT_EQ(Band, Case[2]) << Case[0] << " against " << Case[1];
		ASSERT_EQ(State.Bags.size(), 1u);
		// Bags are keyed by row * 10 + band, so row 1 and band 4 share the bag at 14.
		EXPECT_EQ(State.Bags.begin()->first, 10 + Case[2]);
	}
}

TEST(Accuracy, OutcomeDecksHoldTheirSharesInEveryRun)
{
	const FIntVector Valid[] = {{1, 0, 99}, {0, 0, 100}, {100, 0, 0}, {34, 33, 33}, {50, 50, 0}, {0, 1, 99}};
	for (const FIntVector& Shares : Valid)
	{
		FRandomStream Stream(Shares.X * 100 + Shares.Y);
		FVormekOutcomeBag Bag;
		const int32 Array[3] = {Shares.X, Shares.Y, Shares.Z};
		ASSERT_TRUE(VormekAccuracy::BuildOutcomeDeck(Bag, Array, Stream));
		// Each run of 100 draws uses up the bag once, so the counts must match the shares exactly
		// and not just on average. The second and third runs check that a reshuffle keeps the
		// contents.
		for (int32 Run = 0; Run < 3; ++Run)
		{
			int32 Counts[3] = {0, 0, 0};
			for (int32 Draw = 0; Draw < 100; ++Draw)
			{
				++Counts[DrawJudgment(Bag, Stream)];
			}
			EXPECT_EQ(FIntVector(Counts[Critical], Counts[Normal], Counts[Miss]), Shares) << "run " << Run;
		}
	}
	// Refused shares leave the bag and the stream as they were; the sum must not wrap.
	const FIntVector Refused[] = {{-1, 101, 0}, {0, 0, 99}, {0, 101, -1}, {MaxInt32, MaxInt32, 102}};
	// Two of these add up to 100 but hold a negative share. In the last one the true sum is 2^32 +
	// 100, which would look like 100 if it were taken in 32 bits.
	for (const FIntVector& Shares : Refused)
	{
		FRandomStream Stream(8);
		FVormekOutcomeBag Bag;
		// The bag starts with contents and a moved cursor, so that even a partial write before the
		// refusal would show.
		Bag.Entries = {2, 2};
		Bag.Cursor = 1;
		const FVormekOutcomeBag Before = Bag;
		const int32 Array[3] = {Shares.X, Shares.Y, Shares.Z};
		EXPECT_FALSE(VormekAccuracy::BuildOutcomeDeck(Bag, Array, Stream)) << Shares.ToString();
		EXPECT_EQ(Bag, Before);
		EXPECT_EQ(Stream.GetCurrentSeed(), 8);
	}
}

TEST(Accuracy, BagIsShuffledByTheFixedStepsAndOnlyWhenUsedUp)
{
	// Worked out by hand from the shuffle's steps (scatter, breaking runs of five, mirror, first
	// entry) with the engine stream seeded 41.
	FRandomStream Stream(41);
	FVormekOutcomeBag Bag;
	const int32 Shares[3] = {5, 75, 20};
	ASSERT_TRUE(VormekAccuracy::BuildOutcomeDeck(Bag, Shares, Stream));
	EXPECT_EQ(EntriesText(Bag),
		"1010020000000000000020000200000000200200100000022000000022002000200200220001000020002010"
		"020220000020");
	// The seed pins how far the build advanced the stream. A change in the number of draws shows
	// here even if the deck happened to look the same.
	EXPECT_EQ(Stream.GetCurrentSeed(), -1822932198);
	EXPECT_EQ(Bag.Cursor, 0);

	const FVormekOutcomeBag Built = Bag;
	// The first 100 draws only walk the cursor and leave the stream alone. The next draw finds the
	// bag used up, reshuffles it, returns the new first entry and leaves the cursor at 1.
	for (int32 Draw = 0; Draw < 100; ++Draw)
	{
		EXPECT_EQ(DrawJudgment(Bag, Stream), Built.Entries[Draw]) << Draw;
	}
	EXPECT_EQ(Stream.GetCurrentSeed(), -1822932198);
	EXPECT_EQ(DrawJudgment(Bag, Stream), 1);
	EXPECT_EQ(EntriesText(Bag),
		"1010000000200100000020020022000200000210000020020000200002200200200020000000200020012000"
		"020000020000");
	EXPECT_EQ(Stream.GetCurrentSeed(), -2119243948);
	EXPECT_EQ(Bag.Cursor, 1);

	// A cursor below 0 reshuffles as well.
	Bag.Cursor = -1;
	// Starting from the same entries and the same seed, one direct call to the shuffle must
	// reproduce what the draw does by itself.
	FVormekOutcomeBag Expected = Bag;
	FRandomStream Replay(Stream.GetCurrentSeed());
	VormekAccuracy::ShuffleJudgmentDeck(Expected, Replay);
	EXPECT_EQ(DrawJudgment(Bag, Stream), Expected.Entries[0]);
	EXPECT_EQ(Bag.Entries, Expected.Entries);
	EXPECT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed());
}

TEST(Accuracy, RollsReplayTheDefendersBagsDrawByDraw)
{
	const FVormekCombatJudgmentCatalog Catalog = MakeCatalog();
	struct FBlow
	{
		int32 Row;
		FVormekCombatRatings Attacker;
		FVormekCombatRatings Defender;
		int32 Band;
	};
	// The pattern mixes four bags, 14, 24, 10 and 19, and draws twice in a row from the first.
	// Over 300 blows bag 14 gives 120 outcomes and so is reshuffled once, while the other three
	// give 60 each.
	const FBlow Pattern[] = {{1, {100, 0, 0}, {100, 100, 0}, 4}, {1, {100, 0, 0}, {100, 100, 0}, 4},
		{2, {100, 0, 0}, {100, 100, 0}, 4}, {1, {400, 0, 0}, {0, 0, 0}, 0}, {1, {0, 0, 0}, {500, 500, 0}, 9}};
	FVormekJudgmentState State;
	FRandomStream Stream(5);
	FRandomStream Replay(5);
	std::map<int32, FVormekOutcomeBag> ReplayBags;
	for (int32 Blow = 0; Blow < 300; ++Blow)
	{
		const FBlow& Case = Pattern[Blow % 5];
		const int32 Key = Case.Row * 10 + Case.Band;
		// Building a deck uses random numbers, so the replay has to build each one at its first
		// use, just as the roll does. Building them all in advance would shift every later draw.
		if (!ReplayBags.count(Key))
		{
			const FIntVector& Cell = Catalog.Judgments[Case.Row][Case.Band];
			const int32 Shares[3] = {Cell.X, Cell.Y, Cell.Z};
			ASSERT_TRUE(VormekAccuracy::BuildOutcomeDeck(ReplayBags[Key], Shares, Replay));
		}
		const uint8 Expected = DrawJudgment(ReplayBags[Key], Replay);
		const uint8 Outcome =
			RollJudgment(Catalog, State, Case.Attacker, Case.Defender, Case.Row, false, Blow, Stream, nullptr);
		ASSERT_EQ(Outcome, Expected) << "blow " << Blow;
		ASSERT_EQ(Stream.GetCurrentSeed(), Replay.GetCurrentSeed()) << "blow " << Blow;
	}
	EXPECT_EQ(State.Bags, ReplayBags);
	// With a dodge time of 0 each blow sets the deadline to its own time, and the last blow is at
	// 299.
	EXPECT_DOUBLE_EQ(State.DodgeDeadline, 299.0);
}

TEST(Accuracy, EveryFailedRollIsAMiss)
{
	FVormekCombatJudgmentCatalog ShortRow = MakeCatalog();
	ShortRow.Judgments[1].resize(3);
	FVormekCombatJudgmentCatalog BadCell = MakeCatalog();
	BadCell.Judgments[1][4] = FIntVector(5, 75, 19);
	// One entry short of a full bag. It is placed under key 14, where equal ratings on row 1 will
	// look for it.
	FVormekOutcomeBag Unbuilt;
	Unbuilt.Entries.assign(99, Normal);
	struct FCase
	{
		const char* Name;
		FVormekCombatJudgmentCatalog Catalog;
		int32 Row;
		std::map<int32, FVormekOutcomeBag> Bags;
		double ExpectedDeadline;
	};
	const FCase Cases[] = {
		{"no catalog", FVormekCombatJudgmentCatalog(), 1, {}, 7.0},
		{"row below the table", MakeCatalog(), -1, {}, 7.0},
		{"row beyond the table", MakeCatalog(), 4, {}, 7.0},
		{"band beyond the row", ShortRow, 1, {}, 7.0},
		{"shares that do not make a bag", BadCell, 1, {}, 7.0},
		{"a bag of the wrong size", MakeCatalog(), 1, {{14, Unbuilt}}, 1.5},
	};
	for (const FCase& Case : Cases)
	{
		FVormekJudgmentState State;
		State.Bags = Case.Bags;
		// The value 7.0 shows whether a roll got as far as the dodge window. Failures before the
		// bag is found leave it, while the bag of the wrong size still sets it to 1.0 + 0.5 = 1.5.
		// No case may use the stream.
		State.DodgeDeadline = 7.0;
		FRandomStream Stream(12);
		const uint8 Outcome =
			RollJudgment(Case.Catalog, State, {100, 0, 0}, {100, 100, 500}, Case.Row, false, 1.0, Stream, nullptr);
		EXPECT_EQ(Outcome, Miss) << Case.Name;
		EXPECT_EQ(State.Bags, Case.Bags) << Case.Name;
		EXPECT_DOUBLE_EQ(State.DodgeDeadline, Case.ExpectedDeadline) << Case.Name;
		EXPECT_EQ(Stream.GetCurrentSeed(), 12) << Case.Name;
	}
}

TEST(Accuracy, DodgeWindowEdges)
{
	// Inside the window the first blow keeps a landed outcome as it is.
	struct FCase
	{
		uint8 Outcome;
		bool bFirstEntry;
		double Now;
		int32 WindowMs;
		uint8 Expected;
		double ExpectedDeadline;
	};
	// The window is open while Now is below the deadline, so 1.999 is inside and 2.0 is not.
	// Inside it a first blow turns a miss into a normal hit and leaves the deadline. In the other
	// cases the deadline becomes Now plus the window, even if that is earlier, as in 1.0 + 0.5 =
	// 1.5; a negative window counts as 0.
	const FCase Cases[] = {
		{Critical, true, 1.0, 500, Critical, 2.0},
		{Normal, true, 1.999, 500, Normal, 2.0},
		{Miss, true, 1.999, 500, Normal, 2.0},
		{Critical, false, 1.0, 500, Critical, 1.5},
		{Miss, false, 3.0, -500, Miss, 3.0},
		{Miss, true, 2.0, 0, Miss, 2.0},
	};
	for (const FCase& Case : Cases)
	{
		double Deadline = 2.0;
		EXPECT_EQ(VormekAccuracy::ApplyDodgeWindow(Case.Outcome, Case.bFirstEntry, Case.Now, Case.WindowMs, Deadline),
			Case.Expected)
			<< int32(Case.Outcome) << " at " << Case.Now;
		EXPECT_DOUBLE_EQ(Deadline, Case.ExpectedDeadline) << int32(Case.Outcome) << " at " << Case.Now;
	}

	// Through the roll: the defender's dodge time opens the window; 0 or less never opens one.
	const FVormekCombatJudgmentCatalog Catalog = UniformRow({0, 0, 100});
	struct FBlow
	{
		int32 DodgeTimeMs;
		double Now;
		bool bFirstEntry;
		uint8 Expected;
		double ExpectedDeadline;
	};
	// The blows build on each other. The first sets the deadline to 1.5, the second at 1.2 is
	// saved by it, and the third moves it to 1.9. The fourth comes at exactly 1.9 and misses.
	const FBlow Blows[] = {{500, 1.0, false, Miss, 1.5}, {500, 1.2, true, Normal, 1.5}, {500, 1.4, false, Miss, 1.9},
		{500, 1.9, true, Miss, 2.4}, {0, 3.0, false, Miss, 3.0}, {0, 3.0, true, Miss, 3.0},
		{-300, 4.0, false, Miss, 4.0}, {-300, 4.0, true, Miss, 4.0}};
	FVormekJudgmentState State;
	FRandomStream Stream(2);
	for (const FBlow& Blow : Blows)
	{
		const FVormekCombatRatings Defender{100, 100, Blow.DodgeTimeMs};
		EXPECT_EQ(RollJudgment(Catalog, State, {100, 0, 0}, Defender, 1, Blow.bFirstEntry, Blow.Now, Stream, nullptr),
			Blow.Expected)
			<< Blow.Now;
		EXPECT_DOUBLE_EQ(State.DodgeDeadline, Blow.ExpectedDeadline) << Blow.Now;
	}
}

TEST(Accuracy, RatingArithmetic)
{
	struct FModifierCase
	{
		std::vector<FIntVector> Rows;
		FVormekRatingModifiers Expected;
	};
	// Rows are code, function, value; results are flat accuracy, flat evasion, then both
	// percentages. Function 0 is flat and 1 is percent, while 4301 and 4311 subtract: 5 - 7 gives
	// -2. Other functions and codes are ignored. Sums stop at the int32 limits, and negating the
	// lowest value gives the highest.
	const FModifierCase Modifiers[] = {
		{{{4300, 0, 5}, {4301, 0, 7}}, {-2, 0, 0, 0}},
		{{{4310, 1, 7}, {4311, 1, 2}, {4311, 0, 3}, {4300, 1, 1}}, {0, -3, 1, 5}},
		{{{4300, 2, 5}, {4302, 0, 5}, {4320, 1, 5}, {4310, -1, 5}}, {0, 0, 0, 0}},
		{{{4300, 0, MaxInt32}, {4300, 0, 1}}, {MaxInt32, 0, 0, 0}},
		{{{4301, 0, MinInt32}}, {MaxInt32, 0, 0, 0}},
		{{{4311, 1, MaxInt32}, {4311, 1, 5}}, {0, 0, 0, MinInt32}},
	};
	for (const FModifierCase& Case : Modifiers)
	{
		FVormekRatingModifiers Sum;
		for (const FIntVector& Row : Case.Rows)
		{
			VormekAccuracy::AddRatingModifier(Sum, Row.X, Row.Y, Row.Z);
		}
		EXPECT_EQ(Sum, Case.Expected) << Case.Rows[0].ToString();
	}

	// The first three inputs are summed, the fourth is a percentage on that sum and the fifth is
	// added last: 10 + 5 + 5 = 20, plus 50% is 30, minus 30 is 0. A negative result becomes 1
	// while an exact 0 stays 0. The percentage part is rounded, so 1 plus 50% gives 2.
	const int32 Combined[][6] = {
		{MaxInt32, MaxInt32, MaxInt32, 0, 0, MaxInt32},
		{MinInt32, 0, 0, 0, 0, 1},
		{1 << 30, 0, 0, 100, 0, MaxInt32},
		{10, 0, 0, MinInt32, 0, 1},
		{26, 0, 0, -40, 0, 16},
		{1, 0, 0, 50, 0, 2},
		{0, 5, -5, 300, 0, 0},
		{10, 5, 5, 50, -30, 0},
	};
	for (const auto& Case : Combined)
	{
		EXPECT_EQ(VormekAccuracy::CombineRating(Case[0], Case[1], Case[2], Case[3], Case[4]), Case[5])
			<< Case[0] << " " << Case[1] << " " << Case[2] << " " << Case[3] << " " << Case[4];
	}

	// Nerve 1 is a Nerve of its own; only below 1 does 12 stand in. The scaled base stays in range.
	FVormekCombatRatings Out;
	// The first two ratings are scaled by the square root of Nerve and cut to whole numbers. For
	// 12 that is about 3.464, so 17 gives 58 and 25 gives 86. The dodge time is not scaled, but a
	// negative one becomes 0.
	EXPECT_EQ(VormekAccuracy::ScaleRatingsByNerve(Out, 1, {17, 25, -5}, {}, {}, {}), (FVormekCombatRatings{17, 25, 0}));
	EXPECT_EQ(VormekAccuracy::ScaleRatingsByNerve(Out, -3, {17, 25, 9}, {}, {}, {}), (FVormekCombatRatings{58, 86, 9}));
	EXPECT_EQ(VormekAccuracy::ScaleRatingsByNerve(Out, MaxInt32, {100000, -100000, 0}, {}, {}, {}),
		(FVormekCombatRatings{MaxInt32, 1, 0}));
}

TEST(Accuracy, MonsterProfiles)
{
	const FVormekCombatJudgmentCatalog Catalog = MakeCatalog();
	struct FCase
	{
		const char* Name;
		int32 MonsterId;
		std::vector<FVormekStatus> Statuses;
		FVormekCombatRatings Expected;
	};
	// The profiles are taken at 50.0, and a state ending at that very time no longer counts. Stun
	// and sleep force accuracy and evasion to 1 whatever else is active, yet keep the dodge time
	// of 250.
	const FCase Cases[] = {
		{"catalog row", 2005, {}, {107, 92, 0}},
		{"accuracy -50%", 2005, {Timed(4301, 1, 50, 60.0)}, {53, 92, 0}},
		{"evasion over at its end", 2005, {Timed(4311, 0, 60, 50.0)}, {107, 92, 0}},
		{"evasion just before its end", 2005, {Timed(4311, 0, 60, 50.001)}, {107, 32, 0}},
		{"stun", 7, {Timed(4300, 0, 60, 60.0), Timed(2010, 0, 100, 60.0)}, {1, 1, 250}},
		{"sleep", 2005, {Timed(2020, 0, 100, 60.0)}, {1, 1, 0}},
		{"root keeps its ratings", 2005, {Timed(2000, 0, 100, 60.0)}, {107, 92, 0}},
		{"a stun that is over", 2005, {Timed(2010, 0, 100, 50.0)}, {107, 92, 0}},
	};
	for (const FCase& Case : Cases)
	{
		FVormekCombatRatings Out;
		EXPECT_TRUE(VormekAccuracy::GetMonsterCombatRatings(Catalog, Case.MonsterId, Case.Statuses, 50.0, Out))
			<< Case.Name;
		EXPECT_EQ(Out, Case.Expected) << Case.Name;
	}
	// An unknown monster returns false and must leave the caller's ratings as they were.
	FVormekCombatRatings Out{777, 1, 2};
	EXPECT_FALSE(VormekAccuracy::GetMonsterCombatRatings(Catalog, 999999, {}, 50.0, Out));
	EXPECT_EQ(Out, (FVormekCombatRatings{777, 1, 2}));
}

TEST(Accuracy, EquipmentSums)
{
	const FVormekCombatJudgmentCatalog Catalog = MakeCatalog();
	struct FCase
	{
		std::vector<int32> Worn;
		int32 AR, DR;
	};
	// Items count once per copy, but a complete set counts once: two of item 1 and two of item 3
	// give 2 * 5 + 10 = 20 and 2 * 1 + 20 = 22. The order worn does not matter, and unknown items
	// add nothing.
	const FCase Cases[] = {
		{{}, 0, 0},
		{{9}, 0, 0},
		{{1, 1}, 10, 2},
		{{3, 1}, 15, 21},
		{{3, 1, 3, 1}, 20, 22},
		{{2, 2, 1}, MaxInt32, -5},
		{{4}, 1, 1},
	};
	for (const FCase& Case : Cases)
	{
		const FVormekRatingModifiers Sums = Catalog.SumEquipmentRatings(Case.Worn);
		EXPECT_EQ(Sums, (FVormekRatingModifiers{Case.AR, Case.DR, 0, 0})) << Case.Worn.size();
	}
}

TEST(Accuracy, CharacterProfiles)
{
	FVormekSkillCatalog Skills;
	Skills.Skills[100] = MakeSkill(1, {{4300, 4}}, true);
	Skills.Skills[100].Levels.push_back(
		MakeLevel({{4300, 10, 0, 5000}, {4310, 6}, {4310, 50, 0, 0, 1}, {4200, 5}, {4300, 9, 0, 0, 2}}));
	Skills.Skills[101] = MakeSkill(4, {{4300, 1000}});
	Skills.Skills[102] = MakeSkill(1, {{4300, 500}}, true);
	Skills.Skills[102].Levels.push_back(MakeLevel({{4300, 500}}));
	Skills.Skills[103] = MakeSkill(1, {{4301, 2}, {4300, 3}}, true);
	// The second row now has no function entry and counts as flat. Skill 103 thus adds -2 + 3 = 1
	// to the 10 from the second level of skill 100, which makes the expected 11.
	Skills.Skills[103].Levels[0].Functions.resize(1);
	FVormekSkillBook Book;
	// Only the learned level counts, not those below it. Level 3 of skill 102 does not exist,
	// level 0 is not learned and 999 is not in the catalog, so none of these adds anything.
	Book.Learned = {{100, 2}, {101, 1}, {102, 3}, {103, 1}, {999, 1}, {102, 0}};
	EXPECT_EQ(VormekAccuracy::SumPassiveRatingModifiers(Skills, Book), (FVormekRatingModifiers{11, 6, 0, 50}));

	const std::vector<FVormekInventorySlot> Slots = {
		{0, 6, 50, 1, "{}"}, {1, 6, 3, 1, "{}"}, {1, 0, 1, 1, "{}"}, {2, 1, 77, 1, "{}"}, {1, 15, 8, 1, "{}"}};
	const std::vector<int32> Worn = VormekAccuracy::CollectEquippedItemIds(Slots);
	// Only slots whose first number is 1 are worn, and the ids come out as 1, 3, 8 rather than in
	// the order listed.
	EXPECT_EQ(Worn, (std::vector<int32>{1, 3, 8}));

	// Job row 20/30 scaled by the square root of 25, plus 11/6 of the passives and 15/21 of the
	// gear; the passives' percent plays no part.
	const FVormekCombatJudgmentCatalog Catalog = MakeCatalog();
	FVormekCombatRatings Out;
	EXPECT_TRUE(VormekAccuracy::GetCharacterCombatRatings(Catalog, Skills, Worn, Book, 25, {1, 2}, Out));
	// Accuracy is 20 * 5 + 11 + 15 = 126 and evasion 30 * 5 + 6 + 21 = 177; the dodge time of 400
	// is taken as it is.
	EXPECT_EQ(Out, (FVormekCombatRatings{126, 177, 400}));
	Out = {5, 6, 7};
	EXPECT_FALSE(VormekAccuracy::GetCharacterCombatRatings(Catalog, Skills, Worn, Book, 25, {2, 1}, Out));
	EXPECT_FALSE(
		VormekAccuracy::GetCharacterCombatRatings(FVormekCombatJudgmentCatalog(), Skills, Worn, Book, 25, {1, 2}, Out));
	EXPECT_EQ(Out, (FVormekCombatRatings{5, 6, 7}));
}

TEST(Accuracy, JudgedBlowsAndTheirOfflineTrace)
{

	// The command line is shared by the whole process, so it is kept here and put back at the end.
	const std::string CommandLine = FCommandLine::Get();
	const FVormekCombatJudgmentCatalog Catalog = UniformRow({0, 100, 0});
	const FVormekCombatRatings Attacker{100, 0, 0};
	// The accuracy of 250 plays no part in defence. It differs from the evasion so that a mix-up
	// would show in the band and in the trace.
	const FVormekCombatRatings Defender{250, 100, 0};
	for (const bool bOffline : {false, true})
	{
		FCommandLine::Set(bOffline ? "-VormekOfflineWorld" : "");
		FScopedLogCapture Log;
		FVormekJudgmentState MonsterState;
		FVormekJudgmentState CharacterState;
		FRandomStream Stream(3);
		EXPECT_EQ(
			VormekAccuracy::JudgePlayerAttack(Catalog, MonsterState, Attacker, &Defender, true, 2005, 1.0, Stream),
			Normal);
		EXPECT_EQ(MonsterState.Bags.count(14), 1u);
		// A monster's blow is judged on row 2, where the shares are mixed, so the expected outcome
		// is read from the first entry of the new bag.
		const uint8 MonsterBlow =
			VormekAccuracy::JudgeMonsterAttack(Catalog, CharacterState, Attacker, &Defender, 1.0, Stream);
		ASSERT_EQ(CharacterState.Bags.count(24), 1u);
		EXPECT_EQ(MonsterBlow, CharacterState.Bags.at(24).Entries[0]);
		// Without a defender profile nothing is drawn or traced.
		const int32 Seed = Stream.GetCurrentSeed();
		EXPECT_EQ(
			VormekAccuracy::JudgePlayerAttack(Catalog, MonsterState, Attacker, nullptr, true, 2005, 1.0, Stream), Miss);
		EXPECT_EQ(VormekAccuracy::JudgeMonsterAttack(Catalog, CharacterState, Attacker, nullptr, 1.0, Stream), Miss);
		EXPECT_EQ(Stream.GetCurrentSeed(), Seed);
		const std::vector<std::string> Expected = bOffline
			? std::vector<std::string>{"Vormek accuracy: PC->NPC 2005 AR 100 DR 100 band 4 result 0",
				  "Vormek accuracy: NPC->PC AR 100 DR 100 band 4 result " + std::to_string(MonsterBlow)}
			: std::vector<std::string>{};
		EXPECT_EQ(Log.Messages(), Expected);
	}
	FCommandLine::Set(CommandLine);
}
