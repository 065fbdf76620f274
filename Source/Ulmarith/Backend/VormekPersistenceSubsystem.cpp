/*
 * Turns character loads and saves into HTTP requests and keeps account of which saves reached the
 * service. A call resolves the URL and token, waits in the operation queue and goes out through
 * SendCharacterRequest; its outcome, even that of a request that never left, goes to
 * OnPersistenceRequestComplete, which updates SaveStates or runs the load's completion and then
 * frees the character's turn. Save generations tell the newest save from older ones, and the
 * failure mark in SaveStates bars loads of stale state. NPC requests pass by both the queue and
 * SaveStates. At exit, HasWorkBeforeExit and ReportWorkLostAtExit have to be asked before
 * Deinitialize, after which they report nothing.
 */
#include "Backend/VormekPersistenceSubsystem.h"

#include "Backend/VormekCharacterStateCodec.h"
#include "Character/VormekCharacter.h"

#include "Core/Check.h"
#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "GameFramework/World.h"
#include "Http/HttpModule.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace
{
// A number member, 0 when missing or not a number.
double ReadNumberOrZero(const FJsonObject& Object, std::string_view Key)
{
	double Value = 0.0;
	return Object.TryGetNumberField(Key, Value) ? Value : 0.0;
}

// Truncated toward zero; false when the number has no value of the type (an out-of-range
// conversion would be undefined).
template <typename IntType>
bool TruncateToInteger(double Value, IntType& Out)
{
	// NaN has to be stopped here: every comparison with it is false, so it would pass the range
	// test below and reach the cast.
	if (!std::isfinite(Value))
	{
		return false;
	}
	const double Truncated = std::trunc(Value);
	// 2^63 is exact as a double while INT64_MAX is not, so compare against the power of two.
	const double Limit = std::ldexp(1.0, std::numeric_limits<IntType>::digits);
	// For int32 the limit is 2^31 = 2147483648: 2147483647.9 truncates to 2147483647 and fits,
	// 2147483648 is refused, and -2147483648 is still accepted.
	if (Truncated < -Limit || Truncated >= Limit)
	{
		return false;
	}
	Out = static_cast<IntType>(Truncated);
	return true;
}

// A successful parse that leaves no object counts as a failure, so callers may dereference the
// result without a test.
bool ReadAnswerObject(std::string_view Text, std::shared_ptr<FJsonObject>& OutObject)
{
	return FJsonSerializer::Deserialize(Text, OutObject) && OutObject;
}

FHttpRequestRef MakeNpcRequest(const std::string& Url, const std::string& BearerToken)
{
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb("GET");
	Request->SetURL(Url);
	Request->SetHeader("Authorization", "Bearer " + BearerToken);
	Request->SetTimeout(VormekPersistence::NpcRequestTimeoutSeconds);
	Request->SetMaxResponseBytes(VormekPersistence::MaxNpcAnswerBytes);
	return Request;
}

// Only status 200 counts for the NPC lists, stricter than the 200 to 206 accepted for a save.
bool IsAnswerOk(const FHttpResponsePtr& Response, bool bConnectedSuccessfully)
{
	return bConnectedSuccessfully && Response && Response->GetResponseCode() == 200;
}
} // namespace

