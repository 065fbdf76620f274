/*
 * Loads the skill catalog from JSON and answers questions about it: what kind of skill a
 * definition is, how much it heals or hits, which statuses it leaves and how an effect row reads
 * to the player. Parsing fills three parallel lists per level (effects, durations, functions), and
 * the later lookups rely on one index meaning the same row in all three. The kind tests judge a
 * skill by its target and its first level's rows, while amounts come from whichever level is
 * passed in. The functions that roll chances draw from the caller's random stream, so the order of
 * their draws is part of their result.
 */
#include "Skills/VormekSkills.h"
#include "Framework/VormekProcessTables.h"

#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/MathUtility.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace
{
// HasLevelOneEffect compares the function only when it is 0 or more, so this value matches every
// row.
constexpr int32 AnyFunction = -1;
constexpr int64 MaxInt32 = std::numeric_limits<int32>::max();

// What a read noticed without refusing the catalog: numbers too large for their field, which would
// otherwise read as 0 (or keep the field's default) without a word.
struct FReadNotes
{
	// The skill's key as written in the JSON, which lets a note name the entry even when the key
	// is not a plain number.
	std::string Skill;
	// Null when the caller wants no notes; they are then dropped.
	std::vector<std::string>* Lines = nullptr;

	void OutOfRange(const char* Field, double Number)
	{
		if (Lines)
		{
			Lines->push_back(Printf(
				"skill %s: \"%s\" is %g, outside the whole numbers it may hold", QuoteForLog(Skill), Field, Number));
		}
	}
};

// A JSON number truncated toward zero; anything that does not read as a number gives 0.
int32 TruncatedNumber(const std::shared_ptr<FJsonValue>& Value, FReadNotes& Notes, const char* Field)
{
	double Number = 0.0;
	if (!Value || !Value->TryGetNumber(Number))
	{
		return 0;
	}
	// The bounds are one wider than int32 and exclusive because the fraction is cut off
	// afterwards: 2147483647.9 still fits, 2147483648 does not. The negated form also catches NaN,
	// which fails both comparisons.
	if (!(Number > double(std::numeric_limits<int32>::min()) - 1.0 && Number < double(MaxInt32) + 1.0))
	{
		Notes.OutOfRange(Field, Number);
	}
	return FMath::TruncToInt(Number);
}

// An integer field; a number that does not fit leaves the field as it was, and is noted.
void ReadInt(const FJsonObject& Object, const char* Name, int32& Out, FReadNotes& Notes)
{
	if (Object.TryGetNumberField(Name, Out))
	{
		return;
	}
	double Number = 0.0;
	const std::shared_ptr<FJsonValue> Field = Object.TryGetField(Name);
	// Only a real JSON number is noted. A missing field or one of another type leaves the default
	// without a note.
	if (Field && Field->Type == EJson::Number && Field->TryGetNumber(Number))
	{
		Notes.OutOfRange(Name, Number);
	}
}

// "needs" and "needs2": exactly [skill id, level], else no prerequisite.
void ReadNeeds(const FJsonObject& Object, const char* Name, int32& OutSkillId, int32& OutLevel, FReadNotes& Notes)
{
	const FJsonValueArray* Pair = nullptr;
	if (Object.TryGetArrayField(Name, Pair) && Pair->size() == 2)
	{
		OutSkillId = TruncatedNumber((*Pair)[0], Notes, Name);
		OutLevel = TruncatedNumber((*Pair)[1], Notes, Name);
	}
}

// Reads one level's numbers and effect rows. False makes the whole catalog fail, so it is kept for
// function lists that cannot be matched to their effects; a malformed effect row is merely
// skipped.
bool ReadLevel(const FJsonObject& Object, FVormekSkillLevelDef& Level, FReadNotes& Notes)
{
	ReadInt(Object, "req", Level.Req, Notes);
	ReadInt(Object, "tp", Level.Tp, Notes);
	ReadInt(Object, "hp", Level.Hp, Notes);
	ReadInt(Object, "cd", Level.Cd, Notes);
	ReadInt(Object, "range", Level.Range, Notes);
	ReadInt(Object, "area", Level.Area, Notes);
	ReadInt(Object, "ready", Level.Ready, Notes);
	ReadInt(Object, "casting", Level.Casting, Notes);
	ReadInt(Object, "apply", Level.Apply, Notes);

	const FJsonValueArray* Functions = nullptr;
	const bool bHasFunctions = Object.TryGetArrayField("effect_functions", Functions);
	const FJsonValueArray* Effects = nullptr;
	if (!Object.TryGetArrayField("effects", Effects))
	{
		// Functions without effects have nothing to belong to, so only an absent or empty list is
		// accepted.
		return !bHasFunctions || Functions->empty();
	}
	// Functions are paired with effects by position, so lists of different lengths cannot be
	// matched.
	if (bHasFunctions && Functions->size() != Effects->size())
	{
		return false;
	}
	Level.Effects.reserve(Effects->size());
	Level.DurationsMs.reserve(Effects->size());
	Level.Functions.reserve(Effects->size());
	for (size_t Index = 0; Index < Effects->size(); ++Index)
	{
		const FJsonValueArray* Row = nullptr;
		const std::shared_ptr<FJsonValue>& Element = (*Effects)[Index];
		if (!Element || !Element->TryGetArray(Row) || (Row->size() != 3 && Row->size() != 4))
		{
			// A malformed row goes with its duration and function, so the others stay aligned.
			continue;
		}
		int32 Function = 0;
		if (bHasFunctions)
		{
			const std::shared_ptr<FJsonValue>& FunctionValue = (*Functions)[Index];
			if (!FunctionValue || FunctionValue->Type != EJson::Number)
			{
				return false;
			}
			Function = TruncatedNumber(FunctionValue, Notes, "effect_functions");
		}
		Level.Effects.push_back({TruncatedNumber((*Row)[0], Notes, "effects"),
			TruncatedNumber((*Row)[1], Notes, "effects"), TruncatedNumber((*Row)[2], Notes, "effects")});
		// The fourth number is an optional duration in milliseconds. Three-number rows get 0, and
		// negative durations are raised to 0, so both count as instant.
		Level.DurationsMs.push_back(Row->size() == 4 ? std::max(TruncatedNumber((*Row)[3], Notes, "effects"), 0) : 0);
		// All three lists grow together, once per accepted row, which keeps their indexes aligned
		// after a skipped row.
		Level.Functions.push_back(Function);
	}
	return true;
}

// Only a non-empty "levels" array is required; other fields keep their defaults when absent. One
// level that is not an object, or that ReadLevel refuses, refuses the skill and with it the
// catalog.
bool ReadSkill(const FJsonObject& Object, FVormekSkillDef& Skill, FReadNotes& Notes)
{
	const FJsonValueArray* Levels = nullptr;
	if (!Object.TryGetArrayField("levels", Levels) || Levels->empty())
	{
		return false;
	}
	Object.TryGetStringField("name", Skill.Name);
	Object.TryGetStringField("icon", Skill.Icon);
	ReadInt(Object, "tribes", Skill.Tribes, Notes);
	ReadInt(Object, "target", Skill.Target, Notes);
	ReadInt(Object, "weapon", Skill.Weapon, Notes);
	ReadInt(Object, "req_class", Skill.ReqClass, Notes);
	Object.TryGetBoolField("passive", Skill.bPassive);
	ReadNeeds(Object, "needs", Skill.NeedsSkillId, Skill.NeedsLevel, Notes);
	ReadNeeds(Object, "needs2", Skill.Needs2SkillId, Skill.Needs2Level, Notes);

	Skill.Levels.reserve(Levels->size());
	for (const std::shared_ptr<FJsonValue>& LevelValue : *Levels)
	{
		const std::shared_ptr<FJsonObject>* LevelObject = nullptr;
		if (!LevelValue || !LevelValue->TryGetObject(LevelObject) || !*LevelObject)
		{
			return false;
		}
		FVormekSkillLevelDef& Level = Skill.Levels.emplace_back();
		if (!ReadLevel(**LevelObject, Level, Notes))
		{
			return false;
		}
	}

	Skill.bBarana = false;
	// The flag is worked out once at load from the first level: target 1 or 2 and a timed 2241 row
	// of any value.
	if (Skill.Target == 1 || Skill.Target == 2)
	{
		const FVormekSkillLevelDef& First = Skill.Levels.front();
		for (size_t Row = 0; Row < First.Effects.size(); ++Row)
		{
			Skill.bBarana = Skill.bBarana || (First.Effects[Row].Code == 2241 && First.GetDurationMs(Row) >= 1);
		}
	}
	return true;
}

bool TargetIs(const FVormekSkillDef& Skill, std::initializer_list<int32> Targets)
{
	return std::find(Targets.begin(), Targets.end(), Skill.Target) != Targets.end();
}

// A row of the first level with that code, timed or instant, at any function and value.
bool HasAnyRow(const FVormekSkillDef& Skill, int32 Code, bool bTimed)
{
	return VormekSkills::HasLevelOneEffect(Skill.Levels, Code, AnyFunction, bTimed, false);
}

bool HasRow(const FVormekSkillDef& Skill, int32 Code, int32 Function, bool bTimed, bool bPositiveValue)
{
	return VormekSkills::HasLevelOneEffect(Skill.Levels, Code, Function, bTimed, bPositiveValue);
}

// Names for the two bool arguments of the row tests, so that a call shows whether it wants a
// duration and whether the value must be at least 1.
constexpr bool Timed = true;
constexpr bool Instant = false;
constexpr bool Positive = true;
constexpr bool AnyValue = false;

// 3040 is the hit-count row read by GetHitCount, so a skill whose only such row is a hit count
// still passes as dealing damage.
bool IsDamageCode(int32 Code)
{
	return (Code >= 1 && Code <= 99) || Code == 3040 || Code == 4100;
}

// Duration is not looked at: a timed row with a damage code counts as much as an instant one.
bool FirstLevelHasDamageRow(const FVormekSkillDef& Skill)
{
	return !Skill.Levels.empty() &&
		std::any_of(Skill.Levels.front().Effects.begin(), Skill.Levels.front().Effects.end(),
			[](const FVormekEffectRow& Row) { return IsDamageCode(Row.Code); });
}

// Status kinds 0 to 3: control, damage over time, slow, damage reduction.
bool IsHostileStatusCode(int32 Code)
{
	return Code == 2000 || Code == 2010 || Code == 2020 || (Code >= 1 && Code <= 99) || Code == 4441 || Code == 4101;
}

std::string ValueText(const FVormekEffectRow& Row)
{
	// A range is shown only when the second value is larger: 10 and 20 give "10-20", 10 and 0 give
	// "10".
	return Row.Value < Row.Value2 ? Printf("%d-%d", Row.Value, Row.Value2) : Printf("%d", Row.Value);
}
} // namespace

