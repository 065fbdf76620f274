/*
 * Drives the object system, worlds, timers, subsystems, login, key input and scene components
 * through small test classes whose callbacks append text to one shared list, so a test can check
 * the order of calls as well as their number. The world fixture empties that list and makes a new
 * world before each of its tests. The other tests build what they need and tear it down
 * themselves. Time passes when a test ticks the world by a chosen step, so results do not depend
 * on the real clock.
 */
#include "Assets/AssetTypes.h"
#include "Core/CommandLine.h"
#include "CoreUObject/Delegates.h"
#include "GameFramework/Character.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/InputComponent.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <cstring>
#include <gtest/gtest.h>
#include <unordered_map>

namespace
{
// Shared by the tests in this process, so a test that compares the whole list has to start from an
// empty one.
std::vector<std::string> GEvents;

// Records its begin and end under Label. Label is filled in after the constructor has run, so an
// actor spawned into a world already in play logs "begin " with nothing behind it, unless its
// spawn is deferred.
class ATestActor : public AActor
{
	DECLARE_CLASS(ATestActor, AActor)

public:
	ATestActor()
	{
		// Created in the constructor, which is what makes this component's name stable for
		// networking in the attachment test.
		Root = CreateDefaultSubobject<USceneComponent>(FName("Root"));
		RootComponent = Root;
		PrimaryActorTick.bCanEverTick = true;
	}
	void BeginPlay() override
	{
		Super::BeginPlay();
		GEvents.push_back("begin " + Label);
	}
	void EndPlay(EEndPlayReason::Type Reason) override
	{
		GEvents.push_back("end " + Label);
		Super::EndPlay(Reason);
	}
	void Tick(float) override { ++Ticks; }
	void Fire() { ++Fired; }
	// Ten times the value, so a call through this binding cannot be mistaken for the weak lambda
	// of the delegate test, which adds the value itself.
	void OnValue(int32 Value) { Fired += Value * 10; }

	USceneComponent* Root = nullptr;
	std::string Label;
	int32 Ticks = 0;
	int32 Fired = 0;
};

// Binds E as the test controller does, which shows who gets a shared key first, and R, which the
// controller leaves alone.
class ATestPawn : public APawn
{
	DECLARE_CLASS(ATestPawn, APawn)

public:
	ATestPawn() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
	void SetupPlayerInputComponent(UInputComponent* Input) override
	{
		Input->BindKey(FInputChord(EKeys::E), IE_Pressed, [] { GEvents.push_back("pawn E"); });
		Input->BindKey(FInputChord(EKeys::R), IE_Pressed, [] { GEvents.push_back("pawn R"); });
		// The second argument asks for shift: 1 alone does not match this chord.
		Input->BindKey(FInputChord(EKeys::One, true), IE_Pressed, [] { GEvents.push_back("pawn shift 1"); });
	}
};

class ATestController : public APlayerController
{
	DECLARE_CLASS(ATestController, APlayerController)

public:
	void SetupInputComponent() override
	{
		InputComponent->BindKey(FInputChord(EKeys::E), IE_Pressed, [] { GEvents.push_back("controller E"); });
	}
};

class UWantedSubsystem : public UGameInstanceSubsystem
{
	DECLARE_CLASS(UWantedSubsystem, UGameInstanceSubsystem)

public:
	void Initialize() override { GEvents.push_back("wanted up"); }
	void Deinitialize() override { GEvents.push_back("wanted down"); }
};

// Declines its own creation, so asking the game instance for it must give null.
class UUnwantedSubsystem : public UGameInstanceSubsystem
{
	DECLARE_CLASS(UUnwantedSubsystem, UGameInstanceSubsystem)

public:
	bool ShouldCreateSubsystem(UObject*) const override { return false; }
};

// Admission that answers pre-login later and refuses one player.
class ATestGameMode : public AGameModeBase
{
	DECLARE_CLASS(ATestGameMode, AGameModeBase)

public:
	ATestGameMode()
	{
		// Set in the constructor, so the classes are in place before the mode spawns a controller
		// or a pawn.
		DefaultPawnClass = ATestPawn::StaticClass();
		PlayerControllerClass = ATestController::StaticClass();
	}
	void PreLoginAsync(const std::string& Options, const std::string&, const std::string&,
		const FOnPreLoginCompleteDelegate& OnComplete) override
	{
		// Keeps the delegate instead of calling it, so the login stays open until AnswerAll runs.
		Pending.push_back({FUrlOptions::ParseOption(Options, "Name"), OnComplete});
	}
	void AnswerAll()
	{
		// The callbacks run while Pending is being walked, so they must not start another
		// pre-login, which would grow the vector under the loop. The list is emptied once all have
		// been answered.
		for (const auto& [Name, Complete] : Pending)
		{
			Complete(Name == "Banned" ? "Join ticket rejected." : "");
		}
		Pending.clear();
	}
	std::vector<std::pair<std::string, FOnPreLoginCompleteDelegate>> Pending;
};

struct FWorldFixture : ::testing::Test
{
	void SetUp() override
	{
		GEvents.clear();
		World = UWorld::CreateWorld(EWorldType::Game, false);
	}
	void TearDown() override
	{
		// Null when the test has already destroyed the world itself.
		if (World)
		{
			World->DestroyWorld(false);
		}
	}
	ATestActor* Spawn(const std::string& Label)
	{
		ATestActor* Actor = World->SpawnActor<ATestActor>();
		// Set after SpawnActor returns, which is too late for a BeginPlay that runs inside the
		// spawn.
		Actor->Label = Label;
		return Actor;
	}
	UWorld* World = nullptr;
};
} // namespace

