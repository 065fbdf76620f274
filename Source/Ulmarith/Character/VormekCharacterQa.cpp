// The offline world's QA hooks: the character sets itself up from the command line, casts one
// skill at a monster again and again and reports its state every 5 s, so that a trial run can be
// judged from its log alone. Nothing here is saved (an offline world has no persistence).
#include "Character/VormekCharacter.h"

#include "Character/VormekAttributes.h"
#include "Character/VormekVitals.h"
#include "Framework/VormekProcessTables.h"
#include "Items/VormekDroppedItem.h"
#include "Items/VormekInventoryComponent.h"
#include "Items/VormekItems.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkills.h"
#include "World/VormekMonster.h"
#include "World/VormekZoneGround.h"

#include "Core/CommandLine.h"
#include "Core/Log.h"
#include "Core/Str.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/CollisionQueryParams.h"
#include "GameFramework/Controller.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
bool IsOfflineWorld()
{
	return FParse::Param(FCommandLine::Get(), "VormekOfflineWorld");
}

// "VormekQaAt=x,y" as a point far below the zone, for the ground's standing point; the origin
// without the value.
FVector ReadQaPoint()
{
	// The last argument false keeps the comma in the value; by default the parser stops at a
	// separator, and "1200,-400" would arrive as "1200".
	std::string Text;
	if (!FParse::Value(FCommandLine::Get(), "VormekQaAt=", Text, false))
	{
		return FVector::ZeroVector;
	}
	const size_t Comma = Text.find(',');
	// Without a comma the whole text is X and Y comes from an empty string, which reads as 0:
	// "1200,-400" gives (1200, -400), "1200" gives (1200, 0).
	const std::string Left = Comma == std::string::npos ? Text : Text.substr(0, Comma);
	const std::string Right = Comma == std::string::npos ? std::string() : Text.substr(Comma + 1);
	return FVector(Str::Atod(Left), Str::Atod(Right), -1000000.0);
}

// Null is accepted, so the result of a weak pointer's Get() can be passed in directly. Health
// below 1 counts as dead even while the actor still exists.
bool IsLivingMonster(const AVormekMonster* Monster)
{
	return Monster != nullptr && !Monster->IsActorBeingDestroyed() && Monster->Vitals.Health >= 1;
}
} // namespace

namespace
{
// "VormekQaCamera=distance,pitch,yaw": exactly three numbers, else the hook stays off.
struct FVormekQaCamera
{
	bool bEnabled = false;
	float Distance = 0.0f;
	float Pitch = 0.0f;
	float Yaw = 0.0f;
};

FVormekQaCamera ReadQaCamera()
{
	FVormekQaCamera Camera;
	std::string Text;
	if (!FParse::Value(FCommandLine::Get(), "VormekQaCamera=", Text, false))
	{
		return Camera;
	}
	// Empty pieces are kept so that they count: "800,,-20,45" has four pieces and is refused,
	// where dropping the empty one would let it pass as three numbers.
	const std::vector<std::string> Parts = Str::ParseIntoArray(Text, ",", false);
	double Values[3] = {0.0, 0.0, 0.0};
	if (Parts.size() != 3)
	{
		return Camera;
	}
	for (size_t Index = 0; Index < 3; ++Index)
	{
		if (!Str::TryParseDouble(Str::Trim(Parts[Index]), Values[Index]))
		{
			return Camera;
		}
	}
	// Set only after all three pieces have parsed, so a half-read setting never reaches the
	// camera.
	Camera.bEnabled = true;
	Camera.Distance = float(Values[0]);
	Camera.Pitch = float(Values[1]);
	Camera.Yaw = float(Values[2]);
	return Camera;
}
} // namespace

