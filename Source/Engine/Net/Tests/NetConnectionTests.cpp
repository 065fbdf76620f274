#include "NetTestWorlds.h"

#include "Core/LogCapture.h"
#include "Core/ParallelFor.h"
#include "Core/Str.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/World.h"
#include "Net/NetCipher.h"
#include "Net/NetReliableChannel.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace NetTest;

namespace
{
const char* TicketOptions = "?JoinTicket=abc?EncryptionToken=abc?VormekPortal=3";

bool IsBackInEntryWorld(UGameInstance* Client)
{
	return Client->GetWorld() && Client->GetWorld()->GetNetMode() == NM_Standalone &&
		FNetTestWorlds::LocalController(Client) != nullptr;
}
} // namespace

TEST(NetConnection, EncryptionHandshakeWithLateKeys)
{
	FNetTestWorlds Worlds(UTestKeyInstance::StaticClass());
	UTestKeyInstance* ServerKeys = Cast<UTestKeyInstance>(Worlds.ServerInstance);
	ServerKeys->Answer = UTestKeyInstance::EAnswer::Later;
	UGameInstance* Client =
		Worlds.AddClient(std::string(TicketOptions) + "?LatePreLogin=1", UTestKeyInstance::StaticClass());
	UTestKeyInstance* ClientKeys = Cast<UTestKeyInstance>(Client);
	ClientKeys->Answer = UTestKeyInstance::EAnswer::Later;

	// Both answers wait; nothing logs in meanwhile. The client's key comes first: its hello shows
	// that it holds the key.
	Worlds.Step(20);
	ASSERT_EQ(ClientKeys->Waiting.size(), 1u);
	EXPECT_TRUE(ServerKeys->Waiting.empty()) << "no hello without the key";
	ClientKeys->AnswerWaiting();
	Worlds.Step(20);
	EXPECT_EQ(ServerKeys->LastToken, "abc");
	ASSERT_EQ(ServerKeys->Waiting.size(), 1u);
	EXPECT_TRUE(ATestGameMode::Seen().empty());
	ServerKeys->AnswerWaiting();
	// Then the game mode's pre-login takes its time too.
	Worlds.Step(20);
	ATestGameMode* GameMode = Cast<ATestGameMode>(Worlds.ServerWorld->GetAuthGameMode());
	ASSERT_EQ(GameMode->LatePreLogins.size(), 1u);
	EXPECT_FALSE(FNetTestWorlds::HasJoined(Client));
	GameMode->LatePreLogins[0](std::string());
	ASSERT_TRUE(Worlds.JoinAll());

	// Sealed both ways from here on, and the login saw the travel URL's options.
	UGameNetConnection* ToServer = FNetTestWorlds::ClientDriver(Client)->GetServerConnection();
	ASSERT_EQ(Worlds.Server->GetClientConnections().size(), 1u);
	UGameNetConnection* ToClient = Worlds.Server->GetClientConnections()[0];
	EXPECT_TRUE(ToServer->IsSendingSealed());
	EXPECT_TRUE(ToClient->IsSendingSealed());
	EXPECT_EQ(ATestGameMode::Seen(), (std::vector<std::string>{"prelogin abc", "login 3"}));
	Worlds.ServerPawn(Client)->Health = 7;
	Worlds.Step(3);
	EXPECT_EQ(Worlds.CopyOf<ATestPawn>(Client, Worlds.ServerPawn(Client))->Health, 7);

	// A plain datagram is not taken once the link is sealed.
	std::vector<uint8> Plain = {FNetCipher::PlainMarker, 1, 2, 3};
	ToClient->ReceiveDatagram(Plain.data(), Plain.size());
	EXPECT_EQ(ToClient->GetState(), ENetConnectionState::Joined);
}

