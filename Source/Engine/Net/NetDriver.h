#pragma once

#include "Core/Log.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/Engine.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/World.h"
#include "Net/NetArchive.h"
#include "Net/NetChannelTable.h"
#include "Net/NetCipher.h"
#include "Net/NetRelevancyGrid.h"
#include "Net/NetReliableChannel.h"
#include "Net/NetTransport.h"
#include "Net/Replication.h"

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

DECLARE_LOG_CATEGORY_EXTERN(LogNet, Log, All);

class AActor;
class ACharacter;
class APawn;
class APlayerController;
class UActorComponent;
class UGameInstance;
class UGameNetDriver;

struct FNetDriverSettings
{
	// Silence after which a connection counts as lost.
	double ConnectionTimeoutSeconds = 30.0;
	// The longest a connection may take from its first packet to the welcome.
	double InitialConnectTimeoutSeconds = 30.0;
	// The client pings this often; the answers keep the server time in step and both sides alive.
	double KeepAliveSeconds = 1.0;
	// An actor stays on a client this long after it stopped being relevant there.
	double RelevantTimeoutSeconds = 1.0;
	// Each connection looks for its actors in a grid around its view rather than at every actor:
	// the same records, at a cost that follows the actors near it. Off only to measure against.
	bool bUseRelevancyGrid = true;
	// Server: looking at the actors, comparing the due ones, replicating to each connection and
	// sealing its datagrams are shared among up to this many threads (this one among them), with
	// at least ConnectionsPerReplicationThread connections for each; every connection gets the
	// same records and bytes as on one thread. 1 keeps it all on this thread.
	int32 MaxReplicationThreads = 4;
	int32 ConnectionsPerReplicationThread = 16;
	// A closing connection waits this long for its last messages to be acknowledged.
	double CloseLingerSeconds = 1.0;
	// Moves: the longest step one move may take, and how far the server's result may be from the
	// client's before the client is corrected.
	float MaxMoveDeltaSeconds = 0.125f;
	double MoveErrorTolerance = 5.0;
	// A client that runs faster than this sends one move per interval while its input holds: it
	// merges each frame's step into the move not sent yet and steps the merged move again from its
	// start, so the server steps once per interval what the client stepped once too.
	float ClientMoveSendIntervalSeconds = 1.0f / 30.0f;
	// The largest message a server accepts from a client, and a client from a server.
	uint32 MaxClientMessageBytes = 64 * 1024;
	uint32 MaxServerMessageBytes = 8 * 1024 * 1024;
	// Unacknowledged data above the soft limit holds back property updates; above the hard limit
	// the connection is closed.
	uint64 SoftBacklogBytes = 256 * 1024;
	uint64 HardBacklogBytes = 16 * 1024 * 1024;
	// Server: what a peer may cost before it logged in. It has this long to send its hello, and
	// until then the server holds at most PreHelloWindowFragments fragments of it. Peers that have
	// not logged in are capped in all and per source address, and an address may start only so
	// many connections per window; the server turns away the rest at once, except that when all
	// are taken, the peer that has waited longest without a hello gives way to a newcomer.
	double HelloTimeoutSeconds = 5.0;
	uint32 PreHelloWindowFragments = 16;
	int32 MaxPendingConnections = 64;
	int32 MaxPendingConnectionsPerAddress = 8;
	int32 MaxConnectionAttemptsPerAddress = 30;
	double ConnectionAttemptWindowSeconds = 10.0;
	// Server: the lines about one source address's connections (it connects, logs in, joins,
	// leaves, is refused or closed) are logged at most ConnectionLogLimit times per window, so that
	// clients reconnecting in a loop cannot fill the log.
	int32 ConnectionLogLimit = 20;
	double ConnectionLogWindowSeconds = 60.0;
	// Server: refused remote calls of one connection are logged at most RefusedCallLogLimit times
	// per window; past MaxRefusedCalls in one window the connection is closed.
	int32 RefusedCallLogLimit = 10;
	int32 MaxRefusedCalls = 200;
	double RefusedCallWindowSeconds = 10.0;
};

// What a character was at the start or end of a move: enough to step the move again.
struct FNetMoveState
{
	FVector Location;
	FVector Velocity;
	FRotator Rotation;
	EMovementMode Mode = MOVE_None;
	FFindFloorResult Floor;
};