// Runs per frame with three outcomes: a valid setting with a positive distance drives the boom, no
// valid setting hands over to FrameQaFight, and a valid setting with a distance of 0 or less
// leaves the camera alone, which also keeps the fight view off.
void AVormekCharacter::TickQaCamera()
{
	// Read once per process, on the first frame of a locally controlled character.
	static TVormekProcessTable<FVormekQaCamera> Camera(&ReadQaCamera);
	const FVormekQaCamera& Setting = Camera.Get();
	AController* Owner = GetController();
	// A first-person view keeps its own camera.
	if (!Owner || !CameraBoom || bFirstPerson)
	{
		return;
	}
	if (!Setting.bEnabled)
	{
		FrameQaFight(*Owner);
		return;
	}
	if (Setting.Distance <= 0.0f)
	{
		return;
	}
	// With the collision test on, a wall or slope could shorten the arm, and the view would no
	// longer stand at the requested distance.
	CameraBoom->bDoCollisionTest = false;
	CameraBoom->bUsePawnControlRotation = true;
	CameraBoom->TargetArmLength = Setting.Distance;
	CameraBoom->SocketOffset = FVector(0.0, 0.0, CameraHeightForDistance(Setting.Distance));
	// Pitch is absolute but yaw is added to the character's facing: a character at yaw 90 with a
	// setting of 45 is viewed along 135, and the view turns with it.
	Owner->SetControlRotation(FRotator(Setting.Pitch, GetActorRotation().Yaw + Setting.Yaw, 0.0));
}

void AVormekCharacter::FrameQaFight(AController& Owner)
{
	// An offline world's cast programme is watched from beside the fight: the view looks at the
	// middle of the character and its target, across the line between them and a little from the
	// character's back, far enough away that both stand in the frame (from behind, the character's
	// own figure would hide its target).
	const AVormekMonster* Target = bQaSummonAttempted ? QaSummonedMonster.Get() : QaCastTarget.Get();
	if (!IsOfflineWorld() || QaCastSkill <= 0 || !IsLivingMonster(Target))
	{
		return;
	}
	const FVector Here = GetActorLocation();
	const FVector There = Target->GetActorLocation();
	const FVector2D Across(There.X - Here.X, There.Y - Here.Y);
	const double Separation = Across.Size();
	// Closer than 1 cm the line between the two has no usable direction, so the character's own
	// facing stands in for it.
	const double Yaw =
		Separation > 1.0 ? FMath::RadiansToDegrees(std::atan2(Across.Y, Across.X)) : GetActorRotation().Yaw;
	const FVector Middle((Here.X + There.X) * 0.5, (Here.Y + There.Y) * 0.5, Here.Z);
	CameraBoom->bDoCollisionTest = false;
	CameraBoom->bUsePawnControlRotation = true;
	// Moves the boom's pivot from the character to the middle of the fight. It is worked out again
	// each frame because both ends may move.
	CameraBoom->TargetOffset = Middle - CameraBoom->GetComponentLocation();
	// The arm grows with the gap and has a floor of 450: a separation of 100 gives 425 and is
	// raised to 450, while 1000 gives 1550. The two terms meet at a separation of 120.
	CameraBoom->TargetArmLength = float(std::max(450.0, 300.0 + 1.25 * Separation));
	CameraBoom->SocketOffset = FVector::ZeroVector;
	// An added yaw of 0 would look straight along the line to the target and 90 squarely across
	// it; 60 lies between, leaning towards the character's back.
	Owner.SetControlRotation(FRotator(-18.0, Yaw + 60.0, 0.0));
}

int32 GetQaCastSkillId()
{
	// Parsed at the first call and kept for the process; a missing, zero or negative value gives
	// 0, meaning no cast programme.
	static const int32 SkillId = []
	{
		int32 Value = 0;
		return FParse::Value(FCommandLine::Get(), "VormekQaCast=", Value) && Value > 0 ? Value : 0;
	}();
	return SkillId;
}

