/*
 * Decides whether a blow is critical, normal or missed. Catalog tables give both sides their
 * ratings. RollJudgment turns the rating difference into a band, finds or builds the defender's
 * bag for that row and band, draws its next entry and passes it through the dodge window. Bags and
 * deadline live in the state object the caller hands in, so the same object must come back for
 * each blow on that defender, or its bags start afresh. Randomness comes from the caller's stream,
 * so the order of calls on that stream shapes the results.
 */
#include "Combat/VormekAccuracy.h"
#include "Framework/VormekProcessTables.h"

#include "Combat/VormekCombat.h"
#include "Skills/VormekSkills.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace
{
constexpr int32 BagSize = 100;
// Held as int64 so that sums formed in 64 bits can be compared with the int32 limits before they
// are narrowed.
constexpr int64 MaxInt32 = std::numeric_limits<int32>::max();
constexpr int64 MinInt32 = std::numeric_limits<int32>::min();
constexpr int32 CoefficientKeys = 16;
constexpr int32 JudgmentRows = 4;
constexpr int32 JudgmentBands = 10;
// Must stay in descending order: GetJudgmentBand stops at the first threshold below the
// difference. Nine thresholds split the range into ten bands.
constexpr int32 BandThresholds[JudgmentBands - 1] = {290, 200, 120, 50, -50, -120, -200, -290, -390};
constexpr uint8 Miss = uint8(EVormekJudgmentOutcome::Miss);

// The shuffle and the draw use fixed indices up to 99, so they test this first instead of checking
// each access.
bool IsBuilt(const FVormekOutcomeBag& Bag)
{
	return Bag.Entries.size() == size_t(BagSize);
}

// The sum is formed in 64 bits and then clamped, so 2147483647 plus 5 stays 2147483647 instead of
// overflowing.
int32 SaturatedAdd(int32 A, int64 B)
{
	return int32(std::clamp(int64(A) + B, MinInt32, MaxInt32));
}

// A whole JSON number (never a text) within Min..Max.
bool ReadInteger(const std::shared_ptr<FJsonValue>& Value, int64 Min, int64 Max, int32& Out)
{
	double Number = 0.0;
	// The type test comes first because the number accessor also accepts a text holding a number.
	// 7 and 7.0 pass; 7.5 and "7" are refused. The range test also protects the cast below, so Min
	// and Max must themselves lie within int32.
	if (!Value || Value->Type != EJson::Number || !Value->TryGetNumber(Number) || !std::isfinite(Number) ||
		std::trunc(Number) != Number || Number < double(Min) || Number > double(Max))
	{
		return false;
	}
	Out = int32(Number);
	return true;
}

// Gives null both for an absent field and for a field holding a null object. The result is
// borrowed from the parsed document and must not outlive it.
const FJsonObject* GetObjectField(const FJsonObject& Object, const char* Name)
{
	const std::shared_ptr<FJsonObject>* Found = nullptr;
	return Object.TryGetObjectField(Name, Found) && *Found ? Found->get() : nullptr;
}

const FJsonValueArray* GetArrayField(const FJsonObject& Object, const char* Name)
{
	const FJsonValueArray* Found = nullptr;
	return Object.TryGetArrayField(Name, Found) ? Found : nullptr;
}

// Values must hold at least three elements; the callers ensure this by reading with a Count of 3.
FVormekCombatRatings MakeTriple(const std::vector<int32>& Values)
{
	return FVormekCombatRatings{Values[0], Values[1], Values[2]};
}

// The offline world's trace of every judged blow, when display lines are shown.
bool ShouldTraceJudgments()
{
	// The log threshold is tested first, so the command line is searched only when the line would
	// be shown.
	return ELogVerbosity::Display <= LogTemp.Threshold && FParse::Param(FCommandLine::Get(), "VormekOfflineWorld");
}
} // namespace

