/*
 * Turns weighted prize lists into decks of cards and opens bags by dealing from them.
 * ParseGambleRules expands each list into a pool, GetGambleRules keeps the parsed table for the
 * process, and OpenGambleBag finds the bag's group, deals a card and places the prize in the
 * inventory. Opening works on copies of the deck, the random stream and the slots, and writes them
 * back together only after the last check. The decks are shared state: a bag opened by one
 * character moves the cursor for the next one.
 */
#include "Items/VormekGamble.h"
#include "Framework/VormekProcessTables.h"

#include "Items/VormekInventory.h"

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
constexpr int32 BagContainer = int32(EVormekItemContainer::Bag);
constexpr int32 MaxCapacity = 32768;
// Groups up to this id roll a quantity of 1..10 for prizes that stack to 10 or more.
constexpr int32 LastQuantityGroup = 9;
constexpr int32 QuantityStackThreshold = 10;

// A group key written exactly as a positive decimal integer: "7", never "07", "+7" or " 7".
bool ReadGroupId(const std::string& Key, int32& OutId)
{
	return Str::TryParseCanonicalId(Key, OutId);
}

// A JSON number (never a text) that is finite, whole and within Min..Max.
bool ReadWholeNumber(const std::shared_ptr<FJsonValue>& Value, double Min, double Max, int32& Out)
{
	double Number = 0.0;
	// The range is checked before the cast below, because converting a double outside the int32
	// range is undefined.
	if (!Value || Value->Type != EJson::Number || !Value->TryGetNumber(Number) || !std::isfinite(Number) ||
		std::trunc(Number) != Number || Number < Min || Number > Max)
	{
		return false;
	}
	Out = int32(Number);
	return true;
}

// Expands [item, weight] pairs into cards. The weights must add up to exactly 1000: 600 and 400
// pass, 600 and 500 fail before the second insert, and 600 and 300 fail at the final size check.
// An item listed twice simply gets the cards of both pairs.
bool ReadGroup(const FJsonValueArray& Pairs, FVormekGambleGroup& Group)
{
	for (const std::shared_ptr<FJsonValue>& Value : Pairs)
	{
		const FJsonValueArray* Pair = nullptr;
		int32 ItemId = 0;
		int32 Weight = 0;
		if (!Value || !Value->TryGetArray(Pair) || Pair->size() != 2 ||
			!ReadWholeNumber((*Pair)[0], 1, double(std::numeric_limits<int32>::max()), ItemId) ||
			!ReadWholeNumber((*Pair)[1], 1, FVormekGambleGroup::DeckSize, Weight) ||
			Group.Pool.size() + size_t(Weight) > size_t(FVormekGambleGroup::DeckSize))
		{
			return false;
		}
		Group.Pool.insert(Group.Pool.end(), size_t(Weight), ItemId);
	}
	return Group.Pool.size() == size_t(FVormekGambleGroup::DeckSize);
}

// The group named by the bag's code-5000 row: 0 when it has none, -1 when the rows are invalid.
int32 FindPrizeGroup(const FVormekItemDef& Bag)
{
	int32 Group = 0;
	int32 Rows = 0;
	for (const FVormekEffectRow& Row : Bag.Codes)
	{
		if (Row.Code == VormekItems::GambleBagCode)
		{
			Group = Row.Value;
			++Rows;
		}
	}
	// Two rows are invalid even if they name the same group. The 0 for a bag without a row matches
	// no parsed group, since ReadGroupId accepts only positive ids, so OpenGambleBag then reports
	// the group as unavailable.
	return Rows > 1 || (Rows == 1 && Group < 1) ? -1 : Group;
}
} // namespace

FVormekGambleRules& GetGambleRules()
{
	static TVormekProcessTable<FVormekGambleRules> Rules(
		+[]
		{
			FVormekGambleRules Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/Items.json");
			std::string Text;
			if (!FFileHelper::LoadFileToString(Text, Path) || !VormekGamble::ParseGambleRules(Loaded, Text))
			{
				UE_LOG(LogTemp, Error, "Vormek gamble: invalid or missing groups in %s; boxes cannot be opened", Path);
			}
			return Loaded;
		});
	return Rules.Get();
}

bool VormekGamble::ParseGambleRules(FVormekGambleRules& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	const std::shared_ptr<FJsonObject>* Section = nullptr;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root || !Root->TryGetObjectField("gamble", Section) || !*Section)
	{
		return false;
	}
	// Filled aside and moved into Out at the end, so one bad group refuses the section and leaves
	// Out unchanged.
	std::unordered_map<int32, FVormekGambleGroup> Groups;
	for (const auto& [Key, Value] : (*Section)->GetValues())
	{
		int32 GroupId = 0;
		const FJsonValueArray* Pairs = nullptr;
		FVormekGambleGroup Group;
		if (!ReadGroupId(Key, GroupId) || !Value || !Value->TryGetArray(Pairs) || !ReadGroup(*Pairs, Group))
		{
			return false;
		}
		Groups.insert_or_assign(GroupId, std::move(Group));
	}
	Out.Groups = std::move(Groups);
	return true;
}

