// Portals and zone travel of the character.
#include "Character/VormekCharacter.h"

#include "Backend/VormekJoinTicket.h"
#include "Backend/VormekPersistenceSubsystem.h"
#include "Entry/VormekAccountApi.h"
#include "Entry/VormekLoadingScreenSubsystem.h"
#include "Framework/VormekGameInstance.h"
#include "World/VormekPortals.h"
#include "World/VormekZoneGround.h"
#include "World/VormekZones.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Http/HttpModule.h"
#include "Json/JsonSerializer.h"

namespace
{
constexpr const char* TravelSaveFailedText = "Nao foi possivel salvar o personagem; a viagem foi cancelada.";
constexpr const char* TravelNotConfirmedText = "O servidor nao confirmou o save; a viagem foi cancelada.";
constexpr const char* NoTicketText = "Nao foi possivel entrar no servidor da outra zona. Entre de novo.";
constexpr float JoinTicketTimeoutSeconds = 15.0f;
// Below any ground: the destination server's restore lifts the character onto the floor there.
constexpr double BelowAnyGround = -1000000.0;

// The zone change has no ticket: the loading screen fails with the text, and the front end that
// the player returns to shows the same text (in place of any older failure's).
void FailZoneChange(UGameInstance* Instance, APlayerController* Controller)
{
	if (UVormekLoadingScreenSubsystem* Loading =
			Instance ? Instance->GetSubsystem<UVormekLoadingScreenSubsystem>() : nullptr)
	{
		Loading->FailLoading(NoTicketText);
	}
	if (UVormekGameInstance* Vormek = Cast<UVormekGameInstance>(Instance))
	{
		Vormek->PendingFailureText = NoTicketText;
	}
	if (IsValid(Controller))
	{
		Controller->ClientReturnToMainMenuWithTextReason(NoTicketText);
	}
}
} // namespace

void AVormekCharacter::ServerUsePortal_Implementation(int32 PortalId, int32 Target)
{
	if (!HasAuthority() || bTravelling || Vitals.Health < 1 || (bRestoreStarted && !bStateReady))
	{
		return;
	}
	const FVormekPortalCatalog& Catalog = VormekPortals::GetPortalCatalog();
	UWorld* World = GetWorld();
	const int32 Zone = VormekZones::GetCurrentZoneId(World);
	const FVormekPortalDef* Destination = Catalog.FindPortal(Target);
	const std::string Endpoint = Destination ? ParseZoneEndpoints(Destination->Zone, FCommandLine::Get()) : "";
	const FVector Location = GetActorLocation();
	const EVormekPortalCheck Check = Catalog.CheckPortalUse(
		PortalId, Target, Zone, FVector2D(Location.X, Location.Y), Level, Gold, !Endpoint.empty());
	const FVormekPortalDef* Used = Catalog.FindPortal(PortalId);
	const FVormekPortalLink* Exit = Used ? Used->FindLink(Target) : nullptr;
	if (Check != EVormekPortalCheck::Allowed || !Exit || !Destination)
	{
		ClientShowMessage(VormekPortals::DescribePortalRefusal(Check, Exit, Destination));
		return;
	}

	const int32 Fee = Exit->Fee;
	Gold -= Fee;
	UE_LOG(LogTemp, Display, "Vormek portals: character %lld takes %d -> %d (zone %d -> %d), fee %d", CharacterId,
		PortalId, Target, Zone, Destination->Zone, Fee);
	const FVector2D Arrival = Destination->Area.GetCenter();

	if (Destination->Zone == Zone)
	{
		SetActorLocation(VormekGround::FindStandingPoint(World, FVector(Arrival.X, Arrival.Y, BelowAnyGround), 120.0),
			false, nullptr, ETeleportType::TeleportPhysics);
		ClientShowMessage(Printf("Portal: %s", Destination->Name));
		RequestCharacterSave();
		return;
	}

	bTravelling = true;
	ClientShowMessage(Printf("Viajando para %s (%s)...", Destination->Name, GetZoneDisplayName(Destination->Zone)));
	if (CharacterId < 1 || !bRestoreStarted)
	{
		// Never persisted: nothing to save before leaving.
		ClientTravelToZone(Endpoint, Destination->Zone, Target);
		return;
	}

	UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
	UVormekPersistenceSubsystem* Persistence =
		Instance ? Instance->GetSubsystem<UVormekPersistenceSubsystem>() : nullptr;
	FVormekCharacterSaveRequest Save;
	bool bQueued = false;
	if (Persistence && BuildSaveRequest(Save))
	{
		Save.ZoneId = Destination->Zone;
		Save.X = Arrival.X;
		Save.Y = Arrival.Y;
		Save.Z = BelowAnyGround;
		bQueued = Persistence->SaveCharacter(CharacterId, Save);
	}
	if (!bQueued)
	{
		CancelZoneTravel(TWeakObjectPtr<AVormekCharacter>(this), Fee, TravelSaveFailedText);
		return;
	}
	// Nothing more is saved here; the load queued behind the save confirms it (a failed save makes
	// the load fail at once).
	bFinalSaveMade = true;
	FZoneTravelRequest Travel;
	Travel.Character = TWeakObjectPtr<AVormekCharacter>(this);
	Travel.Address = Endpoint;
	Travel.Zone = Destination->Zone;
	Travel.Target = Target;
	Travel.Fee = Fee;
	Persistence->LoadCharacter(CharacterId,
		[Travel](bool bSuccess, const FVormekCharacterSaveRequest& Loaded)
		{ AVormekCharacter::OnZoneTravelSaveConfirmed(Travel, bSuccess, Loaded); });
}

