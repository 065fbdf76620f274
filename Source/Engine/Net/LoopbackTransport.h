#pragma once

#include "Core/RandomStream.h"
#include "Net/NetTransport.h"

#include <deque>
#include <map>
#include <memory>
#include <unordered_set>

class FLoopbackTransport;

// An in-process network for tests: transports created on it reach each other by port. Time is
// the network's own clock, advanced by the test, so delay and loss are exact and repeatable:
// every datagram takes Delay seconds (plus up to Jitter, drawn from a seeded stream, which also
// reorders) and is lost with probability LossRate.
class FLoopbackNetwork : public std::enable_shared_from_this<FLoopbackNetwork>
{
public:
	static std::shared_ptr<FLoopbackNetwork> Create(int32 Seed = 0);

	std::unique_ptr<FLoopbackTransport> CreateTransport();

	void SetConditions(double InDelay, double InJitter, float InLossRate);
	void Advance(double Seconds);
	double GetTime() const { return Now; }
	int32 GetDelivered() const { return Delivered; }
	int32 GetDropped() const { return Dropped; }

private:
	friend class FLoopbackTransport;
	enum class EKind : uint8
	{
		Connect,
		Accept,
		Refuse,
		Datagram,
		Disconnect
	};
	struct FInFlight
	{
		double DeliverAt = 0.0;
		uint64 Order = 0;
		EKind Kind = EKind::Datagram;
		FLoopbackTransport* To = nullptr;
		FLoopbackTransport* From = nullptr;
		FNetConnectionId FromId = InvalidNetConnection;
		FNetConnectionId ToId = InvalidNetConnection;
		uint16 Port = 0;
		std::vector<uint8> Data;
	};

	// The order of the heap of messages in flight: the one due first (the earlier routed among
	// equals) on top.
	static bool DueLater(const FInFlight& A, const FInFlight& B)
	{
		return A.DeliverAt > B.DeliverAt || (A.DeliverAt == B.DeliverAt && A.Order > B.Order);
	}

	FLoopbackNetwork() = default;
	// Connection control always arrives; datagrams may be lost.
	void Route(FInFlight Message);
	void Deliver(FInFlight& Message);
	void Unregister(FLoopbackTransport* Transport);

	double Now = 0.0;
	double Delay = 0.0;
	double Jitter = 0.0;
	float LossRate = 0.0f;
	FRandomStream Random;
	uint64 NextOrder = 0;
	uint16 NextPort = 40000;
	int32 Delivered = 0;
	int32 Dropped = 0;
	std::map<uint16, FLoopbackTransport*> Listeners;
	std::unordered_set<FLoopbackTransport*> Transports;
	// A heap, the message due first on top, and (what a steady delay sends) messages due in the
	// order they were routed: delivered from both, in the one order of DueLater.
	std::vector<FInFlight> InFlight;
	std::deque<FInFlight> InOrder;
	// Buffers of delivered datagrams, which the next copied ones go into (one network for every
	// transport on it: the receiver gives back what the sender took).
	FNetDatagramPool Buffers{2048};
};

class FLoopbackTransport : public INetTransport
{
public:
	~FLoopbackTransport() override;

	bool Listen(uint16 Port) override;
	uint16 GetListenPort() const override { return ListenPort; }
	FNetConnectionId Connect(const std::string& Host, uint16 Port) override;
	bool Send(FNetConnectionId Connection, const std::vector<uint8>& Datagram) override;
	bool Send(FNetConnectionId Connection, std::vector<uint8>&& Datagram) override;
	std::vector<uint8> TakeBuffer() override;
	void Disconnect(FNetConnectionId Connection) override;
	std::string GetRemoteAddress(FNetConnectionId Connection) const override;
	void Poll(std::vector<FNetTransportEvent>& OutEvents) override;
	void Recycle(std::vector<FNetTransportEvent>& Events) override;

private:
	friend class FLoopbackNetwork;
	struct FPeer
	{
		FLoopbackTransport* Remote = nullptr;
		FNetConnectionId RemoteId = InvalidNetConnection;
	};

	explicit FLoopbackTransport(std::shared_ptr<FLoopbackNetwork> InNetwork) : Network(std::move(InNetwork)) {}

	std::shared_ptr<FLoopbackNetwork> Network;
	uint16 ListenPort = 0;
	FNetConnectionId NextId = 1;
	std::map<FNetConnectionId, FPeer> Peers;
	std::deque<FNetTransportEvent> Pending;
};
