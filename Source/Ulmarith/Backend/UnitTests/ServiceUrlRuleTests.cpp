// Where the game's requests to its services may go: https to any host, plain http only to a host
// of this machine as parsed from the URL, nothing else; the GM service, which lives on the zone
// server's machine, plain http to a loopback host only. Every request trusts the certificate
// authorities of the one setting, and with that setting a real https service with its own
// certificate is reached.

#include "Backend/UnitTests/GmBridgeTestWorld.h"
#include "Backend/VormekPersistenceSubsystem.h"
#include "Entry/VormekAccountApi.h"
#include "Framework/VormekGameInstance.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/LogCapture.h"
#include "Http/FakeHttpTransport.h"
#include "Http/HttpModule.h"
#include "Http/TestServer/HttpTestServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
const char* const PersistenceToken = "url-rule-persistence-token-0123456789";
const char* const Ticket = "Tq7rTb3NcY8sHa2VkEu9DpLg5ZjRx4MfWn6CyBt1Aq0";

UVormekGameInstance* MakeZoneServerInstance()
{
	UVormekGameInstance* Instance = NewObject<UVormekGameInstance>();
	Instance->AddToRoot();
	Instance->InitializeStandalone(FName("ServiceUrlRuleWorld"));
	Instance->GetWorld()->SetNetMode(NM_DedicatedServer);
	return Instance;
}

void DropInstance(UGameInstance* Instance)
{
	Instance->Shutdown();
	Instance->RemoveFromRoot();
	Instance->MarkAsGarbage();
	CollectGarbage();
}
} // namespace

TEST(ServiceUrlRule, EveryServiceGoesOverHttpsOrToThisMachineAndTrustsTheOneAuthoritySetting)
{
	const std::string Authority = "/etc/vormek/operators-ca.pem";
	FPlatformMisc::SetEnvironmentVar(VormekServices::CertificateAuthorityVariable, Authority);
	const std::string SavedCommandLine = FCommandLine::Get();
	FScopedFakeHttpTransport Fake;
	UVormekGameInstance* Instance = nullptr;
	{
		FScopedLogCapture Log(ELogVerbosity::Error);
		Instance = MakeZoneServerInstance();
		// The file is not there: said at start, and the requests fail rather than go unchecked.
		ASSERT_EQ(Log.Messages().size(), 1u);
		EXPECT_EQ(Log.Messages()[0],
			"Vormek services: VORMEK_CA_BUNDLE names " + Authority +
				", which cannot be read: every https request will fail");
	}
	UVormekPersistenceSubsystem* Persistence = Instance->GetSubsystem<UVormekPersistenceSubsystem>();
	ASSERT_NE(Persistence, nullptr);
	FVormekAccountClient Account;
	Account.AccountText = "player";
	Account.PasswordText = "password";

	int64 LastCharacterId = 0;
	const auto SetPersistenceUrl = [](const std::string& Url)
	{
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::UrlVariable, Url);
	};
	struct FService
	{
		const char* Name;
		std::function<void(const std::string& Url)> Send;
	};
	const FService Services[] = {
		{"account API login",
			[&](const std::string& Url)
			{
				FCommandLine::Set("-VormekApiUrl=" + Url);
				Account.bLoginInFlight = false;
				Account.RequestLogin();
			}},
		{"account API key of the handshake",
			[&](const std::string& Url)
			{
				Instance->SetJoinCredentials(Ticket, "account-token", Url);
				Instance->ReceivedNetworkEncryptionAck([](const FEncryptionKeyResponse&) {});
			}},
		{"persistence API ticket consumption",
			[&](const std::string& Url)
			{
				SetPersistenceUrl(Url);
				// A ticket of its own each time: a hello with a ticket whose consumption is still in
				// flight waits for that answer instead of sending another.
				const std::string Fresh =
					std::string(Ticket).substr(0, 40) + Printf("%03lld", (long long)(++LastCharacterId % 1000));
				Instance->ReceivedNetworkEncryptionToken(Fresh, [](const FEncryptionKeyResponse&) {});
			}},
		{"persistence API character load",
			[&](const std::string& Url)
			{
				SetPersistenceUrl(Url);
				// A character of its own each time: the loads before stay unanswered in the queue.
				Persistence->LoadCharacter(++LastCharacterId, [](bool, const FVormekCharacterSaveRequest&) {});
			}},
		{"persistence API NPC placement",
			[&](const std::string& Url)
			{
				SetPersistenceUrl(Url);
				Persistence->FetchNpcPlacement([](bool, const VormekPersistence::FNpcPlacement&) {});
			}},
	};
	const struct
	{
		const char* Url;
		bool bSent;
		// The GM service's own rule: plain http to this machine only.
		bool bGmBridge;
	} Cases[] = {
		{"https://services.example.com:8443", true, false},
		{"HTTPS://services.example.com", true, false},
		{"https://127.0.0.1:8443", true, false},
		{"http://127.0.0.1:8081", true, true},
		{"http://127.5.6.7:8081", true, true},
		{"http://localhost:8081", true, true},
		{"http://[::1]:8081", true, true},
		{"http://services.example.com:8081", false, false},
		{"http://10.0.0.5:8081", false, false},
		{"http://127.0.0.1.example.com:8081", false, false},
		{"http://127.0.0.1:8081@example.com", false, false},
		{"ftp://127.0.0.1:8081", false, false},
	};
	for (const auto& Case : Cases)
	{
		// The GM world of the case before cleared the persistence settings on its way out.
		FPlatformMisc::SetEnvironmentVar(VormekPersistence::TokenVariable, PersistenceToken);
		for (const FService& Service : Services)
		{
			SCOPED_TRACE(std::string(Service.Name) + " at " + Case.Url);
			const int32 Before = Fake->Num();
			Service.Send(Case.Url);
			ASSERT_EQ(Fake->Num(), Before + (Case.bSent ? 1 : 0));
			if (Case.bSent)
			{
				EXPECT_EQ((*Fake)[Before].Url.rfind(Case.Url, 0), 0u) << (*Fake)[Before].Url;
				EXPECT_EQ((*Fake)[Before].CertificateAuthorityFile, Authority);
			}
		}
		GmBridgeTest::SetBridgeEnvironment(Case.Url, GmBridgeTest::Token);
		GmBridgeTest::FTestWorld Gm;
		ASSERT_NE(Gm.Bridge, nullptr);
		EXPECT_EQ(Gm.Bridge->IsEnabled(), Case.bGmBridge) << Case.Url;
	}

	FCommandLine::Set(SavedCommandLine);
	DropInstance(Instance);
	for (const char* Variable : {VormekServices::CertificateAuthorityVariable, VormekPersistence::TokenVariable,
			 VormekPersistence::UrlVariable})
	{
		FPlatformMisc::SetEnvironmentVar(Variable, "");
	}
	VormekServices::ApplyCertificateAuthoritySetting();
}

