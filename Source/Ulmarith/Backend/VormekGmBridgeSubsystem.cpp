/*
 * Polls the GM service over HTTP from a dedicated server, runs the commands and summons it
 * receives and queues their results as acknowledgements. A ticker drives the work: each tick first
 * tries the heads of the two acknowledgement queues, then starts the polls that are due. The poll
 * handlers execute new ids at once and queue one acknowledgement for each; a head stays in its
 * queue until SettleAck settles it. Four channels, a poll and an acknowledgement for commands and
 * for summons, each have an in-flight flag that keeps them to one request at a time.
 */
#include "Backend/VormekGmBridgeSubsystem.h"

#include "Backend/VormekGmCommands.h"
#include "Backend/VormekLoopbackUrl.h"
#include "Character/VormekCharacter.h"
#include "Framework/VormekStrictJson.h"

#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Guid.h"
#include "Core/Log.h"
#include "GameFramework/World.h"
#include "Http/HttpModule.h"
#include "Json/JsonSerializer.h"

#include <algorithm>

namespace
{
bool IsOkStatus(const FHttpResponsePtr& Response)
{
	return Response && Response->GetResponseCode() >= 200 && Response->GetResponseCode() <= 206;
}

// An answer whose body is a JSON object; null for anything else, with the cause in OutCause.
std::shared_ptr<FJsonObject> ReadOkAnswer(
	const FHttpRequestPtr& Request, const FHttpResponsePtr& Response, bool bSucceeded, std::string& OutCause)
{
	// Both tests are needed: a transfer can fail after a status has arrived, and a completed one
	// can carry an error status.
	if (!Response || !bSucceeded || !IsOkStatus(Response))
	{
		OutCause = DescribeHttpOutcome(Request, Response);
		return nullptr;
	}
	std::shared_ptr<FJsonObject> Object;
	std::string Fault;
	if (!ParseStrictJsonObject(Response->GetContentAsString(), Object, Fault))
	{
		// The callers put this cause in brackets into their warning, so it is a fragment and not a
		// sentence.
		OutCause = "the body " + Fault;
		return nullptr;
	}
	return Object;
}

std::vector<FVormekGmCharacterReport> ReportCharacters(const UWorld* World)
{
	std::vector<FVormekGmCharacterReport> Reports;
	for (TActorIterator<AVormekCharacter> It(World); It; ++It)
	{
		const AVormekCharacter* Character = *It;
		// Characters without a stored id or without a controller are left out, so the service does
		// not see them as present.
		if (Character->CharacterId < 1 || !Character->GetController())
		{
			continue;
		}
		FVormekGmCharacterReport Report;
		Report.CharacterId = Character->CharacterId;
		Report.ZoneId = Character->ZoneId;
		Report.bReady = Character->bStateReady;
		// Without a root component the entry is still reported, with the default location and a
		// yaw of 0.
		if (Character->GetRootComponent())
		{
			Report.Location = Character->GetActorLocation();
			Report.Yaw = Character->GetActorRotation().Yaw;
		}
		Report.ClassId = Character->ClassId;
		Reports.push_back(Report);
	}
	return Reports;
}

std::string LowerHyphenatedGuid()
{
	return Str::ToLower(FGuid::NewGuid().ToStringWithHyphens());
}
} // namespace

bool UVormekGmBridgeSubsystem::ShouldCreateSubsystem(UObject* /*Outer*/) const
{
	// No process polls the GM service unless its operator asks for it.
	return FParse::Param(FCommandLine::Get(), VormekGmBridge::OptInSwitch);
}

