// The rule catalogs that ship under Content/Rules, read by the game's own readers. The built-in
// cases check their numbers; this guard keeps later edits honest: every file must load without a
// warning or an error, no piece may be dropped silently by a reader, and no id may name
// something that does not exist.

#include "VormekProgression.h"
#include "VormekSkillDefense.h"
#include "VormekSkills.h"

#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
struct FProblemLog : FOutputDevice
{
	std::vector<std::string> Lines;
	FProblemLog() { GLog->AddOutputDevice(this); }
	~FProblemLog() override { GLog->RemoveOutputDevice(this); }
	void Serialize(const std::string& Message, ELogVerbosity Verbosity, const std::string&) override
	{
		if (Verbosity <= ELogVerbosity::Warning)
		{
			Lines.push_back(Message);
		}
	}
};

std::string ReadRule(const char* Name)
{
	std::string Text;
	EXPECT_TRUE(FFileHelper::LoadFileToString(Text, FPaths::Combine(FPaths::ProjectContentDir(), "Rules", Name)))
		<< Name;
	return Text;
}

// The document as plain JSON, to compare what was written with what a reader kept.
std::shared_ptr<FJsonObject> ReadRaw(const std::string& Text)
{
	std::shared_ptr<FJsonObject> Root;
	EXPECT_TRUE(FJsonSerializer::Deserialize(Text, Root) && Root);
	return Root ? Root : std::make_shared<FJsonObject>();
}

const FJsonObject& Object(const FJsonObject& Parent, const char* Name)
{
	static const FJsonObject Empty;
	const std::shared_ptr<FJsonObject>* Found = nullptr;
	return Parent.TryGetObjectField(Name, Found) && *Found ? **Found : Empty;
}

const FJsonValueArray& Array(const FJsonObject& Parent, const char* Name)
{
	static const FJsonValueArray Empty;
	const FJsonValueArray* Found = nullptr;
	return Parent.TryGetArrayField(Name, Found) ? *Found : Empty;
}

const FJsonObject& Object(const std::shared_ptr<FJsonValue>& Value)
{
	static const FJsonObject Empty;
	const std::shared_ptr<FJsonObject>* Found = nullptr;
	return Value && Value->TryGetObject(Found) && *Found ? **Found : Empty;
}

// Ids written as object keys must be plain decimals, so two keys never name one id.
void ExpectCanonicalKeys(const FJsonObject& Members, const char* What)
{
	for (const auto& [Key, Value] : Members.GetValues())
	{
		EXPECT_EQ(Key, std::to_string(Str::Atoi(Key))) << What << " key " << Key;
	}
}

void CheckSkills(const FVormekSkillCatalog& Skills, const FJsonObject& Raw)
{
	const FJsonObject& RawSkills = Object(Raw, "skills");
	ExpectCanonicalKeys(RawSkills, "skill");
	EXPECT_EQ(Skills.Skills.size(), size_t(RawSkills.Num())) << "skills kept";
	for (const auto& [Key, Value] : RawSkills.GetValues())
	{
		const int32 Id = Str::Atoi(Key);
		const FVormekSkillDef* Skill = Skills.FindSkill(Id);
		if (!Skill)
		{
			ADD_FAILURE() << "skill " << Id << " was not kept";
			continue;
		}
		const FJsonObject& RawSkill = Object(Value);
		const FJsonValueArray& RawLevels = Array(RawSkill, "levels");
		for (size_t Level = 0; Level < RawLevels.size() && Level < Skill->Levels.size(); ++Level)
		{
			EXPECT_EQ(Skill->Levels[Level].Effects.size(), Array(Object(RawLevels[Level]), "effects").size())
				<< "skill " << Id << " level " << Level + 1 << " dropped an effect row";
		}
		for (const char* Needs : {"needs", "needs2"})
		{
			if (RawSkill.HasField(Needs))
			{
				EXPECT_EQ(Array(RawSkill, Needs).size(), 2U) << "skill " << Id << " " << Needs << " is ignored";
			}
		}
		for (const int32 Needed : {Skill->NeedsSkillId, Skill->Needs2SkillId})
		{
			EXPECT_TRUE(Needed == 0 || Skills.FindSkill(Needed)) << "skill " << Id << " needs missing skill " << Needed;
		}
		for (const FVormekSkillLevelDef& Level : Skill->Levels)
		{
			for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
			{
				// A combo row names the skill that must come before in its effect function.
				if (Level.Effects[Row].Code == 3020)
				{
					EXPECT_TRUE(Skills.FindSkill(Level.GetFunction(Row)))
						<< "skill " << Id << " combos after missing skill " << Level.GetFunction(Row);
				}
			}
		}
	}
}
} // namespace

TEST(ShippedContent, EveryCatalogLoadsCleanlyAndNamesOnlyWhatExists)
{
	FProblemLog Log;

	// As play reads them: the process-wide tables (each logs its one line when it refuses)...
	VormekSkills::GetSkillCatalog();
	VormekSkillDefense::GetSkillDefenseTable();
	FVormekLevelTable::Get();

	// ...and read again into tables of our own, whatever another test in this process loaded.
	const std::string SkillsText = ReadRule("Skills.json");
	FVormekSkillCatalog Skills;
	ASSERT_TRUE(VormekSkills::ParseSkillCatalog(Skills, SkillsText)) << "Skills.json";
	FVormekSkillDefenseTable Defense;
	ASSERT_TRUE(VormekSkillDefense::ParseSkillDefenseTable(Defense, ReadRule("SkillDefense.json"))) << "SkillDefense.json";
	FVormekLevelTable Levels;
	ASSERT_TRUE(Levels.ParseJson(ReadRule("LevelUp.json"))) << "LevelUp.json";

	EXPECT_EQ(Log.Lines, std::vector<std::string>()) << "the readers complained";

	// Restored characters keep their level only up to the top of the table.
	EXPECT_GE(Levels.Prana.size() + 1, 120U) << "LevelUp.json must reach level 120";
	CheckSkills(Skills, *ReadRaw(SkillsText));
}
