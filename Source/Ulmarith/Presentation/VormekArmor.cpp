/*
 * Builds the armor catalog from two JSON texts and decides which material slots of a rig show for
 * the items worn. Parsing turns item ids into look ids, and looks into parts per tribe, each part
 * with a mesh name and a texture. The resolver follows that chain for the worn items, matches part
 * names against the names in the rig's slots, and returns one state per slot. Mesh names are
 * compared in lower case on both sides, so a new comparison has to do the same.
 */
#include "Presentation/VormekArmor.h"
#include "Framework/VormekProcessTables.h"

#include "Core/Log.h"
#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

#include <cmath>
#include <memory>
#include <set>

namespace
{
// The old model file name without its folders and extension.
std::string MeshBaseName(std::string_view Path)
{
	const size_t Slash = Path.find_last_of("/\\");
	if (Slash != std::string_view::npos)
	{
		Path.remove_prefix(Slash + 1);
	}
	// Searched after the folders are cut off, so a dot in a folder name does not count. Only the
	// last extension goes: "a.b.c" becomes "a.b".
	const size_t Dot = Path.rfind('.');
	return std::string(Dot != std::string_view::npos ? Path.substr(0, Dot) : Path);
}

// The text after the fifth underscore of a material slot name; false when it has fewer.
bool GetSlotKey(std::string_view Name, std::string& OutKey)
{
	// For "A_1_2_3_4_PC_MCOM_FApron_01" the fifth underscore follows the 4, and the key is
	// "PC_MCOM_FApron_01", its own underscores kept. A name that ends at the fifth underscore
	// succeeds with an empty key.
	size_t Start = 0;
	for (int32 Underscore = 0; Underscore < 5; ++Underscore)
	{
		const size_t Found = Name.find('_', Start);
		if (Found == std::string_view::npos)
		{
			return false;
		}
		Start = Found + 1;
	}
	OutKey = std::string(Name.substr(Start));
	return true;
}

// The region is the word's position in the list plus one, so "down" at index 1 gives 2. The order
// of the list is therefore part of the catalog's meaning.
uint8 GetRegionOfWord(std::string_view Word)
{
	static constexpr const char* Words[] = {"up", "down", "hand", "feet"};
	for (uint8 Region = 0; Region < 4; ++Region)
	{
		if (Str::Equals(Word, Words[Region]))
		{
			return Region + 1;
		}
	}
	return 0;
}

// Fails only when the value is not an object. A part without "tex", or with one that is not
// listed, keeps an empty texture, and one without "mesh" keeps an empty name.
bool ReadPart(const std::shared_ptr<FJsonValue>& Value, const FJsonObject& Textures, FVormekArmorPart& Out)
{
	const std::shared_ptr<FJsonObject>* Object = nullptr;
	if (!Value || !Value->TryGetObject(Object) || !*Object)
	{
		return false;
	}
	std::string Tex;
	if ((*Object)->TryGetStringField("tex", Tex))
	{
		const std::shared_ptr<FJsonValue> File = Textures.TryGetField(Str::ToLower(Tex));
		if (File)
		{
			File->TryGetString(Out.Texture);
		}
	}
	std::string Mesh;
	if ((*Object)->TryGetStringField("mesh", Mesh))
	{
		Out.Mesh = MeshBaseName(Mesh);
	}
	return true;
}

// Needs a "slot" text and a "tribes" object. An unknown slot word is accepted as region 0, but a
// single part that is not an object fails the look, and with it the whole parse.
bool ReadLook(const std::shared_ptr<FJsonValue>& Value, const FJsonObject& Textures, FVormekArmorLook& Out)
{
	const std::shared_ptr<FJsonObject>* Object = nullptr;
	std::string Slot;
	const std::shared_ptr<FJsonObject>* Tribes = nullptr;
	if (!Value || !Value->TryGetObject(Object) || !*Object || !(*Object)->TryGetStringField("slot", Slot) ||
		!(*Object)->TryGetObjectField("tribes", Tribes) || !*Tribes)
	{
		return false;
	}
	Out.Slot = GetRegionOfWord(Slot);
	for (const auto& [TribeName, PartsValue] : (*Tribes)->GetValues())
	{
		// Creates the tribe's entry even when no list follows. Tribe names that differ only in
		// case reach the same entry, so their parts are appended to one list.
		std::vector<FVormekArmorPart>& Parts = Out.Tribes[TribeName];
		const FJsonValueArray* Array = nullptr;
		if (!PartsValue || !PartsValue->TryGetArray(Array))
		{
			// A tribe without a list shows nothing of this look.
			continue;
		}
		for (const std::shared_ptr<FJsonValue>& PartValue : *Array)
		{
			FVormekArmorPart Part;
			if (!ReadPart(PartValue, Textures, Part))
			{
				return false;
			}
			Parts.push_back(std::move(Part));
		}
	}
	return true;
}

// A look id: the integer part of a number that fits; false for anything else.
bool ReadLookId(const std::shared_ptr<FJsonValue>& Value, int32& Out)
{
	double Number = 0.0;
	if (!Value || !Value->TryGetNumber(Number) || !std::isfinite(Number))
	{
		return false;
	}
	// Truncating before the range check lets 2147483647.5 through as 2147483647. The check itself
	// is needed because converting a double outside the int32 range is undefined.
	Number = std::trunc(Number);
	if (Number < -2147483648.0 || Number > 2147483647.0)
	{
		return false;
	}
	Out = int32(Number);
	return true;
}

// A worn item that the rig can show, kept from the first pass of ResolveArmorMaterials for the
// second.
struct FResolvedItem
{
	std::vector<FVormekArmorPart> Parts;
	bool bCostume = false;
};
} // namespace