namespace VormekPersistence
{
std::string ReadBaseUrl()
{
	std::string BaseUrl = FPlatformMisc::GetEnvironmentVariable(UrlVariable);
	if (BaseUrl.empty())
	{
		BaseUrl = DefaultBaseUrl;
	}
	// The paths appended later begin with "/", so a trailing one here would give "//internal". The
	// empty test guards back().
	if (!BaseUrl.empty() && BaseUrl.back() == '/')
	{
		BaseUrl.pop_back();
	}
	ReportInsecureBaseUrl(BaseUrl);
	return BaseUrl;
}

// Only logs and changes no state. A missing or short token ends the report early, since without it
// the URL is not used for any request.
void ReportZoneServerSettings()
{
	const std::string Token = FPlatformMisc::GetEnvironmentVariable(TokenVariable);
	const std::string Url = FPlatformMisc::GetEnvironmentVariable(UrlVariable);
	if (static_cast<int32>(Token.size()) < MinTokenLength)
	{
		UE_LOG(LogTemp, Warning,
			"Vormek persistence: %s is not set or shorter than %d characters: this zone server loads and saves no "
			"character, refuses every join ticket, and its NPCs stand where the catalog puts them and sell nothing",
			TokenVariable, MinTokenLength);
		return;
	}
	if (Url.empty())
	{
		UE_LOG(LogTemp, Warning, "Vormek persistence: %s is not set: characters are loaded and saved at %s",
			UrlVariable, DefaultBaseUrl);
	}
	const std::string BaseUrl = ReadBaseUrl();
	// The other case needs no line here, because ReadBaseUrl has already passed the URL to
	// ReportInsecureBaseUrl.
	if (IsSecureOrLoopbackUrl(BaseUrl))
	{
		UE_LOG(LogTemp, Display, "Vormek persistence: join tickets are consumed and characters loaded and saved at %s",
			RedactUrlCredentials(BaseUrl));
	}
}

void ReportInsecureBaseUrl(const std::string& BaseUrl)
{
	// The HTTP module refuses such a request; this says which setting is at fault, once per value.
	static std::string Reported;
	if (!IsSecureOrLoopbackUrl(BaseUrl) && BaseUrl != Reported)
	{
		Reported = BaseUrl;
		UE_LOG(LogTemp, Error,
			"Vormek persistence: %s must be an https URL (plain http only to a loopback host); no request is sent",
			UrlVariable);
	}
}

bool ParseNpcPlacement(std::string_view Text, FNpcPlacement& OutPlacement)
{
	std::shared_ptr<FJsonObject> Root;
	if (!ReadAnswerObject(Text, Root))
	{
		return false;
	}
	// Filled apart from the output and moved over at the end. An object without an "npcs" array is
	// still a success and gives an empty placement.
	FNpcPlacement Placement;
	const FJsonValueArray* Npcs = nullptr;
	if (Root->TryGetArrayField("npcs", Npcs))
	{
		for (const std::shared_ptr<FJsonValue>& Element : *Npcs)
		{
			const std::shared_ptr<FJsonObject>* Npc = nullptr;
			if (!Element || !Element->TryGetObject(Npc) || !*Npc)
			{
				continue;
			}
			int32 NpcId = 0;
			// A missing id reads as 0 and falls to the lower bound; 7.9 is taken as 7. Missing
			// coordinates, by contrast, become 0 and the NPC is kept.
			if (!TruncateToInteger(ReadNumberOrZero(**Npc, "npcId"), NpcId) || NpcId < 1)
			{
				continue;
			}
			Placement[NpcId] =
				FNpcPosition{ReadNumberOrZero(**Npc, "x"), ReadNumberOrZero(**Npc, "y"), ReadNumberOrZero(**Npc, "z")};
		}
	}
	OutPlacement = std::move(Placement);
	return true;
}

bool ParseNpcShop(std::string_view Text, std::vector<FVormekNpcShopEntry>& OutItems)
{
	std::shared_ptr<FJsonObject> Root;
	if (!ReadAnswerObject(Text, Root))
	{
		return false;
	}
	std::vector<FVormekNpcShopEntry> Items;
	const FJsonValueArray* Entries = nullptr;
	if (Root->TryGetArrayField("items", Entries))
	{
		for (const std::shared_ptr<FJsonValue>& Element : *Entries)
		{
			const std::shared_ptr<FJsonObject>* Entry = nullptr;
			if (!Element || !Element->TryGetObject(Entry) || !*Entry)
			{
				continue;
			}
			FVormekNpcShopEntry Item;
			// Only the id has a lower bound, so an entry without a price is kept with price 0.
			// Order and duplicates of the answer are kept too.
			if (!TruncateToInteger(ReadNumberOrZero(**Entry, "itemId"), Item.ItemId) ||
				!TruncateToInteger(ReadNumberOrZero(**Entry, "price"), Item.Price) || Item.ItemId < 1)
			{
				continue;
			}
			Items.push_back(Item);
		}
	}
	OutItems = std::move(Items);
	return true;
}
} // namespace VormekPersistence