TEST(CoreUObject, ClassesNamesAndCasts)
{
	// The class is found without its leading A, and on the next line with it and in another case.
	EXPECT_EQ(UClass::FindClass("TestActor"), ATestActor::StaticClass());
	EXPECT_EQ(UClass::FindClass("ATESTACTOR"), ATestActor::StaticClass());
	EXPECT_TRUE(ATestActor::StaticClass()->IsChildOf(AActor::StaticClass()));
	const auto Subsystems = UClass::GetDerivedClasses(UGameInstanceSubsystem::StaticClass());
	// Looks for one member instead of comparing the list, since other subsystem classes may be
	// linked in.
	EXPECT_NE(std::find(Subsystems.begin(), Subsystems.end(), UWantedSubsystem::StaticClass()), Subsystems.end());

	UObject* Object = NewObject<USceneComponent>();
	EXPECT_EQ(Cast<AActor>(Object), nullptr);
	EXPECT_NE(Cast<UActorComponent>(Object), nullptr);
	// A scene component class is no kind of actor, so the mismatch yields null instead of an
	// object of the wrong type.
	EXPECT_EQ(NewObject<AActor>(nullptr, USceneComponent::StaticClass()), nullptr);
	EXPECT_EQ(Object->GetOuter(), GetTransientPackage());
	EXPECT_TRUE(Object->GetName().starts_with("SceneComponent_"));
	Object->MarkAsGarbage();
	CollectGarbage();
}

TEST(CoreUObject, WeakPointersNeverDangle)
{
	UObject* Object = NewObject<UObject>();
	TWeakObjectPtr<UObject> Weak(Object);
	// Needs a hash and an equality that agree for two weak pointers made separately from the same
	// object.
	std::unordered_map<TWeakObjectPtr<UObject>, int32> Keyed{{Weak, 7}};
	EXPECT_EQ(Keyed.at(TWeakObjectPtr<UObject>(Object)), 7);
	EXPECT_EQ(Weak.Get(), Object);
	Object->MarkAsGarbage();
	// Reads null as soon as the object is marked, before any collection has run.
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_FALSE(IsValid(Object));
	// Counted while the marked object is still waiting for collection, so the drop below shows
	// that it was really removed.
	const int32 Before = GetNumLiveObjects();
	// At least one, as garbage left by earlier tests may go in the same pass.
	EXPECT_GE(CollectGarbage(), 1);
	EXPECT_LT(GetNumLiveObjects(), Before);
	// A new object may take the slot; the old pointer still reads null.
	UObject* Next = NewObject<UObject>();
	EXPECT_EQ(Weak.Get(), nullptr);
	EXPECT_TRUE(Weak.IsStale());
	Next->MarkAsGarbage();
	CollectGarbage();
}