bool FVormekCombatJudgmentCatalog::GetJudgmentShares(int32 Row, int32 Band, FIntVector& Out) const
{
	// Negative indices are rejected before the conversion to size_t, which would turn them into
	// huge numbers. An empty catalog fails here for every row.
	if (Row < 0 || size_t(Row) >= Judgments.size() || Band < 0 || size_t(Band) >= Judgments[Row].size())
	{
		return false;
	}
	Out = Judgments[Row][Band];
	return true;
}

// The key is built in the same "%d:%d" form that ParseCombatJudgment uses to store the rows; the
// two must change together. The empty last modifier keeps percents and timed bonuses out, and any
// percent inside FlatA or FlatB is ignored.
bool FVormekCombatJudgmentCatalog::ResolveJobRatings(int32 Class1, int32 Class2, int32 Nerve,
	const FVormekRatingModifiers& FlatA, const FVormekRatingModifiers& FlatB, FVormekCombatRatings& Out) const
{
	const auto Found = Coefficients.find(Printf("%d:%d", Class1, Class2));
	if (Found == Coefficients.end())
	{
		return false;
	}
	VormekAccuracy::ScaleRatingsByNerve(Out, Nerve, Found->second, FlatA, FlatB, FVormekRatingModifiers());
	return true;
}

bool FVormekCombatJudgmentCatalog::ResolveMonsterRatings(
	int32 MonsterId, const FVormekRatingModifiers& Modifiers, FVormekCombatRatings& Out) const
{
	const auto Found = Monsters.find(MonsterId);
	if (Found == Monsters.end())
	{
		return false;
	}
	const FVormekCombatRatings& Row = Found->second;
	// Catalog ratings of monsters are used unscaled, without the Nerve factor that job rows get.
	Out.AR = VormekAccuracy::CombineRating(Row.AR, 0, 0, Modifiers.AccuracyPercent, Modifiers.AccuracyFlat);
	Out.DR = VormekAccuracy::CombineRating(Row.DR, 0, 0, Modifiers.EvasionPercent, Modifiers.EvasionFlat);
	Out.DodgeTimeMs = std::max(Row.DodgeTimeMs, 0);
	return true;
}

FVormekRatingModifiers FVormekCombatJudgmentCatalog::SumEquipmentRatings(
	const std::vector<int32>& EquippedItemIds) const
{
	FVormekRatingModifiers Sums;
	for (const int32 ItemId : EquippedItemIds)
	{
		const auto Found = Equipment.find(ItemId);
		if (Found != Equipment.end())
		{
			Sums.AccuracyFlat = SaturatedAdd(Sums.AccuracyFlat, Found->second.AR);
			Sums.EvasionFlat = SaturatedAdd(Sums.EvasionFlat, Found->second.DR);
		}
	}
	if (EquippedItemIds.empty())
	{
		return Sums;
	}
	// A sorted copy allows a binary search for each set piece and leaves the caller's list in its
	// own order.
	std::vector<int32> Worn = EquippedItemIds;
	std::sort(Worn.begin(), Worn.end());
	for (const FVormekJudgmentSet& Set : Sets)
	{
		// Only presence is tested, so wearing two of the same piece does not complete a set twice.
		// A set with no pieces would count as complete here, which is why the parser refuses one.
		const bool bComplete = std::all_of(Set.Pieces.begin(), Set.Pieces.end(),
			[&Worn](int32 Piece) { return std::binary_search(Worn.begin(), Worn.end(), Piece); });
		if (bComplete)
		{
			Sums.AccuracyFlat = SaturatedAdd(Sums.AccuracyFlat, Set.Flat.AR);
			Sums.EvasionFlat = SaturatedAdd(Sums.EvasionFlat, Set.Flat.DR);
		}
	}
	return Sums;
}

