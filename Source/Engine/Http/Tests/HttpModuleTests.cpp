#include "Http/FakeHttpTransport.h"
#include "Http/HttpModule.h"

#include "Core/DateTime.h"
#include "Core/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
struct FCompletion
{
	std::string Label;
	FHttpResponsePtr Response;
	bool bConnected = false;
};

class HttpModuleTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		FPlatformTime::SetSecondsOverride([this] { return Now; });
	}
	void TearDown() override { FPlatformTime::SetSecondsOverride(nullptr); }

	FHttpRequestPtr Make(const std::string& Label, const std::string& Url = "http://127.0.0.1:8081/x")
	{
		FHttpRequestPtr Request = Http.CreateRequest();
		Request->SetURL(Url);
		Request->OnProcessRequestComplete().BindLambda(
			[this, Label](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected) {
				Completions.push_back({Label, Response, bConnected});
			});
		return Request;
	}

	std::vector<std::string> Labels() const
	{
		std::vector<std::string> Result;
		for (const FCompletion& Completion : Completions)
		{
			Result.push_back(Completion.Label);
		}
		return Result;
	}

	double Now = 100.0;
	std::shared_ptr<FFakeHttpTransport> Fake = std::make_shared<FFakeHttpTransport>();
	FHttpModule Http{Fake};
	std::vector<FCompletion> Completions;
};
} // namespace

