#pragma once

// The rule catalogs a zone server cannot run without. A catalog that does not load leaves its
// table empty, and a server that went on would cap every restored character at level 1, refund
// its skills and autosave that over the stored state; so a zone server refuses to start instead.

#include "Core/CoreTypes.h"

#include <string>
#include <vector>

struct FVormekRuleCatalogFault
{
	// The file as the game reads it.
	std::string Path;
	std::string Reason;
};

// Reads and parses each catalog that restoring characters and fighting need (under the project's
// "Rules/" content); one fault per file that does not load, in a fixed order.
std::vector<FVormekRuleCatalogFault> CheckZoneRuleCatalogs();

// Logs every fault at error verbosity; true when there was none.
bool ReportZoneRuleCatalogs(const std::vector<FVormekRuleCatalogFault>& Faults);

// The terrain height map and description of the zone: a zone server on a flat floor would place
// characters and monsters where the map has none. Logs the file at fault at error verbosity;
// true when both load.
bool CheckZoneTerrain(int32 ZoneId);
