#pragma once

#include "Core/CoreTypes.h"

#include <memory>
#include <string>
#include <vector>

// A connection-oriented datagram transport: it tells of peers that connect and disconnect and
// carries unreliable datagrams between them. Reliability, ordering and encryption sit above it
// (FNetReliableChannel, FNetCipher), so the same code runs over the in-process loopback and UDP.
using FNetConnectionId = uint32;
inline constexpr FNetConnectionId InvalidNetConnection = 0;

struct FNetTransportEvent
{
	enum class EType : uint8
	{
		Connected,
		Disconnected,
		Received
	};
	EType Type = EType::Received;
	FNetConnectionId Connection = InvalidNetConnection;
	std::vector<uint8> Data;
};

class INetTransport
{
public:
	// The largest datagram any transport must carry; the reliable channel packs to this size. ENet's
	// packets within its 1,400-byte MTU less its header and fragment command: the UDP transport
	// sends each datagram whole, in one packet.
	static constexpr size_t MaxDatagramBytes = 1372;

	virtual ~INetTransport() = default;

	// Accepts peers on Port (0 picks a free port; see GetListenPort). False when it cannot bind.
	virtual bool Listen(uint16 Port) = 0;
	virtual uint16 GetListenPort() const = 0;
	// Starts a connection; Connected (or Disconnected on failure) follows from Poll.
	virtual FNetConnectionId Connect(const std::string& Host, uint16 Port) = 0;
	// Datagrams above MaxDatagramBytes are refused.
	virtual bool Send(FNetConnectionId Connection, const std::vector<uint8>& Datagram) = 0;
	// The same, handing over the datagram's buffer: a transport that keeps datagrams takes it
	// as it is instead of copying it (Datagram is then left without room); one that copies
	// leaves it as it was.
	virtual bool Send(FNetConnectionId Connection, std::vector<uint8>&& Datagram)
	{
		return Send(Connection, static_cast<const std::vector<uint8>&>(Datagram));
	}
	// An empty buffer with room for a datagram, from those a transport that takes buffers got
	// back: what a sender that handed one over fills next.
	virtual std::vector<uint8> TakeBuffer() { return std::vector<uint8>(); }
	virtual void Disconnect(FNetConnectionId Connection) = 0;
	// Ends a connection at once, without waiting for what is queued: a peer turned away.
	virtual void Refuse(FNetConnectionId Connection) { Disconnect(Connection); }
	// The peer's address for logs and the game mode ("127.0.0.1:7777").
	virtual std::string GetRemoteAddress(FNetConnectionId /*Connection*/) const { return std::string(); }
	// Appends what happened since the last call.
	virtual void Poll(std::vector<FNetTransportEvent>& OutEvents) = 0;
	// Takes back the events that Poll gave, once they are read, and clears the list: a transport
	// that keeps datagram buffers fills later datagrams into theirs.
	virtual void Recycle(std::vector<FNetTransportEvent>& Events) { Events.clear(); }
	// Sends what is queued (for transports that batch).
	virtual void Flush() {}
};

// Datagram buffers kept for reuse by a transport, each with the room of the largest datagram, so
// that a steady stream of datagrams allocates nothing; at most MaxKept are kept.
class FNetDatagramPool
{
public:
	explicit FNetDatagramPool(size_t InMaxKept) : MaxKept(InMaxKept) {}

	// An empty buffer with room for a whole datagram.
	std::vector<uint8> Take()
	{
		if (Kept.empty())
		{
			std::vector<uint8> Buffer;
			Buffer.reserve(INetTransport::MaxDatagramBytes);
			return Buffer;
		}
		std::vector<uint8> Buffer = std::move(Kept.back());
		Kept.pop_back();
		return Buffer;
	}
	// A copy of Size bytes at Data in a kept buffer.
	std::vector<uint8> Copy(const uint8* Data, size_t Size)
	{
		std::vector<uint8> Buffer = Take();
		Buffer.assign(Data, Data + Size);
		return Buffer;
	}
	void Give(std::vector<uint8>&& Buffer)
	{
		// Too small a buffer would only be allocated again; a large one is a burst's.
		const size_t Room = Buffer.capacity();
		if (Kept.size() < MaxKept && Room >= INetTransport::MaxDatagramBytes &&
			Room <= 2 * INetTransport::MaxDatagramBytes)
		{
			Buffer.clear();
			Kept.push_back(std::move(Buffer));
		}
	}
	void GiveAll(std::vector<FNetTransportEvent>& Events)
	{
		for (FNetTransportEvent& Event : Events)
		{
			Give(std::move(Event.Data));
		}
		Events.clear();
	}

private:
	size_t MaxKept;
	std::vector<std::vector<uint8>> Kept;
};

// UDP between processes (ENet underneath). A client's connections leave from LocalAddress when
// one is given (an IPv4 address of this machine, "127.0.0.9"): tools that stand in for many
// clients give each its own address.
std::unique_ptr<INetTransport> CreateUdpTransport(const std::string& LocalAddress = std::string());
