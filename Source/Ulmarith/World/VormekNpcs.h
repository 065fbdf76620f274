#pragma once

// The NPC catalog ("Rules/Npcs.json"): every NPC of all zones with its name, role text, model,
// zone, default position and the item ids it offers.

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <string>
#include <string_view>
#include <vector>

struct FVormekNpcDef
{
	// Always above 0; ids need not be unique.
	int32 Id = 0;
	std::string Name;
	std::string Role;
	// The default position; Z is always 0 (placement sets the NPC down on the ground).
	FVector Location;
	int32 Zone = 1;
	// Never empty.
	std::string Model;
	// File order.
	std::vector<int32> Items;

	bool operator==(const FVormekNpcDef&) const = default;
};

struct FVormekNpcCatalog
{
	// File order.
	std::vector<FVormekNpcDef> Npcs;

	// The first entry with that id, or null.
	const FVormekNpcDef* FindNpc(int32 NpcId) const;

	bool operator==(const FVormekNpcCatalog&) const = default;
};

namespace VormekNpcs
{
// The process-wide catalog, read on first use; a missing or refused file logs one warning and
// leaves it empty for the life of the process (no NPC is placed).
const FVormekNpcCatalog& GetNpcCatalog();

// Reads a whole document. On success Out is replaced; on failure (broken JSON, no "npcs" array,
// an element that is not an object) it is left as it was. Entries without an id above 0 or
// without a model are dropped.
bool ParseNpcCatalog(FVormekNpcCatalog& Out, std::string_view Json);
} // namespace VormekNpcs
