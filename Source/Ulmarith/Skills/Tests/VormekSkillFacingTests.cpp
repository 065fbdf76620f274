/*
 * Replays cast notifications on an archer in an isolated world and checks which way it ends up
 * facing. Most cases place the monster, give the archer a known heading, then deliver a cast by
 * hand. Archer, monster and target carry over between cases, so their order matters.
 */
#include "Character/VormekCharacter.h"
#include "World/VormekMonster.h"

#include "Automation/AutomationTest.h"
#include "GameFramework/World.h"

#include <cmath>

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekSkillFacingTest, "Vormek.Skills.TargetFacing",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FVormekSkillFacingTest::RunTest(const std::string&)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	if (!TestNotNull("isolated facing world", World))
	{
		return false;
	}
	AVormekCharacter* Archer = World->SpawnActor<AVormekCharacter>();
	AVormekMonster* Monster = World->SpawnActor<AVormekMonster>();
	// Checked before the branch so that a failed archer spawn is reported even when the monster
	// failed too.
	const bool bArcher = TestNotNull("archer", Archer);
	if (!TestNotNull("target", Monster) || !bArcher)
	{
		World->DestroyWorld(false);
		return false;
	}
	Archer->ClassId = 1;
	Archer->SetActorLocation(FVector(0.0, 0.0, 100.0));
	Archer->SkillTarget = Monster;
	// As replication delivers a cast: the counter moves on, then the notification runs.
	const auto Deliver = [Archer](int32 SkillId)
	{
		Archer->SkillCast.X += 1;
		Archer->SkillCast.Y = SkillId;
		Archer->SkillCast.Z = 1;
		Archer->OnRep_SkillCast();
	};
	const auto CastFacing = [&](int32 SkillId, const FRotator& Rotation)
	{
		Archer->SetActorRotation(Rotation);
		Deliver(SkillId);
	};
	const auto Place = [Monster](const FVector& Where)
	{
		Monster->SetActorLocation(Where);
		// The leg collapses to a point along with the actor, so no earlier movement affects the
		// aim.
		Monster->Leg.From = Monster->Leg.To = Where;
		Monster->Leg.MoveSeconds = 0.0f;
	};
	for (const FVector& Where : {FVector(900.0, 0.0, 100.0), FVector(0.0, 900.0, 500.0), FVector(-900.0, 0.0, 100.0),
			 FVector(0.0, -900.0, -200.0), FVector(900.0, 900.0, 100.0)})
	{
		Place(Where);
		FVector Direction = Where - Archer->GetActorLocation();
		Direction.Z = 0.0;
		Direction =
			Direction.SizeSquared() < 1e-8 ? FVector(0.0, 0.0, 0.0) : Direction / std::sqrt(Direction.SizeSquared());
		const double Yaw = FMath::RadiansToDegrees(std::atan2(Direction.Y, Direction.X));
		// Starts facing directly away, so a cast that fails to turn gives a dot product near -1.
		// For the target at (0, 900, 500), the yaw is 90 and the start is 270.
		CastFacing(3162, FRotator(0.0, Yaw + 180.0, 0.0));
		TestTrue("ranged cast faces the target before its animation starts",
			FVector::DotProduct(Archer->GetActorForwardVector(), Direction) > 0.9999);
		const FRotator Now = Archer->GetActorRotation();
		TestTrue(
			"height difference never tilts the character", std::abs(Now.Pitch) <= 1e-8 && std::abs(Now.Roll) <= 1e-8);
	}

	Monster->Leg.From = FVector(0.0, 900.0, 100.0);
	Monster->Leg.To = FVector(900.0, 0.0, 100.0);
	Monster->Leg.StartSeconds = World->GetTimeSeconds();
	Monster->Leg.MoveSeconds = 10.0f;
	// The actor stands at the leg's end while the leg has only just begun. Aiming along the leg
	// gives +Y; aiming at the actor would give +X and a dot product of 0.
	Monster->SetActorLocation(FVector(900.0, 0.0, 100.0));
	CastFacing(3162, FRotator(0.0, 180.0, 0.0));
	TestTrue("moving monster is aimed at its current position, not its future endpoint",
		FVector::DotProduct(Archer->GetActorForwardVector(), FVector(0.0, 1.0, 0.0)) > 0.9999);

	// Straight overhead leaves no horizontal direction to turn to.
	Place(Archer->GetActorLocation() + FVector(0.0, 0.0, 500.0));
	CastFacing(3162, FRotator(0.0, 37.0, 0.0));
	TestTrue("coincident XY preserves heading", std::abs(Archer->GetActorRotation().Yaw - 37.0) <= 1e-8);
	Archer->FaceTarget(Archer);
	TestTrue("self actor preserves heading", std::abs(Archer->GetActorRotation().Yaw - 37.0) <= 1e-8);

	// Turning to this monster would give yaw -90, clearly different from 37.
	Place(Archer->GetActorLocation() - FVector(0.0, 900.0, 0.0));
	CastFacing(3121, FRotator(0.0, 37.0, 0.0));
	TestTrue("self cast TARAS ignores stale monster target", std::abs(Archer->GetActorRotation().Yaw - 37.0) <= 1e-8);

	Archer->SkillTarget = nullptr;
	// Delivered without resetting the rotation, so the 37 degrees come from the previous case.
	Deliver(3162);
	TestTrue("unresolved target safely preserves heading", std::abs(Archer->GetActorRotation().Yaw - 37.0) <= 1e-8);
	World->DestroyWorld(false);
	return true;
}
