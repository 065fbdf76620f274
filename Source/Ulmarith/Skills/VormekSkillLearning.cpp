/*
 * Decides whether a character may learn the next level of a skill, records what it has learned,
 * and moves those levels in and out of the character's state JSON. The check only reads the book;
 * TryLearnSkill runs it first and changes the book only when it passes. Spent points are not
 * stored but summed from the learned levels, one point per level. Loading puts the stored levels
 * through the current catalog, tribe, job and point total again, so a change in any of them can
 * drop levels at the next read.
 */
#include "Skills/VormekSkillLearning.h"

#include "Framework/VormekStrictJson.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkills.h"

#include "Core/Format.h"
#include "Core/MathUtility.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int64 MaxInt32 = std::numeric_limits<int32>::max();

// Sums are gathered in 64 bits and clamped here, so a total beyond the int32 range ends at its
// limit instead of wrapping to the other sign.
int32 SaturatedSum(int64 Sum)
{
	return int32(std::clamp<int64>(Sum, std::numeric_limits<int32>::min(), MaxInt32));
}

// Refusal of a prerequisite that is not learned far enough; false when it is met.
bool RefuseMissingNeed(const FVormekSkillBook& Book, const FVormekSkillCatalog& Catalog, int32 NeedSkillId,
	int32 NeedLevel, std::string& Message)
{
	// Id 0 means the skill has no such prerequisite. A skill that is not in the book counts as
	// level 0.
	if (NeedSkillId == 0 || Book.GetSkillLevel(NeedSkillId) >= NeedLevel)
	{
		return false;
	}
	const FVormekSkillDef* Need = Catalog.FindSkill(NeedSkillId);
	Message = Printf("Precisa de %s nivel %d", Need ? Need->Name : std::string("outra skill"), NeedLevel);
	return true;
}
} // namespace

bool VormekSkills::CheckSkillLearnable(const FVormekSkillBook& Book, const FVormekSkillCatalog& Catalog, int32 Tribe,
	int32 Level, int32 SkillId, std::string& Message, const FVormekJob& Job, const FVormekSkillJobCatalog* JobCatalog)
{
	Message.clear();
	const FVormekSkillDef* Skill = Catalog.FindSkill(SkillId);
	// A tribe outside 0..7 has bit 0, so it matches no mask and is refused here.
	if (!Skill || (Skill->Tribes & VormekSkillJobs::GetTribeBit(Tribe)) == 0)
	{
		Message = "Sua tribo nao aprende essa skill";
		return false;
	}
	if (Skill->ReqClass != 0)
	{
		Message = "Skill de deus: pede Trimurti e pontos de deus (ainda nao no jogo)";
		return false;
	}
	if (JobCatalog && JobCatalog->HasClassForTribe(Tribe) && !JobCatalog->IsSkillOfJob(Tribe, Job, SkillId))
	{
		Message = "Essa skill e de outro job";
		return false;
	}
	const int32 Learned = Book.GetSkillLevel(SkillId);
	// The learned level doubles as the index of the next one: with 3 levels, Learned 2 reads
	// Levels[2], and Learned 3 is already the maximum.
	if (Learned < 0 || size_t(Learned) >= Skill->Levels.size())
	{
		Message = "Essa skill ja esta no nivel maximo";
		return false;
	}
	const int32 Required = Skill->Levels[size_t(Learned)].Req;
	if (Level < Required)
	{
		Message = Printf("Precisa do nivel %d", Required);
		return false;
	}
	if (RefuseMissingNeed(Book, Catalog, Skill->NeedsSkillId, Skill->NeedsLevel, Message) ||
		RefuseMissingNeed(Book, Catalog, Skill->Needs2SkillId, Skill->Needs2Level, Message))
	{
		return false;
	}
	// The subtraction runs in 64 bits because the spent sum may sit at an int32 limit. Exactly one
	// free point is enough.
	if (int64(VormekSkillJobs::GetTotalSkillPoints(Job.Class1, Level)) - Book.GetSpentPoints() <= 0)
	{
		Message = "Sem pontos de skill";
		return false;
	}
	return true;
}

int32 FVormekSkillBook::GetSkillLevel(int32 SkillId) const
{
	const auto Found = std::find_if(
		Learned.begin(), Learned.end(), [SkillId](const FVormekLearnedSkill& Entry) { return Entry.Id == SkillId; });
	return Found == Learned.end() ? 0 : Found->Level;
}

int32 FVormekSkillBook::GetSpentPoints() const
{
	int64 Sum = 0;
	for (const FVormekLearnedSkill& Entry : Learned)
	{
		Sum += Entry.Level;
	}
	return SaturatedSum(Sum);
}

