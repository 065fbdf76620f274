// The server side of portal use in one zone of a test ground: refusals, the fee, a move inside
// the zone, and a move to another zone that waits for the save and gives the fee back when the
// save is not confirmed. The shipped portal catalog gives the portals (Dora Village 133, Rest
// Place 134 for 400, Zevezazo Castle 132 in zone 2).
#include "Backend/VormekPersistenceSubsystem.h"
#include "Character/VormekCharacter.h"
#include "Framework/VormekGameInstance.h"
#include "World/UnitTests/ZoneTestFloor.h"
#include "World/VormekZoneGround.h"

#include "Core/CommandLine.h"
#include "GameFramework/Engine.h"
#include "GameFramework/World.h"
#include "Http/FakeHttpTransport.h"
#include "Http/HttpModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const char* const PersistenceToken = "sample-mock-value-sample-mock-value-z-";
const char* const PersistenceUrl = "https://persistence.test";
const char* const Endpoints = "-VormekZoneEndpoints=2=127.0.0.1:7778";

class ADoraTestGround : public AActor, public IVormekZoneGround
{
	DECLARE_CLASS(ADoraTestGround, AActor)

public:
	ADoraTestGround()
	{
		RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
		// Flat at 0, 160,000 units on a side: both Dora portals lie on it.
		VormekGround::ParseTerrainMeta(Terrain,
			R"({"size":9,"sectionsPerSide":1,"minHeight":0,"maxHeight":0,"cellCm":20000,"cmPerUnit":1,)"
			R"("spawnX":80000,"spawnY":-80000})",
			std::vector<uint8>(162, 0));
	}
	int32 GetGroundZoneId() const override { return 7; }
	const FVormekTerrainMeta& GetGroundTerrain() const override { return Terrain; }
	const FVormekNavGrid& GetGroundNavGrid() const override { return NavGrid; }

	FVormekTerrainMeta Terrain;
	FVormekNavGrid NavGrid;
};

// Keeps what the server tells its owner.
class ARecordingCharacter : public AVormekCharacter
{
	DECLARE_CLASS(ARecordingCharacter, AVormekCharacter)

public:
	void ClientShowMessage_Implementation(const std::string& Text) override { Messages.push_back(Text); }
	void ClientTravelToZone_Implementation(const std::string& Address, int32 Zone, int32 Target) override
	{
		Travels.push_back(Address + " " + std::to_string(Zone) + " " + std::to_string(Target));
	}

	std::vector<std::string> Messages;
	std::vector<std::string> Travels;
};

class PortalUseTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (!GEngine)
		{
			CreateEngineObject();
		}
		SavedCommandLine = FCommandLine::Get();
		FCommandLine::Set("");
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, PersistenceToken);
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, PersistenceUrl);
		Instance =
			NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
		Instance->InitializeStandalone(FName("Zone"));
		World = Instance->GetWorld();
		World->SpawnActor<ADoraTestGround>();
		World->SpawnActor<AZoneTestFloor>(FVector(0.0, 0.0, -50.0), FRotator::ZeroRotator);
		World->BeginPlay();
		Character = World->SpawnActor<ARecordingCharacter>(InVillage, FRotator::ZeroRotator);
		Character->Level = 10;
	}

	void TearDown() override
	{
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
		CollectGarbage();
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "");
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "");
		FCommandLine::Set(SavedCommandLine);
	}

	// Restores the character as persisted character 77, standing in Dora Village.
	void RestorePersisted()
	{
		FVormekCharacterSaveRequest State;
		State.ZoneId = 7;
		State.X = InVillage.X;
		State.Y = InVillage.Y;
		State.Z = InVillage.Z;
		State.Level = 10;
		State.Gold = 1000;
		ASSERT_TRUE(Character->BeginCharacterRestore(77) && Character->ApplyRestoredSnapshot(77, State));
	}

	void Pump()
	{
		for (int32 Frame = 0; Frame < 5; ++Frame)
		{
			FHttpModule::Get().Tick(0.1f);
		}
	}

	int32 CountRequests(const std::string& Url) const
	{
		int32 Count = 0;
		for (const FFakeHttpTransport::FRecordedRequest& Request : Http->GetRequests())
		{
			Count += Request.Url == Url ? 1 : 0;
		}
		return Count;
	}

	const FVector InVillage{43000.0, -35900.0, 120.0};
	FScopedFakeHttpTransport Http;
	std::string SavedCommandLine;
	UGameInstance* Instance = nullptr;
	UWorld* World = nullptr;
	ARecordingCharacter* Character = nullptr;
};
} // namespace

