/*
 * Maintains a target's list of timed statuses and reads it out as tick damage, slow, damage
 * reduction and display text. PhysicalDurationMs splits the list in two: ordinary effects are
 * keyed by skill and code, while the physical state of code 1 has its own tick clock, upsert and
 * removal. Readers that take a time skip ended effects themselves, so a late removal does not
 * change their results. Physical states must be paid before they are removed, which
 * TickPhysicalStates does in that order.
 */
#include "Combat/VormekStatus.h"

#include "Core/Format.h"
#include "Core/MathUtility.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int64 MaxInt32 = std::numeric_limits<int32>::max();
constexpr int64 MinInt32 = std::numeric_limits<int32>::min();

bool IsActive(const FVormekStatus& Status, double Time)
{
	// The end is exclusive, in step with the Time >= Until of the removals.
	return Time < Status.Until;
}

// Value plus a draw over Value..max(Value, Value2). A span too wide for the stream's range takes
// no draw.
int64 RollStatusValue(const FVormekStatus& Status, FRandomStream& Stream)
{
	// Value 3 with Value2 7 gives a span of 4 and a result of 3..7; a Value2 below Value leaves
	// Value fixed. The subtraction is 64-bit because the ends can lie further apart than an int32
	// can hold.
	const int64 Span = int64(std::max(Status.Value, Status.Value2)) - Status.Value;
	if (Span >= MaxInt32)
	{
		return Status.Value;
	}
	return int64(Status.Value) + Stream.RandHelper(int32(Span + 1));
}

template <typename PredicateType>
int32 RemoveWhere(std::vector<FVormekStatus>& Statuses, PredicateType Predicate)
{
	const auto NewEnd = std::remove_if(Statuses.begin(), Statuses.end(), Predicate);
	// Counted before the erase, which invalidates NewEnd.
	const int32 Removed = int32(Statuses.end() - NewEnd);
	Statuses.erase(NewEnd, Statuses.end());
	return Removed;
}
} // namespace

EVormekTimedEffectKind ClassifyEffectCode(int32 Code)
{
	switch (Code)
	{
		case 2000:
		case 2010:
		case 2020:
			return EVormekTimedEffectKind::Control;
		case 4441:
			return EVormekTimedEffectKind::Slow;
		case 4101:
			return EVormekTimedEffectKind::DamageReduction;
		case 4300:
		case 4301:
			return EVormekTimedEffectKind::Accuracy;
		case 4310:
		case 4311:
			return EVormekTimedEffectKind::Evasion;
		default:
			break;
	}
	// Code 1 lands here as well, so a physical state is damage over time by kind;
	// RollDamageOverTimeTick has to exclude it separately.
	return Code >= 1 && Code <= 99 ? EVormekTimedEffectKind::DamageOverTime : EVormekTimedEffectKind::Unsupported;
}

bool IsPhysicalState(const FVormekStatus& Status)
{
	// The duration alone marks a physical state; code 1 without it is an ordinary effect.
	return Status.PhysicalDurationMs > 0;
}

void UpsertTimedEffect(std::vector<FVormekStatus>& Statuses, const FVormekStatus& Status)
{
	for (FVormekStatus& Existing : Statuses)
	{
		// A recast replaces the running effect, even one with more time left, instead of stacking.
		// The same code from two different skills runs side by side.
		if (Existing.SkillId == Status.SkillId && Existing.Code == Status.Code)
		{
			Existing = Status;
			return;
		}
	}
	Statuses.push_back(Status);
}

int32 RemoveExpiredTimedEffects(std::vector<FVormekStatus>& Statuses, double Time)
{
	// Expired physical states stay in the list, since their last seconds may still be unpaid.
	return RemoveWhere(
		Statuses, [Time](const FVormekStatus& Status) { return !IsPhysicalState(Status) && Time >= Status.Until; });
}

bool PurgeExpiredTimedEffects(std::vector<FVormekStatus>& Statuses, double Time)
{
	return RemoveExpiredTimedEffects(Statuses, Time) > 0;
}

bool UpsertPhysicalTimedEffect(std::vector<FVormekStatus>& Statuses, const FVormekStatus& Status)
{
	if (Status.Code != 1 || !IsPhysicalState(Status))
	{
		return false;
	}
	for (FVormekStatus& Existing : Statuses)
	{
		if (Existing.Code != 1)
		{
			continue;
		}
		// An identical state that ends no later than the running one is refused, so the running
		// tick clock is not overwritten. Any other code 1 status replaces the first code 1 entry,
		// whichever skill it came from and even if its values are lower.
		if (IsPhysicalState(Existing) && Existing.Function == Status.Function && Existing.Value == Status.Value &&
			Existing.Value2 == Status.Value2 && Status.Until <= Existing.Until)
		{
			return false;
		}
		Existing = Status;
		return true;
	}
	Statuses.push_back(Status);
	return true;
}

