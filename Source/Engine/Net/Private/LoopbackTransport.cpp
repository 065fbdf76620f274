/*
 * Carries connects, accepts, refusals, disconnects and datagrams between transports in one
 * process, over a simulated clock that moves only through Advance. A transport's call becomes a
 * message that Route stamps with a due time and queues; Advance takes out what is due and Deliver
 * turns it into events in the receiver's Pending list, which Poll hands over. The network holds
 * the listeners, the queues and the pool of datagram buffers that its transports share. Each side
 * numbers its connections itself, so a peer entry pairs the local id with the other end's
 * transport and id.
 */
#include "Net/LoopbackTransport.h"

#include "Core/Format.h"

#include <algorithm>

std::shared_ptr<FLoopbackNetwork> FLoopbackNetwork::Create(int32 Seed)
{
	std::shared_ptr<FLoopbackNetwork> Network(new FLoopbackNetwork());
	Network->Random.Initialize(Seed);
	return Network;
}

// shared_from_this needs a network that a shared_ptr already owns, which Create sees to. The raw
// pointer put in Transports is how Deliver later tells whether a receiver still exists.
std::unique_ptr<FLoopbackTransport> FLoopbackNetwork::CreateTransport()
{
	std::unique_ptr<FLoopbackTransport> Transport(new FLoopbackTransport(shared_from_this()));
	Transports.insert(Transport.get());
	return Transport;
}

// Applies to messages routed from now on; those in flight keep their due time. Negative times
// count as zero, and a loss rate of zero or less drops nothing.
void FLoopbackNetwork::SetConditions(double InDelay, double InJitter, float InLossRate)
{
	Delay = InDelay < 0.0 ? 0.0 : InDelay;
	Jitter = InJitter < 0.0 ? 0.0 : InJitter;
	LossRate = InLossRate;
}

void FLoopbackNetwork::Route(FInFlight Message)
{
	// Only datagrams can be lost: the other kinds carry connection state, and no code here would
	// send them again.
	if (Message.Kind == EKind::Datagram && LossRate > 0.0f && Random.FRand() < LossRate)
	{
		++Dropped;
		Buffers.Give(std::move(Message.Data));
		return;
	}
	Message.DeliverAt = Now + Delay + (Jitter > 0.0 ? Jitter * Random.FRand() : 0.0);
	Message.Order = NextOrder++;
	// Due no sooner than the last one in order (as with every steady delay): it joins them.
	if (InOrder.empty() || InOrder.back().DeliverAt <= Message.DeliverAt)
	{
		InOrder.push_back(std::move(Message));
	}
	else
	{
		// Sooner than the last in order, through jitter or a shortened delay. With 1.20 at the
		// back of InOrder, a message due at 1.05 goes to the heap, so InOrder stays sorted without
		// moving its entries.
		InFlight.push_back(std::move(Message));
		std::push_heap(InFlight.begin(), InFlight.end(), DueLater);
	}
	// Without delay or jitter the message is due already, so it is delivered before Route returns.
	// Callers must therefore have their own state ready before they route.
	if (Delay == 0.0 && Jitter == 0.0)
	{
		Advance(0.0);
	}
}

void FLoopbackNetwork::Advance(double Seconds)
{
	Now += Seconds;
	// Deliver in arrival order; a delivery may route new messages, which wait for their own time.
	for (;;)
	{
		// The earliest message is at the front of one of the two queues. With 1.20 in front of
		// InOrder and 1.05 in front of the heap, the heap goes first.
		const bool bFromHeap = !InFlight.empty() && (InOrder.empty() || DueLater(InOrder.front(), InFlight.front()));
		const FInFlight* Next = bFromHeap ? &InFlight.front() : (InOrder.empty() ? nullptr : &InOrder.front());
		if (!Next || Next->DeliverAt > Now)
		{
			break;
		}
		// Moved out of its queue before delivery, because Deliver may call Route, which changes
		// the queues and can enter Advance again; Next must not be used after that.
		FInFlight Message;
		if (bFromHeap)
		{
			std::pop_heap(InFlight.begin(), InFlight.end(), DueLater);
			Message = std::move(InFlight.back());
			InFlight.pop_back();
		}
		else
		{
			Message = std::move(InOrder.front());
			InOrder.pop_front();
		}
		Deliver(Message);
	}
}