// Counts events in fixed windows of time: the log limits and the connection attempt limits.
struct FNetWindowCounter
{
	double WindowStart = -1.0;
	int32 Count = 0;
	// Counts one event at Now and returns how many fell in the current window, this one included.
	int32 Add(double Now, double WindowSeconds)
	{
		if (WindowStart < 0.0 || Now - WindowStart >= WindowSeconds)
		{
			WindowStart = Now;
			Count = 0;
		}
		return ++Count;
	}
};

enum class ENetConnectionState : uint8
{
	// Client: waiting for the transport. Server: waiting for the hello.
	Connecting,
	// The encryption handshake: the server waits for its game instance's key answer; the client
	// for the server's acknowledgement and then for its own key answer.
	Encrypting,
	// Server: waiting for the login. Client: login sent, waiting for the welcome.
	LoggingIn,
	// Server: pre-login or login pending.
	Admitting,
	Welcomed,
	Joined,
	Closing,
	Closed
};

// One connection between a client and a server, on either side. Every datagram is read with
// bounds; anything malformed closes this connection (with a log line) and nothing else.
class UGameNetConnection : public UNetConnection
{
	DECLARE_CLASS(UGameNetConnection, UNetConnection)

public:
	// Closes with the reason, which reaches the peer (a kick).
	void Close(const std::string& Reason) override;
	void CloseWithFailure(ENetworkFailure::Type Failure, const std::string& Reason);
	std::string GetRemoteAddress() const override { return RemoteAddress; }
	std::string GetEncryptionIdentifier() const override;

	ENetConnectionState GetState() const { return State; }
	bool IsEncrypted() const { return Cipher.HasKey(); }
	// Every datagram this side sends now is sealed.
	bool IsSendingSealed() const { return Cipher.HasKey() && (!bServerSide || bPeerSealed); }
	UGameNetDriver* GetDriver() const { return Driver; }
	APlayerController* GetPlayerController() const;
	double GetRoundTripSeconds() const { return RoundTripSeconds; }
	// A round trip has been measured (until then GetRoundTripSeconds is a starting guess).
	bool HasRoundTrip() const { return bHasRoundTrip; }
	const std::string& GetCloseReason() const { return CloseReason; }

	// Queues a whole message on the reliable stream (after what was queued before it).
	bool QueueMessage(const std::vector<uint8>& Message);
	bool QueueMessage(std::vector<uint8>&& Message);
	// What the transport delivered from the peer.
	void ReceiveDatagram(const uint8* Data, size_t Size);
	// One reassembled message of the peer.
	void ReceiveMessage(const std::vector<uint8>& Message);
	void ReceiveMessage(const uint8* Data, size_t Size);

	uint64 GetBytesSent() const { return BytesSent; }
	uint64 GetBytesReceived() const { return BytesReceived; }

private:
	friend class UGameNetDriver;

	using FActorChannel = FNetActorChannel;

	struct FPendingMove
	{
		uint32 Sequence = 0;
		float DeltaSeconds = 0.0f;
		FVector Input;
		FRotator Rotation;
		FVector Location;
	};

	// The client's move not sent yet, which later frames with the same input merge into.
	struct FHeldMove
	{
		bool bHeld = false;
		uint32 PawnId = 0;
		float DeltaSeconds = 0.0f;
		FVector Input;
		FRotator Rotation;
		FNetMoveState Start;
		FNetMoveState End;
	};

	// A datagram of the transport's own buffer, opened where it lies: sealed ones are opened there
	// now, unless a worker already did (its answer in Opened).
	enum class EOpened : uint8
	{
		NotYet,
		Opened,
		Refused
	};
	void ReceiveOwnDatagram(uint8* Data, size_t Size, EOpened Opened);
	void ReceiveDatagramFrom(const uint8* Data, size_t Size, uint8* Writable, EOpened Opened);
	// Whether a sealed datagram that arrives now is opened with the key it will be read with, so
	// that a worker may open it ahead of its turn.
	bool CanOpenAhead() const { return State != ENetConnectionState::Closed && Cipher.HasKey() && bPeerSealed; }

