#pragma once

// The pieces shared by the NPC-side windows and the social and economy windows: the clickable
// regions their drawers record each frame and the small rules of their lists, so that what is
// drawn and what a press hits agree.

#include "Hud/VormekHUDLayout.h"

#include "Core/CoreTypes.h"

#include <string>
#include <vector>

// One clickable region of a social or economy window; Id says what it does within its window.
struct FVormekHudHitRegion
{
	int32 Id = 0;
	FVormekHudRect Rect;
};

// One row of an NPC-side window: its value (a command, an exchange, an item or a portal id), a
// second value where the row needs one (a job option's choice) and where it was drawn.
struct FVormekHudHitRow
{
	int32 Value = 0;
	int32 Value2 = 0;
	FVormekHudRect Rect;
};

// The social text field that receives typed characters.
enum class EVormekSocialField : int32
{
	None = 0,
	ShopTitle = 1,
	InviteName = 2,
	Ashram = 3,
	Union = 4,
	Friend = 5,
	MailTo = 6,
	MailSubject = 7,
	MailBody = 8
};

namespace VormekHUD
{
// The amount in decimal with "." between groups of three digits (1234567 reads 1.234.567).
std::string FormatMoneyText(int64 Amount);
// The first row a list of Count entries shows Visible at a time may start at, Value kept in range.
int32 ClampListScroll(int32 Value, int32 Count, int32 Visible);
// The region list's first region holding the point (edges included, single precision), or null.
const FVormekHudHitRegion* FindHitRegion(const std::vector<FVormekHudHitRegion>& Regions, const FVector2D& Point);
// X <= x <= X + W and Y <= y <= Y + H with the far edges summed in single precision; an absent
// rectangle holds no point.
bool IsPointInHudRect(const FVector2D& Point, const FVormekHudRect& Rect);
} // namespace VormekHUD
