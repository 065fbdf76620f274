// The player character and the admission of a zone server, over the loopback network: a server
// world run by the game's own classes and clients in one process, ticked frame by frame.
#include "Backend/VormekCharacterPersistence.h"
#include "Character/VormekCharacter.h"
#include "Character/VormekProgression.h"
#include "Character/VormekVitals.h"
#include "Framework/UnitTests/LoopbackZone.h"
#include "Framework/VormekGameInstance.h"
#include "Framework/VormekGameMode.h"
#include "Framework/VormekPlayerController.h"
#include "Hud/VormekHUD.h"
#include "World/UnitTests/ZoneTestFloor.h"
#include "World/VormekMonster.h"
#include "World/VormekZoneGround.h"

#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/Str.h"
#include "Core/Ticker.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/Engine.h"
#include "GameFramework/Player.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"
#include "Net/LoopbackTransport.h"
#include "Net/NetDriver.h"
#include "Net/NetTravel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
const std::string TicketA = "Qw7rTb3NcY8sHa2VkEu9DpLg5ZjRx4MfWn6CyBt1Aq0";
const std::string TicketB = "Zx9rTb3NcY8sHa2VkEu9DpLg5ZjRx4MfWn6CyBt1Aq0";

// A persistence service that keeps every load waiting, so a ticketed character stays restoring.
class UTestCharacterPersistence : public UGameInstanceSubsystem, public IVormekCharacterPersistence
{
	DECLARE_CLASS(UTestCharacterPersistence, UGameInstanceSubsystem)

public:
	static bool& Enabled()
	{
		static bool bEnabled = false;
		return bEnabled;
	}
	bool ShouldCreateSubsystem(UObject*) const override { return Enabled(); }
	void LoadCharacter(int64 CharacterId, FVormekCharacterLoadComplete OnComplete) override
	{
		Loads.push_back(CharacterId);
		Waiting.push_back(std::move(OnComplete));
	}
	void SaveCharacter(AVormekCharacter& Character) override { Saves.push_back(Character.CharacterId); }
	std::vector<int64> Loads;
	std::vector<int64> Saves;
	std::vector<FVormekCharacterLoadComplete> Waiting;
};

// Both ends of the key handshake without the services: the server's instance hands out one key
// for any token (the test adds the pending join itself), a ticketed client fetches the same key.
std::vector<uint8> SharedKey()
{
	const std::string Text = "0123456789abcdef";
	return std::vector<uint8>(Text.begin(), Text.end());
}

class UKeyedZoneInstance : public UVormekGameInstance
{
	DECLARE_CLASS(UKeyedZoneInstance, UVormekGameInstance)

public:
	void ReceivedNetworkEncryptionToken(const std::string& Token, const FOnEncryptionKeyResponse& Delegate) override
	{
		FEncryptionKeyResponse Answer(EEncryptionResponse::Success, std::string());
		Answer.EncryptionData.Key = SharedKey();
		Answer.EncryptionData.Identifier = Token;
		Delegate(Answer);
	}
};

class UKeyedClientInstance : public UGameInstance
{
	DECLARE_CLASS(UKeyedClientInstance, UGameInstance)

public:
	void ReceivedNetworkEncryptionAck(const FOnEncryptionKeyResponse& Delegate) override
	{
		FEncryptionKeyResponse Answer(EEncryptionResponse::Success, std::string());
		Answer.EncryptionData.Key = SharedKey();
		Answer.EncryptionData.Identifier = Ticket;
		Delegate(Answer);
	}
	std::string Ticket;
};

VormekTest::FLoopbackZoneOptions ZoneOptions(bool bAllowAnonymous, bool bWithPersistence)
{
	UTestCharacterPersistence::Enabled() = bWithPersistence;
	VormekTest::FLoopbackZoneOptions Options;
	Options.bAllowAnonymous = bAllowAnonymous;
	Options.NetworkSeed = 7;
	Options.ServerInstanceClass = UKeyedZoneInstance::StaticClass();
	return Options;
}

