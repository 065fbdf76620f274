/*
 * Decides whether a learned skill may be cast now, and holds the weapon and reach rules. The
 * functions change no game state; spending the cost is left to the caller.
 */
#include "Skills/VormekSkillCasting.h"

#include <algorithm>

namespace
{
// The TP a cast takes: 0 for a cost below 1, else the cost less Percent (0..90) of it, at least 1.
int32 RequiredTp(int32 Cost, int32 Percent)
{
	if (Cost < 1)
	{
		return 0;
	}
	// The product is 64-bit so that a large cost cannot overflow. Division drops the fraction of
	// the discount: cost 15 at 10 percent loses 1 and takes 14.
	const int64 Reduced = int64(Cost) - int64(Cost) * std::clamp(Percent, 0, 90) / 100;
	return int32(std::max<int64>(Reduced, 1));
}
} // namespace

bool VormekSkills::CheckSkillUse(const FVormekSkillCatalog& Catalog, const FVormekSkillBook& Book, int32 SkillId,
	int32 CurrentTp, double Now, double ReadyAt, const FVormekSkillLevelDef*& OutLevel, std::string& OutMessage,
	int32 TpCostReductionPercent, int32 CurrentHealth)
{
	OutLevel = nullptr;
	OutMessage.clear();
	const FVormekSkillDef* Skill = Catalog.FindSkill(SkillId);
	const int32 Learned = Book.GetSkillLevel(SkillId);
	// The upper bound also protects the index Learned - 1 used below.
	if (!Skill || Learned < 1 || size_t(Learned) > Skill->Levels.size())
	{
		OutMessage = "Skill nao aprendida";
		return false;
	}
	if (!IsImplementedSkill(*Skill))
	{
		OutMessage = Skill->bPassive ? "Essa skill e passiva" : "Essa skill ainda nao funciona";
		return false;
	}
	if (Now < ReadyAt)
	{
		OutMessage = "Aguarde para usar de novo";
		return false;
	}
	const FVormekSkillLevelDef& Level = Skill->Levels[size_t(Learned) - 1];
	if (CurrentTp < RequiredTp(Level.Tp, TpCostReductionPercent))
	{
		OutMessage = "TP insuficiente";
		return false;
	}
	// A cast never spends the last point of life.
	if (CurrentHealth >= 0 && Level.Hp > 0 && Level.Hp >= CurrentHealth)
	{
		OutMessage = "HP insuficiente";
		return false;
	}
	// This points into the catalog, so it holds only while the catalog is kept unchanged.
	OutLevel = &Level;
	return true;
}

bool VormekSkills::IsWeaponAllowed(int32 SkillWeaponMask, int32 WeaponFlags)
{
	return SkillWeaponMask == 0 || (SkillWeaponMask & WeaponFlags) != 0;
}

double VormekSkills::GetLevelRangeCm(const FVormekSkillLevelDef& Level, int32 WeaponRange)
{
	const int32 Range = Level.Range == -1 ? WeaponRange : Level.Range;
	if (Range < 1)
	{
		return 250.0;
	}
	// A range of 2 gives 200 and is raised to 250; a range of 5 gives 500.
	return std::max(double(Range) * 100.0, 250.0);
}
