#include "NetTestWorlds.h"

#include "GameFramework/World.h"

#include <gtest/gtest.h>

using namespace NetTest;

TEST(NetRemoteCalls, OwnershipRoutesEveryCall)
{
	FNetTestWorlds Worlds;
	UGameInstance* A = Worlds.AddClient();
	UGameInstance* B = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	ATestPawn* PawnA = Worlds.ServerPawn(A);
	ATestPawn* OwnA = Worlds.CopyOf<ATestPawn>(A, PawnA);
	ATestPawn* OtherA = Worlds.CopyOf<ATestPawn>(B, PawnA);
	ASSERT_TRUE(PawnA && OwnA && OtherA);

	// The owner's server call runs on the server, not on the caller.
	OwnA->ServerRecord(1, "from A");
	// A client that does not own the pawn does not send at all...
	OtherA->ServerRecord(2, "from B");
	// ...and the server drops a call that names it from the wrong connection.
	FNetWriter Forged;
	Forged.WriteUInt8(NetMessage::ServerCall);
	Forged.WriteVarUInt(Worlds.ClientDriver(B)->GetNetIdForObject(OtherA));
	Forged.WriteString("ServerRecord");
	Forged.WriteVarUInt(NetArchivePrivate::ZigZag(3));
	Forged.WriteString("forged by B");
	Worlds.ClientDriver(B)->GetServerConnection()->QueueMessage(Forged.GetBytes());
	Worlds.Step(3);
	EXPECT_EQ(PawnA->Calls, (std::vector<std::string>{"server 1 from A"}));
	EXPECT_TRUE(OwnA->Calls.empty());
	EXPECT_EQ(Worlds.ClientDriver(B)->GetServerConnection()->GetState(), ENetConnectionState::Joined);

	// A client call goes to the owner only.
	PawnA->ClientNotice("hello A");
	Worlds.Step(3);
	EXPECT_EQ(OwnA->Calls, (std::vector<std::string>{"client hello A"}));
	EXPECT_TRUE(OtherA->Calls.empty());
	EXPECT_TRUE(PawnA->Calls.size() == 1);

	// A server call made on the server runs inside the call.
	PawnA->ServerRecord(4, "on the server");
	EXPECT_EQ(PawnA->Calls.back(), "server 4 on the server");
}

TEST(NetRemoteCalls, OrderIsKeptUnderLoss)
{
	FNetTestWorlds Worlds;
	UGameInstance* A = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	ATestPawn* Pawn = Worlds.ServerPawn(A);
	ATestPawn* Copy = Worlds.CopyOf<ATestPawn>(A, Pawn);
	ASSERT_TRUE(Copy);
	Worlds.Network->SetConditions(0.03, 0.05, 0.25f);
	std::vector<std::string> Expected;
	for (int32 Index = 0; Index < 200; ++Index)
	{
		Copy->ServerRecord(Index, std::string(size_t(Index % 7) * 300, 'x'));
		Pawn->ClientNotice(std::to_string(Index));
		Expected.push_back(Printf("server %d %s", Index, std::string(size_t(Index % 7) * 300, 'x')));
		if (Index % 10 == 0)
		{
			Worlds.Step();
		}
	}
	ASSERT_TRUE(Worlds.StepUntil([&] { return Pawn->Calls.size() >= 200 && Copy->Calls.size() >= 200; }, 1200));
	EXPECT_GT(Worlds.Network->GetDropped(), 50);
	EXPECT_EQ(Pawn->Calls, Expected);
	for (int32 Index = 0; Index < 200; ++Index)
	{
		EXPECT_EQ(Copy->Calls[size_t(Index)], "client " + std::to_string(Index));
	}
}

TEST(NetRemoteCalls, StandaloneCallsRunInline)
{
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false);
	ATestPawn* Pawn = World->SpawnActor<ATestPawn>();
	Pawn->ServerRecord(5, "alone");
	Pawn->ClientNotice("alone too");
	EXPECT_EQ(Pawn->Calls, (std::vector<std::string>{"server 5 alone", "client alone too"}));
	World->DestroyWorld(false);
}
