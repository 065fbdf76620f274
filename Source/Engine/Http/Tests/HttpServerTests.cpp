#include "Http/HttpModule.h"
#include "Http/TestServer/HttpTestServer.h"

#include "Core/DateTime.h"
#include "Core/LogCapture.h"
#include "Core/Str.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace
{
// A service on a bare socket: it answers a GET and keeps the connection open for the next
// request, and reads a POST whole and hangs up without an answer (a service that fails while it
// makes a change). It counts the POSTs that reach it.
class FHangUpService
{
public:
	~FHangUpService()
	{
		bStop = true;
		if (Thread.joinable())
		{
			Thread.join();
		}
		for (const auto& [Socket, Bytes] : Clients)
		{
			::close(Socket);
		}
		if (Listener >= 0)
		{
			::close(Listener);
		}
	}

	bool Start()
	{
		Listener = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address = {};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Length = sizeof(Address);
		if (Listener < 0 || ::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0 ||
			::listen(Listener, 8) != 0 || ::getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
		{
			return false;
		}
		Port = ntohs(Address.sin_port);
		Thread = std::thread([this] { Run(); });
		return true;
	}

	std::string GetBaseUrl() const { return "http://127.0.0.1:" + std::to_string(Port); }
	int32 NumPosts() const { return Posts.load(); }

private:
	void Run()
	{
		while (!bStop)
		{
			std::vector<pollfd> Watched = {{Listener, POLLIN, 0}};
			for (const auto& [Socket, Bytes] : Clients)
			{
				Watched.push_back({Socket, POLLIN, 0});
			}
			if (::poll(Watched.data(), Watched.size(), 20) <= 0)
			{
				continue;
			}
			if (Watched[0].revents & POLLIN)
			{
				if (const int Socket = ::accept(Listener, nullptr, nullptr); Socket >= 0)
				{
					Clients[Socket];
				}
			}
			for (size_t Index = 1; Index < Watched.size(); ++Index)
			{
				if (Watched[Index].revents != 0)
				{
					Serve(Watched[Index].fd);
				}
			}
		}
	}

	void Serve(int Socket)
	{
		char Chunk[4096];
		const ssize_t Read = ::recv(Socket, Chunk, sizeof(Chunk), 0);
		std::string& Bytes = Clients[Socket];
		Bytes.append(Chunk, Read > 0 ? size_t(Read) : 0);
		const size_t HeaderEnd = Bytes.find("\r\n\r\n");
		if (Read > 0 && HeaderEnd == std::string::npos)
		{
			return;
		}
		size_t BodyBytes = 0;
		const std::string Head = Str::ToLower(Bytes.substr(0, HeaderEnd));
		if (const size_t Length = Head.find("content-length:"); Length != std::string::npos)
		{
			BodyBytes = size_t(std::atoll(Head.c_str() + Length + 15));
		}
		if (Read > 0 && Bytes.size() < HeaderEnd + 4 + BodyBytes)
		{
			return;
		}
		if (Read <= 0 || Str::StartsWith(Bytes, "POST "))
		{
			Posts += Read > 0 ? 1 : 0;
			::close(Socket);
			Clients.erase(Socket);
			return;
		}
		const std::string Answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
		::send(Socket, Answer.data(), Answer.size(), MSG_NOSIGNAL);
		Bytes.erase(0, HeaderEnd + 4 + BodyBytes);
	}

	int Listener = -1;
	uint16 Port = 0;
	std::thread Thread;
	std::atomic<bool> bStop = false;
	std::atomic<int32> Posts = 0;
	std::map<int, std::string> Clients;
};

// A loopback port that refuses connections: a socket holds it bound and never listens, so no
// other socket can take it while the test runs (a server stopped to free its port may see the
// port taken by another test's before the request goes out).
class FRefusingPort
{
public:
	FRefusingPort()
	{
		Socket = ::socket(AF_INET, SOCK_STREAM, 0);
		sockaddr_in Address = {};
		Address.sin_family = AF_INET;
		Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
		socklen_t Length = sizeof(Address);
		if (Socket >= 0 && ::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 &&
			::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
		{
			Port = ntohs(Address.sin_port);
		}
	}
	~FRefusingPort()
	{
		if (Socket >= 0)
		{
			::close(Socket);
		}
	}
	FRefusingPort(const FRefusingPort&) = delete;
	FRefusingPort& operator=(const FRefusingPort&) = delete;

	// 0 when no port could be held.
	uint16 GetPort() const { return Port; }

private:
	int Socket = -1;
	uint16 Port = 0;
};

struct FOutcome
{
	bool bDone = false;
	bool bConnected = false;
	FHttpResponsePtr Response;
	std::string FailureReason;
};

// Ticks the module like the engine loop until the request completed (at most MaxSeconds).
FOutcome RunToCompletion(FHttpModule& Http, const FHttpRequestPtr& Request, double MaxSeconds = 10.0)
{
	FOutcome Outcome;
	Request->OnProcessRequestComplete().BindLambda(
		[&Outcome](FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnected) {
			Outcome = {true, bConnected, Response, Request->GetFailureReason()};
		});
	if (!Request->ProcessRequest())
	{
		return Outcome;
	}
	const double Deadline = FPlatformTime::Seconds() + MaxSeconds;
	while (!Outcome.bDone && FPlatformTime::Seconds() < Deadline)
	{
		Http.Tick(0.005f);
		std::this_thread::sleep_for(std::chrono::milliseconds(2));
	}
	return Outcome;
}
} // namespace

TEST(HttpServer, ARealRequestRoundTripsHeadersAndBody)
{
	FHttpTestServer Server;
	Server.SetHandler(
		[](const FHttpTestServer::FRequest& Request)
		{
			FHttpTestServer::FResponse Response;
			Response.Status = Request.Method == "DELETE" ? 204 : 201;
			Response.Body = Request.Method == "DELETE" ? "" : "echo:" + Request.Body;
			Response.Headers = {{"X-Method", Request.Method}, {"X-Path", Request.Path}};
			return Response;
		});
	ASSERT_TRUE(Server.Start());
	FHttpModule Http;

	struct FCase
	{
		const char* Verb;
		const char* Body;
		const char* ContentType;
		int32 ExpectedCode;
	};
	const FCase Cases[] = {
		{"POST", "{\"name\":\"Ação\"}", "application/json", 201},
		// A POST without a body sends no content type of its own (a join-ticket request).
		{"POST", "", nullptr, 201},
		{"GET", "", "application/json", 201},
		{"DELETE", "", nullptr, 204},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Verb);
		FHttpRequestPtr Request = Http.CreateRequest();
		Request->SetVerb(Case.Verb);
		Request->SetURL(Server.GetBaseUrl() + "/public/v1/characters/77");
		Request->SetHeader("Authorization", "Bearer abc");
		if (Case.ContentType)
		{
			Request->SetHeader("Content-Type", Case.ContentType);
		}
		Request->SetContentAsString(Case.Body);
		Request->SetTimeout(5.0f);
		const FOutcome Outcome = RunToCompletion(Http, Request);
		ASSERT_TRUE(Outcome.bDone);
		ASSERT_TRUE(Outcome.Response);
		EXPECT_TRUE(Outcome.bConnected);
		EXPECT_EQ(Outcome.Response->GetResponseCode(), Case.ExpectedCode);
		EXPECT_EQ(Outcome.Response->GetHeader("x-method"), Case.Verb);
		EXPECT_EQ(Outcome.Response->GetHeader("X-Path"), "/public/v1/characters/77");
		if (Case.ExpectedCode != 204)
		{
			EXPECT_EQ(Outcome.Response->GetContentAsString(), std::string("echo:") + Case.Body);
			EXPECT_EQ(Outcome.Response->GetHeader("Content-Type"), "application/json");
		}

		const FHttpTestServer::FRequest Seen = Server.GetRequests().back();
		EXPECT_EQ(Seen.Method, Case.Verb);
		EXPECT_EQ(Seen.Body, Case.Body);
		EXPECT_EQ(Seen.GetHeader("Authorization"), "Bearer abc");
		EXPECT_EQ(Seen.HasHeader("Content-Type"), Case.ContentType != nullptr);
		if (Case.ContentType)
		{
			EXPECT_EQ(Seen.GetHeader("Content-Type"), Case.ContentType);
		}
		// What the services' contract says goes with every request: these and nothing else.
		std::set<std::string> Names;
		for (const auto& [Name, Value] : Seen.Headers)
		{
			// The test server's own notes on the connection.
			if (!Str::StartsWith(Name, "LOCAL_") && !Str::StartsWith(Name, "REMOTE_"))
			{
				Names.insert(Str::ToLower(Name));
			}
		}
		std::set<std::string> Expected = {"accept", "authorization", "host"};
		if (Case.ContentType)
		{
			Expected.insert("content-type");
		}
		if (std::string(Case.Verb) == "POST")
		{
			Expected.insert("content-length");
			EXPECT_EQ(Seen.GetHeader("Content-Length"), std::to_string(std::string(Case.Body).size()));
		}
		EXPECT_EQ(Names, Expected);
		EXPECT_EQ(Seen.GetHeader("Accept"), "*/*");
	}
	EXPECT_EQ(Server.GetRequests().size(), std::size(Cases));
}

TEST(HttpServer, FailuresGiveNoResponse)
{
	FHttpTestServer Slow;
	Slow.SetHandler(
		[](const FHttpTestServer::FRequest&)
		{
			FHttpTestServer::FResponse Response;
			Response.DelayMs = 5000;
			return Response;
		});
	ASSERT_TRUE(Slow.Start());

	// Certificates are checked: a server whose certificate nobody signed is not reached.
	FHttpTestServer SelfSigned;
	SelfSigned.SetHandler([](const FHttpTestServer::FRequest&) { return FHttpTestServer::FResponse(); });
	ASSERT_TRUE(SelfSigned.Start(true));

	FRefusingPort Gone;
	ASSERT_NE(Gone.GetPort(), 0);
	const std::string GoneUrl = "http://127.0.0.1:" + std::to_string(Gone.GetPort()) + "/x";

	FHangUpService HangUp;
	ASSERT_TRUE(HangUp.Start());

	struct FCase
	{
		const char* Name;
		std::string Url;
		float Timeout;
		const char* Reason;
		const char* Verb = "GET";
		// A read answered first leaves its connection open, where the request would go next.
		bool bAfterAnAnsweredRead = false;
	};
	const FCase Cases[] = {
		{"time-out", Slow.GetBaseUrl() + "/poll", 0.3f, "timed out"},
		{"untrusted certificate", SelfSigned.GetBaseUrl() + "/login", 5.0f, "TLS failure ("},
		{"nothing listens", GoneUrl, 5.0f, "connection refused"},
		{"a service that hangs up on a change", HangUp.GetBaseUrl() + "/public/v1/characters", 5.0f,
			"the service closed the connection without answering", "POST", true},
	};
	FHttpModule Http;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		if (Case.bAfterAnAnsweredRead)
		{
			FHttpRequestPtr Read = Http.CreateRequest();
			Read->SetURL(Case.Url);
			const FOutcome Answered = RunToCompletion(Http, Read);
			ASSERT_TRUE(Answered.Response) << Answered.FailureReason;
		}
		FHttpRequestPtr Request = Http.CreateRequest();
		Request->SetVerb(Case.Verb);
		Request->SetURL(Case.Url);
		Request->SetTimeout(Case.Timeout);
		const double Start = FPlatformTime::Seconds();
		const FOutcome Outcome = RunToCompletion(Http, Request);
		ASSERT_TRUE(Outcome.bDone);
		EXPECT_FALSE(Outcome.Response);
		EXPECT_FALSE(Outcome.bConnected);
		EXPECT_EQ(Outcome.FailureReason.rfind(Case.Reason, 0), 0u) << Outcome.FailureReason;
		EXPECT_EQ(DescribeHttpOutcome(Request, nullptr), "no answer, " + Outcome.FailureReason);
		EXPECT_LT(FPlatformTime::Seconds() - Start, 4.0);
	}
	EXPECT_EQ(Slow.GetRequests().size(), 1u);
	EXPECT_TRUE(SelfSigned.GetRequests().empty());
	// A request that changes state is never sent twice: the service may have acted on it.
	EXPECT_EQ(HangUp.NumPosts(), 1);
}

