/*
 * Takes players from connection to a playable character, and lets them go again. Where tickets are
 * required, PreLoginAsync checks the join ticket, Login spends it and files its character id under
 * the new controller, and FinishRestartPlayer uses that id to start an asynchronous load that ends
 * in OnRestoreLoaded. A restore that fails goes to RejectUnrestoredPlayer, which aborts it and
 * turns the player away. The two maps, keyed by weak controller pointers, carry the character id
 * and the arrival portal from Login to the later steps; a controller without an id is handled as
 * anonymous.
 */
#include "Framework/VormekGameMode.h"

#include "Backend/VormekCharacterPersistence.h"
#include "Backend/VormekJoinTicket.h"
#include "Character/VormekCharacter.h"
#include "Framework/VormekGameInstance.h"
#include "Framework/VormekPlayerController.h"
#include "Hud/VormekHUD.h"
#include "World/VormekGround.h"
#include "World/VormekMonster.h"
#include "World/VormekNpc.h"
#include "World/VormekPortals.h"
#include "World/VormekZoneGround.h"
#include "World/VormekZones.h"

#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/Log.h"
#include "Core/Str.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

namespace
{
const char* const TicketRequiredText = "A valid join ticket is required.";
const char* const AlreadyOnlineText = "Character is already online.";
const char* const NotRestoredText = "Nao foi possivel carregar o personagem. Tente novamente.";

// The player's address for the zone server's join and leave lines; empty for a local player.
std::string GetPlayerAddress(const AController* Controller)
{
	const UNetConnection* Connection = Controller ? Controller->GetNetConnection() : nullptr;
	return Connection ? Connection->GetRemoteAddress() : std::string();
}

// Accepts null or a dying character, so FinishRestartPlayer can pass the result of a failed cast.
void DisableCharacterMovement(AVormekCharacter* Character)
{
	if (IsValid(Character) && Character->GetCharacterMovement())
	{
		Character->GetCharacterMovement()->StopMovementImmediately();
		Character->GetCharacterMovement()->DisableMovement();
	}
}
} // namespace

AVormekGameMode::AVormekGameMode()
{
	DefaultPawnClass = AVormekCharacter::StaticClass();
	PlayerControllerClass = AVormekPlayerController::StaticClass();
	HUDClass = AVormekHUD::StaticClass();
}

void AVormekGameMode::StartPlay()
{
	// RequireJoinTicket is also false on worlds that are not dedicated servers, so the net mode is
	// tested separately to warn only where tickets were switched off.
	if (GetNetMode() == NM_DedicatedServer && !RequireJoinTicket())
	{
		UE_LOG(LogTemp, Warning,
			"Vormek admission: VORMEK_ALLOW_ANONYMOUS_JOIN is \"1\": this zone server admits players without a join "
			"ticket");
	}
	if (GetWorld())
	{
		// Requested before Super::StartPlay, so the ground is in the world when the base class
		// starts play.
		SpawnZoneGround();
	}
	Super::StartPlay();
	UWorld* World = GetWorld();
	// A standalone world gets monsters and NPCs only with the VormekOfflineWorld switch; the other
	// net modes go on to the timers.
	if (!World || (World->GetNetMode() == NM_Standalone && !FParse::Param(FCommandLine::Get(), "VormekOfflineWorld")))
	{
		return;
	}
	// The handles are locals because nothing here cancels the timers: each fires once, the
	// monsters after 1 second and the NPCs half a second later.
	FTimerHandle Monsters;
	FTimerHandle Npcs;
	World->GetTimerManager().SetTimer(Monsters, this, &AVormekGameMode::PlaceZoneMonsters, 1.0f, false);
	World->GetTimerManager().SetTimer(Npcs, this, &AVormekGameMode::PlaceZoneNpcs, 1.5f, false);
}

void AVormekGameMode::PlaceZoneMonsters()
{
	VormekMonster::PlaceZoneMonsters(GetWorld());
}

