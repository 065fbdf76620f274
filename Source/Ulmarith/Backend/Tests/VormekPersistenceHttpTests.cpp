// The real persistence path of a zone server over HTTP, against a disposable backend on the
// loopback interface that whoever runs the case starts (Tools/PersistenceQaFixture.cpp does).
#include "Backend/VormekCharacterStateCodec.h"
#include "Backend/VormekPersistenceSubsystem.h"
#include "Character/VormekCharacter.h"
#include "Items/VormekInventoryComponent.h"

#include "Automation/AutomationFramework.h"
#include "Automation/AutomationTest.h"
#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/Str.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/World.h"

#include <memory>
#include <string>

namespace
{
constexpr uint32 HttpCaseFlags = EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter;
// The token of the disposable fixture; the case refuses to run against anything else.
constexpr const char* FixtureToken = "sample-mock-value-sample-mock-value-z-";

// Shared by the latent command, which polls it, and the load callbacks, which fill it in. One load
// is outstanding at a time: Load clears bDone, the callback sets the result, and the next Update
// acts on it.
struct FHttpCaseState
{
	FAutomationTestBase* Test = nullptr;
	UGameInstance* Instance = nullptr;
	AVormekCharacter* Pawn = nullptr;
	FVormekCharacterSaveRequest Loaded;
	// In FPlatformTime::Seconds() time. It is set once in RunTest and not extended, so the 40
	// seconds cover all the loads together.
	double Deadline = 0.0;
	int32 Step = 0;
	bool bDone = false;
	bool bSuccess = false;

	UVormekPersistenceSubsystem* Persistence() const
	{
		return Instance ? Instance->GetSubsystem<UVormekPersistenceSubsystem>() : nullptr;
	}

	// Starts a load and returns at once. Self must own this very object. With bKeepState false the
	// reply only reports success or failure, and Loaded keeps the state of an earlier load.
	void Load(const std::shared_ptr<FHttpCaseState>& Self, int64 CharacterId, bool bKeepState)
	{
		// Cleared before the request goes out, so that a callback running straight away is not
		// overwritten.
		bDone = false;
		UVormekPersistenceSubsystem* Subsystem = Persistence();
		if (!Subsystem)
		{
			// A missing subsystem counts as a finished, failed load, so the command deals with it
			// at once and does not wait for the deadline.
			bDone = true;
			bSuccess = false;
			return;
		}
		// The callback holds only a weak reference: a reply that arrives after the case has ended
		// finds no state and is dropped.
		std::weak_ptr<FHttpCaseState> Weak = Self;
		Subsystem->LoadCharacter(CharacterId,
			[Weak, bKeepState](bool bLoaded, const FVormekCharacterSaveRequest& State)
			{
				if (const std::shared_ptr<FHttpCaseState> Shared = Weak.lock())
				{
					Shared->bSuccess = bLoaded;
					Shared->bDone = true;
					if (bKeepState)
					{
						Shared->Loaded = State;
					}
				}
			});
	}

	// The pawn is told which character it is waiting for before any snapshot arrives;
	// ApplyRestoredSnapshot is later called with the same ID. Returns null if there is no world or
	// the spawn fails.
	AVormekCharacter* SpawnRestoringPawn(int64 CharacterId) const
	{
		UWorld* World = Instance ? Instance->GetWorld() : nullptr;
		AVormekCharacter* Spawned = World ? World->SpawnActor<AVormekCharacter>() : nullptr;
		if (Spawned)
		{
			Spawned->BeginCharacterRestore(CharacterId);
		}
		return Spawned;
	}

	// Can be called twice, as the first call clears Instance. Pawn is cleared as well, because it
	// belonged to the world of the instance being shut down.
	void TearDown()
	{
		if (!Instance)
		{
			return;
		}
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
		Instance = nullptr;
		Pawn = nullptr;
	}
};

// Runs the scenario as a small state machine. Update returns false to be called again and true
// when the case is over, and each way of ending it calls TearDown first.
class FHttpReconnectCommand : public IAutomationLatentCommand
{
public:
	explicit FHttpReconnectCommand(std::shared_ptr<FHttpCaseState> InState) : State(std::move(InState)) {}