TEST(NetConnection, RefusalsReachTheClient)
{
	struct FCase
	{
		const char* What;
		UTestKeyInstance::EAnswer ServerAnswer;
		UTestKeyInstance::EAnswer ClientAnswer;
		const char* Options;
		const char* Reason;
	};
	const FCase Cases[] = {
		{"server refuses the key", UTestKeyInstance::EAnswer::Refuse, UTestKeyInstance::EAnswer::Now, TicketOptions,
			"Join ticket rejected."},
		{"client has no key", UTestKeyInstance::EAnswer::Now, UTestKeyInstance::EAnswer::Refuse, TicketOptions,
			"Join ticket rejected."},
		{"pre-login refuses", UTestKeyInstance::EAnswer::Now, UTestKeyInstance::EAnswer::Now, "?Refuse=1",
			"Refused by the test."},
	};
	for (const FCase& Case : Cases)
	{
		FNetTestWorlds Worlds(UTestKeyInstance::StaticClass());
		Cast<UTestKeyInstance>(Worlds.ServerInstance)->Answer = Case.ServerAnswer;
		UGameInstance* Client = Worlds.AddClient(Case.Options, UTestKeyInstance::StaticClass());
		Cast<UTestKeyInstance>(Client)->Answer = Case.ClientAnswer;
		Worlds.Step(30);
		ASSERT_EQ(Worlds.Failures.size(), 1u) << Case.What;
		EXPECT_EQ(Worlds.Failures[0].Type, ENetworkFailure::PendingConnectionFailure) << Case.What;
		EXPECT_EQ(Worlds.Failures[0].Reason, Case.Reason) << Case.What;
		EXPECT_TRUE(IsBackInEntryWorld(Client)) << Case.What;
		EXPECT_TRUE(Worlds.Server->GetClientConnections().empty()) << Case.What;
		EXPECT_EQ(Worlds.ServerWorld->GetControllers().size(), 0u) << Case.What;
	}
}

TEST(NetConnection, KickAndLossReturnToTheEntryWorld)
{
	FNetDriverSettings Settings;
	Settings.ConnectionTimeoutSeconds = 2.0;
	FNetTestWorlds Worlds(UGameInstance::StaticClass(), Settings);
	UGameInstance* Kicked = Worlds.AddClient();
	UGameInstance* Lost = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());

	APlayerController* Controller = Worlds.ServerController(Kicked);
	ASSERT_TRUE(Worlds.ServerWorld->GetAuthGameMode()->GameSession->KickPlayer(Controller, "Bye now."));
	Worlds.Step(10);
	EXPECT_EQ(ATestPlayerController::Kicks(), (std::vector<std::string>{"Bye now."}));
	ASSERT_EQ(Worlds.Failures.size(), 1u);
	EXPECT_EQ(Worlds.Failures[0].Type, ENetworkFailure::FailureReceived);
	EXPECT_EQ(Worlds.Failures[0].Reason, "Bye now.");
	EXPECT_TRUE(IsBackInEntryWorld(Kicked));
	EXPECT_EQ(ATestGameMode::Seen().back(), "logout with pawn");
	EXPECT_EQ(Worlds.ServerWorld->GetControllers().size(), 1u);

	// The other player hears nothing more from the server: it times out and goes back too.
	Worlds.Network->SetConditions(0.0, 0.0, 1.0f);
	Worlds.Step(90);
	ASSERT_EQ(Worlds.Failures.size(), 2u);
	EXPECT_EQ(Worlds.Failures[1].Type, ENetworkFailure::ConnectionTimeout);
	EXPECT_TRUE(IsBackInEntryWorld(Lost));
	EXPECT_TRUE(Worlds.Server->GetClientConnections().empty());
}

