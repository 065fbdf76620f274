#pragma once

// The loopback zone of the item request tests and of the item request benchmark, with an item
// catalog of its own.

#include "Framework/UnitTests/LoopbackZone.h"
#include "Framework/VormekProcessTables.h"
#include "Framework/VormekTypes.h"

#include "Core/Paths.h"

#include <filesystem>
#include <string>

namespace ItemNet
{
// Items of the request tests: a sword, an armor that wants level 2, a horn that stacks, a potion,
// a ring with Heart and life rows and a set of the ring and a belt.
inline const char* const ItemsDocument = R"json({"drops":{},"items":{
"4001":{"name":"Old Sword","slot":"Arma","category":"Arma","kind":"Espada (1 mão)","range":2,"legacy_type":1,"codes":[[1,4,5]]},
"5001":{"name":"Chori Armor","slot":"Corpo","level":2,"codes":[[4320,20,0]]},
"5100":{"name":"Rope Belt","slot":"Cinto","codes":[[4320,1,0]]},
"6449":{"name":"Heart Ring","slot":"Anel","codes":[[4220,5,0],[4400,10,0]]},
"7101":{"name":"Small Horn","stack":250},
"7001":{"name":"Life Potion","level":1,"stack":20,"cooldown":2000,"codes":[[3080,50,0]]}}})json";
inline const char* const SetsDocument =
	R"({"sets":[{"id":1,"label":"Kit","pieces":[6449,5100],"bonus":[[4230,3,0],[4270,7,0]]}]})";

// Points the project at a content folder of its own holding the two documents.
inline void UseTestContent(const std::string& Name)
{
	const std::filesystem::path Project = std::filesystem::temp_directory_path() / "UlmarithItemNet" / Name;
	const std::filesystem::path Rules = Project / "Content" / "Rules";
	std::filesystem::create_directories(Rules);
	FFileHelper::SaveStringToFile(ItemsDocument, (Rules / "Items.json").string());
	FFileHelper::SaveStringToFile(SetsDocument, (Rules / "ItemSets.json").string());
	FPaths::SetProjectDirOverride(Project.string());
	VormekProcessTables::ResetAll();
}

inline FVormekInventorySlot Entry(int32 Container, int32 Slot, int32 ItemId, int32 Quantity = 1)
{
	return {Container, Slot, ItemId, Quantity, "{}"};
}

using FWorlds = VormekTest::FLoopbackZone;
} // namespace ItemNet