// The loopback zone with keyed instances on both ends, the test persistence when asked, and the
// network failures its clients saw.
class FZoneWorlds : public VormekTest::FLoopbackZone
{
public:
	explicit FZoneWorlds(bool bAllowAnonymous, bool bWithPersistence = false)
		: FLoopbackZone(ZoneOptions(bAllowAnonymous, bWithPersistence))
	{
		FailureHandle = GEngine->OnNetworkFailure().AddLambda(
			[this](UWorld*, UNetDriver*, ENetworkFailure::Type, const std::string& Reason)
			{ Failures.push_back(Reason); });
	}

	~FZoneWorlds() override
	{
		GEngine->OnNetworkFailure().Remove(FailureHandle);
		UTestCharacterPersistence::Enabled() = false;
	}

	// A client that keys its connection with the ticket, as the entry flow's travel URL does.
	UGameInstance* AddTicketedClient(const std::string& Ticket, const std::string& Options = std::string())
	{
		UKeyedClientInstance* Client = Cast<UKeyedClientInstance>(
			NewObject<UGameInstance>(nullptr, UKeyedClientInstance::StaticClass(), NAME_None, EObjectFlags::RootSet));
		Client->Ticket = Ticket;
		return TravelClient(Client, "?JoinTicket=" + Ticket + "?EncryptionToken=" + Ticket + Options);
	}

	AActor* CopyOfActor(UGameInstance* Client, AActor* ServerActor) const { return CopyOf(Client, ServerActor); }
	bool Failed(const std::string& Reason) const
	{
		for (const std::string& Failure : Failures)
		{
			if (Str::Contains(Failure, Reason))
			{
				return true;
			}
		}
		return false;
	}
	AVormekGameMode* GameMode() const { return ServerWorld->GetAuthGameMode<AVormekGameMode>(); }
	void AddPendingJoin(const std::string& Ticket, int64 CharacterId)
	{
		VormekJoinTicket::AddPendingJoin(ServerInstance->PendingJoins, Ticket, CharacterId, FPlatformTime::Seconds());
	}

	std::vector<std::string> Failures;

private:
	FDelegateHandle FailureHandle;
};
} // namespace

TEST(PlayerCharacterNet, PrivateStateReachesOnlyItsOwnerAndRestoreHidesTheCharacter)
{
	FZoneWorlds Worlds(true);
	UGameInstance* Owner = Worlds.AddClient();
	UGameInstance* Other = Worlds.AddClient();
	ASSERT_TRUE(Worlds.StepUntil([&] { return FZoneWorlds::HasJoined(Owner) && FZoneWorlds::HasJoined(Other); }));
	AVormekCharacter* Character = Worlds.ServerCharacter(Owner);
	ASSERT_TRUE(Character);
	EXPECT_EQ(Character->GetLocalRole(), ROLE_Authority);

	Character->Gold = 1234;
	Character->Attributes.FreePoints = 9;
	Character->PartyLeaderName = "Lider";
	Character->Level = 7;
	Character->AshramName = "Ashram";
	Character->bPersonalShopOpen = true;
	Character->PersonalShopTitle = "Minha Loja";
	Character->ForceNetUpdate();
	AVormekCharacter* Own = FZoneWorlds::OwnCharacter(Owner);
	ASSERT_TRUE(Worlds.StepUntil(
		[&]
		{
			AVormekCharacter* Seen = Worlds.CopyOf(Other, Character);
			return Own->Gold == 1234 && Seen && Seen->Level == 7 && Seen->bPersonalShopOpen;
		}));
	AVormekCharacter* Seen = Worlds.CopyOf(Other, Character);
	EXPECT_EQ(Own->Attributes.FreePoints, 9);
	EXPECT_EQ(Own->PartyLeaderName, "Lider");
	EXPECT_EQ(Seen->AshramName, "Ashram");
	EXPECT_EQ(Seen->PersonalShopTitle, "Minha Loja");
	// Money, attributes and party stay with the owner.
	EXPECT_EQ(Seen->Gold, 0);
	EXPECT_EQ(Seen->Attributes.FreePoints, 0);
	EXPECT_TRUE(Seen->PartyLeaderName.empty());

	// A restore in progress hides the character on every machine until its state is ready.
	Character->bRestoreStarted = true;
	Character->ForceNetUpdate();
	ASSERT_TRUE(Worlds.StepUntil([&] { return Seen->bRestoreStarted; }));
	EXPECT_TRUE(Seen->IsHidden());
	EXPECT_FALSE(Seen->GetActorEnableCollision());
	EXPECT_EQ(int32(Seen->GetCharacterMovement()->MovementMode), int32(MOVE_None));
	Character->bStateReady = true;
	Character->ForceNetUpdate();
	ASSERT_TRUE(Worlds.StepUntil([&] { return Seen->bStateReady; }));
	EXPECT_FALSE(Seen->IsHidden());
	EXPECT_TRUE(Seen->GetActorEnableCollision());
	EXPECT_NE(int32(Seen->GetCharacterMovement()->MovementMode), int32(MOVE_None));
}