const FVormekCombatJudgmentCatalog& VormekAccuracy::GetCombatJudgmentCatalog()
{
	// The plus sign turns the captureless lambda into a plain function pointer. The loader returns
	// the catalog even after a failure; since ParseCombatJudgment writes only on success, that
	// catalog is then empty.
	static TVormekProcessTable<FVormekCombatJudgmentCatalog> Catalog(
		+[]
		{
			FVormekCombatJudgmentCatalog Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/CombatJudgment.json");
			std::string Text;
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParseCombatJudgment(Loaded, Text))
			{
				UE_LOG(LogTemp, Error, "Vormek accuracy: missing or invalid %s", Path);
			}
			return Loaded;
		});
	return Catalog.Get();
}

bool VormekAccuracy::ReadIntArray(
	const std::shared_ptr<FJsonValue>& Value, int32 Count, int64 Min, int64 Max, std::vector<int32>& Out)
{
	const FJsonValueArray* Elements = nullptr;
	if (!Value || Value->Type != EJson::Array || !Value->TryGetArray(Elements) || Elements->size() != size_t(Count))
	{
		return false;
	}
	// Elements are collected in a local vector and moved out at the end, so a bad element halfway
	// through leaves Out as it was.
	std::vector<int32> Values(static_cast<size_t>(Count), 0);
	for (int32 Index = 0; Index < Count; ++Index)
	{
		if (!ReadInteger((*Elements)[Index], Min, Max, Values[Index]))
		{
			return false;
		}
	}
	Out = std::move(Values);
	return true;
}

bool VormekAccuracy::ParseIdKey(const std::string& Key, int32& OutId)
{
	return Str::TryParseCanonicalId(Key, OutId);
}