// An operator's own certificate authority: with its file set, https to a server whose certificate
// it signed succeeds; without it, with an empty or missing file, or with another authority's, the
// certificate is refused and nothing reaches the server.
TEST(HttpServer, TheCertificateAuthorityFileDecidesWhichCertificatesAreTrusted)
{
	FHttpTestServer Server;
	Server.SetHandler([](const FHttpTestServer::FRequest&) { return FHttpTestServer::FResponse{200, "{}"}; });
	ASSERT_TRUE(Server.Start(true));
	FHttpTestServer Other;
	ASSERT_TRUE(Other.Start(true));

	const std::filesystem::path Dir =
		std::filesystem::temp_directory_path() / ("ulmarith-ca-" + std::to_string(::getpid()));
	std::filesystem::create_directories(Dir);
	const auto Write = [&Dir](const char* Name, const std::string& Text)
	{
		std::ofstream(Dir / Name) << Text;
		return (Dir / Name).string();
	};
	struct FCase
	{
		const char* Name;
		std::string File;
		bool bTrusted;
	};
	const FCase Cases[] = {
		{"the system's store", "", false},
		{"the server's own authority", Write("own.pem", Server.GetCertificatePem()), true},
		{"another authority", Write("other.pem", Other.GetCertificatePem()), false},
		{"an empty file", Write("empty.pem", ""), false},
		{"a missing file", (Dir / "missing.pem").string(), false},
		{"the system's store again", "", false},
	};
	FHttpModule Http;
	size_t Reached = 0;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		Http.SetCertificateAuthorityFile(Case.File);
		EXPECT_EQ(Http.GetCertificateAuthorityFile(), Case.File);
		FHttpRequestPtr Request = Http.CreateRequest();
		Request->SetURL(Server.GetBaseUrl() + "/public/v1/characters");
		Request->SetTimeout(5.0f);
		const FOutcome Outcome = RunToCompletion(Http, Request);
		ASSERT_TRUE(Outcome.bDone);
		EXPECT_EQ(Outcome.Response != nullptr, Case.bTrusted) << Outcome.FailureReason;
		if (!Case.bTrusted)
		{
			EXPECT_EQ(Outcome.FailureReason.rfind("TLS failure (", 0), 0u) << Outcome.FailureReason;
		}
		Reached += Case.bTrusted ? 1 : 0;
		EXPECT_EQ(Server.GetRequests().size(), Reached);
	}
	std::filesystem::remove_all(Dir);
}

