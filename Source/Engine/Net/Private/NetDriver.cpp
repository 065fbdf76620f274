/*
 * Runs the network connections of a game on both sides, from handshake and encryption to message
 * dispatch, timeouts and closing. TickDispatch advances Time and polls the transport; datagrams go
 * to their connection, which opens them, passes them through its reliable channel and handles each
 * message by side and state. TickFlush queues outgoing game data, then builds, seals and delivers
 * datagrams and removes closed connections. State moves forward from Connecting to Joined and on
 * to Closing and Closed, and many checks compare it by order, so the enumerators' order matters.
 */
#include "Net/NetDriver.h"

#include <sodium.h>

#include "Core/CommandLine.h"
#include "Core/Log.h"
#include "Core/ParallelFor.h"
#include "GameFramework/Character.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/PlayerController.h"
#include "Net/RemoteFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

DEFINE_LOG_CATEGORY(LogNet, Log);

// Only queues the actor, and only on a server; on a client, net ids come from the server's spawn
// records.
void UGameNetDriver::FWorldHook::OnActorSpawned(AActor* Actor)
{
	UGameNetDriver* Target = Driver.Get();
	// Events of a world the driver has since left are ignored.
	if (Target && Target->World == World && Target->bServer)
	{
		Target->SpawnedActors.push_back(Actor);
	}
}

void UGameNetDriver::FWorldHook::OnActorDestroyed(AActor* Actor)
{
	UGameNetDriver* Target = Driver.Get();
	if (Target && Target->World == World)
	{
		Target->OnWorldActorDestroyed(Actor);
	}
}