bool VormekAccuracy::ParseCombatJudgment(FVormekCombatJudgmentCatalog& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root)
	{
		return false;
	}
	// The engine's number accessor, which also reads a text holding a number.
	double Schema = 0.0;
	if (!Root->TryGetNumberField("schema_version", Schema) || Schema != 1.0)
	{
		return false;
	}
	const FJsonObject* CoefficientsObject = GetObjectField(*Root, "coefficients");
	const FJsonObject* MonstersObject = GetObjectField(*Root, "monsters");
	const FJsonObject* EquipmentObject = GetObjectField(*Root, "equipment");
	const FJsonValueArray* JudgmentsArray = GetArrayField(*Root, "judgments");
	const FJsonValueArray* SetsArray = GetArrayField(*Root, "sets");
	if (!CoefficientsObject || !MonstersObject || !EquipmentObject || !JudgmentsArray || !SetsArray ||
		JudgmentsArray->size() != size_t(JudgmentRows))
	{
		return false;
	}
	// The exact count works together with the key loop below: classes 0 and 1 have four keys each
	// and class 2 has eight, 16 in all. When all 16 are found and the object holds 16, no unknown
	// key can be present.
	if (CoefficientsObject->Num() != CoefficientKeys || MonstersObject->Num() < 1)
	{
		return false;
	}

	// Everything is parsed into this local catalog and moved to Out as the last step, so no early
	// return can leave a half-filled result.
	FVormekCombatJudgmentCatalog Catalog;
	std::vector<int32> Values;
	for (int32 Class1 = 0; Class1 <= 2; ++Class1)
	{
		const int32 LastClass2 = Class1 == 2 ? 7 : 3;
		for (int32 Class2 = 0; Class2 <= LastClass2; ++Class2)
		{
			const std::string Key = Printf("%d:%d", Class1, Class2);
			if (!ReadIntArray(CoefficientsObject->TryGetField(Key), 3, 0, 100000, Values))
			{
				return false;
			}
			Catalog.Coefficients[Key] = MakeTriple(Values);
		}
	}
	for (const auto& [Key, Value] : MonstersObject->GetValues())
	{
		int32 MonsterId = 0;
		if (!ParseIdKey(Key, MonsterId) || !ReadIntArray(Value, 3, -32768, 32767, Values))
		{
			return false;
		}
		Catalog.Monsters[MonsterId] = MakeTriple(Values);
	}
	for (const std::shared_ptr<FJsonValue>& RowValue : *JudgmentsArray)
	{
		const FJsonValueArray* Cells = nullptr;
		if (!RowValue || RowValue->Type != EJson::Array || !RowValue->TryGetArray(Cells) ||
			Cells->size() != size_t(JudgmentBands))
		{
			return false;
		}
		std::vector<FIntVector>& Row = Catalog.Judgments.emplace_back();
		for (const std::shared_ptr<FJsonValue>& Cell : *Cells)
		{
			// ReadIntArray must run first: it fills Values for this cell and limits each share to
			// 0..100, so the sum cannot overflow. Demanding exactly 100 here is what lets
			// BuildOutcomeDeck accept every loaded cell.
			if (!ReadIntArray(Cell, 3, 0, 100, Values) || Values[0] + Values[1] + Values[2] != 100)
			{
				return false;
			}
			Row.emplace_back(Values[0], Values[1], Values[2]);
		}
	}
	for (const auto& [Key, Value] : EquipmentObject->GetValues())
	{
		int32 ItemId = 0;
		if (!ParseIdKey(Key, ItemId) || !ReadIntArray(Value, 2, MinInt32, MaxInt32, Values))
		{
			return false;
		}
		Catalog.Equipment[ItemId] = FVormekRatingPair{Values[0], Values[1]};
	}
	for (const std::shared_ptr<FJsonValue>& SetValue : *SetsArray)
	{
		const std::shared_ptr<FJsonObject>* SetObject = nullptr;
		if (!SetValue || !SetValue->TryGetObject(SetObject) || !*SetObject)
		{
			return false;
		}
		const FJsonValueArray* Pieces = GetArrayField(**SetObject, "pieces");
		if (!Pieces || Pieces->empty() ||
			!ReadIntArray((*SetObject)->TryGetField("flat"), 2, MinInt32, MaxInt32, Values))
		{
			return false;
		}
		// The reference stays valid because nothing more is added to Sets until the next pass of
		// the loop.
		FVormekJudgmentSet& Set = Catalog.Sets.emplace_back();
		Set.Flat = FVormekRatingPair{Values[0], Values[1]};
		for (const std::shared_ptr<FJsonValue>& Piece : *Pieces)
		{
			int32 PieceId = 0;
			if (!ReadInteger(Piece, 1, MaxInt32, PieceId))
			{
				return false;
			}
			Set.Pieces.push_back(PieceId);
		}
	}
	Out = std::move(Catalog);
	return true;
}

// The comparison is strict, so a difference equal to a threshold falls into the next band: 291
// gives band 0, 290 gives band 1, and -390 gives band 9.
int32 VormekAccuracy::GetJudgmentBand(int64 RatingDifference)
{
	for (int32 Band = 0; Band < JudgmentBands - 1; ++Band)
	{
		if (BandThresholds[Band] < RatingDifference)
		{
			return Band;
		}
	}
	return JudgmentBands - 1;
}

bool VormekAccuracy::BuildOutcomeDeck(FVormekOutcomeBag& Bag, const int32 Shares[3], FRandomStream& Stream)
{
	// The sign tests are needed besides the sum: 120, -20 and 0 add up to 100, but -20 as a size_t
	// would ask for an enormous insert. The sum is taken in 64 bits so that large shares cannot
	// wrap round to 100.
	if (Shares[0] < 0 || Shares[1] < 0 || Shares[2] < 0 || int64(Shares[0]) + Shares[1] + Shares[2] != BagSize)
	{
		return false;
	}
	Bag.Entries.clear();
	Bag.Entries.insert(Bag.Entries.end(), size_t(Shares[0]), uint8(EVormekJudgmentOutcome::Critical));
	Bag.Entries.insert(Bag.Entries.end(), size_t(Shares[1]), uint8(EVormekJudgmentOutcome::Normal));
	Bag.Entries.insert(Bag.Entries.end(), size_t(Shares[2]), Miss);
	ShuffleJudgmentDeck(Bag, Stream);
	return true;
}