TEST(NetConnection, MalformedInputClosesOnlyItsConnection)
{
	FNetTestWorlds Worlds;
	UGameInstance* Good = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	ATestPawn* GoodPawn = Worlds.ServerPawn(Good);

	auto Message = [](std::initializer_list<uint8> Bytes)
	{
		return std::vector<uint8>(Bytes);
	};
	struct FCase
	{
		const char* What;
		std::vector<std::vector<uint8>> Messages;
		std::vector<uint8> Datagram;
	};
	const uint8 Version = uint8(NetMessage::ProtocolVersion);
	FNetWriter HugeString;
	HugeString.WriteUInt8(NetMessage::Hello);
	HugeString.WriteUInt16(NetMessage::ProtocolVersion);
	HugeString.WriteVarUInt(1ull << 40);
	const FCase Cases[] = {
		{"garbage datagram", {}, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x05}},
		{"sealed datagram without a key", {}, {FNetCipher::SealedMarker, 1, 2, 3}},
		{"oversized datagram", {}, std::vector<uint8>(INetTransport::MaxDatagramBytes + 1, 0)},
		{"login before hello", {Message({NetMessage::Login})}, {}},
		{"unknown message", {Message({0x77})}, {}},
		{"text longer than the packet", {HugeString.GetBytes()}, {}},
		{"trailing bytes", {Message({NetMessage::Hello, Version, 0, 0, 9})}, {}},
		{"a game call before joining",
			{Message({NetMessage::Hello, Version, 0, 0}), Message({NetMessage::ServerCall, 1, 0})}, {}},
	};
	for (const FCase& Case : Cases)
	{
		// A peer that speaks the framing by hand.
		std::unique_ptr<FLoopbackTransport> Raw = Worlds.Network->CreateTransport();
		const FNetConnectionId Id = Raw->Connect("loopback", Worlds.Server->GetListenPort());
		Worlds.Step();
		ASSERT_EQ(Worlds.Server->GetClientConnections().size(), 2u) << Case.What;
		if (Case.Datagram.size() > INetTransport::MaxDatagramBytes)
		{
			// No transport carries it; a UDP peer could still deliver one.
			Worlds.Server->GetClientConnections().back()->ReceiveDatagram(Case.Datagram.data(), Case.Datagram.size());
		}
		else if (!Case.Datagram.empty())
		{
			Raw->Send(Id, Case.Datagram);
		}
		FNetReliableChannel Channel;
		for (const std::vector<uint8>& Bytes : Case.Messages)
		{
			Channel.QueueMessage(Bytes);
		}
		std::vector<std::vector<uint8>> Payloads;
		Channel.BuildPayloads(0.0, Payloads);
		for (const std::vector<uint8>& Payload : Payloads)
		{
			Raw->Send(Id, FNetCipher().Seal(Payload));
		}
		Worlds.Step(3);
		EXPECT_EQ(Worlds.Server->GetClientConnections().size(), 1u) << Case.What;
		// The good player goes on as before.
		GoodPawn->Health += 1;
		Worlds.Step(3);
		ATestPawn* Copy = Worlds.CopyOf<ATestPawn>(Good, GoodPawn);
		ASSERT_TRUE(Copy) << Case.What;
		EXPECT_EQ(Copy->Health, GoodPawn->Health) << Case.What;
	}
	EXPECT_TRUE(Worlds.Failures.empty());
}

TEST(NetConnection, TravelAddresses)
{
	struct FCase
	{
		const char* Url;
		bool bValid;
		const char* Host;
		uint16 Port;
		const char* Options;
	};
	const FCase Cases[] = {
		{"127.0.0.1:7777?JoinTicket=abc?EncryptionToken=abc", true, "127.0.0.1", 7777,
			"?JoinTicket=abc?EncryptionToken=abc"},
		{"zone2.example:7001", true, "zone2.example", 7001, ""},
		{"localhost?VormekPortal=3", true, "localhost", FNetTravelUrl::DefaultPort, "?VormekPortal=3"},
		{"", false, "", 0, ""},
		{":7777", false, "", 0, ""},
		{"host:", false, "", 0, ""},
		{"host:0", false, "", 0, ""},
		{"host:65536", false, "", 0, ""},
		{"host:12ab", false, "", 0, ""},
		{"bad host:7777", false, "", 0, ""},
		{"?JoinTicket=abc", false, "", 0, ""},
	};
	for (const FCase& Case : Cases)
	{
		FNetTravelUrl Url;
		ASSERT_EQ(FNetTravelUrl::Parse(Case.Url, Url), Case.bValid) << Case.Url;
		if (Case.bValid)
		{
			EXPECT_EQ(Url.Host, Case.Host) << Case.Url;
			EXPECT_EQ(Url.Port, Case.Port) << Case.Url;
			EXPECT_EQ(Url.Options, Case.Options) << Case.Url;
		}
	}

	// A bad address is a travel failure and leaves the player where it is.
	FNetTestWorlds Worlds;
	UGameInstance* Client = Worlds.AddClient();
	std::vector<ETravelFailure::Type> TravelFailures;
	const FDelegateHandle Handle = GEngine->OnTravelFailure().AddLambda(
		[&TravelFailures](UWorld*, ETravelFailure::Type Type, const std::string&) { TravelFailures.push_back(Type); });
	FNetTestWorlds::LocalController(Client)->ClientTravel("bad host:1", ETravelType::TRAVEL_Absolute);
	GEngine->OnTravelFailure().Remove(Handle);
	EXPECT_EQ(TravelFailures, (std::vector<ETravelFailure::Type>{ETravelFailure::InvalidURL}));
	ASSERT_TRUE(Worlds.JoinAll());
}

