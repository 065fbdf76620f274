#pragma once

// Portuguese display texts of item data (tooltip lines, attack speed, tribe lists) and the weapon
// classes of the held items that pick the attack clip and the stance.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"

#include <string>
#include <vector>

namespace VormekItems
{
// The tooltip line of one row; Mode 1 is the percent form, anything else the plain form.
std::string DescribeEffectRow(const FVormekEffectRow& Row, int32 Mode);
// The speed class of a weapon's attack interval in milliseconds; empty for 0 or less.
std::string DescribeAttackSpeed(int32 IntervalMs);
// The tribe names of the mask joined by "/"; empty below 1 and for 255 (every tribe).
std::string DescribeTribeMask(int32 Mask);
} // namespace VormekItems

// From the kind texts of the held items, shields skipped: 3 punch, 6 one-handed or bow, 7
// two-handed sword or staff, 8 two-handed axe, 9 spear.
uint8 ChooseAttackClipKind(const std::vector<std::string>& Kinds);
// The same choice as a stance letter: "G", "1", "2", "X", "P" or "B".
std::string ChooseStanceLetter(const std::vector<std::string>& Kinds);