TEST(HttpServer, AnAnswerPastItsLimitIsStoppedAndFails)
{
	// Announced with its length, or sent in chunks without one.
	const std::string Big(3 * 1024 * 1024, 'x');
	FHttpTestServer Server;
	Server.SetHandler(
		[&Big](const FHttpTestServer::FRequest& Request)
		{
			FHttpTestServer::FResponse Response;
			Response.Body = Request.Path == "/small" ? std::string(1000, 'y') : Big;
			Response.bChunked = Request.Path == "/chunked";
			return Response;
		});
	ASSERT_TRUE(Server.Start());
	struct FCase
	{
		const char* Path;
		uint64 Limit;
		bool bAnswered;
	};
	const FCase Cases[] = {
		{"/small", 1000, true},
		{"/small", 999, false},
		{"/sized", 64 * 1024, false},
		{"/chunked", 64 * 1024, false},
		{"/chunked", 4 * 1024 * 1024, true},
	};
	FHttpModule Http;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::string(Case.Path) + " " + std::to_string(Case.Limit));
		FHttpRequestPtr Request = Http.CreateRequest();
		Request->SetURL(Server.GetBaseUrl() + Case.Path);
		Request->SetMaxResponseBytes(Case.Limit);
		FScopedLogCapture Log;
		const FOutcome Outcome = RunToCompletion(Http, Request);
		ASSERT_TRUE(Outcome.bDone);
		EXPECT_EQ(Outcome.bConnected, Case.bAnswered);
		EXPECT_EQ(Outcome.Response != nullptr, Case.bAnswered);
		const std::vector<std::string> Messages = Log.Messages();
		const std::string Line = "HTTP answer to GET 127.0.0.1:" + std::to_string(Server.GetPort()) +
			" is larger than " + std::to_string(Case.Limit) + " bytes; the transfer was stopped";
		EXPECT_EQ(std::count(Messages.begin(), Messages.end(), Line), Case.bAnswered ? 0 : 1);
		EXPECT_EQ(Outcome.FailureReason,
			Case.bAnswered ? std::string() : "the answer is larger than " + std::to_string(Case.Limit) + " bytes");
	}
}