	void Init(UGameNetDriver* InDriver, FNetConnectionId InTransportId, bool bInServerSide);
	// The transport's peer is gone or let go of: nothing more goes to it, and its id may be reused.
	void ForgetTransportId();
	void ProtocolError(const std::string& What);
	// Closes at once without waiting for acknowledgements: a peer that is turned away.
	void Drop(ENetworkFailure::Type Failure, const std::string& Reason);
	// A remote call that the server refused: logged within the limit; false when the connection
	// was closed for sending too many.
	bool NoteRefusedCall(const std::string& Line);
	// Whether a line about this connection may be logged now (the server's limit per address).
	bool ShouldLogLine();
	void BeginClose(ENetworkFailure::Type Failure, const std::string& Reason, bool bTellPeer);
	void FlushPendingBatch();
	// In a replication pass: a message over the limit marks the connection, which is closed once
	// the pass is over (nothing of it is sent), so that no pass meets a connection going away.
	void FlushPassBatch();
	// The pending records as one message; the batch is empty afterwards.
	std::vector<uint8> TakePendingBatch();
	// Builds and seals what is due to go out, then hands it to the transport.
	void SendDatagrams();
	void PrepareDatagrams();
	void DeliverDatagrams();
	void HandleServerMessage(uint8 Type, FNetReader& Reader);
	void HandleClientMessage(uint8 Type, FNetReader& Reader);
	void OnEncryptionKey(const FEncryptionKeyResponse& Response);
	// Client: asks the game instance for the key of the connection's ticket.
	void AskForKey();
	// Client: the hello, with the nonce and proof of the key when it has one.
	void SendHello(bool bWithProof);
	// Both nonces of the handshake, which make this connection's key its own.
	std::vector<uint8> ConnectionSalt(const FNetCipher::FHandshakeNonce& ServerNonce) const;
	void SendLogin();
	void OnPreLoginComplete(const std::string& Error);

	UGameNetDriver* Driver = nullptr;
	FNetConnectionId TransportId = InvalidNetConnection;
	bool bServerSide = true;
	ENetConnectionState State = ENetConnectionState::Connecting;
	std::string RemoteAddress;
	FNetReliableChannel Channel;
	FNetCipher Cipher;
	std::string EncryptionIdentifier;
	// The peer sent a sealed datagram: from now on we seal too.
	bool bPeerSealed = false;
	bool bExpectEncryption = false;
	bool bAskedForKey = false;
	// The handshake: the client's nonce and its proof of the key (both sides), and on the client
	// the key itself until the server's nonce arrives.
	FNetCipher::FHandshakeNonce ClientNonce{};
	FNetCipher::FProof HelloProof{};
	std::vector<uint8> PreSharedKey;
	bool bHasRoundTrip = false;
	double CreatedTime = 0.0;
	double LastReceiveTime = 0.0;
	double CloseStartedTime = 0.0;
	double RoundTripSeconds = 0.1;
	double NextPingTime = 0.0;
	bool bCleanedUp = false;
	ENetworkFailure::Type CloseFailure = ENetworkFailure::ConnectionLost;
	std::string CloseReason;
	std::string Options;
	TWeakObjectPtr<APlayerController> Controller;
	uint64 BytesSent = 0;
	uint64 BytesReceived = 0;
	FNetWindowCounter RefusedCalls;

	// Replication (server side): the state of each actor slot on this connection, and the records
	// of this frame that go out as one message.
	FNetChannelTable Channels;
	// Which quarter of the idle actors this connection re-checks in a pass; the first pass after
	// the join looks at every actor, so the player gets the whole world at once.
	uint32 SweepOffset = 0;
	bool bNeedsFullPass = true;
	FNetWriter PendingBatch;
	// The most room the batch keeps from one pass to the next: a few ticks' worth of a busy place.
	static constexpr size_t KeptBatchBytes = 16 * 1024;
	uint32 PendingRecords = 0;
	FVector ViewLocation;
	// This pass: whether the connection replicates (its link keeps up), looks at every actor, and
	// outgrew the message limit.
	bool bReplicateInPass = false;
	bool bFullPassInPass = false;
	bool bOutgrewLimit = false;
	// A bit per actor slot whose channel may be open (every open one is set; a closed one is
	// cleared when the pass next meets it).
	std::vector<uint64> MaybeOpenSlots;
	// A bit per word of those that may hold a set bit (every word that does has its bit set).
	std::vector<uint64> MaybeOpenWords;