// Looks at the character and its direct partners, no further: with links A-B and B-C, a failed
// save of C bars B but not A. A character without an entry has never been saved or linked here and
// is free to load.
bool UVormekPersistenceSubsystem::IsSaveBarrierSet(int64 CharacterId) const
{
	const auto Found = SaveStates.find(CharacterId);
	if (Found == SaveStates.end())
	{
		return false;
	}
	if (Found->second.bSaveFailed)
	{
		return true;
	}
	for (const int64 Partner : Found->second.ExchangePartners)
	{
		const auto Other = SaveStates.find(Partner);
		if (Other != SaveStates.end() && Other->second.bSaveFailed)
		{
			return true;
		}
	}
	return false;
}

// LatestGeneration moves as soon as a save is requested, so a save still waiting makes the
// character unsettled. An entry made by a link alone has both generations at 0 and counts as
// settled.
bool UVormekPersistenceSubsystem::IsSaveSettled(int64 CharacterId) const
{
	const auto Found = SaveStates.find(CharacterId);
	return Found == SaveStates.end() ||
		(!Found->second.bSaveFailed && Found->second.SucceededGeneration == Found->second.LatestGeneration);
}

// The link is entered on both sides, since IsSaveBarrierSet reads only the asked character's own
// set. It lasts only if the partner is unsettled when one side's newest save succeeds, so the
// saves of both should be requested before either is answered; if B has no newer save under way,
// A's success drops the link.
void UVormekPersistenceSubsystem::LinkExchangeSaves(int64 FirstId, int64 SecondId)
{
	check(IsInGameThread());
	if (bShuttingDown || FirstId < 1 || SecondId < 1 || FirstId == SecondId)
	{
		return;
	}
	SaveStates[FirstId].ExchangePartners.insert(SecondId);
	SaveStates[SecondId].ExchangePartners.insert(FirstId);
}

// Runs after a character's newest save succeeded. Partners that are still unsettled stay linked,
// and the later success of their own newest save ends the link from their side.
void UVormekPersistenceSubsystem::ReleaseSettledLinks(int64 CharacterId)
{
	const auto Found = SaveStates.find(CharacterId);
	if (Found == SaveStates.end() || !IsSaveSettled(CharacterId))
	{
		return;
	}
	std::set<int64>& Partners = Found->second.ExchangePartners;
	for (auto It = Partners.begin(); It != Partners.end();)
	{
		if (IsSaveSettled(*It))
		{
			// Both directions go together, or the partner would keep sharing a barrier that this
			// side has dropped. A character is never its own partner, so this erase cannot touch
			// the set being walked.
			if (const auto Other = SaveStates.find(*It); Other != SaveStates.end())
			{
				Other->second.ExchangePartners.erase(CharacterId);
			}
			It = Partners.erase(It);
		}
		else
		{
			++It;
		}
	}
}

// The gate for character work, asked when a load or save is requested and not again when its turn
// comes. The outputs are written only after every test has passed.
bool UVormekPersistenceSubsystem::ResolvePersistenceEndpoint(
	int64 CharacterId, std::string& OutBaseUrl, std::string& OutToken) const
{
	const UWorld* World = GetWorld();
	if (bShuttingDown || !World || World->GetNetMode() == NM_Client || CharacterId < 1)
	{
		return false;
	}
	std::string Token = FPlatformMisc::GetEnvironmentVariable(VormekPersistence::TokenVariable);
	if (static_cast<int32>(Token.size()) < VormekPersistence::MinTokenLength)
	{
		return false;
	}
	OutToken = std::move(Token);
	OutBaseUrl = VormekPersistence::ReadBaseUrl();
	return true;
}

void UVormekPersistenceSubsystem::LoadCharacter(int64 CharacterId, FOnCharacterLoaded Completion)
{
	check(IsInGameThread());
	std::string BaseUrl;
	std::string BearerToken;
	if (!ResolvePersistenceEndpoint(CharacterId, BaseUrl, BearerToken))
	{
		// During shutdown the completion is dropped, because its target may be going away as well.
		if (!bShuttingDown && Completion)
		{
			Completion(false, FVormekCharacterSaveRequest());
		}
		return;
	}
	TWeakObjectPtr<UVormekPersistenceSubsystem> WeakThis(this);
	// The URL and token travel with the operation, so a change of the environment while it waits
	// affects later calls only. The weak pointer covers a queue entry that outlives the subsystem.
	OperationQueue.EnqueueOperation(CharacterId,
		[WeakThis, CharacterId, BaseUrl = std::move(BaseUrl), BearerToken = std::move(BearerToken),
			Completion = std::move(Completion)](int64 Token) mutable
		{
			if (UVormekPersistenceSubsystem* Self = WeakThis.Get(); Self && !Self->bShuttingDown)
			{
				Self->RunQueuedLoad(CharacterId, Token, BaseUrl, BearerToken, std::move(Completion));
			}
		});
}