bool VormekAccuracy::BuildChanceDeck(FVormekOutcomeBag& Bag, int32 Percent, FRandomStream& Stream)
{
	if (Percent < 0 || Percent > BagSize)
	{
		return false;
	}
	Bag.Entries.assign(BagSize, 0);
	// For 30 percent this sets entries 70 to 99, leaving 70 failures; the shuffle then spreads
	// them.
	for (int32 Index = BagSize - Percent; Index < BagSize; ++Index)
	{
		Bag.Entries[Index] = 1;
	}
	ShuffleJudgmentDeck(Bag, Stream);
	return true;
}

// Only swaps entries, so the shares of the bag survive any number of shuffles. The steps and their
// stream draws run in a fixed order, so the same bag and stream state give the same result.
void VormekAccuracy::ShuffleJudgmentDeck(FVormekOutcomeBag& Bag, FRandomStream& Stream)
{
	if (!IsBuilt(Bag))
	{
		return;
	}
	std::vector<uint8>& E = Bag.Entries;

	// Scatter.
	for (int32 K = 1; K <= 97; K += 3)
	{
		const int32 J = int32(Stream.GetUnsignedInt() % 100U);
		std::swap(E[K], E[J]);
	}
	// Break runs of five equal entries, with at most three tries each.
	for (int32 C = 3; C <= 96; ++C)
	{
		// The window reaches two entries to each side, and the bounds 3 and 96 keep it within
		// 1..98. A bag of one single value can never be broken up, so it spends all three draws at
		// each of the 94 centers.
		bool bRun = true;
		for (int32 Index = C - 2; Index <= C + 2; ++Index)
		{
			bRun = bRun && E[Index] == E[C];
		}
		if (!bRun)
		{
			continue;
		}
		for (int32 Try = 0; Try < 3; ++Try)
		{
			// Picks a partner from C up to 99. Drawing C itself is possible and simply uses up a
			// try, because an entry always equals itself.
			const int32 D = C + int32(Stream.GetUnsignedInt() % uint32(BagSize - C));
			if (E[D] != E[C])
			{
				std::swap(E[C], E[D]);
				break;
			}
		}
	}
	// Mirror.
	for (int32 I = 1; I <= 96; I += 5)
	{
		// Swaps 1 with 98, 6 with 93 and so on up to 96 with 3. The 20 pairs share no index, so no
		// swap undoes another.
		std::swap(E[I], E[99 - I]);
	}
	// A bag should not open on a 0 when the second half offers something else.
	if (E[0] == 0)
	{
		// In an outcome bag 0 is a normal blow, so this brings a critical or a miss to the front;
		// in a chance bag it brings a success. If entries 50 to 98 are all 0, the bag still opens
		// on 0.
		for (int32 I = 50; I <= 98; ++I)
		{
			if (E[I] != 0)
			{
				std::swap(E[0], E[I]);
				break;
			}
		}
	}
	Bag.Cursor = 0;
}

// The cursor reaches 100 after the last entry, and the reshuffle waits until the next draw. Each
// full pass therefore yields exactly the shares of the bag: with 10 criticals, 100 draws in a row
// from a fresh bag give 10.
uint8 DrawJudgment(FVormekOutcomeBag& Bag, FRandomStream& Stream)
{
	if (!IsBuilt(Bag))
	{
		return 2;
	}
	if (Bag.Cursor < 0 || Bag.Cursor >= BagSize)
	{
		VormekAccuracy::ShuffleJudgmentDeck(Bag, Stream);
	}
	return Bag.Entries[Bag.Cursor++];
}