// The entry world's controller, made after the viewport was sized, and the one a travel makes both
// project the middle of their view onto the middle of the viewport as it is now, through a resize.
TEST(NetConnection, ControllersProjectOntoTheViewportsRealSize)
{
	FNetTestWorlds Worlds;
	UGameInstance* Client =
		NewObject<UGameInstance>(nullptr, UGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
	UGameViewportClient* Viewport = NewObject<UGameViewportClient>(Client);
	Viewport->Init(Client);
	Viewport->SetViewportSize(FVector2D(1024.0, 768.0));
	Client->InitializeStandalone(FName("Entry"));
	StartGameWorld(Client, NM_Standalone);
	Worlds.Clients.push_back(Client);
	const auto ExpectCentred = [&](const char* What, const FVector2D& Size)
	{
		const APlayerController* Controller = FNetTestWorlds::LocalController(Client);
		ASSERT_NE(Controller, nullptr) << What;
		int32 Width = 0;
		int32 Height = 0;
		Controller->GetViewportSize(Width, Height);
		EXPECT_EQ(FVector2D(Width, Height), Size) << What;
		FVector Eye;
		FRotator Look;
		Controller->GetPlayerViewPoint(Eye, Look);
		FVector2D Screen;
		ASSERT_TRUE(Controller->ProjectWorldLocationToScreen(Eye + Look.Vector() * 500.0, Screen)) << What;
		EXPECT_NEAR(Screen.X, Size.X / 2.0, 1e-6) << What;
		EXPECT_NEAR(Screen.Y, Size.Y / 2.0, 1e-6) << What;
		FVector Origin;
		FVector Direction;
		ASSERT_TRUE(
			Controller->DeprojectScreenPositionToWorld(float(Size.X / 2.0), float(Size.Y / 2.0), Origin, Direction));
		EXPECT_TRUE(Direction.Equals(Look.Vector(), 1e-6)) << What;
	};

	ExpectCentred("the entry world", FVector2D(1024.0, 768.0));
	Viewport->SetViewportSize(FVector2D(1920.0, 1080.0));
	ExpectCentred("the entry world after a resize", FVector2D(1920.0, 1080.0));
	FNetTestWorlds::LocalController(Client)->ClientTravel(Printf("loopback:%d", int32(Worlds.Server->GetListenPort())));
	ASSERT_TRUE(Worlds.JoinAll());
	ASSERT_EQ(Client->GetWorld()->GetNetMode(), NM_Client);
	ExpectCentred("after the travel", FVector2D(1920.0, 1080.0));
	Viewport->SetViewportSize(FVector2D(1024.0, 768.0));
	ExpectCentred("after the travel and a resize", FVector2D(1024.0, 768.0));
}

TEST(NetConnection, StrangersThatNeverLogInAreCappedAndDropped)
{
	FNetDriverSettings Settings;
	Settings.MaxPendingConnectionsPerAddress = 3;
	Settings.MaxConnectionAttemptsPerAddress = 8;
	FNetTestWorlds Worlds(UGameInstance::StaticClass(), Settings);
	UGameInstance* Good = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());

	// Peers of one address that never say hello: three may wait, the rest are turned away at once.
	std::vector<std::unique_ptr<FLoopbackTransport>> Strangers;
	FNetConnectionId FirstId = InvalidNetConnection;
	for (int32 Index = 0; Index < 5; ++Index)
	{
		Strangers.push_back(Worlds.Network->CreateTransport());
		const FNetConnectionId Id = Strangers.back()->Connect("loopback", Worlds.Server->GetListenPort());
		FirstId = Index == 0 ? Id : FirstId;
	}
	Worlds.Step(2);
	EXPECT_EQ(Worlds.Server->GetClientConnections().size(), 1u + 3u);

	// One of them fills more than a hello's worth of the reorder window: closed.
	{
		FNetWriter Payload;
		Payload.WriteUInt32(0);
		Payload.WriteUInt32(0);
		Payload.WriteVarUInt(1);
		Payload.WriteUInt32(Settings.PreHelloWindowFragments + 1);
		Payload.WriteUInt8(0);
		Payload.WriteVarUInt(4);
		Payload.WriteUInt32(0);
		Strangers[0]->Send(FirstId, FNetCipher().Seal(Payload.GetBytes()));
	}
	Worlds.Step(2);
	EXPECT_EQ(Worlds.Server->GetClientConnections().size(), 1u + 2u);

	// The others go when their hello is late; the joined player stays.
	Worlds.Step(int32(Settings.HelloTimeoutSeconds * 30.0) + 5);
	ASSERT_EQ(Worlds.Server->GetClientConnections().size(), 1u);
	EXPECT_EQ(Worlds.Server->GetClientConnections()[0]->GetState(), ENetConnectionState::Joined);

	// Two more attempts use up the address's eight in this window: a real client is turned away
	// then, and let in once the window has passed.
	for (int32 Index = 0; Index < 2; ++Index)
	{
		Strangers.push_back(Worlds.Network->CreateTransport());
		Strangers.back()->Connect("loopback", Worlds.Server->GetListenPort());
	}
	UGameInstance* Late = Worlds.AddClient();
	ASSERT_TRUE(Worlds.StepUntil([&] { return !Worlds.Failures.empty(); }));
	Worlds.Step(int32(Settings.ConnectionAttemptWindowSeconds * 30.0));
	Worlds.Clients.erase(std::find(Worlds.Clients.begin(), Worlds.Clients.end(), Late));
	Late->Shutdown();
	Late->RemoveFromRoot();
	Late->MarkAsGarbage();
	Worlds.AddClient();
	EXPECT_TRUE(Worlds.JoinAll());
	EXPECT_TRUE(FNetTestWorlds::HasJoined(Good));
}