TEST_F(HttpModuleTest, CompletionsArriveOnTheNextTickInReleaseOrder)
{
	Fake->Enqueue(FFakeHttpAnswer::Respond(200, "{\"ok\":true}", {{"X-Served-By", "fake"}}));
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	FHttpRequestPtr First = Make("first");
	FHttpRequestPtr Second = Make("second");
	FHttpRequestPtr Third = Make("third");
	// A completion that starts a request: its answer waits for the following tick.
	First->OnProcessRequestComplete().BindLambda(
		[this](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
		{
			Completions.push_back({"first", Response, bConnected});
			Fake->Enqueue(FFakeHttpAnswer::Respond(204));
			EXPECT_TRUE(Make("chained")->ProcessRequest());
		});
	ASSERT_TRUE(First->ProcessRequest());
	ASSERT_TRUE(Second->ProcessRequest());
	ASSERT_TRUE(Third->ProcessRequest());
	EXPECT_TRUE(Completions.empty()) << "never inside ProcessRequest";
	EXPECT_EQ(First->GetStatus(), EHttpRequestStatus::Processing);

	Http.Tick(0.016f);
	ASSERT_EQ(Labels(), std::vector<std::string>{"first"});
	ASSERT_TRUE(Completions[0].Response);
	EXPECT_TRUE(Completions[0].bConnected);
	EXPECT_EQ(Completions[0].Response->GetResponseCode(), 200);
	EXPECT_EQ(Completions[0].Response->GetContentAsString(), "{\"ok\":true}");
	EXPECT_EQ(Completions[0].Response->GetHeader("x-served-by"), "fake");
	EXPECT_EQ(First->GetStatus(), EHttpRequestStatus::Succeeded);
	EXPECT_EQ(First->GetResponse(), Completions[0].Response);

	ASSERT_TRUE(Fake->Release(2, FFakeHttpAnswer::Respond(503)));
	ASSERT_TRUE(Fake->Release(1, FFakeHttpAnswer::ConnectionFailure("TLS failure (bad certificate)")));
	EXPECT_FALSE(Fake->Release(1, FFakeHttpAnswer::Respond(200))) << "released twice";
	EXPECT_EQ(Completions.size(), 1u) << "released answers wait for the tick";

	Http.Tick(0.016f);
	EXPECT_EQ(Labels(), (std::vector<std::string>{"first", "chained", "third", "second"}));
	EXPECT_EQ(Completions[2].Response->GetResponseCode(), 503);
	EXPECT_TRUE(Completions[2].bConnected) << "an error status is still an answer";
	EXPECT_FALSE(Completions[3].Response);
	EXPECT_FALSE(Completions[3].bConnected);
	EXPECT_EQ(Second->GetStatus(), EHttpRequestStatus::Failed);
	EXPECT_EQ(Second->GetFailureReason(), "TLS failure (bad certificate)");
	EXPECT_EQ(DescribeHttpOutcome(Second, nullptr), "no answer, TLS failure (bad certificate)");
	EXPECT_EQ(Third->GetFailureReason(), "");
	EXPECT_EQ(DescribeHttpOutcome(Third, Completions[2].Response), "HTTP 503");
	EXPECT_EQ(Http.GetNumRequestsInFlight(), 0);
}

TEST_F(HttpModuleTest, TheTransportSeesWhatWasSent)
{
	FHttpRequestPtr Request = Make("save", "https://api.example.test/internal/characters/77/save");
	Request->SetVerb("POST");
	Request->SetHeader("Content-Type", "text/plain");
	Request->SetHeader("Authorization", "Bearer token");
	Request->SetHeader("content-type", "application/json");
	Request->SetContentAsString("{\"name\":\"Ação\"}");
	Request->SetTimeout(15.0f);
	ASSERT_TRUE(Request->ProcessRequest());
	ASSERT_TRUE(Make("plain")->ProcessRequest());

	ASSERT_EQ(Fake->Num(), 2);
	const FFakeHttpTransport::FRecordedRequest& Sent = (*Fake)[0];
	EXPECT_EQ(Sent.Verb, "POST");
	EXPECT_EQ(Sent.Url, "https://api.example.test/internal/characters/77/save");
	EXPECT_EQ(Sent.Headers,
		(std::vector<std::pair<std::string, std::string>>{
			{"Content-Type", "application/json"}, {"Authorization", "Bearer token"}}));
	EXPECT_EQ(Sent.Body, "{\"name\":\"Ação\"}");
	EXPECT_FLOAT_EQ(Sent.TimeoutSeconds, 15.0f);
	EXPECT_EQ((*Fake)[1].Verb, "GET");
	EXPECT_FALSE((*Fake)[1].HasHeader("Content-Type"));
	EXPECT_FLOAT_EQ((*Fake)[1].TimeoutSeconds, FHttpModule::DefaultTimeoutSeconds);
	EXPECT_EQ(Fake->NumPending(), 2);

	// The engine's own module takes a fake transport for the length of a scope.
	{
		FScopedFakeHttpTransport Scoped;
		Scoped->Enqueue(FFakeHttpAnswer::Respond(200, "scoped"));
		FHttpRequestPtr Global = FHttpModule::Get().CreateRequest();
		Global->SetURL("http://127.0.0.1:1/state");
		std::string Body;
		Global->OnProcessRequestComplete().BindLambda(
			[&Body](FHttpRequestPtr, FHttpResponsePtr Response, bool) { Body = Response->GetContentAsString(); });
		ASSERT_TRUE(Global->ProcessRequest());
		FHttpModule::Get().Tick(0.0f);
		EXPECT_EQ(Body, "scoped");
		EXPECT_EQ(Scoped->Num(), 1);
	}
}

TEST_F(HttpModuleTest, ARequestThatDoesNotStartNeverCompletes)
{
	struct FCase
	{
		const char* Name;
		const char* Verb;
		const char* Url;
		const char* HeaderValue;
		bool bReachesTransport;
	};
	const FCase Cases[] = {
		{"transport refuses", "GET", "http://127.0.0.1/a", "x", true},
		{"no URL", "GET", "", "x", false},
		{"other scheme", "GET", "ftp://127.0.0.1/a", "x", false},
		{"blank in URL", "GET", "http://127.0.0.1/a b", "x", false},
		{"lower-case verb", "get", "http://127.0.0.1/a", "x", false},
		{"line break in header", "GET", "http://127.0.0.1/a", "x\r\nX-Injected: 1", false},
		{"plain http to another host", "GET", "http://persist.example/a", "x", false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(Case.Name);
		const int32 SentBefore = Fake->Num();
		if (Case.bReachesTransport)
		{
			Fake->Enqueue(FFakeHttpAnswer::RefuseStart());
		}
		FHttpRequestPtr Request = Make(Case.Name, Case.Url);
		Request->SetVerb(Case.Verb);
		Request->SetHeader("X-Value", Case.HeaderValue);
		EXPECT_FALSE(Request->ProcessRequest());
		EXPECT_EQ(Fake->Num() - SentBefore, Case.bReachesTransport ? 1 : 0);
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::NotStarted);
	}
	Http.Tick(0.0f);
	EXPECT_TRUE(Completions.empty());

	Fake->Enqueue(FFakeHttpAnswer::Respond(200));
	FHttpRequestPtr Twice = Make("twice");
	ASSERT_TRUE(Twice->ProcessRequest());
	EXPECT_FALSE(Twice->ProcessRequest()) << "a request is sent once";
	Http.Tick(0.0f);
	EXPECT_EQ(Labels(), std::vector<std::string>{"twice"});
}

// A bearer token must not cross a network in clear: plain http only to a host that is loopback as
// parsed, however the URL dresses another host up.
TEST(HttpUrl, CredentialsInAUrlAreNotLogged)
{
	EXPECT_EQ(
		RedactUrlCredentials("https://ops:s3cret@persist.example:8443/api"), "https://***@persist.example:8443/api");
	EXPECT_EQ(RedactUrlCredentials("https://persist.example/a@b"), "https://persist.example/a@b");
	EXPECT_EQ(RedactUrlCredentials("http://127.0.0.1:8081"), "http://127.0.0.1:8081");
}

TEST(HttpUrl, PlainHttpGoesOnlyToLoopbackHosts)
{
	const std::pair<const char*, bool> Cases[] = {
		{"https://persist.example/a", true},
		{"HTTPS://persist.example", true},
		{"http://127.0.0.1:8081", true},
		{"http://127.9.0.1/x", true},
		{"HTTP://localhost:8081/x", true},
		{"http://[::1]:8081/x", true},
		{"http://user@127.0.0.1/x", true},
		{"http://persist.example:8081", false},
		{"http://127.0.0.1.persist.example/x", false},
		{"http://127.0.0.1@persist.example/x", false},
		{"http://localhost.persist.example", false},
		{"http://10.0.0.1/x", false},
		{"http://127.0.0.256/x", false},
		{"http://[::2]/x", false},
		{"http://persist.example\\@127.0.0.1/", false},
		{"http://", false},
		{"https://", false},
		{"ftp://127.0.0.1/", false},
	};
	for (const auto& [Url, bAllowed] : Cases)
	{
		EXPECT_EQ(IsSecureOrLoopbackUrl(Url), bAllowed) << Url;
	}
}

TEST_F(HttpModuleTest, ACancelledRequestNeverCompletes)
{
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	Fake->Enqueue(FFakeHttpAnswer::Respond(200));
	Fake->Enqueue(FFakeHttpAnswer::Respond(200));
	Fake->Enqueue(FFakeHttpAnswer::Respond(200));
	FHttpRequestPtr Deferred = Make("deferred");
	FHttpRequestPtr Answered = Make("answered");
	FHttpRequestPtr Canceller = Make("canceller");
	FHttpRequestPtr Victim = Make("victim");
	// The answers of the last two arrive in one tick; the first one's completion cancels the other.
	Canceller->OnProcessRequestComplete().BindLambda(
		[this, Victim](FHttpRequestPtr, FHttpResponsePtr, bool)
		{
			Completions.push_back({"canceller", nullptr, true});
			Victim->CancelRequest();
		});
	for (const FHttpRequestPtr& Request : {Deferred, Answered, Canceller, Victim})
	{
		ASSERT_TRUE(Request->ProcessRequest());
	}

	Deferred->CancelRequest();
	Answered->CancelRequest(); // its answer already waits for the tick
	EXPECT_TRUE((*Fake)[0].bCancelled);
	EXPECT_FALSE(Fake->Release(0, FFakeHttpAnswer::Respond(200)));
	Http.Tick(0.0f);
	Http.Tick(0.0f);
	EXPECT_EQ(Labels(), std::vector<std::string>{"canceller"});
	for (const FHttpRequestPtr& Request : {Deferred, Answered, Victim})
	{
		EXPECT_EQ(Request->GetStatus(), EHttpRequestStatus::Failed);
		EXPECT_FALSE(Request->GetResponse());
	}
	EXPECT_EQ(Http.GetNumRequestsInFlight(), 0);
}

TEST_F(HttpModuleTest, ATimeOutGivesNoResponse)
{
	FHttpRequestPtr Request = Make("slow");
	Request->SetTimeout(15.0f);
	ASSERT_TRUE(Request->ProcessRequest());
	Now += 14.9;
	Http.Tick(0.0f);
	EXPECT_TRUE(Completions.empty());
	Now += 0.1;
	Http.Tick(0.0f);
	ASSERT_EQ(Labels(), std::vector<std::string>{"slow"});
	EXPECT_FALSE(Completions[0].Response);
	EXPECT_FALSE(Completions[0].bConnected);
	EXPECT_EQ(Request->GetFailureReason(), "timed out");
	EXPECT_TRUE((*Fake)[0].bCancelled) << "the transport drops the exchange";
	EXPECT_FALSE(Fake->Release(0, FFakeHttpAnswer::Respond(200)));
	Http.Tick(0.0f);
	EXPECT_EQ(Completions.size(), 1u);
}

TEST_F(HttpModuleTest, ShutdownCancelsWhatIsInFlight)
{
	Fake->Enqueue(FFakeHttpAnswer::Defer());
	Fake->Enqueue(FFakeHttpAnswer::Respond(200));
	ASSERT_TRUE(Make("pending")->ProcessRequest());
	ASSERT_TRUE(Make("answered")->ProcessRequest());
	Http.Shutdown();
	EXPECT_TRUE(Http.IsShutDown());
	EXPECT_EQ(Http.GetNumRequestsInFlight(), 0);
	EXPECT_TRUE((*Fake)[0].bCancelled);
	Http.Tick(0.0f);
	EXPECT_TRUE(Completions.empty());
	EXPECT_FALSE(Make("late")->ProcessRequest());
	EXPECT_EQ(Fake->Num(), 2);
}

TEST_F(HttpModuleTest, AnAnswerPastItsLimitIsNoAnswer)
{
	struct FCase
	{
		uint64 Limit;
		size_t BodyBytes;
		uint64 EffectiveLimit;
		bool bAnswered;
	};
	const FCase Cases[] = {
		{0, 1000, FHttpModule::DefaultMaxResponseBytes, true},
		{0, FHttpModule::DefaultMaxResponseBytes + 1, FHttpModule::DefaultMaxResponseBytes, false},
		{1000, 1000, 1000, true},
		{1000, 1001, 1000, false},
	};
	for (const FCase& Case : Cases)
	{
		SCOPED_TRACE(std::to_string(Case.Limit) + " " + std::to_string(Case.BodyBytes));
		Completions.clear();
		Fake->Enqueue(FFakeHttpAnswer::Respond(200, std::string(Case.BodyBytes, 'x')));
		// A path can carry a credential: only the host is named.
		FHttpRequestPtr Request = Make("big", "http://127.0.0.1:8081/join-tickets/secret/dtls-key");
		Request->SetMaxResponseBytes(Case.Limit);
		FScopedLogCapture Log;
		ASSERT_TRUE(Request->ProcessRequest());
		Http.Tick(0.0f);
		EXPECT_EQ(Fake->GetRequests().back().MaxResponseBytes, Case.EffectiveLimit);
		ASSERT_EQ(Completions.size(), 1u);
		EXPECT_EQ(Completions[0].Response != nullptr, Case.bAnswered);
		EXPECT_EQ(Completions[0].bConnected, Case.bAnswered);
		const std::vector<std::string> Expected = {"HTTP answer to GET 127.0.0.1:8081 is larger than " +
			std::to_string(Case.EffectiveLimit) + " bytes; the transfer was stopped"};
		EXPECT_EQ(Log.Messages(), Case.bAnswered ? std::vector<std::string>() : Expected);
	}
}
