#pragma once

#include "Core/CoreTypes.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib
{
class Server;
}

// A small HTTP server for our own tests and tools: it listens on 127.0.0.1 on a port the system
// picks, answers every request with a handler and remembers what it received. The handler runs on
// the server's own threads, so it must not touch engine state.
//
//     FHttpTestServer Server;
//     Server.SetHandler([](const FHttpTestServer::FRequest& Request) { return FHttpTestServer::FResponse{200, "{}"}; });
//     ASSERT_TRUE(Server.Start());
//     ... requests to Server.GetBaseUrl() + "/path" ...
//     Server.Stop();                                 // also at destruction
class FHttpTestServer
{
public:
	using FHeaderList = std::vector<std::pair<std::string, std::string>>;

	struct FRequest
	{
		std::string Method;
		// The path without the query.
		std::string Path;
		std::string Body;
		FHeaderList Headers = {};

		std::string GetHeader(std::string_view Name) const;
		bool HasHeader(std::string_view Name) const;
	};

	struct FResponse
	{
		int32 Status = 200;
		std::string Body;
		std::string ContentType = "application/json";
		FHeaderList Headers = {};
		// Holds the answer back this long (ended early by Stop), for time-out tests.
		int32 DelayMs = 0;
		// Sends the body in chunks without announcing its length.
		bool bChunked = false;
	};

	using FHandler = std::function<FResponse(const FRequest& Request)>;

	FHttpTestServer();
	~FHttpTestServer();
	FHttpTestServer(const FHttpTestServer&) = delete;
	FHttpTestServer& operator=(const FHttpTestServer&) = delete;

	// Set before Start. Without one every request gets 404.
	void SetHandler(FHandler InHandler);
	// Plain HTTP; with bSelfSignedTls, HTTPS with a certificate for 127.0.0.1 made on the spot
	// that no client trusts unless given it (GetCertificatePem) as its certificate authority.
	bool Start(bool bSelfSignedTls = false);
	void Stop();

	int32 GetPort() const { return Port; }
	// "http://127.0.0.1:PORT" (or "https://..."), without a trailing slash.
	std::string GetBaseUrl() const;
	std::vector<FRequest> GetRequests() const;
	// The TLS server's certificate in PEM form; empty for plain HTTP.
	const std::string& GetCertificatePem() const { return CertificatePem; }

private:
	std::unique_ptr<httplib::Server> Server;
	std::thread Thread;
	FHandler Handler;
	int32 Port = 0;
	bool bTls = false;
	std::string CertificatePem;

	mutable std::mutex Mutex;
	std::condition_variable StopSignal;
	bool bStopping = false;
	std::vector<FRequest> Received;
};
