#pragma once

// The shared setup of the skill cases: an isolated world with its clock set by hand, characters
// and monsters spawned into it, learning by writing the learned list, and the server bodies of the
// two cast procedures.
#include "Character/VormekCharacter.h"
#include "Items/VormekInventoryComponent.h"
#include "Items/VormekItemSets.h"
#include "Skills/VormekSkills.h"
#include "World/VormekMonster.h"

#include "Automation/AutomationTest.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/World.h"

#include <utility>
#include <vector>

namespace VormekSkillCases
{
constexpr uint32 Flags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;

// The cast body is protected; a case reaches it as the offline QA cast does, through the class.
struct FCastAccess : AVormekCharacter
{
	static auto Body() { return &FCastAccess::ServerCastSkill_Implementation; }
};

inline void Cast(AVormekCharacter* Caster, int32 SkillId, AVormekMonster* Target = nullptr)
{
	(Caster->*FCastAccess::Body())(SkillId, Target);
}

inline void SupportCast(AVormekCharacter* Caster, int32 SkillId, AVormekCharacter* Target = nullptr)
{
	Caster->ServerCastSupportSkill_Implementation(SkillId, Target);
}

inline void Learn(AVormekCharacter* Character, std::vector<std::pair<int32, int32>> Skills)
{
	Character->Skills.Learned.clear();
	for (const auto& [Id, Level] : Skills)
	{
		Character->Skills.Learned.push_back({Id, Level});
	}
}

inline void LearnMore(AVormekCharacter* Character, int32 SkillId, int32 Level)
{
	Character->Skills.Learned.push_back({SkillId, Level});
}

inline void SetPool(FVormekVitals& Pool, int32 Max, int32 Current)
{
	Pool.MaxHealth = Max;
	Pool.Health = Current;
}

// The worn items: one item in the weapon place (the inventory list of the character).
inline void WearWeapon(AVormekCharacter* Character, int32 ItemId)
{
	Character->Inventory->ReplaceSlots({{1, 6, ItemId, 1, "{}"}});
}

// The totals of the worn items and what follows from them: speed and the maxima.
inline void RecomputeWorn(AVormekCharacter* Character)
{
	Character->RecomputeEquipmentStats();
}

inline EMovementMode MovementMode(AVormekCharacter* Character)
{
	return Character->GetCharacterMovement() ? Character->GetCharacterMovement()->MovementMode : MOVE_None;
}

inline float WalkSpeed(AVormekCharacter* Character)
{
	return Character->GetCharacterMovement() ? Character->GetCharacterMovement()->MaxWalkSpeed : 0.0f;
}

inline double HorizontalDistanceSquared(const AActor* A, const AActor* B)
{
	const FVector D = A->GetActorLocation() - B->GetActorLocation();
	return D.X * D.X + D.Y * D.Y;
}

// The isolated world of one case; destroyed with the case.
class FSkillWorld
{
public:
	FSkillWorld() : World(UWorld::CreateWorld(EWorldType::Game, false)) {}
	~FSkillWorld()
	{
		if (World)
		{
			World->DestroyWorld(false);
		}
	}
	FSkillWorld(const FSkillWorld&) = delete;
	FSkillWorld& operator=(const FSkillWorld&) = delete;

	UWorld* Get() const { return World; }
	double Now() const { return World->TimeSeconds; }
	void SetNow(double Seconds) const { World->TimeSeconds = Seconds; }

	AVormekCharacter* SpawnCharacter(const FVector* Location = nullptr) const
	{
		const FRotator Rotation = FRotator::ZeroRotator;
		return World->SpawnActor<AVormekCharacter>(nullptr, Location, Location ? &Rotation : nullptr);
	}
	AVormekCharacter* SpawnCharacter(const FVector& Location) const { return SpawnCharacter(&Location); }

	// A member: Level 120, zone 1, the given life and TP pools.
	AVormekCharacter* SpawnMember(
		int32 ClassId, const FVector& Location, int32 MaxHealth, int32 Health, int32 MaxTp = 2000) const
	{
		AVormekCharacter* Member = SpawnCharacter(Location);
		if (Member)
		{
			Member->ClassId = ClassId;
			Member->Level = 120;
			Member->ZoneId = 1;
			SetPool(Member->Vitals, MaxHealth, Health);
			SetPool(Member->Tp, MaxTp, MaxTp);
		}
		return Member;
	}

	// A member whose worn totals are recomputed and whose pools are full to its own maxima.
	AVormekCharacter* SpawnFullMember(int32 ClassId, const FVector& Location) const
	{
		AVormekCharacter* Member = SpawnMember(ClassId, Location, 1, 1);
		if (Member)
		{
			RecomputeWorn(Member);
			SetPool(Member->Vitals, Member->GetMaxHp(), Member->GetMaxHp());
			SetPool(Member->Tp, Member->GetMaxTp(), Member->GetMaxTp());
		}
		return Member;
	}

	AVormekMonster* SpawnMonster(const FVector* Location = nullptr) const
	{
		const FRotator Rotation = FRotator::ZeroRotator;
		return World->SpawnActor<AVormekMonster>(nullptr, Location, Location ? &Rotation : nullptr);
	}

private:
	UWorld* World;
};

// A monster standing at Location (its actor and its movement leg).
inline void PlaceMonster(AVormekMonster* Monster, const FVector& Location)
{
	Monster->SetActorLocation(Location);
	Monster->Leg.From = Location;
	Monster->Leg.To = Location;
	Monster->Leg.StartSeconds = 0.0;
	Monster->Leg.MoveSeconds = 0.0f;
}
} // namespace VormekSkillCases