TEST(CoreUObject, MulticastDelegatesSkipDestroyedObjects)
{
	TMulticastDelegate<int32> Event;
	ATestActor* Listener = NewObject<ATestActor>();
	int32 Lambda = 0;
	Event.AddWeakLambda(Listener, [](ATestActor* Self, int32 Value) { Self->Fired += Value; });
	Event.AddLambda([&](int32 Value) { Lambda += Value; });
	Event.Broadcast(2);
	EXPECT_EQ(Listener->Fired, 2);
	// Drops what is tied to the listener and leaves the plain lambda: the broadcast of 3 brings
	// Lambda to 5 while Fired stays at 2.
	Event.RemoveAll(Listener);
	Event.Broadcast(3);
	EXPECT_EQ(Listener->Fired, 2);
	Event.AddUObject(Listener, &ATestActor::OnValue);
	// Marked while still bound, so the next broadcast has to get past a dead listener and still
	// reach the lambda: 2 + 3 + 1 = 6. The broadcast after the collection makes it 7.
	Listener->MarkAsGarbage();
	Event.Broadcast(1);
	EXPECT_EQ(Lambda, 6);
	CollectGarbage();
	Event.Broadcast(1);
	EXPECT_EQ(Lambda, 7);
}

TEST_F(FWorldFixture, SpawnOrderIterationAndDestroy)
{
	EXPECT_EQ(World->GetNetMode(), NM_Standalone);
	EXPECT_EQ(World->GetGameInstance(), nullptr);
	EXPECT_EQ(World->GetAuthGameMode(), nullptr);
	ATestActor* A = Spawn("a");
	ATestActor* B = Spawn("b");
	ATestActor* C = Spawn("c");
	EXPECT_TRUE(A->HasAuthority());
	EXPECT_FALSE(A->HasActorBegunPlay());
	EXPECT_TRUE(GEvents.empty());
	// Destroyed before play begins, so b logs neither a begin nor an end. The exact list compared
	// after BeginPlay depends on that.
	EXPECT_TRUE(B->Destroy());
	EXPECT_FALSE(B->Destroy());
	// A destroyed actor's memory stays valid and says so.
	EXPECT_TRUE(B->IsActorBeingDestroyed());
	std::vector<std::string> Seen;
	for (TActorIterator<ATestActor> It(World); It; ++It)
	{
		Seen.push_back(It->Label);
	}
	EXPECT_EQ(Seen, (std::vector<std::string>{"a", "c"}));

	World->BeginPlay();
	EXPECT_EQ(GEvents, (std::vector<std::string>{"begin a", "begin c"}));
	// The world is in play, so the actor begins inside the spawn, before its label is set. That
	// entry is cleared before the list is compared again.
	ATestActor* D = Spawn("d");
	EXPECT_TRUE(D->HasActorBegunPlay());
	World->Tick(0.5f);
	EXPECT_EQ(A->Ticks, 1);
	EXPECT_DOUBLE_EQ(World->GetTimeSeconds(), 0.5);
	C->Destroy();
	EXPECT_EQ(GEvents.back(), "end c");
	GEvents.clear();
	World->DestroyWorld(false);
	// Keeps TearDown from destroying the world a second time.
	World = nullptr;
	// Actors end in the reverse of their spawn order. c is absent because its end was logged when
	// it was destroyed.
	EXPECT_EQ(GEvents, (std::vector<std::string>{"end d", "end a"}));
}

TEST_F(FWorldFixture, DeferredSpawnWaitsForFinish)
{
	World->BeginPlay();
	const FTransform Where(FRotator(0, 90, 0), FVector(100, 0, 0));
	// An ordinary spawn would begin play at once in this world. Deferring leaves time to set the
	// label, so the begin entry carries it.
	ATestActor* Actor = World->SpawnActorDeferred<ATestActor>(nullptr, Where);
	ASSERT_NE(Actor, nullptr);
	Actor->Label = "deferred";
	EXPECT_FALSE(Actor->HasActorBegunPlay());
	EXPECT_TRUE(GEvents.empty());
	Actor->FinishSpawning(Where);
	EXPECT_EQ(GEvents, (std::vector<std::string>{"begin deferred"}));
	EXPECT_TRUE(Actor->GetActorLocation().Equals(FVector(100, 0, 0)));
	EXPECT_NEAR(Actor->GetActorRotation().Yaw, 90.0, 1e-9);
}

