/*
 * Carries HTTP requests from creation to their completion delegate. The module hands out request
 * objects and owns the manager; ProcessRequest checks a request, then the manager gives it an id,
 * passes it to the transport and keeps it in Active. Each tick polls the transport, marks ended
 * and overdue exchanges, queues their ids in Ready and then runs the delegates. Cancelled
 * requests, and those dropped by a shutdown or a change of transport, end as failed without a
 * delegate call.
 */
#include "Http/HttpModule.h"

#include "Core/Check.h"
#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Str.h"

#include <algorithm>
#include <map>
#include <optional>

DEFINE_LOG_CATEGORY(LogHttp, Log);

const char* LexToString(EHttpRequestStatus Status)
{
	switch (Status)
	{
		case EHttpRequestStatus::NotStarted:
			return "NotStarted";
		case EHttpRequestStatus::Processing:
			return "Processing";
		case EHttpRequestStatus::Failed:
			return "Failed";
		case EHttpRequestStatus::Succeeded:
			return "Succeeded";
	}
	return "Unknown";
}

namespace
{
using FHeaderList = std::vector<std::pair<std::string, std::string>>;

// Returns the first match, so a header sent several times shows only its first value here; the
// full list comes from GetHeaderPairs.
std::string FindHeader(const FHeaderList& Headers, std::string_view Name)
{
	for (const auto& [Key, Value] : Headers)
	{
		if (Str::Equals(Key, Name))
		{
			return Value;
		}
	}
	return std::string();
}

std::vector<std::string> JoinHeaders(const FHeaderList& Headers)
{
	std::vector<std::string> Lines;
	Lines.reserve(Headers.size());
	for (const auto& [Key, Value] : Headers)
	{
		Lines.push_back(Key + ": " + Value);
	}
	return Lines;
}

// The characters HTTP allows in a header name. Blanks and the colon are not among them, so a name
// cannot run over into the value.
bool IsTokenChar(char C)
{
	return Str::IsAlnum(C) || std::string_view("!#$%&'*+-.^_`|~").find(C) != std::string_view::npos;
}

// Judges the text alone, without a name lookup, so another name that resolves to loopback is not
// accepted. Short forms such as 127.1 fail because exactly four parts are needed.
bool IsLoopbackHost(std::string_view Host)
{
	if (Str::Equals(Host, "localhost") || Host == "::1")
	{
		return true;
	}
	// A dotted quad of 127.0.0.0/8, every part a decimal number up to 255.
	int32 Parts = 0;
	int32 First = -1;
	size_t Start = 0;
	// The bound includes the size itself so that a trailing dot yields an empty last part and is
	// rejected: "127.0.0.1." has 10 characters, and after its last dot Start is 10.
	while (Start <= Host.size())
	{
		const size_t Dot = std::min(Host.find('.', Start), Host.size());
		const std::string_view Part = Host.substr(Start, Dot - Start);
		// At most three digits also keeps the number small enough for Atoi.
		if (Part.empty() || Part.size() > 3 || !std::all_of(Part.begin(), Part.end(), Str::IsDigit))
		{
			return false;
		}
		const int32 Value = Str::Atoi(std::string(Part));
		if (Value > 255)
		{
			return false;
		}
		First = Parts == 0 ? Value : First;
		++Parts;
		Start = Dot + 1;
	}
	return Parts == 4 && First == 127;
}
} // namespace