int32 RemoveExpiredPhysicalStates(std::vector<FVormekStatus>& Statuses, double Time)
{
	return RemoveWhere(
		Statuses, [Time](const FVormekStatus& Status) { return IsPhysicalState(Status) && Time >= Status.Until; });
}

bool HasActiveTimedEffectOfKind(const std::vector<FVormekStatus>& Statuses, EVormekTimedEffectKind Kind, double Time)
{
	return std::any_of(Statuses.begin(), Statuses.end(),
		[Kind, Time](const FVormekStatus& Status)
		{ return IsActive(Status, Time) && ClassifyEffectCode(Status.Code) == Kind; });
}

int32 RollDamageOverTimeTick(const std::vector<FVormekStatus>& Statuses, double Time, FRandomStream& Stream)
{
	int64 Sum = 0;
	for (const FVormekStatus& Status : Statuses)
	{
		if (!IsPhysicalState(Status) && IsActive(Status, Time) &&
			ClassifyEffectCode(Status.Code) == EVormekTimedEffectKind::DamageOverTime)
		{
			// Each effect takes its own draw in list order, so reordering the list changes the
			// rolls. The sum may be negative; it is not raised to 0 here.
			Sum = std::clamp(Sum + RollStatusValue(Status, Stream), MinInt32, MaxInt32);
		}
	}
	return int32(Sum);
}

float GetSlowSpeedFactor(const std::vector<FVormekStatus>& Statuses, double Time, int32 BaseSpeed)
{
	// Also keeps the division at the end from having a divisor of 0.
	if (BaseSpeed < 1)
	{
		return 1.0f;
	}
	int64 Speed = BaseSpeed;
	for (const FVormekStatus& Status : Statuses)
	{
		if (IsActive(Status, Time) && ClassifyEffectCode(Status.Code) == EVormekTimedEffectKind::Slow)
		{
			// Slows add up in speed units, not percent: 30 and 20 on a BaseSpeed of 100 leave 50,
			// a factor of 0.5.
			Speed -= Status.Value2;
		}
	}
	// A negative Value2 cannot raise the speed above the base, and heavy slows leave 1 unit rather
	// than 0.
	const int64 Kept = std::max<int64>(std::min<int64>(Speed, BaseSpeed), 1);
	return float(Kept) / float(BaseSpeed);
}

void ApplyDamageReductionEffects(const std::vector<FVormekStatus>& Statuses, double Time, int32& Low, int32& High)
{
	int64 LowPercent = 0;
	int64 HighPercent = 0;
	for (const FVormekStatus& Status : Statuses)
	{
		if (IsActive(Status, Time) && Status.Code == 4101)
		{
			LowPercent += Status.Value;
			HighPercent += Status.Value2;
		}
	}
	// Percentages add up before they apply: effects of 30 and 20 turn a Low of 80 into 50 * 80 /
	// 100 = 40.
	const int64 NewLow = std::max<int64>(0, (100 - std::clamp<int64>(LowPercent, 0, 100)) * Low / 100);
	// The high end has its own percentage and could drop under the low one: 80..100 with 0 and 50
	// percent would be 80..50, and becomes 80..80.
	const int64 NewHigh = std::max<int64>((100 - std::clamp<int64>(HighPercent, 0, 100)) * High / 100, NewLow);
	Low = int32(NewLow);
	High = int32(NewHigh);
}

std::string DescribeTimedEffect(const FVormekStatus& Status)
{
	switch (ClassifyEffectCode(Status.Code))
	{
		case EVormekTimedEffectKind::Control:
			return "Atordoado: nao anda nem ataca";
		case EVormekTimedEffectKind::DamageOverTime:
			return Status.Value < Status.Value2 ? Printf("Dano continuo %d-%d por segundo", Status.Value, Status.Value2)
												: Printf("Dano continuo %d por segundo", Status.Value);
		case EVormekTimedEffectKind::Slow:
			return Printf("Lento: velocidade -%d", Status.Value2);
		case EVormekTimedEffectKind::DamageReduction:
			return Status.Value < Status.Value2 ? Printf("Dano reduzido em %d-%d%%", Status.Value, Status.Value2)
												: Printf("Dano reduzido em %d%%", Status.Value);
		case EVormekTimedEffectKind::Accuracy:
		case EVormekTimedEffectKind::Evasion:
		{
			const bool bAccuracy = Status.Code == 4300 || Status.Code == 4301;
			const bool bDown = Status.Code == 4301 || Status.Code == 4311;
			// The code, not the sign of Value, picks plus or minus: 4311 with Value 5 and Function
			// 1 ends in "-5%".
			return Printf("%s %s%d%s", bAccuracy ? "Precisao" : "Esquiva", bDown ? "-" : "+", Status.Value,
				Status.Function == 1 ? "%" : " pontos");
		}
		case EVormekTimedEffectKind::Unsupported:
			break;
	}
	return Printf("Efeito %d (%d): ainda sem efeito no jogo", Status.Code, Status.Value);
}