const FVormekSkillDef* FVormekSkillCatalog::FindSkill(int32 SkillId) const
{
	const auto Found = Skills.find(SkillId);
	// The pointer leads into the catalog's own table, so it must not be kept after the catalog is
	// replaced or destroyed.
	return Found == Skills.end() ? nullptr : &Found->second;
}

const FVormekSkillCatalog& VormekSkills::GetSkillCatalog()
{
	// The unary plus turns the captureless lambda into a plain function pointer. The static is
	// constructed once, even when several threads arrive together.
	static TVormekProcessTable<FVormekSkillCatalog> Catalog(
		+[]
		{
			FVormekSkillCatalog Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/Skills.json");
			std::string Text;
			std::vector<std::string> Notes;
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParseSkillCatalog(Loaded, Text, &Notes))
			{
				UE_LOG(LogTemp, Error, "Vormek skills: invalid or missing %s; no skills to learn", Path);
			}
			// Notes are logged even after a failed parse, because those gathered before the
			// failure may help to find the bad entry.
			for (const std::string& Note : Notes)
			{
				UE_LOG(LogTemp, Error, "Vormek skills: %s: %s", Path, Note);
			}
			return Loaded;
		});
	return Catalog.Get();
}

// One bad skill refuses the whole document. Everything is built in a local table and moved to Out
// at the end, so a failure leaves Out untouched, though OutNotes may already have gained lines.
bool VormekSkills::ParseSkillCatalog(
	FVormekSkillCatalog& Out, const std::string& Json, std::vector<std::string>* OutNotes)
{
	std::shared_ptr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root)
	{
		return false;
	}
	const std::shared_ptr<FJsonObject>* Skills = nullptr;
	if (!Root->TryGetObjectField("skills", Skills) || !*Skills)
	{
		return false;
	}

	FVormekSkillCatalog Table;
	Table.Skills.reserve((*Skills)->GetValues().size());
	for (const auto& [Key, Value] : (*Skills)->GetValues())
	{
		const std::shared_ptr<FJsonObject>* SkillObject = nullptr;
		if (!Value || !Value->TryGetObject(SkillObject) || !*SkillObject)
		{
			return false;
		}
		FVormekSkillDef Skill;
		FReadNotes Notes{Key, OutNotes};
		if (!ReadSkill(**SkillObject, Skill, Notes))
		{
			return false;
		}
		// Keys convert as C's decimal conversion does: "0012" is 12, letters give 0; a later key
		// with the same id replaces the earlier skill.
		Table.Skills.insert_or_assign(Str::Atoi(Key), std::move(Skill));
	}
	Out = std::move(Table);
	return true;
}

