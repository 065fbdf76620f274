/*
 * Plays the transport's part without a network: it records each started request and answers it
 * from a script. StartRequest takes its answer from the queue that Enqueue fills, then from
 * Responder, and otherwise uses a default one. Ended exchanges wait in Finished until Poll hands
 * them over, so even an immediate answer reaches the caller only through a poll. A scoped helper
 * puts a fake into the HTTP module and later restores the transport it found there.
 */
#include "Http/FakeHttpTransport.h"

#include "Http/HttpModule.h"

#include "Core/Check.h"
#include "Core/Str.h"

FFakeHttpAnswer FFakeHttpAnswer::Respond(
	int32 Status, std::string Body, std::vector<std::pair<std::string, std::string>> Headers)
{
	FFakeHttpAnswer Answer;
	Answer.Kind = EKind::Respond;
	Answer.Status = Status;
	Answer.Body = std::move(Body);
	Answer.Headers = std::move(Headers);
	return Answer;
}

FFakeHttpAnswer FFakeHttpAnswer::ConnectionFailure(std::string Reason)
{
	FFakeHttpAnswer Answer;
	Answer.Kind = EKind::ConnectionFailure;
	Answer.Reason = std::move(Reason);
	return Answer;
}

FFakeHttpAnswer FFakeHttpAnswer::RefuseStart()
{
	FFakeHttpAnswer Answer;
	Answer.Kind = EKind::RefuseStart;
	return Answer;
}

FFakeHttpAnswer FFakeHttpAnswer::Defer()
{
	// The same default-built value that StartRequest uses when nothing is queued and no Responder
	// is set.
	return FFakeHttpAnswer();
}

// The first match wins. An absent header and one with an empty value both give an empty string;
// HasHeader tells them apart.
std::string FFakeHttpTransport::FRecordedRequest::GetHeader(std::string_view Name) const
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

bool FFakeHttpTransport::FRecordedRequest::HasHeader(std::string_view Name) const
{
	for (const auto& Header : Headers)
	{
		if (Str::Equals(Header.first, Name))
		{
			return true;
		}
	}
	return false;
}

void FFakeHttpTransport::Enqueue(FFakeHttpAnswer Answer)
{
	Queue.push_back(std::move(Answer));
}

int32 FFakeHttpTransport::NumPending() const
{
	int32 Count = 0;
	for (const FRecordedRequest& Request : Requests)
	{
		Count += Request.bPending ? 1 : 0;
	}
	return Count;
}

bool FFakeHttpTransport::StartRequest(uint64 Id, const FHttpTransportRequest& Request)
{
	FRecordedRequest Record;
	Record.Verb = Request.Verb;
	Record.Url = Request.Url;
	Record.Headers = Request.Headers;
	Record.Body = Request.Body;
	Record.TimeoutSeconds = Request.TimeoutSeconds;
	Record.CertificateAuthorityFile = Request.CertificateAuthorityFile;
	Record.MaxResponseBytes = Request.MaxResponseBytes;

	// A queued answer goes before Responder and serves one request: with two queued and three
	// requests started, the third one asks Responder.
	FFakeHttpAnswer Answer;
	if (!Queue.empty())
	{
		Answer = std::move(Queue.front());
		Queue.pop_front();
	}
	else if (Responder)
	{
		// Responder runs before the record joins Requests, so NumPending does not count this
		// request yet.
		Answer = Responder(Record);
	}

	Record.bRefused = Answer.Kind == FFakeHttpAnswer::EKind::RefuseStart;
	Record.bPending = !Record.bRefused;
	// Refused starts are recorded too. Both vectors grow together, so a position in Requests also
	// finds the id in Ids.
	Requests.push_back(std::move(Record));
	Ids.push_back(Id);
	if (Answer.Kind == FFakeHttpAnswer::EKind::RefuseStart)
	{
		return false;
	}
	if (Answer.Kind != FFakeHttpAnswer::EKind::Defer)
	{
		Finish(Requests.size() - 1, Answer);
	}
	return true;
}

// Index is the position in order of start, counting refused starts: after one refused and one
// deferred request, the deferred one is at 1.
bool FFakeHttpTransport::Release(int32 Index, FFakeHttpAnswer Answer)
{
	if (Index < 0 || static_cast<size_t>(Index) >= Requests.size() || !Requests[static_cast<size_t>(Index)].bPending)
	{
		return false;
	}
	check(Answer.Kind == FFakeHttpAnswer::EKind::Respond || Answer.Kind == FFakeHttpAnswer::EKind::ConnectionFailure);
	Finish(static_cast<size_t>(Index), Answer);
	return true;
}

void FFakeHttpTransport::Finish(size_t Index, const FFakeHttpAnswer& Answer)
{
	Requests[Index].bPending = false;
	FHttpTransportResult Result;
	Result.Id = Ids[Index];
	if (Answer.Kind == FFakeHttpAnswer::EKind::Respond)
	{
		FHttpTransportResponse Response;
		Response.Code = Answer.Status;
		Response.Body = Answer.Body;
		Response.Headers = Answer.Headers;
		Result.Response = std::move(Response);
	}
	else
	{
		Result.Error = Answer.Reason;
	}
	Finished.push_back(std::move(Result));
}

void FFakeHttpTransport::CancelRequest(uint64 Id)
{
	for (size_t Index = 0; Index < Ids.size(); ++Index)
	{
		if (Ids[Index] == Id)
		{
			Requests[Index].bCancelled = true;
			Requests[Index].bPending = false;
		}
	}
	// An answer that was not polled yet is dropped as well, so a later Poll cannot report a
	// cancelled id.
	std::erase_if(Finished, [Id](const FHttpTransportResult& Result) { return Result.Id == Id; });
}

void FFakeHttpTransport::Poll(std::vector<FHttpTransportResult>& OutFinished)
{
	for (FHttpTransportResult& Result : Finished)
	{
		OutFinished.push_back(std::move(Result));
	}
	Finished.clear();
}

FScopedFakeHttpTransport::FScopedFakeHttpTransport()
	: Fake(std::make_shared<FFakeHttpTransport>())
	, Previous(FHttpModule::Get().GetTransport())
{
	// Cancels whatever the module has in flight. Previous may be null if no transport was made
	// yet; restoring null lets the module create one at its next use.
	FHttpModule::Get().SetTransport(Fake);
}

FScopedFakeHttpTransport::~FScopedFakeHttpTransport()
{
	// Requests still in flight belong to the fake and are cancelled with it.
	FHttpModule::Get().SetTransport(Previous);
}
