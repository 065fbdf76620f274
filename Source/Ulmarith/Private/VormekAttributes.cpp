/*
 * Fills a new attribute sheet from a four-row table; clamping the id before the remainder keeps a
 * negative id from indexing outside it.
 */
#include "VormekAttributes.h"

#include <algorithm>

FVormekAttributes MakeBaseAttributes(int32 ClassId)
{
	// Muscle, Nerve, Heart, Spirit.
	static constexpr int32 Rows[4][4] = {{14, 8, 12, 6}, {12, 8, 6, 14}, {10, 14, 10, 6}, {6, 8, 10, 16}};
	const int32* Row = Rows[std::clamp(ClassId, 0, 7) % 4];
	FVormekAttributes Sheet;
	Sheet.Muscle = Row[0];
	Sheet.Nerve = Row[1];
	Sheet.Heart = Row[2];
	Sheet.Spirit = Row[3];
	return Sheet;
}
