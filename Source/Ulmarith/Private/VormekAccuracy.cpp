/*
 * Fills a bag of 100 outcomes with an exact number of successes and deals them in a shuffled
 * order, so each full pass holds precisely the chosen percentage. The shuffle takes its randomness
 * from the caller's stream, which makes the order repeatable.
 */
#include "VormekAccuracy.h"

#include <utility>

namespace
{
constexpr int32 BagSize = 100;

bool IsBuilt(const FVormekOutcomeBag& Bag)
{
	return Bag.Entries.size() == size_t(BagSize);
}
} // namespace

bool VormekAccuracy::BuildChanceDeck(FVormekOutcomeBag& Bag, int32 Percent, FRandomStream& Stream)
{
	if (Percent < 0 || Percent > BagSize)
	{
		return false;
	}
	Bag.Entries.assign(BagSize, 0);
	for (int32 Index = BagSize - Percent; Index < BagSize; ++Index)
	{
		Bag.Entries[Index] = 1;
	}
	ShuffleJudgmentDeck(Bag, Stream);
	return true;
}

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
			// D runs from C to 99, so entries before C are not moved again. Drawing C itself or an
			// equal entry uses up a try.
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
		// Indices end in 1 or 6 and their partners in 8 or 3, so no pair is swapped back.
		std::swap(E[I], E[99 - I]);
	}
	// A bag should not open on a 0 when the second half offers something else.
	if (E[0] == 0)
	{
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