TEST_F(FWorldFixture, TimerRules)
{
	FTimerManager& Timers = World->GetTimerManager();
	ATestActor* Owner = Spawn("owner");
	int32 Once = 0, Looped = 0, Replaced = 0, SelfClearing = 0;
	FTimerHandle OnceHandle, LoopHandle, ReplaceHandle, SelfHandle, OwnedHandle;
	// Times are binary fractions, so the sums below are exact.
	Timers.SetTimer(
		OnceHandle, [&] { ++Once; }, 1.0f, false, 0.5f);
	Timers.SetTimer(
		LoopHandle, [&] { ++Looped; }, 0.5f, true);
	Timers.SetTimer(
		ReplaceHandle, [&] { Replaced += 100; }, 0.125f, false);
	// Setting a handle again replaces its timer. Were the first one still alive, Replaced would
	// reach 101 instead of 1.
	Timers.SetTimer(
		ReplaceHandle, [&] { ++Replaced; }, 0.25f, false);
	Timers.SetTimer(
		SelfHandle,
		[&]
		{
			++SelfClearing;
			// Clears the timer from inside its own callback. It is due at 0.125 and again at 0.25,
			// both within the first tick, so a count of 1 shows that the catching up stops too.
			Timers.ClearTimer(SelfHandle);
		},
		0.125f, true);
	Timers.SetTimer(OwnedHandle, Owner, &ATestActor::Fire, 0.125f, true);
	// The last argument of SetTimer is the first delay, so this timer is due after 0.5 and not
	// after its rate of 1.
	EXPECT_NEAR(Timers.GetTimerRemaining(OnceHandle), 0.5f, 1e-6);

	World->Tick(0.25f);
	EXPECT_EQ(Once, 0);
	EXPECT_EQ(Replaced, 1);
	EXPECT_EQ(SelfClearing, 1);
	EXPECT_FALSE(Timers.IsTimerActive(SelfHandle));
	// Due at 0.125 and 0.25, so twice within the first tick.
	EXPECT_EQ(Owner->Fired, 2);
	// One long frame: the looping timer catches up every period it missed.
	World->Tick(2.25f);
	EXPECT_EQ(Once, 1);
	EXPECT_FALSE(Timers.IsTimerActive(OnceHandle));
	// The clock now stands at 2.5, and the periods end at 0.5, 1, 1.5, 2 and 2.5.
	EXPECT_EQ(Looped, 5);
	EXPECT_EQ(SelfClearing, 1);
	Owner->Destroy();
	const int32 FiredBefore = Owner->Fired;
	World->Tick(1.0f);
	EXPECT_EQ(Owner->Fired, FiredBefore);
	EXPECT_FALSE(Timers.IsTimerActive(OwnedHandle));
	Timers.ClearTimer(LoopHandle);
	World->Tick(1.0f);
	// Two more periods passed in the tick to 3.5. The tick after the clear would have made it 9.
	EXPECT_EQ(Looped, 7);
}

TEST(GameInstance, SubsystemsHonourShouldCreate)
{
	// This test does not use the fixture, so it empties the list itself.
	GEvents.clear();
	UGameInstance* Instance = NewObject<UGameInstance>();
	Instance->InitializeStandalone(FName("TestMap"));
	EXPECT_NE(Instance->GetSubsystem<UWantedSubsystem>(), nullptr);
	EXPECT_EQ(Instance->GetSubsystem<UUnwantedSubsystem>(), nullptr);
	EXPECT_EQ(Instance->GetSubsystem<UWantedSubsystem>()->GetWorld(), Instance->GetWorld());
	EXPECT_EQ(Instance->GetWorld()->GetGameInstance(), Instance);
	Instance->Shutdown();
	EXPECT_EQ(GEvents, (std::vector<std::string>{"wanted up", "wanted down"}));
	Instance->MarkAsGarbage();
	CollectGarbage();
}

TEST_F(FWorldFixture, LoginWithAsyncPreLoginAndRefusal)
{
	ASSERT_TRUE(World->SetGameMode(ATestGameMode::StaticClass()));
	ATestGameMode* Mode = World->GetAuthGameMode<ATestGameMode>();
	ASSERT_NE(Mode, nullptr);
	ASSERT_NE(World->GetGameState(), nullptr);
	Mode->StartPlay();

	std::vector<std::string> Results;
	for (const char* Name : {"Naga01", "Banned"})
	{
		const std::string Options = std::string("?Name=") + Name;
		// Options is copied because it belongs to one pass of the loop and is gone when AnswerAll
		// runs the callback. The names captured by reference live until the test ends.
		Mode->PreLoginAsync(Options, "127.0.0.1", "",
			[&, Options](const std::string& Error)
			{
				if (!Error.empty())
				{
					Results.push_back("refused: " + Error);
					return;
				}
				std::string LoginError;
				APlayerController* Controller = Mode->Login(nullptr, ROLE_AutonomousProxy, "", Options, "", LoginError);
				// A failed assertion here leaves the callback and not the test, so the comparison
				// of Results would then fail as well.
				ASSERT_NE(Controller, nullptr);
				Mode->PostLogin(Controller);
				Results.push_back("admitted");
			});
	}
	EXPECT_TRUE(Results.empty());
	Mode->AnswerAll();
	EXPECT_EQ(Results, (std::vector<std::string>{"admitted", "refused: Join ticket rejected."}));
	APlayerController* First = World->GetFirstPlayerController();
	ASSERT_NE(First, nullptr);
	ASSERT_NE(First->GetPawn(), nullptr);
	EXPECT_EQ(First->GetPawn()->GetController(), First);
	EXPECT_NE(First->GetHUD(), nullptr);
	// The refused player never reached Login, so no controller was made for it.
	EXPECT_EQ(World->GetControllers().size(), 1u);
}

