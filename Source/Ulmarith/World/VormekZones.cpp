/*
 * Turns zone numbers into map names and reads from the command line which zone a process runs and
 * where the other zones' servers are. GetZoneMapName decides what counts as a zone with a map: an
 * empty name makes ReadZoneSwitch fall back to zone 1 and GetZoneDisplayName build a numbered
 * name. The look-up and the start-up report of the endpoints share one item reader and both let
 * the first item for a zone win, so the report describes what the look-up returns. No result is
 * kept between calls.
 */
#include "World/VormekZones.h"

#include "World/VormekZoneGround.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Str.h"

#include <algorithm>
#include <vector>

std::string VormekZones::GetZoneMapName(int32 ZoneId)
{
	// These cases and ZonesWithMaps in the header have to list the same zones. A zone added only
	// to the header would be refused by ReadZoneSwitch, yet ReportZoneEndpoints would ask for its
	// address.
	switch (ZoneId)
	{
		case 1:
			return "Rovidez";
		case 2:
			return "Zevezazo";
		case 7:
			return "Dora";
		default:
			return std::string();
	}
}

int32 VormekZones::GetCurrentZoneId(const UWorld* World)
{
	const int32 GroundZone = VormekGround::GetWorldZoneId(World);
	// A ground that does not know its zone yet reports 0, so an early call answers from the
	// command line and a later one may give another zone.
	return GroundZone > 0 ? GroundZone : ReadZoneSwitch(FCommandLine::Get());
}

std::string GetZoneDisplayName(int32 ZoneId)
{
	const std::string MapName = VormekZones::GetZoneMapName(ZoneId);
	return MapName.empty() ? Printf("Zona %d", ZoneId) : MapName;
}

int32 ReadZoneSwitch(const char* CommandLine)
{
	// The null test comes first because a string_view must not be built from a null pointer.
	return CommandLine ? ReadZoneSwitch(std::string_view(CommandLine)) : 1;
}

int32 ReadZoneSwitch(std::string_view CommandLine)
{
	std::string Value;
	if (!FParse::Value(CommandLine, "VormekZone=", Value))
	{
		return 1;
	}
	// Leading digits only: a zone is asked for by number, never by its map name.
	const int32 ZoneId = Str::Atoi(Value);
	// The map name serves as the test for a usable number: 7 is returned as it is, while 5 has no
	// name and ends in the error line and zone 1.
	if (!VormekZones::GetZoneMapName(ZoneId).empty())
	{
		return ZoneId;
	}
	UE_LOG(LogTemp, Error, "Vormek map: zone %d has no map here; using zone %d", ZoneId, 1);
	return 1;
}

std::string ParseZoneEndpoints(int32 ZoneId, const char* CommandLine)
{
	return CommandLine ? ParseZoneEndpoints(ZoneId, std::string_view(CommandLine)) : std::string();
}

namespace
{
// One item "zone=host:port" of "VormekZoneEndpoints=": false for an item without "=", with a zone
// that is not a number or with an empty address.
bool ReadZoneEndpointItem(const std::string& Item, int32& OutZoneId, std::string& OutAddress)
{
	std::string Left;
	std::string Right;
	if (!Str::Split(Item, "=", Left, Right))
	{
		return false;
	}
	// Trimming comes before the checks, so "2 = host:port" is read like "2=host:port", and an
	// address made of blanks counts as empty.
	Left = Str::Trim(Left);
	Right = Str::Trim(Right);
	if (!Str::IsNumeric(Left) || Right.empty())
	{
		return false;
	}
	// The outputs are written only after both checks, so a rejected item leaves the caller's
	// values as they were.
	OutZoneId = Str::Atoi(Left);
	OutAddress = Right;
	return true;
}
} // namespace

std::string ParseZoneEndpoints(int32 ZoneId, std::string_view CommandLine)
{
	std::string Value;
	// The last argument keeps the value from ending at a comma, since commas separate the items of
	// this list.
	if (!FParse::Value(CommandLine, "VormekZoneEndpoints=", Value, false))
	{
		return std::string();
	}
	for (const std::string& Item : Str::ParseIntoArray(Value, ","))
	{
		// A malformed item is skipped without a word; the portal check reports the missing server.
		int32 ItemZone = 0;
		std::string Address;
		// The first match ends the search: for zone 2, "1=a:1,2=b:2,2=c:3" gives "b:2".
		if (ReadZoneEndpointItem(Item, ItemZone, Address) && ItemZone == ZoneId)
		{
			return Address;
		}
	}
	return std::string();
}

void ReportZoneEndpoints(int32 Here, std::string_view CommandLine)
{
	std::string Value;
	if (!FParse::Value(CommandLine, "VormekZoneEndpoints=", Value, false))
	{
		UE_LOG(LogTemp, Warning,
			"Vormek portals: zone %d (%s) runs here; no -VormekZoneEndpoints= is given, so no "
			"portal leads to another zone",
			Here, GetZoneDisplayName(Here));
		return;
	}
	std::vector<int32> Zones;
	std::string Table;
	for (const std::string& Item : Str::ParseIntoArray(Value, ","))
	{
		int32 ZoneId = 0;
		std::string Address;
		if (!ReadZoneEndpointItem(Item, ZoneId, Address))
		{
			UE_LOG(LogTemp, Warning,
				"Vormek portals: the -VormekZoneEndpoints= item \"%s\" is not zone=host:port; it is skipped",
				QuoteForLog(Item));
			continue;
		}
		// A repeated zone stays out of the table because ParseZoneEndpoints would never reach its
		// address.
		if (std::find(Zones.begin(), Zones.end(), ZoneId) != Zones.end())
		{
			UE_LOG(LogTemp, Warning,
				"Vormek portals: the -VormekZoneEndpoints= item \"%s\" names zone %d again; the first one counts",
				QuoteForLog(Item), ZoneId);
			continue;
		}
		Zones.push_back(ZoneId);
		Table += Printf("%szone %d (%s) at %s", Table.empty() ? "" : ", ", ZoneId, GetZoneDisplayName(ZoneId),
			QuoteForLog(Address));
	}
	UE_LOG(LogTemp, Display, "Vormek portals: zone %d (%s) runs here; portals lead to %s", Here,
		GetZoneDisplayName(Here), Table.empty() ? std::string("no zone") : Table);
	// Only the other zones need an address: a portal within this zone moves the player here.
	for (const int32 ZoneId : VormekZones::ZonesWithMaps)
	{
		// Zones holds only the items that could be read, so a zone whose sole item was malformed
		// is warned about here too. With zone 1 running and "2=a:1" given, only zone 7 is named.
		if (ZoneId != Here && std::find(Zones.begin(), Zones.end(), ZoneId) == Zones.end())
		{
			UE_LOG(LogTemp, Warning,
				"Vormek portals: -VormekZoneEndpoints= gives no address for zone %d (%s): no "
				"portal leads there",
				ZoneId, GetZoneDisplayName(ZoneId));
		}
	}
}
