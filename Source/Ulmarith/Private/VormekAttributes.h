#pragma once

// The chakra attributes of the tribes.

#include "VormekTypes.h"

#include "Core/CoreTypes.h"

// The tribe's starting sheet: the base chakras of its class pair (tribes 0 and 4, 1 and 5, 2 and
// 6, 3 and 7 share a row; an id below 0 takes row 0, one above 7 row 3), no free points and no
// appearance choice.
FVormekAttributes MakeBaseAttributes(int32 ClassId);