void FLoopbackNetwork::Deliver(FInFlight& Message)
{
	FLoopbackTransport* To = Message.To;
	// A connect names a port, not a receiver, so the listener is looked up on arrival: a transport
	// that starts to listen while the connect is under way still gets it.
	if (Message.Kind == EKind::Connect)
	{
		const auto Listener = Listeners.find(Message.Port);
		if (Listener == Listeners.end())
		{
			Route(FInFlight{0.0, 0, EKind::Refuse, Message.From, nullptr, InvalidNetConnection, Message.FromId, 0, {}});
			return;
		}
		To = Listener->second;
		const FNetConnectionId Id = To->NextId++;
		// The peer and its event are in place before the accept is routed, since without delay the
		// accept is delivered inside that call.
		To->Peers[Id] = FLoopbackTransport::FPeer{Message.From, Message.FromId};
		To->Pending.push_back(FNetTransportEvent{FNetTransportEvent::EType::Connected, Id, {}});
		Route(FInFlight{0.0, 0, EKind::Accept, Message.From, To, Id, Message.FromId, 0, {}});
		return;
	}
	// The receiver may have been destroyed since this was routed, so the pointer is looked up
	// among the live transports before it is used.
	if (!To || !Transports.contains(To))
	{
		return;
	}
	const auto Peer = To->Peers.find(Message.ToId);
	// A connection that this side has closed has no entry left, so what still arrives for it is
	// dropped without an event.
	if (Peer == To->Peers.end())
	{
		return;
	}
	switch (Message.Kind)
	{
		case EKind::Accept:
			// From here on Send works on the connecting side: until the accept arrives Remote is
			// null and Send returns false.
			Peer->second.Remote = Message.From;
			Peer->second.RemoteId = Message.FromId;
			To->Pending.push_back(FNetTransportEvent{FNetTransportEvent::EType::Connected, Message.ToId, {}});
			break;
		case EKind::Refuse:
		case EKind::Disconnect:
			To->Peers.erase(Peer);
			To->Pending.push_back(FNetTransportEvent{FNetTransportEvent::EType::Disconnected, Message.ToId, {}});
			break;
		case EKind::Datagram:
			++Delivered;
			To->Pending.push_back(
				FNetTransportEvent{FNetTransportEvent::EType::Received, Message.ToId, std::move(Message.Data)});
			break;
		case EKind::Connect:
			break;
	}
}

void FLoopbackNetwork::Unregister(FLoopbackTransport* Transport)
{
	Transports.erase(Transport);
	for (auto It = Listeners.begin(); It != Listeners.end();)
	{
		It = It->second == Transport ? Listeners.erase(It) : std::next(It);
	}
	// Messages to it go nowhere; a pending connect or accept from it must not name it later.
	const auto Gone = [Transport](const FInFlight& Message)
	{
		return Message.To == Transport ||
			(Message.From == Transport && (Message.Kind == EKind::Connect || Message.Kind == EKind::Accept));
	};
	// Erasing from the middle breaks the heap order, so the heap is built again; InOrder stays
	// sorted when entries leave it.
	std::erase_if(InFlight, Gone);
	std::make_heap(InFlight.begin(), InFlight.end(), DueLater);
	std::erase_if(InOrder, Gone);
}

// The disconnects are routed before Unregister, which leaves them queued: delivering one does not
// read From, so it can outlive this transport.
FLoopbackTransport::~FLoopbackTransport()
{
	for (const auto& [Id, Peer] : Peers)
	{
		if (Peer.Remote && Peer.RemoteId != InvalidNetConnection)
		{
			Network->Route(FLoopbackNetwork::FInFlight{
				0.0, 0, FLoopbackNetwork::EKind::Disconnect, Peer.Remote, this, Id, Peer.RemoteId, 0, {}});
		}
	}
	Network->Unregister(this);
}

