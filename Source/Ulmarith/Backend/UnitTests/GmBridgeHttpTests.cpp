// The GM bridge of a dedicated zone server over real HTTP against a loopback GM service: a
// teleport, a kick, a monster summon and map rates handed out by the service are carried out on
// the server, and each result comes back as an acknowledgement.

#include "Backend/UnitTests/GmBridgeTestWorld.h"
#include "Backend/VormekGmCommands.h"
#include "Framework/VormekStrictJson.h"
#include "World/VormekMonster.h"

#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Paths.h"
#include "Core/Str.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace GmBridgeTest;

namespace
{
const char* const TeleportId = "0b9c6d1e-1111-4222-8333-444455556666";
const char* const KickId = "0b9c6d1e-1111-4222-8333-444455557777";
const char* const SummonId = "6f1c2a4e-0b7d-4c43-9f0e-2d7f5f3b1a10";

std::string ExpiresIn(int64 Seconds)
{
	return FDateTime(FDateTime::UtcNow().GetTicks() + Seconds * 10000000LL).ToIso8601();
}

std::string ReadString(const std::string& Body, const char* Key)
{
	std::shared_ptr<FJsonObject> Object;
	std::string Value;
	if (ParseStrictJsonObject(Body, Object))
	{
		Object->TryGetStringField(Key, Value);
	}
	return Value;
}
} // namespace