	// Moves (server side).
	uint32 AckMoveSequence = 0;
	bool bMoveAckOwed = false;
	uint32 CorrectionId = 0;
	double MoveTimeBudget = 0.25;
	FVector AuthoritativeLocation;
	TWeakObjectPtr<APawn> AuthoritativePawn;
	// Moves (client side).
	uint32 NextMoveSequence = 1;
	uint32 AppliedCorrectionId = 0;
	std::vector<FPendingMove> PendingMoves;
	FHeldMove HeldMove;
	FRotator LastSentRotation;
	// The datagrams of one send, sealed and not yet sent (the first OutgoingCount), in buffers
	// kept for the next sends (a few: not the room of a burst); one datagram opened out of a
	// caller's buffer; the messages of one datagram.
	std::vector<std::vector<uint8>> OutgoingPayloads;
	size_t OutgoingCount = 0;
	static constexpr size_t KeptDatagramBuffers = 2;
	std::vector<uint8> OpenedPayload;
	std::vector<FNetReliableChannel::FMessageView> ReceivedMessages;
};

// The network side of a world: a server that listens for clients and replicates its world to
// them, or a client that connects to a server. The world ticks it: TickDispatch reads what
// arrived before the actors tick, TickFlush replicates and sends after them.
class UGameNetDriver : public UNetDriver, public INetObjectMap
{
	DECLARE_CLASS(UGameNetDriver, UNetDriver)

public:
	~UGameNetDriver() override;

	// A server for World on Port (0 picks a free port); null (and a log line) when it cannot listen.
	static UGameNetDriver* CreateServer(UWorld* World, std::unique_ptr<INetTransport> Transport, uint16 Port,
		const FNetDriverSettings& Settings = FNetDriverSettings());
	// A client of the game instance connecting to Host:Port with the travel URL's options; it has no
	// world until the server welcomes it (SetClientWorld). Null when the transport cannot start.
	static UGameNetDriver* CreateClient(UGameInstance* GameInstance, std::unique_ptr<INetTransport> Transport,
		const std::string& Host, uint16 Port, const std::string& Options,
		const FNetDriverSettings& Settings = FNetDriverSettings());

	void TickDispatch(float DeltaSeconds) override;
	void TickFlush(float DeltaSeconds) override;
	bool IsServer() const override { return bServer; }

	UWorld* GetNetWorld() const { return World; }
	uint16 GetListenPort() const;
	const std::vector<UGameNetConnection*>& GetClientConnections() const { return ClientConnections; }
	UGameNetConnection* GetServerConnection() const { return ServerConnection; }
	FNetDriverSettings& GetSettings() { return Settings; }
	double GetTime() const { return Time; }

	// Client: the welcome arrived (with the server's map name); the owner creates the client world
	// and hands it over, which sends the join.
	std::function<void(UGameNetDriver*, const std::string& MapName)> OnWelcomed;
	// Client: the connection ended for a reason other than our own leaving.
	std::function<void(UGameNetDriver*, ENetworkFailure::Type, const std::string& Reason)> OnConnectionFailed;
	void SetClientWorld(UWorld* InWorld);
	// Client: lets go of the world (it is about to be replaced).
	void DetachClientWorld();
	// Closes every connection with the reason and sends what is queued.
	void Shutdown(const std::string& Reason);
	bool IsShutDown() const { return bShutDown; }
	// True when a closing connection still waits for its last acknowledgements.
	bool HasLingeringConnections() const;

	// INetObjectMap.
	uint32 GetNetIdForObject(const UObject* Object) override;
	UObject* GetObjectFromNetId(uint32 NetId) override;

	// Client: the connection that owns Actor here is ours (its owner chain ends at our player).
	bool IsOwnedByLocalPlayer(const AActor* Actor) const;
	// Server: the connection that owns Actor, null when none of ours does.
	UGameNetConnection* GetOwningConnection(const AActor* Actor) const;
	// Client: moves not yet acknowledged by the server (the one waiting to be sent included).
	size_t GetPendingMoveCount() const;
	uint32 GetCorrectionCount() const { return CorrectionsReceived; }
	// Client: moves sent to the server so far.
	uint32 GetMovesSent() const;

	uint64 GetBytesSent() const { return BytesSent; }
	uint64 GetBytesReceived() const { return BytesReceived; }
	// Server: actors that replicate, and how many of them a joined connection has on average.
	size_t GetReplicatedActorCount() const { return SlotOfNetId.size(); }
	double GetAverageOpenChannels() const;

	// Sends a remote procedure call (RemoteFunctions.h does the routing). The message's arguments
	// start at ArgumentsOffset; the bytes before are room for the header (RemoteCallHeaderRoom).
	void SendRemoteCall(UGameNetConnection* Connection, AActor* Actor, const std::string& Name,
		std::vector<uint8>&& Message, size_t ArgumentsOffset, bool bToServer);

private:
	friend class UGameNetConnection;
	// Lets the driver hear of actors that leave its world.
	struct FWorldHook : public UWorld::FWorldObserver
	{
		TWeakObjectPtr<UGameNetDriver> Driver;
		UWorld* World = nullptr;
		void OnActorSpawned(AActor* Actor) override;
		void OnActorDestroyed(AActor* Actor) override;
	};

