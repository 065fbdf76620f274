// The character's skills: learning, casting and the cooldowns it reads.
#include "Character/VormekCharacter.h"

#include "Backend/VormekCharacterPersistence.h"
#include "Backend/VormekCharacterStateCodec.h"
#include "Character/VormekAttributes.h"
#include "Character/VormekProgression.h"
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekStatus.h"
#include "Framework/VormekStrictJson.h"
#include "Framework/VormekTribes.h"
#include "Items/VormekInventory.h"
#include "Items/VormekItemSets.h"
#include "Items/VormekItemState.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkillLearning.h"
#include "Skills/VormekSkills.h"
#include "World/VormekMonster.h"
#include "World/VormekPortals.h"
#include "World/VormekZoneGround.h"

#include "Assets/AssetTypes.h"
#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/Log.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"
#include "Json/JsonObject.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>

double AVormekCharacter::GetSkillReadyAt(int32 SkillId) const
{
	for (const FVormekSkillCooldown& Cooldown : SkillCooldowns)
	{
		if (Cooldown.Id == SkillId)
		{
			return Cooldown.ReadyAt;
		}
	}
	return 0.0;
}

void AVormekCharacter::ServerLearnSkill_Implementation(int32 SkillId)
{
	if (!HasAuthority())
	{
		return;
	}
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	std::string Message;
	if (!Skills.TryLearnSkill(Catalog, ClassId, Level, SkillId, Message, Job, &VormekSkillJobs::GetSkillJobCatalog()))
	{
		ClientShowMessage(Message);
		return;
	}
	const FVormekSkillDef* Skill = Catalog.FindSkill(SkillId);
	if (Skill && Skill->bPassive)
	{
		// A passive bonus applies at once: maxima and speed.
		RefreshMaxVitals();
		UpdateMovementSpeed();
	}
	ClientShowMessage(Printf("%s nivel %d", Skill ? Skill->Name : std::string(), Skills.GetSkillLevel(SkillId)));
	RequestCharacterSave();
	ForceNetUpdate();
}

void AVormekCharacter::ServerCastSkill_Implementation(int32 /*SkillId*/, AVormekMonster* /*Target*/) {}

void AVormekCharacter::ServerCastSupportSkill_Implementation(int32 /*SkillId*/, AVormekCharacter* /*TargetPlayer*/) {}