TEST(PlayerCharacterNet, SpendingAPointChangesTheServerStateAndOnlyTheOwnerMaySpend)
{
	FZoneWorlds Worlds(true);
	UGameInstance* Owner = Worlds.AddClient();
	UGameInstance* Other = Worlds.AddClient();
	ASSERT_TRUE(Worlds.StepUntil([&] { return FZoneWorlds::HasJoined(Owner) && FZoneWorlds::HasJoined(Other); }));
	AVormekCharacter* Character = Worlds.ServerCharacter(Owner);
	ASSERT_TRUE(Character);
	// A Naga: Heart 12, so 94 + 10 + 96 life.
	EXPECT_EQ(Character->Attributes.Heart, 12);
	EXPECT_EQ(Character->Vitals.MaxHealth, 200);
	Character->Attributes.FreePoints = 1;
	Character->Vitals.Health = 150;
	Character->ForceNetUpdate();
	AVormekCharacter* Own = FZoneWorlds::OwnCharacter(Owner);
	ASSERT_TRUE(Worlds.StepUntil([&] { return Own->Attributes.FreePoints == 1; }));

	// Another player's copy cannot spend the owner's point; a bad attribute is dropped.
	AVormekCharacter* Seen = Worlds.CopyOf(Other, Character);
	ASSERT_TRUE(Seen);
	Seen->ServerSpendPoint(uint8(EVormekAttribute::Heart));
	Own->ServerSpendPoint(4);
	Worlds.Step(20);
	EXPECT_EQ(Character->Attributes.FreePoints, 1);
	EXPECT_EQ(Character->Attributes.Heart, 12);

	Own->ServerSpendPoint(uint8(EVormekAttribute::Heart));
	ASSERT_TRUE(Worlds.StepUntil([&] { return Own->Attributes.Heart == 13; }));
	EXPECT_EQ(Character->Attributes.FreePoints, 0);
	// The maximum rises by 8 and the current life with it.
	EXPECT_EQ(Character->Vitals.MaxHealth, 208);
	EXPECT_EQ(Character->Vitals.Health, 158);
	ASSERT_TRUE(Worlds.StepUntil([&] { return Seen->Vitals.MaxHealth == 208; }));

	// Walking is the server's speed too; a dead character cannot draw its weapon.
	Own->ServerSetWalking(true);
	ASSERT_TRUE(Worlds.StepUntil([&] { return Character->bWalking; }));
	EXPECT_FLOAT_EQ(Character->GetCharacterMovement()->MaxWalkSpeed, 220.0f);
	Character->Vitals.Health = 0;
	Own->ServerSetWeaponDrawn(true);
	Worlds.Step(20);
	EXPECT_FALSE(Character->bWeaponDrawn);
	Character->Vitals.Health = 10;
	Own->ServerSetWeaponDrawn(true);
	ASSERT_TRUE(Worlds.StepUntil([&] { return Seen->bWeaponDrawn; }));
}