	bool Update() override
	{
		FHttpCaseState& S = *State;
		FAutomationTestBase& Test = *S.Test;
		if (!S.bDone)
		{
			if (FPlatformTime::Seconds() >= S.Deadline)
			{
				Test.AddError("Loopback character state request exceeded its deadline");
				S.TearDown();
				return true;
			}
			return false;
		}
		// Each step judges the load started by the step before it, then acts and starts the next
		// one. Step 0 judges the load started in RunTest.
		switch (S.Step)
		{
			case 0:
			{
				if (!Test.TestTrue("Loopback HTTP state request succeeded", S.bSuccess))
				{
					S.TearDown();
					return true;
				}
				Test.TestTrue(
					"The first HTTP snapshot restores the pawn", S.Pawn && S.Pawn->ApplyRestoredSnapshot(77, S.Loaded));
				FVormekInventorySlot NewItem;
				NewItem.Container = int32(EVormekItemContainer::Bag);
				NewItem.Slot = 4;
				NewItem.ItemId = 200;
				NewItem.Quantity = 2;
				NewItem.PropsJson = R"({"newItem":true})";
				if (S.Pawn)
				{
					S.Pawn->SetActorLocation(FVector(150.0, 250.0, 350.0));
				}
				Test.TestTrue("Gameplay can add an item after the load",
					S.Pawn && S.Pawn->Inventory && S.Pawn->Inventory->AddSlotEntry(NewItem));
				if (S.Pawn)
				{
					// The final save is requested twice and the pawn destroyed right after, as may
					// happen on a disconnect. The next step must still find both items exactly
					// once.
					S.Pawn->RequestFinalSave();
					S.Pawn->RequestFinalSave();
					S.Pawn->Destroy();
				}
				S.Pawn = S.SpawnRestoringPawn(77);
				S.Step = 1;
				// This load starts without waiting for the save. Reading X = 150 in step 1 proves
				// that the load was answered with the state after that save.
				S.Load(State, 77, true);
				return false;
			}
			case 1:
			{
				if (!Test.TestTrue("Loopback HTTP state request succeeded", S.bSuccess))
				{
					S.TearDown();
					return true;
				}
				Test.TestEqual("Reconnect waits for the previous save's position", S.Loaded.X, 150.0, 1e-4);
				Test.TestEqual("Reconnect preserves the previous zone", S.Loaded.ZoneId, 7);
				const int32 Entries = int32(S.Loaded.Inventory.size());
				Test.TestEqual("Reconnect retains both the old item and the new item", Entries, 2);
				if (Entries == 2)
				{
					// 9007199254740993 is 2^53 + 1. Had the properties passed through a double on
					// the way, the text would now read 9007199254740992.
					Test.TestTrue("Old nested properties and exact large integer survive HTTP",
						Str::Contains(S.Loaded.Inventory[0].PropsJson, "9007199254740993"));
					Test.TestEqual("Existing quantity survives HTTP", S.Loaded.Inventory[0].Quantity, 5);
					Test.TestEqual("New quantity survives HTTP", S.Loaded.Inventory[1].Quantity, 2);
				}
				Test.TestTrue("The fresh pawn accepts the reconnected state",
					S.Pawn && S.Pawn->ApplyRestoredSnapshot(77, S.Loaded));
				if (S.Pawn)
				{
					// Beyond what a snapshot may hold: the save is refused before it is sent.
					S.Pawn->SetActorLocation(FVector(10000001.0, 0.0, 0.0));
					S.Pawn->RequestFinalSave();
				}
				S.Step = 2;
				// The reply is expected to fail, so its state is not kept.
				S.Load(State, 77, false);
				return false;
			}
			case 2:
				Test.TestFalse("A rejected final save prevents loading stale data on reconnect", S.bSuccess);
				S.Step = 3;
				// Loading character 77 is now blocked by its refused save, so the transport
				// failure is tried with character 88.
				S.Load(State, 88, true);
				return false;
			case 3:
			{
				if (!Test.TestTrue("Loopback HTTP state request succeeded", S.bSuccess))
				{
					S.TearDown();
					return true;
				}
				UVormekPersistenceSubsystem* Subsystem = S.Persistence();
				// True here only means that the save was queued. The HTTP failure comes later and
				// shows in the load that follows.
				Test.TestTrue("A valid snapshot can be queued for the failing transport",
					Subsystem && Subsystem->SaveCharacter(88, S.Loaded));
				S.Step = 4;
				S.Load(State, 88, false);
				return false;
			}
			// Reached with step 4, the last one: the load after the failed save must fail too.
			default:
				Test.TestFalse("An HTTP 503 on save also blocks a stale reconnect GET", S.bSuccess);
				S.TearDown();
				return true;
		}
	}

private:
	std::shared_ptr<FHttpCaseState> State;
};
} // namespace

IMPLEMENT_COMPLEX_AUTOMATION_TEST(FVormekCharacterHttpTest, "Vormek.Persistence.HttpReconnect", HttpCaseFlags)

void FVormekCharacterHttpTest::GetTests(
	std::vector<std::string>& OutBeautifiedNames, std::vector<std::string>& OutTestCommands) const
{
	std::string BaseUrl;
	// Without this command-line value no case is listed, so an ordinary test run never tries to
	// reach a backend.
	if (FParse::Value(FCommandLine::Get(), "VormekPersistenceQaFixture=", BaseUrl))
	{
		OutBeautifiedNames.push_back("SaveThenReconnect");
		OutTestCommands.push_back(BaseUrl);
	}
}

bool FVormekCharacterHttpTest::RunTest(const std::string& Parameters)
{
	// Only a plain HTTP backend on the IPv4 loopback, the one the process is pointed at, with the
	// fixture's dummy token: never a real service.
	const bool bLoopback = Str::StartsWith(Parameters, "http://127.0.0.1:", ESearchCase::IgnoreCase);
	const bool bSameUrl =
		Str::Equals(Parameters, FPlatformMisc::GetEnvironmentVariable(VormekPersistence::UrlVariable));
	const bool bDummyToken =
		Str::Equals(FPlatformMisc::GetEnvironmentVariable(VormekPersistence::TokenVariable), FixtureToken);
	// All three conditions must hold before any object is created or request sent.
	if (!bLoopback || !bSameUrl || !bDummyToken)
	{
		AddError("HTTP persistence QA requires the disposable loopback fixture and dummy token");
		return false;
	}

	auto State = std::make_shared<FHttpCaseState>();
	State->Test = this;
	State->Instance = NewObject<UGameInstance>(GEngine);
	// The instance has to outlive this function, and rooting it keeps the garbage collector away
	// until TearDown removes the root.
	State->Instance->AddToRoot();
	State->Instance->InitializeStandalone(FName("VormekCharacterStateQaWorld"));
	State->Pawn = State->SpawnRestoringPawn(77);
	State->Deadline = FPlatformTime::Seconds() + 40.0;
	State->Load(State, 77, true);
	// RunTest returns before the first reply is in. The command holds the shared state from here
	// on and finishes the case over later updates.
	ADD_LATENT_AUTOMATION_COMMAND(FHttpReconnectCommand(State));
	return true;
}