bool FVormekSkillBook::TryLearnSkill(const FVormekSkillCatalog& Catalog, int32 Tribe, int32 Level, int32 SkillId,
	std::string& Message, const FVormekJob& Job, const FVormekSkillJobCatalog* JobCatalog)
{
	if (!VormekSkills::CheckSkillLearnable(*this, Catalog, Tribe, Level, SkillId, Message, Job, JobCatalog))
	{
		return false;
	}
	const auto Found = std::find_if(
		Learned.begin(), Learned.end(), [SkillId](const FVormekLearnedSkill& Entry) { return Entry.Id == SkillId; });
	if (Found == Learned.end())
	{
		Learned.push_back({SkillId, 1});
	}
	else
	{
		// The check has already shown that a further level exists, so the increment stays within
		// the skill's levels.
		++Found->Level;
	}
	return true;
}

// A negative Function matches rows of any function. Only rows without a duration add to the sum.
int32 FVormekSkillBook::SumPassiveEffect(const FVormekSkillCatalog& Catalog, int32 Code, int32 Function) const
{
	int64 Sum = 0;
	for (const FVormekLearnedSkill& Entry : Learned)
	{
		const FVormekSkillDef* Skill = Catalog.FindSkill(Entry.Id);
		if (!Skill || !Skill->bPassive || Entry.Level < 1 || size_t(Entry.Level) > Skill->Levels.size())
		{
			continue;
		}
		// Only the learned level's rows count: a higher level replaces the rows of the lower ones.
		const FVormekSkillLevelDef& LevelDef = Skill->Levels[size_t(Entry.Level) - 1];
		for (size_t Row = 0; Row < LevelDef.Effects.size(); ++Row)
		{
			if (LevelDef.Effects[Row].Code == Code && LevelDef.GetDurationMs(Row) == 0 &&
				(Function < 0 || LevelDef.GetFunction(Row) == Function))
			{
				Sum += LevelDef.Effects[Row].Value;
			}
		}
	}
	return SaturatedSum(Sum);
}

// Starts from the existing state so that its other fields survive; only "k" is replaced. Text that
// does not parse as an object is dropped and a new one begun. Out is written last, after StateJson
// has been read.
std::string& FVormekSkillBook::WriteStateJson(std::string& Out, const std::string& StateJson) const
{
	std::shared_ptr<FJsonObject> State;
	if (!ParseStrictJsonObject(StateJson, State))
	{
		State = std::make_shared<FJsonObject>();
	}
	auto Skills = std::make_shared<FJsonObject>();
	for (const FVormekLearnedSkill& Entry : Learned)
	{
		Skills->SetNumberField(Printf("%d", Entry.Id), Entry.Level);
	}
	State->SetObjectField("k", std::move(Skills));
	Out = FJsonSerializer::Serialize(*State);
	return Out;
}

void FVormekSkillBook::ReadStateJson(const std::string& StateJson, const FVormekSkillCatalog& Catalog, int32 Tribe,
	int32 Level, const FVormekJob& Job, const FVormekSkillJobCatalog* JobCatalog)
{
	// The book is emptied before parsing, so unreadable state or a missing "k" leaves no skills
	// learned.
	Learned.clear();
	std::shared_ptr<FJsonObject> State;
	const std::shared_ptr<FJsonObject>* Stored = nullptr;
	if (!ParseStrictJsonObject(StateJson, State) || !State->TryGetObjectField("k", Stored) || !*Stored)
	{
		return;
	}

	const int32 TribeBit = VormekSkillJobs::GetTribeBit(Tribe);
	const bool bJobTreeRule = JobCatalog && JobCatalog->HasClassForTribe(Tribe);
	int64 Spent = 0;
	for (const auto& [Key, Value] : (*Stored)->GetValues())
	{
		const int32 SkillId = Str::Atoi(Key);
		const FVormekSkillDef* Skill = Catalog.FindSkill(SkillId);
		double Number = 0.0;
		if (!Skill || !Value || !Value->TryGetNumber(Number))
		{
			continue;
		}
		// A stored level above the catalog's is lowered to the last one: 12 for a skill with 10
		// levels becomes 10, and only 10 points count as spent.
		const int32 SkillLevel = int32(std::min<int64>(FMath::TruncToInt(Number), int64(Skill->Levels.size())));
		// Character level and prerequisites are not tested again here; the level matters only for
		// the point total below.
		if ((Skill->Tribes & TribeBit) == 0 || Skill->ReqClass != 0 || SkillLevel < 1 ||
			(bJobTreeRule && !JobCatalog->IsSkillOfJob(Tribe, Job, SkillId)))
		{
			continue;
		}
		Learned.push_back({SkillId, SkillLevel});
		Spent += SkillLevel;
	}
	// More levels than the character's points allow: refund them all.
	if (Spent > VormekSkillJobs::GetTotalSkillPoints(Job.Class1, Level))
	{
		Learned.clear();
	}
}
