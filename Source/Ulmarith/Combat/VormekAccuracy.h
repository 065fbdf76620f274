#pragma once

// Whether a blow lands: the combat-judgment catalog ("Rules/CombatJudgment.json"), the combat
// rating profiles of characters and monsters, the rating-difference bands, and the bags of 100
// outcomes that each defender draws in order, with its dodge window. The chance bags of the skill
// rules share the bag machinery. All of it runs where the game has authority.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "Core/RandomStream.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class FJsonValue;
struct FVormekSkillCatalog;

// The outcome of a judged blow. Normal and Critical both land; only Miss changes a blow's course.
enum class EVormekJudgmentOutcome : uint8
{
	Normal = 0,
	Critical = 1,
	Miss = 2
};

// A bag of 100 judgment entries drawn in order and shuffled again when used up. Outcome bags hold
// EVormekJudgmentOutcome values; chance bags hold 1 for a success and 0 for a failure. A bag
// without exactly 100 entries counts as unbuilt.
struct FVormekOutcomeBag
{
	std::vector<uint8> Entries;
	// Index of the next entry to draw.
	int32 Cursor = 0;

	bool operator==(const FVormekOutcomeBag&) const = default;
};

// The same bag under the name the cast and status code use for it.
using FVormekJudgmentDeck = FVormekOutcomeBag;

// What a defender keeps between the blows judged against it. Never saved or replicated.
struct FVormekJudgmentState
{
	// By row * 10 + band; a bag is made the first time it is needed and kept.
	std::map<int32, FVormekOutcomeBag> Bags;
	// World second until which the first blow of a cast cannot miss.
	double DodgeDeadline = 0.0;

	bool operator==(const FVormekJudgmentState&) const = default;
};

// The judgment profile of one combatant: accuracy rating, evasion rating and dodge time.
struct FVormekCombatRatings
{
	int32 AR = 0;
	int32 DR = 0;
	int32 DodgeTimeMs = 0;

	bool operator==(const FVormekCombatRatings&) const = default;
};

// Rating changes from effect rows: codes 4300/4301 accuracy up/down, 4310/4311 evasion up/down;
// function 0 points, function 1 percent. Where only flat numbers are wanted (the flat bonuses of a
// character's profile) the first two fields carry them.
struct FVormekRatingModifiers
{
	int32 AccuracyFlat = 0;
	int32 EvasionFlat = 0;
	int32 AccuracyPercent = 0;
	int32 EvasionPercent = 0;

	bool operator==(const FVormekRatingModifiers&) const = default;
};

// A flat accuracy and evasion bonus of an item or an item set.
struct FVormekRatingPair
{
	int32 AR = 0;
	int32 DR = 0;

	bool operator==(const FVormekRatingPair&) const = default;
};

struct FVormekJudgmentSet
{
	// Item ids, in file order; the set counts when every one of them is worn.
	std::vector<int32> Pieces;
	FVormekRatingPair Flat;

	bool operator==(const FVormekJudgmentSet&) const = default;
};

struct FVormekCombatJudgmentCatalog
{
	// By job key "Class1:Class2": AR base, DR base, dodge time.
	std::map<std::string, FVormekCombatRatings> Coefficients;
	// By monster id: AR, DR, dodge time.
	std::unordered_map<int32, FVormekCombatRatings> Monsters;
	// Row, then band: shares of critical (X), normal (Y) and missed (Z) blows. Row 1 judges a
	// player's blow on a monster, row 2 a monster's blow on a player.
	std::vector<std::vector<FIntVector>> Judgments;
	// By item id.
	std::unordered_map<int32, FVormekRatingPair> Equipment;
	std::vector<FVormekJudgmentSet> Sets;

	// Copies the cell's shares; false (Out untouched) for a row or band outside the table.
	bool GetJudgmentShares(int32 Row, int32 Band, FIntVector& Out) const;
	// The profile of a job row scaled by Nerve, with the flat numbers of FlatA and FlatB; no
	// percent applies. False (Out untouched) when the catalog has no row for the jobs.
	bool ResolveJobRatings(int32 Class1, int32 Class2, int32 Nerve, const FVormekRatingModifiers& FlatA,
		const FVormekRatingModifiers& FlatB, FVormekCombatRatings& Out) const;
	// The monster's row changed by the modifiers. False (Out untouched) for an unknown monster.
	bool ResolveMonsterRatings(
		int32 MonsterId, const FVormekRatingModifiers& Modifiers, FVormekCombatRatings& Out) const;
	// The AR and DR bonuses of the worn items (repeats count again) and of every complete set
	// (once each), in AccuracyFlat and EvasionFlat; saturated to the int32 range.
	FVormekRatingModifiers SumEquipmentRatings(const std::vector<int32>& EquippedItemIds) const;

	bool operator==(const FVormekCombatJudgmentCatalog&) const = default;
};