TEST_F(FWorldFixture, KeysReachTheControllerThenThePawn)
{
	ASSERT_TRUE(World->SetGameMode(ATestGameMode::StaticClass()));
	ATestGameMode* Mode = World->GetAuthGameMode<ATestGameMode>();
	Mode->StartPlay();
	// Skips pre-login and Login, as the keys need just a controller and the pawn it has once
	// PostLogin returns.
	APlayerController* Controller = Mode->SpawnPlayerController(ROLE_SimulatedProxy, "");
	Mode->PostLogin(Controller);
	ASSERT_NE(Controller->GetPawn(), nullptr);

	EXPECT_TRUE(Controller->InputKey(EKeys::E, IE_Pressed));
	EXPECT_TRUE(Controller->InputKey(EKeys::R, IE_Pressed));
	// No binding matches 1 without shift, so the key is reported as unhandled.
	EXPECT_FALSE(Controller->InputKey(EKeys::One, IE_Pressed));
	Controller->InputKey(EKeys::LeftShift, IE_Pressed);
	EXPECT_TRUE(Controller->InputKey(EKeys::One, IE_Pressed));
	// The pawn binds E too, yet its entry is missing: the controller's binding used the key up.
	EXPECT_EQ(GEvents, (std::vector<std::string>{"controller E", "pawn R", "pawn shift 1"}));
	EXPECT_TRUE(Controller->IsInputKeyDown(EKeys::LeftShift));
	EXPECT_TRUE(Controller->WasInputKeyJustPressed(EKeys::E));
	// The press belongs to the frame that follows it, then it is forgotten.
	World->Tick(0.016f);
	EXPECT_TRUE(Controller->WasInputKeyJustPressed(EKeys::E));
	World->Tick(0.016f);
	EXPECT_FALSE(Controller->WasInputKeyJustPressed(EKeys::E));
}

TEST(GameFrameworkComponents, AttachmentAndSockets)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	ATestActor* Actor = World->SpawnActor<ATestActor>();
	USceneComponent* Child = NewObject<USceneComponent>(Actor);
	Child->SetupAttachment(Actor->Root);
	Child->SetRelativeLocation(FVector(0, 10, 0));
	Actor->SetActorLocationAndRotation(FVector(100, 0, 0), FRotator(0, 90, 0));
	// A yaw of 90 turns the child's offset (0, 10, 0) into (-10, 0, 0), and the root at X 100
	// brings it to 90. The tolerance absorbs the rounding of the rotation.
	EXPECT_TRUE(Child->GetComponentLocation().Equals(FVector(90, 0, 0), 1e-9));
	// The child already hangs from this root, so attaching the root to it would close a loop in
	// the parent chain.
	EXPECT_FALSE(Actor->Root->AttachToComponent(Child));
	Child->SetVisibility(false);
	EXPECT_FALSE(Child->IsVisible());
	// The second argument carries the flag down to the children, which undoes the child's own
	// hiding.
	Actor->Root->SetVisibility(true, true);
	EXPECT_TRUE(Child->IsVisible());
	// Only components of the actor's constructor, or marked so, keep their names across the network.
	EXPECT_TRUE(Actor->Root->IsNameStableForNetworking());
	EXPECT_FALSE(Child->IsNameStableForNetworking());
	Child->SetNetAddressable();
	EXPECT_TRUE(Child->IsNameStableForNetworking());
	World->DestroyWorld(false);
}