TEST(NetConnection, RefusedCallsAreLoggedWithinALimitAndTooManyClose)
{
	FNetDriverSettings Settings;
	Settings.RefusedCallLogLimit = 3;
	Settings.MaxRefusedCalls = 40;
	FNetTestWorlds Worlds(UGameInstance::StaticClass(), Settings);
	UGameInstance* A = Worlds.AddClient();
	UGameInstance* B = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	ATestPawn* OtherA = Worlds.CopyOf<ATestPawn>(B, Worlds.ServerPawn(A));
	ASSERT_TRUE(OtherA);
	UGameNetConnection* Connection = FNetTestWorlds::ClientDriver(B)->GetServerConnection();
	auto Forge = [&](int32 Count)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			FNetWriter Forged;
			Forged.WriteUInt8(NetMessage::ServerCall);
			Forged.WriteVarUInt(FNetTestWorlds::ClientDriver(B)->GetNetIdForObject(OtherA));
			Forged.WriteString("ServerRecord");
			Forged.WriteVarUInt(NetArchivePrivate::ZigZag(3));
			Forged.WriteString("forged by B");
			Connection->QueueMessage(Forged.GetBytes());
		}
	};
	auto RefusalLines = [](const FScopedLogCapture& Log)
	{
		int32 Count = 0;
		for (const std::string& Line : Log.Messages())
		{
			Count += Str::Contains(Line, "which it does not own") || Str::Contains(Line, "sending refused calls") ||
					Str::Contains(Line, "refused calls in")
				? 1
				: 0;
		}
		return Count;
	};

	FScopedLogCapture Log;
	Forge(30);
	Worlds.Step(5);
	// Three lines and one that says the rest go unlogged; the connection stays.
	EXPECT_EQ(RefusalLines(Log), 4);
	EXPECT_EQ(Connection->GetState(), ENetConnectionState::Joined);
	Forge(20);
	ASSERT_TRUE(Worlds.StepUntil([&] { return Connection->GetState() >= ENetConnectionState::Closing; }));
	EXPECT_EQ(RefusalLines(Log), 5);
	EXPECT_TRUE(FNetTestWorlds::HasJoined(A));
	EXPECT_TRUE(Worlds.ServerPawn(A)->Calls.empty());
}