// Accepts https to whatever host follows, and plain http only to a loopback host. The host is cut
// out step by step: path and query go first, then the user part, then the port.
bool IsSecureOrLoopbackUrl(std::string_view Url)
{
	if (Str::StartsWith(Url, "https://"))
	{
		return Url.size() > 8;
	}
	if (!Str::StartsWith(Url, "http://"))
	{
		return false;
	}
	std::string_view Authority = Url.substr(7);
	Authority = Authority.substr(0, Authority.find_first_of("/?#"));
	// Some URL parsers read a backslash as a slash and would end the host there, so the host
	// checked here could differ from the one contacted.
	if (Authority.find('\\') != std::string_view::npos)
	{
		return false;
	}
	// The host follows the last @, so "localhost@other" names the host "other" and must not pass
	// as loopback.
	if (const size_t At = Authority.rfind('@'); At != std::string_view::npos)
	{
		Authority = Authority.substr(At + 1);
	}
	std::string_view Host;
	// An IPv6 address holds colons itself and so stands in brackets: "[::1]:8080" gives "::1".
	if (!Authority.empty() && Authority.front() == '[')
	{
		const size_t Close = Authority.find(']');
		if (Close == std::string_view::npos)
		{
			return false;
		}
		Host = Authority.substr(1, Close - 1);
	}
	else
	{
		Host = Authority.substr(0, Authority.find(':'));
	}
	return IsLoopbackHost(Host);
}

// Puts *** in place of the user part: "name:word@host/a" becomes "***@host/a". A URL without a
// user part comes back unchanged.
std::string RedactUrlCredentials(std::string_view Url)
{
	const size_t Scheme = Url.find("://");
	const size_t Start = Scheme == std::string_view::npos ? 0 : Scheme + 3;
	// The search stops where the authority ends, so an @ in the path or query is not mistaken for
	// the end of a user part.
	const size_t End = std::min(Url.find_first_of("/?#", Start), Url.size());
	const size_t At = Url.substr(Start, End - Start).rfind('@');
	if (At == std::string_view::npos)
	{
		return std::string(Url);
	}
	// At counts from Start, and the @ itself is kept.
	return std::string(Url.substr(0, Start)) + "***" + std::string(Url.substr(Start + At));
}

// Either pointer may be null. An answer of any status counts as one, so a missing page gives "HTTP
// 404", while a request that ran out of time gives "no answer, timed out".
std::string DescribeHttpOutcome(const FHttpRequestPtr& Request, const FHttpResponsePtr& Response)
{
	if (Response)
	{
		return "HTTP " + std::to_string(Response->GetResponseCode());
	}
	const std::string Reason = Request ? Request->GetFailureReason() : std::string();
	return Reason.empty() ? std::string("no answer") : "no answer, " + Reason;
}

namespace
{
// "host[:port]" of an absolute URL, without any user part: what a log line may name of it (paths
// and queries can carry credentials, such as a join ticket).
std::string AuthorityOf(std::string_view Url)
{
	const size_t Scheme = Url.find("://");
	// Without a scheme the result is empty, so nothing of an odd URL gets into the log.
	std::string_view Authority = Scheme == std::string_view::npos ? std::string_view() : Url.substr(Scheme + 3);
	Authority = Authority.substr(0, Authority.find_first_of("/?#"));
	if (const size_t At = Authority.rfind('@'); At != std::string_view::npos)
	{
		Authority = Authority.substr(At + 1);
	}
	return std::string(Authority);
}
} // namespace