uint8 VormekAccuracy::ApplyDodgeWindow(uint8 Outcome, bool bFirstEntry, double Now, int32 WindowMs, double& Deadline)
{
	if (Now < Deadline && bFirstEntry)
	{
		return Outcome == Miss ? uint8(EVormekJudgmentOutcome::Normal) : Outcome;
	}
	Deadline = Now + double(std::max(WindowMs, 0)) / 1000.0;
	return Outcome;
}

void VormekAccuracy::AddRatingModifier(FVormekRatingModifiers& Modifiers, int32 Code, int32 Function, int32 Value)
{
	if (Function != 0 && Function != 1)
	{
		return;
	}
	int32* Target = nullptr;
	switch (Code)
	{
		case 4300:
		case 4301:
			Target = Function == 0 ? &Modifiers.AccuracyFlat : &Modifiers.AccuracyPercent;
			break;
		case 4310:
		case 4311:
			Target = Function == 0 ? &Modifiers.EvasionFlat : &Modifiers.EvasionPercent;
			break;
		default:
			return;
	}
	// The down codes subtract their value. Negation happens in 64 bits because the lowest int32
	// has no positive counterpart.
	const bool bDown = Code == 4301 || Code == 4311;
	*Target = SaturatedAdd(*Target, bDown ? -int64(Value) : int64(Value));
}

// Percents are added together before they are applied, so two active 4300 rows of 10 percent give
// 20 percent, not 21.
FVormekRatingModifiers VormekAccuracy::SumStatusRatingModifiers(const std::vector<FVormekStatus>& Statuses, double Now)
{
	FVormekRatingModifiers Modifiers;
	for (const FVormekStatus& Status : Statuses)
	{
		if (Now < Status.Until)
		{
			AddRatingModifier(Modifiers, Status.Code, Status.Function, Status.Value);
		}
	}
	return Modifiers;
}

// The percent applies to the base and both flat bonuses but not to the last flat number. Base 150
// with 10 percent and -200 flat gives 150 + 15 - 200 = -35, which becomes 1; with -165 flat it
// gives 0 and stays 0.
int32 VormekAccuracy::CombineRating(int32 Base, int32 FlatA, int32 FlatB, int32 Percent, int32 Flat)
{
	const int64 Sum = int64(Base) + FlatA + FlatB;
	const int64 Rating = Sum + VormekCombat::RoundedPercent(Sum, Percent) + Flat;
	if (Rating < 0)
	{
		return 1;
	}
	return int32(std::min(Rating, MaxInt32));
}

FVormekCombatRatings& VormekAccuracy::ScaleRatingsByNerve(FVormekCombatRatings& Out, int32 Nerve,
	const FVormekCombatRatings& Base, const FVormekRatingModifiers& FlatA, const FVormekRatingModifiers& FlatB,
	const FVormekRatingModifiers& Timed)
{
	// Nerve 25 gives a factor of 5, so a base of 37 becomes 185. Nerve 0 counts as 12, a factor of
	// about 3.46, and the same base becomes 128. The dodge time is not scaled.
	const double Factor = std::sqrt(double(Nerve < 1 ? 12 : Nerve));
	// Truncated toward zero and kept within int32, as every rating sum is.
	const auto Scale = [Factor](int32 Value)
	{
		return int32(std::clamp(std::trunc(double(Value) * Factor), double(MinInt32), double(MaxInt32)));
	};
	Out.AR = CombineRating(
		Scale(Base.AR), FlatA.AccuracyFlat, FlatB.AccuracyFlat, Timed.AccuracyPercent, Timed.AccuracyFlat);
	Out.DR =
		CombineRating(Scale(Base.DR), FlatA.EvasionFlat, FlatB.EvasionFlat, Timed.EvasionPercent, Timed.EvasionFlat);
	Out.DodgeTimeMs = std::max(Base.DodgeTimeMs, 0);
	return Out;
}