// A character that refuses to build a request leaves its barrier and generation as they were. A
// save rejected further on is not reported to the caller but marks the character as failed.
void UVormekPersistenceSubsystem::SaveCharacter(AVormekCharacter& Character)
{
	FVormekCharacterSaveRequest Request;
	if (Character.BuildSaveRequest(Request))
	{
		SaveCharacter(Character.CharacterId, Request);
	}
}

void UVormekPersistenceSubsystem::RunQueuedLoad(int64 CharacterId, int64 Token, const std::string& BaseUrl,
	const std::string& BearerToken, FOnCharacterLoaded Completion)
{
	// Loads have no generation; the 0 is not read when a load completes.
	SendCharacterRequest(CharacterId, Token, 0, true, BaseUrl, BearerToken, std::string(), std::move(Completion));
}

// Encodes the state at the call, so changes made to the character while the save waits are not in
// this body. Whatever stops the save from being queued marks it as failed, since that state is
// lost just like one the service refused.
bool UVormekPersistenceSubsystem::SaveCharacter(int64 CharacterId, const FVormekCharacterSaveRequest& State)
{
	check(IsInGameThread());
	// Counted before any test, so a save rejected below is still the newest one.
	int64 Generation = 0;
	if (!bShuttingDown && CharacterId >= 1)
	{
		// One counter serves all characters, so the generations of one character rise but may have
		// gaps, such as 3, 4, 9.
		Generation = ++LastSaveGeneration;
		SaveStates[CharacterId].LatestGeneration = Generation;
	}

	std::string BaseUrl;
	std::string BearerToken;
	std::string Body;
	if (ResolvePersistenceEndpoint(CharacterId, BaseUrl, BearerToken) && EncodeCharacterSnapshot(State, Body))
	{
		// Counted before the queue may start it, and a start that fails may answer it at once.
		++SaveStates[CharacterId].UnansweredSaves;
		TWeakObjectPtr<UVormekPersistenceSubsystem> WeakThis(this);
		const bool bQueued = OperationQueue.EnqueueOperation(CharacterId,
			[WeakThis, CharacterId, Generation, BaseUrl = std::move(BaseUrl), BearerToken = std::move(BearerToken),
				Body = std::move(Body)](int64 Token)
			{
				if (UVormekPersistenceSubsystem* Self = WeakThis.Get(); Self && !Self->bShuttingDown)
				{
					Self->RunQueuedSave(CharacterId, Token, Generation, BaseUrl, BearerToken, Body);
				}
			});
		if (!bQueued)
		{
			FSaveState& Save = SaveStates[CharacterId];
			// No answer will come for this save; leaving it counted would keep HasWorkBeforeExit
			// true.
			--Save.UnansweredSaves;
			Save.bSaveFailed = true;
		}
		return bQueued;
	}

	// The same bounds as above: an id below 1 or a call during shutdown must not create an entry.
	if (!bShuttingDown && CharacterId >= 1)
	{
		SaveStates[CharacterId].bSaveFailed = true;
	}
	UE_LOG(LogTemp, Warning,
		"Character save rejected: unavailable persistence, invalid snapshot, or body exceeds 64 KiB (character %lld).",
		CharacterId);
	return false;
}

void UVormekPersistenceSubsystem::RunQueuedSave(int64 CharacterId, int64 Token, int64 Generation,
	const std::string& BaseUrl, const std::string& BearerToken, const std::string& Body)
{
	// A save has no completion; its outcome is recorded in SaveStates and the log.
	SendCharacterRequest(CharacterId, Token, Generation, false, BaseUrl, BearerToken, Body, nullptr);
}