TEST(PlayerCharacterNet, MonstersSendTheirIdentityOnceAndMoveAlongTheirLegOnEveryClient)
{
	FZoneWorlds Worlds(true);
	UGameInstance* Owner = Worlds.AddClient();
	UGameInstance* Other = Worlds.AddClient();
	ASSERT_TRUE(Worlds.StepUntil([&] { return FZoneWorlds::HasJoined(Owner) && FZoneWorlds::HasJoined(Other); }));
	AVormekCharacter* Character = Worlds.ServerCharacter(Owner);
	ASSERT_TRUE(Character);
	const FVector Start = Character->GetActorLocation();
	const FVector Home(std::round(Start.X) + 200.0, std::round(Start.Y), std::round(Start.Z));
	AVormekMonster* Monster = Worlds.ServerWorld->SpawnActorDeferred<AVormekMonster>(nullptr, FTransform(Home));
	Monster->Asset = FName("SK_MON_Test");
	Monster->DisplayName = "Vasabhum";
	Monster->Level = 12;
	Monster->Vitals = {80, 100};
	Monster->Leg = FVormekMonsterLeg{Home, Home, 0.0, 0.0f};
	Monster->FinishSpawning(FTransform(Home));
	AVormekMonster* Seen = nullptr;
	ASSERT_TRUE(Worlds.StepUntil(
		[&]
		{
			Seen = Cast<AVormekMonster>(Worlds.CopyOfActor(Owner, Monster));
			return Seen != nullptr;
		}));
	EXPECT_EQ(Seen->Asset, FName("SK_MON_Test"));
	EXPECT_EQ(Seen->DisplayName, "Vasabhum");
	EXPECT_EQ(Seen->Level, 12);
	EXPECT_EQ(Seen->Vitals, (FVormekVitals{80, 100}));

	// Life and the leg follow; the identity was sent once.
	Monster->DisplayName = "Renamed";
	Monster->Vitals.Health = 50;
	Monster->StartLeg(Home, Home + FVector(300.0, 0.0, 0.0), 150.0);
	ASSERT_TRUE(Worlds.StepUntil([&] { return Seen->Vitals.Health == 50 && Seen->Leg == Monster->Leg; }));
	EXPECT_EQ(Seen->DisplayName, "Vasabhum");
	ASSERT_TRUE(Worlds.StepUntil([&] { return Seen->GetActorLocation().X >= Home.X + 299.0; }));
	EXPECT_NEAR(Seen->GetActorRotation().Yaw, 0.0, 1e-6);

	// The cast target goes to everyone, the auto-attack target to the owner only.
	Character->SkillTarget = Monster;
	Character->AttackTarget = Monster;
	Character->ForceNetUpdate();
	AVormekCharacter* Own = FZoneWorlds::OwnCharacter(Owner);
	ASSERT_TRUE(Worlds.StepUntil([&] { return Own->AttackTarget.Get() == Seen && Own->SkillTarget.Get() == Seen; }));
	AVormekCharacter* SeenByOther = Worlds.CopyOf(Other, Character);
	ASSERT_TRUE(SeenByOther);
	ASSERT_TRUE(Worlds.StepUntil([&] { return SeenByOther->SkillTarget.Get() != nullptr; }));
	EXPECT_EQ(SeenByOther->SkillTarget.Get(), Worlds.CopyOfActor(Other, Monster));
	EXPECT_EQ(SeenByOther->AttackTarget.Get(), nullptr);
}