// Reads the settings once and starts the ticker only if they pass. When they are refused the
// subsystem still exists and can be looked up, but no tick is scheduled, so it does not poll.
void UVormekGmBridgeSubsystem::Initialize()
{
	Token = FPlatformMisc::GetEnvironmentVariable(VormekGmBridge::TokenVariable);
	BaseUrl = FPlatformMisc::GetEnvironmentVariable(VormekGmBridge::UrlVariable);
	if (BaseUrl.empty())
	{
		BaseUrl = VormekGmBridge::DefaultUrl;
	}
	// The request paths begin with a slash, so a base that ended in one would give "//poll". A
	// single trailing slash is removed, not a run of them.
	if (!BaseUrl.empty() && BaseUrl.back() == '/')
	{
		BaseUrl.pop_back();
	}
	// The host is judged on the parsed URL, so "http://127.0.0.1:1@elsewhere" is not loopback.
	if (std::string Host; !IsLoopbackHttpUrl(BaseUrl, &Host))
	{
		UE_LOG(LogTemp, Error,
			"Vormek GM bridge disabled: %s must be a plain http URL of this machine (127.0.0.0/8, [::1] or "
			"localhost); host \"%s\" refused.",
			VormekGmBridge::UrlVariable, Host);
	}
	// A refused URL logs both messages, a token that is too short only this one.
	if (!IsLoopbackHttpUrl(BaseUrl) || int32(Token.size()) < VormekGmBridge::MinTokenLength)
	{
		UE_LOG(LogTemp, Warning, "Vormek GM bridge disabled: loopback URL and dedicated token are required.");
		Token.clear();
		return;
	}
	InstanceId = LowerHyphenatedGuid();
	StartSeconds = FPlatformTime::Seconds();
	// The first command poll waits a full interval after the start instead of going out on the
	// first tick.
	NextCommandPollSeconds = StartSeconds + VormekGmBridge::PollIntervalSeconds;
	// The ticker holds a weak pointer, so it neither keeps the bridge alive nor calls a destroyed
	// one; returning false then removes the ticker.
	TWeakObjectPtr<UVormekGmBridgeSubsystem> Weak(this);
	TickerHandle = FTSTicker::GetCoreTicker().AddTicker(
		[Weak](float DeltaTime)
		{
			UVormekGmBridgeSubsystem* Bridge = Weak.Get();
			return Bridge && Bridge->TickGmBridge(DeltaTime);
		},
		VormekGmBridge::TickIntervalSeconds);
	UE_LOG(LogTemp, Display, "Vormek GM bridge enabled (instance %s).", InstanceId);
}

void UVormekGmBridgeSubsystem::Deinitialize()
{
	// Never cleared: late lookups see a bridge that shuts down and fall back to 1.
	bShuttingDown = true;
	// The ticker goes before the requests are cancelled, so no tick can start a new one in
	// between.
	FTSTicker::RemoveTicker(TickerHandle);
	TickerHandle.reset();
	for (FHttpRequestPtr* Slot : {&CommandPollRequest, &CommandAckRequest, &SummonPollRequest, &SummonAckRequest})
	{
		CancelRequest(*Slot);
	}
	bCommandPollInFlight = bCommandAckInFlight = bSummonPollInFlight = bSummonAckInFlight = false;
	// Results never acknowledged are lost; nothing is flushed at shutdown.
	PendingCommandAcks.clear();
	PendingSummonAcks.clear();
	ProcessedIds.clear();
}

// Unbinding comes first, so a completion raised by the cancel finds no handler to call. An empty
// slot is left alone.
void UVormekGmBridgeSubsystem::CancelRequest(FHttpRequestPtr& Request)
{
	if (Request)
	{
		Request->OnProcessRequestComplete().Unbind();
		Request->CancelRequest();
		Request.reset();
	}
}

// The return value tells the ticker whether to go on. Only shutdown ends it; a missing world,
// another net mode or a world being torn down just skips this tick, since a suitable world may
// follow.
bool UVormekGmBridgeSubsystem::TickGmBridge(float /*DeltaTime*/)
{
	if (bShuttingDown)
	{
		return false;
	}
	const UWorld* World = GetWorld();
	if (!World || World->GetNetMode() != NM_DedicatedServer || World->bIsTearingDown)
	{
		return true;
	}
	// The send functions check their own retry time, so calling them on each tick while something
	// is queued does not shorten a delay.
	if (!bCommandAckInFlight && !PendingCommandAcks.empty())
	{
		SendNextCommandAck();
	}
	if (!bSummonAckInFlight && !PendingSummonAcks.empty())
	{
		SendNextSummonAck();
	}
	const double Now = FPlatformTime::Seconds();
	// A full backlog pauses polling, so unreported results do not grow without bound. The limit is
	// tested before the poll, so the answer to a poll started just below it can still push the
	// queue past it.
	if (!bSummonPollInFlight && int32(PendingSummonAcks.size()) < VormekGmBridge::SummonAckBacklogLimit &&
		Now >= NextSummonPollSeconds)
	{
		NextSummonPollSeconds = Now + VormekGmBridge::PollIntervalSeconds;
		PollSummons();
	}
	// This returns early and so has to come after the summon poll; a command backlog would
	// otherwise hold back summons as well.
	if (bCommandPollInFlight || int32(PendingCommandAcks.size()) >= VormekGmBridge::CommandAckBacklogLimit)
	{
		return true;
	}
	if (Now >= NextCommandPollSeconds)
	{
		// Set before the call because a poll that fails to start goes through FailCommandPoll,
		// which replaces this time with its longer delay. In the other order that delay would be
		// lost.
		NextCommandPollSeconds = Now + VormekGmBridge::PollIntervalSeconds;
		PollCommands();
	}
	return true;
}