// A single row must meet every condition at once; a code on one row and a duration on another do
// not combine. A negative Function accepts any function, and bPositiveValue false accepts any
// value, including 0.
bool VormekSkills::HasLevelOneEffect(
	const std::vector<FVormekSkillLevelDef>& Levels, int32 Code, int32 Function, bool bTimed, bool bPositiveValue)
{
	if (Levels.empty())
	{
		return false;
	}
	const FVormekSkillLevelDef& First = Levels.front();
	for (size_t Row = 0; Row < First.Effects.size(); ++Row)
	{
		const FVormekEffectRow& Effect = First.Effects[Row];
		if (Effect.Code != Code || (Function >= 0 && First.GetFunction(Row) != Function))
		{
			continue;
		}
		// Timed means a duration of at least 1 ms. The comparison works both ways: a row with
		// duration 0 fails a timed search and passes an instant one.
		if ((First.GetDurationMs(Row) >= 1) != bTimed || (bPositiveValue && Effect.Value < 1))
		{
			continue;
		}
		return true;
	}
	return false;
}

// Any function and value will do here, unlike the instant heal, which needs function 0 and a value
// of at least 1.
bool VormekSkills::IsHealOverTimeSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {2}) && HasAnyRow(Skill, 3080, Timed);
}

bool VormekSkills::IsInstantHealSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1, 2, 5}) && HasRow(Skill, 3080, 0, Instant, Positive);
}

