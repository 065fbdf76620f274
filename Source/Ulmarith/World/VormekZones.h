#pragma once

// The fixed table of zones (map folder names and display names), the command-line values that
// tell a zone server which zone it runs and where the other zones' servers are, and the look-up
// of the zone a world runs.

#include "Core/CoreTypes.h"

#include <string>
#include <string_view>

class UWorld;

namespace VormekZones
{
// The zones that have a map.
inline constexpr int32 ZonesWithMaps[] = {1, 2, 7};

// "Rovidez" for 1, "Zevezazo" for 2, "Dora" for 7; empty for a zone without a map.
std::string GetZoneMapName(int32 ZoneId);

// The zone of the world's ground once it carries one, else the process command line's zone.
int32 GetCurrentZoneId(const UWorld* World);
} // namespace VormekZones

// The map name, or "Zona %d" for a zone without a map. Used in player-facing texts.
std::string GetZoneDisplayName(int32 ZoneId);

// The zone this process runs by "VormekZone=" on CommandLine (null: no command line); 1 when it is
// not given or names a zone without a map (which logs one error line).
int32 ReadZoneSwitch(const char* CommandLine);
int32 ReadZoneSwitch(std::string_view CommandLine);

// The "host:port" of ZoneId from "VormekZoneEndpoints=" ("1=host:port,2=host:port"); empty when
// no item names that zone.
std::string ParseZoneEndpoints(int32 ZoneId, const char* CommandLine);
std::string ParseZoneEndpoints(int32 ZoneId, std::string_view CommandLine);

// Says once, at the start of a zone server that runs ZoneId, where its portals send players, as
// "VormekZoneEndpoints=" on CommandLine gives them; items it cannot read, repeated zones and zones
// with a map but no address are warned about.
void ReportZoneEndpoints(int32 ZoneId, std::string_view CommandLine);