TEST(PlayerCharacterNet, ZoneServerAdmitsOnlyConsumedTicketsOfCharactersNotOnline)
{
	FZoneWorlds Worlds(false, true);
	Worlds.AddPendingJoin(TicketA, 42);

	// No ticket, a malformed one, one the server never consumed, and a pending one on a connection
	// that its key did not encrypt (a ticket seen on the wire): refused alike, the pending join stays.
	Worlds.AddClient();
	Worlds.AddClient("?JoinTicket=short");
	Worlds.AddTicketedClient(TicketB);
	Worlds.AddClient("?JoinTicket=" + TicketA);
	ASSERT_TRUE(Worlds.StepUntil([&] { return Worlds.Failures.size() >= 4; }));
	for (const std::string& Failure : Worlds.Failures)
	{
		EXPECT_TRUE(Str::Contains(Failure, "A valid join ticket is required.")) << Failure;
	}
	EXPECT_EQ(Worlds.ServerInstance->PendingJoins.size(), 1u);

	// A consumed ticket (in other letter case) is admitted and used up; its character restores.
	UGameInstance* Player = Worlds.AddTicketedClient(Str::ToLower(TicketA), "?VormekPortal=3");
	UTestCharacterPersistence* Persistence = Worlds.ServerInstance->GetSubsystem<UTestCharacterPersistence>();
	ASSERT_TRUE(Persistence);
	ASSERT_TRUE(Worlds.StepUntil([&] { return !Persistence->Loads.empty(); }));
	EXPECT_EQ(Persistence->Loads[0], 42);
	EXPECT_TRUE(Worlds.ServerInstance->PendingJoins.empty());
	ASSERT_TRUE(Worlds.StepUntil([&] { return FZoneWorlds::HasJoined(Player); }));
	AVormekCharacter* Character = Worlds.ServerCharacter(Player);
	ASSERT_TRUE(Character);
	EXPECT_EQ(Character->CharacterId, 42);
	EXPECT_EQ(Character->ArrivalPortalId, 3);
	EXPECT_TRUE(Character->bRestoreStarted);
	EXPECT_FALSE(Character->bStateReady);
	EXPECT_TRUE(Character->IsHidden());

	// The same character from another connection is refused, and that ticket is spent.
	const size_t Before = Worlds.Failures.size();
	Worlds.AddPendingJoin(TicketB, 42);
	Worlds.AddTicketedClient(TicketB);
	ASSERT_TRUE(Worlds.StepUntil([&] { return Worlds.Failures.size() > Before; }));
	EXPECT_TRUE(Worlds.Failed("Character is already online."));
	EXPECT_TRUE(Worlds.ServerInstance->PendingJoins.empty());

	// A load that fails turns the player away without saving anything.
	ASSERT_EQ(Persistence->Waiting.size(), 1u);
	Persistence->Waiting[0](false, FVormekCharacterSaveRequest());
	ASSERT_TRUE(Worlds.StepUntil([&] { return Worlds.Failed("Nao foi possivel carregar o personagem."); }));
	Worlds.Step(10);
	EXPECT_TRUE(Persistence->Saves.empty());
	EXPECT_FALSE(Worlds.GameMode()->IsCharacterOnline(42));
}

// An anonymous player who comes through no portal is left at the start spot: the map spawn of the
// zone, where a character from another zone arrives too, and on the ground there, not off the map.
TEST(PlayerCharacterNet, AnAnonymousPlayerWithoutAPortalStandsOnTheGroundAtTheMapSpawn)
{
	for (const int32 Zone : {1, 2, 7})
	{
		VormekTest::FLoopbackZoneOptions Options;
		Options.bTestFloor = false;
		Options.Zone = Zone;
		VormekTest::FLoopbackZone Worlds(Options);
		const IVormekZoneGround* Ground = VormekGround::FindFirstGround(Worlds.ServerWorld);
		ASSERT_TRUE(Ground && Ground->GetGroundZoneId() == Zone && Ground->GetGroundTerrain().Size >= 2)
			<< "zone " << Zone;
		const FVector Spawn =
			VormekGround::FindStandingPoint(Worlds.ServerWorld, FVector::ZeroVector, VormekGround::StandingLift);
		EXPECT_EQ(FVector2D(Spawn.X, Spawn.Y),
			FVector2D(Ground->GetGroundTerrain().SpawnX, Ground->GetGroundTerrain().SpawnY))
			<< "zone " << Zone;

		UGameInstance* Player = Worlds.AddClient();
		ASSERT_TRUE(Worlds.StepUntil([&] { return VormekTest::FLoopbackZone::HasJoined(Player); })) << "zone " << Zone;
		// Five seconds: time enough to fall far when there is no ground under the player.
		Worlds.Step(150);
		AVormekCharacter* Own = VormekTest::FLoopbackZone::OwnCharacter(Player);
		for (const AVormekCharacter* Character : {Own, Worlds.ServerCharacter(Player)})
		{
			ASSERT_TRUE(Character) << "zone " << Zone;
			const FVector Where = Character->GetActorLocation();
			EXPECT_NEAR(Where.X, Spawn.X, 1.0) << "zone " << Zone;
			EXPECT_NEAR(Where.Y, Spawn.Y, 1.0) << "zone " << Zone;
			// The capsule stands within a step of the standing point, not below it.
			EXPECT_TRUE(Where.Z <= Spawn.Z + 1.0 && Where.Z >= Spawn.Z - 45.0)
				<< "zone " << Zone << ": " << Where.ToString() << " for " << Spawn.ToString();
		}
		EXPECT_EQ(int32(Own->GetCharacterMovement()->MovementMode), int32(MOVE_Walking)) << "zone " << Zone;
	}
}