std::string UVormekGmBridgeSubsystem::SerializeGmJson(const std::shared_ptr<FJsonObject>& Object)
{
	return Object ? FJsonSerializer::Serialize(*Object) : std::string("{}");
}

// Starts a POST whose answer goes to Handler. A null return means that nothing was started and
// Handler will not run, so the caller has to take back its in-flight flag itself.
FHttpRequestPtr UVormekGmBridgeSubsystem::SendJson(
	const char* Path, const std::shared_ptr<FJsonObject>& Body, FHandler Handler)
{
	FHttpRequestPtr Request = FHttpModule::Get().CreateRequest();
	Request->SetURL(BaseUrl + Path);
	Request->SetVerb("POST");
	Request->SetHeader("Content-Type", "application/json");
	Request->SetHeader("Authorization", "Bearer " + Token);
	Request->SetTimeout(VormekGmBridge::RequestTimeoutSeconds);
	Request->SetMaxResponseBytes(VormekGmBridge::MaxAnswerBytes);
	Request->SetContentAsString(SerializeGmJson(Body));
	// The answer may arrive after the bridge is gone or while it shuts down; in both cases it is
	// dropped without a call to the handler.
	TWeakObjectPtr<UVormekGmBridgeSubsystem> Weak(this);
	Request->OnProcessRequestComplete().BindLambda(
		[Weak, Handler](FHttpRequestPtr Done, FHttpResponsePtr Response, bool bSucceeded)
		{
			UVormekGmBridgeSubsystem* Bridge = Weak.Get();
			if (Bridge && !Bridge->bShuttingDown)
			{
				(Bridge->*Handler)(std::move(Done), std::move(Response), bSucceeded);
			}
		});
	if (!Request->ProcessRequest())
	{
		// The caller treats the null as the failure; a handler left bound could report the same
		// failure a second time.
		Request->OnProcessRequestComplete().Unbind();
		return nullptr;
	}
	return Request;
}

// Does not test bCommandPollInFlight; TickGmBridge does so before calling.
void UVormekGmBridgeSubsystem::PollCommands()
{
	const UWorld* World = GetWorld();
	if (bShuttingDown || !World)
	{
		return;
	}
	// The body reports the map-rate revision now held, which is the state left by the last rates
	// applied from an answer.
	const std::shared_ptr<FJsonObject> Body = MakeGmPollRequest(
		InstanceId, FPlatformTime::Seconds() - StartSeconds, MapRates, WorldZoneId, ReportCharacters(World));
	bCommandPollInFlight = true;
	CommandPollRequest = SendJson("/poll", Body, &UVormekGmBridgeSubsystem::OnCommandsPollResponse);
	if (!CommandPollRequest)
	{
		bCommandPollInFlight = false;
		FailCommandPoll("the request was not sent");
	}
}

// Pushes the next poll back on each failure, whether or not ShouldLog lets the cause into the log.
void UVormekGmBridgeSubsystem::FailCommandPoll(const std::string& Cause)
{
	NextCommandPollSeconds = FPlatformTime::Seconds() + VormekGmBridge::FailedCommandPollDelaySeconds;
	if (CommandPollWarnings.ShouldLog(Cause))
	{
		UE_LOG(LogTemp, Warning, "Vormek GM bridge: the command poll failed (%s); the next one waits %.0f s.", Cause,
			VormekGmBridge::FailedCommandPollDelaySeconds);
	}
}

// Only logs. The tick has already set the time of the next summon poll, so a failure keeps the
// normal interval, unlike a failed command poll.
void UVormekGmBridgeSubsystem::FailSummonPoll(const std::string& Cause)
{
	if (SummonPollWarnings.ShouldLog(Cause))
	{
		UE_LOG(LogTemp, Warning, "Vormek GM bridge: the summon poll failed (%s); the next one follows in %.0f s.",
			Cause, VormekGmBridge::PollIntervalSeconds);
	}
}

