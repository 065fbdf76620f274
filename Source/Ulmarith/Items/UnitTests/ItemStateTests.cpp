/*
 * Checks how the item state of a player is written into the stats JSON and read back. In memory,
 * cooldowns and buffs end at times of the zone's own world clock; the text holds Unix times, so
 * another zone can turn them into its own clock. The writer drops what can no longer be restored
 * and returns the text unchanged when the state cannot be added. The reader checks each buff
 * against the item catalog and, on a refusal, gives a reason and leaves its output alone.
 */
#include "Items/UnitTests/ItemTestData.h"
#include "Items/VormekItemState.h"

#include "Core/Str.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Both clocks are fixed, so a conversion can be followed by hand: world time 501.5 is 1.5 s ahead,
// hence 1700000001500 in milliseconds.
constexpr int64 NowUnix = 1700000000;
constexpr double NowWorld = 500.0;
// An item whose five timed rows are all usable, so that its sixth row lies beyond index 4.
constexpr int32 SixRowAmulet = 7900;

// Each item stands for one kind of row: 7500 has a single effect of 90 s, 7001 has no times, 4001
// has a time and a function but still gives no timed effect, and 7900 has six rows.
FVormekItemCatalog MakeCatalog()
{
	FVormekItemCatalog Catalog;
	EXPECT_TRUE(VormekItems::ParseItemCatalog(Catalog,
		R"({"drops":{},"items":{"7500":{"name":"Amulet","codes":[[4100,30,30]],"effect_ms":[90000],)"
		R"("effect_functions":[1]},"7001":{"name":"Life Potion","codes":[[3080,50,0]]},)"
		R"("4001":{"name":"Sword","slot":"Arma","codes":[[1,4,5]],"effect_ms":[1000],"effect_functions":[1]},)"
		R"("7900":{"name":"Six","codes":[[4010,1,1],[4100,2,2],[4110,3,3],[4120,4,4],[4130,5,5],[4150,6,6]],)"
		R"("effect_ms":[1000,2000,3000,4000,5000,6000],"effect_functions":[1,1,1,1,1,0]}}})"));
	return Catalog;
}

FVormekStatus Buff(int32 ItemId, int32 Code, double Until, int32 Value = 30)
{
	FVormekStatus Status;
	Status.SkillId = ItemId;
	Status.Code = Code;
	Status.Value = Value;
	// The catalog rows used here carry the same number twice, as in [4100,30,30], and a restored
	// buff is compared with this one as a whole.
	Status.Value2 = Value;
	Status.Until = Until;
	// Mirrors the "effect_functions" of item 7900, where the row of code 4150 is the one with 0.
	Status.Function = Code == 4150 ? 0 : 1;
	return Status;
}

std::string WithItemState(const std::string& ItemState)
{
	return R"({"m":1,"item_state":)" + ItemState + "}";
}
} // namespace

TEST(ItemState, SurvivesAWriteAndAReadInAnotherZoneClock)
{
	const FVormekItemCatalog Catalog = MakeCatalog();
	FVormekItemState State;
	State.BagUntilUnix = NowUnix + 3600;
	State.ItemReadyAt = NowWorld + 1.5;
	// Six buffs, of which the first two can be written. The third ends exactly now and counts as
	// over, the fourth has an unknown item, the fifth a code its item lacks, and the last one sits
	// in row 5.
	State.Buffs = {Buff(ItemTestData::Amulet, 4100, NowWorld + 60.25), Buff(SixRowAmulet, 4100, NowWorld + 2.0, 2),
		Buff(ItemTestData::Amulet, 4100, NowWorld), Buff(9999, 4100, NowWorld + 5.0),
		Buff(ItemTestData::Amulet, 4999, NowWorld + 5.0), Buff(SixRowAmulet, 4150, NowWorld + 5.0, 6)};

	// The text names the row, not the code: 4100 is row 0 of item 7500 but row 1 of item 7900.
	// Members already in the stats text stay in front.
	const std::string Written = WriteItemStateJson(State, R"({"m":1,"k":{"3001":2}})", NowWorld, NowUnix, Catalog);
	EXPECT_EQ(Written,
		R"({"m":1,"k":{"3001":2},"item_state":{"v":1,"bag_until":1700003600,"ready_ms":1700000001500,"buffs":[)"
		R"({"item":7500,"effect":0,"until_ms":1700000060250},{"item":7900,"effect":1,"until_ms":1700000002000}]}})")
		<< "buffs over, of unknown items or codes, and beyond the row index a load accepts are left out";

	// Read back 10 s later by a zone whose world clock stands at 20.
	FVormekItemState Read;
	ASSERT_TRUE(ReadItemStateJson(Read, Written, 20.0, NowUnix + 10, Catalog));
	EXPECT_EQ(Read.BagUntilUnix, NowUnix + 3600);
	EXPECT_DOUBLE_EQ(Read.ItemReadyAt, 20.0) << "a cooldown already over is ready now";
	ASSERT_EQ(Read.Buffs.size(), 1u) << "the two-second buff is over";
	// The text gives 1700000060250 and the reader's clock 1700000010000, so 50.25 s remain from
	// world time 20. Code and values are not in the text and come from the catalog row.
	EXPECT_EQ(Read.Buffs[0], Buff(ItemTestData::Amulet, 4100, 20.0 + 50.25));

	ASSERT_TRUE(ReadItemStateJson(Read, Written, 20.0, NowUnix + 4000, Catalog));
	EXPECT_EQ(Read.BagUntilUnix, 0) << "an expansion already over reads as none";

	// An empty text is a success that resets the output, which still held the state read above.
	EXPECT_TRUE(ReadItemStateJson(Read, "", 0.0, NowUnix, Catalog));
	EXPECT_EQ(Read, FVormekItemState());
	EXPECT_EQ(Read.ItemReadyAt, 0.0);
	EXPECT_TRUE(ReadItemStateJson(Read, R"({"m":1})", 0.0, NowUnix, Catalog));
}