// The order matters: the class decides the job, class and level decide attributes and pools, and
// skills are learned against all of them. Values out of range are ignored and leave the character
// as it was. State is changed on the authority only, while the report timer at the end is also set
// without authority.
void AVormekCharacter::RunQaSetup()
{
	UWorld* World = GetWorld();
	if (!World || !IsOfflineWorld())
	{
		return;
	}
	const std::string_view CommandLine = FCommandLine::Get();
	if (HasAuthority())
	{
		int32 QaClass = -1;
		if (FParse::Value(CommandLine, "VormekQaClass=", QaClass) && QaClass >= 0 && QaClass <= 7)
		{
			ClassId = QaClass;
			// Replication does not call the notify on the server itself, so it is called by hand.
			OnRep_ClassId();
		}

		Job = VormekSkillJobs::GetJobBaseId(ClassId);
		std::string QaJob;
		if (FParse::Value(CommandLine, "VormekQaJob=", QaJob))
		{
			// The wanted job starts as Class1 1 with the tribe's pair, which is what "first" or
			// any non-numeric text asks for. A number asks for Class1 2 with that number as
			// Class2. A job that does not belong to the tribe is dropped, and the base job set
			// above stays.
			FVormekJob Wanted;
			Wanted.Class1 = 1;
			Wanted.Class2 = uint8(VormekSkillJobs::GetTribePair(ClassId));
			if (!Str::Equals(QaJob, "first") && Str::IsNumeric(QaJob))
			{
				Wanted.Class1 = 2;
				Wanted.Class2 = uint8(Str::Atoi(QaJob));
			}
			if (VormekSkillJobs::IsJobOfTribe(Wanted, ClassId))
			{
				Job = Wanted;
			}
		}

		int32 QaLevel = 0;
		if (FParse::Value(CommandLine, "VormekQaLevel=", QaLevel) && QaLevel >= 2 && QaLevel <= 219)
		{
			Level = QaLevel;
			const FVormekAttributes Base = MakeBaseAttributes(ClassId);
			Attributes.Muscle = Base.Muscle;
			Attributes.Nerve = Base.Nerve;
			Attributes.Heart = Base.Heart;
			Attributes.Spirit = Base.Spirit;
			// Five points per level above the first: level 50 gives 245 free points on top of the
			// class's base attributes.
			Attributes.FreePoints = 5 * (QaLevel - 1);
			Attributes.Face = 0;
			Attributes.Hair = 0;
			FVormekAttributes Effective;
			GetEffectiveAttributes(Effective);
			// The effective attributes are taken after the level and base values are written. At
			// level 50 with an effective Heart of 20 the pool is 94 + 500 + 160 = 754.
			SetFullVitals(Vitals, 94 + 10 * QaLevel + 8 * Effective.Heart);
			SetFullVitals(Tp, GetMaxTp());
		}

		int64 QaGold = 0;
		if (FParse::Value(CommandLine, "VormekQaGold=", QaGold) && QaGold > 0)
		{
			Gold = QaGold;
		}

		std::string QaGive;
		if (Inventory && FParse::Value(CommandLine, "VormekQaGive=", QaGive, false))
		{
			int32 Given = 0;
			for (const std::string& Piece : Str::ParseIntoArray(QaGive, ","))
			{
				if (Piece.empty())
				{
					continue;
				}
				const int32 ItemId = Str::Atoi(Piece);
				const FVormekItemDef* Item = VormekItems::GetItemCatalog().FindItem(ItemId);
				// An id that the catalogue does not know is still handed to the inventory, with a
				// stack size of 1.
				Inventory->AddItem(ItemId, 1, Item ? Item->Stack : 1, GetBagCapacity());
				++Given;
			}
			if (FParse::Param(CommandLine, "VormekQaWear"))
			{
				// Slots are tried by the number of ids given, counting from bag slot 0: three ids
				// try slots 0, 1 and 2. The call goes straight to the implementation because this
				// code already runs on the authority.
				for (int32 BagSlot = 0; BagSlot < Given; ++BagSlot)
				{
					ServerEquip_Implementation(BagSlot);
				}
			}
		}

		int32 CastSkill = 0;
		if (FParse::Value(CommandLine, "VormekQaCast=", CastSkill) && CastSkill > 0)
		{
			int32 HealthPercent = 0;
			if (FParse::Value(CommandLine, "VormekQaHealth=", HealthPercent) && HealthPercent > 0)
			{
				const int32 Percent = std::clamp(HealthPercent, 1, 100);
				// The product is formed in 64 bits so that a large pool times 100 cannot overflow.
				// 30% of 754 gives 226, and 1% of 50 rounds down to 0 and is raised to 1, so the
				// character starts alive.
				const int64 Wanted = int64(Vitals.MaxHealth) * Percent / 100;
				Vitals.Health = std::max(int32(std::min<int64>(Wanted, Vitals.MaxHealth)), 1);
				UE_LOG(LogTemp, Display, "Vormek QA: starting HP %d/%d", Vitals.Health, Vitals.MaxHealth);
			}
			int32 Times = 1;
			FParse::Value(CommandLine, "VormekQaSkillLevel=", Times);
			// An error here is only logged. The cast timer is still set, so the log also shows
			// what casting an unlearned skill does.
			const std::string Error = LearnQaSkill(CastSkill, std::clamp(Times, 1, 10), 0);
			if (!Error.empty())
			{
				UE_LOG(LogTemp, Display, "Vormek QA cast: learning %d: %s", CastSkill, Error);
			}

			if (FParse::Param(CommandLine, "VormekQaSpeed"))
			{
				ApplySpeedBuff(1, 600000, CastSkill);
			}

			QaCastSkill = CastSkill;
			int32 QaMonster = 0;
			if (FParse::Value(CommandLine, "VormekQaMonster=", QaMonster) && QaMonster > 0 && IsOfflineWorld())
			{
				// The zone's ground begins play after the player's character, in the same frame: the
				// target is summoned on the next tick, when its standing point can be found.
				bQaSummonAttempted = true;
				// The character may be gone by the next tick, so the callback holds it weakly and
				// gives up if it or its world no longer exists.
				TWeakObjectPtr<AVormekCharacter> Weak(this);
				World->GetTimerManager().SetTimerForNextTick(
					[Weak, QaMonster]
					{
						AVormekCharacter* Character = Weak.Get();
						UWorld* SummonWorld = Character ? Character->GetWorld() : nullptr;
						if (!SummonWorld)
						{
							return;
						}
						// PlaceQaCharacter uses the same point, so the monster is spawned 250 cm
						// along X from where the character will stand.
						const FVector Standing =
							VormekGround::FindStandingPoint(SummonWorld, ReadQaPoint(), VormekGround::StandingLift);
						std::string SummonError;
						AVormekMonster* Monster = VormekMonster::SummonMonster(
							SummonWorld, QaMonster, Standing + FVector(250.0, 0.0, 0.0), {}, SummonError);
						Character->QaSummonedMonster = Monster;
						if (!Monster)
						{
							UE_LOG(LogTemp, Warning, "Vormek QA target: %s", SummonError);
						}
					});
			}
			const bool bOnce = FParse::Param(CommandLine, "VormekQaCastOnce");
			// The first cast comes after 8 s, well after the placement at 1 s, and repeats every 4
			// s (8, 12, 16 and so on). With VormekQaCastOnce only the one at 8 s happens.
			World->GetTimerManager().SetTimer(QaCastTimer, this, &AVormekCharacter::RunQaCast, 4.0f, !bOnce, 8.0f);
		}
		World->GetTimerManager().SetTimer(QaPlaceTimer, this, &AVormekCharacter::PlaceQaCharacter, 1.0f, false);
	}
	World->GetTimerManager().SetTimer(QaReportTimer, this, &AVormekCharacter::LogQaState, 5.0f, true, 5.0f);
}