TEST(PlayerCharacterNet, ATicketMustBeTheOneThatKeyedTheConnection)
{
	FZoneWorlds Worlds(false, true);
	Worlds.AddPendingJoin(TicketA, 42);
	auto PreLogin = [&](const std::string& Options)
	{
		std::string Error = "no answer";
		Worlds.GameMode()->PreLoginAsync(
			Options, "loopback:1", std::string(), [&Error](const std::string& Answer) { Error = Answer; });
		return Error;
	};
	EXPECT_EQ(PreLogin("?JoinTicket=" + TicketA + "?EncryptionToken=" + TicketB), "A valid join ticket is required.");
	EXPECT_EQ(PreLogin("?JoinTicket=" + TicketA + "?EncryptionToken=" + TicketA), "");
	std::string Error;
	EXPECT_EQ(Worlds.GameMode()->Login(nullptr, ROLE_AutonomousProxy, std::string(),
				  "?JoinTicket=" + TicketA + "?EncryptionToken=" + TicketB, std::string(), Error),
		nullptr);
	EXPECT_EQ(Error, "A valid join ticket is required.");
	// The refused claim leaves the ticket for the player it belongs to.
	EXPECT_EQ(Worlds.ServerInstance->PendingJoins.size(), 1u);
}

TEST(PlayerCharacter, AwardsLevelUpsAndRegeneratesOnTheServer)
{
	if (!GEngine)
	{
		CreateEngineObject();
	}
	UGameInstance* Instance =
		NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
	Instance->InitializeStandalone(FName("Zone"));
	UWorld* World = Instance->GetWorld();
	AVormekCharacter* Character = World->SpawnActor<AVormekCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
	ASSERT_TRUE(Character);
	Character->DispatchBeginPlay();
	EXPECT_EQ(Character->Vitals.MaxHealth, 200);
	EXPECT_EQ(Character->Tp.MaxHealth, 5 + 36 + 40);

	// Nothing for the dead; Rupiah and prana for the living.
	Character->Vitals.Health = 0;
	Character->GrantPranaAndRupiah(10, 50);
	EXPECT_EQ(Character->Gold, 0);
	Character->Vitals.Health = 100;
	Character->GrantPranaAndRupiah(0, 50);
	EXPECT_EQ(Character->Gold, 50);

	// 262 prana: level 3 with nothing carried, 5 points a level, both pools refilled at the new level.
	if (FVormekLevelTable::Get().Prana.size() >= 2)
	{
		Character->Vitals.Health = 1;
		Character->GrantPranaAndRupiah(262, 0);
		EXPECT_EQ(Character->Level, 3);
		EXPECT_EQ(Character->Prana, 0);
		EXPECT_EQ(Character->Attributes.FreePoints, 10);
		EXPECT_EQ(Character->Vitals.Health, 94 + 30 + 96);
		EXPECT_EQ(Character->Tp.Health, Character->Tp.MaxHealth);
		Character->Level = 1;
		Character->Attributes.FreePoints = 0;
		SetFullVitals(Character->Vitals, 200);
		SetFullVitals(Character->Tp, 81);
		Character->Vitals.Health = 100;
	}

	// Regeneration waits 8 s after a hit; then 3 % of life; TP at 1 % while not rested.
	Character->Tp.Health = 10;
	Character->LastHitTakenAt = World->GetTimeSeconds();
	Character->TickRegeneration();
	EXPECT_EQ(Character->Vitals.Health, 100);
	EXPECT_EQ(Character->Tp.Health, 11);
	Character->LastHitTakenAt = World->GetTimeSeconds() - 8.0;
	Character->TickRegeneration();
	EXPECT_EQ(Character->Vitals.Health, 106);
	EXPECT_EQ(Character->Tp.Health, 14);

	// A slowed Rakshasa walks at 2 of 4 steps, a Naga at 3 of 5; never below one step.
	const struct
	{
		int32 ClassId;
		int32 Units;
		float Speed;
	} Cases[] = {{5, 2, 110.0f}, {0, 2, 132.0f}, {0, 9, 44.0f}};
	Character->bWalking = true;
	for (const auto& Case : Cases)
	{
		Character->ClassId = Case.ClassId;
		Character->SlowUnits = Case.Units;
		Character->SlowEndsAt = World->GetTimeSeconds() + 10.0;
		Character->UpdateMovementSpeed();
		EXPECT_FLOAT_EQ(Character->GetCharacterMovement()->MaxWalkSpeed, Case.Speed) << Case.ClassId;
	}
	EXPECT_EQ(Character->GetDisplayName(), "Naga");
	Character->ClassId = 9;
	EXPECT_EQ(Character->GetDisplayName(), "Jogador");
	EXPECT_EQ(GetServerWorldSeconds(nullptr), 0.0);

	Instance->Shutdown();
	Instance->RemoveFromRoot();
	Instance->MarkAsGarbage();
	CollectGarbage();
}

