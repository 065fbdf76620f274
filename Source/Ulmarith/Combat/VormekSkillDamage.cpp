/*
 * Turns a weapon range and a skill level's effect rows into the damage of one hit, and derives the
 * level data a cast takes its statuses from. RollSkillDamage is the entry point and picks one of
 * three paths by skill id; the paths differ in whether the range is boosted before or after the
 * draw. Rows with a duration add nothing to a hit. The random stream is shared with the caller, so
 * the number and order of draws are part of the result.
 */
#include "Combat/VormekSkillDamage.h"

#include "Combat/VormekCombat.h"

#include "Core/MathUtility.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int64 MaxInt32 = std::numeric_limits<int32>::max();
constexpr int64 MinInt32 = std::numeric_limits<int32>::min();

int32 SaturateToInt32(int64 Value)
{
	return int32(std::clamp(Value, MinInt32, MaxInt32));
}

int64 SaturatingAdd(int64 A, int64 B)
{
	int64 Sum = 0;
	if (__builtin_add_overflow(A, B, &Sum))
	{
		// A signed sum overflows only when both operands have the same sign, so B alone tells
		// which limit applies.
		return B > 0 ? std::numeric_limits<int64>::max() : std::numeric_limits<int64>::min();
	}
	return Sum;
}

// A draw in 0..Span: floor(fraction * (Span + 1)) in single precision, as the engine stream
// computes it. Like the engine, a span too wide for its int32 range, or a negative one, takes
// no draw and gives 0; a span of 0 still advances the stream.
int64 DrawOver(FRandomStream& Stream, int64 Span)
{
	// Span + 1 must still fit an int32, hence the limit one below the maximum.
	if (Span < 0 || Span > MaxInt32 - 1)
	{
		return 0;
	}
	return Stream.RandHelper(int32(Span + 1));
}

// ⌊Percent × Value / 100 + 0.5⌋ in double precision.
int64 PercentRoundedUp(double Percent, int64 Value)
{
	// Ties go upward, not away from zero as in RoundedPercent: -2.5 becomes -2 here and -3 there.
	return FMath::FloorToInt64(Percent * double(Value) / 100.0 + 0.5);
}

bool IsInstantRow(const FVormekSkillLevelDef& Level, size_t Row)
{
	return Level.GetDurationMs(Row) <= 0;
}

void SetCritical(bool* OutCritical, bool bCritical)
{
	if (OutCritical)
	{
		*OutCritical = bCritical;
	}
}
} // namespace

bool VormekSkills::IsPhysicalSkill(int32 SkillId)
{
	switch (SkillId)
	{
		case 3007:
		case 3011:
		case 3012:
		case 3026:
		case 3116:
		case 3124:
		case 3128:
		case 3141:
		case 3142:
		case 3162:
		case 3202:
		case 3226:
			return true;
		default:
			return false;
	}
}

bool VormekSkills::IsSkillDefenseSkill(int32 SkillId)
{
	// These ids do not overlap the list in IsPhysicalSkill. RollSkillDamage asks that list first,
	// so an id put in both would take the physical path.
	return SkillId == 3109 || SkillId == 3206 || SkillId == 3245;
}