bool AVormekGameMode::RequireJoinTicket() const
{
	// The comparison is exact: an unset variable, "0" or "true" all leave tickets required.
	return GetNetMode() == NM_DedicatedServer &&
		FPlatformMisc::GetEnvironmentVariable("VORMEK_ALLOW_ANONYMOUS_JOIN") != "1";
}

// A ticket admits only a connection that its own key encrypted; otherwise a client could claim a
// ticket it saw another player send. Pre-login sees only the options: the net layer lets a login
// through on a connection whose hello named an encryption token only after that token's handshake.
// Login also asks the connection which key its peer proved to hold.
bool AVormekGameMode::IsTicketOfConnectionKey(
	const std::string& Options, const std::string& Ticket, const UNetConnection* Connection, bool bAtLogin)
{
	if (!FUrlOptions::HasOption(Options, "EncryptionToken") ||
		!Str::Equals(FUrlOptions::ParseOption(Options, "EncryptionToken"), Ticket))
	{
		return false;
	}
	// At pre-login the options alone decide, so Connection may be null there; at login a null
	// connection fails the check.
	return !bAtLogin || (Connection && Str::Equals(Connection->GetEncryptionIdentifier(), Ticket));
}

bool AVormekGameMode::IsCharacterOnline(int64 CharacterId) const
{
	// Entries whose controller is gone or being destroyed do not count, so a leftover entry cannot
	// keep its character out.
	for (const auto& [Controller, Id] : CharacterIdByController)
	{
		if (Id == CharacterId && Controller.Get() && !Controller.Get()->IsActorBeingDestroyed())
		{
			return true;
		}
	}
	return false;
}

// Runs twice for one join: pre-login looks the ticket up with bSpend false, and login takes it
// with bSpend true. The online check is repeated because the character may have come online
// between the two. On a refusal OutCharacterId is left as the caller set it.
bool AVormekGameMode::CheckJoinTicket(
	const std::string& Ticket, bool bSpend, int64& OutCharacterId, std::string& OutError)
{
	UWorld* World = GetWorld();
	UVormekGameInstance* Instance = World ? Cast<UVormekGameInstance>(World->GetGameInstance()) : nullptr;
	FVormekPendingJoin Join;
	const bool bFound = Instance &&
		(bSpend ? Instance->ConsumePendingJoin(Ticket, Join) : Instance->FindPendingJoin(Ticket, Join.CharacterId));
	// A missing world or game instance counts as a missing ticket, so the join is refused rather
	// than let through.
	if (!bFound)
	{
		OutError = TicketRequiredText;
		return false;
	}
	if (IsCharacterOnline(Join.CharacterId))
	{
		// A ticket of a character that is already here is spent.
		Instance->ConsumePendingJoin(Ticket, Join);
		OutError = AlreadyOnlineText;
		return false;
	}
	OutCharacterId = Join.CharacterId;
	OutError.clear();
	return true;
}

// Reports through OnComplete, where an empty Error means the player may go on to Login. A refusal
// by the base PreLogin skips the ticket check, so its text reaches the player unchanged.
void AVormekGameMode::PreLoginAsync(const std::string& Options, const std::string& Address, const std::string& UniqueId,
	const FOnPreLoginCompleteDelegate& OnComplete)
{
	std::string Error;
	PreLogin(Options, Address, UniqueId, Error);
	if (Error.empty() && RequireJoinTicket())
	{
		const std::string Ticket = FUrlOptions::ParseOption(Options, "JoinTicket");
		int64 CharacterId = 0;
		// The ticket's form is checked first, so a malformed one never reaches the lookup of
		// pending joins.
		if (!IsValidJoinTicket(Ticket) || !IsTicketOfConnectionKey(Options, Ticket, nullptr, false))
		{
			Error = TicketRequiredText;
		}
		else
		{
			CheckJoinTicket(Ticket, false, CharacterId, Error);
		}
	}
	if (OnComplete)
	{
		OnComplete(Error);
	}
}

