#include "Skills/VormekSkills.h"

#include "Core/Format.h"
#include "Json/JsonSerializer.h"

#include <benchmark/benchmark.h>

namespace
{
// 2,000 skills of 10 levels, each level with every scalar key and four effect rows (one timed)
// with their effect functions: about the shape of the shipped catalog, ten times over.
std::string MakeSkillDocument(int32 SkillCount, int32 LevelCount)
{
	std::string Text = "{\"skills\":{";
	for (int32 Skill = 0; Skill < SkillCount; ++Skill)
	{
		Text += Printf("%s\"%d\":{\"name\":\"SKILL %d\",\"icon\":\"skill_%d\",\"tribes\":%d,\"target\":%d,"
					   "\"weapon\":%d,\"needs\":[%d,%d],\"needs2\":[0,0],\"req_class\":0,\"passive\":%s,\"levels\":[",
			Skill ? "," : "", 3000 + Skill, Skill, Skill, 1 << (Skill % 8), Skill % 3 ? 4 : 1, Skill % 5 ? 0 : 64,
			Skill ? 2999 + Skill : 0, Skill % 4, Skill % 7 ? "false" : "true");
		for (int32 Level = 1; Level <= LevelCount; ++Level)
		{
			Text += Printf("%s{\"req\":%d,\"tp\":%d,\"hp\":0,\"cd\":%d,\"range\":%d,\"area\":0,\"ready\":250,"
						   "\"casting\":500,\"apply\":300,\"effects\":[[4100,%d,%d],[1,%d,%d],[3040,%d,0],"
						   "[2010,%d,0,%d]],\"effect_functions\":[1,0,0,0]}",
				Level > 1 ? "," : "", Level * 3, 5 + Level * 2, 1000 + Level * 100, Level % 2 ? -1 : 8, 10 + Level,
				20 + Level, Level * 4, Level * 6, 1 + Level % 3, 10 + Level, 1000 + Level * 200);
		}
		Text += "]}";
	}
	return Text + "}}";
}
} // namespace

static void BM_ParseSkillCatalog(benchmark::State& State)
{
	const std::string Text = MakeSkillDocument(2000, 10);
	for (auto _ : State)
	{
		FVormekSkillCatalog Catalog;
		const bool bParsed = VormekSkills::ParseSkillCatalog(Catalog, Text);
		benchmark::DoNotOptimize(bParsed);
		if (!bParsed || Catalog.Skills.size() != 2000)
		{
			State.SkipWithError("the generated catalog was refused");
			break;
		}
	}
	State.SetBytesProcessed(int64(State.iterations()) * int64(Text.size()));
	State.counters["bytes"] = double(Text.size());
}
BENCHMARK(BM_ParseSkillCatalog)->Unit(benchmark::kMillisecond);

// The engine's JSON object model read of the same text alone, to show what the reader adds.
static void BM_ParseSkillCatalogJsonOnly(benchmark::State& State)
{
	const std::string Text = MakeSkillDocument(2000, 10);
	for (auto _ : State)
	{
		std::shared_ptr<FJsonObject> Object;
		benchmark::DoNotOptimize(FJsonSerializer::Deserialize(Text, Object));
	}
	State.SetBytesProcessed(int64(State.iterations()) * int64(Text.size()));
}
BENCHMARK(BM_ParseSkillCatalogJsonOnly)->Unit(benchmark::kMillisecond);
