#pragma once

// The structs and enums that the game's classes, rules, replication and persistence share. Fields
// are in their declared order with the defaults a newly constructed value holds. Each struct
// compares field by field; the network form of each is added by the net layer.

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <string>
#include <vector>

class FRandomStream;
struct FVormekMonsterDefense;
struct FVormekSkillCatalog;
struct FVormekSkillJobCatalog;

enum class EVormekAttribute : uint8
{
	Muscle = 0,
	Nerve = 1,
	Heart = 2,
	Spirit = 3
};

enum class EVormekIntroScreen : uint8
{
	Login = 0,
	ServerSelect = 1,
	CharacterSelect = 2,
	CharacterCreate = 3
};

// The container of an inventory entry.
enum class EVormekItemContainer : uint8
{
	Bag = 0,
	Equipment = 1,
	Storage = 2
};

// The equipment places; earrings, bracelets and rings have two places each.
enum class EVormekEquipSlot : uint8
{
	Head = 0,
	Body = 1,
	Pants = 2,
	Gloves = 3,
	Feet = 4,
	Belt = 5,
	Weapon = 6,
	Shield = 7,
	Earring = 8,
	Earring2 = 9,
	Necklace = 10,
	Bracelet = 11,
	Bracelet2 = 12,
	Ring = 13,
	Ring2 = 14,
	Totem = 15
};

// A current and a maximum pool: a character's life and TP, a monster's life.
struct FVormekVitals
{
	int32 Health = 1;
	int32 MaxHealth = 1;

	bool operator==(const FVormekVitals&) const = default;
};

// The chakra attributes and the appearance choices of a character.
struct FVormekAttributes
{
	int32 Muscle = 0;
	int32 Nerve = 0;
	int32 Heart = 0;
	int32 Spirit = 0;
	int32 FreePoints = 0;
	int32 Face = 0;
	int32 Hair = 0;

	bool operator==(const FVormekAttributes&) const = default;
};

// Class1: 0 no job yet, 1 first job, 2 second job. Class2: the tribe's class pair (0..3) while
// Class1 is 0 or 1, the second-job index (pair * 2 + branch) when Class1 is 2.
struct FVormekJob
{
	uint8 Class1 = 0;
	uint8 Class2 = 0;

	bool operator==(const FVormekJob&) const = default;
};

struct FVormekLearnedSkill
{
	int32 Id = 0;
	int32 Level = 0;

	bool operator==(const FVormekLearnedSkill&) const = default;
};

// The learned skills of a character, one entry per skill in the order learned. Skill points are
// not stored: the spent points are the sum of the levels. The rules are in VormekSkillLearning.
struct FVormekSkillBook
{
	std::vector<FVormekLearnedSkill> Learned;

	// The level of the first entry with that id; 0 when the skill is not learned.
	int32 GetSkillLevel(int32 SkillId) const;
	int32 GetSpentPoints() const;
	// Learns the next level when VormekSkills::CheckSkillLearnable allows it; otherwise Message
	// tells why and the book is unchanged. Without a job catalog the job-tree rule is dropped.
	bool TryLearnSkill(const FVormekSkillCatalog& Catalog, int32 Tribe, int32 Level, int32 SkillId,
		std::string& Message, const FVormekJob& Job, const FVormekSkillJobCatalog* JobCatalog);
	// The permanent bonus of the learned passive skills for one code: the instant rows of each
	// learned level only; any function when Function is negative.
	int32 SumPassiveEffect(const FVormekSkillCatalog& Catalog, int32 Code, int32 Function) const;

	// The character state object's "k" member: skill id (decimal text) to level. Writes StateJson
	// with "k" set into Out (a text that is not an object starts a new one) and returns Out.
	std::string& WriteStateJson(std::string& Out, const std::string& StateJson) const;
	// Replaces the book with the stored skills the rules allow: known to the catalog, of the tribe,
	// not god skills, in the job's tree (with a job catalog), capped at the skill's last level. When
	// they need more points than the level gives, the book stays empty and every point is refunded.
	void ReadStateJson(const std::string& StateJson, const FVormekSkillCatalog& Catalog, int32 Tribe, int32 Level,
		const FVormekJob& Job, const FVormekSkillJobCatalog* JobCatalog);

	bool operator==(const FVormekSkillBook&) const = default;
};

struct FVormekSkillCooldown
{
	int32 Id = 0;
	// World second from which the skill may be used again.
	double ReadyAt = 0.0;

	bool operator==(const FVormekSkillCooldown&) const = default;
};

// One timed status or buff, on a monster or among a character's item buffs.
struct FVormekStatus
{
	int32 SkillId = 0;
	int32 Code = 0;
	int32 Value = 0;
	int32 Value2 = 0;
	// World second at which it ends.
	double Until = 0.0;
	int32 Function = 0;
	int32 PhysicalDurationMs = 0;
	int64 LastPhysicalTickMs = 0;

	// For a physical state (code 1 with a physical duration): the damage of the whole seconds since
	// its last tick, counted up to its end, against the defense; the part of a second carries over.
	// 0 for any other status. Takes one draw from the stream on every call.
	int32 ConsumePhysicalTickDamage(double Now, const FVormekMonsterDefense& Defense, FRandomStream& Stream);

	bool operator==(const FVormekStatus&) const = default;
};