// Pays the whole seconds passed since the last payment and moves the tick clock on by exactly
// those seconds. One roll sets the per-second damage for all the seconds paid in a call.
int32 FVormekStatus::ConsumePhysicalTickDamage(double Now, const FVormekMonsterDefense& Defense, FRandomStream& Stream)
{
	if (Code != 1 || PhysicalDurationMs <= 0)
	{
		return 0;
	}
	// Drawn before the clock is read, so every call moves the stream by one draw.
	const int64 Span = int64(std::max(Value, Value2)) - Value;
	int64 Roll = 0;
	if (Span < MaxInt32)
	{
		Roll = Stream.RandHelper(int32(Span + 1));
	}
	else
	{
		// The result is dropped; this takes the place of the draw that RandHelper cannot make over
		// so wide a span.
		Stream.GetFraction();
	}

	// The small offset keeps a product that falls just short of a whole millisecond from being
	// floored to the one before.
	const int64 NowMs = FMath::FloorToInt64(Now * 1000.0 + 0.001);
	const int64 UntilMs = FMath::RoundToInt64(Until * 1000.0);
	// Time past Until is not paid, and a Now before the last tick counts as 0.
	const int64 Elapsed = std::clamp<int64>(std::min(NowMs, UntilMs) - LastPhysicalTickMs, 0, PhysicalDurationMs);
	const int64 Seconds = Elapsed / 1000;
	// The remainder carries over: 2700 ms pays 2 seconds and leaves 700 ms for the next call.
	LastPhysicalTickMs += Seconds * 1000;

	// The per-second damage and the product are 16-bit values: a large state wraps and deals nothing.
	const int16 PerSecond = int16(Value + Roll);
	const int16 Damage = int16(PerSecond * int16(Seconds));
	// The clock has already moved, so seconds that deal nothing are spent, not saved. 20000 per
	// second over 2 seconds is 40000, which wraps to -25536 and stops here.
	if (Damage <= 0 || Defense.bPhysicalImmune)
	{
		return 0;
	}
	// The same curve as MitigatePhysicalDamage with no armor ignored; armor 150 halves the damage.
	return int32(int64(Damage) * 150 / (std::max(Defense.Armor, 0) + int64(150)));
}

int32 VormekStatus::AddSkillStatuses(std::vector<FVormekStatus>& Statuses, const FVormekSkillDefenseTable& Defense,
	int32 MonsterId, int32 SkillId, const FVormekSkillLevelDef& Level, double Now, FRandomStream& Stream)
{
	std::vector<FVormekStatus> Collected = CollectSkillLevelEffects(SkillId, Level, Now, Stream);
	// Filtering follows collection, so immunity does not change what CollectSkillLevelEffects
	// takes from the stream.
	RemoveWhere(Collected,
		[&Defense, MonsterId](const FVormekStatus& Status) { return Defense.IsMonsterImmune(MonsterId, Status.Code); });
	for (const FVormekStatus& Status : Collected)
	{
		UpsertTimedEffect(Statuses, Status);
	}
	// Counts the statuses that passed the immunity filter, including those that only replaced an
	// entry.
	return int32(Collected.size());
}

bool VormekStatus::AddPhysicalState(std::vector<FVormekStatus>& Statuses, const FVormekSkillDefenseTable& Defense,
	int32 MonsterId, const FVormekStatus& Status)
{
	if (Status.SkillId != 3245 || Status.Code != 1 || !IsPhysicalState(Status))
	{
		return false;
	}
	FVormekMonsterDefense MonsterDefense;
	// Levels 1 and 1 select the table entry for no level gap, as TickPhysicalStates does too. A
	// monster without a defense record gets no state.
	if (!Defense.GetMonsterDefense(MonsterId, 1, 1, MonsterDefense) || MonsterDefense.bPhysicalImmune)
	{
		return false;
	}
	return UpsertPhysicalTimedEffect(Statuses, Status);
}

FVormekPhysicalTickResult VormekStatus::TickPhysicalStates(std::vector<FVormekStatus>& Statuses,
	const FVormekSkillDefenseTable& Defense, int32 MonsterId, double Now, FRandomStream& Stream)
{
	FVormekPhysicalTickResult Result;
	FVormekMonsterDefense MonsterDefense;
	if (!Defense.GetMonsterDefense(MonsterId, 1, 1, MonsterDefense))
	{
		// Nothing is paid or removed in this case; even expired states stay in the list.
		return Result;
	}
	Result.bHasDefense = true;
	Result.Armor = MonsterDefense.Armor;
	int64 Damage = 0;
	for (FVormekStatus& Status : Statuses)
	{
		if (IsPhysicalState(Status))
		{
			Damage = std::min(Damage + Status.ConsumePhysicalTickDamage(Now, MonsterDefense, Stream), MaxInt32);
		}
	}
	Result.Damage = int32(Damage);
	// Must follow the loop: removing first would lose the last whole seconds of a state that has
	// just run out.
	Result.Removed = RemoveExpiredPhysicalStates(Statuses, Now);
	Result.bPhysicalLeft = std::any_of(Statuses.begin(), Statuses.end(), IsPhysicalState);
	return Result;
}