TEST(VormekGameInstance, FailuresBecomeOnePendingTextForTheFrontEnd)
{
	if (!GEngine)
	{
		CreateEngineObject();
	}
	auto Make = [](bool bDedicated)
	{
		UVormekGameInstance* Instance = Cast<UVormekGameInstance>(
			NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet));
		Instance->SetDedicatedServer(bDedicated);
		Instance->InitializeStandalone(FName("Entry"));
		return Instance;
	};
	UVormekGameInstance* Client = Make(false);
	UVormekGameInstance* Server = Make(true);
	const struct
	{
		ENetworkFailure::Type Failure;
		const char* Text;
	} Cases[] = {
		{ENetworkFailure::ConnectionLost, "A conexao com o servidor do jogo foi encerrada."},
		{ENetworkFailure::NetGuidMismatch, "A conexao com o servidor do jogo foi encerrada."},
		{ENetworkFailure::ConnectionTimeout, "O servidor do jogo nao respondeu. Tente de novo em instantes."},
		{ENetworkFailure::PendingConnectionFailure, "O servidor do jogo nao respondeu. Tente de novo em instantes."},
		{ENetworkFailure::NetChecksumMismatch,
			"Este cliente e de uma versao diferente da do servidor. Atualize o jogo."},
		{ENetworkFailure::OutdatedClient, "Este cliente e de uma versao diferente da do servidor. Atualize o jogo."},
	};
	for (const auto& Case : Cases)
	{
		GEngine->BroadcastNetworkFailure(nullptr, nullptr, Case.Failure, "engine text");
		EXPECT_EQ(Client->PendingFailureText, Case.Text) << int32(Case.Failure);
	}
	// Another instance's world is not this instance's failure; a server binds no handler.
	Client->PendingFailureText.clear();
	GEngine->BroadcastNetworkFailure(Server->GetWorld(), nullptr, ENetworkFailure::ConnectionLost, "");
	EXPECT_TRUE(Client->PendingFailureText.empty());
	EXPECT_TRUE(Server->PendingFailureText.empty());

	GEngine->BroadcastTravelFailure(nullptr, ETravelFailure::InvalidURL, "");
	EXPECT_EQ(Client->TakePendingFailureText(), "Nao foi possivel entrar no servidor do jogo. Tente de novo.");
	EXPECT_EQ(Client->TakePendingFailureText(), "");

	// A failure that the front end on screen shows is not shown again by a later one; a text still
	// pending is dropped once the client reaches a game server.
	UWorld* Entry = Client->GetWorld();
	Entry->BeginPlay();
	APlayerController* FrontEndController = Entry->SpawnActor<APlayerController>();
	FrontEndController->ClientSetHUD(AVormekHUD::StaticClass());
	AVormekHUD* Hud = Cast<AVormekHUD>(FrontEndController->GetHUD());
	ASSERT_NE(Hud, nullptr);
	Hud->FrontEnd.bFrontEndStarted = true;
	GEngine->BroadcastNetworkFailure(Entry, nullptr, ENetworkFailure::PendingConnectionFailure, "");
	EXPECT_EQ(Hud->FrontEnd.StatusText, "O servidor do jogo nao respondeu. Tente de novo em instantes.");
	EXPECT_TRUE(Client->PendingFailureText.empty());
	FrontEndController->Destroy();
	Client->PendingFailureText = "A conexao com o servidor do jogo foi encerrada.";
	Entry->SetNetMode(NM_Client);
	AVormekPlayerController* Joined = Entry->SpawnActorDeferred<AVormekPlayerController>(
		AVormekPlayerController::StaticClass(), FTransform::Identity);
	Joined->SetIsLocalPlayerController(true);
	Joined->FinishSpawning(FTransform::Identity);
	EXPECT_TRUE(Client->PendingFailureText.empty());
	Joined->Destroy();
	Entry->SetNetMode(NM_Standalone);

	// After shut-down nothing reaches it.
	Client->Shutdown();
	GEngine->BroadcastTravelFailure(nullptr, ETravelFailure::InvalidURL, "");
	EXPECT_TRUE(Client->PendingFailureText.empty());
	for (UVormekGameInstance* Instance : {Client, Server})
	{
		if (Instance == Server)
		{
			Instance->Shutdown();
		}
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
	}
	CollectGarbage();
}

