#pragma once

// Everything of the core layer that game code uses everywhere.
#include "Core/Check.h"
#include "Core/CoreTypes.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Math.h"
#include "Core/MathUtility.h"
#include "Core/Name.h"
#include "Core/RandomStream.h"
#include "Core/Str.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
