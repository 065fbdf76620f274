/*
 * Reads monster spawn tables from JSON and keeps the parsed result for reuse. LoadSpawnTable reads
 * the file, compares its text with the copy kept for that path, and calls ParseSpawnTable only
 * when they differ. ParseSpawnTable checks the document as a whole and leaves each group to
 * ReadGroup, which applies defaults and limits. The kept tables are shared between callers under
 * one mutex and handed out as const.
 */
#include "World/VormekSpawnTables.h"

#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace
{
const FJsonValueArray* AsArray(const std::shared_ptr<FJsonValue>& Value)
{
	const FJsonValueArray* Array = nullptr;
	return Value && Value->Type == EJson::Array && Value->TryGetArray(Array) ? Array : nullptr;
}

const FJsonObject* AsObject(const std::shared_ptr<FJsonValue>& Value)
{
	const std::shared_ptr<FJsonObject>* Object = nullptr;
	return Value && Value->Type == EJson::Object && Value->TryGetObject(Object) && *Object ? Object->get() : nullptr;
}

// An entry of a point, "damage" or "respawn" array; anything but a number counts as 0.
double EntryNumber(const std::shared_ptr<FJsonValue>& Value)
{
	double Number = 0.0;
	return Value && Value->Type == EJson::Number && Value->TryGetNumber(Number) ? Number : 0.0;
}

// Toward zero, saturated at the int32 limits.
int32 Truncate(double Number)
{
	// NaN and out-of-range values are handled first because converting them to int32 is undefined.
	// So 3.9 gives 3, -3.9 gives -3 and 1e12 gives 2147483647.
	if (std::isnan(Number))
	{
		return 0;
	}
	const double Whole = std::trunc(Number);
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

// A JSON number that is finite, whole and within [Low, High].
bool ReadWholeNumber(const std::shared_ptr<FJsonValue>& Value, double Low, double High, double& Out)
{
	double Number = 0.0;
	// The range test makes the callers' later casts to uint32 and int32 well defined; 2.5 is
	// refused rather than rounded.
	if (!Value || Value->Type != EJson::Number || !Value->TryGetNumber(Number) || !std::isfinite(Number) ||
		Number < Low || Number > High || Number != std::floor(Number))
	{
		return false;
	}
	Out = Number;
	return true;
}

// Returns false for a group that must be dropped, possibly with Group partly filled. The asset, a
// positive count and at least one usable point are required; most other faulty values are clamped
// or replaced by a default.
bool ReadGroup(const FJsonObject& Object, FVormekSpawnGroupDef& Group)
{
	std::string Asset;
	const FJsonValueArray* Points = nullptr;
	if (!Object.TryGetStringField("asset", Asset) || !Object.TryGetNumberField("count", Group.Count) ||
		!Object.TryGetArrayField("points", Points) || Asset.empty() || Group.Count <= 0)
	{
		return false;
	}
	Group.Asset = FName(Asset);
	Object.TryGetNumberField("monster", Group.MonsterId);
	Object.TryGetStringField("name", Group.Name);
	Object.TryGetNumberField("level", Group.Level);
	Object.TryGetNumberField("hp", Group.Hp);
	Group.Level = std::max(Group.Level, 1);
	Group.Hp = std::max(Group.Hp, 1);
	Object.TryGetNumberField("prana", Group.Prana);
	Object.TryGetNumberField("run", Group.Run);
	Group.Run = std::clamp(Group.Run, 1, 20);
	// An absent mask keeps the default, but one that is present and invalid drops the group
	// instead of falling back to it.
	if (Object.HasField("blockedMask"))
	{
		double Mask = 0.0;
		if (!ReadWholeNumber(Object.TryGetField("blockedMask"), 0.0, 4294967295.0, Mask))
		{
			return false;
		}
		Group.BlockedMask = uint32(Mask);
	}
	Object.TryGetNumberField("gold", Group.Gold);
	Group.Prana = std::max(Group.Prana, 0);
	Group.Gold = std::max(Group.Gold, 0);

	// The default damage runs from the level to twice the level, so level 5 gives 5 to 10. This
	// must follow the clamping of Level, and the comparison keeps the doubling from overflowing.
	Group.DamageMin = Group.Level;
	Group.DamageMax =
		Group.Level >= std::numeric_limits<int32>::max() / 2 ? std::numeric_limits<int32>::max() : 2 * Group.Level;
	const FJsonValueArray* Damage = AsArray(Object.TryGetField("damage"));
	// An array of another length leaves the level-based range in place. With two entries the low
	// one is raised to 1 and the high one to the low one: [0.5, 7.9] becomes 1 to 7 and [9, 4]
	// becomes 9 to 9.
	if (Damage && Damage->size() == 2)
	{
		Group.DamageMin = std::max(1, Truncate(EntryNumber((*Damage)[0])));
		Group.DamageMax = std::max(Group.DamageMin, Truncate(EntryNumber((*Damage)[1])));
	}
	const FJsonValueArray* Respawn = AsArray(Object.TryGetField("respawn"));
	if (Respawn && Respawn->size() == 2)
	{
		const float Low = float(EntryNumber((*Respawn)[0]));
		const float High = float(EntryNumber((*Respawn)[1]));
		// The minimum is settled first because the maximum is raised to it: [30, 10] gives 30 to
		// 30, and [0, 0] gives 1 to 1.
		Group.RespawnMin = Low <= 1.0f ? 1.0f : Low;
		Group.RespawnMax = High <= Group.RespawnMin ? Group.RespawnMin : High;
	}

	for (const std::shared_ptr<FJsonValue>& PointValue : *Points)
	{
		const FJsonValueArray* Point = AsArray(PointValue);
		if (!Point || Point->size() != 3)
		{
			continue;
		}
		const double Radius = EntryNumber((*Point)[2]);
		// A coordinate that is not a number becomes 0 and the point is kept, while a negative
		// radius is stored as 0.
		Group.Points.push_back({EntryNumber((*Point)[0]), EntryNumber((*Point)[1]), Radius > 0.0 ? Radius : 0.0});
	}
	return !Group.Points.empty();
}
} // namespace

bool VormekMonster::ParseSpawnTable(std::string_view Json, std::vector<FVormekSpawnGroupDef>& Groups, int32* OutZoneId)
{
	std::shared_ptr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root)
	{
		return false;
	}
	const FJsonValueArray* Spawns = AsArray(Root->TryGetField("spawns"));
	if (!Spawns)
	{
		return false;
	}
	int32 ZoneId = 1;
	// Asking for the field's presence separates a missing zone, which means 1, from an invalid
	// one, which refuses the table.
	if (Root->HasField("zone"))
	{
		double Zone = 0.0;
		if (!ReadWholeNumber(Root->TryGetField("zone"), 1.0, 2147483647.0, Zone))
		{
			return false;
		}
		ZoneId = int32(Zone);
	}
	std::vector<FVormekSpawnGroupDef> Read;
	for (const std::shared_ptr<FJsonValue>& Element : *Spawns)
	{
		const FJsonObject* Object = AsObject(Element);
		FVormekSpawnGroupDef Group;
		if (Object && ReadGroup(*Object, Group))
		{
			Read.push_back(std::move(Group));
		}
	}
	// Reached even when every group was dropped, so success can come with an empty list.
	Groups = std::move(Read);
	if (OutZoneId)
	{
		*OutZoneId = ZoneId;
	}
	return true;
}