APlayerController* AVormekGameMode::Login(UNetConnection* NewPlayer, ENetRole RemoteRole, const std::string& Portal,
	const std::string& Options, const std::string& UniqueId, std::string& ErrorMessage)
{
	// Stays 0 when no ticket is required, which later marks the player as anonymous.
	int64 CharacterId = 0;
	const std::string Ticket = FUrlOptions::ParseOption(Options, "JoinTicket");
	// This must come before CheckJoinTicket, which spends the ticket: a connection that does not
	// hold the matching key is turned away with the ticket still unused.
	if (RequireJoinTicket() && !IsTicketOfConnectionKey(Options, Ticket, NewPlayer, true))
	{
		ErrorMessage = TicketRequiredText;
		return nullptr;
	}
	if (RequireJoinTicket() && !CheckJoinTicket(Ticket, true, CharacterId, ErrorMessage))
	{
		return nullptr;
	}
	// A required ticket is already spent by now, so if the base class returns null the same ticket
	// cannot be used for another try.
	APlayerController* Controller = Super::Login(NewPlayer, RemoteRole, Portal, Options, UniqueId, ErrorMessage);
	if (!Controller)
	{
		return nullptr;
	}
	if (CharacterId > 0)
	{
		CharacterIdByController[TWeakObjectPtr<AController>(Controller)] = CharacterId;
	}
	const int32 PortalId = Str::Atoi(FUrlOptions::ParseOption(Options, "VormekPortal"));
	// Only a positive id is kept; FinishRestartPlayer reads a missing entry as portal 0.
	if (PortalId > 0)
	{
		ArrivalPortalByController[TWeakObjectPtr<AController>(Controller)] = PortalId;
	}
	return Controller;
}

// The pawn and the address are read before Super::Logout, while the controller still has them.
void AVormekGameMode::Logout(AController* Exiting)
{
	AVormekCharacter* Character = Exiting ? Cast<AVormekCharacter>(Exiting->GetPawn()) : nullptr;
	const std::string Address = GetPlayerAddress(Exiting);
	if (Character && Character->CharacterId > 0)
	{
		// Worked out before RequestFinalSave below, so IsFinalSaveMade tells of a save made
		// earlier and not of the one this logout asks for.
		const char* Save = !Character->bStateReady ? "it was never restored, nothing is saved"
			: Character->IsFinalSaveMade()         ? "its zone change saved it"
												   : "its final save is requested";
		// A character that was never restored has no zone of its own yet: it came to this one.
		UE_LOG(LogTemp, Display, "Vormek admission: character %lld (%s) left zone %d from %s: %s",
			Character->CharacterId,
			Character->bStateReady ? QuoteForLog(Character->CharacterName) : std::string("not restored"),
			Character->bStateReady ? Character->ZoneId : GetWorldZoneId(), Address, Save);
	}
	else if (!Address.empty())
	{
		UE_LOG(LogTemp, Display, "Vormek admission: an anonymous player left from %s", Address);
	}
	if (Character)
	{
		Character->RequestFinalSave();
	}
	// Once the id is gone, IsCharacterOnline no longer counts this controller, and a load that
	// answers late finds no entry in OnRestoreLoaded and is dropped.
	CharacterIdByController.erase(TWeakObjectPtr<AController>(Exiting));
	Super::Logout(Exiting);
}

int32 AVormekGameMode::GetWorldZoneId() const
{
	return VormekZones::GetCurrentZoneId(GetWorld());
}

void AVormekGameMode::SpawnZoneGround()
{
	UWorld* World = GetWorld();
	if (World && !TActorIterator<AVormekGround>(World))
	{
		World->SpawnActor<AVormekGround>(FVector::ZeroVector, FRotator::ZeroRotator);
	}
}

void AVormekGameMode::PlaceZoneNpcs()
{
	VormekNpc::PlaceZoneNpcs(GetWorld());
}

// OutCentre is left untouched when the result is false.
bool AVormekGameMode::FindPortalCentre(int32 Zone, int32 PortalId, FVector2D& OutCentre) const
{
	const FVormekPortalDef* Portal = VormekPortals::GetPortalCatalog().FindPortalInZone(Zone, PortalId);
	if (!Portal)
	{
		return false;
	}
	OutCentre = Portal->Area.GetCenter();
	return true;
}

