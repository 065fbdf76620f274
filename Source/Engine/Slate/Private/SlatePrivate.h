#pragma once

#include "Core/CoreTypes.h"
#include "Core/Log.h"

#include <string>
#include <string_view>

DECLARE_LOG_CATEGORY_EXTERN(LogSlate, Log, All);

namespace SlatePrivate
{
// Where a child lies along one axis of Available after padding: aligned 0 fill, 1 start,
// 2 centre, 3 end; a non-filling child keeps its desired size when it fits, else the room left.
struct FAxisPlacement
{
	double Offset = 0.0;
	double Size = 0.0;
};
FAxisPlacement AlignChild(double Available, double PadStart, double PadEnd, double Desired, int32 Alignment);

std::string EncodeUtf8(std::u32string_view CodePoints);
} // namespace SlatePrivate