// The pointer refers into Groups and lasts only while the caller keeps that vector alive and
// unchanged.
const FVormekSpawnGroupDef* VormekMonster::FindSpawnGroup(
	const std::vector<FVormekSpawnGroupDef>& Groups, int32 MonsterId)
{
	const auto Found = std::find_if(Groups.begin(), Groups.end(),
		[MonsterId](const FVormekSpawnGroupDef& Group) { return Group.MonsterId == MonsterId; });
	return Found == Groups.end() ? nullptr : &*Found;
}

std::shared_ptr<const FVormekSpawnTable> VormekMonster::LoadSpawnTable(const std::string& Path)
{
	struct FKept
	{
		std::string Text;
		std::shared_ptr<const FVormekSpawnTable> Table;
	};
	static std::mutex Mutex;
	static std::map<std::string, FKept> Kept;

	std::string Text;
	if (!FFileHelper::LoadFileToString(Text, Path))
	{
		return nullptr;
	}
	// The file is read before locking, so slow disk access does not hold up other callers. Parsing
	// happens under the lock, so callers arriving together with the same new text parse it once.
	const std::lock_guard<std::mutex> Lock(Mutex);
	const auto Found = Kept.find(Path);
	if (Found != Kept.end() && Found->second.Text == Text)
	{
		return Found->second.Table;
	}
	auto Table = std::make_shared<FVormekSpawnTable>();
	// A refused text is not stored: it is parsed again on the next call, while the last good table
	// stays kept and is reused if its text returns.
	if (!ParseSpawnTable(Text, Table->Groups, &Table->ZoneId))
	{
		return nullptr;
	}
	// Text may be moved only now, after parsing has read it. Callers still holding the replaced
	// table keep it alive through their own shared pointer.
	Kept[Path] = FKept{std::move(Text), Table};
	return Table;
}