// A Karman skill carries the same timed 4330 row, so it is excluded to keep the stance from also
// counting as a plain defense buff.
bool VormekSkills::IsDefenseBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1, 12}) && HasRow(Skill, 4330, 1, Timed, Positive) && !IsKarmanSkill(Skill);
}

bool VormekSkills::IsRegenBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {2, 12}) && HasRow(Skill, 4410, 0, Timed, Positive);
}

// Covers targets 1 and 12, which IsImplementedSupportSkill tells apart: only target 12 counts as
// support there.
bool VormekSkills::IsSpeedBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1, 12}) && HasAnyRow(Skill, 4440, Timed);
}

bool VormekSkills::IsPurifySkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {5}) && HasRow(Skill, 3090, 0, Instant, Positive);
}

// One of the four resistance rows is enough: 4240 for all resistances, or 4150, 4160 and 4170 for
// fire, ice and lightning.
bool VormekSkills::IsResistBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1, 2, 12}) &&
		(HasRow(Skill, 4240, 0, Timed, Positive) || HasRow(Skill, 4150, 0, Timed, Positive) ||
			HasRow(Skill, 4160, 0, Timed, Positive) || HasRow(Skill, 4170, 0, Timed, Positive));
}

bool VormekSkills::IsMaxHpBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {5}) && (HasRow(Skill, 4402, 0, Timed, Positive) || HasRow(Skill, 4400, 0, Timed, Positive));
}

bool VormekSkills::IsTpCostBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {5}) && HasRow(Skill, 3190, 0, Timed, Positive);
}

bool VormekSkills::IsAttackSpeedBuffSkill(const FVormekSkillDef& Skill)
{
	// With a timed 2005 row the same rows make the Ramas stance instead.
	return TargetIs(Skill, {1, 2, 12}) && HasRow(Skill, 4450, 0, Timed, Positive) && !HasAnyRow(Skill, 2005, Timed);
}

bool VormekSkills::IsTpRecoverySkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 3085, 0, Instant, Positive);
}

bool VormekSkills::IsTpRegenBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {2}) && HasRow(Skill, 3085, 0, Timed, Positive);
}

bool VormekSkills::IsAttackFlatBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {5}) && HasRow(Skill, 4270, 0, Timed, Positive);
}

// Any one of the fire, ice and lightning damage rows is enough, but it must carry function 1; the
// same code with function 0 does not match.
bool VormekSkills::IsElemBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) &&
		(HasRow(Skill, 4110, 1, Timed, Positive) || HasRow(Skill, 4120, 1, Timed, Positive) ||
			HasRow(Skill, 4130, 1, Timed, Positive));
}

bool VormekSkills::IsReflectBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1, 2}) && HasRow(Skill, 3120, 1, Timed, Positive);
}

// Karman is excluded here as well, so a stance that also absorbs damage is not counted as an
// absorb buff.
bool VormekSkills::IsAbsorbBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 3130, 0, Timed, Positive) && !IsKarmanSkill(Skill);
}

bool VormekSkills::IsBlockBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {5}) && HasRow(Skill, 2520, 0, Timed, Positive);
}

bool VormekSkills::IsEnergyShieldSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 2500, 0, Instant, Positive);
}

// The row must carry function 100 exactly; a 2530 row with any other function is not recognised.
bool VormekSkills::IsManaShieldSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 2530, 100, Instant, Positive);
}

// The value is ignored because the effect cancels one whole attack rather than an amount.
bool VormekSkills::IsNullifyShieldSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1, 5}) &&
		(HasRow(Skill, 2510, 0, Instant, AnyValue) || HasRow(Skill, 2560, 0, Instant, AnyValue));
}

bool VormekSkills::IsInvulnSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 2230, 0, Timed, AnyValue);
}

// Needs both rows, a timed 4221 that lowers one attribute and a timed 4200 that raises another.
// Either row alone does not make the stance.
bool VormekSkills::IsKatinSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 4221, 0, Timed, Positive) && HasRow(Skill, 4200, 0, Timed, Positive);
}

bool VormekSkills::IsAtmaratiSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 4102, 0, Timed, Positive) && HasRow(Skill, 4403, 0, Timed, Positive);
}

// The pair of a defense gain (4330) and an attack-speed loss (4451) sets this stance apart from a
// plain defense buff. The defense and absorb tests call this one, so a change here shifts their
// answers too.
bool VormekSkills::IsKarmanSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 4330, 1, Timed, Positive) && HasRow(Skill, 4451, 0, Timed, Positive);
}

// The timed 2005 row, which forbids movement, is what separates this from an attack-speed buff.
// Its value does not matter.
bool VormekSkills::IsRamasSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 4450, 0, Timed, Positive) && HasRow(Skill, 2005, 0, Timed, AnyValue);
}

