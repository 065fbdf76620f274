// The zone's NPCs on a test ground of zone 1: placed where the persistence API's placement list
// puts them, else at the shipped catalog's positions, set down on the floor facing yaw 180, each
// with the shop list the API gives for it.
#include "Backend/VormekPersistenceSubsystem.h"
#include "Framework/VormekGameInstance.h"
#include "World/UnitTests/ZoneTestFloor.h"
#include "World/VormekNpc.h"
#include "World/VormekZoneGround.h"

#include "Core/CommandLine.h"
#include "Core/LogCapture.h"
#include "Core/Str.h"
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

class ARovidezTestGround : public AActor, public IVormekZoneGround
{
	DECLARE_CLASS(ARovidezTestGround, AActor)

public:
	ARovidezTestGround()
	{
		RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root"));
		VormekGround::ParseTerrainMeta(Terrain,
			R"({"size":9,"sectionsPerSide":1,"minHeight":0,"maxHeight":0,"cellCm":20000,"cmPerUnit":1,)"
			R"("spawnX":80000,"spawnY":-80000})",
			std::vector<uint8>(162, 0));
	}
	int32 GetGroundZoneId() const override { return 1; }
	const FVormekTerrainMeta& GetGroundTerrain() const override { return Terrain; }
	const FVormekNavGrid& GetGroundNavGrid() const override { return NavGrid; }

	FVormekTerrainMeta Terrain;
	FVormekNavGrid NavGrid;
};

class NpcPlacementTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		if (!GEngine)
		{
			CreateEngineObject();
		}
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, PersistenceToken);
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, PersistenceUrl);
		Instance =
			NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
		Instance->InitializeStandalone(FName("Zone"));
		World = Instance->GetWorld();
		World->SpawnActor<ARovidezTestGround>();
		World->SpawnActor<AZoneTestFloor>(FVector(0.0, 0.0, -50.0), FRotator::ZeroRotator);
		World->BeginPlay();
	}

	void TearDown() override
	{
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
		CollectGarbage();
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, "");
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, "");
	}

	// Answers the placement list with Placement and NPC 1001's shop with five rows, two of them
	// below what the NPCs pay back for the item (7104 sells back at 40, 7105 at 60; 7103 at 15).
	void Answer(const std::string& Placement)
	{
		Http->SetResponder(
			[Placement](const FFakeHttpTransport::FRecordedRequest& Request)
			{
				if (Request.Url == std::string(PersistenceUrl) + "/internal/npcs/placement")
				{
					return FFakeHttpAnswer::Respond(200, Placement);
				}
				if (Request.Url == std::string(PersistenceUrl) + "/internal/npcs/1001/shop")
				{
					return FFakeHttpAnswer::Respond(200,
						R"({"items":[{"itemId":7002,"price":80},{"itemId":7104,"price":10},{"itemId":7001,"price":50},)"
						R"({"itemId":7105,"price":0},{"itemId":7103,"price":15}]})");
				}
				return FFakeHttpAnswer::Respond(404, "{}");
			});
		VormekNpc::PlaceZoneNpcs(World);
		for (int32 Frame = 0; Frame < 4; ++Frame)
		{
			FHttpModule::Get().Tick(0.1f);
		}
	}

	FScopedFakeHttpTransport Http;
	UGameInstance* Instance = nullptr;
	UWorld* World = nullptr;
};
} // namespace

TEST_F(NpcPlacementTest, ThePlacementListMovesAnNpcAndTheOthersStandAtTheCatalogsPositions)
{
	FScopedLogCapture Log(ELogVerbosity::Warning);
	Answer(R"({"npcs":[{"npcId":1104,"x":30000,"y":-30000,"z":3},{"npcId":1129,"x":30000,"y":-40000,"z":0}]})");
	int32 Placed = 0;
	for (TActorIterator<AVormekNpc> It(World); It; ++It)
	{
		++Placed;
	}
	// Zone 1's three catalog NPCs; 1129 stands in Dora whatever the list says.
	EXPECT_EQ(Placed, 3);
	const AVormekNpc* Moved = VormekNpc::FindNpcActor(World, 1104);
	ASSERT_TRUE(Moved);
	EXPECT_EQ(Moved->GetActorLocation(), FVector(30000.0, -30000.0, 0.0));
	EXPECT_EQ(Moved->GetActorRotation().Yaw, 180.0);
	const AVormekNpc* Guard = VormekNpc::FindNpcActor(World, 1001);
	ASSERT_TRUE(Guard);
	EXPECT_EQ(Guard->GetActorLocation(), FVector(53600.0, -78400.0, 0.0));
	// The rows that would buy Rupiah with less Rupiah are left out, with one warning; a row at the
	// sell price stays.
	ASSERT_EQ(Guard->Shop.size(), 3u);
	EXPECT_EQ(Guard->Shop[0].ItemId, 7002);
	EXPECT_EQ(Guard->Shop[1].Price, 50);
	EXPECT_EQ(Guard->Shop[2].ItemId, 7103);
	std::vector<std::string> Refusals;
	for (const std::string& Line : Log.Messages())
	{
		if (Str::Contains(Line, "shop rows"))
		{
			Refusals.push_back(Line);
		}
	}
	EXPECT_EQ(Refusals,
		std::vector<std::string>{"Vormek NPCs: NPC 1001 does not sell the shop rows priced below "
								 "their NPC sell price: item 7104 at 10 Rupiah (NPC sell price 40); "
								 "item 7105 at 0 Rupiah (NPC sell price 60)"});
	EXPECT_TRUE(Moved->Shop.empty()) << "a refused shop request leaves the list empty";
	EXPECT_FALSE(VormekNpc::FindNpcActor(World, 1129));
}

TEST_F(NpcPlacementTest, AnEmptyOrFailedPlacementListFallsBackToTheCatalog)
{
	Answer("{}");
	const AVormekNpc* Hunter = VormekNpc::FindNpcActor(World, 1104);
	ASSERT_TRUE(Hunter);
	EXPECT_EQ(Hunter->GetActorLocation(), FVector(52800.0, -79900.0, 0.0));

	// An NPC whose point has no ground there is not placed.
	EXPECT_EQ(VormekNpc::SpawnZoneNpcs(World, nullptr), 3);
	VormekNpc::FPlacement OffTheMap;
	OffTheMap[1001] = VormekPersistence::FNpcPosition{1.0, 2.0, 3.0};
	EXPECT_EQ(VormekNpc::SpawnZoneNpcs(World, &OffTheMap), 2);
}
