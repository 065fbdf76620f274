/*
 * Builds a tribe's attribute sheet, grows it with levels and checks a stored one against a point
 * budget. Spending moves a point within the sheet and keeps its total, so it cannot upset that
 * check. A bonus added by code raises the total and would count as excess if the same sheet were
 * reconciled afterwards.
 */
#include "Character/VormekAttributes.h"

#include <algorithm>

FVormekAttributes MakeBaseAttributes(int32 ClassId)
{
	// Muscle, Nerve, Heart, Spirit.
	static constexpr int32 Rows[4][4] = {{14, 8, 12, 6}, {12, 8, 6, 14}, {10, 14, 10, 6}, {6, 8, 10, 16}};
	// Clamped before the remainder is taken, since a negative id would give a negative index.
	const int32* Row = Rows[std::clamp(ClassId, 0, 7) % 4];
	FVormekAttributes Sheet;
	Sheet.Muscle = Row[0];
	Sheet.Nerve = Row[1];
	Sheet.Heart = Row[2];
	Sheet.Spirit = Row[3];
	return Sheet;
}

void AddLevelUpAttributePoints(FVormekAttributes& Sheet, int32 Levels)
{
	Sheet.FreePoints += 5 * std::max(Levels, 0);
}

void NormalizeAttributesForLevel(FVormekAttributes& Sheet, int32 ClassId, int32 Level)
{
	const FVormekAttributes Row = MakeBaseAttributes(ClassId);
	// Each row sums to 40, so level 10 allows 40 + 7 + 45 = 92.
	const int64 Budget = int64(Row.Muscle) + Row.Nerve + Row.Heart + Row.Spirit + 7 + 5 * int64(std::max(Level - 1, 0));
	const auto Sum = [&Sheet]
	{
		return int64(Sheet.Muscle) + Sheet.Nerve + Sheet.Heart + Sheet.Spirit + Sheet.FreePoints;
	};
	if (Sum() > Budget)
	{
		// The reset drops the total to 40, so the next step also runs and, at level 10, grants 52
		// free points.
		Sheet = Row;
	}
	if (Sum() < Budget)
	{
		Sheet.FreePoints += int32(Budget - Sum());
	}
}

bool SpendAttributePoint(FVormekAttributes& Sheet, EVormekAttribute Attribute)
{
	if (Sheet.FreePoints < 1)
	{
		return false;
	}
	--Sheet.FreePoints;
	switch (Attribute)
	{
		case EVormekAttribute::Muscle:
			++Sheet.Muscle;
			break;
		case EVormekAttribute::Nerve:
			++Sheet.Nerve;
			break;
		case EVormekAttribute::Heart:
			++Sheet.Heart;
			break;
		default:
			++Sheet.Spirit;
			break;
	}
	return true;
}

void AddAttributeBonusByCode(FVormekAttributes& Sheet, int32 Code, int32 Amount)
{
	switch (Code)
	{
		case 4200:
			Sheet.Muscle += Amount;
			break;
		case 4210:
			Sheet.Nerve += Amount;
			break;
		case 4220:
			Sheet.Heart += Amount;
			break;
		case 4230:
			Sheet.Spirit += Amount;
			break;
		default:
			break;
	}
}