std::vector<int32> VormekAccuracy::CollectEquippedItemIds(const std::vector<FVormekInventorySlot>& Slots)
{
	std::vector<const FVormekInventorySlot*> Equipped;
	for (const FVormekInventorySlot& Slot : Slots)
	{
		if (Slot.Container == 1)
		{
			Equipped.push_back(&Slot);
		}
	}
	// Stable, so entries sharing a slot number keep their order from the input. The pointers refer
	// into Slots, which is not changed meanwhile.
	std::stable_sort(Equipped.begin(), Equipped.end(),
		[](const FVormekInventorySlot* A, const FVormekInventorySlot* B) { return A->Slot < B->Slot; });
	std::vector<int32> Ids;
	Ids.reserve(Equipped.size());
	for (const FVormekInventorySlot* Slot : Equipped)
	{
		Ids.push_back(Slot->ItemId);
	}
	return Ids;
}

FVormekRatingModifiers VormekAccuracy::SumPassiveRatingModifiers(
	const FVormekSkillCatalog& Skills, const FVormekSkillBook& Book)
{
	FVormekRatingModifiers Modifiers;
	for (const FVormekLearnedSkill& Learned : Book.Learned)
	{
		const FVormekSkillDef* Skill = Skills.FindSkill(Learned.Id);
		// Levels count from 1 while the table counts from 0, so level 3 reads Levels[2]. Unknown
		// skills, active skills and levels outside the table add nothing.
		if (!Skill || !Skill->bPassive || Learned.Level < 1 || size_t(Learned.Level) > Skill->Levels.size())
		{
			continue;
		}
		const FVormekSkillLevelDef& Level = Skill->Levels[size_t(Learned.Level) - 1];
		for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
		{
			AddRatingModifier(Modifiers, Level.Effects[Row].Code, Level.GetFunction(Row), Level.Effects[Row].Value);
		}
	}
	return Modifiers;
}

bool VormekAccuracy::GetCharacterCombatRatings(const FVormekCombatJudgmentCatalog& Catalog,
	const FVormekSkillCatalog& Skills, const std::vector<int32>& EquippedItemIds, const FVormekSkillBook& Book,
	int32 EffectiveNerve, const FVormekJob& Job, FVormekCombatRatings& Out)
{
	// Only the flat numbers of the passives count; their percents apply nowhere.
	const FVormekRatingModifiers Passive = SumPassiveRatingModifiers(Skills, Book);
	const FVormekRatingModifiers Equipment = Catalog.SumEquipmentRatings(EquippedItemIds);
	return Catalog.ResolveJobRatings(Job.Class1, Job.Class2, EffectiveNerve, Passive, Equipment, Out);
}

bool VormekAccuracy::GetMonsterCombatRatings(const FVormekCombatJudgmentCatalog& Catalog, int32 MonsterId,
	const std::vector<FVormekStatus>& Statuses, double Now, FVormekCombatRatings& Out)
{
	FVormekCombatRatings Ratings;
	if (!Catalog.ResolveMonsterRatings(MonsterId, SumStatusRatingModifiers(Statuses, Now), Ratings))
	{
		return false;
	}
	// Stun and sleep leave a monster no defense and no aim; a root (2000) does not.
	const bool bDisabled = std::any_of(Statuses.begin(), Statuses.end(),
		[Now](const FVormekStatus& Status)
		{ return Now < Status.Until && (Status.Code == 2010 || Status.Code == 2020); });
	// Done after the modifiers, so no bonus can lift a disabled monster's ratings. The dodge time
	// is kept. A player with AR 200 then faces a difference of 199, which is band 2.
	if (bDisabled)
	{
		Ratings.AR = 1;
		Ratings.DR = 1;
	}
	Out = Ratings;
	return true;
}

