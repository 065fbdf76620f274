#pragma once

// For tests and benchmarks that flood a UDP server with connection requests from addresses that
// never answer, as forged source addresses would: one socket per loopback address (127.0.B.2 on),
// each sending a client's first datagram (ENet's CONNECT without the server's cookie) and reading
// nothing back. Or half-open: each socket takes its cookie and sends CONNECT with it, as a client
// that receives at its address would, and never acknowledges the server's answer.

#include "Core/CoreTypes.h"
#include "Core/Format.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <random>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class FForgedRequests
{
public:
	// Binds Count sockets to the addresses of block Block on; addresses that cannot be bound are
	// left out (NumSockets says how many were).
	FForgedRequests(int32 Count, int32 Block)
	{
		for (int32 Index = 0; Index < Count; ++Index)
		{
			const int Socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
			sockaddr_in From{};
			From.sin_family = AF_INET;
			::inet_pton(AF_INET, Address(Block, Index).c_str(), &From.sin_addr);
			if (Socket >= 0 && ::bind(Socket, reinterpret_cast<sockaddr*>(&From), sizeof(From)) == 0)
			{
				Sockets.push_back(Socket);
			}
			else if (Socket >= 0)
			{
				::close(Socket);
			}
		}
	}
	~FForgedRequests()
	{
		for (const int Socket : Sockets)
		{
			::close(Socket);
		}
	}
	FForgedRequests(const FForgedRequests&) = delete;
	FForgedRequests& operator=(const FForgedRequests&) = delete;

	static std::string Address(int32 Block, int32 Index)
	{
		return Printf("127.0.%d.%d", Block + Index / 250, 2 + Index % 250);
	}

	int32 NumSockets() const { return int32(Sockets.size()); }

	// One request from every socket to 127.0.0.1:Port, each with a connection id of its own; how
	// many went out.
	int32 SendRound(uint16 Port)
	{
		sockaddr_in To{};
		To.sin_family = AF_INET;
		To.sin_port = htons(Port);
		To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		int32 Sent = 0;
		for (const int Socket : Sockets)
		{
			const std::vector<uint8> Request = MakeConnectRequest(uint32(Random()));
			Sent +=
				::sendto(Socket, Request.data(), Request.size(), 0, reinterpret_cast<sockaddr*>(&To), sizeof(To)) > 0
				? 1
				: 0;
		}
		return Sent;
	}

	// Every socket asks for its cookie, waits up to WaitSeconds for it and sends Connects connection
	// requests with it (each with a connection id of its own); nothing the server sends after the
	// cookie is answered. How many requests went out.
	int32 SendHalfOpenRound(uint16 Port, int32 Connects = 1, double WaitSeconds = 1.0)
	{
		sockaddr_in To{};
		To.sin_family = AF_INET;
		To.sin_port = htons(Port);
		To.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		// The server's cookie exchange: magic, kind, version, the nonce, padding to 32 bytes; the
		// answer echoes magic, version and nonce and ends with the cookie.
		const uint8 Magic[4] = {0x0F, 0xFE, 'V', 'k'};
		std::vector<uint8> Request(32, 0);
		std::memcpy(Request.data(), Magic, 4);
		Request[4] = 'Q';
		Request[5] = 1;
		std::vector<int32> Pending;
		for (size_t Index = 0; Index < Sockets.size(); ++Index)
		{
			// Whatever the server sent since the last round is dropped unread.
			uint8 Stale[1500];
			while (::recv(Sockets[Index], Stale, sizeof(Stale), 0) > 0)
			{
			}
			const uint64 Nonce = (uint64(Random()) << 32) | Random();
			std::memcpy(Request.data() + 6, &Nonce, 8);
			if (::sendto(Sockets[Index], Request.data(), Request.size(), 0, reinterpret_cast<sockaddr*>(&To),
					sizeof(To)) > 0)
			{
				Pending.push_back(int32(Index));
			}
		}
		int32 Sent = 0;
		const auto Until = std::chrono::steady_clock::now() + std::chrono::duration<double>(WaitSeconds);
		while (!Pending.empty() && std::chrono::steady_clock::now() < Until)
		{
			for (auto It = Pending.begin(); It != Pending.end();)
			{
				uint8 Answer[1500];
				bool bAnswered = false;
				ssize_t Size = 0;
				while (!bAnswered && (Size = ::recv(Sockets[size_t(*It)], Answer, sizeof(Answer), 0)) > 0)
				{
					bAnswered = Size == 18 && std::memcmp(Answer, Magic, 4) == 0 && Answer[4] == 'C';
				}
				if (!bAnswered)
				{
					++It;
					continue;
				}
				const uint32 Cookie =
					(uint32(Answer[14]) << 24) | (uint32(Answer[15]) << 16) | (uint32(Answer[16]) << 8) | Answer[17];
				for (int32 Connect = 0; Connect < Connects; ++Connect)
				{
					const std::vector<uint8> Datagram = MakeConnectRequest(uint32(Random()), Cookie);
					Sent += ::sendto(Sockets[size_t(*It)], Datagram.data(), Datagram.size(), 0,
								reinterpret_cast<sockaddr*>(&To), sizeof(To)) > 0
						? 1
						: 0;
				}
				It = Pending.erase(It);
			}
			if (!Pending.empty())
			{
				std::this_thread::sleep_for(std::chrono::milliseconds(1));
			}
		}
		return Sent;
	}

	// A client's first datagram: the header without a peer (with its sent time) and one CONNECT
	// command whose connect data carries the cookie (none from a forged address).
	static std::vector<uint8> MakeConnectRequest(uint32 ConnectId, uint32 Cookie = 0)
	{
		std::vector<uint8> Datagram;
		auto Put16 = [&Datagram](uint32 Value)
		{
			Datagram.push_back(uint8(Value >> 8));
			Datagram.push_back(uint8(Value));
		};
		auto Put32 = [&Put16](uint32 Value)
		{
			Put16(Value >> 16);
			Put16(Value & 0xFFFF);
		};
		Put16(uint32(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME) | uint32(ENET_PROTOCOL_MAXIMUM_PEER_ID));
		Put16(0);
		Datagram.push_back(
			uint8(uint32(ENET_PROTOCOL_COMMAND_CONNECT) | uint32(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE)));
		Datagram.push_back(0xFF);
		Put16(1);
		// Outgoing peer id, session ids, MTU, window, channels, bandwidths, throttle.
		Put16(0);
		Datagram.push_back(0xFF);
		Datagram.push_back(0xFF);
		for (const uint32 Value : {1400u, 32768u, 1u, 0u, 0u, 5000u, 2u, 2u})
		{
			Put32(Value);
		}
		Put32(ConnectId);
		Put32(Cookie);
		return Datagram;
	}

private:
	std::vector<int> Sockets;
	std::mt19937 Random{7};
};
