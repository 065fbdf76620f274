#include "Http/HttpModule.h"
#include "Http/TestServer/HttpTestServer.h"

#include "Core/DateTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace
{
struct FOutcome
{
	bool bDone = false;
	bool bConnected = false;
	FHttpResponsePtr Response;
};

// Ticks the module like the engine loop until the request completed (at most MaxSeconds).
FOutcome RunToCompletion(FHttpModule& Http, const FHttpRequestPtr& Request, double MaxSeconds = 10.0)
{
	FOutcome Outcome;
	Request->OnProcessRequestComplete().BindLambda(
		[&Outcome](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) {
			Outcome = {true, bConnected, Response};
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
		EXPECT_FALSE(Seen.HasHeader("Expect"));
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

	FHttpTestServer Gone;
	ASSERT_TRUE(Gone.Start());
	const std::string GoneUrl = Gone.GetBaseUrl() + "/x";
	Gone.Stop();

	struct FCase
	{
		const char* Name;
		std::string Url;
		float Timeout;
	};
	const FCase Cases[] = {
		{"time-out", Slow.GetBaseUrl() + "/poll", 0.3f},
		{"untrusted certificate", SelfSigned.GetBaseUrl() + "/login", 5.0f},
		{"nothing listens", GoneUrl, 5.0f},
	};
	FHttpModule Http;
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		FHttpRequestPtr Request = Http.CreateRequest();
		Request->SetURL(Case.Url);
		Request->SetTimeout(Case.Timeout);
		const double Start = FPlatformTime::Seconds();
		const FOutcome Outcome = RunToCompletion(Http, Request);
		ASSERT_TRUE(Outcome.bDone);
		EXPECT_FALSE(Outcome.Response);
		EXPECT_FALSE(Outcome.bConnected);
		EXPECT_LT(FPlatformTime::Seconds() - Start, 4.0);
	}
	EXPECT_EQ(Slow.GetRequests().size(), 1u);
	EXPECT_TRUE(SelfSigned.GetRequests().empty());
}