int32 VormekSkills::RollSkillDamage(int32 SkillId, const FVormekSkillLevelDef& Level,
	std::pair<int32, int32> WeaponDamage, int32 BonusPercent, int32 MuscleBonus, FRandomStream& Stream,
	const FVormekComboHistory& History, bool* OutCritical, const FVormekMonsterDefense* Defense, int32 FlatBonus)
{
	const int64 Min = WeaponDamage.first;
	// A range whose second value is below the first collapses to the first.
	const int64 Max = std::max(WeaponDamage.first, WeaponDamage.second);
	const int64 Factor = 100 + int64(BonusPercent);
	// The division truncates before MuscleBonus is added: a weapon minimum of 15 with a 10 percent
	// bonus gives 1650 / 100 = 16.
	const int64 Low = MuscleBonus + Min * Factor / 100;
	const int64 High = MuscleBonus + Max * Factor / 100;
	const int64 Flat = std::max(FlatBonus, 0);

	if (IsPhysicalSkill(SkillId))
	{
		const int64 Damage =
			RollPhysicalSkillDamage(Level, SaturateToInt32(Low), SaturateToInt32(High), Stream, History, OutCritical);
		// Flat comes after the roll, so critical and combo rows do not scale it.
		return int32(std::clamp<int64>(Damage + Flat, 1, MaxInt32));
	}

	SetCritical(OutCritical, false);
	if (IsSkillDefenseSkill(SkillId))
	{
		int32 IgnorePercent = 0;
		for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
		{
			const FVormekEffectRow& Effect = Level.Effects[Row];
			// The code and duration tests come first so that other rows take no draw. Value is the
			// chance in percent and Value2 the share of armor ignored; if several rows succeed,
			// the last one stands.
			if (Effect.Code == 3061 && IsInstantRow(Level, Row) &&
				Stream.RandHelper(100) < std::clamp(Effect.Value, 0, 100))
			{
				IgnorePercent = Effect.Value2;
			}
		}
		// Keeps the range at 0 or above and in order: Low -5 and High 3 draw over 0..3.
		const int64 Floor = std::max<int64>(Low, 0);
		const int64 Damage = Floor + DrawOver(Stream, std::max(High, Floor) - Floor) + Flat;
		if (Damage <= 0)
		{
			// This path can deal 0, here or through mitigation, while the other two clamp to at
			// least 1.
			return 0;
		}
		// Without a defense record the hit meets no armor.
		const FVormekMonsterDefense NoArmor;
		return VormekSkillDefense::MitigatePhysicalDamage(
			Defense ? *Defense : NoArmor, int32(std::min(Damage, MaxInt32)), IgnorePercent);
	}

	// The draw is made on the raw weapon range and boosted afterwards, so a weapon of 10..20 with
	// a 50 percent bonus gives 15, 16 or 18 but not 17.
	const int64 Roll = Min + DrawOver(Stream, Max - Min);
	const int64 Base = MuscleBonus + Roll * Factor / 100;
	const int64 Damage = RollInstantEffectDamage(Level, SaturateToInt32(Base), Stream);
	return int32(std::clamp<int64>(Damage + Flat, 1, MaxInt32));
}

int32 VormekSkills::RollInstantEffectDamage(const FVormekSkillLevelDef& Level, int32 Base, FRandomStream& Stream)
{
	int64 Percent = 0;
	int64 FlatSum = 0;
	for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
	{
		const FVormekEffectRow& Effect = Level.Effects[Row];
		const bool bPercent = Effect.Code == 4100;
		const bool bFlat = Effect.Code >= 1 && Effect.Code <= 99;
		if (!IsInstantRow(Level, Row) || (!bPercent && !bFlat))
		{
			continue;
		}
		// The ends of a row may stand in either order. A row with equal ends still takes a draw,
		// so removing it would shift the later rolls.
		const int64 Lower = std::min(Effect.Value, Effect.Value2);
		const int64 Upper = std::max(Effect.Value, Effect.Value2);
		(bPercent ? Percent : FlatSum) += Lower + DrawOver(Stream, Upper - Lower);
	}
	// Percent rows add up before they scale: two rows of 20 on a Base of 50 give 50 * 140 / 100 =
	// 70, with the flat sum on top. The 128-bit type keeps the product from overflowing.
	const __int128 Scaled = __int128(Base) * __int128(Percent + 100) / 100;
	const __int128 Result = __int128(FlatSum) + Scaled;
	return int32(std::clamp<__int128>(Result, 1, MaxInt32));
}