FVector AVormekGameMode::FindStandingPoint(const FVector& Point, double HalfHeight) const
{
	return VormekGround::FindStandingPoint(GetWorld(), Point, HalfHeight);
}

// Sorts the player into one of three cases. A character id with a pawn starts a restore, no id
// means an anonymous player who may be moved to a portal, and what is left (an id without a pawn,
// or a restore that would not begin) falls through to the rejection at the end. Each path calls
// Super::FinishRestartPlayer exactly once.
void AVormekGameMode::FinishRestartPlayer(AController* NewPlayer, const FRotator& StartRotation)
{
	const TWeakObjectPtr<AController> Key(NewPlayer);
	int64 CharacterId = 0;
	if (const auto Found = CharacterIdByController.find(Key); Found != CharacterIdByController.end())
	{
		CharacterId = Found->second;
	}
	AVormekCharacter* Character = NewPlayer ? Cast<AVormekCharacter>(NewPlayer->GetPawn()) : nullptr;
	int32 PortalId = 0;
	if (const auto Found = ArrivalPortalByController.find(Key); Found != ArrivalPortalByController.end())
	{
		PortalId = Found->second;
		// Taken out on first use, so a later restart of the same controller does not send the
		// player back to the portal.
		ArrivalPortalByController.erase(Found);
	}

	if (CharacterId > 0 && Character)
	{
		if (PortalId > 0)
		{
			Character->ArrivalPortalId = PortalId;
		}
		if (Character->BeginCharacterRestore(CharacterId))
		{
			Super::FinishRestartPlayer(NewPlayer, StartRotation);
			// The character is held still while the load is pending, so the player cannot walk it
			// around before its saved state arrives.
			DisableCharacterMovement(Character);
			UWorld* World = GetWorld();
			IVormekCharacterPersistence* Persistence =
				World ? FindCharacterPersistence(World->GetGameInstance()) : nullptr;
			// Super::FinishRestartPlayer has run since the pawn was read, so the pawn is checked
			// again before the load is tied to it.
			if (Persistence && IsValid(Character) && NewPlayer->GetPawn() == Character)
			{
				// The load may answer after the mode, the player or the character is gone. The
				// callback therefore holds weak pointers and keeps none of them alive.
				const TWeakObjectPtr<AVormekGameMode> WeakMode(this);
				const TWeakObjectPtr<AVormekCharacter> WeakCharacter(Character);
				Persistence->LoadCharacter(CharacterId,
					[WeakMode, Key, WeakCharacter, CharacterId](
						bool bSuccess, const FVormekCharacterSaveRequest& Snapshot)
					{
						if (AVormekGameMode* Mode = WeakMode.Get())
						{
							Mode->OnRestoreLoaded(Key, WeakCharacter, CharacterId, bSuccess, Snapshot);
						}
					});
				return;
			}
			// Without a persistence service, or with the pawn changed, no callback will come, so
			// the player is rejected right away.
			RejectUnrestoredPlayer(NewPlayer, Character, CharacterId);
			return;
		}
	}
	else if (CharacterId == 0)
	{
		Super::FinishRestartPlayer(NewPlayer, StartRotation);
		if (const std::string Address = GetPlayerAddress(NewPlayer); !Address.empty())
		{
			UE_LOG(LogTemp, Display, "Vormek admission: an anonymous player joined from %s (no ticket, nothing saved)",
				Address);
		}
		int32 Zone = GetWorldZoneId();
		FVector2D Centre;
		// Without a pawn, or a portal of that id in this zone, the player stays where the base
		// class put them.
		if (!Character || !FindPortalCentre(Zone, PortalId, Centre))
		{
			return;
		}
		const TWeakObjectPtr<AVormekGameMode> WeakMode(this);
		const TWeakObjectPtr<AVormekCharacter> WeakCharacter(Character);
		FTimerHandle Arrival;
		// The move waits 1.5 seconds. The centre is captured by value, and MoveToArrivalPortal
		// does nothing if the character is gone by then.
		GetWorld()->GetTimerManager().SetTimer(
			Arrival,
			[WeakMode, WeakCharacter, Centre]
			{
				if (AVormekGameMode* Mode = WeakMode.Get())
				{
					Mode->MoveToArrivalPortal(WeakCharacter, Centre.X, Centre.Y);
				}
			},
			1.5f, false);
		UE_LOG(LogTemp, Display, "Vormek portals: anonymous player arrives at portal %d", PortalId);
		return;
	}
	// A ticketed player without a character, or one whose restore may not start.
	Super::FinishRestartPlayer(NewPlayer, StartRotation);
	DisableCharacterMovement(Character);
	RejectUnrestoredPlayer(NewPlayer, Character, CharacterId);
}