TEST(ItemState, WriterKeepsTheTextWhenItCannotAddTheState)
{
	const FVormekItemCatalog Catalog = MakeCatalog();
	FVormekItemState State;
	EXPECT_EQ(WriteItemStateJson(State, "", NowWorld, NowUnix, Catalog), "");
	// A list has no place for a member, so it comes back as it is.
	EXPECT_EQ(WriteItemStateJson(State, "[1]", NowWorld, NowUnix, Catalog), "[1]");
	// This text has 4038 characters and fits by itself; the 71 characters of an empty state would
	// take it to 4109.
	const std::string Long = "{\"t\":\"" + std::string(4030, 'a') + "\"}";
	// Compared outside the macro, so a failure does not print both long texts.
	EXPECT_TRUE(WriteItemStateJson(State, Long, NowWorld, NowUnix, Catalog) == Long) << "past 4096 characters";
	// An "item_state" of the wrong type is replaced. The default ready time of 0 lies before world
	// time 500 and is written as now, not as a time in the past.
	EXPECT_EQ(WriteItemStateJson(State, R"({"item_state":5})", NowWorld, NowUnix, Catalog),
		R"({"item_state":{"v":1,"bag_until":0,"ready_ms":1700000000000,"buffs":[]}})");
}

TEST(ItemState, ReaderRefusesAnyStateThePlayerCouldNotHaveAndLeavesTheOutput)
{
	const FVormekItemCatalog Catalog = MakeCatalog();
	// A valid buff with exactly its 90 s left. Most cases below change a single part of it, so
	// each refusal has one cause.
	const std::string Amulet = R"({"item":7500,"effect":0,"until_ms":1700000090000})";
	// Head is replaced to test the version and the times. Its default has no "ready_ms", which may
	// be left out.
	auto State = [](const std::string& Buffs, const std::string& Head = R"("v":1,"bag_until":0)")
	{
		return WithItemState("{" + Head + ",\"buffs\":[" + Buffs + "]}");
	};
	const char* const NoBuff =
		"\"buffs\"[0] is not an object with a whole \"item\" id, an \"effect\" row of 0 to 4 and "
		"an \"until_ms\" up to the year 9999";
	// 253402300800 in the cases below is the first second after the year 9999.
	const char* const NoBag = "its \"bag_until\" is not a whole number of Unix seconds up to the year 9999";
	const char* const NoReady = "its \"ready_ms\" is not a Unix time in milliseconds up to the year 9999";
	const char* const NoList = "its \"buffs\" is not a list of at most 64 buffs";
	// Shape is checked apart from the catalog: row 5 is refused as out of range, while row 1 of
	// the amulet has a valid shape but no effect behind it. The message names the position of the
	// bad buff, so ",5" after a good one is reported as [1].
	const struct
	{
		std::string Text;
		// What the reader says (after "the item state cannot be restored: ").
		const char* Why;
	} Refused[] = {
		{"{", "the stats text is not JSON: missing a name for object member at offset 1"},
		{WithItemState("[]"), "\"item_state\" is not an object"},
		{State("", R"("v":2,"bag_until":0)"), "its \"v\" is not the number 1"},
		{State("", R"("v":"1","bag_until":0)"), "its \"v\" is not the number 1"},
		{State("", R"("v":1)"), NoBag},
		{State("", R"("v":1,"bag_until":1.5)"), NoBag},
		{State("", R"("v":1,"bag_until":-1)"), NoBag},
		{State("", R"("v":1,"bag_until":253402300800)"), NoBag},
		{State("", R"("v":1,"bag_until":0,"ready_ms":-1)"), NoReady},
		{State("", R"("v":1,"bag_until":0,"ready_ms":null)"), NoReady},
		{WithItemState(R"({"v":1,"bag_until":0})"), NoList},
		{WithItemState(R"({"v":1,"bag_until":0,"buffs":{}})"), NoList},
		{State(Str::Replace(Amulet, "7500", "7501")), "\"buffs\"[0] names item 7501, which the item catalog lacks"},
		{State(Str::Replace(Amulet, "7500", "7001")),
			"\"buffs\"[0] names effect row 0 of item 7001, which gives no timed effect there"},
		{State(Str::Replace(Amulet, "7500", "4001")),
			"\"buffs\"[0] names effect row 0 of item 4001, which gives no timed effect there"},
		{State(Str::Replace(Amulet, "\"effect\":0", "\"effect\":1")),
			"\"buffs\"[0] names effect row 1 of item 7500, which gives no timed effect there"},
		{State(Str::Replace(Amulet, "\"effect\":0", "\"effect\":0.5")), NoBuff},
		{State(Str::Replace(Amulet, "\"effect\":0", "\"effect\":5")), NoBuff},
		{State(Str::Replace(Amulet, "\"item\":7500", "\"item\":\"7500\"")), NoBuff},
		{State(Str::Replace(Amulet, ",\"until_ms\":1700000090000", "")), NoBuff},
		// 91.001 s left of a 90-second amulet: more than its duration and the second of slack.
		{State(Str::Replace(Amulet, "1700000090000", "1700000091001")),
			"\"buffs\"[0] of item 7500 runs 91.001 s more, longer than the 90 s the item gives"},
		{State("5"), NoBuff},
		{State(Amulet + ",5"),
			"\"buffs\"[1] is not an object with a whole \"item\" id, an \"effect\" row of 0 to 4 "
			"and an \"until_ms\" up to the year 9999"},
	};
	for (const auto& Case : Refused)
	{
		FVormekItemState Out;
		// A value other than the default, so a reader that reset the output before refusing would
		// be noticed.
		Out.BagUntilUnix = 77;
		std::string Why;
		EXPECT_FALSE(ReadItemStateJson(Out, Case.Text, NowWorld, NowUnix, Catalog, &Why)) << Case.Text;
		EXPECT_EQ(Out.BagUntilUnix, 77) << Case.Text;
		EXPECT_EQ(Why, Case.Why) << Case.Text;
	}

	// These buffs ended long before NowUnix and are valid to read, which leaves their number as
	// the only reason to refuse. The limit applies to the buffs listed, not to those kept.
	auto PastBuffs = [&](int32 Count)
	{
		std::string Buffs;
		for (int32 Index = 0; Index < Count; ++Index)
		{
			Buffs += Index ? "," : "";
			Buffs += Str::Replace(Amulet, "1700000090000", "1600000000000");
		}
		return State(Buffs);
	};
	FVormekItemState Out;
	EXPECT_FALSE(ReadItemStateJson(Out, PastBuffs(65), NowWorld, NowUnix, Catalog)) << "65 buffs";
	ASSERT_TRUE(ReadItemStateJson(Out, PastBuffs(64), NowWorld, NowUnix, Catalog));
	EXPECT_TRUE(Out.Buffs.empty()) << "64 buffs long over are dropped";

	ASSERT_TRUE(ReadItemStateJson(
		Out, State(Str::Replace(Amulet, "1700000090000", "1700000091000")), NowWorld, NowUnix, Catalog));
	ASSERT_EQ(Out.Buffs.size(), 1u) << "the second of slack is allowed";
	// The extra second is kept, not cut back to the 90 s of the item; one more millisecond was
	// refused above.
	EXPECT_DOUBLE_EQ(Out.Buffs[0].Until, NowWorld + 91.0);
}