	// One target of an actor's replication: the actor or one of its replicated components.
	struct FRepProperty
	{
		const FLifetimeProperty* Property = nullptr;
		uint16 Target = 0;
	};
	// Server: how change detection goes through an actor's properties, the same for every actor
	// with the same properties (NetServerChanges.cpp). Each property's copy of the value its last
	// bytes were written from has a place in the actor's Shadow; plain values next to each other
	// in one object make a block, compared with their copies at once.
	struct FShadowBlock
	{
		uint32 SourceOffset = 0;
		uint32 ShadowOffset = 0;
		uint32 Size = 0;
		uint16 Target = 0;
		// The block's properties: PlainOrder[First, First + Count).
		uint32 First = 0;
		uint32 Count = 0;
	};
	struct FComparePlan
	{
		// The actor's properties, here so that a comparison need not fetch the actor's own list.
		std::vector<FRepProperty> Properties;
		std::vector<FShadowBlock> Blocks;
		// Indices of the plain properties in block order, and of the others in order.
		std::vector<uint32> PlainOrder;
		std::vector<uint32> OtherOrder;
		std::vector<uint32> ShadowOffsets;
		// The Shadow starts with a byte per block: whether its copies hold.
		uint32 ShadowBytes = 0;
	};
	// Server side: a replicated actor and the last serialised value of each property.
	struct FServerActor
	{
		// What every pass reads comes first, together.
		TWeakObjectPtr<AActor> Actor;
		const AActor* ActorKey = nullptr;
		// Where the fields of the root component's place lay at the last pass (RootHintBytes of them).
		const void* RootHint = nullptr;
		uint32 NetId = 0;
		uint32 Version = 1;
		bool bHasValues = false;
		bool bTookOverMovement = false;
		bool bLastAutonomous = false;
		// What the actor's class is never changes: asked once.
		bool bIsCharacter = false;
		bool bIsPlayerController = false;
		uint16 RootHintBytes = 0;
		uint64 ComparedInPass = 0;
		double NextUpdateTime = 0.0;
		double UpdateInterval = 0.0;
		// Who owned it at the last pass: a connection's view of the actor changes only with it.
		const UGameNetConnection* LastOwner = nullptr;
		std::vector<TWeakObjectPtr<UObject>> Targets;
		std::vector<std::string> ComponentNames;
		std::vector<FRepProperty> Properties;
		std::vector<uint8> Values;
		std::vector<uint32> Offsets;
		std::vector<uint32> ChangedAt;
		const FComparePlan* Plan = nullptr;
		std::vector<uint8> Shadow;
	};
	// Client side: an actor that the server sent.
	struct FClientActor
	{
		TWeakObjectPtr<AActor> Actor;
		std::vector<TWeakObjectPtr<UObject>> Targets;
		std::vector<FRepProperty> Properties;
		// Last received bytes of properties that hold object references, to resolve them again when
		// a referenced actor arrives or leaves.
		std::map<uint32, std::vector<uint8>> ReferenceValues;
		std::map<uint32, std::vector<uint32>> ReferencedIds;
		double LastMovementTime = -1.0;
		bool bSimulatedCharacter = false;
	};

	void InitCommon(const FNetDriverSettings& InSettings, std::unique_ptr<INetTransport> InTransport);
	void PollTransport();
	// Server: opens the sealed datagrams of a poll where they lie on several threads, before any
	// is read, when there are many connections (OpenedAhead then says how each went).
	void OpenAhead(std::vector<FNetTransportEvent>& Events);
	UGameNetConnection* FindConnection(FNetConnectionId Id) const;
	void RemoveClosedConnections();
	// Server: a new peer; false when it is turned away (too many pending, or too many attempts).
	bool AdmitNewPeer(FNetConnectionId Id);
	void LogRefusal(const std::string& Line);
	bool AllowConnectionLine(const std::string& Address);
	void OnConnectionClosed(UGameNetConnection* Connection);
	void CleanupServerConnection(UGameNetConnection* Connection);
	// Server: what a connection needs before it sends, other than its datagrams.
	enum class EConnectionCheck : uint8
	{
		Fine,
		NoHello,
		TimedOut,
		NotConnected,
		Backlogged
	};
	EConnectionCheck CheckConnection(const UGameNetConnection* Connection) const;