// Sends one operation whose turn has come. Every way out, except during shutdown, has to reach
// OnPersistenceRequestComplete, or the character's turn is never given back and its later
// operations wait forever.
void UVormekPersistenceSubsystem::SendCharacterRequest(int64 CharacterId, int64 Token, int64 Generation, bool bLoad,
	const std::string& BaseUrl, const std::string& BearerToken, const std::string& Body, FOnCharacterLoaded Completion)
{
	if (bShuttingDown)
	{
		return;
	}
	// Tested when the load's turn comes, not when it is requested: a save queued ahead of it has
	// been answered by then, and its failure counts.
	if (bLoad && IsSaveBarrierSet(CharacterId))
	{
		// The last save of this character (or of one it exchanged with) was lost: an older
		// state must not come back.
		ActiveRequests[Token] = nullptr;
		// The null entry above makes the token known; without it this call would be ignored as
		// already answered.
		OnPersistenceRequestComplete(CharacterId, Token, Generation, bLoad, nullptr, false, Completion,
			"Not sent: a save of this character failed since, so no older state is loaded until a save succeeds.");
		return;
	}

	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb(bLoad ? "GET" : "POST");
	Request->SetURL(Printf("%s/internal/characters/%lld/%s", BaseUrl, CharacterId, bLoad ? "state" : "save"));
	Request->SetHeader("Content-Type", "application/json");
	Request->SetHeader("Authorization", "Bearer " + BearerToken);
	if (!bLoad)
	{
		Request->SetContentAsString(Body);
	}
	Request->SetTimeout(VormekPersistence::CharacterRequestTimeoutSeconds);
	Request->SetMaxResponseBytes(
		bLoad ? VormekPersistence::MaxStateAnswerBytes : VormekPersistence::MaxSmallAnswerBytes);
	// Registered before the start, because the completion ignores tokens it does not find here.
	ActiveRequests[Token] = Request;

	TWeakObjectPtr<UVormekPersistenceSubsystem> WeakThis(this);
	Request->OnProcessRequestComplete().BindLambda(
		[WeakThis, CharacterId, Token, Generation, bLoad, Completion](
			FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnectedSuccessfully)
		{
			// An answer that arrives after the subsystem is gone or shutting down is dropped.
			if (UVormekPersistenceSubsystem* Self = WeakThis.Get(); Self && !Self->bShuttingDown)
			{
				Self->OnPersistenceRequestComplete(CharacterId, Token, Generation, bLoad, Response,
					bConnectedSuccessfully, Completion,
					Response ? std::string() : "No answer: " + Sent->GetFailureReason() + ".");
			}
		});
	if (!Request->ProcessRequest())
	{
		// If the delegate has already run for this request, its token is gone and this call does
		// nothing, so the operation is not completed twice.
		OnPersistenceRequestComplete(CharacterId, Token, Generation, bLoad, nullptr, false, Completion,
			"Not sent: the request was refused before it left (see the HTTP line above).");
	}
}

