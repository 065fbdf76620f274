/*
 * Turns the portal rules file into a catalog and answers every question about using a portal from
 * it. GetPortalCatalog loads the text once and hands it to ParsePortalCatalog, which builds each
 * portal through ReadPortal and the small typed JSON readers. The look-ups then scan the portals
 * linearly, and CheckPortalUse combines them with the character's state into one result code.
 * DescribePortalRefusal turns that code into text, given the exit and destination by its caller.
 */
#include "World/VormekPortals.h"
#include "Framework/VormekProcessTables.h"

#include "World/VormekZones.h"

#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>

namespace
{
// Gives null for an absent value as well as for one of another type, so a field look-up can be
// passed straight in and one pointer tested. The array stays owned by the JSON value.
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

// A missing field or one of another type returns before Out is touched, so a caller with a usable
// default may ignore the result.
bool ReadInteger(const FJsonObject& Object, std::string_view Name, int32& Out)
{
	const std::shared_ptr<FJsonValue> Value = Object.TryGetField(Name);
	return Value && Value->Type == EJson::Number && Value->TryGetNumber(Out);
}

// Exactly Count finite JSON numbers.
bool ReadNumbers(const std::shared_ptr<FJsonValue>& Value, size_t Count, double* Out)
{
	const FJsonValueArray* Array = AsArray(Value);
	if (!Array || Array->size() != Count)
	{
		return false;
	}
	// Numbers are written to Out as they are read: a bad third element leaves the first two
	// changed, so Out counts only after true.
	for (size_t Index = 0; Index < Count; ++Index)
	{
		const std::shared_ptr<FJsonValue>& Element = (*Array)[Index];
		if (!Element || Element->Type != EJson::Number || !Element->TryGetNumber(Out[Index]) ||
			!std::isfinite(Out[Index]))
		{
			return false;
		}
	}
	return true;
}

// The id, zone and area are required and a failure there refuses the portal; the name, focus and
// exits are optional. Out must arrive freshly constructed, because optional parts that are absent
// keep its defaults and exits are appended.
bool ReadPortal(const std::shared_ptr<FJsonValue>& Element, FVormekPortalDef& Out)
{
	const FJsonObject* Object = AsObject(Element);
	double Area[4] = {};
	if (!Object || !ReadInteger(*Object, "id", Out.Id) || !ReadInteger(*Object, "zone", Out.Zone) ||
		!ReadNumbers(Object->TryGetField("area"), 4, Area) || Out.Id <= 0)
	{
		return false;
	}
	const std::shared_ptr<FJsonValue> Name = Object->TryGetField("name");
	if (Name && Name->Type == EJson::String)
	{
		Name->TryGetString(Out.Name);
	}
	Out.Area = FBox2D(FVector2D(Area[0], Area[1]), FVector2D(Area[2], Area[3]));
	double Focus[3] = {};
	// A focus that is malformed is treated like none at all: bHasFocus stays false and the portal
	// is still accepted.
	if (ReadNumbers(Object->TryGetField("focus"), 3, Focus))
	{
		Out.Focus = FVector(Focus[0], Focus[1], Focus[2]);
		Out.bHasFocus = true;
	}
	if (const FJsonValueArray* Exits = AsArray(Object->TryGetField("to")))
	{
		for (const std::shared_ptr<FJsonValue>& ExitValue : *Exits)
		{
			const FJsonObject* Exit = AsObject(ExitValue);
			FVormekPortalLink Link;
			if (!Exit || !ReadInteger(*Exit, "id", Link.Id) || Link.Id <= 0)
			{
				// Dropping just this exit keeps the portal usable through its others. With none
				// left it can still be a destination, but FindActivePortalAt passes it over.
				continue;
			}
			ReadInteger(*Exit, "fee", Link.Fee);
			ReadInteger(*Exit, "level", Link.Level);
			Link.Fee = std::max(Link.Fee, 0);
			Link.Level = std::max(Link.Level, 0);
			Out.Links.push_back(Link);
		}
	}
	return true;
}
} // namespace

// The pointer refers into Links and is valid only while that vector is unchanged.
const FVormekPortalLink* FVormekPortalDef::FindLink(int32 DestinationId) const
{
	const auto Found = std::find_if(Links.begin(), Links.end(),
		[DestinationId](const FVormekPortalLink& Link) { return Link.Id == DestinationId; });
	return Found == Links.end() ? nullptr : &*Found;
}

// With an area from 0 to 100 and a margin of 300, coordinates from -300 to 400 are inside, both
// ends included. A NaN coordinate fails its comparisons and is outside.
bool FVormekPortalDef::ContainsPoint(const FVector2D& Point, double Margin) const
{
	return Point.X >= Area.Min.X - Margin && Point.X <= Area.Max.X + Margin && Point.Y >= Area.Min.Y - Margin &&
		Point.Y <= Area.Max.Y + Margin;
}

const FVormekPortalDef* FVormekPortalCatalog::FindPortal(int32 PortalId) const
{
	const auto Found = std::find_if(
		Portals.begin(), Portals.end(), [PortalId](const FVormekPortalDef& Portal) { return Portal.Id == PortalId; });
	return Found == Portals.end() ? nullptr : &*Found;
}