// Walks the instant rows once, in order, moving the ends Lo and Hi, then draws from the range that
// results; a combo gets a range and a draw of its own. Row order matters, because a percent 4100
// row scales whatever the earlier rows have left in Lo and Hi.
int32 VormekSkills::RollPhysicalSkillDamage(const FVormekSkillLevelDef& Level, int32 Low, int32 High,
	FRandomStream& Stream, const FVormekComboHistory& History, bool* OutCritical)
{
	// The unboosted ends, which the critical and combo rows scale.
	const int64 C = std::max(std::min(Low, High), 0);
	const int64 H = std::max(std::max(Low, High), 0);
	int64 Lo = C;
	int64 Hi = H;
	int64 ComboLo = 0;
	int64 ComboHi = 0;
	bool bCritical = false;

	// The window includes both 0 and 4 seconds; a negative time closes it.
	const bool bComboReady = History.LastLevel > 0 && History.bSameTarget && History.SecondsSinceLastCast >= 0.0 &&
		History.SecondsSinceLastCast <= 4.0;
	for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
	{
		if (!IsInstantRow(Level, Row))
		{
			continue;
		}
		const FVormekEffectRow& Effect = Level.Effects[Row];
		const int32 Function = Level.GetFunction(Row);
		if (Effect.Code == 4100 && Lo > 0)
		{
			if (Function != 0)
			{
				// Percent rows compound: with two rows of 10, a Lo of 50 becomes 55 and then 61. A
				// negative percentage is held at 0, while the flat form below may lower the ends.
				Lo = SaturatingAdd(Lo, std::max<int64>(0, PercentRoundedUp(Effect.Value, Lo)));
				Hi = SaturatingAdd(Hi, std::max<int64>(0, PercentRoundedUp(Effect.Value2, Hi)));
			}
			else
			{
				Lo = SaturatingAdd(Lo, Effect.Value);
				Hi = SaturatingAdd(Hi, Effect.Value2);
			}
		}
		else if (Effect.Code == 3050 && !bCritical)
		{
			// Each 3050 row rolls its own chance until one succeeds; later ones then take no draw.
			if (Stream.RandHelper(100) < Effect.Value)
			{
				if (Function != 0)
				{
					// A nonzero Function means a flat bonus here, the reverse of the 4100 rows.
					Lo = SaturatingAdd(Lo, Effect.Value2);
					Hi = SaturatingAdd(Hi, Effect.Value2);
				}
				else
				{
					Lo = SaturatingAdd(Lo, PercentRoundedUp(Effect.Value2, C));
					Hi = SaturatingAdd(Hi, PercentRoundedUp(Effect.Value2, H));
				}
				bCritical = true;
			}
		}
		else if (Effect.Code == 3020 && Function > 0 && Function == History.LastSkillId && bComboReady)
		{
			// A combo shows as a critical too, and blocks later critical rows.
			const double LastLevel = History.LastLevel;
			// For a combo row Function names the skill that must come before, and its learned
			// level multiplies the percentage: Value 5 at level 4 on a C of 50 adds 20 percent,
			// which is 10.
			ComboLo = SaturatingAdd(ComboLo, std::max<int64>(0, PercentRoundedUp(Effect.Value * LastLevel, C)));
			ComboHi = SaturatingAdd(ComboHi, std::max<int64>(0, PercentRoundedUp(Effect.Value2 * LastLevel, H)));
			bCritical = true;
		}
	}

	// Rows can push the ends below 0 or past each other. If both are negative the span is negative
	// too, DrawOver gives 0 and the last clamp makes it 1.
	const int64 Bottom = std::clamp<int64>(Lo, 0, MaxInt32);
	const int64 Top = std::min(std::max(Lo, Hi), MaxInt32);
	int64 Damage = Bottom + DrawOver(Stream, Top - Bottom);
	if (ComboLo > 0 || ComboHi > 0)
	{
		const int64 ComboBottom = std::clamp<int64>(ComboLo, 0, MaxInt32);
		const int64 ComboTop = std::clamp<int64>(std::max(ComboLo, ComboHi), 0, MaxInt32);
		Damage += ComboBottom + DrawOver(Stream, ComboTop - ComboBottom);
	}
	SetCritical(OutCritical, bCritical);
	return int32(std::clamp<int64>(Damage, 1, MaxInt32));
}

FVormekSkillLevelDef& VormekSkills::AdjustLevelForCast(
	FVormekSkillLevelDef& Out, int32 SkillId, const FVormekSkillLevelDef& In, int32 HitsLanded)
{
	// All work is done on a copy, so Out may be the same object as In.
	FVormekSkillLevelDef Level = In;
	if (SkillId == 3245)
	{
		// Its only timed effect is the physical state, rolled per hit.
		std::fill(Level.DurationsMs.begin(), Level.DurationsMs.end(), 0);
	}
	else if (SkillId == 3206 && In.Effects.size() > 3 && In.DurationsMs.size() > 3 && In.Effects[0].Code == 3040 &&
		!In.Functions.empty() && In.Functions[0] == 1)
	{
		// The statuses of rows 1 and 2 grow with the blows that landed; the others do not apply.
		const int32 Blows = std::max(std::min(HitsLanded, std::clamp(In.Effects[0].Value, 1, 16)), 0);
		for (size_t Row = 0; Row < Level.DurationsMs.size(); ++Row)
		{
			if (Blows == 0 || (Row != 1 && Row != 2))
			{
				Level.DurationsMs[Row] = 0;
			}
		}
		if (Blows > 0)
		{
			for (size_t Row = 1; Row <= 2; ++Row)
			{
				// Blows is capped by the Value of row 0, itself held within 1..16: 5 hits under a
				// cap of 3 turn a Value of 10 into 30. The size tests above ensure that both rows
				// exist.
				Level.Effects[Row].Value = SaturateToInt32(int64(Blows) * In.Effects[Row].Value);
				Level.Effects[Row].Value2 = SaturateToInt32(int64(Blows) * In.Effects[Row].Value2);
			}
		}
	}
	Out = std::move(Level);
	return Out;
}