// Learns the needed skills first, each as many times as its required level, then the skill itself:
// if A needs B at level 3, B is tried three times before A. The depth limit ends the recursion if
// skills require each other in a circle. An unknown id returns an empty string, which callers read
// as no error.
std::string AVormekCharacter::LearnQaSkill(int32 SkillId, int32 Times, int32 Depth)
{
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const FVormekSkillDef* Skill = Catalog.FindSkill(SkillId);
	if (!Skill || Depth > 16)
	{
		return std::string();
	}
	std::string LastError;
	const auto LearnNeeded = [&](int32 NeededId, int32 NeededTimes)
	{
		if (NeededId != 0)
		{
			const std::string Error = LearnQaSkill(NeededId, NeededTimes, Depth + 1);
			if (!Error.empty())
			{
				LastError = Error;
			}
		}
	};
	LearnNeeded(Skill->NeedsSkillId, Skill->NeedsLevel);
	LearnNeeded(Skill->Needs2SkillId, Skill->Needs2Level);
	for (int32 Time = 0; Time < Times; ++Time)
	{
		std::string Message;
		if (!Skills.TryLearnSkill(
				Catalog, ClassId, Level, SkillId, Message, Job, &VormekSkillJobs::GetSkillJobCatalog()))
		{
			// A refusal does not stop the remaining tries. The caller gets the last failure, which
			// may hide an earlier one from a needed skill.
			LastError = Message;
		}
	}
	return LastError;
}

