#include "Http/HttpTransport.h"

#include "Core/Log.h"
#include "Core/Str.h"

#include <curl/curl.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

namespace
{
void InitCurlOnce()
{
	static std::once_flag Once;
	std::call_once(Once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct FCurlExchange
{
	uint64 Id = 0;
	CURL* Easy = nullptr;
	curl_slist* HeaderList = nullptr;
	// libcurl reads the body from here while the exchange runs.
	std::string Body;
	FHttpTransportResponse Response;
	uint64 MaxBodyBytes = 0;
	// The body passed MaxBodyBytes: the transfer was stopped.
	bool bTooLarge = false;
	bool bHeaderLineSeen = false;
	// libcurl's own words on a failure, often with the detail its code lacks.
	char ErrorText[CURL_ERROR_SIZE] = {};

	~FCurlExchange()
	{
		if (Easy)
		{
			curl_easy_cleanup(Easy);
		}
		curl_slist_free_all(HeaderList);
	}
};

size_t OnBodyBytes(char* Data, size_t Size, size_t Count, void* User)
{
	FCurlExchange& Exchange = *static_cast<FCurlExchange*>(User);
	if (Exchange.Response.Body.size() + Size * Count > Exchange.MaxBodyBytes)
	{
		// Taking less than was given makes libcurl stop the transfer.
		Exchange.bTooLarge = true;
		return 0;
	}
	Exchange.Response.Body.append(Data, Size * Count);
	return Size * Count;
}

size_t OnHeaderLine(char* Data, size_t Size, size_t Count, void* User)
{
	FCurlExchange& Exchange = *static_cast<FCurlExchange*>(User);
	std::string_view Line(Data, Size * Count);
	while (!Line.empty() && (Line.back() == '\n' || Line.back() == '\r'))
	{
		Line.remove_suffix(1);
	}
	if (Str::StartsWith(Line, "HTTP/"))
	{
		// A status line: an interim answer (100 Continue) starts over.
		Exchange.Response.Headers.clear();
		return Size * Count;
	}
	const size_t Colon = Line.find(':');
	if (Colon != std::string_view::npos && Colon > 0)
	{
		Exchange.Response.Headers.emplace_back(Str::Trim(Line.substr(0, Colon)), Str::Trim(Line.substr(Colon + 1)));
	}
	return Size * Count;
}

// Why an exchange ended without an answer, in words an operator can act on: a refused connection
// and a certificate that is not trusted look alike to the caller otherwise.
std::string DescribeFailure(CURL* Easy, CURLcode Code, const char* Detail)
{
	const std::string Words = Detail && *Detail ? Detail : curl_easy_strerror(Code);
	switch (Code)
	{
		case CURLE_COULDNT_CONNECT:
		{
			long OsError = 0;
			curl_easy_getinfo(Easy, CURLINFO_OS_ERRNO, &OsError);
			return OsError == ECONNREFUSED ? std::string("connection refused") : "could not connect (" + Words + ")";
		}
		case CURLE_COULDNT_RESOLVE_HOST:
			return "host name not found (" + Words + ")";
		case CURLE_OPERATION_TIMEDOUT:
			return "timed out";
		case CURLE_GOT_NOTHING:
			return "the service closed the connection without answering";
		case CURLE_SSL_CONNECT_ERROR:
		case CURLE_PEER_FAILED_VERIFICATION:
		case CURLE_SSL_CERTPROBLEM:
		case CURLE_SSL_CIPHER:
		case CURLE_SSL_CACERT_BADFILE:
		case CURLE_SSL_ISSUER_ERROR:
		case CURLE_SSL_CRL_BADFILE:
		case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
		case CURLE_SSL_INVALIDCERTSTATUS:
			return "TLS failure (" + Words + ")";
		default:
			return Words;
	}
}

class FCurlHttpTransport final : public IHttpTransport
{
public:
	FCurlHttpTransport()
	{
		InitCurlOnce();
		Multi = curl_multi_init();
	}

	~FCurlHttpTransport() override
	{
		for (auto& [Id, Exchange] : Exchanges)
		{
			curl_multi_remove_handle(Multi, Exchange->Easy);
		}
		Exchanges.clear();
		curl_multi_cleanup(Multi);
	}

	bool StartRequest(uint64 Id, const FHttpTransportRequest& Request) override
	{
		if (!Multi)
		{
			return false;
		}
		auto Exchange = std::make_unique<FCurlExchange>();
		Exchange->Id = Id;
		Exchange->Easy = curl_easy_init();
		if (!Exchange->Easy)
		{
			return false;
		}
		Exchange->Body = Request.Body;
		Exchange->MaxBodyBytes =
			Request.MaxResponseBytes > 0 ? Request.MaxResponseBytes : std::numeric_limits<uint64>::max();
		CURL* Easy = Exchange->Easy;

		curl_easy_setopt(Easy, CURLOPT_URL, Request.Url.c_str());
		curl_easy_setopt(Easy, CURLOPT_PROTOCOLS_STR, "http,https");
		curl_easy_setopt(Easy, CURLOPT_FOLLOWLOCATION, 0L);
		curl_easy_setopt(Easy, CURLOPT_NOSIGNAL, 1L);
		curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYPEER, 1L);
		curl_easy_setopt(Easy, CURLOPT_SSL_VERIFYHOST, 2L);
		if (!Request.CertificateAuthorityFile.empty())
		{
			// The file alone is trusted: the system's directory of certificates is not searched.
			curl_easy_setopt(Easy, CURLOPT_CAINFO, Request.CertificateAuthorityFile.c_str());
			curl_easy_setopt(Easy, CURLOPT_CAPATH, nullptr);
		}
		curl_easy_setopt(Easy, CURLOPT_ERRORBUFFER, Exchange->ErrorText);
		curl_easy_setopt(Easy, CURLOPT_WRITEFUNCTION, &OnBodyBytes);
		curl_easy_setopt(Easy, CURLOPT_WRITEDATA, Exchange.get());
		curl_easy_setopt(Easy, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
		curl_easy_setopt(Easy, CURLOPT_HEADERDATA, Exchange.get());
		const long TimeoutMs = static_cast<long>(std::ceil(static_cast<double>(Request.TimeoutSeconds) * 1000.0));
		curl_easy_setopt(Easy, CURLOPT_TIMEOUT_MS, TimeoutMs > 0 ? TimeoutMs : 1L);
		// An answer that announces a longer body is refused before any of it arrives.
		if (Request.MaxResponseBytes > 0)
		{
			curl_easy_setopt(Easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Request.MaxResponseBytes));
		}

		// libcurl sends a request again, on a new connection, when the kept-alive connection it went
		// on turns out closed before any answer came. The service may have acted on the first copy
		// (made the character, spent the ticket), so a request that changes state goes on a
		// connection of its own: it is sent once, and a service that hangs up on it is no answer.
		const bool bRead = (Request.Verb == "GET" || Request.Verb == "HEAD") && Request.Body.empty();
		if (!bRead)
		{
			curl_easy_setopt(Easy, CURLOPT_FRESH_CONNECT, 1L);
		}

		if (Request.Verb == "GET" && Request.Body.empty())
		{
			curl_easy_setopt(Easy, CURLOPT_HTTPGET, 1L);
		}
		else if (Request.Verb == "HEAD")
		{
			curl_easy_setopt(Easy, CURLOPT_NOBODY, 1L);
		}
		else
		{
			if (Request.Verb != "POST")
			{
				curl_easy_setopt(Easy, CURLOPT_CUSTOMREQUEST, Request.Verb.c_str());
			}
			if (Request.Verb == "POST" || !Exchange->Body.empty())
			{
				curl_easy_setopt(Easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(Exchange->Body.size()));
				curl_easy_setopt(Easy, CURLOPT_POSTFIELDS, Exchange->Body.c_str());
			}
		}

		bool bHasContentType = false;
		for (const auto& [Name, Value] : Request.Headers)
		{
			bHasContentType = bHasContentType || Str::Equals(Name, "Content-Type");
			// "Name;" is libcurl's way of sending a header with an empty value.
			const std::string Line = Value.empty() ? Name + ";" : Name + ": " + Value;
			Exchange->HeaderList = curl_slist_append(Exchange->HeaderList, Line.c_str());
		}
		// libcurl would add a form content type to a body and wait for "100 Continue" on large
		// ones; the request sends exactly the headers it was given.
		if (!bHasContentType)
		{
			Exchange->HeaderList = curl_slist_append(Exchange->HeaderList, "Content-Type:");
		}
		Exchange->HeaderList = curl_slist_append(Exchange->HeaderList, "Expect:");
		curl_easy_setopt(Easy, CURLOPT_HTTPHEADER, Exchange->HeaderList);

		if (curl_multi_add_handle(Multi, Easy) != CURLM_OK)
		{
			return false;
		}
		Exchanges.emplace(Id, std::move(Exchange));
		return true;
	}

	void CancelRequest(uint64 Id) override
	{
		const auto Found = Exchanges.find(Id);
		if (Found != Exchanges.end())
		{
			curl_multi_remove_handle(Multi, Found->second->Easy);
			Exchanges.erase(Found);
		}
	}

	void Poll(std::vector<FHttpTransportResult>& OutFinished) override
	{
		if (Exchanges.empty())
		{
			return;
		}
		int Running = 0;
		curl_multi_perform(Multi, &Running);
		int Left = 0;
		while (CURLMsg* Message = curl_multi_info_read(Multi, &Left))
		{
			if (Message->msg != CURLMSG_DONE)
			{
				continue;
			}
			CURL* Easy = Message->easy_handle;
			const CURLcode Code = Message->data.result;
			const auto Found = FindByHandle(Easy);
			if (Found == Exchanges.end())
			{
				continue;
			}
			FHttpTransportResult Result;
			Result.Id = Found->first;
			long Status = 0;
			curl_easy_getinfo(Easy, CURLINFO_RESPONSE_CODE, &Status);
			Result.bResponseTooLarge = Found->second->bTooLarge || Code == CURLE_FILESIZE_EXCEEDED;
			if (Code == CURLE_OK && Status > 0)
			{
				Found->second->Response.Code = static_cast<int32>(Status);
				Result.Response = std::move(Found->second->Response);
			}
			else
			{
				Result.Error =
					Code == CURLE_OK ? std::string("no answer") : DescribeFailure(Easy, Code, Found->second->ErrorText);
				UE_LOG(LogCore, Verbose, "HTTP exchange failed: %s", Result.Error);
			}
			curl_multi_remove_handle(Multi, Easy);
			Exchanges.erase(Found);
			OutFinished.push_back(std::move(Result));
		}
	}

private:
	std::map<uint64, std::unique_ptr<FCurlExchange>>::iterator FindByHandle(CURL* Easy)
	{
		for (auto It = Exchanges.begin(); It != Exchanges.end(); ++It)
		{
			if (It->second->Easy == Easy)
			{
				return It;
			}
		}
		return Exchanges.end();
	}

	CURLM* Multi = nullptr;
	std::map<uint64, std::unique_ptr<FCurlExchange>> Exchanges;
};
} // namespace

std::shared_ptr<IHttpTransport> MakeCurlHttpTransport()
{
	return std::make_shared<FCurlHttpTransport>();
}