int32 FVormekArmorCatalog::FindLookId(int32 ItemId) const
{
	const auto Found = ItemLooks.find(ItemId);
	return Found != ItemLooks.end() ? Found->second : 0;
}

uint8 FVormekArmorCatalog::GetLookSlot(int32 LookId) const
{
	const auto Found = Looks.find(LookId);
	return Found != Looks.end() ? Found->second.Slot : 0;
}

std::vector<FVormekArmorPart> FVormekArmorCatalog::FindLookParts(int32 LookId, std::string_view TribeName) const
{
	const auto Look = Looks.find(LookId);
	if (Look == Looks.end())
	{
		return {};
	}
	const auto Tribe = Look->second.Tribes.find(TribeName);
	return Tribe != Look->second.Tribes.end() ? Tribe->second : std::vector<FVormekArmorPart>();
}

const FVormekArmorCatalog& VormekArmor::GetArmorCatalog()
{
	static TVormekProcessTable<FVormekArmorCatalog> Catalog(&LoadArmorCatalog);
	return Catalog.Get();
}

FVormekArmorCatalog VormekArmor::LoadArmorCatalog()
{
	FVormekArmorCatalog Catalog;
	const std::string Rules = FPaths::Combine(FPaths::ProjectContentDir(), "Rules");
	std::string ArmorText;
	std::string TexturesText;
	// The first failure skips the remaining steps. The parser writes its output only on success,
	// so the catalog returned after the warning is still empty.
	if (!FFileHelper::LoadFileToString(ArmorText, FPaths::Combine(Rules, "Armor.json")) ||
		!FFileHelper::LoadFileToString(TexturesText, FPaths::Combine(Rules, "ArmorTextures.json")) ||
		!ParseArmorCatalog(Catalog, ArmorText, TexturesText))
	{
		UE_LOG(LogTemp, Warning, "Vormek armor: invalid or missing Armor.json/ArmorTextures.json; armor is not shown");
	}
	return Catalog;
}

bool VormekArmor::ParseArmorCatalog(
	FVormekArmorCatalog& Out, const std::string& ArmorJson, const std::string& ArmorTexturesJson)
{
	std::shared_ptr<FJsonObject> Armor;
	std::shared_ptr<FJsonObject> TexturesRoot;
	const std::shared_ptr<FJsonObject>* Items = nullptr;
	const std::shared_ptr<FJsonObject>* LooksObject = nullptr;
	const std::shared_ptr<FJsonObject>* Textures = nullptr;
	if (!FJsonSerializer::Deserialize(ArmorJson, Armor) || !Armor ||
		!FJsonSerializer::Deserialize(ArmorTexturesJson, TexturesRoot) || !TexturesRoot ||
		!Armor->TryGetObjectField("items", Items) || !*Items || !Armor->TryGetObjectField("looks", LooksObject) ||
		!*LooksObject || !TexturesRoot->TryGetObjectField("textures", Textures) || !*Textures)
	{
		return false;
	}
	FVormekArmorCatalog Catalog;
	for (const auto& [Key, Value] : (*Items)->GetValues())
	{
		int32 LookId = 0;
		// An item whose look id cannot be read is dropped and the others stay, unlike a malformed
		// look, which refuses the document.
		if (ReadLookId(Value, LookId))
		{
			Catalog.ItemLooks.insert_or_assign(Str::Atoi(Key), LookId);
		}
	}
	for (const auto& [Key, Value] : (*LooksObject)->GetValues())
	{
		FVormekArmorLook Look;
		if (!ReadLook(Value, **Textures, Look))
		{
			return false;
		}
		Catalog.Looks.insert_or_assign(Str::Atoi(Key), std::move(Look));
	}
	// The result is built in a local catalog and moved out at the very end, which is what keeps
	// the caller's catalog intact on each early return.
	Out = std::move(Catalog);
	return true;
}

// Looks for the words anywhere in the name and returns the region of the first one in table order.
// "PC_MCOM_FApron_01" contains "apron" and gives 1; a name with both "chest" and "hand" also gives
// 1, because "chest" is listed earlier.
uint8 VormekArmor::ClassifyMeshPart(std::string_view Name)
{
	struct FWord
	{
		const char* Word;
		uint8 Region;
	};
	// The old model names misspell the shoulder pieces; both spellings are theirs.
	static constexpr FWord Words[] = {{"chest", 1}, {"uarm", 1}, {"apron", 1}, {"bpron", 1}, {"should", 1},
		{"shouler", 1}, {"sholder", 1}, {"pants", 2}, {"thigh", 2}, {"knee", 2}, {"skirt", 2}, {"larm", 3}, {"hand", 3},
		{"boots", 4}};
	const std::string Lower = Str::ToLower(Name);
	for (const FWord& Word : Words)
	{
		if (Lower.find(Word.Word) != std::string::npos)
		{
			return Word.Region;
		}
	}
	return 0;
}