namespace
{
// Why a request cannot be sent as it is, or null. Line breaks in a header or URL would let a value
// add headers or requests of its own, so they are refused rather than passed on.
const char* FindRequestFault(const std::string& Verb, const std::string& Url, const FHeaderList& Headers)
{
	if (Verb.empty() || Verb.size() > 32)
	{
		return "invalid verb";
	}
	for (const char C : Verb)
	{
		// Lower case is refused, not converted: "get" is an invalid verb.
		if (C < 'A' || C > 'Z')
		{
			return "invalid verb";
		}
	}
	const bool bHttp = Str::StartsWith(Url, "http://") && Url.size() > 7;
	const bool bHttps = Str::StartsWith(Url, "https://") && Url.size() > 8;
	if (!bHttp && !bHttps)
	{
		return "the URL is not an absolute http or https URL";
	}
	for (const char C : Url)
	{
		// Where char is signed, bytes from 0x80 up are negative and would count as control
		// characters; the cast lets them through.
		const unsigned char Byte = static_cast<unsigned char>(C);
		if (Byte <= 0x20 || Byte == 0x7F)
		{
			return "the URL holds blanks or control characters";
		}
	}
	if (!IsSecureOrLoopbackUrl(Url))
	{
		return "plain http goes only to a loopback host; use https";
	}
	for (const auto& [Name, Value] : Headers)
	{
		if (Name.empty())
		{
			return "a header has no name";
		}
		for (const char C : Name)
		{
			if (!IsTokenChar(C))
			{
				return "a header name holds characters that cannot be sent";
			}
		}
		for (const char C : Value)
		{
			// A zero byte is refused too, since a transport that passes headers on as C strings
			// would cut the value off there.
			if (C == '\r' || C == '\n' || C == '\0')
			{
				return "a header value holds a line break";
			}
		}
	}
	return nullptr;
}

class FHttpResponseImpl final : public IHttpResponse
{
public:
	FHttpResponseImpl(std::string InUrl, FHttpTransportResponse&& Data)
		: Url(std::move(InUrl))
		, Code(Data.Code)
		, Headers(std::move(Data.Headers))
		, Body(std::move(Data.Body))
	{
	}

	int32 GetResponseCode() const override { return Code; }
	const std::string& GetURL() const override { return Url; }
	std::string GetHeader(std::string_view Name) const override { return FindHeader(Headers, Name); }
	std::vector<std::string> GetAllHeaders() const override { return JoinHeaders(Headers); }
	const std::string& GetContentAsString() const override { return Body; }
	const FHeaderList& GetHeaderPairs() const override { return Headers; }

private:
	std::string Url;
	int32 Code;
	FHeaderList Headers;
	std::string Body;
};
} // namespace

class FHttpRequestImpl;

// Requests hold the manager only weakly, so one that outlives the module can no longer start. The
// id ties together the entry in Active, the one in Ready and the transport's exchange.
class FHttpManager : public std::enable_shared_from_this<FHttpManager>
{
public:
	explicit FHttpManager(std::shared_ptr<IHttpTransport> InTransport) : Transport(std::move(InTransport)) {}

	bool Start(const std::shared_ptr<FHttpRequestImpl>& Request);
	void Cancel(FHttpRequestImpl& Request);
	void Tick();
	void Shutdown();
	void CancelAll();

	// The curl transport is made at first use, so a module that is given another transport before
	// that never creates it.
	IHttpTransport& GetTransport()
	{
		if (!Transport)
		{
			Transport = MakeCurlHttpTransport();
		}
		return *Transport;
	}

	std::shared_ptr<IHttpTransport> Transport;
	std::string CertificateAuthorityFile;
	// Started and not yet completed or cancelled.
	std::map<uint64, std::shared_ptr<FHttpRequestImpl>> Active;
	// Ids whose exchange has ended, in the order it ended; their completions run at the next tick.
	std::vector<uint64> Ready;
	// Ids are not reused, even after a refused start or a change of transport, so a late result
	// cannot match a newer request.
	uint64 NextId = 1;
	bool bShutDown = false;
};

// Must be owned by a shared_ptr, because ProcessRequest hands shared_from_this to the manager.
// That reference keeps a running request alive when the caller lets go of it.
class FHttpRequestImpl final : public IHttpRequest, public std::enable_shared_from_this<FHttpRequestImpl>
{
public:
	explicit FHttpRequestImpl(std::weak_ptr<FHttpManager> InManager) : Manager(std::move(InManager)) {}