namespace VormekAccuracy
{
// The process-wide catalog, read from "Rules/CombatJudgment.json" on first use. A missing or
// refused file logs one error and leaves the catalog empty for the life of the process: then no
// judged blow lands.
const FVormekCombatJudgmentCatalog& GetCombatJudgmentCatalog();
// Reads a whole document. On success Out is replaced; on failure it is left as it was.
bool ParseCombatJudgment(FVormekCombatJudgmentCatalog& Out, const std::string& Json);
// A JSON array of exactly Count whole JSON numbers within Min..Max. Out is untouched on failure.
bool ReadIntArray(const std::shared_ptr<FJsonValue>& Value, int32 Count, int64 Min, int64 Max, std::vector<int32>& Out);
// An id written as canonical decimal text from 1 to 2147483647: "7", never "07", "+7" or "7 ".
bool ParseIdKey(const std::string& Key, int32& OutId);

// Band 0..9 of AR minus DR: the first of the thresholds 290, 200, 120, 50, -50, -120, -200,
// -290, -390 that lies strictly below the difference; 9 when none does.
int32 GetJudgmentBand(int64 RatingDifference);

// Shares[0] critical, Shares[1] normal and Shares[2] missed entries, shuffled, cursor 0. False
// (bag untouched) unless every share is at least 0 and they sum to exactly 100.
bool BuildOutcomeDeck(FVormekOutcomeBag& Bag, const int32 Shares[3], FRandomStream& Stream);
// 100 entries of which the last Percent are successes, shuffled, cursor 0. False (bag untouched)
// for a percent outside 0..100.
bool BuildChanceDeck(FVormekOutcomeBag& Bag, int32 Percent, FRandomStream& Stream);
// The fixed shuffle of a built bag; sets the cursor to 0. An unbuilt bag is left alone.
void ShuffleJudgmentDeck(FVormekOutcomeBag& Bag, FRandomStream& Stream);

// The defender's dodge window: before the deadline the first blow of a cast cannot miss (a miss
// becomes normal and the deadline stays); any other blow moves the deadline to Now + the window.
uint8 ApplyDodgeWindow(uint8 Outcome, bool bFirstEntry, double Now, int32 WindowMs, double& Deadline);

// Adds one rating row; other codes and functions are ignored. Sums saturate to the int32 range.
void AddRatingModifier(FVormekRatingModifiers& Modifiers, int32 Code, int32 Function, int32 Value);
// The rating rows of the statuses active at Now (a status is over at exactly its Until).
FVormekRatingModifiers SumStatusRatingModifiers(const std::vector<FVormekStatus>& Statuses, double Now);
// (Base + FlatA + FlatB), plus its Percent rounded half away from zero, plus Flat. A negative
// result gives 1, exactly 0 stays 0, and the result is capped at 2147483647.
int32 CombineRating(int32 Base, int32 FlatA, int32 FlatB, int32 Percent, int32 Flat);
// A job row scaled by the square root of Nerve (12 below 1), with the flat numbers of FlatA and
// FlatB and then the percent and flat numbers of Timed.
FVormekCombatRatings& ScaleRatingsByNerve(FVormekCombatRatings& Out, int32 Nerve, const FVormekCombatRatings& Base,
	const FVormekRatingModifiers& FlatA, const FVormekRatingModifiers& FlatB, const FVormekRatingModifiers& Timed);

// The profile rules of the actors, on the inputs the actors gather.
//
// The item ids of the equipment entries, in slot order.
std::vector<int32> CollectEquippedItemIds(const std::vector<FVormekInventorySlot>& Slots);
// The rating rows of the learned passive skills at their learned levels, timed rows included.
FVormekRatingModifiers SumPassiveRatingModifiers(const FVormekSkillCatalog& Skills, const FVormekSkillBook& Book);
// A player character's profile: its job row scaled by its effective Nerve, with its passive
// skills' flat bonuses and its equipment's bonuses. Its timed statuses play no part. False (Out
// untouched) when the catalog has no row for its jobs.
bool GetCharacterCombatRatings(const FVormekCombatJudgmentCatalog& Catalog, const FVormekSkillCatalog& Skills,
	const std::vector<int32>& EquippedItemIds, const FVormekSkillBook& Book, int32 EffectiveNerve,
	const FVormekJob& Job, FVormekCombatRatings& Out);
// A monster's profile: its catalog row changed by the rating statuses active at Now, with AR and
// DR cut to 1 while a 2010 or 2020 status is active. False (Out untouched) for an unknown monster.
bool GetMonsterCombatRatings(const FVormekCombatJudgmentCatalog& Catalog, int32 MonsterId,
	const std::vector<FVormekStatus>& Statuses, double Now, FVormekCombatRatings& Out);
// A monster's blow on a player character, judged in row 2 with the character's state and stream.
// A character without a profile (Defender null) is never hit.
uint8 JudgeMonsterAttack(const FVormekCombatJudgmentCatalog& Catalog, FVormekJudgmentState& State,
	const FVormekCombatRatings& Attacker, const FVormekCombatRatings* Defender, double Now, FRandomStream& Stream);
// A player character's blow on a monster, judged in row 1 with the monster's state and stream.
// bFirstEntry marks the first blow of a cast. A monster without a profile (Defender null) is
// never hit.
uint8 JudgePlayerAttack(const FVormekCombatJudgmentCatalog& Catalog, FVormekJudgmentState& State,
	const FVormekCombatRatings& Attacker, const FVormekCombatRatings* Defender, bool bFirstEntry, int32 MonsterId,
	double Now, FRandomStream& Stream);
} // namespace VormekAccuracy

// The next entry of the bag, reshuffling first when the cursor is outside 0..99; 2 for an unbuilt bag.
uint8 DrawJudgment(FVormekOutcomeBag& Bag, FRandomStream& Stream);

// Judges one blow against the defender's bags in the catalog's Row, then applies the dodge
// window. Every failure (no catalog row or cell, a bag that cannot be built) is a Miss. OutBand,
// when given, receives the band of the rating difference.
uint8 RollJudgment(const FVormekCombatJudgmentCatalog& Catalog, FVormekJudgmentState& State,
	const FVormekCombatRatings& Attacker, const FVormekCombatRatings& Defender, int32 Row, bool bFirstEntry, double Now,
	FRandomStream& Stream, int32* OutBand);
// The same against the process-wide catalog.
uint8 RollJudgment(FVormekJudgmentState& State, const FVormekCombatRatings& Attacker,
	const FVormekCombatRatings& Defender, int32 Row, bool bFirstEntry, double Now, FRandomStream& Stream,
	int32* OutBand);
