#pragma once

#include "Http/HttpTransport.h"
#include "Http/IHttpRequest.h"

#include "Core/CoreTypes.h"

#include <memory>

class FHttpManager;

// Where a request may go: https anywhere, plain http only to a loopback host (the host as parsed
// from the URL, not a text prefix), so a bearer token never crosses a network in clear. False for
// anything else, including URLs whose host cannot be told.
bool IsSecureOrLoopbackUrl(std::string_view Url);

// The URL as a log line may show it: a user name and password before the host become "***@".
std::string RedactUrlCredentials(std::string_view Url);

// How an exchange ended, for a log line: "HTTP 503" with a response, else "no answer, REASON".
// It names neither the URL nor a header, so it carries no token or ticket.
std::string DescribeHttpOutcome(const FHttpRequestPtr& Request, const FHttpResponsePtr& Response);

// The HTTP service. FHttpModule::Get() is the engine's; tests may make their own with a fake
// transport. The engine loop calls Tick once per frame on the game thread: that is when the
// transport moves its exchanges on, when time-outs are detected and the only time completion
// delegates run. Shutdown cancels every request in flight (their completions never run) and
// refuses new ones.
class FHttpModule
{
public:
	// A time-out for requests that set none.
	static constexpr float DefaultTimeoutSeconds = 180.0f;
	// A limit of the answer's body for requests that set none.
	static constexpr uint64 DefaultMaxResponseBytes = 8 * 1024 * 1024;

	// The engine's module, with the libcurl transport.
	static FHttpModule& Get();

	// Null gives the libcurl transport.
	explicit FHttpModule(std::shared_ptr<IHttpTransport> Transport = nullptr);
	~FHttpModule();
	FHttpModule(const FHttpModule&) = delete;
	FHttpModule& operator=(const FHttpModule&) = delete;

	FHttpRequestRef CreateRequest();

	// Polls the transport, ends requests past their time-out (no response, not connected) and
	// runs the completions of everything that finished, in the order it finished.
	void Tick(float DeltaSeconds);

	void Shutdown();
	bool IsShutDown() const;

	// A PEM file of the certificate authorities that every https request from now on trusts in
	// place of the system's store ("" goes back to the system's store). A file that cannot be read
	// makes those requests fail; certificates are always checked.
	void SetCertificateAuthorityFile(std::string Path);
	const std::string& GetCertificateAuthorityFile() const;
	// Requests started and not yet completed or cancelled.
	int32 GetNumRequestsInFlight() const;

	// Replaces the transport (tests install a fake one). Requests in flight are cancelled first:
	// their completions never run. Null goes back to the libcurl transport.
	void SetTransport(std::shared_ptr<IHttpTransport> Transport);
	std::shared_ptr<IHttpTransport> GetTransport() const;

private:
	std::shared_ptr<FHttpManager> Manager;
};