// Runs once, a second after setup, when the zone's ground can be found. Without VormekQaAt the
// character is put on the ground at X 0, Y 0.
void AVormekCharacter::PlaceQaCharacter()
{
	UWorld* World = GetWorld();
	if (!World || IsActorBeingDestroyed())
	{
		return;
	}
	SetActorLocation(VormekGround::FindStandingPoint(World, ReadQaPoint(), VormekGround::StandingLift));
}

// One pass picks a target, moves the character if needed, turns it, and then casts. A pass without
// a living target does nothing, and a looping timer tries again later.
void AVormekCharacter::RunQaCast()
{
	UWorld* World = GetWorld();
	if (!World || IsActorBeingDestroyed())
	{
		return;
	}
	const double ServerNow = GetServerWorldSeconds(this);
	const FVector Here = GetActorLocation();
	AVormekMonster* Target = nullptr;
	if (bQaSummonAttempted)
	{
		Target = QaSummonedMonster.Get();
		if (!IsLivingMonster(Target))
		{
			return;
		}
	}
	else
	{
		// Nearest on the ground plane, height ignored. Each monster's position is read from its
		// walk at the same server time, and squared distances are enough for comparing.
		double Best = std::numeric_limits<double>::infinity();
		for (TActorIterator<AVormekMonster> It(World); It; ++It)
		{
			AVormekMonster* Monster = *It;
			if (!IsLivingMonster(Monster))
			{
				continue;
			}
			const FVector At = Monster->Leg.GetPositionAt(ServerNow);
			const double Distance = FVector2D(At.X - Here.X, At.Y - Here.Y).SizeSquared();
			if (Distance < Best)
			{
				Best = Distance;
				Target = Monster;
			}
		}
		if (!Target)
		{
			return;
		}
	}

	QaCastTarget = Target;
	const FVector TargetAt = Target->Leg.GetPositionAt(ServerNow);
	FVector Direction(Here.X - TargetAt.X, Here.Y - TargetAt.Y, 0.0);
	// Standing on the target leaves no direction to normalise, so the opposite of the character's
	// facing is used: it is set down behind the target's position and ends up looking the way it
	// already did.
	if (Direction.SizeSquared() < 1.0e-8)
	{
		const FVector Forward = GetActorForwardVector();
		Direction = FVector(-Forward.X, -Forward.Y, 0.0);
	}
	Direction = Direction.GetSafeNormal();

	double Distance = 0.0;
	bool bMove = false;
	double Wanted = 0.0;
	// A requested distance moves the character before every cast, clamped to 150 to 2500 cm, so 50
	// becomes 150. Without one it moves only when farther than 250 cm (62500 is 250 squared), and
	// then to 150.
	if (FParse::Value(FCommandLine::Get(), "VormekQaDistance=", Wanted) && std::isfinite(Wanted) && Wanted > 0.0)
	{
		Distance = std::clamp(Wanted, 150.0, 2500.0);
		bMove = true;
	}
	else if (FVector2D(Here.X - TargetAt.X, Here.Y - TargetAt.Y).SizeSquared() > 62500.0)
	{
		Distance = 150.0;
		bMove = true;
	}
	if (bMove)
	{
		FCollisionQueryParams Params;
		Params.TraceTag = FName("VormekQaCast");
		Params.AddIgnoredActor(this);
		Params.AddIgnoredActor(Target);
		const FVector Over = TargetAt + Direction * Distance;
		FHitResult Hit;
		// Looks for ground from 150 cm above to 500 cm below the target's height, ignoring both
		// fighters. If nothing is hit the character stays put and casts from there.
		if (World->LineTraceSingleByChannel(Hit, FVector(Over.X, Over.Y, TargetAt.Z + 150.0),
				FVector(Over.X, Over.Y, TargetAt.Z - 500.0), ECC_Visibility, Params))
		{
			// The hit is at the feet but an actor's location is its capsule's centre: a half
			// height of 90 places it 92 above the ground, with 2 cm of clearance.
			const double HalfHeight = GetCapsuleComponent() ? GetCapsuleComponent()->GetScaledCapsuleHalfHeight() : 0.0;
			TeleportTo(Hit.ImpactPoint + FVector(0.0, 0.0, HalfHeight + 2.0), GetActorRotation());
		}
	}

	// Read again because the move may have happened or not; the yaw and the logged distance must
	// fit the real position.
	const FVector Now = GetActorLocation();
	const bool bBackwards = FParse::Param(FCommandLine::Get(), "VormekQaBackToTarget");
	double Yaw = FMath::RadiansToDegrees(std::atan2(TargetAt.Y - Now.Y, TargetAt.X - Now.X));
	if (bBackwards)
	{
		Yaw += 180.0;
	}
	SetActorRotation(FRotator(0.0, Yaw, 0.0));
	if (bMove)
	{
		UE_LOG(LogTemp, Display, "Vormek QA cast: skill %d at %.1f cm, TP before %d", QaCastSkill,
			FVector2D(TargetAt.X - Now.X, TargetAt.Y - Now.Y).Size(), Tp.Health);
	}

	ServerCastSkill_Implementation(QaCastSkill, Target);

	if (bBackwards)
	{
		const double After = GetActorRotation().Yaw;
		// Measures how far the cast turned the character from the yaw set above. Both angles are
		// wrapped first: a yaw of 190 and an actual -170 are the same heading and give 0, though
		// the log prints 190 as expected.
		const double Error = std::abs(FRotator::NormalizeAxis(After - FRotator::NormalizeAxis(Yaw)));
		UE_LOG(LogTemp, Display,
			"Vormek QA facing: skill %d started_backwards=1 yaw_after=%.3f expected=%.3f error=%.3f", QaCastSkill,
			After, Yaw, Error);
	}
	if (bMove)
	{
		// Drops any attack order and speed, so that the character is not drawn away from the
		// chosen distance between casts.
		AttackTarget = nullptr;
		bAttackRequested = false;
		if (UCharacterMovementComponent* Movement = GetCharacterMovement())
		{
			Movement->StopMovementImmediately();
		}
	}
}

