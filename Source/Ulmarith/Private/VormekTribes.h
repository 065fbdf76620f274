#pragma once

// The eight tribes by class id (a character's ClassId) and their names, which also name the rigs
// and key the presentation catalogs.

#include "Core/CoreTypes.h"

#include <string>

// True for 0 to 7.
bool IsValidClassId(int32 ClassId);
// "Naga", "Asura", "Yaksa", "Deva", "Kimnara", "Rakshasa", "Gandharva", "Garuda" for 0 to 7,
// "Desconhecido" for any other id.
std::string GetTribeName(int32 ClassId);
