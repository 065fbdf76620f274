#pragma once

// The armor look catalog ("Rules/Armor.json" with "Rules/ArmorTextures.json"): which look an item
// shows and, per tribe, the mesh parts of that look with their textures; and the decision which
// material slots of a rig show for the armor worn.

#include "Core/CoreTypes.h"
#include "Core/Name.h"
#include "Core/Str.h"

#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FVormekArmorPart
{
	// The base name of the part's old model file, such as "PC_MCOM_FApron_01"; it names the rig's
	// armor material slot of the part.
	std::string Mesh;
	// The texture file under "Characters/Armor"; empty when the part's texture is not listed.
	std::string Texture;

	bool operator==(const FVormekArmorPart&) const = default;
};

struct FVormekArmorLook
{
	// 1 up, 2 down, 3 hand, 4 feet, 0 anything else.
	uint8 Slot = 0;
	// By tribe name (ignoring case), parts in file order.
	std::map<std::string, std::vector<FVormekArmorPart>, Str::FCaseInsensitiveLess> Tribes;

	bool operator==(const FVormekArmorLook&) const = default;
};

struct FVormekArmorCatalog
{
	std::unordered_map<int32, int32> ItemLooks;
	std::unordered_map<int32, FVormekArmorLook> Looks;

	// 0 when the item has no look.
	int32 FindLookId(int32 ItemId) const;
	// 0 when the look is not in the catalog.
	uint8 GetLookSlot(int32 LookId) const;
	// Empty when the look or the tribe is not there.
	std::vector<FVormekArmorPart> FindLookParts(int32 LookId, std::string_view TribeName) const;

	bool operator==(const FVormekArmorCatalog&) const = default;
};

// The armor decision for one material slot of a rig.
struct FVormekArmorSlotState
{
	bool bShow = false;
	// For a shown armor part slot, its part's texture file (may be empty); empty otherwise.
	std::string Texture;

	bool operator==(const FVormekArmorSlotState&) const = default;
};

namespace VormekArmor
{
// The process-wide catalog, built by LoadArmorCatalog on first use.
const FVormekArmorCatalog& GetArmorCatalog();
// Reads both rule files; a missing file or a refused parse logs one warning and gives the empty
// catalog.
FVormekArmorCatalog LoadArmorCatalog();
// On success Out is replaced; on failure it is left as it was.
bool ParseArmorCatalog(FVormekArmorCatalog& Out, const std::string& ArmorJson, const std::string& ArmorTexturesJson);
// The body region a part name covers: 1 upper body, 2 legs, 3 hands, 4 feet, 0 none.
uint8 ClassifyMeshPart(std::string_view Name);
// One decision per material slot, in the order of MaterialSlots. Base outfit slots ("M_..._up")
// hide under worn armor of their region, armor part slots ("A_..._<mesh>") show while a worn look
// of the tribe has that part, every other slot shows.
std::vector<FVormekArmorSlotState> ResolveArmorMaterials(const FVormekArmorCatalog& Catalog, std::string_view TribeName,
	const std::vector<int32>& WornItems, const std::vector<FName>& MaterialSlots);
} // namespace VormekArmor