	void SetVerb(std::string_view InVerb) override { Verb = std::string(InVerb); }
	void SetURL(std::string_view InUrl) override { Url = std::string(InUrl); }
	void SetHeader(std::string_view Name, std::string_view Value) override
	{
		// A second call with the same name replaces the value but keeps the header's place and
		// first spelling.
		for (auto& [Key, Existing] : Headers)
		{
			if (Str::Equals(Key, Name))
			{
				Existing = std::string(Value);
				return;
			}
		}
		Headers.emplace_back(std::string(Name), std::string(Value));
	}
	void SetContentAsString(std::string_view Text) override { Body = std::string(Text); }
	// Zero, negative and NaN values all become 0, which Start reads as the default time-out.
	void SetTimeout(float Seconds) override { Timeout = Seconds > 0.0f ? Seconds : 0.0f; }
	void SetMaxResponseBytes(uint64 Bytes) override { MaxResponseBytes = Bytes; }

	const std::string& GetVerb() const override { return Verb; }
	const std::string& GetURL() const override { return Url; }
	std::string GetHeader(std::string_view Name) const override { return FindHeader(Headers, Name); }
	std::vector<std::string> GetAllHeaders() const override { return JoinHeaders(Headers); }
	const FHeaderList& GetHeaderPairs() const override { return Headers; }
	const std::string& GetContentAsString() const override { return Body; }
	float GetTimeout() const override { return Timeout; }
	uint64 GetMaxResponseBytes() const override { return MaxResponseBytes; }
	EHttpRequestStatus GetStatus() const override { return Status; }
	FHttpResponsePtr GetResponse() const override { return Response; }
	const std::string& GetFailureReason() const override { return FailureReason; }
	FHttpRequestCompleteDelegate& OnProcessRequestComplete() override { return Delegate; }

	bool ProcessRequest() override
	{
		check(IsInGameThread());
		// The status never returns to NotStarted, so a finished or cancelled request cannot be
		// sent again. A request turned down by the checks below or by the transport keeps
		// NotStarted and may be tried again.
		if (Status != EHttpRequestStatus::NotStarted)
		{
			UE_LOG(LogHttp, Warning, "HTTP request not started: it was started before");
			return false;
		}
		if (const char* Fault = FindRequestFault(Verb, Url, Headers))
		{
			UE_LOG(LogHttp, Warning, "HTTP request not started: %s", Fault);
			return false;
		}
		const std::shared_ptr<FHttpManager> Owner = Manager.lock();
		return Owner && Owner->Start(shared_from_this());
	}

	void CancelRequest() override
	{
		check(IsInGameThread());
		// The status is already final when the delegate runs, so cancelling from inside it does
		// nothing.
		if (Status != EHttpRequestStatus::Processing)
		{
			return;
		}
		if (const std::shared_ptr<FHttpManager> Owner = Manager.lock())
		{
			Owner->Cancel(*this);
		}
		Status = EHttpRequestStatus::Failed;
	}

	std::weak_ptr<FHttpManager> Manager;
	std::string Verb = "GET";
	std::string Url;
	FHeaderList Headers;
	std::string Body;
	float Timeout = 0.0f;
	uint64 MaxResponseBytes = 0;
	EHttpRequestStatus Status = EHttpRequestStatus::NotStarted;
	FHttpResponsePtr Response;
	std::string FailureReason;
	FHttpRequestCompleteDelegate Delegate;

	uint64 Id = 0;
	double StartSeconds = 0.0;
	// The effective limits are fixed at the start; setters called later do not change a running
	// exchange.
	float EffectiveTimeout = 0.0f;
	uint64 EffectiveMaxResponseBytes = 0;
	// The transport is done with this request, but its delegate has not run yet. While set, the
	// exchange cannot time out, end a second time or be cancelled at the transport.
	bool bExchangeEnded = false;
	// Holds the answer between the end of the exchange and its delivery; when it is empty,
	// OutcomeError gives the reason.
	std::optional<FHttpTransportResponse> Outcome;
	std::string OutcomeError;
};

