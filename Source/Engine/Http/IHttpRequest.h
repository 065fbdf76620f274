#pragma once

#include "Http/IHttpResponse.h"

#include "Core/CoreTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class IHttpRequest;
using FHttpRequestPtr = std::shared_ptr<IHttpRequest>;
using FHttpRequestRef = std::shared_ptr<IHttpRequest>;

enum class EHttpRequestStatus : uint8
{
	NotStarted,
	Processing,
	// No answer (refused start, connection failure, time-out) or cancelled.
	Failed,
	// An answer arrived, whatever its status code.
	Succeeded
};

const char* LexToString(EHttpRequestStatus Status);

// The completion of a request: the request, the response (null when no answer arrived) and whether
// the exchange reached the server and came back with an answer.
class FHttpRequestCompleteDelegate
{
public:
	using FFunction =
		std::function<void(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully)>;

	void BindLambda(FFunction InFunction) { Function = std::move(InFunction); }
	void Unbind() { Function = nullptr; }
	bool IsBound() const { return static_cast<bool>(Function); }
	void ExecuteIfBound(FHttpRequestPtr Request, FHttpResponsePtr Response, bool bConnectedSuccessfully) const
	{
		if (Function)
		{
			// A copy: the handler may rebind or unbind the delegate it runs from.
			const FFunction Copy = Function;
			Copy(std::move(Request), std::move(Response), bConnectedSuccessfully);
		}
	}

private:
	FFunction Function;
};

// One HTTP exchange, made by FHttpModule::CreateRequest. Everything happens on the game thread:
// ProcessRequest only starts the exchange, and the completion delegate runs later, during an HTTP
// tick of the module (FHttpModule::Tick), never inside ProcessRequest. A request is sent once and
// never retried.
class IHttpRequest
{
public:
	virtual ~IHttpRequest() = default;

	// "GET" unless set. Verbs are upper-case letters only.
	virtual void SetVerb(std::string_view Verb) = 0;
	// An absolute "http://" or "https://" URL.
	virtual void SetURL(std::string_view Url) = 0;
	// Replaces a header of the same name (names compare without regard to case).
	virtual void SetHeader(std::string_view Name, std::string_view Value) = 0;
	// The body, sent as the UTF-8 bytes of the text.
	virtual void SetContentAsString(std::string_view Text) = 0;
	// Seconds from the start until the request gives up with no response; 0 leaves the module's
	// default (FHttpModule::DefaultTimeoutSeconds).
	virtual void SetTimeout(float Seconds) = 0;
	// The largest body the answer may have: the transfer of a longer one is stopped as it
	// arrives, and the request ends as a failed exchange (no response) with one log line. 0 leaves
	// the module's default (FHttpModule::DefaultMaxResponseBytes).
	virtual void SetMaxResponseBytes(uint64 Bytes) = 0;

	virtual const std::string& GetVerb() const = 0;
	virtual const std::string& GetURL() const = 0;
	virtual std::string GetHeader(std::string_view Name) const = 0;
	// "Name: Value" for every header set, in the order first set.
	virtual std::vector<std::string> GetAllHeaders() const = 0;
	virtual const std::vector<std::pair<std::string, std::string>>& GetHeaderPairs() const = 0;
	virtual const std::string& GetContentAsString() const = 0;
	// The time-out as set (0 when never set).
	virtual float GetTimeout() const = 0;
	// The limit as set (0 when never set).
	virtual uint64 GetMaxResponseBytes() const = 0;
	virtual EHttpRequestStatus GetStatus() const = 0;
	// The response once the completion has run with one; null before and after a failure.
	virtual FHttpResponsePtr GetResponse() const = 0;
	// Why the exchange ended without a response ("connection refused", "timed out", "TLS failure
	// (...)"), for the log; empty while it runs and when a response came.
	virtual const std::string& GetFailureReason() const = 0;

	virtual FHttpRequestCompleteDelegate& OnProcessRequestComplete() = 0;

	// Starts the exchange. False when it cannot start: a request that was started before, a verb,
	// URL or header that cannot be sent (a line break in a header, a scheme other than http or
	// https), a module that is shut down, or a transport that refuses. A request that did not
	// start never runs its completion.
	virtual bool ProcessRequest() = 0;
	// Stops a request in flight. Its completion never runs after this call, even when the answer
	// had already arrived and waited for the next tick.
	virtual void CancelRequest() = 0;
};