bool VormekSkills::IsSummonAllySkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {2}) && HasRow(Skill, 3340, 0, Instant, AnyValue);
}

bool VormekSkills::IsStealthSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 1060, 0, Timed, AnyValue);
}

bool VormekSkills::IsSeeInvisSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {5}) && HasRow(Skill, 1065, 0, Timed, AnyValue);
}

bool VormekSkills::IsMaxTpBuffSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 4420, 0, Timed, Positive);
}

// The 4550 row is instant although its bonus applies to the next attack, so a timed row would not
// match.
bool VormekSkills::IsUtaSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {1}) && HasRow(Skill, 4550, 1, Instant, Positive);
}

bool VormekSkills::IsReviveSkill(const FVormekSkillDef& Skill)
{
	return TargetIs(Skill, {8}) && HasRow(Skill, 3110, 0, Instant, Positive);
}

// Target 4 alone is not enough: without a damage row on the first level the skill can only pass as
// a hostile status.
bool VormekSkills::IsDamageSkill(const FVormekSkillDef& Skill)
{
	return !Skill.bPassive && Skill.Target == 4 && FirstLevelHasDamageRow(Skill);
}

// A skill with a damage row is left to IsDamageSkill, so no skill passes both tests. A stun that
// also deals damage is therefore a damage skill.
bool VormekSkills::IsHostileStatusSkill(const FVormekSkillDef& Skill)
{
	if (Skill.bPassive || Skill.Target != 4 || Skill.Levels.empty() || FirstLevelHasDamageRow(Skill))
	{
		return false;
	}
	const FVormekSkillLevelDef& First = Skill.Levels.front();
	for (size_t Row = 0; Row < First.Effects.size(); ++Row)
	{
		if (First.GetDurationMs(Row) >= 1 && IsHostileStatusCode(First.Effects[Row].Code))
		{
			return true;
		}
	}
	return false;
}

// The speed buff is narrowed to target 12; one with target 1 still counts as implemented, but
// through IsImplementedSkill's own test.
bool VormekSkills::IsImplementedSupportSkill(const FVormekSkillDef& Skill)
{
	return Skill.bBarana || IsHealOverTimeSkill(Skill) || IsInstantHealSkill(Skill) || IsDefenseBuffSkill(Skill) ||
		IsRegenBuffSkill(Skill) || (IsSpeedBuffSkill(Skill) && Skill.Target == 12) || IsPurifySkill(Skill) ||
		IsResistBuffSkill(Skill) || IsMaxHpBuffSkill(Skill) || IsTpCostBuffSkill(Skill) ||
		IsAttackSpeedBuffSkill(Skill) || IsTpRecoverySkill(Skill) || IsTpRegenBuffSkill(Skill) ||
		IsAttackFlatBuffSkill(Skill) || IsElemBuffSkill(Skill) || IsReflectBuffSkill(Skill) ||
		IsAbsorbBuffSkill(Skill) || IsBlockBuffSkill(Skill) || IsEnergyShieldSkill(Skill) || IsManaShieldSkill(Skill) ||
		IsNullifyShieldSkill(Skill) || IsInvulnSkill(Skill) || IsKatinSkill(Skill) || IsAtmaratiSkill(Skill) ||
		IsKarmanSkill(Skill) || IsRamasSkill(Skill) || IsSummonAllySkill(Skill) || IsStealthSkill(Skill) ||
		IsSeeInvisSkill(Skill) || IsMaxTpBuffSkill(Skill) || IsUtaSkill(Skill) || IsReviveSkill(Skill);
}

bool VormekSkills::IsImplementedSkill(const FVormekSkillDef& Skill)
{
	return IsDamageSkill(Skill) || IsHostileStatusSkill(Skill) || IsSpeedBuffSkill(Skill) ||
		IsImplementedSupportSkill(Skill);
}

// A fixed list of skill ids, not derived from the catalog: a new skill gets no judgment until its
// id is added here.
bool VormekSkills::RequiresAccuracyJudgment(int32 SkillId)
{
	switch (SkillId)
	{
		case 3011:
		case 3012:
		case 3026:
		case 3109:
		case 3116:
		case 3124:
		case 3128:
		case 3142:
		case 3206:
		case 3245:
			return true;
		default:
			return false;
	}
}

// The first 3040 row decides and later ones are ignored. Its value is held to 1..16, so 0 gives 1
// hit and 40 gives 16; a level without such a row hits once.
int32 VormekSkills::GetHitCount(const FVormekSkillLevelDef& Level)
{
	for (const FVormekEffectRow& Row : Level.Effects)
	{
		if (Row.Code == 3040)
		{
			return std::clamp(Row.Value, 1, 16);
		}
	}
	return 1;
}