// An operator's own certificate authority, named by the setting, lets the client's login reach an
// https account service whose certificate it signed; without it the login fails with a TLS failure
// in the log, and nothing reaches the service.
TEST(ServiceCertificateAuthority, TheSettingLetsTheLoginReachAServiceWithItsOwnCertificate)
{
	FHttpTestServer Service;
	Service.SetHandler(
		[](const FHttpTestServer::FRequest&) {
			return FHttpTestServer::FResponse{200, R"({"accessToken":"ca-test-token","characters":[]})"};
		});
	ASSERT_TRUE(Service.Start(true));
	const std::filesystem::path Pem =
		std::filesystem::temp_directory_path() / ("vormek-ca-" + std::to_string(::getpid()) + ".pem");
	std::ofstream(Pem) << Service.GetCertificatePem();
	const std::string SavedCommandLine = FCommandLine::Get();
	FCommandLine::Set("-VormekApiUrl=" + Service.GetBaseUrl());

	const struct
	{
		std::string Setting;
		bool bSignedIn;
	} Cases[] = {{"", false}, {Pem.string(), true}};
	for (const auto& Case : Cases)
	{
		SCOPED_TRACE(Case.Setting);
		FPlatformMisc::SetEnvironmentVar(VormekServices::CertificateAuthorityVariable, Case.Setting);
		FScopedLogCapture Log;
		UVormekGameInstance* Instance = NewObject<UVormekGameInstance>();
		Instance->AddToRoot();
		Instance->InitializeStandalone(FName("ServiceAuthorityWorld"));
		FVormekAccountClient Account;
		Account.AccountText = "player";
		Account.PasswordText = "password";
		Account.RequestLogin();
		ASSERT_TRUE(Account.bLoginInFlight);
		for (int32 Frame = 0; Frame < 500 && Account.bLoginInFlight; ++Frame)
		{
			FHttpModule::Get().Tick(0.01f);
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		EXPECT_EQ(Account.bSignedIn, Case.bSignedIn) << Account.StatusText;
		bool bTlsFailureLogged = false;
		bool bAuthorityLogged = false;
		for (const std::string& Line : Log.Messages())
		{
			bTlsFailureLogged =
				bTlsFailureLogged || Line.rfind("Vormek account: login failed: no answer, TLS failure (", 0) == 0;
			bAuthorityLogged = bAuthorityLogged ||
				Line == "Vormek services: https requests trust the certificate authorities in " + Case.Setting;
		}
		EXPECT_EQ(bTlsFailureLogged, !Case.bSignedIn);
		EXPECT_EQ(bAuthorityLogged, !Case.Setting.empty());
		DropInstance(Instance);
	}
	EXPECT_EQ(Service.GetRequests().size(), 1u);

	FCommandLine::Set(SavedCommandLine);
	FPlatformMisc::SetEnvironmentVar(VormekServices::CertificateAuthorityVariable, "");
	VormekServices::ApplyCertificateAuthoritySetting();
	std::filesystem::remove(Pem);
}
