#include "World/VormekZones.h"

#include "World/VormekZoneGround.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Str.h"

std::string VormekZones::GetZoneMapName(int32 ZoneId)
{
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
	return GroundZone > 0 ? GroundZone : ReadZoneSwitch(FCommandLine::Get());
}

std::string GetZoneDisplayName(int32 ZoneId)
{
	const std::string MapName = VormekZones::GetZoneMapName(ZoneId);
	return MapName.empty() ? Printf("Zona %d", ZoneId) : MapName;
}

int32 ReadZoneSwitch(const char* CommandLine)
{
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

std::string ParseZoneEndpoints(int32 ZoneId, std::string_view CommandLine)
{
	std::string Value;
	if (!FParse::Value(CommandLine, "VormekZoneEndpoints=", Value, false))
	{
		return std::string();
	}
	for (const std::string& Item : Str::ParseIntoArray(Value, ","))
	{
		std::string Left;
		std::string Right;
		if (!Str::Split(Item, "=", Left, Right))
		{
			continue;
		}
		Left = Str::Trim(Left);
		Right = Str::Trim(Right);
		// A malformed item is skipped without a word; the portal check reports the missing server.
		if (Str::IsNumeric(Left) && Str::Atoi(Left) == ZoneId && !Right.empty())
		{
			return Right;
		}
	}
	return std::string();
}
