/*
 * Loads the skill-defense catalog and answers from it whether a monster ignores a status, which
 * armor it has at a given level gap and how much damage gets through. ParseSkillDefenseTable
 * accepts a document whole or refuses it, and GetSkillDefenseTable holds the outcome for the
 * lookups. With an empty table no status is blocked and GetMonsterDefense returns false, so its
 * callers must handle that case.
 */
#include "Combat/VormekSkillDefense.h"
#include "Framework/VormekProcessTables.h"

#include "Combat/VormekCombat.h"

#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Indexes 0..200 stand for level gaps of -20 to +180.
constexpr size_t LevelGapEntries = 201;
constexpr uint32 AllStatuses = 0xFFFFFFFFU;

// A JSON number that is finite, whole and within Min..Max.
bool ReadInteger(const std::shared_ptr<FJsonValue>& Value, double Min, double Max, double& Out)
{
	// The type test refuses a numeric string such as "7" before TryGetNumber is asked.
	if (!Value || Value->Type != EJson::Number)
	{
		return false;
	}
	double Number = 0.0;
	if (!Value->TryGetNumber(Number) || !std::isfinite(Number) || std::trunc(Number) != Number || Number < Min ||
		Number > Max)
	{
		return false;
	}
	Out = Number;
	return true;
}

bool ReadIntegerField(const FJsonObject& Object, const char* Name, double Min, double Max, double& Out)
{
	return ReadInteger(Object.TryGetField(Name), Min, Max, Out);
}

// A monster key written exactly as a positive decimal integer: "7", never "07", "+7" or "7 ".
bool ReadMonsterId(const std::string& Key, int32& OutId)
{
	return Str::TryParseCanonicalId(Key, OutId);
}
} // namespace

bool FVormekSkillDefenseTable::IsMonsterImmune(int32 MonsterId, int32 StatusCode) const
{
	const auto Found = Monsters.find(MonsterId);
	if (Found == Monsters.end())
	{
		return false;
	}
	// IsImmuneTo knows five codes only, so without the full-mask test a monster with all bits set
	// would still take a code such as 4101.
	return Found->second.Immunity == AllStatuses || VormekSkillDefense::IsImmuneTo(Found->second.Immunity, StatusCode);
}

bool FVormekSkillDefenseTable::GetMonsterDefense(
	int32 MonsterId, int32 PlayerLevel, int32 MonsterLevel, FVormekMonsterDefense& Out) const
{
	const auto Found = Monsters.find(MonsterId);
	if (Found == Monsters.end() || PcToMonster.size() != LevelGapEntries || PlayerLevel < 1 || PlayerLevel > 255 ||
		MonsterLevel < 1 || MonsterLevel > 255)
	{
		return false;
	}
	// Equal levels give entry 20; a monster 25 levels below the player gives -5 and takes entry 0.
	int32 Index = MonsterLevel - PlayerLevel + 20;
	if (Index < 0)
	{
		Index = 0;
	}
	else if (Index >= int32(LevelGapEntries))
	{
		// Gaps beyond the table take the entry of +20, not the last one.
		Index = 40;
	}
	const int64 BaseArmor = Found->second.Armor;
	// Armor 200 with an entry of -15 becomes 170. The parser admits entries far below -100, which
	// would turn the armor negative, so it is held at 0 below.
	int64 Armor = BaseArmor + VormekCombat::RoundedPercent(BaseArmor, PcToMonster[Index]);
	if (Armor < 1)
	{
		Armor = 0;
	}
	Out.Armor = int32(std::min<int64>(Armor, std::numeric_limits<int32>::max()));
	// The same bit that IsImmuneTo tests for code 1, so the immunity covers both the state and
	// physical damage.
	Out.bPhysicalImmune = (Found->second.Immunity & 1U) != 0;
	return true;
}