// Moving a root by its world location leaves it, and what hangs from it, exactly where setting
// the whole world transform with that location does (rotators included, to the last bit), for
// rotators that come back from their quaternion unchanged and for those that do not.
TEST(GameFrameworkComponents, MovingARootMatchesSettingItsWholeTransform)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	auto Bits = [](const FTransform& T)
	{
		return std::vector<double>{T.Rotation.X, T.Rotation.Y, T.Rotation.Z, T.Rotation.W, T.Translation.X,
			T.Translation.Y, T.Translation.Z, T.Scale3D.X, T.Scale3D.Y, T.Scale3D.Z};
	};
	auto Same = [](const std::vector<double>& A, const std::vector<double>& B)
	{
		// Compares bytes because == would take -0.0 and 0.0 for equal. The sizes are checked first
		// so that memcmp stays within both arrays.
		return A.size() == B.size() && std::memcmp(A.data(), B.data(), A.size() * sizeof(double)) == 0;
	};
	// A yaw of 370 is the same turn as 10, so a quaternion cannot give it back as written. The
	// negative zero equals zero but differs from it in its bits.
	const FRotator Rotators[] = {FRotator::ZeroRotator, FRotator(0, 37.3, 0), FRotator(0, 370, 0), FRotator(-0.0, 0, 0),
		FRotator(12.5, -170.25, 3), FRotator(0, 1e-300, 0)};
	for (const FRotator& Rotation : Rotators)
	{
		ATestActor* Moved = World->SpawnActor<ATestActor>();
		ATestActor* Reference = World->SpawnActor<ATestActor>();
		USceneComponent* MovedChild = NewObject<USceneComponent>(Moved);
		USceneComponent* ReferenceChild = NewObject<USceneComponent>(Reference);
		MovedChild->SetupAttachment(Moved->Root);
		ReferenceChild->SetupAttachment(Reference->Root);
		for (USceneComponent* Child : {MovedChild, ReferenceChild})
		{
			Child->SetRelativeLocation(FVector(3, -4, 5));
		}
		for (ATestActor* Actor : {Moved, Reference})
		{
			Actor->Root->SetRelativeScale3D(FVector(1.5, 1.5, 2));
			Actor->Root->SetRelativeRotation(Rotation);
		}
		// Twice, so that the second move starts from what the first left.
		for (const FVector& Location : {FVector(100.25, -7, 3), FVector(-0.5, 1e6, 42)})
		{
			// Asked first, as a move does, so that the root holds its world transform.
			Moved->Root->GetComponentRotation();
			Moved->Root->SetWorldLocation(Location);
			FTransform Whole = Reference->Root->GetComponentTransform();
			Whole.SetLocation(Location);
			Reference->Root->SetWorldTransform(Whole);
			// Compares the stored rotators as well as the transforms, since two different rotators
			// can give the same rotation.
			const FRotator A = Moved->Root->GetRelativeRotation(), B = Reference->Root->GetRelativeRotation();
			EXPECT_TRUE(Same({A.Pitch, A.Yaw, A.Roll}, {B.Pitch, B.Yaw, B.Roll}))
				<< Rotation.Pitch << " " << Rotation.Yaw << " " << Rotation.Roll;
			EXPECT_TRUE(
				Same(Bits(Moved->Root->GetComponentTransform()), Bits(Reference->Root->GetComponentTransform())))
				<< Rotation.ToString();
			// Children cache their world transforms too, so this catches one left stale by the
			// move. Without rotation, the first move puts the child at (3 * 1.5 + 100.25, -4 * 1.5
			// - 7, 5 * 2 + 3) = (104.75, -13, 13).
			EXPECT_TRUE(Same(Bits(MovedChild->GetComponentTransform()), Bits(ReferenceChild->GetComponentTransform())))
				<< Rotation.ToString();
		}
	}
	World->DestroyWorld(false);
}

TEST(GameFrameworkComponents, SkeletalSectionsStartAsTheirAssetSays)
{
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>();
	Mesh->MaterialSlotNames = {FName("M_Body"), FName("A_Armor")};
	// One level of detail with two sections: the one using slot 0 starts shown, the one using slot
	// 1 hidden.
	Mesh->LodSections = {{{0, true}, {1, false}}};
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	ATestActor* Actor = World->SpawnActor<ATestActor>();
	USkeletalMeshComponent* Body = NewObject<USkeletalMeshComponent>(Actor);
	Body->SetSkeletalMesh(Mesh);
	EXPECT_TRUE(Body->IsMaterialSectionShown(0, 0));
	EXPECT_FALSE(Body->IsMaterialSectionShown(1, 0));
	// Showing the section on the component overrides the hidden start that came from the mesh.
	Body->ShowMaterialSection(1, 1, true, -1);
	EXPECT_TRUE(Body->IsMaterialSectionShown(1, 0));
	World->DestroyWorld(false);
}
