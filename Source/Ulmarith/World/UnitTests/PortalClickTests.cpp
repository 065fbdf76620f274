// A click opens a portal's teleport window only for a character standing in the portal, and only
// when it picks the portal's crystal (Rovidez Westside Forest, 101, of the shipped catalog).
#include "Character/VormekCharacter.h"
#include "World/VormekPortalClick.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "GameFramework/Engine.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <gtest/gtest.h>

TEST(PortalClick, OnlyTheCrystalOfThePortalUnderTheCharacterOpensIt)
{
	if (!GEngine)
	{
		CreateEngineObject();
	}
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	AVormekCharacter* Character =
		World->SpawnActor<AVormekCharacter>(FVector(55800.0, -79100.0, 1205.0), FRotator::ZeroRotator);
	Character->ZoneId = 1;
	APlayerController* Controller = World->SpawnActor<APlayerController>();
	Controller->Possess(Character);
	Controller->SetViewportSize(1280, 720);
	Controller->SetControlRotation(FRotator(-10.0, 0.0, 0.0));

	const FVector Crystal(56180.0, -79100.0, 1215.0);
	FVector2D OnCrystal;
	ASSERT_TRUE(Controller->ProjectWorldLocationToScreen(Crystal, OnCrystal));
	EXPECT_EQ(VormekPortals::FindClickedPortal(*Character, *Controller, OnCrystal), 101);
	EXPECT_EQ(VormekPortals::FindClickedPortal(*Character, *Controller, FVector2D(-1000.0, -1000.0)), 0)
		<< "standing at the altar must not turn a click elsewhere into a portal click";
	EXPECT_EQ(VormekPortals::FindClickedPortal(*Character, *Controller, OnCrystal + FVector2D(0.0, 300.0)), 0);

	// Something solid between the camera and the crystal hides it.
	AActor* Holder = World->SpawnActor<AActor>();
	UStaticMeshComponent* Wall = NewObject<UStaticMeshComponent>(Holder, nullptr, FName("Wall"));
	Holder->SetRootComponent(Wall);
	Wall->SetStaticMesh(LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"));
	Wall->SetCollisionProfileName(FName("BlockAll"));
	Wall->RegisterComponent();
	Wall->SetWorldLocation(FVector(55950.0, -79100.0, 1300.0));
	Wall->SetWorldScale3D(FVector(0.2, 10.0, 10.0));
	EXPECT_EQ(VormekPortals::FindClickedPortal(*Character, *Controller, OnCrystal), 0);
	Wall->SetCollisionEnabled(ECollisionEnabled::NoCollision);

	// Away from the portal nothing opens.
	Character->SetActorLocation(FVector(50000.0, -79100.0, 1205.0));
	EXPECT_EQ(VormekPortals::FindClickedPortal(*Character, *Controller, OnCrystal), 0);
	World->DestroyWorld(false);
}