	// Server replication (NetServerReplication.cpp).
	struct FPassWorker;
	void ServerReplicate();
	// How many threads a pass or a send over this many connections uses.
	int32 ReplicationThreads(size_t Connections) const;
	void ReplicateConnection(UGameNetConnection* Connection, FPassWorker& Worker);
	void ReplicateTo(UGameNetConnection* Connection, FPassWorker& Worker);
	void ReplicateNearby(UGameNetConnection* Connection, const FVector& View, FPassWorker& Worker);
	// What the grid path needs of the pass's actors, in slots below PassSlots, in two halves that
	// can be built at once: the grid and the due slots; the pass entry of each slot and the actors
	// everywhere and owned.
	void BuildRelevancyGrid(size_t PassSlots);
	void BuildPassIndex(size_t PassSlots);
	void RegisterNewActors();
	uint32 RegisterActor(AActor* Actor);
	void UnregisterSlot(uint32 Slot, bool bDestroyOnClients);
	// Serialises the actor's properties that may have changed (NetServerChanges.cpp); true when any
	// changed since the last comparison.
	struct FCompareScratch;
	bool CompareActor(FServerActor& Info, FCompareScratch& C);
	bool CaptureActor(FServerActor& Info, FCompareScratch& C);
	uint32 WriteProperties(FNetWriter& Writer, const FServerActor& Info, uint8 Mask, bool bInitial, uint32 SinceVersion,
		std::vector<uint32>& Selected);
	void OpenChannel(UGameNetConnection* Connection, FServerActor& Info, uint32 Slot, uint8 Mask, FNetWriter& Writer,
		FPassWorker& Worker);
	void OpenChannelNow(UGameNetConnection* Connection, AActor* Actor);
	void OnWorldActorDestroyed(AActor* Actor);

	// Client replication (NetClientReplication.cpp).
	bool ClientReceiveReplication(FNetReader& Reader, std::string& OutError);
	bool ClientSpawn(FNetReader& Reader, std::string& OutError);
	bool ClientUpdate(FNetReader& Reader, std::string& OutError);
	bool ClientDestroy(FNetReader& Reader, std::string& OutError);
	bool ClientSetRole(FNetReader& Reader, std::string& OutError);
	// Reads every value of a record first, then applies them all and lists the handlers to run.
	bool ReadPropertyBlock(FNetReader& Reader, uint32 NetId, FClientActor& Info,
		std::vector<std::pair<void (*)(UObject*), UObject*>>& OutNotifies, std::string& OutError);
	void ReapplyReferences(uint32 ReferencedId);
	void ForgetReferences(uint32 HolderId, FClientActor& Info, uint32 Index);
	void ClientReceiveRemoteCall(FNetReader& Reader, std::string& OutError);
	void ClientApplyServerTime(double ServerWorldTime);
	void ClientExtrapolate(float DeltaSeconds);
	void ClearClientActors();

	// Server side of a remote call (NetDriver.cpp).
	void ServerReceiveRemoteCall(UGameNetConnection* Connection, FNetReader& Reader, std::string& OutError);

	// Moves (NetMovement.cpp).
	void ClientSendMove(float DeltaSeconds);
	void ClientReceiveMoveAck(uint32 Sequence);
	void ClientReceiveCorrection(FNetReader& Reader, std::string& OutError);
	void ServerReceiveMove(UGameNetConnection* Connection, FNetReader& Reader, std::string& OutError);
	void ServerCheckTeleports();
	void SendMoveCorrection(UGameNetConnection* Connection, ACharacter* Character, uint32 Sequence);
	void UpdateMovementOwnership(FServerActor& Info, AActor* Actor, const UGameNetConnection* Owner);