TEST(NetConnection, ConnectionLinesOfOneAddressAreLimited)
{
	FNetDriverSettings Settings;
	Settings.ConnectionLogLimit = 6;
	Settings.ConnectionLogWindowSeconds = 20.0;
	FNetTestWorlds Worlds(UGameInstance::StaticClass(), Settings);
	auto ServerLines = [](const FScopedLogCapture& Log)
	{
		int32 Count = 0;
		for (const std::string& Line : Log.Messages())
		{
			const bool bAboutPeer = Str::StartsWith(Line, "Net: connection from loopback") ||
				(Str::StartsWith(Line, "Net: loopback:") &&
					(Str::EndsWith(Line, " logged in") || Str::EndsWith(Line, " joined") ||
						Str::EndsWith(Line, " left") || Str::EndsWith(Line, " closed the connection")));
			Count += bAboutPeer ? 1 : 0;
		}
		return Count;
	};
	auto JoinAndLeave = [&]
	{
		UGameInstance* Client = Worlds.AddClient();
		ASSERT_TRUE(Worlds.JoinAll());
		Client->GetSubsystem<UNetTravelSubsystem>()->Disconnect(std::string());
		ASSERT_TRUE(Worlds.StepUntil([&] { return Worlds.Server->GetClientConnections().empty(); }));
		Worlds.Clients.erase(std::find(Worlds.Clients.begin(), Worlds.Clients.end(), Client));
		Client->Shutdown();
		Client->RemoveFromRoot();
		Client->MarkAsGarbage();
	};

	// A client that keeps coming back: six lines about it, one that says the rest go unlogged.
	FScopedLogCapture Log;
	for (int32 Round = 0; Round < 4; ++Round)
	{
		JoinAndLeave();
	}
	EXPECT_EQ(ServerLines(Log), 6);
	const std::vector<std::string> Messages = Log.Messages();
	EXPECT_EQ(std::count(Messages.begin(), Messages.end(),
				  "Net: further lines about connections from loopback are not logged for a while"),
		1);

	// Once the window has passed it is heard of again.
	Worlds.Step(int32(Settings.ConnectionLogWindowSeconds * 30.0));
	JoinAndLeave();
	EXPECT_GT(ServerLines(Log), 6);
}

TEST(NetConnection, AStrangerWithoutAHelloGivesWayToANewcomerWhenAllPlacesAreTaken)
{
	FNetDriverSettings Settings;
	Settings.MaxPendingConnections = 4;
	Settings.MaxPendingConnectionsPerAddress = 100;
	Settings.MaxConnectionAttemptsPerAddress = 100;
	FNetTestWorlds Worlds(UGameInstance::StaticClass(), Settings);
	std::vector<std::unique_ptr<FLoopbackTransport>> Strangers;
	auto AddStranger = [&]
	{
		Strangers.push_back(Worlds.Network->CreateTransport());
		Strangers.back()->Connect("loopback", Worlds.Server->GetListenPort());
		Worlds.Step(2);
	};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		AddStranger();
	}
	ASSERT_EQ(Worlds.Server->GetClientConnections().size(), 4u);
	const std::string Oldest = Worlds.Server->GetClientConnections()[0]->GetRemoteAddress();

	// The player takes the place of the stranger that has waited longest.
	FScopedLogCapture Log;
	UGameInstance* Player = Worlds.AddClient();
	ASSERT_TRUE(Worlds.JoinAll());
	EXPECT_TRUE(FNetTestWorlds::HasJoined(Player));
	const std::vector<std::string> Messages = Log.Messages();
	EXPECT_EQ(std::count(Messages.begin(), Messages.end(),
				  "Net: dropping " + Oldest + ": no hello, and a newcomer needs its place"),
		1);
	EXPECT_EQ(Worlds.Server->GetClientConnections().size(), 4u) << "three strangers and the player";

	// Peers that said hello never give way: with every place taken by them, a stranger is turned away.
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Worlds.AddClient("?LatePreLogin=1");
	}
	Worlds.Step(10);
	const size_t Waiting = Worlds.Server->GetClientConnections().size();
	AddStranger();
	EXPECT_EQ(Worlds.Server->GetClientConnections().size(), Waiting);
	EXPECT_TRUE(FNetTestWorlds::HasJoined(Player));
}