bool FHttpManager::Start(const std::shared_ptr<FHttpRequestImpl>& Request)
{
	if (bShutDown)
	{
		UE_LOG(LogHttp, Warning, "HTTP request not started: the HTTP module is shut down");
		return false;
	}
	FHttpTransportRequest Data;
	Data.Verb = Request->Verb;
	Data.Url = Request->Url;
	Data.Headers = Request->Headers;
	Data.Body = Request->Body;
	Data.TimeoutSeconds = Request->Timeout > 0.0f ? Request->Timeout : FHttpModule::DefaultTimeoutSeconds;
	Data.CertificateAuthorityFile = CertificateAuthorityFile;
	Data.MaxResponseBytes =
		Request->MaxResponseBytes > 0 ? Request->MaxResponseBytes : FHttpModule::DefaultMaxResponseBytes;

	const uint64 Id = NextId++;
	// The request is changed only after the transport accepts it, so a refusal leaves it as it was
	// and merely skips an id.
	if (!GetTransport().StartRequest(Id, Data))
	{
		return false;
	}
	Request->Id = Id;
	Request->StartSeconds = FPlatformTime::Seconds();
	Request->EffectiveTimeout = Data.TimeoutSeconds;
	Request->EffectiveMaxResponseBytes = Data.MaxResponseBytes;
	Request->Status = EHttpRequestStatus::Processing;
	Active.emplace(Id, Request);
	return true;
}

void FHttpManager::Cancel(FHttpRequestImpl& Request)
{
	const auto Found = Active.find(Request.Id);
	if (Found == Active.end())
	{
		return;
	}
	if (!Request.bExchangeEnded)
	{
		GetTransport().CancelRequest(Request.Id);
	}
	// Its id may still sit in Ready; the delivery skips ids that are no longer active.
	Active.erase(Found);
}

// Works in three steps: collect results, expire overdue exchanges, then run delegates. No delegate
// runs before the first two are done, so they can walk Active without it changing under them.
void FHttpManager::Tick()
{
	if (bShutDown)
	{
		return;
	}
	// A completion may drop the last owner of this manager or of the request it runs for.
	const std::shared_ptr<FHttpManager> KeepAlive = shared_from_this();

	std::vector<FHttpTransportResult> Finished;
	GetTransport().Poll(Finished);
	for (FHttpTransportResult& Result : Finished)
	{
		const auto Found = Active.find(Result.Id);
		// A result for a request that was cancelled or has already ended is dropped.
		if (Found == Active.end() || Found->second->bExchangeEnded)
		{
			continue;
		}
		FHttpRequestImpl& Request = *Found->second;
		Request.bExchangeEnded = true;
		// Whether the transport stopped it or handed it over whole, a body past the limit is no
		// answer.
		if (Result.bResponseTooLarge ||
			(Result.Response && Result.Response->Body.size() > Request.EffectiveMaxResponseBytes))
		{
			UE_LOG(LogHttp, Warning, "HTTP answer to %s %s is larger than %llu bytes; the transfer was stopped",
				Request.Verb, AuthorityOf(Request.Url), Request.EffectiveMaxResponseBytes);
			Result.Response.reset();
			Result.Error = Printf("the answer is larger than %llu bytes", Request.EffectiveMaxResponseBytes);
		}
		Request.Outcome = std::move(Result.Response);
		if (!Request.Outcome)
		{
			// The fallback text keeps a failed request from ending with an empty reason.
			Request.OutcomeError = Result.Error.empty() ? std::string("no answer") : std::move(Result.Error);
		}
		Ready.push_back(Result.Id);
	}

	const double Now = FPlatformTime::Seconds();
	for (auto& [Id, Request] : Active)
	{
		// Also ends exchanges that the transport never reports. It comes after the poll, so an
		// answer collected in this tick wins over the time-out.
		if (!Request->bExchangeEnded && Now - Request->StartSeconds >= Request->EffectiveTimeout)
		{
			GetTransport().CancelRequest(Id);
			Request->bExchangeEnded = true;
			Request->Outcome.reset();
			Request->OutcomeError = "timed out";
			Ready.push_back(Id);
		}
	}

	std::vector<uint64> Deliveries;
	// Delegates may start or cancel requests or shut the module down, so the loop walks a list of
	// its own that they cannot change.
	Deliveries.swap(Ready);
	for (const uint64 Id : Deliveries)
	{
		const auto Found = Active.find(Id);
		if (Found == Active.end())
		{
			continue; // cancelled meanwhile, perhaps by an earlier completion of this tick
		}
		const std::shared_ptr<FHttpRequestImpl> Request = Found->second;
		// Removed before the delegate runs, so the request no longer counts as in flight and Found
		// is not used after Active may have changed. The local pointer keeps the request alive.
		Active.erase(Found);
		FHttpResponsePtr Response;
		if (Request->Outcome)
		{
			Response = std::make_shared<FHttpResponseImpl>(Request->Url, std::move(*Request->Outcome));
			Request->Outcome.reset();
		}
		Request->Response = Response;
		Request->FailureReason = Response ? std::string() : std::move(Request->OutcomeError);
		// Succeeded means that an answer came, whatever its status: a 500 counts as well.
		Request->Status = Response ? EHttpRequestStatus::Succeeded : EHttpRequestStatus::Failed;
		Request->Delegate.ExecuteIfBound(Request, Response, Response != nullptr);
	}
}

