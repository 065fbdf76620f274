// The character's input and camera: the camera height and the screen pick rules, walking.
#include "Character/VormekCharacter.h"

#include "Backend/VormekCharacterPersistence.h"
#include "Backend/VormekCharacterStateCodec.h"
#include "Character/VormekAttributes.h"
#include "Character/VormekProgression.h"
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekStatus.h"
#include "Framework/VormekGameInstance.h"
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

void AVormekCharacter::SetupPlayerInputComponent(UInputComponent* PlayerInputComponent)
{
	Super::SetupPlayerInputComponent(PlayerInputComponent);
	// Behind the canvas front end the pawn is hidden: Enter and clicks belong to the front end's
	// text fields and buttons, so nothing is bound at all.
	if (GetNetMode() == NM_Standalone && IsIntroFlowActive())
	{
		return;
	}
}

float CameraHeightForDistance(float Distance)
{
	return FMath::Clamp(Distance * 0.33333334f, 45.0f, 150.0f);
}

int32 FindNearestPointIndex2D(const FVector2D& Origin, const std::vector<FVector2D>& Points, float MaxDistance)
{
	double Bound = MaxDistance;
	int32 Result = -1;
	for (size_t Index = 0; Index < Points.size(); ++Index)
	{
		const double Distance = (Points[Index] - Origin).Size();
		if (Distance <= Bound)
		{
			Result = int32(Index);
			Bound = Distance;
		}
	}
	return Result;
}

void AVormekCharacter::ServerSetWalking_Implementation(bool bWalk)
{
	if (!HasAuthority())
	{
		return;
	}
	bWalking = bWalk;
	UpdateMovementSpeed();
}