namespace
{
// A client's transport that keeps a copy of every datagram it sends, as an eavesdropper would.
class FRecordingTransport final : public INetTransport
{
public:
	FRecordingTransport(std::unique_ptr<INetTransport> InInner, std::vector<std::vector<uint8>>& InSent)
		: Inner(std::move(InInner))
		, Sent(InSent)
	{
	}
	bool Listen(uint16 Port) override { return Inner->Listen(Port); }
	uint16 GetListenPort() const override { return Inner->GetListenPort(); }
	FNetConnectionId Connect(const std::string& Host, uint16 Port) override
	{
		Connection = Inner->Connect(Host, Port);
		return Connection;
	}
	bool Send(FNetConnectionId To, const std::vector<uint8>& Datagram) override
	{
		Sent.push_back(Datagram);
		return Inner->Send(To, Datagram);
	}
	// What a network in between would deliver in the client's name.
	void SendUnrecorded(const std::vector<uint8>& Datagram) { Inner->Send(Connection, Datagram); }
	void Disconnect(FNetConnectionId Connection) override { Inner->Disconnect(Connection); }
	void Poll(std::vector<FNetTransportEvent>& OutEvents) override { Inner->Poll(OutEvents); }

private:
	std::unique_ptr<INetTransport> Inner;
	std::vector<std::vector<uint8>>& Sent;
	FNetConnectionId Connection = InvalidNetConnection;
};
} // namespace

TEST(NetConnection, ACopiedFirstDatagramOrTicketDoesNotJoin)
{
	// Outlives the worlds: the player's transport records until its driver goes with them.
	std::vector<std::vector<uint8>> Sent;
	FNetTestWorlds Worlds(UTestKeyInstance::StaticClass());
	const std::weak_ptr<FLoopbackNetwork> Network = Worlds.Network;
	UNetTravelSubsystem::GetTransportFactory() = [Network, &Sent]() -> std::unique_ptr<INetTransport>
	{
		return std::make_unique<FRecordingTransport>(Network.lock()->CreateTransport(), Sent);
	};
	UGameInstance* Player = Worlds.AddClient(TicketOptions, UTestKeyInstance::StaticClass());
	ASSERT_TRUE(Worlds.JoinAll());
	ASSERT_FALSE(Sent.empty());
	// The first datagram carries the hello, whose options hold the ticket in the clear.
	const std::string FirstDatagram(Sent[0].begin(), Sent[0].end());
	ASSERT_NE(FirstDatagram.find("EncryptionToken=abc"), std::string::npos);

	// Everything the player sent, replayed on a connection of its own: the hello's proof is the
	// player's, but the key of this connection is not, so its copy of the sealed login is refused.
	FScopedLogCapture Log;
	auto Logged = [&Log](const std::string& Ending)
	{
		const std::vector<std::string> Messages = Log.Messages();
		return std::any_of(Messages.begin(), Messages.end(),
			[&Ending](const std::string& Line) { return Str::EndsWith(Line, Ending); });
	};
	std::unique_ptr<FLoopbackTransport> Copy = Worlds.Network->CreateTransport();
	const FNetConnectionId CopyId = Copy->Connect("loopback", Worlds.Server->GetListenPort());
	Worlds.Step(2);
	for (const std::vector<uint8>& Datagram : Sent)
	{
		Copy->Send(CopyId, Datagram);
		Worlds.Step();
	}
	Worlds.Step(10);
	EXPECT_TRUE(Logged(": a datagram failed authentication"));

	// The ticket alone, with a proof made without its key: refused before any login.
	FNetWriter Forged;
	Forged.WriteUInt8(NetMessage::Hello);
	Forged.WriteUInt16(NetMessage::ProtocolVersion);
	Forged.WriteString(TicketOptions);
	const std::vector<uint8> Zeros(FNetCipher::HandshakeNonceBytes + FNetCipher::ProofBytes, 0);
	Forged.WriteBytes(Zeros.data(), Zeros.size());
	FNetReliableChannel Channel;
	Channel.QueueMessage(Forged.GetBytes());
	std::vector<std::vector<uint8>> Payloads;
	Channel.BuildPayloads(0.0, Payloads);
	std::unique_ptr<FLoopbackTransport> Stranger = Worlds.Network->CreateTransport();
	const FNetConnectionId StrangerId = Stranger->Connect("loopback", Worlds.Server->GetListenPort());
	Worlds.Step(2);
	for (const std::vector<uint8>& Payload : Payloads)
	{
		Stranger->Send(StrangerId, FNetCipher().Seal(Payload));
	}
	Worlds.Step(40);
	EXPECT_TRUE(Logged("failed: The join ticket's key was not proven."));

	// Only the player logged in; it plays on.
	EXPECT_EQ(ATestGameMode::Seen(), (std::vector<std::string>{"prelogin abc", "login 3"}));
	ASSERT_EQ(Worlds.Server->GetClientConnections().size(), 1u);
	EXPECT_TRUE(FNetTestWorlds::HasJoined(Player));
}