// A second call finds nothing left to cancel, so the destructor may follow an explicit shutdown.
// Nothing sets bShutDown back, and later starts are refused.
void FHttpManager::Shutdown()
{
	bShutDown = true;
	CancelAll();
}

void FHttpManager::CancelAll()
{
	std::map<uint64, std::shared_ptr<FHttpRequestImpl>> Cancelled;
	// Active is empty from here on, so a tick that is still delivering skips its remaining ids.
	Cancelled.swap(Active);
	Ready.clear();
	for (auto& [Id, Request] : Cancelled)
	{
		// Uses Transport directly, because GetTransport would create one just to cancel on it.
		if (!Request->bExchangeEnded && Transport)
		{
			Transport->CancelRequest(Id);
		}
		Request->Status = EHttpRequestStatus::Failed;
	}
}

FHttpModule& FHttpModule::Get()
{
	static FHttpModule Module;
	return Module;
}

FHttpModule::FHttpModule(std::shared_ptr<IHttpTransport> Transport)
	: Manager(std::make_shared<FHttpManager>(std::move(Transport)))
{
}

FHttpModule::~FHttpModule()
{
	Manager->Shutdown();
}

FHttpRequestRef FHttpModule::CreateRequest()
{
	return std::make_shared<FHttpRequestImpl>(Manager);
}

// The time step is ignored; time-outs are measured with FPlatformTime::Seconds.
void FHttpModule::Tick(float)
{
	check(IsInGameThread());
	Manager->Tick();
}

void FHttpModule::Shutdown()
{
	check(IsInGameThread());
	Manager->Shutdown();
}

bool FHttpModule::IsShutDown() const
{
	return Manager->bShutDown;
}

void FHttpModule::SetCertificateAuthorityFile(std::string Path)
{
	// Read at each start, so requests already running keep the file they began with.
	Manager->CertificateAuthorityFile = std::move(Path);
}

const std::string& FHttpModule::GetCertificateAuthorityFile() const
{
	return Manager->CertificateAuthorityFile;
}

int32 FHttpModule::GetNumRequestsInFlight() const
{
	// Includes requests whose exchange has ended but whose delegate has not run yet.
	return static_cast<int32>(Manager->Active.size());
}

void FHttpModule::SetTransport(std::shared_ptr<IHttpTransport> Transport)
{
	// Must come before the swap, since only the old transport knows these ids. Passing null
	// afterwards makes the next use create the curl transport.
	Manager->CancelAll();
	Manager->Transport = std::move(Transport);
}

std::shared_ptr<IHttpTransport> FHttpModule::GetTransport() const
{
	// Null until a transport is given or first needed; unlike the manager's getter, this one does
	// not create it.
	return Manager->Transport;
}