namespace
{
// Shared by a hello without a proof and a hello with a wrong one, so the peer gets the same answer
// for both.
const char* const NotProvenText = "The join ticket's key was not proven.";

// A cipher without a key stands in as the sealer for plain datagrams, so PrepareDatagrams uses one
// path for both kinds.
const FNetCipher& PlainCipher()
{
	static const FNetCipher Cipher;
	return Cipher;
}

// The value comes from the wire and is checked against the highest accepted enumerator before it
// is cast.
bool IsValidFailure(uint8 Value)
{
	return Value <= uint8(ENetworkFailure::NetChecksumMismatch);
}

// The host of "host:port" ("[v6]:port" keeps its brackets): the limits count per source address.
std::string HostOf(const std::string& Address)
{
	const size_t Colon = Address.rfind(':');
	// With several colons and no leading bracket the text is a bare IPv6 address without a port
	// and is returned whole; otherwise "host:7777" gives "host". An empty string has no colon, so
	// front() is not reached.
	if (Colon == std::string::npos || (Address.find(':') != Colon && Address.front() != '['))
	{
		return Address;
	}
	return Address.substr(0, Colon);
}

// FNetWriter's variable-length unsigned integer, written at Out; returns the end.
uint8* PutVarUInt(uint8* Out, uint64 Value)
{
	// Writes seven bits per byte, lowest first, with the high bit set while more follow: 300
	// becomes 0xAC 0x02. The caller must have made room for VarUIntBytes(Value) bytes.
	while (Value >= 0x80)
	{
		*Out++ = uint8(Value & 0x7F) | 0x80;
		Value >>= 7;
	}
	*Out++ = uint8(Value);
	return Out;
}

// Has to agree with PutVarUInt, as SendRemoteCall sizes its header with it: 127 takes one byte,
// 128 takes two.
size_t VarUIntBytes(uint64 Value)
{
	size_t Bytes = 1;
	for (; Value >= 0x80; Value >>= 7)
	{
		++Bytes;
	}
	return Bytes;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Connection

void UGameNetConnection::Init(UGameNetDriver* InDriver, FNetConnectionId InTransportId, bool bInServerSide)
{
	// The driver's settings, time and transport must be in place already, since all three are read
	// here.
	Driver = InDriver;
	TransportId = InTransportId;
	bServerSide = bInServerSide;
	FNetReliableChannel::FSettings ChannelSettings;
	ChannelSettings.MaxMessageBytes = InDriver->Settings.MaxServerMessageBytes;
	// A server takes messages only up to the client limit, while a client must be able to take the
	// larger ones a server sends.
	ChannelSettings.MaxReceiveMessageBytes =
		bInServerSide ? InDriver->Settings.MaxClientMessageBytes : InDriver->Settings.MaxServerMessageBytes;
	Channel = FNetReliableChannel(ChannelSettings);
	// Both clocks start now, so the timeouts in CheckConnection run even for a peer that sends
	// nothing.
	CreatedTime = InDriver->Time;
	LastReceiveTime = InDriver->Time;
	RemoteAddress = InDriver->Transport->GetRemoteAddress(InTransportId);
	if (bInServerSide)
	{
		// Until its hello a peer may make us hold no more than a hello's worth of data.
		Channel.SetReceiveLimits(InDriver->Settings.PreHelloWindowFragments, NetMessage::MaxOptionsBytes + 64);
	}
}

std::string UGameNetConnection::GetEncryptionIdentifier() const
{
	// The server knows the peer holds the key only once a sealed datagram of its opened.
	const bool bProven = Cipher.HasKey() && (bServerSide ? bPeerSealed : true);
	// A client sets its cipher key only after the server's acknowledgement, so holding the key is
	// enough there. Until proven, the identifier reads as empty.
	return bProven ? EncryptionIdentifier : std::string();
}

APlayerController* UGameNetConnection::GetPlayerController() const
{
	return Controller.Get();
}

// Returns false if the message was not queued. One that is too large closes the connection,
// because the peer would otherwise miss part of an ordered stream without knowing.
bool UGameNetConnection::QueueMessage(const std::vector<uint8>& Message)
{
	if (State >= ENetConnectionState::Closing)
	{
		return false;
	}
	if (!Channel.QueueMessage(Message))
	{
		ProtocolError("a message is larger than the limit");
		return false;
	}
	return true;
}

bool UGameNetConnection::QueueMessage(std::vector<uint8>&& Message)
{
	if (State >= ENetConnectionState::Closing)
	{
		return false;
	}
	if (!Channel.QueueMessage(std::move(Message)))
	{
		ProtocolError("a message is larger than the limit");
		return false;
	}
	return true;
}

void UGameNetConnection::Close(const std::string& Reason)
{
	CloseWithFailure(ENetworkFailure::FailureReceived, Reason);
}

// Cuts the link to the transport, after which nothing is sent and later events for the id no
// longer find this connection.
void UGameNetConnection::ForgetTransportId()
{
	if (Driver)
	{
		const auto Entry = Driver->ClientOfTransportId.find(TransportId);
		// An id that by now maps to another connection keeps its entry.
		if (Entry != Driver->ClientOfTransportId.end() && Entry->second == this)
		{
			Driver->ClientOfTransportId.erase(Entry);
		}
	}
	TransportId = InvalidNetConnection;
}

void UGameNetConnection::CloseWithFailure(ENetworkFailure::Type Failure, const std::string& Reason)
{
	BeginClose(Failure, Reason, true);
}

// The common path of every close. With bTellPeer a Close message is queued and the connection
// stays in Closing until TickFlush sees it acknowledged or the linger time is over; without it the
// transport is disconnected and the state is Closed at once. A second call does nothing.
void UGameNetConnection::BeginClose(ENetworkFailure::Type Failure, const std::string& Reason, bool bTellPeer)
{
	if (State >= ENetConnectionState::Closing)
	{
		return;
	}
	// Wiped with sodium_memzero, which the compiler may not optimise away as it could a plain fill
	// before clear.
	sodium_memzero(PreSharedKey.data(), PreSharedKey.size());
	PreSharedKey.clear();
	if (bTellPeer && TransportId != InvalidNetConnection)
	{
		// Collected records go out ahead of the Close, and this must happen while the state still
		// lets QueueMessage accept them.
		FlushPendingBatch();
		FNetWriter Message;
		Message.WriteUInt8(NetMessage::Close);
		Message.WriteUInt8(uint8(Failure));
		Message.WriteString(Reason.substr(0, NetMessage::MaxReasonBytes));
		// Handed to the channel directly: QueueMessage could answer a failure with ProtocolError
		// and enter this method again.
		Channel.QueueMessage(Message.GetBytes());
	}
	CloseFailure = Failure;
	CloseReason = Reason;
	CloseStartedTime = Driver ? Driver->Time : 0.0;
	// Set before the driver is told, because its handlers run game code; if that closes the
	// connection again, the call returns at the top.
	State = bTellPeer ? ENetConnectionState::Closing : ENetConnectionState::Closed;
	if (!bTellPeer && Driver && TransportId != InvalidNetConnection)
	{
		Driver->Transport->Disconnect(TransportId);
	}
	if (Driver)
	{
		Driver->OnConnectionClosed(this);
	}
}

// Closes on data that breaks the protocol. The detail goes to the log only; the peer is told a
// general reason.
void UGameNetConnection::ProtocolError(const std::string& What)
{
	if (State >= ENetConnectionState::Closing)
	{
		return;
	}
	if (ShouldLogLine())
	{
		UE_LOG(LogNet, Warning, "Net: closing connection %s: %s", RemoteAddress, What);
	}
	BeginClose(ENetworkFailure::FailureReceived, "Malformed network data.", true);
	// Nothing more is read from a peer that sent garbage: send the close now and drop it.
	SendDatagrams();
	if (Driver && TransportId != InvalidNetConnection)
	{
		Driver->Transport->Disconnect(TransportId);
	}
	State = ENetConnectionState::Closed;
}

// Closes without lingering: the Close message is sent once, the transport refuses the peer, and
// the id is forgotten so that later events for it reach no connection.
void UGameNetConnection::Drop(ENetworkFailure::Type Failure, const std::string& Reason)
{
	if (State >= ENetConnectionState::Closing)
	{
		return;
	}
	BeginClose(Failure, Reason, true);
	SendDatagrams();
	if (Driver && TransportId != InvalidNetConnection)
	{
		Driver->Transport->Refuse(TransportId);
		ForgetTransportId();
	}
	State = ENetConnectionState::Closed;
}

// Counts one refused call and returns false if that closed the connection. With a log limit of 5,
// the first five calls are logged, the sixth gives a single notice, and the rest stay silent until
// MaxRefusedCalls is exceeded.
bool UGameNetConnection::NoteRefusedCall(const std::string& Line)
{
	const FNetDriverSettings& Settings = Driver->Settings;
	const int32 Count = RefusedCalls.Add(Driver->Time, Settings.RefusedCallWindowSeconds);
	if (Count <= Settings.RefusedCallLogLimit)
	{
		UE_LOG(LogNet, Warning, "%s", Line);
	}
	else if (Count == Settings.RefusedCallLogLimit + 1)
	{
		UE_LOG(LogNet, Warning, "Net: %s keeps sending refused calls; further ones are not logged for a while",
			RemoteAddress);
	}
	if (Count > Settings.MaxRefusedCalls)
	{
		UE_LOG(LogNet, Warning, "Net: closing connection %s: %d refused calls in %.0f s", RemoteAddress, Count,
			Settings.RefusedCallWindowSeconds);
		Drop(ENetworkFailure::FailureReceived, "Too many refused calls.");
		return false;
	}
	return true;
}

// On a server each call counts as a line against the peer's address, so ask only right before
// logging. A client's lines are not limited.
bool UGameNetConnection::ShouldLogLine()
{
	return !bServerSide || !Driver || Driver->AllowConnectionLine(RemoteAddress);
}

std::vector<uint8> UGameNetConnection::TakePendingBatch()
{
	// Sized once, in the room of an acknowledged message, and handed to the channel as it is.
	FNetWriter Message;
	std::vector<uint8>& Bytes = Message.GetMutableBytes();
	// Room for the type byte, at most 10 bytes of variable-length count (a 64-bit value in groups
	// of 7 bits) and the records.
	Bytes = Channel.TakeSpareBuffer(1 + 10 + PendingBatch.Num());
	Bytes.reserve(1 + 10 + PendingBatch.Num());
	Message.WriteUInt8(NetMessage::Replication);
	// The count stands ahead of the records but is known only now, which is why they are gathered
	// in a separate buffer first.
	Message.WriteVarUInt(PendingRecords);
	Message.WriteBytes(PendingBatch.GetBytes().data(), PendingBatch.Num());
	PendingBatch.Reset();
	// The batch keeps its room for the next pass, but not the room of a burst (a join where many
	// stand around the player): a connection would hold that for good.
	if (PendingBatch.GetBytes().capacity() > KeptBatchBytes)
	{
		PendingBatch.GetMutableBytes().shrink_to_fit();
	}
	PendingRecords = 0;
	// Bytes is a reference into the writer, so without the move the whole message would be copied.
	return std::move(Bytes);
}

// Sends the gathered records as one replication message. It has to run before any other message
// that relies on them, such as a remote call on an actor whose spawn is still in the batch.
void UGameNetConnection::FlushPendingBatch()
{
	if (PendingRecords == 0)
	{
		return;
	}
	QueueMessage(TakePendingBatch());
}

// Like FlushPendingBatch, but an oversized message only sets bOutgrewLimit. It does not close the
// connection, which would call into the driver and game code in the middle of a pass. Once the
// flag is set, later batches are not sent either.
void UGameNetConnection::FlushPassBatch()
{
	if (PendingRecords == 0 || bOutgrewLimit)
	{
		return;
	}
	std::vector<uint8> Message = TakePendingBatch();
	if (State < ENetConnectionState::Closing && !Channel.QueueMessage(std::move(Message)))
	{
		bOutgrewLimit = true;
	}
}

void UGameNetConnection::SendDatagrams()
{
	PrepareDatagrams();
	DeliverDatagrams();
}

// Builds and seals what is due without sending it. TickFlush runs this for several connections at
// once, so it may change only this connection's own data.
void UGameNetConnection::PrepareDatagrams()
{
	if (State == ENetConnectionState::Closed || !Driver || TransportId == InvalidNetConnection)
	{
		return;
	}
	// A server with a key keeps sending plain until the client has sealed something. The
	// EncryptionAck must arrive readable, because the client cannot derive the key before it has
	// the nonce inside.
	const bool bSeal = Cipher.HasKey() && (!bServerSide || bPeerSealed);
	const FNetCipher& Sealer = bSeal ? Cipher : PlainCipher();
	// Payloads fill the datagram less the marker, and less the nonce and tag when sealed; each is
	// built behind the room of its marker and nonce and sealed where it lies.
	Channel.SetMaxPayloadBytes(uint32(INetTransport::MaxDatagramBytes - (bSeal ? FNetCipher::Overhead : 1)));
	// Payloads already waiting in the list were sealed when they were built and must not be sealed
	// twice.
	const size_t First = OutgoingCount;
	Channel.BuildPayloads(Driver->Time, OutgoingPayloads, OutgoingCount, Sealer.FrontBytes());
	for (size_t Index = First; Index < OutgoingCount; ++Index)
	{
		Sealer.SealFront(OutgoingPayloads[Index]);
	}
}

void UGameNetConnection::DeliverDatagrams()
{
	// Each datagram's buffer goes on to the transport, which copies it out or keeps it; one it
	// kept is replaced by one it gives back, so the list keeps room for the next send.
	INetTransport& Transport = *Driver->Transport;
	for (size_t Index = 0; Index < OutgoingCount; ++Index)
	{
		std::vector<uint8>& Datagram = OutgoingPayloads[Index];
		// Read before the move, after which the buffer may be empty.
		const size_t Size = Datagram.size();
		if (Transport.Send(TransportId, std::move(Datagram)))
		{
			BytesSent += Size;
			Driver->BytesSent += Size;
		}
		// No capacity left means the transport kept the buffer; otherwise it is reused as it is.
		if (Datagram.capacity() == 0)
		{
			Datagram = Transport.TakeBuffer();
		}
	}
	// Only the count is reset. The buffers behind it stay for the next build, up to
	// KeptDatagramBuffers, so a burst does not hold its memory for good.
	OutgoingCount = 0;
	if (OutgoingPayloads.size() > KeptDatagramBuffers)
	{
		OutgoingPayloads.resize(KeptDatagramBuffers);
	}
}

// For data that must not be changed: a sealed datagram is opened into a separate buffer.
void UGameNetConnection::ReceiveDatagram(const uint8* Data, size_t Size)
{
	ReceiveDatagramFrom(Data, Size, nullptr, EOpened::NotYet);
}

// For a buffer the caller owns: a sealed datagram is opened where it lies, which overwrites Data.
// Opened says whether OpenAhead has already done that.
void UGameNetConnection::ReceiveOwnDatagram(uint8* Data, size_t Size, EOpened Opened)
{
	ReceiveDatagramFrom(Data, Size, Data, Opened);
}

void UGameNetConnection::ReceiveDatagramFrom(const uint8* Data, size_t Size, uint8* Writable, EOpened Opened)
{
	// A connection in Closing still reads datagrams, since the acknowledgement of its Close
	// message arrives in them; its messages are no longer handled.
	if (State == ENetConnectionState::Closed || !Driver)
	{
		return;
	}
	BytesReceived += Size;
	Driver->BytesReceived += Size;
	// Updated before any check, so a datagram that is ignored further down still postpones the
	// timeout.
	LastReceiveTime = Driver->Time;
	if (Size == 0 || Size > INetTransport::MaxDatagramBytes)
	{
		ProtocolError(Printf("a datagram of %u bytes", uint32(Size)));
		return;
	}
	const uint8* Payload = nullptr;
	size_t PayloadSize = 0;
	// While the key is set but the peer has not sealed yet, both kinds are accepted, because plain
	// datagrams may still be on their way. After the first sealed one, only sealed ones are read.
	if (Cipher.HasKey() && (bPeerSealed || FNetCipher::IsSealed(Data, Size)))
	{
		// Once the peer seals, plain datagrams (leftovers from before, or forgeries) only count
		// as signs of life.
		if (!FNetCipher::IsSealed(Data, Size))
		{
			return;
		}
		bool bOpened = false;
		// A worker has already opened this buffer in place, so it cannot be opened again; the
		// payload's position follows from the fixed sizes. A refusal is handled below like any
		// failed opening.
		if (Opened != EOpened::NotYet)
		{
			// Opened where it lies by a worker, with this key.
			bOpened = Opened == EOpened::Opened;
			Payload = Data + FNetCipher::SealedFrontBytes;
			PayloadSize = Size - FNetCipher::Overhead;
		}
		else if (Writable)
		{
			bOpened = Cipher.OpenInPlace(Writable, Size, Payload, PayloadSize, true);
		}
		else
		{
			// Opened payloads are read before any message is handled: one buffer serves every datagram.
			bOpened = Cipher.Open(Data, Size, OpenedPayload, true);
			Payload = OpenedPayload.data();
			PayloadSize = OpenedPayload.size();
		}
		if (!bOpened)
		{
			ProtocolError("a datagram failed authentication");
			return;
		}
		// Reached only when the datagram opened with our key. On a server this proves the peer
		// holds it: from now on the server seals, accepts the login and reports the identifier.
		bPeerSealed = true;
	}
	else if (Data[0] != FNetCipher::PlainMarker)
	{
		ProtocolError("a sealed or unknown datagram before the encryption handshake");
		return;
	}
	else
	{
		// A plain payload is read where it lies.
		Payload = Data + 1;
		PayloadSize = Size - 1;
	}
	// The messages are read where they lie; the list keeps its room (taken out while they are
	// handled, in case one of them leads to another datagram).
	std::vector<FNetReliableChannel::FMessageView> Messages;
	Messages.swap(ReceivedMessages);
	Messages.clear();
	std::string Error;
	if (!Channel.ReceivePayload(Payload, PayloadSize, Messages, Error))
	{
		ProtocolError(Error);
	}
	else
	{
		for (const FNetReliableChannel::FMessageView& Message : Messages)
		{
			// An earlier message of the same datagram may have closed the connection; the rest are
			// then skipped.
			if (State >= ENetConnectionState::Closing)
			{
				break;
			}
			ReceiveMessage(Message.Data, Message.Size);
		}
	}
	Messages.clear();
	ReceivedMessages.swap(Messages);
}

void UGameNetConnection::ReceiveMessage(const std::vector<uint8>& Message)
{
	ReceiveMessage(Message.data(), Message.size());
}

// Reads the type, hands the rest to the handler for this side and checks the outcome in one place.
void UGameNetConnection::ReceiveMessage(const uint8* Data, size_t Size)
{
	if (State >= ENetConnectionState::Closing || !Driver)
	{
		return;
	}
	FNetReader Reader(Data, Size);
	Reader.SetInternNames(!bServerSide);
	const uint8 Type = Reader.ReadUInt8();
	if (Reader.IsError())
	{
		ProtocolError("an empty message");
		return;
	}
	if (bServerSide)
	{
		HandleServerMessage(Type, Reader);
	}
	else
	{
		HandleClientMessage(Type, Reader);
	}
	// Handlers may simply return on a read error, since this check closes the connection for them.
	// It also demands that each message is read to its end, so code that ignores a message has to
	// skip its bytes.
	if (State < ENetConnectionState::Closing && (Reader.IsError() || !Reader.AtEnd()))
	{
		ProtocolError(Printf("message %u is malformed (%s)", uint32(Type),
			Reader.IsError() ? Reader.GetErrorReason() : "trailing bytes"));
	}
}

// The server's side of the protocol. Each message is accepted only in the state it belongs to:
// Hello in Connecting, Login in LoggingIn, Join in Welcomed, calls and moves in Joined.
void UGameNetConnection::HandleServerMessage(uint8 Type, FNetReader& Reader)
{
	UWorld* World = Driver->World;
	switch (Type)
	{
		case NetMessage::Hello:
		{
			const uint16 Version = Reader.ReadUInt16();
			std::string InOptions = Reader.ReadString(NetMessage::MaxOptionsBytes);
			// A client with a key shows that it holds it: its nonce and proof follow the options.
			const bool bProof = !Reader.IsError() && !Reader.AtEnd();
			if (bProof)
			{
				Reader.ReadBytes(ClientNonce.data(), ClientNonce.size());
				Reader.ReadBytes(HelloProof.data(), HelloProof.size());
			}
			if (Reader.IsError() || !Reader.AtEnd())
			{
				return;
			}
			if (State != ENetConnectionState::Connecting)
			{
				ProtocolError("a second hello");
				return;
			}
			if (Version != NetMessage::ProtocolVersion)
			{
				// The side with the lower number is the outdated one: client 4 against server 5
				// gives OutdatedClient, 6 against 5 gives OutdatedServer.
				BeginClose(Version < NetMessage::ProtocolVersion ? ENetworkFailure::OutdatedClient
																 : ENetworkFailure::OutdatedServer,
					"The client's version does not match the server's.", true);
				return;
			}
			Options = std::move(InOptions);
			// The peer has introduced itself, so the tight limits from Init end here.
			Channel.SetReceiveLimits(0, 0);
			if (!FUrlOptions::HasOption(Options, "EncryptionToken"))
			{
				// A client without a token sends its login right behind the hello, so the state
				// has to be ready for it already.
				State = ENetConnectionState::LoggingIn;
				return;
			}
			bExpectEncryption = true;
			// Set before the key is asked for: the answer may come within the call, and
			// OnEncryptionKey ignores it in any other server state.
			State = ENetConnectionState::Encrypting;
			UGameInstance* Instance = Driver->GameInstance;
			if (!bProof)
			{
				// The token alone, as anyone who read it off the wire could send it, is not enough.
				BeginClose(ENetworkFailure::PendingConnectionFailure, NotProvenText, true);
				return;
			}
			if (!Instance)
			{
				BeginClose(
					ENetworkFailure::PendingConnectionFailure, "The server cannot check encryption tokens.", true);
				return;
			}
			// The answer can also come much later, when the connection is gone; the weak pointer
			// then gives null and nothing happens.
			TWeakObjectPtr<UGameNetConnection> Weak(this);
			Instance->ReceivedNetworkEncryptionToken(FUrlOptions::ParseOption(Options, "EncryptionToken"),
				[Weak](const FEncryptionKeyResponse& Response)
				{
					if (UGameNetConnection* Connection = Weak.Get())
					{
						Connection->OnEncryptionKey(Response);
					}
				});
			return;
		}
		case NetMessage::Login:
		{
			// If the hello named a token, the login counts only once the peer has sent a sealed
			// datagram.
			if (State != ENetConnectionState::LoggingIn || (bExpectEncryption && !bPeerSealed))
			{
				ProtocolError("a login out of turn");
				return;
			}
			AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
			if (!GameMode)
			{
				BeginClose(ENetworkFailure::PendingConnectionFailure, "The server is not accepting players.", true);
				return;
			}
			// Also set before the call, as the answer may come at once. A second login meanwhile
			// is out of turn.
			State = ENetConnectionState::Admitting;
			TWeakObjectPtr<UGameNetConnection> Weak(this);
			GameMode->PreLoginAsync(Options, RemoteAddress, std::string(),
				[Weak](const std::string& Error)
				{
					if (UGameNetConnection* Connection = Weak.Get())
					{
						Connection->OnPreLoginComplete(Error);
					}
				});
			return;
		}
		case NetMessage::Join:
		{
			if (State != ENetConnectionState::Welcomed)
			{
				ProtocolError("a join out of turn");
				return;
			}
			// Set before PostLogin, because SendRemoteCall drops calls to a connection that is not
			// Joined, and game code may make some there.
			State = ENetConnectionState::Joined;
			APlayerController* PlayerController = Controller.Get();
			AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
			if (ShouldLogLine())
			{
				UE_LOG(LogNet, Display, "Net: %s joined", RemoteAddress);
			}
			// The controller may have been destroyed between the login and the join.
			if (PlayerController && GameMode)
			{
				GameMode->PostLogin(PlayerController);
			}
			return;
		}
		case NetMessage::ServerCall:
		case NetMessage::ServerMove:
		{
			if (State != ENetConnectionState::Joined)
			{
				ProtocolError("a game message before the join");
				return;
			}
			std::string Error;
			if (Type == NetMessage::ServerCall)
			{
				Driver->ServerReceiveRemoteCall(this, Reader, Error);
			}
			else
			{
				Driver->ServerReceiveMove(this, Reader, Error);
			}
			// Only errors the driver put into words are handled here; a plain read error is left
			// to ReceiveMessage.
			if (!Error.empty())
			{
				ProtocolError(Error);
			}
			return;
		}
		case NetMessage::Ping:
		{
			const double ClientTime = Reader.ReadDouble();
			const float Rtt = Reader.ReadFloat();
			if (Reader.IsError() || State == ENetConnectionState::Connecting)
			{
				return;
			}
			// The client reports its own measurement, so it is checked before use: NaN and
			// infinity are ignored, and the rest is held between 0.01 and 5 seconds.
			if (std::isfinite(Rtt))
			{
				RoundTripSeconds = std::clamp(double(Rtt), 0.01, 5.0);
				// Resends wait one and a half round trips plus 50 ms, within 0.1 to 1 second: a
				// round trip of 0.1 gives 0.2, one of 0.02 gives 0.08 and is raised to 0.1.
				Channel.SetResendSeconds(std::clamp(RoundTripSeconds * 1.5 + 0.05, 0.1, 1.0));
			}
			FNetWriter Pong;
			Pong.WriteUInt8(NetMessage::Pong);
			// The client's own time goes back unchanged, so it can measure the round trip with one
			// clock.
			Pong.WriteDouble(ClientTime);
			Pong.WriteDouble(World ? World->GetTimeSeconds() : 0.0);
			QueueMessage(Pong.GetBytes());
			return;
		}
		case NetMessage::Close:
		{
			// The peer's failure code is read only to get past it; a client that leaves counts as
			// ConnectionLost here.
			Reader.ReadUInt8();
			const std::string Reason = Reader.ReadString(NetMessage::MaxReasonBytes);
			if (Reader.IsError() || !Reader.AtEnd())
			{
				return;
			}
			if (ShouldLogLine())
			{
				UE_LOG(LogNet, Display, "Net: %s closed the connection", RemoteAddress);
			}
			// No Close goes back, since the peer is already leaving.
			BeginClose(ENetworkFailure::ConnectionLost, Reason, false);
			return;
		}
		default:
			ProtocolError(Printf("unexpected message %u", uint32(Type)));
			return;
	}
}

// The client's side of the protocol. Acknowledgement and welcome are each accepted in one state;
// game messages need the Joined state and a world, both set by SetClientWorld.
void UGameNetConnection::HandleClientMessage(uint8 Type, FNetReader& Reader)
{
	switch (Type)
	{
		case NetMessage::EncryptionAck:
		{
			FNetCipher::FHandshakeNonce ServerNonce{};
			Reader.ReadBytes(ServerNonce.data(), ServerNonce.size());
			if (Reader.IsError() || !Reader.AtEnd())
			{
				return;
			}
			// The shared key must still be held: it is wiped after the first acknowledgement, so a
			// second one is out of turn.
			if (State != ENetConnectionState::Encrypting || !bExpectEncryption || PreSharedKey.empty())
			{
				ProtocolError("an encryption acknowledgement out of turn");
				return;
			}
			// This connection's key, which no other connection with the same ticket shares.
			if (!Cipher.SetKey(PreSharedKey, EncryptionIdentifier, ConnectionSalt(ServerNonce)))
			{
				BeginClose(ENetworkFailure::PendingConnectionFailure, "The encryption key is too short.", true);
				return;
			}
			sodium_memzero(PreSharedKey.data(), PreSharedKey.size());
			PreSharedKey.clear();
			// Follows SetKey, so the login leaves sealed, which the server insists on for a
			// connection with a token.
			SendLogin();
			return;
		}
		case NetMessage::Welcome:
		{
			std::string MapName = Reader.ReadString(256);
			const double ServerTime = Reader.ReadDouble();
			if (Reader.IsError() || !Reader.AtEnd())
			{
				return;
			}
			if (State != ENetConnectionState::LoggingIn)
			{
				ProtocolError("a welcome out of turn");
				return;
			}
			// Set before OnWelcomed, whose handler may call SetClientWorld directly; that does
			// nothing in any other state.
			State = ENetConnectionState::Welcomed;
			Driver->WelcomeServerTime = ServerTime;
			// The pair of server and local time lets SetClientWorld work out the server's clock
			// after a map load of any length.
			Driver->WelcomeLocalTime = Driver->Time;
			UE_LOG(LogNet, Display, "Net: welcomed by %s to %s", RemoteAddress, MapName);
			if (Driver->OnWelcomed)
			{
				Driver->OnWelcomed(Driver, MapName);
			}
			return;
		}
		case NetMessage::Replication:
		case NetMessage::ClientCall:
		case NetMessage::MoveCorrection:
		{
			if (State != ENetConnectionState::Joined || !Driver->World)
			{
				ProtocolError("a game message before the join");
				return;
			}
			std::string Error;
			if (Type == NetMessage::Replication)
			{
				Driver->ClientReceiveReplication(Reader, Error);
			}
			else if (Type == NetMessage::ClientCall)
			{
				Driver->ClientReceiveRemoteCall(Reader, Error);
			}
			else
			{
				Driver->ClientReceiveCorrection(Reader, Error);
			}
			if (!Error.empty())
			{
				ProtocolError(Error);
			}
			return;
		}
		case NetMessage::Pong:
		{
			const double SentAt = Reader.ReadDouble();
			const double ServerTime = Reader.ReadDouble();
			if (Reader.IsError() || !std::isfinite(SentAt) || !std::isfinite(ServerTime))
			{
				return;
			}
			const double Sample = std::clamp(Driver->Time - SentAt, 0.0, 5.0);
			// The first sample is taken whole; later ones count for a fifth, so 0.10 followed by a
			// sample of 0.20 gives 0.12.
			RoundTripSeconds = bHasRoundTrip ? RoundTripSeconds * 0.8 + Sample * 0.2 : Sample;
			bHasRoundTrip = true;
			Channel.SetResendSeconds(std::clamp(RoundTripSeconds * 1.5 + 0.05, 0.1, 1.0));
			if (Driver->World && State == ENetConnectionState::Joined)
			{
				// The server read its clock about half a round trip ago: 50.0 with a sample of 0.1
				// is taken as 50.05.
				Driver->ClientApplyServerTime(ServerTime + Sample * 0.5);
			}
			return;
		}
		case NetMessage::Close:
		{
			const uint8 Failure = Reader.ReadUInt8();
			const std::string Reason = Reader.ReadString(NetMessage::MaxReasonBytes);
			if (Reader.IsError() || !Reader.AtEnd())
			{
				return;
			}
			UE_LOG(LogNet, Display, "Net: the server closed the connection: %s", QuoteForLog(Reason));
			BeginClose(IsValidFailure(Failure) ? ENetworkFailure::Type(Failure) : ENetworkFailure::FailureReceived,
				Reason, false);
			return;
		}
		default:
			ProtocolError(Printf("unexpected message %u", uint32(Type)));
			return;
	}
}

// Takes the game's answer to the key request on both sides. A client keeps the key, makes its
// proof and sends its hello; a server checks the proof in the hello and answers with its nonce.
// Anything that fails falls through to the close at the end.
void UGameNetConnection::OnEncryptionKey(const FEncryptionKeyResponse& Response)
{
	// A client asks while its transport still connects.
	if (State != ENetConnectionState::Encrypting && (bServerSide || State != ENetConnectionState::Connecting))
	{
		return;
	}
	const FEncryptionData& Data = Response.EncryptionData;
	const bool bAnswered = Response.Response == EEncryptionResponse::Success;
	std::string Reason;
	if (!bAnswered)
	{
		Reason = Response.ErrorMsg.empty() ? std::string("The encryption handshake failed.") : Response.ErrorMsg;
	}
	else if (Data.Key.size() < FNetCipher::MinKeyBytes)
	{
		Reason = "The encryption key is too short.";
	}
	else if (!bServerSide)
	{
		// The hello shows the server that we hold the key, without the key; it goes as soon as the
		// transport is connected.
		PreSharedKey = Data.Key;
		EncryptionIdentifier = Data.Identifier;
		ClientNonce = FNetCipher::MakeHandshakeNonce();
		// The proof covers the nonce and the options, so these must not change between here and
		// SendHello.
		FNetCipher::MakeProof(PreSharedKey, EncryptionIdentifier, ClientNonce, Options, HelloProof);
		// If the transport is not connected yet, PollTransport sends the hello when it is, as
		// PreSharedKey is then no longer empty.
		if (State == ENetConnectionState::Encrypting)
		{
			SendHello(true);
		}
		return;
	}
	else if (!FNetCipher::CheckProof(Data.Key, Data.Identifier, ClientNonce, Options, HelloProof))
	{
		// A hello copied from another connection or made without the key.
		Reason = NotProvenText;
	}
	else
	{
		const FNetCipher::FHandshakeNonce ServerNonce = FNetCipher::MakeHandshakeNonce();
		// The key is ready for opening sealed datagrams now, but the acknowledgement queued below
		// still leaves plain, because the peer has sealed nothing yet.
		Cipher.SetKey(Data.Key, Data.Identifier, ConnectionSalt(ServerNonce));
		EncryptionIdentifier = Data.Identifier;
		FNetWriter Ack;
		Ack.WriteUInt8(NetMessage::EncryptionAck);
		Ack.WriteBytes(ServerNonce.data(), ServerNonce.size());
		QueueMessage(Ack.GetBytes());
		// Only now does a Login message count as in turn.
		State = ENetConnectionState::LoggingIn;
		return;
	}
	if (ShouldLogLine())
	{
		UE_LOG(LogNet, Warning, "Net: encryption handshake with %s failed: %s", RemoteAddress, Reason);
	}
	BeginClose(ENetworkFailure::PendingConnectionFailure, Reason, true);
}

// Joins the client's nonce and the server's, in that order. Both sides have to build it alike, or
// they derive different keys and nothing opens.
std::vector<uint8> UGameNetConnection::ConnectionSalt(const FNetCipher::FHandshakeNonce& ServerNonce) const
{
	std::vector<uint8> Salt(ClientNonce.begin(), ClientNonce.end());
	Salt.insert(Salt.end(), ServerNonce.begin(), ServerNonce.end());
	return Salt;
}

// The fields and their order must match what the server reads for Hello; bytes after the options
// are taken there as nonce and proof.
void UGameNetConnection::SendHello(bool bWithProof)
{
	FNetWriter Hello;
	Hello.WriteUInt8(NetMessage::Hello);
	Hello.WriteUInt16(NetMessage::ProtocolVersion);
	Hello.WriteString(Options);
	if (bWithProof)
	{
		Hello.WriteBytes(ClientNonce.data(), ClientNonce.size());
		Hello.WriteBytes(HelloProof.data(), HelloProof.size());
	}
	QueueMessage(Hello.GetBytes());
}

// Asks the game for the key of the client's token. The answer goes to OnEncryptionKey and may come
// during the call or after the connection is gone.
void UGameNetConnection::AskForKey()
{
	UGameInstance* Instance = Driver->GameInstance;
	if (!Instance)
	{
		BeginClose(ENetworkFailure::PendingConnectionFailure, "No encryption key.", true);
		return;
	}
	TWeakObjectPtr<UGameNetConnection> Weak(this);
	Instance->ReceivedNetworkEncryptionAck(
		[Weak](const FEncryptionKeyResponse& Response)
		{
			if (UGameNetConnection* Connection = Weak.Get())
			{
				Connection->OnEncryptionKey(Response);
			}
		});
}

// Carries no data, since the options went with the hello. Without encryption it directly follows
// the hello; otherwise it waits for the server's acknowledgement.
void UGameNetConnection::SendLogin()
{
	FNetWriter Login;
	Login.WriteUInt8(NetMessage::Login);
	QueueMessage(Login.GetBytes());
	State = ENetConnectionState::LoggingIn;
}

// Continues the login when the game mode has decided. An empty Error means admitted; then the
// controller is created and the client told which map to load.
void UGameNetConnection::OnPreLoginComplete(const std::string& Error)
{
	// The connection may have closed while the game mode was deciding.
	if (State != ENetConnectionState::Admitting || !Driver)
	{
		return;
	}
	if (!Error.empty())
	{
		if (ShouldLogLine())
		{
			UE_LOG(LogNet, Display, "Net: %s was refused: %s", RemoteAddress, Error);
		}
		BeginClose(ENetworkFailure::PendingConnectionFailure, Error, true);
		return;
	}
	// Looked up again, because the world may have changed during the wait.
	UWorld* World = Driver->World;
	AGameModeBase* GameMode = World ? World->GetAuthGameMode() : nullptr;
	std::string LoginError;
	APlayerController* PlayerController = GameMode
		? GameMode->Login(this, ROLE_AutonomousProxy, std::string(), Options, std::string(), LoginError)
		: nullptr;
	if (!PlayerController)
	{
		if (LoginError.empty())
		{
			LoginError = "Login failed.";
		}
		if (ShouldLogLine())
		{
			UE_LOG(LogNet, Display, "Net: %s was refused: %s", RemoteAddress, LoginError);
		}
		BeginClose(ENetworkFailure::PendingConnectionFailure, LoginError, true);
		return;
	}
	// Connection and controller now point at each other. GetOwningConnection relies on the
	// controller's Player to decide who may call functions on an actor.
	Controller = PlayerController;
	PlayerController->Player = this;
	this->PlayerController = PlayerController;
	FNetWriter Welcome;
	Welcome.WriteUInt8(NetMessage::Welcome);
	Welcome.WriteString(World->GetName());
	Welcome.WriteDouble(World->GetTimeSeconds());
	QueueMessage(Welcome.GetBytes());
	// From here on the limit on the initial connect no longer applies, so a client may load its
	// map for as long as it keeps sending.
	State = ENetConnectionState::Welcomed;
	if (ShouldLogLine())
	{
		UE_LOG(LogNet, Display, "Net: %s logged in", RemoteAddress);
	}
}

// ---------------------------------------------------------------------------------------------
// Driver

UGameNetDriver::~UGameNetDriver() = default;

void UGameNetDriver::InitCommon(const FNetDriverSettings& InSettings, std::unique_ptr<INetTransport> InTransport)
{
	Settings = InSettings;
	Transport = std::move(InTransport);
}

// Returns null if the port cannot be opened. The world is changed only after listening has
// succeeded, so a failure leaves it as it was.
UGameNetDriver* UGameNetDriver::CreateServer(
	UWorld* World, std::unique_ptr<INetTransport> Transport, uint16 Port, const FNetDriverSettings& Settings)
{
	if (!World || !Transport)
	{
		return nullptr;
	}
	UGameNetDriver* Driver = NewObject<UGameNetDriver>(World);
	Driver->InitCommon(Settings, std::move(Transport));
	Driver->bServer = true;
	if (!Driver->Transport->Listen(Port))
	{
		UE_LOG(LogNet, Error, "Net: cannot listen on port %d", int32(Port));
		Driver->MarkAsGarbage();
		return nullptr;
	}
	Driver->World = World;
	Driver->GameInstance = World->GetGameInstance();
	// Only a standalone world becomes a listen server; a world with another mode keeps it.
	if (World->GetNetMode() == NM_Standalone)
	{
		World->SetNetMode(NM_ListenServer);
	}
	World->SetNetDriver(Driver);
	Driver->Hook = std::make_shared<FWorldHook>();
	Driver->Hook->Driver = Driver;
	Driver->Hook->World = World;
	World->AddObserver(Driver->Hook);
	UE_LOG(LogNet, Display, "Net: listening on port %d", int32(Driver->Transport->GetListenPort()));
	return Driver;
}

// Returns while the connection is still being made. The outcome arrives later through OnWelcomed
// or OnConnectionFailed, so the owner has to keep ticking the driver.
UGameNetDriver* UGameNetDriver::CreateClient(UGameInstance* GameInstance, std::unique_ptr<INetTransport> Transport,
	const std::string& Host, uint16 Port, const std::string& Options, const FNetDriverSettings& Settings)
{
	if (!Transport)
	{
		return nullptr;
	}
	UGameNetDriver* Driver = NewObject<UGameNetDriver>(GameInstance);
	Driver->InitCommon(Settings, std::move(Transport));
	Driver->bServer = false;
	Driver->GameInstance = GameInstance;
	const FNetConnectionId Id = Driver->Transport->Connect(Host, Port);
	if (Id == InvalidNetConnection)
	{
		Driver->MarkAsGarbage();
		return nullptr;
	}
	UGameNetConnection* Connection = NewObject<UGameNetConnection>(Driver);
	Connection->Init(Driver, Id, false);
	// Replaces the address Init took from the transport with the host as the caller gave it.
	Connection->RemoteAddress = Host + ":" + std::to_string(Port);
	Connection->Options = Options;
	Connection->bExpectEncryption = FUrlOptions::HasOption(Options, "EncryptionToken");
	Driver->ServerConnection = Connection;
	return Driver;
}

uint16 UGameNetDriver::GetListenPort() const
{
	return Transport ? Transport->GetListenPort() : 0;
}

UGameNetConnection* UGameNetDriver::FindConnection(FNetConnectionId Id) const
{
	if (ServerConnection && ServerConnection->TransportId == Id)
	{
		return ServerConnection;
	}
	const auto Entry = ClientOfTransportId.find(Id);
	return Entry != ClientOfTransportId.end() ? Entry->second : nullptr;
}

// Handles the transport's events in the order they came. Sealed datagrams may have been opened by
// OpenAhead beforehand, but their messages are handled here, one after another.
void UGameNetDriver::PollTransport()
{
	if (!Transport)
	{
		return;
	}
	// The event list keeps its room from one poll to the next.
	std::vector<FNetTransportEvent> Events;
	Events.swap(PolledEvents);
	Transport->Poll(Events);
	OpenAhead(Events);
	for (size_t Index = 0; Index < Events.size(); ++Index)
	{
		FNetTransportEvent& Event = Events[Index];
		UGameNetConnection* Connection = FindConnection(Event.Connection);
		switch (Event.Type)
		{
			case FNetTransportEvent::EType::Connected:
				if (bServer && !Connection && !bShutDown && AdmitNewPeer(Event.Connection))
				{
					Connection = NewObject<UGameNetConnection>(this);
					Connection->Init(this, Event.Connection, true);
					// Spreads the connections over four offsets: ids 4, 5, 6 and 7 get 0, 1, 2 and
					// 3.
					Connection->SweepOffset = Event.Connection & 3;
					ClientConnections.push_back(Connection);
					ClientOfTransportId[Event.Connection] = Connection;
					if (Connection->ShouldLogLine())
					{
						UE_LOG(LogNet, Log, "Net: connection from %s", Connection->RemoteAddress);
					}
				}
				else if (!bServer && Connection == ServerConnection && Connection &&
					Connection->State == ENetConnectionState::Connecting)
				{
					// Waiting for the transport should not count as silence from the server.
					Connection->LastReceiveTime = Time;
					if (Connection->bExpectEncryption)
					{
						// The hello proves that we hold the ticket's key: it waits for the key.
						Connection->State = ENetConnectionState::Encrypting;
						if (!Connection->PreSharedKey.empty())
						{
							Connection->SendHello(true);
						}
					}
					else
					{
						// With no key to agree on, hello and login go together and save a round
						// trip.
						Connection->SendHello(false);
						Connection->SendLogin();
					}
				}
				else if (bServer && (bShutDown || !Connection))
				{
					// Reached when AdmitNewPeer said no or the driver is shutting down; no
					// connection object is made for the peer.
					Transport->Refuse(Event.Connection);
				}
				break;
			case FNetTransportEvent::EType::Disconnected:
				if (Connection && Connection->State < ENetConnectionState::Closing)
				{
					const bool bNeverConnected = !bServer && Connection->State == ENetConnectionState::Connecting;
					// Forgotten first, so that BeginClose does not ask the transport to disconnect
					// an id that is already gone.
					Connection->ForgetTransportId();
					Connection->BeginClose(
						bNeverConnected ? ENetworkFailure::PendingConnectionFailure : ENetworkFailure::ConnectionLost,
						bNeverConnected ? "Could not connect to the server." : "The connection was lost.", false);
				}
				else if (Connection)
				{
					Connection->ForgetTransportId();
					// It was only waiting for its Close to be acknowledged, which can no longer
					// happen.
					Connection->State = ENetConnectionState::Closed;
				}
				break;
			case FNetTransportEvent::EType::Received:
				if (Connection)
				{
					// OpenedAhead is empty when nothing was opened in advance; the connection then
					// opens the datagram itself.
					Connection->ReceiveOwnDatagram(Event.Data.data(), Event.Data.size(),
						Index < OpenedAhead.size() ? OpenedAhead[Index] : UGameNetConnection::EOpened::NotYet);
				}
				break;
		}
	}
	// The datagrams' buffers go back to the transport for the next ones.
	Transport->Recycle(Events);
	OpenedAhead.clear();
	PolledEvents.swap(Events);
}

// Opens sealed datagrams on several threads before PollTransport handles them. The results stand
// in OpenedAhead under the index of their event; an empty list means that nothing was opened.
void UGameNetDriver::OpenAhead(std::vector<FNetTransportEvent>& Events)
{
	OpenedAhead.clear();
	const int32 Threads = bServer ? ReplicationThreads(ClientConnections.size()) : 1;
	if (Threads <= 1)
	{
		return;
	}
	// Only datagrams that are sure to be opened with the key their connection holds now: of
	// connections whose peer already seals, whose transport id no earlier event of this poll
	// connected or let go of.
	OpenAheadItems.clear();
	TouchedIds.clear();
	for (size_t Index = 0; Index < Events.size(); ++Index)
	{
		const FNetTransportEvent& Event = Events[Index];
		if (Event.Type != FNetTransportEvent::EType::Received)
		{
			// A connect or disconnect earlier in the list can change which connection the id
			// stands for, so later datagrams of that id are left to the normal path.
			TouchedIds.push_back(Event.Connection);
			continue;
		}
		const size_t Size = Event.Data.size();
		if (Size < FNetCipher::Overhead || Size > INetTransport::MaxDatagramBytes ||
			!FNetCipher::IsSealed(Event.Data.data(), Size) ||
			std::find(TouchedIds.begin(), TouchedIds.end(), Event.Connection) != TouchedIds.end())
		{
			continue;
		}
		UGameNetConnection* Connection = FindConnection(Event.Connection);
		if (Connection && Connection->CanOpenAhead())
		{
			OpenAheadItems.push_back({Index, Connection});
		}
	}
	constexpr size_t PerItem = 16;
	// Rounds up to groups of 16: 16 datagrams make one group, which is not worth the threads, and
	// 17 make two.
	const size_t Items = (OpenAheadItems.size() + PerItem - 1) / PerItem;
	if (Items < 2)
	{
		return;
	}
	OpenedAhead.assign(Events.size(), UGameNetConnection::EOpened::NotYet);
	// Each worker writes only the results and buffers of its own events. Datagrams of one
	// connection can fall to different workers, so opening must not change the cipher.
	ParallelFor(int32(Items), Threads,
		[this, &Events](int32 Item, int32)
		{
			const size_t Last = std::min(size_t(Item + 1) * PerItem, OpenAheadItems.size());
			for (size_t At = size_t(Item) * PerItem; At < Last; ++At)
			{
				const auto [Index, Connection] = OpenAheadItems[At];
				std::vector<uint8>& Data = Events[Index].Data;
				const uint8* Payload = nullptr;
				size_t PayloadSize = 0;
				OpenedAhead[Index] =
					Connection->Cipher.OpenInPlace(Data.data(), Data.size(), Payload, PayloadSize, true)
					? UGameNetConnection::EOpened::Opened
					: UGameNetConnection::EOpened::Refused;
			}
		});
}

void UGameNetDriver::TickDispatch(float DeltaSeconds)
{
	// A negative step does not turn the clock back; timeouts and log windows are all measured
	// against Time.
	Time += double(std::max(DeltaSeconds, 0.0f));
	for (UGameNetConnection* Connection : ClientConnections)
	{
		// The budget grows with real time and is capped, so a quiet client saves up one second at
		// most.
		Connection->MoveTimeBudget = std::min(Connection->MoveTimeBudget + double(DeltaSeconds), 1.0);
	}
	// A client fetches its ticket's key while the transport connects (not inside CreateClient, so
	// that an answer given at once reaches the owner's failure handler).
	if (ServerConnection && ServerConnection->bExpectEncryption && !ServerConnection->bAskedForKey &&
		ServerConnection->State < ENetConnectionState::Closing)
	{
		// Set before asking, so the key is requested once even if the answer comes within the
		// call.
		ServerConnection->bAskedForKey = true;
		ServerConnection->AskForKey();
	}
	PollTransport();
}

// Queues this frame's game data, then checks, builds, seals and sends for each connection. It also
// ends connections that have finished closing, so it has to keep running after Shutdown.
void UGameNetDriver::TickFlush(float DeltaSeconds)
{
	if (bServer)
	{
		if (World && !bShutDown)
		{
			ServerCheckTeleports();
			ServerReplicate();
		}
	}
	else if (UGameNetConnection* Connection = ServerConnection)
	{
		if (Connection->State == ENetConnectionState::Joined && World)
		{
			ClientSendMove(DeltaSeconds);
			ClientExtrapolate(DeltaSeconds);
		}
		// Pings start after Connecting, as a server ignores them before the hello. They also keep
		// the connection alive while the client loads its map.
		if (Connection->State >= ENetConnectionState::Encrypting && Connection->State < ENetConnectionState::Closing &&
			Time >= Connection->NextPingTime)
		{
			FNetWriter Ping;
			Ping.WriteUInt8(NetMessage::Ping);
			Ping.WriteDouble(Time);
			Ping.WriteFloat(float(Connection->RoundTripSeconds));
			Connection->QueueMessage(Ping.GetBytes());
			Connection->NextPingTime = Time + Settings.KeepAliveSeconds;
		}
	}

	// A copy, because closing a connection runs game code, and so that the client's single
	// connection goes through the same loop.
	std::vector<UGameNetConnection*> Connections = ClientConnections;
	if (ServerConnection)
	{
		Connections.push_back(ServerConnection);
	}
	// Sealing is most of what sending costs. The connections up to the first one to be closed
	// (which can run game code that queues messages to the later ones) have their datagrams built
	// and sealed on several threads first; all are sent in the same order as one by one.
	const int32 Threads = bServer ? ReplicationThreads(Connections.size()) : 1;
	size_t Prepared = 0;
	if (Threads > 1)
	{
		// Stops at the first connection with a problem. That one and the rest are checked again in
		// turn below, after earlier closes have had their effect.
		while (Prepared < Connections.size() && CheckConnection(Connections[Prepared]) == EConnectionCheck::Fine)
		{
			++Prepared;
		}
		ParallelFor(int32(Prepared), ReplicationThreads(Prepared),
			[&Connections](int32 Index, int32) { Connections[size_t(Index)]->PrepareDatagrams(); });
	}
	for (size_t Index = 0; Index < Connections.size(); ++Index)
	{
		UGameNetConnection* Connection = Connections[Index];
		const bool bPrepared = Index < Prepared;
		switch (bPrepared ? EConnectionCheck::Fine : CheckConnection(Connection))
		{
			case EConnectionCheck::Fine:
				break;
			case EConnectionCheck::NoHello:
				LogRefusal(Printf("Net: dropping %s: no hello in time", Connection->RemoteAddress));
				Connection->Drop(ENetworkFailure::ConnectionTimeout, "The connection timed out.");
				break;
			case EConnectionCheck::TimedOut:
				if (Connection->ShouldLogLine())
				{
					UE_LOG(LogNet, Warning, "Net: connection %s timed out", Connection->RemoteAddress);
				}
				// The Close message queued here goes out with this connection's datagrams just
				// below.
				Connection->BeginClose(ENetworkFailure::ConnectionTimeout, "The connection timed out.", true);
				break;
			case EConnectionCheck::NotConnected:
				if (Connection->ShouldLogLine())
				{
					UE_LOG(LogNet, Warning, "Net: connection %s did not finish connecting", Connection->RemoteAddress);
				}
				Connection->BeginClose(ENetworkFailure::ConnectionTimeout, "The server did not answer in time.", true);
				break;
			case EConnectionCheck::Backlogged:
				if (Connection->ShouldLogLine())
				{
					UE_LOG(LogNet, Warning, "Net: connection %s cannot keep up", Connection->RemoteAddress);
				}
				Connection->BeginClose(ENetworkFailure::ConnectionLost, "The connection cannot keep up.", true);
				break;
		}
		if (!bPrepared)
		{
			Connection->PrepareDatagrams();
		}
		Connection->DeliverDatagrams();
		// A closing connection ends when the peer has acknowledged everything, or after the linger
		// time if it no longer answers.
		if (Connection->State == ENetConnectionState::Closing &&
			(!Connection->Channel.HasUnacknowledged() ||
				Time - Connection->CloseStartedTime > Settings.CloseLingerSeconds))
		{
			if (Connection->TransportId != InvalidNetConnection)
			{
				Transport->Disconnect(Connection->TransportId);
			}
			Connection->State = ENetConnectionState::Closed;
		}
	}
	if (Transport)
	{
		Transport->Flush();
	}
	RemoveClosedConnections();
}

// Only judges the connection and changes nothing, so it can be asked ahead of the sending loop. A
// connection already closing counts as Fine, because TickFlush ends it by its own rule.
UGameNetDriver::EConnectionCheck UGameNetDriver::CheckConnection(const UGameNetConnection* Connection) const
{
	if (Connection->State >= ENetConnectionState::Closing)
	{
		return EConnectionCheck::Fine;
	}
	// Tested ahead of the general timeout, so a peer without a hello is dropped without lingering
	// and logged under the limit for strangers.
	if (bServer && Connection->State == ENetConnectionState::Connecting &&
		Time - Connection->CreatedTime > Settings.HelloTimeoutSeconds)
	{
		return EConnectionCheck::NoHello;
	}
	if (Time - Connection->LastReceiveTime > Settings.ConnectionTimeoutSeconds)
	{
		return EConnectionCheck::TimedOut;
	}
	if (Connection->State < ENetConnectionState::Welcomed &&
		Time - Connection->CreatedTime > Settings.InitialConnectTimeoutSeconds)
	{
		return EConnectionCheck::NotConnected;
	}
	// Each waiting fragment is counted as 1024 bytes, so 2000 of them stand for 2,048,000. The
	// product is 64-bit and does not overflow.
	if (bServer && Connection->Channel.NumUnacknowledgedFragments() * 1024ull > Settings.HardBacklogBytes)
	{
		return EConnectionCheck::Backlogged;
	}
	return EConnectionCheck::Fine;
}

// Allows 20 lines in a window of 10 seconds for all addresses together; the 21st gives one notice
// and the rest are silent.
void UGameNetDriver::LogRefusal(const std::string& Line)
{
	// A flood of strangers must not flood the log as well.
	constexpr int32 MaxLines = 20;
	const int32 Count = RefusalLogs.Add(Time, 10.0);
	if (Count <= MaxLines)
	{
		UE_LOG(LogNet, Warning, "%s", Line);
	}
	else if (Count == MaxLines + 1)
	{
		UE_LOG(LogNet, Warning, "Net: more peers are turned away; not logged for a while");
	}
}

// Counts one line for the host and says whether it may be written. The port is left out, so
// reconnecting from a new port does not start a new allowance.
bool UGameNetDriver::AllowConnectionLine(const std::string& Address)
{
	const double Window = Settings.ConnectionLogWindowSeconds;
	// Once per window the expired entries go, so the map does not keep every address that ever
	// connected.
	if (Time - LinesPrunedAt >= Window)
	{
		for (auto It = LinesByAddress.begin(); It != LinesByAddress.end();)
		{
			It = Time - It->second.WindowStart >= Window ? LinesByAddress.erase(It) : std::next(It);
		}
		LinesPrunedAt = Time;
	}
	const int32 Count = LinesByAddress[HostOf(Address)].Add(Time, Window);
	// Exactly one past the limit, so the notice appears once per window.
	if (Count == Settings.ConnectionLogLimit + 1)
	{
		UE_LOG(LogNet, Warning, "Net: further lines about connections from %s are not logged for a while",
			HostOf(Address));
	}
	return Count <= Settings.ConnectionLogLimit;
}

// Decides whether a newly connected peer gets a connection object. It limits the attempts per host
// and the connections not yet logged in, per host and in total.
bool UGameNetDriver::AdmitNewPeer(FNetConnectionId Id)
{
	const std::string Address = Transport->GetRemoteAddress(Id);
	const std::string Host = HostOf(Address);
	if (Time - AttemptsPrunedAt >= Settings.ConnectionAttemptWindowSeconds)
	{
		for (auto It = AttemptsByAddress.begin(); It != AttemptsByAddress.end();)
		{
			It = Time - It->second.WindowStart >= Settings.ConnectionAttemptWindowSeconds ? AttemptsByAddress.erase(It)
																						  : std::next(It);
		}
		AttemptsPrunedAt = Time;
	}
	// Each attempt is counted, also the ones turned away, so a host that keeps trying stays out
	// until its window ends.
	if (AttemptsByAddress[Host].Add(Time, Settings.ConnectionAttemptWindowSeconds) >
		Settings.MaxConnectionAttemptsPerAddress)
	{
		LogRefusal(Printf("Net: turned away %s: too many connection attempts", Address));
		return false;
	}
	// One pass counts the connections before Welcomed, in total and from this host, and finds the
	// oldest that has not said hello.
	int32 Pending = 0;
	int32 PendingOfHost = 0;
	UGameNetConnection* Silent = nullptr;
	for (UGameNetConnection* Connection : ClientConnections)
	{
		if (Connection->State < ENetConnectionState::Welcomed)
		{
			++Pending;
			PendingOfHost += HostOf(Connection->RemoteAddress) == Host ? 1 : 0;
			if (Connection->State == ENetConnectionState::Connecting &&
				(!Silent || Connection->CreatedTime < Silent->CreatedTime))
			{
				Silent = Connection;
			}
		}
	}
	// The limit per host is firm. The total limit refuses the newcomer only if every waiting
	// connection has said hello; otherwise the oldest silent one is dropped below.
	if (PendingOfHost >= Settings.MaxPendingConnectionsPerAddress ||
		(Pending >= Settings.MaxPendingConnections && !Silent))
	{
		LogRefusal(Printf("Net: turned away %s: too many connections waiting to log in", Address));
		return false;
	}
	if (Pending >= Settings.MaxPendingConnections)
	{
		// Peers from many addresses that never say hello would keep every newcomer out until their
		// time-out: the one that has waited longest without a word gives way. A client says hello as
		// soon as it is connected, so it is never the one waiting longest.
		LogRefusal(Printf("Net: dropping %s: no hello, and a newcomer needs its place", Silent->RemoteAddress));
		Silent->Drop(ENetworkFailure::ConnectionTimeout, "The server is busy.");
	}
	return true;
}

// Runs at the end of TickFlush, so no loop over the connections is disturbed by the erase. The
// objects are marked as garbage and not deleted here.
void UGameNetDriver::RemoveClosedConnections()
{
	for (auto It = ClientConnections.begin(); It != ClientConnections.end();)
	{
		UGameNetConnection* Connection = *It;
		if (Connection->State == ENetConnectionState::Closed)
		{
			Connection->ForgetTransportId();
			Connection->MarkAsGarbage();
			It = ClientConnections.erase(It);
		}
		else
		{
			++It;
		}
	}
}

// While this is true, TickFlush has to go on being called, or the Close messages are neither sent
// again nor timed out.
bool UGameNetDriver::HasLingeringConnections() const
{
	if (ServerConnection && ServerConnection->State == ENetConnectionState::Closing)
	{
		return true;
	}
	return std::any_of(ClientConnections.begin(), ClientConnections.end(),
		[](const UGameNetConnection* Connection) { return Connection->State == ENetConnectionState::Closing; });
}

// Called by BeginClose after the state has changed. A server takes the player out of the game; a
// client reports the failure to its owner, except when it is leaving by its own Shutdown.
void UGameNetDriver::OnConnectionClosed(UGameNetConnection* Connection)
{
	if (bServer)
	{
		CleanupServerConnection(Connection);
		return;
	}
	if (Connection == ServerConnection && !bLeaving && OnConnectionFailed)
	{
		OnConnectionFailed(this, Connection->CloseFailure, Connection->CloseReason);
	}
}

void UGameNetDriver::CleanupServerConnection(UGameNetConnection* Connection)
{
	if (Connection->bCleanedUp)
	{
		return;
	}
	// Set first, because the logout below runs game code that may lead back here.
	Connection->bCleanedUp = true;
	Connection->Channels.clear();
	Connection->PendingBatch.Reset();
	Connection->PendingRecords = 0;
	APlayerController* PlayerController = Connection->Controller.Get();
	// Unlinked before the logout, so game code no longer reaches the controller through this
	// connection.
	Connection->Controller.Reset();
	Connection->PlayerController = nullptr;
	if (!PlayerController)
	{
		return;
	}
	if (Connection->ShouldLogLine())
	{
		UE_LOG(LogNet, Display, "Net: %s left", Connection->RemoteAddress);
	}
	// A world being torn down gets no Logout call.
	if (World && !World->bIsTearingDown)
	{
		if (AGameModeBase* GameMode = World->GetAuthGameMode())
		{
			GameMode->Logout(PlayerController);
		}
	}
	// Cleared only after Logout, so the game mode can still see whose controller it was.
	PlayerController->Player = nullptr;
	if (APawn* Pawn = PlayerController->GetPawn())
	{
		Pawn->Destroy();
	}
	PlayerController->Destroy();
}

// Announces the close to every peer and sends it at once. The connections then linger in Closing,
// so keep ticking while HasLingeringConnections is true.
void UGameNetDriver::Shutdown(const std::string& Reason)
{
	if (bShutDown)
	{
		return;
	}
	bShutDown = true;
	bLeaving = true;
	// A copy, since closing runs game code that could change the list.
	std::vector<UGameNetConnection*> Connections = ClientConnections;
	if (ServerConnection)
	{
		Connections.push_back(ServerConnection);
	}
	for (UGameNetConnection* Connection : Connections)
	{
		Connection->BeginClose(ENetworkFailure::FailureReceived, Reason, true);
		Connection->SendDatagrams();
	}
	if (Transport)
	{
		Transport->Flush();
	}
}

// Follows the chain of owners up to a player controller and returns its connection if that belongs
// to this driver. ServerReceiveRemoteCall uses it to decide who may call an actor's functions.
UGameNetConnection* UGameNetDriver::GetOwningConnection(const AActor* Actor) const
{
	const AActor* Walk = Actor;
	// The limit of 32 steps ends the walk if owners form a loop.
	for (int32 Guard = 0; Walk && Guard < 32; ++Guard)
	{
		if (const APlayerController* PlayerController = Cast<APlayerController>(Walk))
		{
			// The cast gives null for a local player, so actors of a listen server's own player
			// have no owning connection.
			UGameNetConnection* Connection = Cast<UGameNetConnection>(PlayerController->Player);
			return Connection && Connection->Driver == this ? Connection : nullptr;
		}
		Walk = Walk->GetOwner();
	}
	return nullptr;
}

// The same walk as in GetOwningConnection, but true only if the controller it finds belongs to a
// local player.
bool UGameNetDriver::IsOwnedByLocalPlayer(const AActor* Actor) const
{
	const AActor* Walk = Actor;
	for (int32 Guard = 0; Walk && Guard < 32; ++Guard)
	{
		if (const APlayerController* PlayerController = Cast<APlayerController>(Walk))
		{
			return Cast<ULocalPlayer>(PlayerController->Player) != nullptr;
		}
		Walk = Walk->GetOwner();
	}
	return false;
}

// Returns the actor's net id, or 0 if it has none. On a server a replicated actor without an id is
// registered on the spot, so this look-up can change the driver's tables.
uint32 UGameNetDriver::GetNetIdForObject(const UObject* Object)
{
	const AActor* Actor = Cast<AActor>(Object);
	if (!Actor || !IsValid(Actor))
	{
		return 0;
	}
	if (!bServer)
	{
		const auto Found = ClientNetIdOf.find(Actor);
		return Found != ClientNetIdOf.end() ? Found->second : 0;
	}
	// Comparisons on several threads look references up side by side (nearly every one is found)
	// and register one at a time. Net ids are never 0.
	const auto Registered = [this, Actor]
	{
		const auto Found = SlotOfActor.find(Actor);
		return Found != SlotOfActor.end() ? Slots[Found->second].NetId : 0u;
	};
	{
		std::shared_lock<std::shared_mutex> Reading(NetIdMutex, std::defer_lock);
		// The mutex is used only during a parallel pass; at other times one thread is at work and
		// the lock is skipped.
		if (bParallelPass)
		{
			Reading.lock();
		}
		if (const uint32 NetId = Registered())
		{
			return NetId;
		}
	}
	// Taken after the shared lock has been released at the end of its block: a shared_mutex cannot
	// be upgraded, and holding both would deadlock.
	std::unique_lock<std::shared_mutex> Lock(NetIdMutex, std::defer_lock);
	if (bParallelPass)
	{
		Lock.lock();
		// Another thread may have registered it meanwhile.
		if (const uint32 NetId = Registered())
		{
			return NetId;
		}
	}
	// An actor that is still spawning, being destroyed, or in another world gets no id; the caller
	// sees 0.
	if (Actor->bReplicates && Actor->IsSpawnFinished() && !Actor->IsActorBeingDestroyed() && Actor->GetWorld() == World)
	{
		return Slots[RegisterActor(const_cast<AActor*>(Actor))].NetId;
	}
	return 0;
}

// Gives null for an unknown id and for an actor destroyed since. This is how a reference reads
// null on a client until its actor is spawned.
UObject* UGameNetDriver::GetObjectFromNetId(uint32 NetId)
{
	if (!bServer)
	{
		const auto Found = ClientActors.find(NetId);
		return Found != ClientActors.end() ? Found->second.Actor.Get() : nullptr;
	}
	const auto Found = SlotOfNetId.find(NetId);
	return Found != SlotOfNetId.end() ? Slots[Found->second].Actor.Get() : nullptr;
}

size_t UGameNetDriver::GetPendingMoveCount() const
{
	// The move held back for now counts as one more.
	return ServerConnection ? ServerConnection->PendingMoves.size() + (ServerConnection->HeldMove.bHeld ? 1 : 0) : 0;
}

uint32 UGameNetDriver::GetMovesSent() const
{
	// The next number less one: if 5 is next, four moves have been sent.
	return ServerConnection ? ServerConnection->NextMoveSequence - 1 : 0;
}

// Sends a call whose arguments are already written in Message from ArgumentsOffset on. The bytes
// before them are spare room, into which the header is written, so the arguments are not copied to
// a new buffer.
void UGameNetDriver::SendRemoteCall(UGameNetConnection* Connection, AActor* Actor, const std::string& Name,
	std::vector<uint8>&& Message, size_t ArgumentsOffset, bool bToServer)
{
	// Calls to a connection that has not joined yet, or is closing, are dropped without a line in
	// the log.
	if (!Connection || Connection->State != ENetConnectionState::Joined)
	{
		return;
	}
	uint32 NetId = 0;
	if (bToServer)
	{
		NetId = GetNetIdForObject(Actor);
	}
	else
	{
		NetId = GetNetIdForObject(Actor);
		const auto Slot = SlotOfActor.find(Actor);
		if (NetId != 0 && Slot != SlotOfActor.end())
		{
			// The client has to know the actor before it can receive a call on it, so its channel
			// is opened now if replication has not done so yet.
			if (Connection->Channels.size() <= Slot->second || !Connection->Channels[Slot->second].bOpen)
			{
				OpenChannelNow(Connection, Actor);
			}
		}
		// Sends the records gathered so far, a new spawn among them, ahead of the call.
		Connection->FlushPendingBatch();
	}
	if (NetId == 0)
	{
		UE_LOG(LogNet, Warning, "Net: %s of %s is not sent: the actor does not replicate", Name, Actor->GetName());
		return;
	}
	// The header (type, id, name, as FNetWriter writes them) ends where the arguments start; the
	// room before it is dropped, and the buffer goes to the channel as it is.
	const size_t HeaderBytes = 1 + VarUIntBytes(NetId) + VarUIntBytes(Name.size()) + Name.size();
	// Without enough room before the arguments the subtraction below would wrap around, so the
	// call is not sent.
	if (HeaderBytes > ArgumentsOffset || ArgumentsOffset > Message.size())
	{
		return;
	}
	const size_t Start = ArgumentsOffset - HeaderBytes;
	uint8* Out = Message.data() + Start;
	*Out++ = bToServer ? NetMessage::ServerCall : NetMessage::ClientCall;
	Out = PutVarUInt(Out, NetId);
	Out = PutVarUInt(Out, Name.size());
	std::memcpy(Out, Name.data(), Name.size());
	Message.erase(Message.begin(), Message.begin() + std::ptrdiff_t(Start));
	Connection->QueueMessage(std::move(Message));
}

// Runs a server function a client asked for, if the actor exists, the function is marked for the
// server and the caller owns the actor. Refused calls are counted, and too many of them close the
// connection.
void UGameNetDriver::ServerReceiveRemoteCall(UGameNetConnection* Connection, FNetReader& Reader, std::string& OutError)
{
	const uint64 NetId = Reader.ReadVarUInt();
	const std::string Name = Reader.ReadString(NetMessage::MaxFunctionNameBytes);
	if (Reader.IsError())
	{
		return;
	}
	// Clamped, as a plain cast would wrap an id above 32 bits onto some other actor's.
	AActor* Actor = Cast<AActor>(GetObjectFromNetId(uint32(std::min<uint64>(NetId, 0xFFFFFFFFull))));
	// A dropped call still has to be read to its end, or ReceiveMessage would close the connection
	// for trailing bytes.
	auto Skip = [&Reader]
	{
		Reader.ReadView(Reader.Remaining());
	};
	if (!Actor || Actor->IsActorBeingDestroyed())
	{
		// The actor left while the call was on its way.
		Skip();
		return;
	}
	const FRemoteFunction* Function = GetRemoteFunctionList(Actor).Find(Name);
	if (!Function || Function->Kind != ERemoteFunctionKind::Server)
	{
		Skip();
		Connection->NoteRefusedCall(Printf("Net: %s called %s, which is no server function of %s; dropped",
			Connection->RemoteAddress, Name, Actor->GetClass()->GetName()));
		return;
	}
	// Knowing an actor's id is not enough; its chain of owners must lead to the caller's own
	// controller.
	if (GetOwningConnection(Actor) != Connection)
	{
		Skip();
		Connection->NoteRefusedCall(Printf("Net: %s called %s on %s, which it does not own; dropped",
			Connection->RemoteAddress, Name, Actor->GetName()));
		return;
	}
	FNetArchive Ar(Reader, this);
	// False means that the arguments could not be read; the text set here makes the caller close
	// the connection.
	if (!Function->Invoke(Actor, Ar))
	{
		OutError = Printf("malformed arguments of %s", Name);
	}
}