TEST(GmBridgeHttp, ALoopbackServiceCommandsSummonsAndRatesAZoneServer)
{
	const std::filesystem::path Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" / "GmBridgeHttp";
	std::filesystem::create_directories(Project / "Content" / "Terrain");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(
		R"({"zone":1,"spawns":[{"monster":2001,"name":"Vasabhum","asset":"SK_MON_Test","count":1,"hp":500,)"
		R"("points":[[200,-200,50]]}]})",
		(Project / "Content" / "Terrain" / "RovidezSpawns.json").string()));
	// The summon's drop must be an item of the catalog.
	std::filesystem::create_directories(Project / "Content" / "Rules");
	std::filesystem::copy_file(std::filesystem::path(FPaths::ProjectContentDir()) / "Rules" / "Items.json",
		Project / "Content" / "Rules" / "Items.json", std::filesystem::copy_options::overwrite_existing);
	FPaths::SetProjectDirOverride(Project.string());

	FGmService Service;
	ASSERT_TRUE(Service.Start());
	Service.Queue("/poll",
		Printf(R"({"mapRates":{"revision":"5","maps":[{"zoneId":1,"xpMultiplier":2,"dropMultiplier":0.5}]},)"
			   R"("commands":[{"id":"%s","kind":"teleport","characterId":"77","expiresAt":"%s",)"
			   R"("payload":{"zoneId":1,"x":250,"y":-120,"z":500,"yaw":90}},)"
			   R"({"id":"%s","kind":"KICK","characterId":"78","expiresAt":"%s","payload":{"message":"Fim de jogo"}}]})",
			TeleportId, ExpiresIn(120), KickId, ExpiresIn(120)));
	Service.Queue("/summons/poll",
		Printf(R"({"summons":[{"id":"%s","zoneId":1,"monsterId":2001,"x":300,"y":-300,"z":500,)"
			   R"("drops":[{"itemId":7101,"quantity":2}]}]})",
			SummonId));
	SetBridgeEnvironment(Service.GetBaseUrl() + "/", Token);
	{
		FTestWorld Server(true, Service.GetBaseUrl());
		ASSERT_NE(Server.Bridge, nullptr);
		ASSERT_TRUE(Server.Bridge->IsEnabled());
		EXPECT_EQ(Server.Bridge->GetBaseUrl(), Service.GetBaseUrl());
		AVormekCharacter* Traveller = Server.SpawnReadyCharacter(77);
		AVormekCharacter* Kicked = Server.SpawnReadyCharacter(78);
		ASSERT_NE(Traveller, nullptr);
		ASSERT_NE(Kicked, nullptr);
		APlayerController* KickedController = Cast<APlayerController>(Kicked->GetController());
		ASSERT_NE(KickedController, nullptr);
		ASSERT_EQ(SetGmBridgeWorldZoneId(Server.World, 1), Server.Bridge);

		// At the launch loop's 30 Hz, for at most 10 s.
		const auto Done = [&Service]
		{
			return Service.Seen("/ack").size() >= 2 && Service.Seen("/summons/ack").size() >= 1 &&
				!Service.Seen("/internal/characters/77/save").empty();
		};
		for (int32 Frame = 0; Frame < 300 && !Done(); ++Frame)
		{
			Server.Frame();
			std::this_thread::sleep_for(std::chrono::milliseconds(33));
		}
		ASSERT_TRUE(Done());

		const std::string Instance = Server.Bridge->GetInstanceId();
		const std::vector<FGmService::FSeen> Acks = Service.Seen("/ack");
		EXPECT_EQ(Acks[0].Body,
			Printf(R"({"instanceId":"%s","commandId":"%s","status":"applied","message":"%s",)"
				   R"("persistence":"requested_unconfirmed"})",
				Instance, TeleportId, VormekGmText::Applied));
		EXPECT_EQ(Acks[1].Body,
			Printf(R"({"instanceId":"%s","commandId":"%s","status":"applied","message":"%s",)"
				   R"("persistence":"not_applicable"})",
				Instance, KickId, VormekGmText::KickDone));
		EXPECT_EQ(Service.Seen("/summons/ack")[0].Body,
			Printf(R"({"instanceId":"%s","summonId":"%s","status":"applied","message":"Vasabhum invocado.",)"
				   R"("persistence":"requested_unconfirmed"})",
				Instance, SummonId));

		// What the commands did on the server.
		// Without a floor it falls from there, so only the plane is compared.
		EXPECT_NEAR(Traveller->GetActorLocation().X, 250.0, 1e-6);
		EXPECT_NEAR(Traveller->GetActorLocation().Y, -120.0, 1e-6);
		EXPECT_NEAR(Traveller->GetActorRotation().Yaw, 90.0, 1e-6);
		EXPECT_NEAR(Traveller->GetController()->GetControlRotation().Yaw, 90.0, 1e-6);
		// The controller goes with its reason; over a connection the engine then logs the player out.
		EXPECT_TRUE(!IsValid(KickedController) || KickedController->IsActorBeingDestroyed());
		EXPECT_EQ(KickedController->LastKickReason, "Fim de jogo");
		EXPECT_EQ(Kicked->GetController(), nullptr);
		AVormekMonster* Summoned = nullptr;
		for (TActorIterator<AVormekMonster> It(Server.World); It; ++It)
		{
			Summoned = *It;
		}
		ASSERT_NE(Summoned, nullptr);
		EXPECT_EQ(Summoned->SummonDrops, (std::vector<FVormekGmSummonDrop>{{7101, 2}}));

		// The rates reach the world and the next polls say which revision the server holds.
		EXPECT_EQ(GetWorldXpMultiplier(Server.World, 1), 2.0);
		EXPECT_EQ(GetWorldDropMultiplier(Server.World, 1), 0.5);
		EXPECT_EQ(GetWorldKillPrana(Server.World, 1, 7), 14);
		EXPECT_EQ(GetWorldKillPrana(Server.World, 2, 7), 7);
		for (int32 Frame = 0; Frame < 150 && Service.Seen("/poll").size() < 2; ++Frame)
		{
			Server.Frame();
			std::this_thread::sleep_for(std::chrono::milliseconds(33));
		}
		const std::vector<FGmService::FSeen> Polls = Service.Seen("/poll");
		ASSERT_GE(Polls.size(), 2U);
		EXPECT_TRUE(Str::Contains(Polls[1].Body, R"("rulesRevision":"5","worldZoneId":1,)"));
		EXPECT_TRUE(Str::Contains(
			Polls[1].Body, R"("characters":[{"characterId":"77","zoneId":1,"ready":true,"x":250,"y":-120,"z":)"))
			<< Polls[1].Body;
		EXPECT_EQ(ReadString(Polls[0].Body, "instanceId"), Instance);
	}
	SetBridgeEnvironment("", "");
	FPaths::SetProjectDirOverride("");
}