// Heals by a share of the health actually lost, not of the damage rolled. A drop from 1000 to 700
// with a 10 percent row gives 30.
int32 VormekSkills::GetLifeStealHealing(const FVormekSkillLevelDef& Level, int32 HealthBefore, int32 HealthAfter)
{
	const int64 Before = std::max(HealthBefore, 0);
	// Overkill does not heal: 100 health taken to -50 counts as 100 lost. Health that rose is
	// capped at its former value, which makes the damage 0.
	int64 After = std::min<int64>(HealthAfter, Before);
	if (After < 1)
	{
		After = 0;
	}
	const int64 Damage = Before - After;
	if (Damage == 0)
	{
		return 0;
	}
	double Sum = 0.0;
	for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
	{
		const FVormekEffectRow& Effect = Level.Effects[Row];
		if (Effect.Code != 3000 || Effect.Value < 1 || Level.GetDurationMs(Row) != 0)
		{
			continue;
		}
		// Each row is rounded half up before it is added: 5 percent of 50 is 2.5 and gives 3, so
		// two such rows give 6, not 5.
		Sum += std::floor(double(Effect.Value) * double(Damage) * 0.01 + 0.5);
		// Stops at the limit, since converting a double beyond the int32 range would be undefined.
		if (Sum >= double(MaxInt32))
		{
			return int32(MaxInt32);
		}
	}
	return int32(Sum);
}

// Adds up the flat heal rows (function 0) of the wanted kind, then raises the sum by the percent
// rows (function 3). With rows of 120 and 80 and a bonus of 15 the base is 200, the extra 30 and
// the result 230.
int32 VormekSkills::SumHealRows(const FVormekSkillLevelDef& Level, bool bTimed)
{
	int64 Base = 0;
	int64 BonusPercent = 0;
	for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
	{
		const FVormekEffectRow& Effect = Level.Effects[Row];
		if (Effect.Code != 3080 || Effect.Value < 1)
		{
			continue;
		}
		const int32 Function = Level.GetFunction(Row);
		// Bonus rows count whatever their duration, so one bonus raises both the instant heal and
		// the heal per tick of its level.
		if (Function == 3)
		{
			BonusPercent += Effect.Value;
		}
		else if (Function == 0 && (Level.GetDurationMs(Row) >= 1) == bTimed)
		{
			Base += Effect.Value;
		}
	}
	// A percentage needs something to raise: a level with bonus rows only heals 0.
	if (Base <= 0)
	{
		return 0;
	}
	const int64 Extra = BonusPercent >= 1 ? FMath::FloorToInt64(double(BonusPercent) * double(Base) * 0.01 + 0.5) : 0;
	return int32(std::clamp<int64>(Base + Extra, 1, MaxInt32));
}

int32 VormekSkills::GetInstantHealAmount(const FVormekSkillLevelDef& Level)
{
	return SumHealRows(Level, false);
}

int32 VormekSkills::GetHealPerTick(const FVormekSkillLevelDef& Level)
{
	return SumHealRows(Level, true);
}

// Looks at timed rows only; both outputs are 0 when none matches. A negative Function accepts any
// function.
void VormekSkills::FindSkillEffectRow(
	const FVormekSkillLevelDef& Level, int32 Code, int32 Function, int32& OutValue, int32& OutDurationMs)
{
	OutValue = 0;
	OutDurationMs = 0;
	for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
	{
		const int32 Duration = Level.GetDurationMs(Row);
		if (Duration < 1 || Level.Effects[Row].Code != Code || (Function >= 0 && Level.GetFunction(Row) != Function))
		{
			continue;
		}
		// The largest value and the longest duration are taken separately and may come from
		// different rows: 30 for 5000 ms and 20 for 10000 ms give 30 for 10000 ms.
		OutValue = std::max(OutValue, Level.Effects[Row].Value);
		OutDurationMs = std::max(OutDurationMs, Duration);
	}
}

// Turns a level into the scale on which caster and target are compared; -1 marks a level outside
// 0..200, and callers must test for it. The curve is quadratic up to 100 (256 there, by integer
// division), then rises by 3 per level to 270 at 105, and by 4 from there, reaching 650 at 200.
int32 VormekSkills::GetLevelPower(int32 Level)
{
	if (Level < 0 || Level > 200)
	{
		return -1;
	}
	if (Level <= 100)
	{
		return Level * Level / 39;
	}
	if (Level <= 105)
	{
		return 3 * Level - 45;
	}
	return 4 * Level - 150;
}

// The chance in 1000 that the target resists, 10 for each point of power it has over the caster.
// Level 50 against 60 is power 64 against 92, so 280. A weaker or equal target gives 0.
int32 VormekSkills::GetStatusResistPerMille(int32 CasterLevel, int32 TargetLevel)
{
	const int32 CasterPower = GetLevelPower(CasterLevel);
	const int32 TargetPower = GetLevelPower(TargetLevel);
	if (CasterPower < 0 || TargetPower < 0)
	{
		// An invalid level on either side resists fully, beyond the normal cap.
		return 1000;
	}
	// The cap of 980 leaves even the weakest caster 20 chances in 1000.
	return std::clamp((TargetPower - CasterPower) * 10, 0, 980);
}

