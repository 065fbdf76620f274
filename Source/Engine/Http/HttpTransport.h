#pragma once

#include "Core/CoreTypes.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a transport is asked to send.
struct FHttpTransportRequest
{
	std::string Verb;
	std::string Url;
	std::vector<std::pair<std::string, std::string>> Headers;
	std::string Body;
	// The effective time-out in seconds (the request's own, or the module's default).
	float TimeoutSeconds = 0.0f;
	// A PEM file of the certificate authorities that https trusts in place of the system's store;
	// empty for the system's store.
	std::string CertificateAuthorityFile;
	// The effective limit of the answer's body (0: none): a transport stops a longer transfer.
	uint64 MaxResponseBytes = 0;
};

// What came back: a response, or none when the exchange failed (no connection, TLS or protocol
// error, time-out).
struct FHttpTransportResponse
{
	int32 Code = 0;
	std::vector<std::pair<std::string, std::string>> Headers;
	std::string Body;
};

struct FHttpTransportResult
{
	uint64 Id = 0;
	std::optional<FHttpTransportResponse> Response;
	// Without a response: why, in a few words ("connection refused", "timed out", "TLS failure
	// (...)"), for the log.
	std::string Error;
	// The transport stopped the transfer: the body passed MaxResponseBytes.
	bool bResponseTooLarge = false;
};

// Moves the bytes of HTTP exchanges for FHttpModule. The module calls it on the game thread only;
// it hands every finished exchange back from Poll, in the order they finished, and never calls the
// module itself. The default transport uses libcurl; tests install FFakeHttpTransport.
class IHttpTransport
{
public:
	virtual ~IHttpTransport() = default;

	// Starts exchange Id; false refuses it (nothing of it is reported later).
	virtual bool StartRequest(uint64 Id, const FHttpTransportRequest& Request) = 0;
	// Forgets exchange Id: it is never reported after this call.
	virtual void CancelRequest(uint64 Id) = 0;
	// Moves the exchanges on without blocking and appends those that finished.
	virtual void Poll(std::vector<FHttpTransportResult>& OutFinished) = 0;
};

// The libcurl transport (multi interface, driven by Poll). Certificates are verified for https,
// against the request's certificate authority file when it names one; redirects are not followed.
// Only a read (GET, HEAD) may go on a kept-alive connection, and so be sent again when that
// connection turns out closed; any other request goes on a new connection and is sent once.
std::shared_ptr<IHttpTransport> MakeCurlHttpTransport();