uint8 VormekAccuracy::JudgeMonsterAttack(const FVormekCombatJudgmentCatalog& Catalog, FVormekJudgmentState& State,
	const FVormekCombatRatings& Attacker, const FVormekCombatRatings* Defender, double Now, FRandomStream& Stream)
{
	// Returns before anything is drawn, so the bags, the deadline and the stream stay as they
	// were.
	if (!Defender)
	{
		return Miss;
	}
	int32 Band = 0;
	// bFirstEntry is false, so a monster's miss is never turned into a hit; a blow that reaches
	// the draw only moves the player's deadline.
	const uint8 Outcome = RollJudgment(Catalog, State, Attacker, *Defender, 2, false, Now, Stream, &Band);
	if (ShouldTraceJudgments())
	{
		UE_LOG(LogTemp, Display, "Vormek accuracy: NPC->PC AR %d DR %d band %d result %d", Attacker.AR, Defender->DR,
			Band, int32(Outcome));
	}
	return Outcome;
}

uint8 VormekAccuracy::JudgePlayerAttack(const FVormekCombatJudgmentCatalog& Catalog, FVormekJudgmentState& State,
	const FVormekCombatRatings& Attacker, const FVormekCombatRatings* Defender, bool bFirstEntry, int32 MonsterId,
	double Now, FRandomStream& Stream)
{
	if (!Defender)
	{
		return Miss;
	}
	int32 Band = 0;
	// MonsterId serves the trace line alone and has no part in the judgment.
	const uint8 Outcome = RollJudgment(Catalog, State, Attacker, *Defender, 1, bFirstEntry, Now, Stream, &Band);
	if (ShouldTraceJudgments())
	{
		UE_LOG(LogTemp, Display, "Vormek accuracy: PC->NPC %d AR %d DR %d band %d result %d", MonsterId, Attacker.AR,
			Defender->DR, Band, int32(Outcome));
	}
	return Outcome;
}

uint8 RollJudgment(const FVormekCombatJudgmentCatalog& Catalog, FVormekJudgmentState& State,
	const FVormekCombatRatings& Attacker, const FVormekCombatRatings& Defender, int32 Row, bool bFirstEntry, double Now,
	FRandomStream& Stream, int32* OutBand)
{
	// A negative DR counts as 0, and the subtraction is done in 64 bits so that extreme ratings
	// cannot overflow. AR 400 against DR 150 gives 250, which is band 1.
	const int32 Band = VormekAccuracy::GetJudgmentBand(int64(Attacker.AR) - std::max(Defender.DR, 0));
	if (OutBand)
	{
		*OutBand = Band;
	}
	FIntVector Shares;
	if (!Catalog.GetJudgmentShares(Row, Band, Shares))
	{
		return Miss;
	}
	// Bands run from 0 to 9, so row times ten plus band is unique: row 1, band 1 gives 11. Each
	// pair keeps its own bag and cursor, so blows in one band do not use up another's entries.
	const int32 Key = Row * JudgmentBands + Band;
	auto Found = State.Bags.find(Key);
	if (Found == State.Bags.end())
	{
		FVormekOutcomeBag Bag;
		const int32 ShareArray[3] = {Shares.X, Shares.Y, Shares.Z};
		// A kept bag is not rebuilt from the catalog, so these shares matter only on first use.
		// This return and the one above leave the dodge deadline alone.
		if (!VormekAccuracy::BuildOutcomeDeck(Bag, ShareArray, Stream))
		{
			return Miss;
		}
		Found = State.Bags.emplace(Key, std::move(Bag)).first;
	}
	const uint8 Outcome = DrawJudgment(Found->second, Stream);
	return VormekAccuracy::ApplyDodgeWindow(Outcome, bFirstEntry, Now, Defender.DodgeTimeMs, State.DodgeDeadline);
}

uint8 RollJudgment(FVormekJudgmentState& State, const FVormekCombatRatings& Attacker,
	const FVormekCombatRatings& Defender, int32 Row, bool bFirstEntry, double Now, FRandomStream& Stream,
	int32* OutBand)
{
	return RollJudgment(
		VormekAccuracy::GetCombatJudgmentCatalog(), State, Attacker, Defender, Row, bFirstEntry, Now, Stream, OutBand);
}