// Two gates stand between a hit and the state: a card drawn from the chance deck, then the
// target's resistance by level. Out is written only when both are passed; on false it keeps its
// old content, while the deck and stream may have moved on.
bool VormekSkills::RollSpuraPhysicalState(const FVormekSkillLevelDef& Level, int32 CasterLevel, int32 TargetLevel,
	double Now, FVormekOutcomeBag& Deck, FRandomStream& Stream, FVormekStatus& Out)
{
	size_t ChanceRow = Level.Effects.size();
	for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
	{
		// The row's function holds the chance in percent, read directly from Functions below, so
		// the row must have an entry there. Only the first matching row is used.
		if (Level.Effects[Row].Code == 18 && Level.GetDurationMs(Row) >= 1 && Row < Level.Functions.size())
		{
			ChanceRow = Row;
			break;
		}
	}
	if (ChanceRow == Level.Effects.size())
	{
		return false;
	}
	const int32 CasterPower = GetLevelPower(CasterLevel);
	const int32 TargetPower = GetLevelPower(TargetLevel);
	// Levels are tested before the deck is touched, so an invalid one uses up no card and no
	// random number.
	if (CasterPower < 0 || TargetPower < 0)
	{
		return false;
	}

	const int32 ChancePercent = Level.Functions[ChanceRow];
	// The chance enters only when the deck is built. A deck that already holds 100 entries is
	// drawn from as it stands, so emptying it is what makes the next roll use a new chance.
	if (Deck.Entries.size() != 100 && !VormekAccuracy::BuildChanceDeck(Deck, ChancePercent, Stream))
	{
		return false;
	}
	if (DrawJudgment(Deck, Stream) == 0)
	{
		return false;
	}

	const int32 Resist = GetStatusResistPerMille(CasterLevel, TargetLevel);
	// With a resistance of 280, remainders 0 to 279 out of 0..999 resist. At 0 the first condition
	// fails and nothing is drawn from the stream.
	if (Resist > 0 && Stream.GetUnsignedInt() % 1000U < uint32(Resist))
	{
		return false;
	}

	const FVormekEffectRow& Row = Level.Effects[ChanceRow];
	const int32 DurationMs = Level.DurationsMs[ChanceRow];
	// Seconds become whole milliseconds. The small addition keeps a time such as 1.234, whose
	// product may land just under 1234, from being floored to 1233.
	const int64 NowMs = FMath::FloorToInt64(Now * 1000.0 + 0.001);
	Out = FVormekStatus();
	// The id is fixed, matching the skill whose code-18 row CollectSkillLevelEffects leaves out,
	// so that row takes effect only through this roll.
	Out.SkillId = 3245;
	Out.Code = 1;
	Out.Value = Row.Value;
	Out.Value2 = Row.Value2;
	// The end is counted from the rounded NowMs, so it agrees with the tick time below to the
	// millisecond.
	Out.Until = double(NowMs + DurationMs) * 0.001;
	Out.Function = ChancePercent;
	Out.PhysicalDurationMs = DurationMs;
	Out.LastPhysicalTickMs = NowMs;
	return true;
}

