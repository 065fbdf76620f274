#pragma once

// The chakra attributes of the tribes.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"

// The tribe's starting sheet: the base chakras of its class pair (tribes 0 and 4, 1 and 5, 2 and
// 6, 3 and 7 share a row; an id below 0 takes row 0, one above 7 row 3), no free points and no
// appearance choice.
FVormekAttributes MakeBaseAttributes(int32 ClassId);

// FreePoints += 5 for each level gained (none for a negative count).
void AddLevelUpAttributePoints(FVormekAttributes& Sheet, int32 Levels);
// Reconciles a stored sheet with what the tribe and level allow: the base row plus 7 creation
// points and 5 per level above 1. A sheet holding more is reset to the row (free points, face and
// hair 0); a sheet holding less gets the difference as free points.
void NormalizeAttributesForLevel(FVormekAttributes& Sheet, int32 ClassId, int32 Level);
// Moves one free point to the attribute (0 Muscle, 1 Nerve, 2 Heart, any other Spirit); false
// without a free point.
bool SpendAttributePoint(FVormekAttributes& Sheet, EVormekAttribute Attribute);
// The attribute bonus codes 4200 Muscle, 4210 Nerve, 4220 Heart, 4230 Spirit; other codes add nothing.
void AddAttributeBonusByCode(FVormekAttributes& Sheet, int32 Code, int32 Amount);