void UVormekGmBridgeSubsystem::PollSummons()
{
	// Without a zone no summons are asked for, although command polls go on. The tick has moved
	// the next poll time by then, so a zone set afterwards takes effect at the next interval.
	if (bShuttingDown || bSummonPollInFlight || WorldZoneId < 1)
	{
		return;
	}
	bSummonPollInFlight = true;
	SummonPollRequest = SendJson("/summons/poll", MakeGmSummonsPollRequest(InstanceId, WorldZoneId),
		&UVormekGmBridgeSubsystem::OnSummonsPollResponse);
	if (!SummonPollRequest)
	{
		bSummonPollInFlight = false;
		FailSummonPoll("the request was not sent");
	}
}

// Called from the tick, after a poll and after a settled acknowledgement; the tests make an
// untimely call do nothing. The head is sent but not removed, so that it can be sent again.
void UVormekGmBridgeSubsystem::SendNextCommandAck()
{
	if (bShuttingDown || bCommandAckInFlight || PendingCommandAcks.empty() ||
		FPlatformTime::Seconds() < CommandAckRetry.NotBeforeSeconds)
	{
		return;
	}
	bCommandAckInFlight = true;
	CommandAckRequest = SendJson("/ack", PendingCommandAcks.front(), &UVormekGmBridgeSubsystem::OnCommandAckResponse);
	if (!CommandAckRequest)
	{
		// No retry delay is set when the request could not start, so the next tick tries again.
		bCommandAckInFlight = false;
	}
}

void UVormekGmBridgeSubsystem::SendNextSummonAck()
{
	if (bShuttingDown || bSummonAckInFlight || PendingSummonAcks.empty() ||
		FPlatformTime::Seconds() < SummonAckRetry.NotBeforeSeconds)
	{
		return;
	}
	bSummonAckInFlight = true;
	SummonAckRequest =
		SendJson("/summons/ack", PendingSummonAcks.front(), &UVormekGmBridgeSubsystem::OnSummonAckResponse);
	if (!SummonAckRequest)
	{
		bSummonAckInFlight = false;
	}
}

void UVormekGmBridgeSubsystem::QueueCommandAck(const FVormekGmCommand& Command, const FVormekGmCommandResult& Result)
{
	PendingCommandAcks.push_back(MakeGmCommandAck(InstanceId, Command, Result));
}

void UVormekGmBridgeSubsystem::OnCommandsPollResponse(
	FHttpRequestPtr Request, FHttpResponsePtr Response, bool bSucceeded)
{
	// Cleared before anything can return, as a flag left set would stop command polls for good.
	bCommandPollInFlight = false;
	CommandPollRequest.reset();
	std::string Cause;
	const std::shared_ptr<FJsonObject> Answer = ReadOkAnswer(Request, Response, bSucceeded, Cause);
	if (!Answer)
	{
		FailCommandPoll(Cause);
		return;
	}
	// Rates are applied before the commands are looked at, so they take effect even if the command
	// list is then missing or too long. An answer without a "mapRates" object leaves the held
	// rates as they are.
	const std::shared_ptr<FJsonValue> Rates = Answer->TryGetField("mapRates");
	if (Rates && Rates->Type == EJson::Object)
	{
		ApplyMapRates(MapRates, Rates->AsObject());
	}
	const FJsonValueArray* Commands = nullptr;
	if (!Answer->TryGetArrayField("commands", Commands))
	{
		FailCommandPoll("the answer has no \"commands\" array");
		return;
	}
	// An oversized answer is refused whole. None of its ids is recorded, so the same commands can
	// still run from a later answer.
	if (int32(Commands->size()) > VormekGmBridge::MaxCommandsPerPoll)
	{
		FailCommandPoll(Printf("the answer carries %d commands, more than the %d taken at once",
			int32(Commands->size()), VormekGmBridge::MaxCommandsPerPoll));
		return;
	}
	CommandPollWarnings.Clear();
	for (const std::shared_ptr<FJsonValue>& Element : *Commands)
	{
		// An element that is no object becomes null, which both readers below refuse, so it ends
		// in the warning about an unreadable id.
		const std::shared_ptr<FJsonObject> Object =
			Element && Element->Type == EJson::Object ? Element->AsObject() : nullptr;
		FVormekGmCommand Command;
		std::string Error;
		if (ParseGmCommandEnvelope(Object, Command, Error))
		{
			// The id is recorded before the command runs, so a repeat, even within the same
			// answer, is neither run nor acknowledged a second time. Summons record their ids in
			// the same set.
			if (ProcessedIds.insert(Command.Id).second)
			{
				QueueCommandAck(Command, ExecuteGmCommand(GetWorld(), Command));
			}
		}
		else if (ReadGmCommandId(Object, Command.Id))
		{
			// The service hears that its command cannot be read, once per id.
			if (ProcessedIds.insert(Command.Id).second)
			{
				// Only the message is set; the defaults already say "failed" and "not_applicable".
				FVormekGmCommandResult Result;
				Result.Message = VormekGmText::MalformedCommand;
				QueueCommandAck(Command, Result);
			}
		}
		else
		{
			UE_LOG(LogTemp, Warning, "Vormek GM bridge: a command without a readable id is dropped.");
		}
	}
	// One call is enough for all that was queued: each settled acknowledgement sends the next.
	SendNextCommandAck();
}