void AVormekCharacter::LogQaState()
{
	UWorld* World = GetWorld();
	UCharacterMovementComponent* Movement = GetCharacterMovement();
	if (!World || IsActorBeingDestroyed() || !Movement)
	{
		return;
	}
	const double ServerNow = GetServerWorldSeconds(this);
	int32 Monsters = 0;
	int32 Walking = 0;
	for (TActorIterator<AVormekMonster> It(World); It; ++It)
	{
		++Monsters;
		if (It->Leg.IsMovingAt(ServerNow))
		{
			++Walking;
		}
	}
	const FHitResult& Floor = Movement->CurrentFloor.HitResult;
	const UPrimitiveComponent* FloorComponent = Floor.GetComponent();
	UE_LOG(LogTemp, Display, "Vormek map QA: at %s, on %s at Z=%.1f, movement mode %d, %d monsters, %d walking",
		GetActorLocation().ToString(), FloorComponent ? FloorComponent->GetName() : std::string("None"),
		Floor.ImpactPoint.Z, int32(Movement->MovementMode), Monsters, Walking);

	int32 Dropped = 0;
	// Infinity lets the first item win the minimum; it is never printed, as the line is logged
	// only when an item was counted.
	double NearestDrop = std::numeric_limits<double>::infinity();
	for (TActorIterator<AVormekDroppedItem> It(World); It; ++It)
	{
		++Dropped;
		NearestDrop = std::min(NearestDrop, FVector::Dist(It->GetActorLocation(), GetActorLocation()));
	}
	if (Dropped > 0)
	{
		UE_LOG(LogTemp, Display, "Vormek items QA: %d on the ground, nearest at %.0f cm", Dropped, NearestDrop);
	}

	const APlayerController* Player = Cast<APlayerController>(GetController());
	if (Player && Player->IsLocalPlayerController())
	{
		int32 Width = 0;
		int32 Height = 0;
		Player->GetViewportSize(Width, Height);
		const AVormekMonster* Nearest = nullptr;
		FVector2D NearestScreen;
		double Best = std::numeric_limits<double>::infinity();
		// Without a viewport size the loop ends at once and no click line is written.
		for (TActorIterator<AVormekMonster> It(World); Width > 0 && Height > 0 && It; ++It)
		{
			const AVormekMonster* Monster = *It;
			FVector2D Screen;
			// The point is taken 70 cm above the monster's location and must lie clear of the
			// screen's margins: in a 1280 by 720 view, X between 20 and 1000 and Y between 120 and
			// 630.
			if (!IsLivingMonster(Monster) ||
				!Player->ProjectWorldLocationToScreen(Monster->GetActorLocation() + FVector(0.0, 0.0, 70.0), Screen) ||
				Screen.X <= 20.0 || Screen.Y <= 120.0 || Screen.X >= Width - 280.0 || Screen.Y >= Height - 90.0)
			{
				continue;
			}
			const double Distance = FVector::Dist(Monster->GetActorLocation(), GetActorLocation());
			if (Distance < Best)
			{
				Best = Distance;
				Nearest = Monster;
				NearestScreen = Screen;
			}
		}
		if (Nearest)
		{
			UE_LOG(LogTemp, Display, "Vormek click QA: nearest monster %s on screen at %.0f,%.0f", Nearest->DisplayName,
				NearestScreen.X, NearestScreen.Y);
		}
	}

	if (const AVormekMonster* Selected = SelectedTarget.Get())
	{
		const FVector Here = GetActorLocation();
		const FVector There = Selected->GetActorLocation();
		// "facing" is the yaw that would look at the target and "actor yaw" the real one, so
		// comparing them shows whether the character has turned to it.
		UE_LOG(LogTemp, Display,
			"Vormek combat QA: target %s %d/%d at %.0f cm, facing %.0f, actor yaw %.0f, attacking %d",
			Selected->DisplayName, Selected->Vitals.Health, Selected->Vitals.MaxHealth, FVector::Dist2D(Here, There),
			FMath::RadiansToDegrees(std::atan2(There.Y - Here.Y, There.X - Here.X)), GetActorRotation().Yaw,
			AttackTarget.IsValid() ? 1 : 0);
	}
}