// With many sealed connections the server opens their datagrams on several threads before it reads
// any: each connection still reads what its own client sealed, in order, and a datagram spoilt on
// the way among them closes only its connection.
TEST(NetConnection, SealedDatagramsOpenedOnThreadsReadAsTheirClientsSealedThem)
{
	const FParallelForAtFullWidth FullWidth;
	std::vector<std::vector<uint8>> Sent;
	FNetDriverSettings Settings;
	Settings.MaxReplicationThreads = 4;
	Settings.ConnectionsPerReplicationThread = 1;
	// Every test client comes from the one loopback address.
	Settings.MaxPendingConnectionsPerAddress = 64;
	Settings.MaxConnectionAttemptsPerAddress = 64;
	Settings.ConnectionLogLimit = 1000;
	FNetTestWorlds Worlds(UTestKeyInstance::StaticClass(), Settings);
	std::vector<UGameInstance*> Players;
	for (int32 Index = 0; Index < 24; ++Index)
	{
		Players.push_back(Worlds.AddClient(TicketOptions, UTestKeyInstance::StaticClass()));
	}
	// The last player's datagrams are recorded, so that a spoilt copy can follow them.
	const std::weak_ptr<FLoopbackNetwork> Network = Worlds.Network;
	FRecordingTransport* Recorder = nullptr;
	UNetTravelSubsystem::GetTransportFactory() = [Network, &Sent, &Recorder]() -> std::unique_ptr<INetTransport>
	{
		auto Transport = std::make_unique<FRecordingTransport>(Network.lock()->CreateTransport(), Sent);
		Recorder = Transport.get();
		return Transport;
	};
	UGameInstance* Spoilt = Worlds.AddClient(TicketOptions, UTestKeyInstance::StaticClass());
	ASSERT_TRUE(Worlds.JoinAll());
	ASSERT_TRUE(Recorder);
	for (UGameInstance* Player : Players)
	{
		ASSERT_TRUE(Worlds.ServerPawn(Player));
		ASSERT_TRUE(FNetTestWorlds::ClientDriver(Player)->GetServerConnection()->IsSendingSealed());
	}

	// Every player's calls reach the server in the same frames, in their own order.
	for (int32 Round = 0; Round < 3; ++Round)
	{
		for (size_t Index = 0; Index < Players.size(); ++Index)
		{
			ATestPawn* Own = Worlds.CopyOf<ATestPawn>(Players[Index], Worlds.ServerPawn(Players[Index]));
			ASSERT_TRUE(Own);
			Own->ServerRecord(Round, Printf("player %zu", Index));
			Own->ServerRecord(Round + 10, Printf("player %zu", Index));
		}
		Worlds.Step();
	}
	Worlds.Step(2);
	for (size_t Index = 0; Index < Players.size(); ++Index)
	{
		const std::string Name = Printf("player %zu", Index);
		EXPECT_EQ(Worlds.ServerPawn(Players[Index])->Calls,
			(std::vector<std::string>{"server 0 " + Name, "server 10 " + Name, "server 1 " + Name, "server 11 " + Name,
				"server 2 " + Name, "server 12 " + Name}))
			<< Index;
	}

	// A copy of the recorded player's last datagram with one bit changed, among everybody's calls.
	FScopedLogCapture Log;
	for (UGameInstance* Player : Players)
	{
		Worlds.CopyOf<ATestPawn>(Player, Worlds.ServerPawn(Player))->ServerRecord(3, "again");
	}
	Worlds.Step();
	std::vector<uint8> Copy = Sent.back();
	Copy.back() ^= 0x01;
	Recorder->SendUnrecorded(Copy);
	Worlds.Step(3);
	const std::vector<std::string> Lines = Log.Messages();
	EXPECT_TRUE(std::any_of(Lines.begin(), Lines.end(),
		[](const std::string& Line) { return Str::EndsWith(Line, ": a datagram failed authentication"); }));
	EXPECT_FALSE(FNetTestWorlds::HasJoined(Spoilt));
	ASSERT_EQ(Worlds.Server->GetClientConnections().size(), Players.size());
	for (UGameInstance* Player : Players)
	{
		EXPECT_TRUE(FNetTestWorlds::HasJoined(Player));
		EXPECT_EQ(Worlds.ServerPawn(Player)->Calls.back(), "server 3 again");
	}
}
