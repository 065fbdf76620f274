/*
 * Times the character codec in both directions on one large, fixed character. The decoder's input
 * is made by the encoder itself, with a few identity fields put in front, so both benchmarks work
 * on the same content. The character and the answer are built before the timed loops, which leaves
 * only the codec calls inside them.
 */
#include "Backend/VormekCharacterStateCodec.h"

#include "Core/Format.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
// A full character: 200 entries (an expanded bag, 16 worn items with properties of their own,
// 136 storage places) and a stats object with skills, quests, job and item state.
FVormekCharacterSaveRequest MakeFullCharacter()
{
	FVormekCharacterSaveRequest State;
	State.ZoneId = 2;
	State.X = 31250.75;
	State.Y = -18420.5;
	State.Z = 412.25;
	State.Yaw = 137.5;
	State.Level = 120;
	// This is 2^53 + 1, which a double cannot hold: passing through one would turn it into
	// 9007199254740992.
	State.Prana = 9007199254740993;
	State.Gold = 123456789012;
	State.Health = 4821;
	std::string Skills;
	for (int32 Skill = 0; Skill < 40; ++Skill)
	{
		// The comma goes before each entry but the first, so the list needs no trimming. The last
		// entry, for Skill 39, is "3040":10.
		Skills += Printf("%s\"%d\":%d", Skill ? "," : "", 3001 + Skill, 1 + Skill % 10);
	}
	State.StatsJson = Printf(R"({"m":120,"n":80,"h":96,"s":40,"p":3,"face":2,"hair":4,"k":{%s},)"
							 R"("q":{"6":[-1,0],"31":[2,1],"35":[1,0]},"j":[2,1],"sg":250000,"ash":"Lotus",)"
							 R"("item_state":{"v":1,"bag_until":1893456000,"ready_ms":1700000001500,)"
							 R"("buffs":[{"item":7014,"effect":0,"until_ms":1700000090000}]}})",
		Skills);
	// Slots start again at 0 in each of the three groups, so the leading 0, 1 or 2 keeps equal
	// slot numbers apart. Together they make 48 + 16 + 136 = 200 entries.
	for (int32 Slot = 0; Slot < 48; ++Slot)
	{
		State.Inventory.push_back({0, Slot, 5000 + Slot, 1 + Slot % 20, "{}"});
	}
	for (int32 Slot = 0; Slot < 16; ++Slot)
	{
		State.Inventory.push_back(
			{1, Slot, 4000 + Slot, 1, Printf(R"({"durability":%d,"refine":%d})", 5000 + Slot, Slot % 5)});
	}
	for (int32 Slot = 0; Slot < 136; ++Slot)
	{
		State.Inventory.push_back({2, Slot, 6000 + Slot, 1 + Slot % 50, "{}"});
	}
	return State;
}

// The save body as a load answer: the id in front, as the persistence API adds it.
std::string MakeLoadAnswer(const FVormekCharacterSaveRequest& State)
{
	std::string Body;
	EncodeCharacterSnapshot(State, Body);
	// substr(1) drops the body's opening brace, which the new head supplies. The body must
	// therefore start with "{" and hold at least one field, or the comma before it would be left
	// dangling.
	return "{\"characterId\":77,\"classId\":3,\"name\":\"Deva02\"," + Body.substr(1);
}
} // namespace

static void BM_EncodeCharacterSnapshot(benchmark::State& BenchState)
{
	const FVormekCharacterSaveRequest Character = MakeFullCharacter();
	std::string Body;
	for (auto _ : BenchState)
	{
		benchmark::DoNotOptimize(EncodeCharacterSnapshot(Character, Body));
	}
	// Each pass encodes the same character, so the size left by the last one stands for them all.
	BenchState.SetBytesProcessed(int64(BenchState.iterations()) * int64(Body.size()));
	BenchState.counters["body_bytes"] = double(Body.size());
}
BENCHMARK(BM_EncodeCharacterSnapshot);

static void BM_DecodeCharacterSnapshot(benchmark::State& BenchState)
{
	const std::string Answer = MakeLoadAnswer(MakeFullCharacter());
	FVormekCharacterSaveRequest Loaded;
	std::string Error;
	for (auto _ : BenchState)
	{
		// The id matches the characterId that MakeLoadAnswer writes; change the two together.
		benchmark::DoNotOptimize(DecodeCharacterSnapshot(77, Answer, Loaded, Error));
	}
	// Error is looked at after the loop, which keeps the test out of the measured time.
	if (!Error.empty())
	{
		BenchState.SkipWithError(Error.c_str());
	}
	BenchState.SetBytesProcessed(int64(BenchState.iterations()) * int64(Answer.size()));
}
BENCHMARK(BM_DecodeCharacterSnapshot);
