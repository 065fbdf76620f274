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
// The tribe's text on the character-create screen; empty for any other id.
std::string GetTribeDescription(int32 ClassId);
// "/Game/Generated/Characters/SM_PC_<tribe>.SM_PC_<tribe>", the tribe's static model; empty for
// any other id.
std::string GetTribeStaticMeshPath(int32 ClassId);