struct FVormekItemState
{
	// Unix seconds at which the bag expansion ends.
	int64 BagUntilUnix = 0;
	std::vector<FVormekStatus> Buffs;
	// World second from which the next consumable may be used. Server-side only: it is neither
	// replicated nor part of the comparison, which covers what clients see.
	double ItemReadyAt = 0.0;

	bool operator==(const FVormekItemState& Other) const
	{
		return BagUntilUnix == Other.BagUntilUnix && Buffs == Other.Buffs;
	}
};

// One entry of the replicated inventory.
struct FVormekInventorySlot
{
	// Bag 0, equipment 1, storage 2.
	int32 Container = 0;
	int32 Slot = 0;
	int32 ItemId = 0;
	int32 Quantity = 1;
	// JSON text of the item's own properties.
	std::string PropsJson = "{}";

	bool operator==(const FVormekInventorySlot&) const = default;
};

struct FVormekQuestProgress
{
	int32 Id = 0;
	int32 Step = 0;
	int32 Count = 0;

	bool operator==(const FVormekQuestProgress&) const = default;
};

// Step is the index of the current step, -1 once the quest is complete. The job-quest rules that
// read and write it are in VormekSkillJobs.
struct FVormekQuestLog
{
	std::vector<FVormekQuestProgress> Quests;

	// The character state object's "q" (quest id to [step, count]) and "j" ([class1, class2])
	// members: writes StateJson with both set into Out (a text that is not an object starts a new
	// one) and returns Out.
	std::string& WriteStateJson(std::string& Out, const std::string& StateJson, const FVormekJob& Job) const;
	// Replaces the log with the stored progress and sets Job to the stored job when it belongs to
	// the tribe, else to the tribe's starting job. Malformed entries are dropped.
	void ReadStateJson(const std::string& StateJson, int32 Tribe, FVormekJob& Job);

	bool operator==(const FVormekQuestLog&) const = default;
};

struct FVormekTradeOfferItem
{
	int32 BagSlot = -1;
	int32 ItemId = 0;
	int32 Quantity = 1;

	bool operator==(const FVormekTradeOfferItem&) const = default;
};

struct FVormekPersonalShopEntry
{
	int32 BagSlot = -1;
	int32 ItemId = 0;
	int32 Quantity = 1;
	// Price in Rupiah.
	int64 Price = 0;

	bool operator==(const FVormekPersonalShopEntry&) const = default;
};

struct FVormekNpcShopEntry
{
	int32 ItemId = 0;
	int64 Price = 0;

	bool operator==(const FVormekNpcShopEntry&) const = default;
};

// What a party member sees of another.
struct FVormekPartyMemberView
{
	std::string Name;
	int32 Level = 1;
	int32 Health = 0;
	int32 MaxHealth = 1;
	bool bLeader = false;

	bool operator==(const FVormekPartyMemberView&) const = default;
};

// One replicated straight movement of a monster.
struct FVormekMonsterLeg
{
	FVector_NetQuantize From;
	FVector_NetQuantize To;
	// World second at which the leg starts.
	double StartSeconds = 0.0;
	float MoveSeconds = 0.0f;

	// Walking from StartSeconds up to (not including) its end, over more than 1 unit on some axis.
	bool IsMovingAt(double Time) const;
	// From before the start, To after the end, and in between the straight line at time Time.
	FVector GetPositionAt(double Time) const;

	bool operator==(const FVormekMonsterLeg&) const = default;
};

// A spawn-table point, and the home point and wander radius that every placed monster keeps.
struct FVormekSpawnPoint
{
	double X = 0.0;
	double Y = 0.0;
	double Radius = 0.0;

	bool operator==(const FVormekSpawnPoint&) const = default;
};

// The in-memory form of a character save.
struct FVormekCharacterSaveRequest
{
	int32 ClassId = 0;
	int32 ZoneId = 1;
	double X = 0.0;
	double Y = 0.0;
	double Z = 0.0;
	double Yaw = 0.0;
	std::vector<FVormekInventorySlot> Inventory;
	int32 Level = 1;
	int64 Prana = 0;
	int64 Gold = 0;
	int32 Health = -1;
	// JSON text of the stats object.
	std::string StatsJson;
	std::string Name;

	bool operator==(const FVormekCharacterSaveRequest&) const = default;
};

// Data-table rows, registered for the editor only: the JSON catalogs carry the item and monster data.
struct FVormekItemRow
{
	int32 ItemId = 0;
	std::string Name;
	int32 LevelReq = 0;
	int32 ItemType = 0;
	int64 PriceBuy = 0;
	int64 PriceSell = 0;
	int32 MaxStack = 1;

	bool operator==(const FVormekItemRow&) const = default;
};

struct FVormekMonsterRow
{
	int32 MonsterId = 0;
	std::string Name;
	int32 Level = 1;
	int32 HP = 0;
	int32 WalkSpeed = 0;
	int32 RunSpeed = 0;
	int32 RewardPrana = 0;

	bool operator==(const FVormekMonsterRow&) const = default;
};

// One effect or stat row of a skill level or an item. Durations and effect functions are kept in
// parallel arrays beside the rows.
struct FVormekEffectRow
{
	int32 Code = 0;
	int32 Value = 0;
	// For ranges the upper bound: the range is Value..Value2 when Value < Value2.
	int32 Value2 = 0;

	bool operator==(const FVormekEffectRow&) const = default;
};