	FNetDriverSettings Settings;
	std::unique_ptr<INetTransport> Transport;
	UWorld* World = nullptr;
	UGameInstance* GameInstance = nullptr;
	bool bServer = false;
	bool bShutDown = false;
	// Client: we are leaving on purpose, so the end of the connection is no failure.
	bool bLeaving = false;
	double WelcomeServerTime = 0.0;
	double WelcomeLocalTime = 0.0;
	double Time = 0.0;
	uint64 PassCounter = 0;
	std::shared_ptr<FWorldHook> Hook;
	std::vector<UGameNetConnection*> ClientConnections;
	// Server: the client connections by their transport's id (a received datagram finds its own
	// at once); each id names at most one of them.
	std::unordered_map<FNetConnectionId, UGameNetConnection*> ClientOfTransportId;
	UGameNetConnection* ServerConnection = nullptr;
	uint64 BytesSent = 0;
	uint64 BytesReceived = 0;
	// Kept for its capacity from one poll to the next, with the scratch of opening ahead.
	std::vector<FNetTransportEvent> PolledEvents;
	std::vector<UGameNetConnection::EOpened> OpenedAhead;
	std::vector<std::pair<size_t, UGameNetConnection*>> OpenAheadItems;
	std::vector<FNetConnectionId> TouchedIds;
	// Server: connection attempts by source address in the current window, and the log limit of
	// refused attempts.
	std::unordered_map<std::string, FNetWindowCounter> AttemptsByAddress;
	double AttemptsPrunedAt = 0.0;
	FNetWindowCounter RefusalLogs;
	// Server: connection lines by source address in the current window.
	std::unordered_map<std::string, FNetWindowCounter> LinesByAddress;
	double LinesPrunedAt = 0.0;

	// Server: replicated actors by slot.
	// A deque: registering an actor (a reference met while serialising) keeps the others in place.
	std::deque<FServerActor> Slots;
	std::vector<uint32> FreeSlots;
	std::unordered_map<const AActor*, uint32> SlotOfActor;
	std::unordered_map<uint32, uint32> SlotOfNetId;
	uint32 NextNetId = 1;
	// What one replication pass knows of each actor.
	struct FPassActor
	{
		// The slot's record: in a deque, it stays where it is while the pass registers others.
		FServerActor* Info = nullptr;
		uint32 Slot = 0;
		uint32 NetId = 0;
		uint32 Version = 0;
		UGameNetConnection* Owner = nullptr;
		FVector Location;
		double CullDistanceSquared = 0.0;
		bool bAlwaysRelevant = false;
		bool bOnlyRelevantToOwner = false;
		bool bAutonomous = false;
		bool bDue = false;
		bool bOwnershipChanged = true;
	};
	std::vector<FPassActor> PassActors;
	// The due ones among them, with the rates that their next time comes from.
	struct FDueActor
	{
		uint32 PassIndex = 0;
		bool bForced = false;
		double Fastest = 0.0;
		double Slowest = 0.0;
	};
	std::vector<FDueActor> DueActors;
	// Due actors are compared in runs of this many, so that each thread can fetch the records of
	// those it comes to next.
	static constexpr size_t DueRun = 16;
	void CompareDueActors(size_t First, size_t Last, FCompareScratch& Scratch);
	// A run of slots as it was gathered: its pass entries and due ones (indices within the run),
	// and, in slot order, what is left to do on this thread.
	struct FGatheredRun
	{
		struct FLeft
		{
			uint32 Slot = 0;
			// The entry in Kept; NoPassActor for an actor that is gone.
			uint32 Kept = 0;
			bool bHangs = false;
		};
		std::vector<FPassActor> Kept;
		std::vector<FDueActor> Due;
		std::vector<FLeft> Left;
		size_t PassOffset = 0;
		size_t DueOffset = 0;
	};
	std::vector<FGatheredRun> PassRuns;
	void GatherPassActors(FGatheredRun& Out, uint32 First, uint32 Last);
	// What the grid path of a pass needs: the pass entry of each slot, the actors every connection
	// looks at, those that have an owner (by owner), and the distance-relevant ones in a grid.
	static constexpr uint32 NoPassActor = ~0u;
	std::vector<uint32> PassIndexOfSlot;
	std::vector<uint32> EverywhereSlots;
	std::vector<std::pair<const UGameNetConnection*, uint32>> OwnedSlots;
	FNetRelevancyGrid RelevancyGrid;
	// Slots due this pass or whose owner changed.
	std::vector<uint64> DueSlots;
	// The grid's group of those; the others are grouped by slot modulo 4.
	static constexpr uint32 DueGroup = 4;
	// A connection's channels met before any visit changes its table.
	struct FQuickVisit
	{
		FNetActorChannel* Channel = nullptr;
		uint32 PassIndex = 0;
	};
	// An update written in this pass, for the next connection that needs the same: most of them
	// heard of the same version under the same conditions.
	struct FPassRecord
	{
		uint64 Pass = 0;
		uint32 Version = 0;
		uint32 Since = 0;
		uint32 Offset = 0;
		uint32 Size = 0;
		uint8 Mask = 0;
		bool bHasProperties = false;
	};
	// Change detection's scratch: the properties that changed and where their new bytes are in
	// Writer, and the buffers of an actor's new values.
	struct FChangedProperty
	{
		uint32 Index = 0;
		uint32 Start = 0;
		uint32 Size = 0;
		bool operator<(const FChangedProperty& Other) const { return Index < Other.Index; }
	};
	struct FCompareScratch
	{
		FNetWriter Writer;
		std::vector<FChangedProperty> ChangedProperties;
		std::vector<UObject*> ResolvedTargets;
		std::vector<uint8> MergedValues;
		std::vector<uint32> NewOffsets;
	};
	// What one thread of a pass writes on its own: its scratch, and its updates of the pass (in
	// Records, by slot). Apart from the next thread's, so that the two never share a cache line.
	struct alignas(128) FPassWorker
	{
		FCompareScratch Compare;
		std::vector<uint64> VisitSlots;
		// A bit per word of VisitSlots that may hold a set bit.
		std::vector<uint64> VisitWords;
		std::vector<FQuickVisit> QuickPlan;
		std::vector<uint32> Selected;
		FNetWriter UpdateRecord;
		FNetWriter Records;
		std::vector<FPassRecord> RecordOfSlot;
	};
	std::vector<FPassWorker> PassWorkers;
	std::vector<UGameNetConnection*> PassConnections;
	// While a pass runs on several threads: what they share of an actor not compared in the pass
	// (its values, its actor) is read and compared under the actor mutex of its slot, the actors'
	// ids are looked up and given under NetIdMutex, and comparison plans made under PlanMutex. One
	// mutex per slot group, so that channels opening to different actors do not queue behind each
	// other.
	bool bParallelPass = false;
	std::array<std::mutex, 64> ActorMutexes;
	std::mutex& ActorMutexOf(uint32 Slot) { return ActorMutexes[Slot % ActorMutexes.size()]; }
	std::shared_mutex NetIdMutex;
	std::mutex PlanMutex;
	// Open: the connection's channel of the actor, null when it has none. True when it has one
	// afterwards.
	bool ReplicatePassActor(UGameNetConnection* Connection, const FPassActor& Pass, const FVector& View,
		FNetActorChannel* Open, FPassWorker& Worker);
	// Server: actors spawned since the last pass (possibly still deferred).
	std::vector<TWeakObjectPtr<AActor>> SpawnedActors;
	// Serialises one property into the scratch's writer and notes it when its bytes differ from
	// the last.
	void CompareSerialised(FServerActor& Info, uint32 Index, UObject* Target, FNetArchive& Ar, FCompareScratch& C);
	const FComparePlan* FindComparePlan(const FServerActor& Info);
	std::map<std::vector<uintptr_t>, std::unique_ptr<FComparePlan>> ComparePlans;

