/*
 * Turns the NPC rules document into a catalog and keeps one loaded copy for the process. The
 * parser collects entries in a local list and moves it to the output only once the whole document
 * is accepted. Lookups scan that list and return a pointer into it, valid only while the list is
 * unchanged.
 */
#include "World/VormekNpcs.h"
#include "Framework/VormekProcessTables.h"

#include "Core/Log.h"
#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Toward zero, saturated at the int32 limits; anything but a number counts as 0.
int32 TruncatedItemId(const std::shared_ptr<FJsonValue>& Value)
{
	double Number = 0.0;
	// The type is tested first, so a string such as "12" counts as 0 whatever conversion
	// TryGetNumber offers.
	if (!Value || Value->Type != EJson::Number || !Value->TryGetNumber(Number) || std::isnan(Number))
	{
		return 0;
	}
	const double Whole = std::trunc(Number);
	// Both limits are handled before the cast, because converting an out-of-range double to int32
	// is undefined. So 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
	if (Whole <= double(std::numeric_limits<int32>::min()))
	{
		return std::numeric_limits<int32>::min();
	}
	if (Whole >= double(std::numeric_limits<int32>::max()))
	{
		return std::numeric_limits<int32>::max();
	}
	return int32(Whole);
}

FVormekNpcDef ReadNpc(const FJsonObject& Object)
{
	FVormekNpcDef Npc;
	Object.TryGetNumberField("id", Npc.Id);
	Object.TryGetStringField("name", Npc.Name);
	Object.TryGetStringField("role", Npc.Role);
	Object.TryGetStringField("model", Npc.Model);
	Object.TryGetNumberField("zone", Npc.Zone);
	const std::shared_ptr<FJsonObject>* World = nullptr;
	if (Object.TryGetObjectField("world", World) && *World)
	{
		(*World)->TryGetNumberField("x", Npc.Location.X);
		(*World)->TryGetNumberField("y", Npc.Location.Y);
	}
	const FJsonValueArray* Items = nullptr;
	if (Object.TryGetArrayField("items", Items))
	{
		for (const std::shared_ptr<FJsonValue>& Item : *Items)
		{
			// An unusable element is stored as 0 rather than skipped, so the list keeps the length
			// of the file's array.
			Npc.Items.push_back(TruncatedItemId(Item));
		}
	}
	return Npc;
}
} // namespace

const FVormekNpcDef* FVormekNpcCatalog::FindNpc(int32 NpcId) const
{
	const auto Found =
		std::find_if(Npcs.begin(), Npcs.end(), [NpcId](const FVormekNpcDef& Npc) { return Npc.Id == NpcId; });
	return Found == Npcs.end() ? nullptr : &*Found;
}

const FVormekNpcCatalog& VormekNpcs::GetNpcCatalog()
{
	// The plus sign turns the captureless lambda into a plain function pointer. After a failure it
	// still returns Loaded, which the parser has left empty.
	static TVormekProcessTable<FVormekNpcCatalog> Catalog(
		+[]
		{
			FVormekNpcCatalog Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/Npcs.json");
			std::string Text;
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParseNpcCatalog(Loaded, Text))
			{
				UE_LOG(LogTemp, Warning, "Vormek NPCs: invalid or missing %s; no NPC in the map", Path);
			}
			return Loaded;
		});
	return Catalog.Get();
}

bool VormekNpcs::ParseNpcCatalog(FVormekNpcCatalog& Out, std::string_view Json)
{
	std::shared_ptr<FJsonObject> Root;
	const FJsonValueArray* Elements = nullptr;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root || !Root->HasTypedField("npcs", EJson::Array) ||
		!Root->TryGetArrayField("npcs", Elements))
	{
		return false;
	}
	std::vector<FVormekNpcDef> Npcs;
	for (const std::shared_ptr<FJsonValue>& Element : *Elements)
	{
		const std::shared_ptr<FJsonObject>* Object = nullptr;
		// One element that is not an object refuses the whole document, whereas an object lacking
		// a usable id or model costs only itself.
		if (!Element || Element->Type != EJson::Object || !Element->TryGetObject(Object) || !*Object)
		{
			return false;
		}
		FVormekNpcDef Npc = ReadNpc(**Object);
		if (Npc.Id > 0 && !Npc.Model.empty())
		{
			Npcs.push_back(std::move(Npc));
		}
	}
	Out.Npcs = std::move(Npcs);
	return true;
}
