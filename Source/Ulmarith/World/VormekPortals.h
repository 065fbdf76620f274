#pragma once

// The portal catalog ("Rules/Portals.json"): where a character stands to use a portal, its exits
// with their fee and minimum level, the server's check of a portal use and the texts that
// explain a refusal.

#include "Core/CoreTypes.h"
#include "Core/Math.h"

#include <string>
#include <string_view>
#include <vector>

// One exit of a portal.
struct FVormekPortalLink
{
	// The destination portal.
	int32 Id = 0;
	// Rupiah; never negative.
	int32 Fee = 0;
	// Minimum character level; never negative.
	int32 Level = 0;

	bool operator==(const FVormekPortalLink&) const = default;
};

struct FVormekPortalDef
{
	int32 Id = 0;
	std::string Name;
	int32 Zone = 0;
	// As written: the corners are not sorted, so a box with Min above Max holds no point.
	FBox2D Area;
	// The crystal's point; zero without one.
	FVector Focus;
	bool bHasFocus = false;
	// File order.
	std::vector<FVormekPortalLink> Links;

	// The first exit to DestinationId, or null.
	const FVormekPortalLink* FindLink(int32 DestinationId) const;
	// Min - Margin <= coordinate <= Max + Margin on both axes.
	bool ContainsPoint(const FVector2D& Point, double Margin) const;

	bool operator==(const FVormekPortalDef&) const = default;
};

enum class EVormekPortalCheck : uint8
{
	Allowed = 0,
	NotInPortal = 1,
	NoSuchDestination = 2,
	LevelTooLow = 3,
	NotEnoughGold = 4,
	NoMap = 5,
	ServerUnavailable = 6
};

struct FVormekPortalCatalog
{
	// File order; look-ups take the first match, so a repeated id is shadowed by the earlier one.
	std::vector<FVormekPortalDef> Portals;

	const FVormekPortalDef* FindPortal(int32 PortalId) const;
	// The first portal with that id when it stands in ZoneId, else null (also when a later
	// duplicate would stand there).
	const FVormekPortalDef* FindPortalInZone(int32 ZoneId, int32 PortalId) const;
	// The first portal of ZoneId with at least one exit whose area, widened by Margin, holds Point.
	const FVormekPortalDef* FindActivePortalAt(int32 ZoneId, const FVector2D& Point, double Margin) const;
	// Whether a character of level Level with Gold, standing at Position in ZoneId, may go from
	// portal FromId to portal ToId; bDestinationServerKnown says whether the destination zone's
	// server address is configured. The tests run in the order of the result codes.
	EVormekPortalCheck CheckPortalUse(int32 FromId, int32 ToId, int32 ZoneId, const FVector2D& Position, int32 Level,
		int64 Gold, bool bDestinationServerKnown) const;

	bool operator==(const FVormekPortalCatalog&) const = default;
};

namespace VormekPortals
{
// How far outside its area a character may stand and still use a portal.
constexpr double UseMargin = 300.0;

// The process-wide catalog, read on first use; a missing or refused file logs one warning and
// leaves it empty for the life of the process.
const FVormekPortalCatalog& GetPortalCatalog();

// Reads a whole document. On success Out is replaced; on failure it is left as it was. One bad
// portal refuses the file; a bad exit is skipped.
bool ParsePortalCatalog(FVormekPortalCatalog& Out, std::string_view Json);

// The player-facing text of a refusal (empty for Allowed). Exit and Destination may be null.
std::string DescribePortalRefusal(
	EVormekPortalCheck Check, const FVormekPortalLink* Exit, const FVormekPortalDef* Destination);
} // namespace VormekPortals