void AVormekGameMode::MoveToArrivalPortal(TWeakObjectPtr<AVormekCharacter> Character, double X, double Y)
{
	if (AVormekCharacter* Arriving = Character.Get())
	{
		// No sweep is made, so obstacles between the start and the portal do not stop the move.
		Arriving->SetActorLocation(
			FindStandingPoint(FVector(X, Y, -1000000.0), 120.0), false, nullptr, ETeleportType::TeleportPhysics);
	}
}

void AVormekGameMode::OnRestoreLoaded(TWeakObjectPtr<AController> Controller,
	TWeakObjectPtr<AVormekCharacter> Character, int64 CharacterId, bool bSuccess,
	const FVormekCharacterSaveRequest& Snapshot)
{
	UWorld* World = GetWorld();
	AController* Player = Controller.Get();
	AVormekCharacter* Restored = Character.Get();
	// Anything may have changed during the load. If the world is closing, the player left or the
	// pawn was replaced, the answer is dropped without a kick, since it no longer concerns a
	// waiting player.
	if (IsActorBeingDestroyed() || !World || World->bIsTearingDown || !Player || Player->IsActorBeingDestroyed() ||
		!Restored || Restored->IsActorBeingDestroyed() || Player->GetPawn() != Restored)
	{
		return;
	}
	const auto Found = CharacterIdByController.find(Controller);
	if (Found == CharacterIdByController.end() || Found->second != CharacterId)
	{
		return;
	}
	// The load is a success only once the state was taken; a refused one says why.
	std::string Refusal;
	// The snapshot is applied only after a successful load. Refusal is therefore filled only when
	// the character itself turns the state down.
	if (bSuccess && Restored->ApplyRestoredSnapshot(CharacterId, Snapshot, &Refusal))
	{
		LogCharacterLoadSucceeded(CharacterId, Snapshot);
		UE_LOG(LogTemp, Display,
			"Vormek admission: character %lld (%s) joined zone %d from %s: ticket accepted, state "
			"restored",
			CharacterId, Restored->CharacterName, Restored->ZoneId, GetPlayerAddress(Player));
		return;
	}
	// A load that failed outright skips this log and goes straight to the rejection.
	if (bSuccess)
	{
		LogCharacterLoadRefused(CharacterId, Refusal);
	}
	RejectUnrestoredPlayer(Player, Restored, CharacterId);
}

// Aborting comes before the kick because the player's leaving runs Logout, which asks the
// character for a final save.
void AVormekGameMode::RejectUnrestoredPlayer(AController* Controller, AVormekCharacter* Character, int64 CharacterId)
{
	if (IsValid(Character))
	{
		Character->AbortCharacterRestore(CharacterId);
	}
	UE_LOG(LogTemp, Warning, "Character %lld could not be restored; connection rejected without saving.", CharacterId);
	APlayerController* Player = Cast<APlayerController>(Controller);
	// The session's kick closes the connection with the reason; the "was kicked" call made first
	// is what carries the reason to the player's screen.
	if (Player && IsValid(Player))
	{
		Player->ClientWasKicked(NotRestoredText);
	}
	if (Player && GameSession && GameSession->KickPlayer(Player, NotRestoredText))
	{
		return;
	}
	// Reached when the controller is not a player controller, there is no session or the kick was
	// refused; destroying the controller then removes the player.
	if (IsValid(Controller))
	{
		Controller->Destroy();
	}
}