void UVormekGmBridgeSubsystem::OnSummonsPollResponse(
	FHttpRequestPtr Request, FHttpResponsePtr Response, bool bSucceeded)
{
	bSummonPollInFlight = false;
	SummonPollRequest.reset();
	std::string Cause;
	const std::shared_ptr<FJsonObject> Answer = ReadOkAnswer(Request, Response, bSucceeded, Cause);
	const FJsonValueArray* Summons = nullptr;
	if (!Answer)
	{
		FailSummonPoll(Cause);
		return;
	}
	if (!Answer->TryGetArrayField("summons", Summons))
	{
		FailSummonPoll("the answer has no \"summons\" array");
		return;
	}
	if (int32(Summons->size()) > VormekGmBridge::MaxSummonsPerPoll)
	{
		FailSummonPoll(Printf("the answer carries %d summons, more than the %d taken at once", int32(Summons->size()),
			VormekGmBridge::MaxSummonsPerPoll));
		return;
	}
	SummonPollWarnings.Clear();
	for (const std::shared_ptr<FJsonValue>& Element : *Summons)
	{
		const std::shared_ptr<FJsonObject> Object =
			Element && Element->Type == EJson::Object ? Element->AsObject() : nullptr;
		FVormekGmSummon Summon;
		std::string Error;
		if (ParseGmSummon(Object, Summon, Error))
		{
			// As for commands, the id is recorded before the summon runs, so that a repeated
			// answer cannot spawn the monster twice.
			if (ProcessedIds.insert(Summon.Id).second)
			{
				RunSummon(Summon);
			}
		}
		else if (ReadGmSummonId(Object, Summon.Id))
		{
			if (ProcessedIds.insert(Summon.Id).second)
			{
				FVormekGmCommandResult Result;
				Result.Message = VormekGmText::MalformedSummon;
				PendingSummonAcks.push_back(MakeGmSummonAck(InstanceId, Summon, Result));
			}
		}
		else
		{
			UE_LOG(LogTemp, Warning, "Vormek GM bridge: a summon without a readable id is dropped.");
		}
	}
	SendNextSummonAck();
}

// Each outcome is queued for acknowledgement. A summon for another zone is not executed and
// reports the default "failed" with its reason.
void UVormekGmBridgeSubsystem::RunSummon(const FVormekGmSummon& Summon)
{
	FVormekGmCommandResult Result;
	if (WorldZoneId != Summon.ZoneId)
	{
		Result.Message = VormekGmText::OtherZone;
	}
	else
	{
		Result = ExecuteGmSummon(GetWorld(), Summon);
	}
	PendingSummonAcks.push_back(MakeGmSummonAck(InstanceId, Summon, Result));
}

