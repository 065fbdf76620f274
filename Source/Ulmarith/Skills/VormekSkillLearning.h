#pragma once

// Skill learning: the rules that let a character learn the next level of a skill with its skill
// points. The skill book's own operations are declared with FVormekSkillBook (VormekTypes.h) and
// built in VormekSkillLearning.cpp.

#include "Framework/VormekTypes.h"

#include "Core/CoreTypes.h"

#include <string>

struct FVormekSkillCatalog;
struct FVormekSkillJobCatalog;

namespace VormekSkills
{
// True when the next level of the skill may be learned. Otherwise false, with the first rule that
// fails told in Message: the tribe, god skills, the job's tree (only with a job catalog that has a
// class for the tribe), the last level, the character level, the two prerequisites, a free point.
bool CheckSkillLearnable(const FVormekSkillBook& Book, const FVormekSkillCatalog& Catalog, int32 Tribe, int32 Level,
	int32 SkillId, std::string& Message, const FVormekJob& Job, const FVormekSkillJobCatalog* JobCatalog);
} // namespace VormekSkills
