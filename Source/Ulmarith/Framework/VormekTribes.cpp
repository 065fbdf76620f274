/*
 * Looks up a tribe's name, description and static model path by class id in fixed tables.
 * IsValidClassId guards the table reads, so an id outside 0 to 7 gives a fallback text instead of
 * reading past an array. The model path is built from the name, so renaming a tribe also changes
 * which asset is asked for.
 */
#include "Framework/VormekTribes.h"

namespace
{
// The position is the class id, so the order must stay in step with Descriptions below.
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

std::string GetTribeDescription(int32 ClassId)
{
	static constexpr const char* Descriptions[8] = {
		"A tribo Naga tem o melhor ataque e resistencia, mas e lenta e pouco delicada.",
		"A tribo Asura tem ataques explosivos e habilidades magicas, mas nao tem resistencia.",
		"A tribo Yaksa e a mais rapida e tem golpes precisos. Nao e a mais temida, mas tem alta resistencia.",
		"A tribo Deva tem menos capacidade fisica que as outras, mas possui os poderes magicos mais fortes.",
		"A tribo Kimnara tem o melhor ataque e resistencia, mas tem velocidade baixa e pouca precisao.",
		"A tribo Rakshasa tem ataques explosivos e habilidades magicas, mas nao tem resistencia.",
		"A tribo Gandharva e a mais rapida e tem golpes precisos. Nao e a mais temida, mas tem alta resistencia.",
		"A tribo Garuda tem menos capacidade fisica que as outras, mas possui os poderes magicos mais fortes."};
	return IsValidClassId(ClassId) ? Descriptions[ClassId] : "";
}

std::string GetTribeStaticMeshPath(int32 ClassId)
{
	// GetTribeName answers a bad id with "Desconhecido", which would otherwise end up inside a
	// path.
	if (!IsValidClassId(ClassId))
	{
		return std::string();
	}
	const std::string Name = GetTribeName(ClassId);
	return "/Game/Generated/Characters/SM_PC_" + Name + ".SM_PC_" + Name;
}
