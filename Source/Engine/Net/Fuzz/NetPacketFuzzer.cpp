// libFuzzer entry for everything a peer's bytes reach: the datagram framing, the reliable
// channel's packet reader, the wire archive, and the messages of a server connection (before and
// after the player joined) and of a joined client connection (replication records, remote calls,
// corrections). Any input must be refused or accepted without a crash, a sanitizer report or
// unbounded memory, and a refusal closes only the connection that sent it.
#include "Core/Log.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/World.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetCipher.h"
#include "Net/NetDriver.h"
#include "Net/NetReliableChannel.h"
#include "Net/NetSerialization.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace
{
struct FFuzzWorlds
{
	std::shared_ptr<FLoopbackNetwork> Network = FLoopbackNetwork::Create(1);
	UGameInstance* ServerInstance = nullptr;
	UGameNetDriver* Server = nullptr;

	FFuzzWorlds()
	{
		GLog->SetConsoleOutput(false);
		ServerInstance = NewObject<UGameInstance>(nullptr, nullptr, NAME_None, EObjectFlags::RootSet);
		ServerInstance->InitializeStandalone(FName("Zone"));
		UWorld* World = ServerInstance->GetWorld();
		World->SetNetMode(NM_DedicatedServer);
		World->SetGameMode(AGameModeBase::StaticClass());
		World->GetAuthGameMode()->StartPlay();
		// Every run connects from the one loopback address: the per-address limits would soon turn
		// the runs away before their bytes reach a connection.
		FNetDriverSettings Settings;
		Settings.MaxConnectionAttemptsPerAddress = std::numeric_limits<int32>::max();
		Settings.MaxPendingConnectionsPerAddress = Settings.MaxPendingConnections;
		Server = UGameNetDriver::CreateServer(World, Network->CreateTransport(), 0, Settings);
	}

	void Tick()
	{
		ServerInstance->GetWorld()->Tick(1.0f / 30.0f);
		Network->Advance(0.0);
	}
};

FFuzzWorlds& Worlds()
{
	static FFuzzWorlds Instance;
	return Instance;
}

// Messages of the input: each is a 16-bit length and that many bytes.
std::vector<std::vector<uint8>> SplitMessages(const uint8* Data, size_t Size)
{
	std::vector<std::vector<uint8>> Messages;
	size_t Offset = 0;
	while (Offset + 2 <= Size)
	{
		const size_t Length =
			std::min<size_t>(size_t(Data[Offset]) | (size_t(Data[Offset + 1]) << 8), Size - Offset - 2);
		Messages.emplace_back(Data + Offset + 2, Data + Offset + 2 + Length);
		Offset += 2 + Length;
	}
	return Messages;
}

std::vector<uint8> Message(std::initializer_list<uint8> Bytes)
{
	return std::vector<uint8>(Bytes);
}

void FuzzServerConnection(const uint8* Data, size_t Size, bool bJoinFirst)
{
	FFuzzWorlds& Fuzz = Worlds();
	std::unique_ptr<FLoopbackTransport> Peer = Fuzz.Network->CreateTransport();
	Peer->Connect("loopback", Fuzz.Server->GetListenPort());
	Fuzz.Tick();
	if (Fuzz.Server->GetClientConnections().empty())
	{
		return;
	}
	UGameNetConnection* Connection = Fuzz.Server->GetClientConnections().back();
	if (bJoinFirst)
	{
		Connection->ReceiveMessage(Message({NetMessage::Hello, uint8(NetMessage::ProtocolVersion), 0, 0}));
		Connection->ReceiveMessage(Message({NetMessage::Login}));
		Connection->ReceiveMessage(Message({NetMessage::Join}));
		Fuzz.Tick();
	}
	for (const std::vector<uint8>& Bytes : SplitMessages(Data, Size))
	{
		Connection->ReceiveMessage(Bytes);
	}
	// The same bytes as one datagram, through the cipher and the channel.
	Connection->ReceiveDatagram(Data, Size);
	Fuzz.Tick();
	Peer.reset();
	Fuzz.Tick();
	Fuzz.Tick();
}

void FuzzClientConnection(const uint8* Data, size_t Size)
{
	FFuzzWorlds& Fuzz = Worlds();
	std::unique_ptr<FLoopbackTransport> Listener = Fuzz.Network->CreateTransport();
	Listener->Listen(0);
	UGameInstance* Instance = NewObject<UGameInstance>(nullptr);
	UGameNetDriver* Client = UGameNetDriver::CreateClient(
		Instance, Fuzz.Network->CreateTransport(), "loopback", Listener->GetListenPort(), std::string());
	Client->TickDispatch(0.0f);
	UGameNetConnection* Connection = Client->GetServerConnection();
	FNetWriter Welcome;
	Welcome.WriteUInt8(NetMessage::Welcome);
	Welcome.WriteString("Zone");
	Welcome.WriteDouble(0.0);
	Connection->ReceiveMessage(Welcome.GetBytes());
	UWorld* World = UWorld::CreateWorld(EWorldType::Game, false, FName("Client"), Instance);
	World->SetGameInstance(Instance);
	World->SetNetMode(NM_Client);
	World->BeginPlay();
	Client->SetClientWorld(World);
	for (const std::vector<uint8>& Bytes : SplitMessages(Data, Size))
	{
		Connection->ReceiveMessage(Bytes);
	}
	World->Tick(1.0f / 60.0f);
	Client->DetachClientWorld();
	Client->Shutdown("done");
	World->DestroyWorld(false);
	Client->MarkAsGarbage();
	Instance->MarkAsGarbage();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FNetCipher Cipher;
	std::vector<uint8> Payload;
	if (Cipher.Open(Data, Size, Payload, false))
	{
		FNetReliableChannel Channel;
		std::vector<std::vector<uint8>> Messages;
		std::string Error;
		// Twice, so that duplicates and reassembly across packets run too.
		Channel.ReceivePayload(Payload.data(), Payload.size(), Messages, Error);
		Channel.ReceivePayload(Payload.data(), Payload.size(), Messages, Error);
	}

	// The archive's readers, driven by the input itself.
	FNetReader Reader(Data, Size);
	// As a server reads its clients: names from the input are looked up, never interned.
	Reader.SetInternNames(false);
	while (!Reader.AtEnd())
	{
		switch (Reader.ReadUInt8() % 6)
		{
			case 0:
				Reader.ReadString(1024);
				break;
			case 1:
				Reader.ReadCount(64, 4);
				break;
			case 2:
				Reader.ReadVarUInt();
				break;
			case 3:
				Reader.ReadVector();
				break;
			case 4:
				Reader.ReadBool();
				break;
			default:
				Reader.ReadName();
				break;
		}
	}

	// The connections, in the state the first byte picks.
	if (Size > 0)
	{
		switch (Data[0] % 3)
		{
			case 0:
				FuzzServerConnection(Data + 1, Size - 1, false);
				break;
			case 1:
				FuzzServerConnection(Data + 1, Size - 1, true);
				break;
			default:
				FuzzClientConnection(Data + 1, Size - 1);
				break;
		}
		// Freed now, so that every run leaves the heap as it found it.
		CollectGarbage();
	}
	return 0;
}