bool FLoopbackTransport::Listen(uint16 Port)
{
	if (Port == 0)
	{
		// Port 0 takes the next number that no listener holds, and NextPort moves past it so that
		// the following search starts beyond it.
		while (Network->Listeners.count(Network->NextPort))
		{
			++Network->NextPort;
		}
		Port = Network->NextPort++;
	}
	if (Network->Listeners.count(Port))
	{
		return false;
	}
	Network->Listeners[Port] = this;
	ListenPort = Port;
	return true;
}

FNetConnectionId FLoopbackTransport::Connect(const std::string&, uint16 Port)
{
	const FNetConnectionId Id = NextId++;
	// Stored before the connect is routed: without delay the accept or refusal comes back inside
	// Route and has to find this entry.
	Peers[Id] = FPeer{nullptr, InvalidNetConnection};
	Network->Route(
		FLoopbackNetwork::FInFlight{0.0, 0, FLoopbackNetwork::EKind::Connect, nullptr, this, Id, 0, Port, {}});
	return Id;
}

bool FLoopbackTransport::Send(FNetConnectionId Connection, const std::vector<uint8>& Datagram)
{
	const auto Peer = Peers.find(Connection);
	// Checked before the copy, so that a refused datagram takes no buffer from the pool.
	if (Peer == Peers.end() || !Peer->second.Remote || Datagram.size() > MaxDatagramBytes)
	{
		return false;
	}
	// Copied as a socket would copy it, into a buffer that a delivered datagram gave back.
	return Send(Connection, Network->Buffers.Copy(Datagram.data(), Datagram.size()));
}

bool FLoopbackTransport::Send(FNetConnectionId Connection, std::vector<uint8>&& Datagram)
{
	const auto Peer = Peers.find(Connection);
	if (Peer == Peers.end() || !Peer->second.Remote || Datagram.size() > MaxDatagramBytes)
	{
		return false;
	}
	// The buffer itself travels to the receiver's event. A refusal above returns before the move
	// and leaves the caller's datagram as it was. True means routed, not delivered: Route may
	// still drop it.
	Network->Route(FLoopbackNetwork::FInFlight{0.0, 0, FLoopbackNetwork::EKind::Datagram, Peer->second.Remote, this,
		Connection, Peer->second.RemoteId, 0, std::move(Datagram)});
	return true;
}

// The local entry goes at once and raises no event on this side; the other end learns of it when
// the routed message arrives.
void FLoopbackTransport::Disconnect(FNetConnectionId Connection)
{
	const auto Peer = Peers.find(Connection);
	if (Peer == Peers.end())
	{
		return;
	}
	if (Peer->second.Remote)
	{
		Network->Route(FLoopbackNetwork::FInFlight{0.0, 0, FLoopbackNetwork::EKind::Disconnect, Peer->second.Remote,
			this, Connection, Peer->second.RemoteId, 0, {}});
	}
	Peers.erase(Peer);
}

void FLoopbackTransport::Poll(std::vector<FNetTransportEvent>& OutEvents)
{
	while (!Pending.empty())
	{
		OutEvents.push_back(std::move(Pending.front()));
		Pending.pop_front();
	}
}

std::vector<uint8> FLoopbackTransport::TakeBuffer()
{
	return Network->Buffers.Take();
}

// The pool belongs to the network, so a buffer that one end has read can carry the other end's
// next datagram.
void FLoopbackTransport::Recycle(std::vector<FNetTransportEvent>& Events)
{
	Network->Buffers.GiveAll(Events);
}

std::string FLoopbackTransport::GetRemoteAddress(FNetConnectionId Connection) const
{
	return Printf("loopback:%u", Connection);
}
