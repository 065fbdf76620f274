#pragma once

// Gamble bags: the prize groups of the "gamble" section of "Rules/Items.json". Each group is a
// deck of exactly 1000 cards in which every prize occurs as often as its weight; it is shuffled
// with the opener's random stream, dealt in order and reshuffled when its last card is gone, so
// every full deck gives each prize exactly its weight.

#include "Items/VormekItems.h"

#include "Core/CoreTypes.h"
#include "Core/RandomStream.h"

#include <string>
#include <unordered_map>
#include <vector>

struct FVormekGambleGroup
{
	static constexpr int32 DeckSize = 1000;

	// Item ids, each prize repeated weight times; in file order until first shuffled.
	std::vector<int32> Pool;
	// The next card, 0..999.
	int32 Cursor = 0;
	bool bShuffled = false;

	bool operator==(const FVormekGambleGroup&) const = default;
};

struct FVormekGamblePrize
{
	int32 ItemId = 0;
	int32 Quantity = 0;

	bool operator==(const FVormekGamblePrize&) const = default;
};

struct FVormekGambleRules
{
	// Group id (1 or more) to its deck.
	std::unordered_map<int32, FVormekGambleGroup> Groups;

	// Opens the bag at BagSlot: takes one bag and adds the next prize of its group. On true the
	// list, the group's deck and Stream change together and OutError is cleared; on false only
	// OutError changes (a refusal never costs a card or a draw).
	bool OpenGambleBag(std::vector<FVormekInventorySlot>& Slots, int32 BagSlot, int32 Level, int32 Capacity,
		const FVormekItemCatalog& Catalog, FRandomStream& Stream, FVormekGamblePrize& OutPrize, std::string& OutError);

	bool operator==(const FVormekGambleRules&) const = default;
};

// The process-wide rules, read from "Rules/Items.json" on first use; shared by every character.
// A missing or refused section logs one error and leaves the table empty.
FVormekGambleRules& GetGambleRules();

namespace VormekGamble
{
// Reads the "gamble" section of an item document. On success Out is replaced (every deck
// unshuffled); on failure it is left as it was.
bool ParseGambleRules(FVormekGambleRules& Out, const std::string& Json);
// Swaps each card i in turn with card (next seed mod 1000); then Cursor 0 and shuffled.
void ShuffleGambleDeck(FVormekGambleGroup& Group, FRandomStream& Stream);
} // namespace VormekGamble