TEST(PlayerCharacter, OnlyAReadyCharacterIsSavedAndTheFinalSaveIsMadeOnce)
{
	UTestCharacterPersistence::Enabled() = true;
	UGameInstance* Instance =
		NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
	Instance->InitializeStandalone(FName("Zone"));
	UTestCharacterPersistence* Persistence = Instance->GetSubsystem<UTestCharacterPersistence>();
	ASSERT_TRUE(Persistence);
	AVormekCharacter* Character =
		Instance->GetWorld()->SpawnActor<AVormekCharacter>(FVector::ZeroVector, FRotator::ZeroRotator);
	ASSERT_TRUE(Character);

	// Anonymous, then restoring: nothing to save.
	Character->RequestCharacterSave();
	ASSERT_TRUE(Character->BeginCharacterRestore(77));
	EXPECT_FALSE(Character->BeginCharacterRestore(77));
	EXPECT_TRUE(Character->IsHidden());
	Character->RequestCharacterSave();
	EXPECT_TRUE(Persistence->Saves.empty());

	// Ready: saved; the final save once, nothing after it, and no restore either.
	Character->bStateReady = true;
	Character->RequestCharacterSave();
	Character->RequestFinalSave();
	Character->RequestFinalSave();
	Character->RequestCharacterSave();
	EXPECT_EQ(Persistence->Saves, (std::vector<int64>{77, 77}));
	Character->Destroy();
	EXPECT_EQ(Persistence->Saves.size(), 2u);

	UTestCharacterPersistence::Enabled() = false;
	Instance->Shutdown();
	Instance->RemoveFromRoot();
	Instance->MarkAsGarbage();
	CollectGarbage();
}
