/*
 * Checks class ids and looks up their names, testing the range first so the eight-entry table is
 * not overrun.
 */
#include "VormekTribes.h"

namespace
{
constexpr const char* TribeNames[8] = {"Naga", "Asura", "Yaksa", "Deva", "Kimnara", "Rakshasa", "Gandharva", "Garuda"};
} // namespace

bool IsValidClassId(int32 ClassId)
{
	return ClassId >= 0 && ClassId < 8;
}

std::string GetTribeName(int32 ClassId)
{
	return IsValidClassId(ClassId) ? TribeNames[ClassId] : "Desconhecido";
}
