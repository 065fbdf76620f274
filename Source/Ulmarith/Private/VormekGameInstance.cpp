/*
 * Keeps the state that has to outlive a single world: the text of the last failed entry and the
 * credentials for joining. Init applies the saved graphics preset and, except on a dedicated
 * server, subscribes to the engine's network and travel failures; Shutdown drops those
 * subscriptions before the base class closes. Each failure handler stores a text and shows it at
 * once, and the text stays stored until TakePendingFailureText empties it.
 */
#include "VormekGameInstance.h"

#include "Core/CommandLine.h"
#include "Core/Config.h"
#include "Core/Console.h"
#include "Core/DateTime.h"
#include "GameFramework/World.h"

void UVormekGameInstance::Init()
{
	Super::Init();
	ApplyStartupGraphicsPreset(ReadSavedGraphicsPreset());
	if (!GEngine || IsDedicatedServerInstance())
	{
		return;
	}
	GEngine->OnNetworkFailure().AddUObject(this, &UVormekGameInstance::HandleNetworkFailure);
	GEngine->OnTravelFailure().AddUObject(this, &UVormekGameInstance::HandleTravelFailure);
}

void UVormekGameInstance::Shutdown()
{
	if (GEngine)
	{
		GEngine->OnNetworkFailure().RemoveAll(this);
		GEngine->OnTravelFailure().RemoveAll(this);
	}
	Super::Shutdown();
}

uint8 UVormekGameInstance::ReadSavedGraphicsPreset()
{
	int32 Preset = 1;
	// The unsigned cast folds both bounds into one test: -1 becomes 4294967295 and is refused just
	// as 3 is. A missing config, a missing key and a bad value all end at 1.
	if (!GConfig || !GConfig->GetInt("Vormek.Graphics", "Preset", Preset, GGameUserSettingsIni) || uint32(Preset) > 2u)
	{
		Preset = 1;
	}
	return uint8(Preset);
}

void UVormekGameInstance::HandleNetworkFailure(
	UWorld* World, UNetDriver* /*NetDriver*/, ENetworkFailure::Type Failure, const std::string& /*ErrorString*/)
{
	// A null world passes this filter, so a failure that comes without a world is still reported.
	if (World && World->GetGameInstance() != this)
	{
		return;
	}
	switch (Failure)
	{
		case ENetworkFailure::ConnectionTimeout:
		case ENetworkFailure::PendingConnectionFailure:
			PendingFailureText = "O servidor do jogo nao respondeu. Tente de novo em instantes.";
			break;
		case ENetworkFailure::OutdatedClient:
		case ENetworkFailure::OutdatedServer:
		case ENetworkFailure::NetChecksumMismatch:
			PendingFailureText = "Este cliente e de uma versao diferente da do servidor. Atualize o jogo.";
			break;
		default:
			PendingFailureText = "A conexao com o servidor do jogo foi encerrada.";
			break;
	}
	ReportEntryFailure(World);
}

void UVormekGameInstance::HandleTravelFailure(
	UWorld* World, ETravelFailure::Type /*Failure*/, const std::string& /*ErrorString*/)
{
	if (World && World->GetGameInstance() != this)
	{
		return;
	}
	PendingFailureText = "Nao foi possivel entrar no servidor do jogo. Tente de novo.";
	ReportEntryFailure(World);
}

void UVormekGameInstance::ReportEntryFailure(UWorld* World)
{
	ShowEntryFailure(World ? World : GetWorld(), PendingFailureText);
}

std::string UVormekGameInstance::TakePendingFailureText()
{
	std::string Text = std::move(PendingFailureText);
	// A moved-from string has an unspecified value, so this clear is what makes a second call
	// return an empty text.
	PendingFailureText.clear();
	return Text;
}

void UVormekGameInstance::SetJoinCredentials(
	const std::string& Ticket, const std::string& AccessToken, const std::string& ApiBaseUrl)
{
	PendingJoinTicket = Ticket;
	PendingAccessToken = AccessToken;
	AccountAccessToken = AccessToken;
	PendingApiBaseUrl = ApiBaseUrl;
	AccountApiBaseUrl = ApiBaseUrl;
}

void UVormekGameInstance::PruneExpiredPendingJoins()
{
	VormekJoinTicket::PruneExpiredPendingJoins(PendingJoins, FPlatformTime::Seconds());
}

bool IsIntroFlowActive()
{
	IConsoleVariable* IntroFlow = IConsoleManager::Get().FindConsoleVariable("vormek.IntroFlow");
	// An unregistered variable counts as on.
	const bool bFlowOn = !IntroFlow || IntroFlow->GetInt() != 0;
	return bFlowOn && !FParse::Param(FCommandLine::Get(), "VormekOfflineWorld");
}