// Builds the player's text from code and values alone; duration and function are not part of the
// row, so timed and instant rows of one code read the same.
std::string VormekSkills::DescribeEffectRow(const FVormekEffectRow& Row)
{
	const int32 V = Row.Value;
	if (Row.Code == 1)
	{
		return "Dano " + ValueText(Row);
	}
	if (Row.Code >= 2 && Row.Code <= 99)
	{
		return "Dano elemental " + ValueText(Row);
	}
	switch (Row.Code)
	{
		case 1060:
			return "Invisibilidade temporaria";
		case 1065:
			return "Revela aliados e inimigos invisiveis";
		case 2000:
		case 2010:
		case 2020:
			return Printf("Atordoa (%d%% de chance)", V);
		case 2005:
			return "Impede movimento durante a postura";
		case 2230:
			return "Invulnerabilidade temporaria";
		case 2500:
			return Printf("Escudo de energia (%d HP)", V);
		case 2510:
		case 2560:
			return "Anula completamente 1 ataque recebido";
		case 2520:
			return Printf("Chance de bloqueio +%d%%", V);
		case 2530:
			return Printf("Converte %d%% do dano em consumo de TP", V);
		case 3000:
			return Printf("Recupera %d%% do dano causado em HP", V);
		case 3040:
			// Uses the same limits as GetHitCount, so the text shows the number of hits that
			// function returns.
			return Printf("Golpe multiplo: %d golpes", std::clamp(V, 1, 16));
		case 3080:
			return Printf("Recuperacao de HP +%d", V);
		case 3085:
			return Printf("Recuperacao de TP +%d", V);
		case 3090:
			return "Remove estados negativos dos aliados";
		case 3110:
			return Printf("Ressuscita aliado com %d%% de HP/TP", V);
		case 3120:
			return Printf("Reflete %d%% do dano recebido", V);
		case 3130:
			return Printf("Absorve %d%% do dano recebido", V);
		case 3160:
			return Printf("Alcance de magia +%dm", V);
		case 3190:
			return Printf("Reduz consumo de TP em %d%%", V);
		case 3340:
			return "Invoca um aliado da party para sua posicao";
		case 4000:
			return Printf("Dano com arma +%d%%", V);
		case 4100:
			return Printf("Dano +%s%%", ValueText(Row));
		case 4101:
			return Printf("Reduz o dano do alvo em %s%%", ValueText(Row));
		case 4102:
			return Printf("Ataque fisico adicional +%d", V);
		case 4110:
			return Printf("Dano de fogo +%d%%", V);
		case 4120:
			return Printf("Dano de gelo +%d%%", V);
		case 4130:
			return Printf("Dano de raio +%d%%", V);
		case 4140:
		case 4270:
			return Printf("Dano adicional de ataque +%d", V);
		case 4150:
			return Printf("Resistencia a fogo +%d", V);
		case 4160:
			return Printf("Resistencia a gelo +%d", V);
		case 4170:
			return Printf("Resistencia a raio +%d", V);
		case 4180:
			return Printf("Resistencia a veneno +%d", V);
		case 4200:
			return Printf("Musculo +%d", V);
		case 4210:
			return Printf("Nervos +%d", V);
		case 4220:
			return Printf("Coracao +%d", V);
		case 4221:
			// Reductions are stored as positive values and the text supplies the minus sign, so a
			// value of 5 reads as -5. The other reduction rows with a written minus follow the
			// same rule.
			return Printf("Coracao -%d", V);
		case 4230:
			return Printf("Espirito +%d", V);
		case 4240:
			return Printf("Todas as resistencias +%d", V);
		case 4250:
			return Printf("Todos os atributos +%d", V);
		case 4320:
		case 4330:
			return Printf("Defesa +%d", V);
		case 4400:
			return Printf("Vida maxima +%d", V);
		case 4402:
			return Printf("Vida maxima +%d%%", V);
		case 4403:
			return Printf("Vida maxima -%d%%", V);
		case 4410:
		case 4520:
			return Printf("Regeneracao de HP +%d", V);
		case 4420:
			return Printf("TP maximo +%d", V);
		case 4430:
		case 4530:
			return Printf("Regeneracao de TP +%d", V);
		case 4431:
			return Printf("Reducao na regeneracao de TP -%d%%", V);
		case 4441:
			return Printf("Deixa lento: velocidade -%d", V);
		case 4442:
			return Printf("Velocidade de movimento -%d", V);
		case 4450:
			return Printf("Velocidade de ataque +%d", V);
		case 4451:
			return Printf("Velocidade de ataque -%d", V);
		case 4550:
			return Printf("Proximo ataque +%d%%", V);
		default:
			// An unlisted code still gets a line showing its number and value.
			return Printf("Efeito %d (%d): ainda sem efeito no jogo", Row.Code, V);
	}
}

// Makes one status per timed row, in row order; instant rows leave none. Two rows with the same
// code give two statuses, and merging them is not done here.
std::vector<FVormekStatus> CollectSkillLevelEffects(
	int32 SkillId, const FVormekSkillLevelDef& Level, double Now, FRandomStream& Stream)
{
	std::vector<FVormekStatus> Statuses;
	for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
	{
		const FVormekEffectRow& Effect = Level.Effects[Row];
		const int32 DurationMs = Level.GetDurationMs(Row);
		// Skill 3245's code-18 row is the chance of its physical state, rolled per hit instead.
		if (DurationMs <= 0 || (Effect.Code == 18 && SkillId == 3245))
		{
			continue;
		}
		if (Effect.Code == 2000 || Effect.Code == 2010 || Effect.Code == 2020)
		{
			// The roll is drawn whatever the chance, so the stream moves the same way every time.
			const int32 Roll = Stream.RandHelper(100) + 1;
			// The roll runs from 1 to 100: a value of 30 passes on 1 to 30, a value of 0 never
			// passes and 100 always does. Each stun row rolls for itself.
			if (std::clamp(Effect.Value, 0, 100) < Roll)
			{
				continue;
			}
		}
		// A second value below 1 means there is no range, so the first serves as both ends. Values
		// 10 and 0 give 10..10, and 20 and 10 are put in order as 10..20.
		const int32 Upper = Effect.Value2 >= 1 ? Effect.Value2 : Effect.Value;
		FVormekStatus& Status = Statuses.emplace_back();
		Status.SkillId = SkillId;
		Status.Code = Effect.Code;
		Status.Value = std::min(Effect.Value, Upper);
		Status.Value2 = std::max(Effect.Value, Effect.Value2);
		Status.Until = Now + double(DurationMs) * 0.001;
		Status.Function = Level.GetFunction(Row);
	}
	return Statuses;
}