	// Client: actors from the server by id.
	std::unordered_map<uint32, FClientActor> ClientActors;
	std::unordered_map<const UObject*, uint32> ClientNetIdOf;
	// Referenced id -> (holder id, property index) of the properties that hold it.
	std::unordered_map<uint32, std::set<std::pair<uint32, uint32>>> ReferenceHolders;
	double ServerTimeOffset = 0.0;
	bool bHasServerTime = false;
	uint32 CorrectionsReceived = 0;
};

namespace NetMessage
{
// The first byte of every message on the reliable stream.
enum EType : uint8
{
	// Client to server.
	Hello = 1,
	Login = 2,
	Join = 3,
	ServerCall = 4,
	ServerMove = 5,
	Ping = 6,
	// Server to client.
	EncryptionAck = 20,
	Welcome = 21,
	Replication = 22,
	ClientCall = 23,
	MoveCorrection = 24,
	Pong = 25,
	// Both.
	Close = 30
};
// Records of a replication message.
enum ERecord : uint8
{
	SpawnRecord = 1,
	UpdateRecord = 2,
	DestroyRecord = 3,
	RoleRecord = 4,
	MoveAckRecord = 5
};
// 2: the hello of a connection with an encryption token carries the client's nonce and its proof
// of the key; the acknowledgement carries the server's nonce.
inline constexpr uint16 ProtocolVersion = 2;
inline constexpr uint32 MaxOptionsBytes = 4096;
inline constexpr uint32 MaxReasonBytes = 1024;
inline constexpr uint32 MaxFunctionNameBytes = 128;
} // namespace NetMessage