// Decides what becomes of the head of an acknowledgement queue once its request has ended. True
// means the caller must remove it, because it was accepted or because it is given up; false keeps
// it for another attempt. Retry belongs to the current head and is reset on each true, so the next
// one starts without delay or refusals.
bool UVormekGmBridgeSubsystem::SettleAck(FAckRetry& Retry, const char* Kind, const char* IdKey,
	const std::shared_ptr<FJsonObject>& Head, const FHttpResponsePtr& Response, bool bSucceeded,
	bool bDropOnFirstRefusal)
{
	if (bSucceeded && IsOkStatus(Response))
	{
		Retry = FAckRetry();
		return true;
	}
	// 0 stands for no response and so falls through to the growing delay below, as does any status
	// outside 400 to 499 that did not count as success.
	const int32 Status = Response ? Response->GetResponseCode() : 0;
	std::string Id;
	if (Head)
	{
		Head->TryGetStringField(IdKey, Id);
	}
	if (Status >= 400 && Status <= 499)
	{
		// The service refused this acknowledgement; sending it for ever would hold back every later one.
		++Retry.Refusals;
		// Refusals add up over the life of this head: a server error in between does not reset the
		// count.
		if (bDropOnFirstRefusal || Retry.Refusals >= VormekGmBridge::MaxCommandAckRefusals)
		{
			UE_LOG(LogTemp, Warning, "Vormek GM bridge: %s acknowledgement %s dropped after %d refusal(s) (HTTP %d).",
				Kind, Id, Retry.Refusals, Status);
			Retry = FAckRetry();
			return true;
		}
		// No delay after a refusal; the next tick may send the head again.
		Retry.NotBeforeSeconds = 0.0;
		return false;
	}
	// No answer or a server error: the service may come back, so wait longer each time.
	Retry.DelaySeconds = Retry.DelaySeconds <= 0.0
		? VormekGmBridge::FirstAckRetrySeconds
		: std::min(Retry.DelaySeconds * 2.0, VormekGmBridge::MaxAckRetrySeconds);
	// The wait doubles with each failure, as in 1, 2, 4 and 8 times the first delay, until it
	// reaches the maximum and stays there.
	Retry.NotBeforeSeconds = FPlatformTime::Seconds() + Retry.DelaySeconds;
	return false;
}

void UVormekGmBridgeSubsystem::OnCommandAckResponse(
	FHttpRequestPtr /*Request*/, FHttpResponsePtr Response, bool bSucceeded)
{
	bCommandAckInFlight = false;
	CommandAckRequest.reset();
	// front() on an empty queue is undefined, so this has to precede SettleAck.
	if (PendingCommandAcks.empty())
	{
		return;
	}
	// The front is still the acknowledgement that was sent: new ones are added at the back, and
	// none is removed while a request is in flight. It is popped only after SettleAck has read its
	// id for the log.
	if (SettleAck(CommandAckRetry, "command", "commandId", PendingCommandAcks.front(), Response, bSucceeded, false))
	{
		PendingCommandAcks.pop_front();
		SendNextCommandAck();
	}
}

void UVormekGmBridgeSubsystem::OnSummonAckResponse(
	FHttpRequestPtr /*Request*/, FHttpResponsePtr Response, bool bSucceeded)
{
	bSummonAckInFlight = false;
	SummonAckRequest.reset();
	if (PendingSummonAcks.empty())
	{
		return;
	}
	// The last argument makes the first 4xx answer drop a summon acknowledgement, whereas a
	// command's is retried up to a limit.
	if (SettleAck(SummonAckRetry, "summon", "summonId", PendingSummonAcks.front(), Response, bSucceeded, true))
	{
		PendingSummonAcks.pop_front();
		SendNextSummonAck();
	}
}

// Finds the bridge through the game instance and returns it only if it serves this very world,
// since the instance may by then belong to another one. A bridge that is shutting down is still
// returned, so callers that change it must ask IsShuttingDown.
UVormekGmBridgeSubsystem* GetWorldGmBridge(const UWorld* World)
{
	if (!IsValid(World) || World->bIsTearingDown)
	{
		return nullptr;
	}
	const UGameInstance* GameInstance = World->GetGameInstance();
	if (!GameInstance)
	{
		return nullptr;
	}
	UVormekGmBridgeSubsystem* Bridge = GameInstance->GetSubsystem<UVormekGmBridgeSubsystem>();
	return IsValid(Bridge) && Bridge->GetWorld() == World ? Bridge : nullptr;
}

// Returns the bridge even when the zone was not taken over, so a non-null result does not prove
// that it was. A ZoneId of 0 or less keeps the earlier zone.
UVormekGmBridgeSubsystem* SetGmBridgeWorldZoneId(UWorld* World, int32 ZoneId)
{
	UVormekGmBridgeSubsystem* Bridge = GetWorldGmBridge(World);
	if (Bridge && !Bridge->IsShuttingDown() && ZoneId > 0)
	{
		Bridge->SetWorldZoneId(ZoneId);
	}
	return Bridge;
}
