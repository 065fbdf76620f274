/*
 * Parses a fixed JSON document into an item catalog and builds inventory entries for the bag, the
 * equipment and the storage, so that a test can state a whole inventory in one line. The id
 * constants are the keys of that document: a test puts a constant into an entry, and the rule
 * under test looks its definition up in the catalog. Constants and functions are constexpr or
 * inline, so more than one source can include them.
 */
#pragma once

// A small item catalog for the item rule tests: weapons, armor, a ring, a horn, potions and a
// timed amulet, each with what its tests tell apart.

#include "Items/VormekItems.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace ItemTestData
{
constexpr int32 Sword = 4001;
constexpr int32 GreatSword = 4100;
constexpr int32 Bow = 4200;
constexpr int32 Armor = 5001;
constexpr int32 Buckler = 5600;
constexpr int32 Ring = 6449;
constexpr int32 Horn = 7101;
constexpr int32 LifePotion = 7001;
constexpr int32 BigLifePotion = 7003;
constexpr int32 TpPotion = 7006;
constexpr int32 Amulet = 7500;
constexpr int32 UntimedAmulet = 7501;
constexpr int32 PotionWithBox = 7502;
constexpr int32 MixedPotion = 7503;
constexpr int32 Box = 7600;

// The lists effect_ms and effect_functions pair with codes by position: in 7503 the 3080 row has 0
// ms and the 4150 row 60000. The amulet's effect of 90000 ms outlasts its cooldown of 80000, so a
// second use can meet a buff that still runs.
inline const char* const Document = R"json({"drops":{},"items":{
"4001":{"name":"Old Sword","slot":"Arma","category":"Arma","kind":"Espada (1 mão)","codes":[[1,4,5]]},
"4100":{"name":"Great Sword","slot":"Arma","category":"Arma","kind":"Espada (2 mãos)","level":10,"codes":[[1,10,20]]},
"4200":{"name":"Bow","category":"Arma","kind":"Arco","legacy_type":576,"range":21,"tribes":12},
"5001":{"name":"Chori Armor","slot":"Corpo","level":2,"codes":[[4320,20,0]]},
"5600":{"name":"Buckler","slot":"Escudo","codes":[[4320,10,0]]},
"6449":{"name":"Ran of Life","slot":"Anel","stack":5,"codes":[[4400,20,0]]},
"7101":{"name":"Small Horn","stack":250},
"7001":{"name":"Life Potion","level":1,"stack":20,"cooldown":2000,"codes":[[3080,50,0]]},
"7003":{"name":"Big Life Potion","level":7,"stack":20,"codes":[[3080,200,0]]},
"7006":{"name":"TP Potion","level":1,"stack":20,"codes":[[3085,50,0]]},
"7500":{"name":"Amulet","cooldown":80000,"codes":[[4100,30,30]],"effect_ms":[90000],"effect_functions":[1]},
"7501":{"name":"Untimed Amulet","codes":[[4100,30,30]],"effect_functions":[1]},
"7502":{"name":"Potion Box","codes":[[3080,50,0],[5000,1,0]]},
"7503":{"name":"Mixed Potion","codes":[[3080,50,0],[4150,10,0]],"effect_ms":[0,60000]},
"7600":{"name":"Box","codes":[[5000,1,0]]}}})json";

inline FVormekItemCatalog MakeCatalog()
{
	FVormekItemCatalog Catalog;
	// EXPECT, not ASSERT: a fatal assertion returns without a value, which a function returning a
	// catalog cannot do.
	EXPECT_TRUE(VormekItems::ParseItemCatalog(Catalog, Document));
	return Catalog;
}

inline FVormekInventorySlot InBag(int32 Slot, int32 ItemId, int32 Quantity = 1)
{
	return {int32(EVormekItemContainer::Bag), Slot, ItemId, Quantity, "{}"};
}
inline FVormekInventorySlot Worn(int32 Slot, int32 ItemId)
{
	return {int32(EVormekItemContainer::Equipment), Slot, ItemId, 1, "{}"};
}
inline FVormekInventorySlot Stored(int32 Slot, int32 ItemId, int32 Quantity = 1)
{
	return {int32(EVormekItemContainer::Storage), Slot, ItemId, Quantity, "{}"};
}

// Every bag place below Capacity taken by a horn.
inline std::vector<FVormekInventorySlot> FullBag(int32 Capacity = 24)
{
	std::vector<FVormekInventorySlot> Slots;
	for (int32 Slot = 0; Slot < Capacity; ++Slot)
	{
		// One unit of a horn that stacks to 250: no place is free, yet more horns would still fit.
		Slots.push_back(InBag(Slot, Horn));
	}
	return Slots;
}
} // namespace ItemTestData

inline void PrintTo(const FVormekInventorySlot& Entry, std::ostream* Out)
{
	*Out << "{" << Entry.Container << "," << Entry.Slot << "," << Entry.ItemId << "x" << Entry.Quantity << ","
		 << Entry.PropsJson << "}";
}
