#pragma once

#include "Core/CoreTypes.h"
#include "Core/RandomStream.h"

#include <vector>

// A bag of 100 judgment entries drawn in order and shuffled again when used up. Chance bags hold
// 1 for a success and 0 for a failure. A bag without exactly 100 entries counts as unbuilt.
struct FVormekOutcomeBag
{
	std::vector<uint8> Entries;
	// Index of the next entry to draw.
	int32 Cursor = 0;

	bool operator==(const FVormekOutcomeBag&) const = default;
};

namespace VormekAccuracy
{
// 100 entries of which the last Percent are successes, shuffled, cursor 0. False (bag untouched)
// for a percent outside 0..100.
bool BuildChanceDeck(FVormekOutcomeBag& Bag, int32 Percent, FRandomStream& Stream);
// The fixed shuffle of a built bag; sets the cursor to 0. An unbuilt bag is left alone.
void ShuffleJudgmentDeck(FVormekOutcomeBag& Bag, FRandomStream& Stream);
} // namespace VormekAccuracy

// The next entry of the bag, reshuffling first when the cursor is outside 0..99; 2 for an unbuilt bag.
uint8 DrawJudgment(FVormekOutcomeBag& Bag, FRandomStream& Stream);
