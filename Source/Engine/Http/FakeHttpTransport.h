#pragma once

#include "Http/HttpTransport.h"

#include "Core/CoreTypes.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// How the fake transport answers one request.
struct FFakeHttpAnswer
{
	enum class EKind : uint8
	{
		// An answer with Status, Body and Headers, reported at the next tick.
		Respond,
		// No answer: the completion gets no response and bConnectedSuccessfully false, and the
		// request gives Reason as its failure reason.
		ConnectionFailure,
		// ProcessRequest returns false.
		RefuseStart,
		// Nothing until the test releases it (Release) or the request times out.
		Defer
	};

	EKind Kind = EKind::Defer;
	int32 Status = 0;
	std::string Body;
	std::vector<std::pair<std::string, std::string>> Headers;
	std::string Reason;

	static FFakeHttpAnswer Respond(
		int32 Status, std::string Body = std::string(), std::vector<std::pair<std::string, std::string>> Headers = {});
	static FFakeHttpAnswer ConnectionFailure(std::string Reason = "connection refused");
	static FFakeHttpAnswer RefuseStart();
	static FFakeHttpAnswer Defer();
};

// A scripted transport for tests: it records every request the module hands it and answers from
// a queue of answers, then from a responder function, else defers. Finished exchanges reach the
// module in the order they finished (immediate answers at start, deferred ones when released).
//
//     auto Fake = std::make_shared<FFakeHttpTransport>();
//     FHttpModule Http(Fake);                        // or FScopedFakeHttpTransport for Get()
//     Fake->Enqueue(FFakeHttpAnswer::Respond(200, "{}"));
//     Fake->Enqueue(FFakeHttpAnswer::Defer());
//     ... ProcessRequest twice, Http.Tick(0): the first completes ...
//     Fake->Release(1, FFakeHttpAnswer::Respond(503));   // the second completes at the next tick
class FFakeHttpTransport final : public IHttpTransport
{
public:
	struct FRecordedRequest
	{
		std::string Verb;
		std::string Url;
		std::vector<std::pair<std::string, std::string>> Headers;
		std::string Body;
		float TimeoutSeconds = 0.0f;
		std::string CertificateAuthorityFile;
		uint64 MaxResponseBytes = 0;
		bool bRefused = false;
		bool bPending = false;
		bool bCancelled = false;

		// The first header of that name (ignoring case), "" when absent.
		std::string GetHeader(std::string_view Name) const;
		bool HasHeader(std::string_view Name) const;
	};

	using FResponder = std::function<FFakeHttpAnswer(const FRecordedRequest& Request)>;

	// Answers the next request that has no answer yet (first in, first used).
	void Enqueue(FFakeHttpAnswer Answer);
	// Answers requests when the queue is empty; without one they are deferred.
	void SetResponder(FResponder InResponder) { Responder = std::move(InResponder); }

	// Every request the module tried to start, in that order (refused ones included).
	const std::vector<FRecordedRequest>& GetRequests() const { return Requests; }
	int32 Num() const { return static_cast<int32>(Requests.size()); }
	const FRecordedRequest& operator[](int32 Index) const { return Requests[static_cast<size_t>(Index)]; }
	int32 NumPending() const;

	// Finishes the deferred request at that index with a Respond or ConnectionFailure answer;
	// false when it is not pending (already answered, cancelled, refused or unknown).
	bool Release(int32 Index, FFakeHttpAnswer Answer);

	bool StartRequest(uint64 Id, const FHttpTransportRequest& Request) override;
	void CancelRequest(uint64 Id) override;
	void Poll(std::vector<FHttpTransportResult>& OutFinished) override;

private:
	void Finish(size_t Index, const FFakeHttpAnswer& Answer);

	std::vector<FRecordedRequest> Requests;
	std::vector<uint64> Ids;
	std::deque<FFakeHttpAnswer> Queue;
	FResponder Responder;
	std::vector<FHttpTransportResult> Finished;
};

// Puts a fake transport into FHttpModule::Get() for one scope and puts the previous one back.
class FScopedFakeHttpTransport
{
public:
	FScopedFakeHttpTransport();
	~FScopedFakeHttpTransport();
	FScopedFakeHttpTransport(const FScopedFakeHttpTransport&) = delete;
	FScopedFakeHttpTransport& operator=(const FScopedFakeHttpTransport&) = delete;

	FFakeHttpTransport& operator*() const { return *Fake; }
	FFakeHttpTransport* operator->() const { return Fake.get(); }

private:
	std::shared_ptr<FFakeHttpTransport> Fake;
	std::shared_ptr<IHttpTransport> Previous;
};