FVormekSkillDefenseTable& VormekSkillDefense::GetSkillDefenseTable()
{
	static TVormekProcessTable<FVormekSkillDefenseTable> Table(
		+[]
		{
			FVormekSkillDefenseTable Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/SkillDefense.json");
			std::string Text;
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParseSkillDefenseTable(Loaded, Text))
			{
				UE_LOG(LogTemp, Warning, "Vormek skill defense: original table unavailable");
			}
			// Still empty after a failure, because the parser writes to its output only on
			// success.
			return Loaded;
		});
	return Table.Get();
}

bool VormekSkillDefense::ParseSkillDefenseTable(FVormekSkillDefenseTable& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root)
	{
		return false;
	}
	double Number = 0.0;
	if (!ReadIntegerField(*Root, "schema_version", 1, 1, Number))
	{
		return false;
	}
	const FJsonValueArray* Gaps = nullptr;
	if (!Root->TryGetArrayField("pc_to_monster", Gaps) || Gaps->size() != LevelGapEntries)
	{
		return false;
	}
	const std::shared_ptr<FJsonObject>* MonstersObject = nullptr;
	if (!Root->TryGetObjectField("monsters", MonstersObject) || !*MonstersObject || (*MonstersObject)->Num() < 1)
	{
		return false;
	}

	// Filled on the side and moved into Out at the very end, so a bad entry halfway through cannot
	// leave Out partly replaced.
	FVormekSkillDefenseTable Table;
	Table.PcToMonster.reserve(LevelGapEntries);
	for (const std::shared_ptr<FJsonValue>& Gap : *Gaps)
	{
		if (!ReadInteger(Gap, -10000, 10000, Number))
		{
			return false;
		}
		Table.PcToMonster.push_back(int32(Number));
	}
	for (const auto& [Key, Value] : (*MonstersObject)->GetValues())
	{
		int32 MonsterId = 0;
		const std::shared_ptr<FJsonObject>* Entry = nullptr;
		// One bad key or entry refuses the whole document rather than being skipped.
		if (!ReadMonsterId(Key, MonsterId) || !Value || !Value->TryGetObject(Entry) || !*Entry)
		{
			return false;
		}
		double Armor = 0.0;
		double Immunity = 0.0;
		// The upper limits match what the casts below can hold; 4294967295 is the largest uint32,
		// and a double represents it exactly.
		if (!ReadIntegerField(**Entry, "armor", 1, 32767, Armor) ||
			!ReadIntegerField(**Entry, "immunity", 0, 4294967295.0, Immunity))
		{
			return false;
		}
		Table.Monsters.insert_or_assign(MonsterId, FVormekSkillDefenseMonster{int32(Armor), uint32(Immunity)});
	}
	Out.PcToMonster = std::move(Table.PcToMonster);
	Out.Monsters = std::move(Table.Monsters);
	return true;
}

bool VormekSkillDefense::IsImmuneTo(uint32 Mask, int32 Code)
{
	int32 Bit = -1;
	switch (Code)
	{
		case 1:
			Bit = 0;
			break;
		case 2000:
			Bit = 7;
			break;
		case 2010:
			Bit = 8;
			break;
		case 2020:
			Bit = 9;
			break;
		case 4441:
			Bit = 24;
			break;
		default:
			return false;
	}
	// Unknown codes have already returned, so Bit is never -1 at the shift.
	return (Mask & (1U << Bit)) != 0;
}

int32 VormekSkillDefense::MitigatePhysicalDamage(
	const FVormekMonsterDefense& Defense, int32 Damage, int32 ArmorIgnorePercent)
{
	if (Damage < 1 || Defense.bPhysicalImmune)
	{
		return 0;
	}
	const int64 Armor = std::max(Defense.Armor, 0);
	const int64 Kept = Armor - VormekCombat::RoundedPercent(Armor, ArmorIgnorePercent);
	// An ignore percentage above 100 can take the kept armor below 0; the full damage then passes.
	// Past this point the divisor is at least 150.
	if (Kept < 0)
	{
		return Damage;
	}
	// With armor 100 and 50 percent ignored, 50 is kept and 100 damage becomes 15000 / 200 = 75.
	// The division truncates, so 1 damage against any kept armor ends as 0.
	return int32(int64(Damage) * 150 / (Kept + 150));
}