TEST_F(PortalUseTest, RefusalsAreExplainedAndAPaidExitInTheZoneMovesTheCharacter)
{
	Character->Gold = 399;
	Character->ServerUsePortal(133, 134);
	Character->ServerUsePortal(133, 132);
	Character->ServerUsePortal(132, 133);
	ASSERT_EQ(Character->Messages.size(), 3u);
	EXPECT_EQ(Character->Messages[0], "Rest Place (Dora) custa 400 de ouro.");
	EXPECT_EQ(Character->Messages[1], "O servidor de Zevezazo Castle (Zevezazo) esta indisponivel.");
	EXPECT_EQ(Character->Messages[2], "Fique dentro do portal para usa-lo.");
	EXPECT_EQ(Character->Gold, 399);
	EXPECT_EQ(Character->GetActorLocation(), InVillage);

	Character->Gold = 400;
	Character->ServerUsePortal(133, 134);
	EXPECT_EQ(Character->Gold, 0);
	EXPECT_EQ(Character->Messages.back(), "Portal: Rest Place");
	// The middle of Rest Place's area, on the floor.
	EXPECT_EQ(Character->GetActorLocation(), FVector(72600.0, -43400.0, 120.0));
	EXPECT_TRUE(Character->Travels.empty());

	// Dead characters are ignored without a word.
	Character->SetActorLocation(InVillage);
	Character->Vitals.Health = 0;
	Character->Gold = 400;
	Character->ServerUsePortal(133, 134);
	EXPECT_EQ(Character->Gold, 400);
	EXPECT_EQ(Character->Messages.size(), 4u);
}

TEST_F(PortalUseTest, AnAnonymousCharacterTravelsAtOnceAndOnlyOnce)
{
	FCommandLine::Set(Endpoints);
	Character->ServerUsePortal(133, 132);
	EXPECT_EQ(Character->Messages.back(), "Viajando para Zevezazo Castle (Zevezazo)...");
	ASSERT_EQ(Character->Travels.size(), 1u);
	EXPECT_EQ(Character->Travels[0], "127.0.0.1:7778 2 132");
	Character->ServerUsePortal(133, 132);
	EXPECT_EQ(Character->Travels.size(), 1u);
	EXPECT_EQ(Character->Messages.size(), 1u);
}

TEST_F(PortalUseTest, ATravelWaitsForItsSaveAndGivesTheFeeBackWhenItIsNotConfirmed)
{
	FCommandLine::Set(Endpoints);
	RestorePersisted();
	const std::string Save = std::string(PersistenceUrl) + "/internal/characters/77/save";
	const std::string State = std::string(PersistenceUrl) + "/internal/characters/77/state";

	// The first save is refused; later ones are taken, and the state names the new zone.
	int32 Saves = 0;
	Http->SetResponder(
		[&](const FFakeHttpTransport::FRecordedRequest& Request)
		{
			if (Request.Url == State)
			{
				return FFakeHttpAnswer::Respond(200,
					R"({"characterId":77,"classId":0,"name":"Naga77","zoneId":2,"x":40900,"y":-86600,)"
					R"("z":-1000000,"yaw":0,"level":10,"prana":0,"gold":1000,"health":100,"inventory":[]})");
			}
			return FFakeHttpAnswer::Respond(++Saves == 1 ? 503 : 204);
		});

	// Not confirmed: the load behind the refused save fails, the character stays and may try again.
	Character->ServerUsePortal(133, 132);
	EXPECT_TRUE(Character->IsTravelling());
	Pump();
	EXPECT_TRUE(Character->Travels.empty());
	EXPECT_FALSE(Character->IsTravelling());
	EXPECT_FALSE(Character->IsFinalSaveMade());
	EXPECT_EQ(Character->Messages.back(), "O servidor nao confirmou o save; a viagem foi cancelada.");
	EXPECT_EQ(Character->Gold, 1000);
	EXPECT_EQ(CountRequests(Save), 2) << "the refund is saved";
	EXPECT_EQ(CountRequests(State), 0) << "a failed save fails the load behind it without a request";

	// Confirmed: the save holds the new zone and the arrival point, and the load says so.
	Character->ServerUsePortal(133, 132);
	Pump();
	ASSERT_EQ(Character->Travels.size(), 1u);
	EXPECT_EQ(Character->Travels[0], "127.0.0.1:7778 2 132");
	EXPECT_TRUE(Character->IsTravelling());
	EXPECT_TRUE(Character->IsFinalSaveMade());
	const FFakeHttpTransport::FRecordedRequest& Last = Http->GetRequests()[Http->GetRequests().size() - 2];
	EXPECT_EQ(Last.Url, Save);
	EXPECT_NE(Last.Body.find(R"("zoneId":2)"), std::string::npos) << Last.Body;
	EXPECT_NE(Last.Body.find(R"("x":40900)"), std::string::npos) << Last.Body;
	// Nothing more is saved from this zone.
	Character->RequestCharacterSave();
	Pump();
	EXPECT_EQ(CountRequests(Save), 3);
}