void VormekGamble::ShuffleGambleDeck(FVormekGambleGroup& Group, FRandomStream& Stream)
{
	for (size_t Index = 0; Index < Group.Pool.size(); ++Index)
	{
		// One number is drawn for each card even when no swap follows, so the draws used depend
		// only on the pool's size. Skipping a draw would change every later result of the same
		// stream.
		const size_t Other = Stream.GetUnsignedInt() % uint32(FVormekGambleGroup::DeckSize);
		if (Other != Index && Other < Group.Pool.size())
		{
			std::swap(Group.Pool[Index], Group.Pool[Other]);
		}
	}
	Group.Cursor = 0;
	Group.bShuffled = true;
}

bool FVormekGambleRules::OpenGambleBag(std::vector<FVormekInventorySlot>& Slots, int32 BagSlot, int32 Level,
	int32 Capacity, const FVormekItemCatalog& Catalog, FRandomStream& Stream, FVormekGamblePrize& OutPrize,
	std::string& OutError)
{
	if (Capacity < 1 || Capacity > MaxCapacity || BagSlot < 0 || BagSlot >= Capacity ||
		!VormekItems::IsValidInventory(Slots))
	{
		OutError = "Inventário inválido para abrir esta bolsa.";
		return false;
	}
	const FVormekInventorySlot* BagEntry = VormekItems::FindSlotEntry(Slots, BagContainer, BagSlot);
	const FVormekItemDef* Bag = BagEntry ? Catalog.FindItem(BagEntry->ItemId) : nullptr;
	if (!Bag)
	{
		OutError = "Nenhuma bolsa válida nesta posição.";
		return false;
	}
	if (Level < Bag->Level)
	{
		OutError = Printf("Nível %d necessário para abrir esta bolsa.", Bag->Level);
		return false;
	}
	const int32 GroupId = FindPrizeGroup(*Bag);
	if (GroupId < 0)
	{
		OutError = "Esta bolsa tem uma regra de sorteio inválida.";
		return false;
	}
	const auto Found = Groups.find(GroupId);
	if (Found == Groups.end() || Found->second.Pool.size() != size_t(FVormekGambleGroup::DeckSize) ||
		Found->second.Cursor < 0 || Found->second.Cursor >= FVormekGambleGroup::DeckSize)
	{
		OutError = "O grupo de prêmios desta bolsa não está disponível nos dados originais.";
		return false;
	}
	const std::vector<int32>& Pool = Found->second.Pool;
	// The whole pool is checked, not just the next card, so whether a bag opens does not depend on
	// the draw. It also guarantees that the prize lookup further down is not null.
	if (!std::all_of(Pool.begin(), Pool.end(), [&Catalog](int32 ItemId) { return Catalog.FindItem(ItemId); }))
	{
		OutError = "Um prêmio desta bolsa não está disponível no catálogo.";
		return false;
	}
	// A free place is needed before the bag is used up, even when the prize would stack.
	if (VormekItems::FindFreePlace(Slots, BagContainer, Capacity) < 0)
	{
		OutError = "Libere pelo menos uma posição no inventário antes de abrir a bolsa.";
		return false;
	}

	// Deal from copies, so that a refusal below costs neither a card nor a draw.
	FVormekGambleGroup Deck = Found->second;
	FRandomStream Draws = Stream;
	// Parsed decks lie in file order, so the first opening of a group shuffles before it deals.
	if (!Deck.bShuffled)
	{
		VormekGamble::ShuffleGambleDeck(Deck, Draws);
	}
	const int32 PrizeId = Deck.Pool[size_t(Deck.Cursor)];
	++Deck.Cursor;
	// Reshuffles as soon as the last card is dealt: cursor 999 becomes 1000 and goes back to 0. A
	// stored cursor thus stays within 0..999, as the check above demands.
	if (Deck.Cursor >= FVormekGambleGroup::DeckSize)
	{
		VormekGamble::ShuffleGambleDeck(Deck, Draws);
	}
	const FVormekItemDef& Prize = *Catalog.FindItem(PrizeId);
	int32 Quantity = 1;
	// Group 9 with a stack of 10 rolls, while group 10 or a stack of 9 gives one unit. A draw of
	// 27 gives 27 % 10 + 1 = 8. The number is taken only in this branch and after any reshuffle,
	// an order that fixes which draw becomes the quantity.
	if (GroupId <= LastQuantityGroup && Prize.Stack >= QuantityStackThreshold)
	{
		Quantity = int32(Draws.GetUnsignedInt() % 10U) + 1;
	}

	std::vector<FVormekInventorySlot> Copy = Slots;
	// Not null, because the same place was found in Slots above. The erase below invalidates the
	// pointer.
	FVormekInventorySlot* CopyBag = VormekItems::FindSlotEntry(Copy, BagContainer, BagSlot);
	if (--CopyBag->Quantity <= 0)
	{
		Copy.erase(Copy.begin() + (CopyBag - Copy.data()));
	}
	// Runs after the bag is taken, so the place of a last bag is free for its own prize.
	if (!VormekItems::AddItemToBag(Copy, PrizeId, Quantity, Prize.Stack, Capacity) ||
		!VormekItems::IsValidInventory(Copy))
	{
		OutError = "Não foi possível entregar o prêmio; a bolsa foi preservada.";
		return false;
	}

	// From here on nothing can refuse, so slots, deck and stream change as one.
	Slots = std::move(Copy);
	Found->second = std::move(Deck);
	Stream = Draws;
	OutPrize = {PrizeId, Quantity};
	OutError.clear();
	return true;
}