// The common end of loads and saves: takes the token out, judges the answer, logs it, updates the
// save state or runs the completion, and last lets the queue go on.
void UVormekPersistenceSubsystem::OnPersistenceRequestComplete(int64 CharacterId, int64 Token, int64 Generation,
	bool bLoad, const FHttpResponsePtr& Response, bool bConnectedSuccessfully, const FOnCharacterLoaded& Completion,
	const std::string& NoAnswerReason)
{
	check(IsInGameThread());
	if (bShuttingDown)
	{
		return;
	}
	// An unknown token means the operation was already answered. Erasing it before anything else
	// runs makes a second call for the same operation harmless.
	const auto Active = ActiveRequests.find(Token);
	if (Active == ActiveRequests.end())
	{
		return;
	}
	ActiveRequests.erase(Active);

	FVormekCharacterSaveRequest State;
	std::string Error;
	bool bSuccess = false;
	int32 Status = 0;
	if (bConnectedSuccessfully && Response)
	{
		Status = Response->GetResponseCode();
		if (!bLoad)
		{
			// A save is judged by status alone and its body is not read. A load needs 200 and a
			// document that decodes for this character.
			bSuccess = Status >= 200 && Status <= 206;
		}
		else if (Status == 200)
		{
			bSuccess = DecodeCharacterSnapshot(CharacterId, Response->GetContentAsString(), State, Error);
		}
	}
	// One line per outcome, the token never. A load that brought a state is the completion's to
	// log: its receiver may still refuse the state.
	const char* Kind = bLoad ? "load" : "save";
	if (!bSuccess)
	{
		if (!bConnectedSuccessfully || !Response)
		{
			Error = NoAnswerReason;
		}
		// An answer with a failure status has no reason of its own: the status says it all.
		UE_LOG(LogTemp, Warning, "Character %s failed for %lld (HTTP %d).%s%s", Kind, CharacterId, Status,
			Error.empty() ? "" : " ", Error);
	}
	else if (!bLoad)
	{
		UE_LOG(LogTemp, Display, "Character save succeeded for %lld (HTTP %d).", CharacterId, Status);
	}

	if (!bLoad)
	{
		if (const auto Found = SaveStates.find(CharacterId); Found != SaveStates.end())
		{
			// Counted down for each answered save, old or new, success or failure, to match the
			// increment in SaveCharacter.
			--Found->second.UnansweredSaves;
			if (!bSuccess)
			{
				// Failure of an older save sets the barrier as well; the newest save lifts it
				// again if it succeeds.
				Found->second.bSaveFailed = true;
			}
			else if (Generation == Found->second.LatestGeneration)
			{
				Found->second.bSaveFailed = false;
				Found->second.SucceededGeneration = Generation;
				ReleaseSettledLinks(CharacterId);
			}
		}
	}
	else if (Completion)
	{
		// A failed decode may have filled part of State, so the receiver gets a default one
		// instead.
		Completion(bSuccess, bSuccess ? State : FVormekCharacterSaveRequest());
	}

	// The completion may have shut the subsystem down.
	if (!bShuttingDown)
	{
		// Comes last, so the completion runs before the character's next operation may start.
		OperationQueue.CompleteOperation(CharacterId, Token);
	}
}

// The flag is set first, so callbacks that arrive during the teardown return at once.
void UVormekPersistenceSubsystem::Deinitialize()
{
	bShuttingDown = true;
	OperationQueue.ShutdownOperationQueue();
	std::unordered_map<int64, FHttpRequestPtr> InFlight;
	// Swapped into a local map, so nothing that cancelling sets off can change the map being
	// walked.
	InFlight.swap(ActiveRequests);
	for (auto& [Token, Request] : InFlight)
	{
		// Null entries belong to loads the barrier ended without a request. The others are unbound
		// before the cancel, so cancelling does not run their completion.
		if (Request)
		{
			Request->OnProcessRequestComplete().Unbind();
			Request->CancelRequest();
		}
	}
}

// Only saves hold up the exit; a load still under way loses nothing when it is dropped.
bool UVormekPersistenceSubsystem::HasWorkBeforeExit() const
{
	return !bShuttingDown &&
		std::any_of(
			SaveStates.begin(), SaveStates.end(), [](const auto& Entry) { return Entry.second.UnansweredSaves > 0; });
}

// Has to run before Deinitialize, since it returns 0 once shutdown has begun. The result is the
// number of characters, not of saves.
int32 UVormekPersistenceSubsystem::ReportWorkLostAtExit()
{
	if (bShuttingDown)
	{
		return 0;
	}
	std::vector<int64> Lost;
	for (const auto& [CharacterId, Save] : SaveStates)
	{
		// The second test catches saves that were answered with a failure or never queued, which
		// the count no longer shows.
		if (Save.UnansweredSaves > 0 || !IsSaveSettled(CharacterId))
		{
			Lost.push_back(CharacterId);
		}
	}
	// The map has no order of its own; sorting gives the log lines a stable one.
	std::sort(Lost.begin(), Lost.end());
	for (const int64 CharacterId : Lost)
	{
		// An unanswered save is named first, even when an earlier one of the same character
		// failed.
		if (SaveStates[CharacterId].UnansweredSaves > 0)
		{
			UE_LOG(LogTemp, Error,
				"Character %lld was not saved before the server stopped: its save was still unanswered.", CharacterId);
		}
		else
		{
			UE_LOG(LogTemp, Error, "Character %lld was not saved before the server stopped: its last save failed.",
				CharacterId);
		}
	}
	return int32(Lost.size());
}