const FVormekPortalDef* FVormekPortalCatalog::FindPortalInZone(int32 ZoneId, int32 PortalId) const
{
	const FVormekPortalDef* Portal = FindPortal(PortalId);
	return Portal && Portal->Zone == ZoneId ? Portal : nullptr;
}

const FVormekPortalDef* FVormekPortalCatalog::FindActivePortalAt(
	int32 ZoneId, const FVector2D& Point, double Margin) const
{
	for (const FVormekPortalDef& Portal : Portals)
	{
		if (Portal.Zone == ZoneId && !Portal.Links.empty() && Portal.ContainsPoint(Point, Margin))
		{
			return &Portal;
		}
	}
	return nullptr;
}

// Each test relies on the ones before it: From must exist before its exits are searched, and Exit
// before its level and fee are read. Reordering them also changes which reason a player gets when
// several apply.
EVormekPortalCheck FVormekPortalCatalog::CheckPortalUse(int32 FromId, int32 ToId, int32 ZoneId,
	const FVector2D& Position, int32 Level, int64 Gold, bool bDestinationServerKnown) const
{
	const FVormekPortalDef* From = FindPortal(FromId);
	if (!From || From->Zone != ZoneId || !From->ContainsPoint(Position, VormekPortals::UseMargin))
	{
		return EVormekPortalCheck::NotInPortal;
	}
	const FVormekPortalLink* Exit = From->FindLink(ToId);
	const FVormekPortalDef* Destination = FindPortal(ToId);
	// An exit may name an id that the catalog does not hold, since parsing does not cross-check
	// them; such an exit is refused here.
	if (!Exit || !Destination)
	{
		return EVormekPortalCheck::NoSuchDestination;
	}
	if (Level < Exit->Level)
	{
		return EVormekPortalCheck::LevelTooLow;
	}
	if (Gold < Exit->Fee)
	{
		return EVormekPortalCheck::NotEnoughGold;
	}
	if (VormekZones::GetZoneMapName(Destination->Zone).empty())
	{
		return EVormekPortalCheck::NoMap;
	}
	// A move within the same zone needs no other server, so the flag matters only when the zones
	// differ.
	if (Destination->Zone == ZoneId || bDestinationServerKnown)
	{
		return EVormekPortalCheck::Allowed;
	}
	return EVormekPortalCheck::ServerUnavailable;
}

const FVormekPortalCatalog& VormekPortals::GetPortalCatalog()
{
	static TVormekProcessTable<FVormekPortalCatalog> Catalog(
		+[]
		{
			FVormekPortalCatalog Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/Portals.json");
			std::string Text;
			// A failed parse leaves Loaded untouched, so the empty catalog is returned and
			// CheckPortalUse answers NotInPortal for every request.
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParsePortalCatalog(Loaded, Text))
			{
				UE_LOG(LogTemp, Warning, "Vormek portals: invalid or missing %s; no portal works", Path);
			}
			return Loaded;
		});
	return Catalog.Get();
}

bool VormekPortals::ParsePortalCatalog(FVormekPortalCatalog& Out, std::string_view Json)
{
	std::shared_ptr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(std::string(Json), Root) || !Root)
	{
		return false;
	}
	const FJsonValueArray* Elements = AsArray(Root->TryGetField("portals"));
	if (!Elements)
	{
		return false;
	}
	// Portals are collected apart from Out and moved over after the last one has been accepted, so
	// a bad element cannot leave Out half replaced.
	std::vector<FVormekPortalDef> Portals;
	for (const std::shared_ptr<FJsonValue>& Element : *Elements)
	{
		FVormekPortalDef Portal;
		if (!ReadPortal(Element, Portal))
		{
			return false;
		}
		Portals.push_back(std::move(Portal));
	}
	Out.Portals = std::move(Portals);
	return true;
}

std::string VormekPortals::DescribePortalRefusal(
	EVormekPortalCheck Check, const FVormekPortalLink* Exit, const FVormekPortalDef* Destination)
{
	// The label falls back to a neutral phrase without a destination, so the cases below can use
	// it unconditionally; a null Exit likewise prints 0.
	const std::string Label = Destination ? Printf("%s (%s)", Destination->Name, GetZoneDisplayName(Destination->Zone))
										  : std::string("o destino");
	switch (Check)
	{
		case EVormekPortalCheck::NotInPortal:
			return "Fique dentro do portal para usa-lo.";
		case EVormekPortalCheck::NoSuchDestination:
			return "Este portal nao leva a esse destino.";
		case EVormekPortalCheck::LevelTooLow:
			return Printf("%s pede o nivel %d.", Label, Exit ? Exit->Level : 0);
		case EVormekPortalCheck::NotEnoughGold:
			return Printf("%s custa %d de ouro.", Label, Exit ? Exit->Fee : 0);
		case EVormekPortalCheck::NoMap:
			return Printf("%s ainda nao existe.", Label);
		case EVormekPortalCheck::ServerUnavailable:
			return Printf("O servidor de %s esta indisponivel.", Label);
		default:
			return std::string();
	}
}