void AVormekCharacter::OnZoneTravelSaveConfirmed(
	const FZoneTravelRequest& Travel, bool bSuccess, const FVormekCharacterSaveRequest& Loaded)
{
	AVormekCharacter* Character = Travel.Character.Get();
	if (!Character || Character->IsActorBeingDestroyed())
	{
		return;
	}
	if (bSuccess && Loaded.ZoneId == Travel.Zone)
	{
		LogCharacterLoadSucceeded(Character->CharacterId, Loaded);
		// The latches stay set: the character leaves this server.
		Character->ClientTravelToZone(Travel.Address, Travel.Zone, Travel.Target);
		return;
	}
	if (bSuccess)
	{
		LogCharacterLoadRefused(Character->CharacterId,
			Printf("The stored state is in zone %d, not in zone %d where the character travels.", Loaded.ZoneId,
				Travel.Zone));
	}
	CancelZoneTravel(Travel.Character, Travel.Fee, TravelNotConfirmedText);
}

void AVormekCharacter::CancelZoneTravel(TWeakObjectPtr<AVormekCharacter> Character, int32 Fee, const std::string& Text)
{
	AVormekCharacter* Staying = Character.Get();
	if (!Staying || Staying->IsActorBeingDestroyed())
	{
		return;
	}
	Staying->Gold += Fee;
	Staying->bTravelling = false;
	Staying->bFinalSaveMade = false;
	Staying->ClientShowMessage(Text);
	Staying->RequestCharacterSave();
}

void AVormekCharacter::ClientTravelToZone_Implementation(const std::string& Address, int32 Zone, int32 Target)
{
	APlayerController* Controller = Cast<APlayerController>(GetController());
	if (!Controller)
	{
		return;
	}
	UWorld* World = GetWorld();
	UVormekGameInstance* Instance = World ? Cast<UVormekGameInstance>(World->GetGameInstance()) : nullptr;
	const std::string Token = Instance ? Instance->AccountAccessToken : std::string();
	const std::string BaseUrl = Instance ? Instance->AccountApiBaseUrl : std::string();
	UE_LOG(LogTemp, Display, "Vormek portals: travelling to zone %d at %s (portal %d)", Zone, Address, Target);
	UVormekLoadingScreenSubsystem* Loading = UVormekLoadingScreenSubsystem::Get(this);
	if (Loading)
	{
		Loading->BeginLoadingForZone(GetDisplayName(), Zone, CharacterId);
	}
	if (CharacterId < 1 || Token.empty() || BaseUrl.empty())
	{
		// No ticket is needed: the connection is next.
		if (Loading)
		{
			Loading->AdvanceToConnect();
		}
		Controller->ClientTravel(
			VormekTravelUrl::MakeAnonymousZoneChangeUrl(Address, Target), ETravelType::TRAVEL_Absolute);
		return;
	}

	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb("POST");
	Request->SetURL(Printf("%s/public/v1/characters/%lld/join-ticket", BaseUrl, CharacterId));
	Request->SetHeader("Authorization", "Bearer " + Token);
	Request->SetTimeout(JoinTicketTimeoutSeconds);
	Request->SetMaxResponseBytes(VormekAccountApi::MaxAnswerBytes);
	FZoneTicketRequest Travel;
	Travel.Controller = TWeakObjectPtr<APlayerController>(Controller);
	Travel.Instance = TWeakObjectPtr<UVormekGameInstance>(Instance);
	Travel.Address = Address;
	Travel.AccessToken = Token;
	Travel.ApiBaseUrl = BaseUrl;
	Travel.Target = Target;
	Request->OnProcessRequestComplete().BindLambda(
		[Travel](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnectedSuccessfully)
		{ AVormekCharacter::OnZoneJoinTicketResponse(Travel, Response, bConnectedSuccessfully); });
	if (!Request->ProcessRequest())
	{
		FailZoneChange(World ? World->GetGameInstance() : nullptr, Controller);
	}
}

void AVormekCharacter::OnZoneJoinTicketResponse(
	const FZoneTicketRequest& Travel, FHttpResponsePtr Response, bool bConnected)
{
	APlayerController* Traveller = Travel.Controller.Get();
	std::string Ticket;
	std::shared_ptr<FJsonObject> Answer;
	// The ticket goes into the travel URL: one outside the ticket form could add options to it.
	const bool bGood = Traveller && bConnected && Response && Response->GetResponseCode() == 200 &&
		FJsonSerializer::Deserialize(Response->GetContentAsString(), Answer) && Answer &&
		Answer->TryGetStringField("ticket", Ticket) && IsValidJoinTicket(Ticket);
	if (!bGood)
	{
		UE_LOG(LogTemp, Warning, "Vormek portals: no join ticket for the other zone");
		FailZoneChange(Travel.Instance.Get(), Traveller);
		return;
	}
	if (UVormekLoadingScreenSubsystem* Loading = UVormekLoadingScreenSubsystem::Get(Travel.Instance.Get()))
	{
		Loading->AdvanceToConnect();
	}
	if (UVormekGameInstance* Owner = Travel.Instance.Get())
	{
		Owner->SetJoinCredentials(Ticket, Travel.AccessToken, Travel.ApiBaseUrl);
	}
	Traveller->ClientTravel(
		VormekTravelUrl::MakeZoneChangeUrl(Travel.Address, Ticket, Travel.Target), ETravelType::TRAVEL_Absolute);
}