// Unlike ResolvePersistenceEndpoint it does not look at the net mode, so a network client with a
// token may ask too. An unset token reads as too short.
bool UVormekPersistenceSubsystem::ResolveNpcEndpoint(std::string& OutBaseUrl, std::string& OutToken) const
{
	std::string Token = FPlatformMisc::GetEnvironmentVariable(VormekPersistence::TokenVariable);
	if (bShuttingDown || !GetWorld() || static_cast<int32>(Token.size()) < VormekPersistence::MinTokenLength)
	{
		return false;
	}
	OutToken = std::move(Token);
	OutBaseUrl = VormekPersistence::ReadBaseUrl();
	return true;
}

void UVormekPersistenceSubsystem::FetchNpcPlacement(FOnNpcPlacement Completion)
{
	std::string BaseUrl;
	std::string BearerToken;
	if (!ResolveNpcEndpoint(BaseUrl, BearerToken))
	{
		// An empty completion is allowed, here and at each later call of it.
		if (Completion)
		{
			Completion(false, {});
		}
		return;
	}
	FHttpRequestRef Request = MakeNpcRequest(BaseUrl + "/internal/npcs/placement", BearerToken);
	// Shared so that a refused start can still answer the caller after the delegate took a copy.
	auto Shared = std::make_shared<FOnNpcPlacement>(std::move(Completion));
	Request->OnProcessRequestComplete().BindLambda(
		[Shared](FHttpRequestPtr Sent, FHttpResponsePtr Response, bool bConnectedSuccessfully)
		{
			VormekPersistence::FNpcPlacement Placement;
			const bool bOk = IsAnswerOk(Response, bConnectedSuccessfully) &&
				VormekPersistence::ParseNpcPlacement(Response->GetContentAsString(), Placement);
			if (!bOk)
			{
				// Separates a 200 answer whose body could not be read from a failed request, for
				// the log text only; the caller gets false either way.
				const bool bUnreadable = IsAnswerOk(Response, bConnectedSuccessfully);
				UE_LOG(LogTemp, Warning,
					"Vormek NPCs: the placement request failed (%s%s); the NPCs stand where the catalog puts them",
					DescribeHttpOutcome(Sent, Response), bUnreadable ? ", the answer is not a JSON object" : "");
			}
			if (*Shared)
			{
				(*Shared)(bOk, bOk ? Placement : VormekPersistence::FNpcPlacement());
			}
		});
	if (!Request->ProcessRequest())
	{
		UE_LOG(LogTemp, Warning,
			"Vormek NPCs: the placement request was not sent; the NPCs stand where the catalog puts them");
		if (*Shared)
		{
			(*Shared)(false, {});
		}
	}
}

// Follows the same path as FetchNpcPlacement but logs no failure here: the caller learns of it
// only through the false result.
void UVormekPersistenceSubsystem::FetchNpcShop(int32 NpcId, FOnNpcShop Completion)
{
	std::string BaseUrl;
	std::string BearerToken;
	if (NpcId < 1 || !ResolveNpcEndpoint(BaseUrl, BearerToken))
	{
		if (Completion)
		{
			Completion(false, {});
		}
		return;
	}
	FHttpRequestRef Request = MakeNpcRequest(Printf("%s/internal/npcs/%d/shop", BaseUrl, NpcId), BearerToken);
	// Shared for the same reason as in FetchNpcPlacement: both the delegate and the refused start
	// below need the completion.
	auto Shared = std::make_shared<FOnNpcShop>(std::move(Completion));
	Request->OnProcessRequestComplete().BindLambda(
		[Shared](FHttpRequestPtr /*Request*/, FHttpResponsePtr Response, bool bConnectedSuccessfully)
		{
			std::vector<FVormekNpcShopEntry> Items;
			const bool bOk = IsAnswerOk(Response, bConnectedSuccessfully) &&
				VormekPersistence::ParseNpcShop(Response->GetContentAsString(), Items);
			if (*Shared)
			{
				(*Shared)(bOk, bOk ? Items : std::vector<FVormekNpcShopEntry>());
			}
		});
	if (!Request->ProcessRequest() && *Shared)
	{
		(*Shared)(false, {});
	}
}