// Works in passes: collect the part names the rig has, work out what each worn item covers, choose
// the visible parts, then decide the slots. Coverage has to be complete before parts are chosen,
// since a costume worn later in the list also hides parts of armor before it.
std::vector<FVormekArmorSlotState> VormekArmor::ResolveArmorMaterials(const FVormekArmorCatalog& Catalog,
	std::string_view TribeName, const std::vector<int32>& WornItems, const std::vector<FName>& MaterialSlots)
{
	std::set<std::string> ArmorKeys;
	for (const FName& Slot : MaterialSlots)
	{
		std::string Key;
		if (Str::StartsWith(Slot.ToString(), "A_") && GetSlotKey(Slot.ToString(), Key))
		{
			ArmorKeys.insert(Str::ToLower(Key));
		}
	}
	const auto IsArmorKey = [&ArmorKeys](const FVormekArmorPart& Part)
	{
		return ArmorKeys.count(Str::ToLower(Part.Mesh)) != 0;
	};

	std::vector<FResolvedItem> Items;
	std::set<uint8> Covered;
	std::set<uint8> CostumeRegions;
	for (const int32 ItemId : WornItems)
	{
		const int32 LookId = Catalog.FindLookId(ItemId);
		FResolvedItem Item;
		Item.Parts = Catalog.FindLookParts(LookId, TribeName);
		bool bInMesh = false;
		for (const FVormekArmorPart& Part : Item.Parts)
		{
			// One part that the rig has is enough to keep the item, while any part can mark it as
			// a costume, even one the rig lacks.
			bInMesh = bInMesh || IsArmorKey(Part);
			Item.bCostume = Item.bCostume || Str::Contains(Part.Mesh, "costume");
		}
		// An item without a look, or with no part on this rig, covers nothing, so the base outfit
		// stays visible instead of leaving a hole.
		if (LookId == 0 || !bInMesh)
		{
			continue;
		}
		const uint8 LookSlot = Catalog.GetLookSlot(LookId);
		std::set<uint8> Regions;
		if (Item.bCostume)
		{
			// A costume covers its own slot and every region its parts reach.
			Regions.insert(LookSlot);
			for (const FVormekArmorPart& Part : Item.Parts)
			{
				if (const uint8 Region = ClassifyMeshPart(Part.Mesh))
				{
					Regions.insert(Region);
				}
			}
			CostumeRegions.insert(Regions.begin(), Regions.end());
		}
		else if (LookSlot == 2)
		{
			// Leg armor covers the legs only with trousers the rig has.
			for (const FVormekArmorPart& Part : Item.Parts)
			{
				// Without this condition a skirt alone would hide the base legs. As it stands the
				// skirt is shown and the legs stay under it.
				if (IsArmorKey(Part) && Str::Contains(Part.Mesh, "pants"))
				{
					Regions.insert(2);
				}
			}
		}
		else if (LookSlot != 0)
		{
			Regions.insert(LookSlot);
		}
		// A costume's own slot may be 0. Left in, it would hide base slots whose word is unknown,
		// since they map to region 0 too.
		Regions.erase(0);
		Covered.insert(Regions.begin(), Regions.end());
		Items.push_back(std::move(Item));
	}

	std::map<std::string, std::string> ShownParts;
	for (const FResolvedItem& Item : Items)
	{
		for (const FVormekArmorPart& Part : Item.Parts)
		{
			// What a costume covers hides the parts of other armor there.
			if (Item.bCostume || CostumeRegions.count(ClassifyMeshPart(Part.Mesh)) == 0)
			{
				// When two worn items share a part, the texture of the later one wins.
				ShownParts.insert_or_assign(Str::ToLower(Part.Mesh), Part.Texture);
			}
		}
	}

	std::vector<FVormekArmorSlotState> States;
	States.reserve(MaterialSlots.size());
	for (const FName& Slot : MaterialSlots)
	{
		const std::string& Name = Slot.ToString();
		FVormekArmorSlotState State;
		// Slots start as shown, so a name with fewer than five underscores, or with a prefix other
		// than "A_" and "M_", stays visible.
		State.bShow = true;
		std::string Key;
		if (GetSlotKey(Name, Key))
		{
			if (Str::StartsWith(Name, "A_"))
			{
				const auto Shown = ShownParts.find(Str::ToLower(Key));
				State.bShow = Shown != ShownParts.end();
				if (State.bShow)
				{
					State.Texture = Shown->second;
				}
			}
			else if (Str::StartsWith(Name, "M_"))
			{
				// For "M_a_b_c_d_up" the key is "up", region 1, and the slot hides once region 1
				// is covered.
				State.bShow = Covered.count(GetRegionOfWord(Key)) == 0;
			}
		}
		States.push_back(std::move(State));
	}
	return States;
}
