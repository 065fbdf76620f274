/*
 * Builds a sign-in panel in code and carries one connection attempt from the button press to the
 * travel. HandleConnectClicked checks the typed endpoint, then either travels at once or posts the
 * login; the login answer leads to RequestJoinTicket, and the ticket answer to the travel.
 * Endpoint and AccessToken hold what the later steps need from the earlier ones. bRequestInFlight
 * spans the chain: a response handler clears it on entry, and the next step sets it again.
 * Failures end in a status text that leaves the panel ready for another press.
 */
#include "Entry/VormekConnectWidget.h"

#include "Backend/VormekJoinTicket.h"
#include "Entry/VormekAccountApi.h"
#include "Framework/VormekGameInstance.h"
#include "Framework/VormekPlayerController.h"

#include "Core/CoreTypes.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Str.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Http/HttpModule.h"
#include "Slate/Components.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <vector>

namespace
{
constexpr size_t MaxHostLength = 253;
constexpr size_t MaxLabelLength = 63;
constexpr int32 MaxPort = 65535;
const char* const LabelError = "Enter a valid DNS host name or IPv4 address.";

// Also true for empty text, so callers must rule that out first, as the checks on the port and the
// labels do.
bool IsAllDigits(const std::string& Text)
{
	return std::all_of(Text.begin(), Text.end(), Str::IsDigit);
}
} // namespace

namespace VormekConnectWidget
{
// The checks run from coarse to fine: the colon, the host's length and characters, its labels, the
// IPv4 form, then the port. The first failure sets its own message, and later steps rely on what
// earlier ones have ruled out.
bool ValidateServerEndpoint(const std::string& Input, std::string& OutEndpoint, std::string& OutError)
{
	const std::string Trimmed = Str::Trim(Input);
	std::string Host, Port;
	// Exactly one colon may remain valid: an extra one left in Port is refused here, and one left
	// in Host fails the character rule below.
	if (!Str::Split(Trimmed, ":", Host, Port) || Host.empty() || Port.empty() || Port.find(':') != std::string::npos)
	{
		OutError = "Enter a host and port, for example 127.0.0.1:7777.";
		return false;
	}
	// Hosts that pass hold only ASCII, so bytes count as UTF-16 units; a longer non-ASCII host
	// fails here or at the character rule below, with the same result.
	if (size_t(Str::Len16(Host)) > MaxHostLength)
	{
		OutError = "The server host name is too long.";
		return false;
	}
	if (!std::all_of(Host.begin(), Host.end(), [](char C) { return Str::IsAlnum(C) || C == '-' || C == '.'; }))
	{
		OutError = "The server host may contain only letters, numbers, dots, and hyphens.";
		return false;
	}

	const std::vector<std::string> Labels = Str::ParseIntoArray(Host, ".", false);
	if (Labels.empty())
	{
		OutError = "Enter a valid server host name.";
		return false;
	}
	for (const std::string& Label : Labels)
	{
		// The empty test comes first because front() and back() need at least one character. It
		// refuses a doubled dot, as in "a..b".
		if (Label.empty() || Label.size() > MaxLabelLength || Label.front() == '-' || Label.back() == '-')
		{
			OutError = LabelError;
			return false;
		}
	}
	if (std::all_of(Host.begin(), Host.end(), [](char C) { return Str::IsDigit(C) || C == '.'; }))
	{
		const bool bFourParts = Labels.size() == 4;
		const bool bValid = bFourParts &&
			std::all_of(Labels.begin(), Labels.end(),
				[](const std::string& Label)
				{ return Label.size() <= 3 && IsAllDigits(Label) && Str::Atoi(Label) <= 255; });
		if (!bValid)
		{
			OutError = bFourParts ? "Enter a valid IPv4 address." : LabelError;
			return false;
		}
	}

	int32 PortValue = 0;
	bool bPortValid = IsAllDigits(Port);
	// Stops at the first value above 65535, so the int32 cannot overflow however long the text is:
	// the largest value formed is 65535 * 10 + 9. "70000" fails at its last digit, and "007777"
	// gives 7777.
	for (size_t Index = 0; bPortValid && Index < Port.size(); ++Index)
	{
		PortValue = PortValue * 10 + (Port[Index] - '0');
		bPortValid = PortValue <= MaxPort;
	}
	if (!bPortValid || PortValue < 1)
	{
		OutError = "The server port must be a number from 1 to 65535.";
		return false;
	}

	// Written from the parsed value, not the typed text, so leading zeros in the port are gone.
	OutEndpoint = Printf("%s:%d", Host, PortValue);
	OutError.clear();
	return true;
}
} // namespace VormekConnectWidget

namespace
{
const char* const UnavailableText = "Connection is unavailable in this player context.";
const char* const NoTicketText = "Could not obtain a join ticket.";

// Null stands for both a missing response and content that does not parse, so callers need a
// single test.
std::shared_ptr<FJsonObject> ReadObject(const FHttpResponsePtr& Response)
{
	std::shared_ptr<FJsonObject> Object;
	if (!Response || !FJsonSerializer::Deserialize(Response->GetContentAsString(), Object))
	{
		return nullptr;
	}
	return Object;
}
} // namespace

// Creates the controls, checks them, lays them out, and only then fills the member pointers. After
// an early return those pointers are still null, which is why SetStatus and HandleConnectClicked
// test them.
void UVormekConnectWidget::NativeOnInitialized()
{
	UUserWidget::NativeOnInitialized();
	if (!WidgetTree)
	{
		UE_LOG(LogTemp, Error, "Cannot construct connection panel: widget tree is unavailable.");
		return;
	}
	UCanvasPanel* Canvas =
		WidgetTree->ConstructWidget<UCanvasPanel>(UCanvasPanel::StaticClass(), FName("ConnectionCanvas"));
	UBorder* Panel = WidgetTree->ConstructWidget<UBorder>(UBorder::StaticClass(), FName("ConnectionPanel"));
	UVerticalBox* Layout =
		WidgetTree->ConstructWidget<UVerticalBox>(UVerticalBox::StaticClass(), FName("ConnectionLayout"));
	UTextBlock* Title = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("ConnectionTitle"));
	UTextBlock* Description =
		WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("ConnectionDescription"));
	UEditableTextBox* Account =
		WidgetTree->ConstructWidget<UEditableTextBox>(UEditableTextBox::StaticClass(), FName("AccountUsername"));
	UEditableTextBox* Password =
		WidgetTree->ConstructWidget<UEditableTextBox>(UEditableTextBox::StaticClass(), FName("AccountPassword"));
	UHorizontalBox* Row =
		WidgetTree->ConstructWidget<UHorizontalBox>(UHorizontalBox::StaticClass(), FName("EndpointRow"));
	UEditableTextBox* Address =
		WidgetTree->ConstructWidget<UEditableTextBox>(UEditableTextBox::StaticClass(), FName("ServerEndpoint"));
	UButton* Button = WidgetTree->ConstructWidget<UButton>(UButton::StaticClass(), FName("ConnectButton"));
	UTextBlock* Label = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("ConnectLabel"));
	UTextBlock* Status = WidgetTree->ConstructWidget<UTextBlock>(UTextBlock::StaticClass(), FName("ConnectionStatus"));
	// Checked together before anything is attached, so a missing control leaves the tree without a
	// root instead of with half a panel.
	if (!Canvas || !Panel || !Layout || !Title || !Description || !Account || !Password || !Row || !Address ||
		!Button || !Label || !Status)
	{
		UE_LOG(LogTemp, Error, "Cannot construct connection panel: a required UMG control is unavailable.");
		return;
	}
	WidgetTree->RootWidget = Canvas;
	UCanvasPanelSlot* PanelSlot = Canvas->AddChildToCanvas(Panel);
	// Anchor and alignment are both one half, which puts the panel's centre on the canvas centre:
	// at 560 by 320 it reaches 280 units to each side and 160 up and down.
	PanelSlot->SetAnchors(FAnchors(0.5f));
	PanelSlot->SetAlignment(FVector2D(0.5, 0.5));
	PanelSlot->SetPosition(FVector2D(0.0, 0.0));
	PanelSlot->SetSize(FVector2D(560.0, 320.0));
	Panel->SetBrushColor(FLinearColor(0.025f, 0.035f, 0.055f, 0.94f));
	Panel->SetPadding(FMargin(24.0f));
	Panel->SetContent(Layout);
	Layout->AddChildToVerticalBox(Title);
	Layout->AddChildToVerticalBox(Description);
	Layout->AddChildToVerticalBox(Account);
	Layout->AddChildToVerticalBox(Password);
	Layout->AddChildToVerticalBox(Row);
	Layout->AddChildToVerticalBox(Status);
	Title->SetText("Game server");
	Description->SetText("Sign in to connect.");
	Account->SetHintText("Account");
	Password->SetHintText("Password");
	Password->SetIsPassword(true);
	UHorizontalBoxSlot* AddressSlot = Row->AddChildToHorizontalBox(Address);
	// The address box fills the width that the button leaves over.
	AddressSlot->SetSize(FSlateChildSize(ESlateSizeRule::Fill, 1.0f));
	AddressSlot->SetPadding(FMargin(0.0f, 8.0f, 8.0f, 8.0f));
	Address->SetText(VormekAccountApi::DefaultZoneServerEndpoint);
	Address->SetHintText("host:port");
	Row->AddChildToHorizontalBox(Button)->SetPadding(FMargin(8.0f));
	Button->SetContent(Label);
	Label->SetText("Connect");
	Button->OnClicked.AddUObject(this, &UVormekConnectWidget::HandleConnectClicked);
	ServerEndpoint = Address;
	AccountUsername = Account;
	AccountPassword = Password;
	ConnectionStatus = Status;
	// Must follow the assignment of ConnectionStatus, since SetStatus does nothing while that
	// pointer is null.
	SetStatus(std::string());
	UE_LOG(LogTemp, Display, "Server connection panel constructed.");
}

void UVormekConnectWidget::SetStatus(const std::string& Text)
{
	if (ConnectionStatus)
	{
		ConnectionStatus->SetText(Text);
	}
}

void UVormekConnectWidget::FinishConnectAttempt(const std::string& Text)
{
	bRequestInFlight = false;
	SetStatus(Text);
}

// Runs on the game's button event and decides between three outcomes: a status text for bad input,
// a direct travel without sign-in, or the login request that starts the chain of callbacks.
void UVormekConnectWidget::HandleConnectClicked()
{
	if (!ServerEndpoint)
	{
		UE_LOG(LogTemp, Error, "Cannot connect: endpoint input is unavailable.");
		return;
	}
	std::string Checked;
	std::string Error;
	if (!VormekConnectWidget::ValidateServerEndpoint(ServerEndpoint->GetText(), Checked, Error))
	{
		SetStatus(Error);
		return;
	}
	APlayerController* Controller = GetOwningPlayer();
	if (!Controller)
	{
		UE_LOG(LogTemp, Error, "Cannot connect: owning player controller is unavailable.");
		SetStatus(UnavailableText);
		return;
	}
	// Must stand before Endpoint is written below: the ticket answer travels to Endpoint, so a
	// press during a running attempt would otherwise redirect it.
	if (bRequestInFlight)
	{
		return;
	}
	// Blanks around the account name are dropped, but the password is taken exactly as typed
	// because blanks may belong to it.
	const std::string Account = AccountUsername ? Str::Trim(AccountUsername->GetText()) : std::string();
	const std::string Password = AccountPassword ? AccountPassword->GetText() : std::string();
	Endpoint = Checked;
	if (Account.empty() && Password.empty())
	{
		SetStatus("Connecting...");
		// Stays set after this call; a failed travel has to come back through FinishConnectAttempt
		// before another press is accepted.
		bRequestInFlight = true;
		Controller->ClientTravel(Endpoint, ETravelType::TRAVEL_Absolute);
		return;
	}
	// Reached with at least one field filled, so an empty one here means half a sign-in. Lengths
	// are counted in UTF-16 units, not bytes.
	if (Account.empty() || Password.empty() || Str::Len16(Account) > 64 || Str::Len16(Password) > 256)
	{
		SetStatus("Enter your account and password.");
		return;
	}
	// As for every service: https to any host, plain http only to this machine.
	const std::string BaseUrl = GetApiBaseUrl();
	// Checked before the body is built, so a refused address sends nothing and leaves the typed
	// password in its box.
	if (!IsSecureOrLoopbackUrl(BaseUrl))
	{
		SetStatus("The login service must use HTTPS.");
		return;
	}
	FJsonObject Body;
	Body.SetStringField("username", Account);
	Body.SetStringField("password", Password);
	// Body already has the password, so the box can be emptied before sending. After a failed
	// login it has to be typed again.
	if (AccountPassword)
	{
		AccountPassword->SetText(std::string());
	}
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb("POST");
	Request->SetURL(BaseUrl + "/public/v1/auth/login");
	Request->SetHeader("Content-Type", "application/json");
	Request->SetContentAsString(FJsonSerializer::Serialize(Body));
	Request->SetTimeout(VormekAccountApi::RequestTimeoutSeconds);
	Request->SetMaxResponseBytes(VormekAccountApi::MaxAnswerBytes);
	// Lifetime belongs to the widget, so lock() yields nothing once the widget is destroyed and a
	// late answer is dropped. Capturing this directly would leave the lambda with a dangling
	// pointer.
	const std::weak_ptr<UVormekConnectWidget*> Weak = Lifetime;
	Request->OnProcessRequestComplete().BindLambda(
		[Weak](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
		{
			if (const auto Panel = Weak.lock())
			{
				(*Panel)->OnConnectLoginResponse(std::move(Response), bConnected);
			}
		});
	// Set before ProcessRequest: were the completion to run inside that call, setting the flag
	// afterwards would undo the handler's change and block the button.
	bRequestInFlight = true;
	SetStatus("Signing in...");
	if (!Request->ProcessRequest())
	{
		bRequestInFlight = false;
		SetStatus("Login service unavailable.");
	}
}

void UVormekConnectWidget::OnConnectLoginResponse(FHttpResponsePtr Response, bool bConnectedSuccessfully)
{
	// Cleared first so that each early return below leaves the button usable. On success
	// RequestJoinTicket sets it again within the same call.
	bRequestInFlight = false;
	if (!bConnectedSuccessfully || !Response)
	{
		SetStatus("Login service unavailable.");
		return;
	}
	if (Response->GetResponseCode() == 401)
	{
		SetStatus("Invalid account or password.");
		return;
	}
	// Only a 200 answer is parsed; other codes, apart from the 401 handled above, give null and
	// end as a failed login.
	const std::shared_ptr<FJsonObject> Answer = Response->GetResponseCode() == 200 ? ReadObject(Response) : nullptr;
	std::string Token;
	const FJsonValueArray* Characters = nullptr;
	if (!Answer || !Answer->TryGetStringField("accessToken", Token) || Token.empty() ||
		!Answer->TryGetArrayField("characters", Characters) || !Characters)
	{
		SetStatus("Login failed.");
		return;
	}
	if (Characters->empty())
	{
		SetStatus("This account has no characters.");
		return;
	}
	// The first entry in the answer's order is used; the panel offers no choice. A null element is
	// caught here before AsObject is called on it.
	const std::shared_ptr<FJsonObject> First = (*Characters)[0] ? (*Characters)[0]->AsObject() : nullptr;
	double Id = 0.0;
	// Written as a negated comparison so that NaN, for which Id >= 1.0 is false, is refused as
	// well.
	if (!First || !First->TryGetNumberField("characterId", Id) || !(Id >= 1.0))
	{
		SetStatus("Login failed.");
		return;
	}
	// Stored before the next call because RequestJoinTicket puts AccessToken in its Authorization
	// header.
	AccessToken = std::move(Token);
	RequestJoinTicket(int64(Id));
}

// Second request of the chain, sent with no body: the character is named in the path and the
// account by the bearer token. It expects AccessToken to be set and reports a request that cannot
// start like a refused ticket.
void UVormekConnectWidget::RequestJoinTicket(int64 CharacterId)
{
	FHttpRequestRef Request = FHttpModule::Get().CreateRequest();
	Request->SetVerb("POST");
	Request->SetURL(Printf("%s/public/v1/characters/%lld/join-ticket", GetApiBaseUrl(), CharacterId));
	Request->SetHeader("Authorization", "Bearer " + AccessToken);
	Request->SetTimeout(VormekAccountApi::RequestTimeoutSeconds);
	Request->SetMaxResponseBytes(VormekAccountApi::MaxAnswerBytes);
	const std::weak_ptr<UVormekConnectWidget*> Weak = Lifetime;
	Request->OnProcessRequestComplete().BindLambda(
		[Weak](FHttpRequestPtr, FHttpResponsePtr Response, bool bConnected)
		{
			if (const auto Panel = Weak.lock())
			{
				(*Panel)->OnConnectJoinTicketResponse(std::move(Response), bConnected);
			}
		});
	bRequestInFlight = true;
	if (!Request->ProcessRequest())
	{
		bRequestInFlight = false;
		SetStatus(NoTicketText);
	}
}

void UVormekConnectWidget::OnConnectJoinTicketResponse(FHttpResponsePtr Response, bool bConnectedSuccessfully)
{
	bRequestInFlight = false;
	const std::shared_ptr<FJsonObject> Answer =
		bConnectedSuccessfully && Response && Response->GetResponseCode() == 200 ? ReadObject(Response) : nullptr;
	std::string Ticket;
	// The ticket rides in the travel URL's options: any other form could add options of its own.
	if (!Answer || !Answer->TryGetStringField("ticket", Ticket) || !IsValidJoinTicket(Ticket))
	{
		SetStatus(NoTicketText);
		return;
	}
	APlayerController* Controller = GetOwningPlayer();
	if (!Controller)
	{
		SetStatus(UnavailableText);
		return;
	}
	SetStatus("Connecting...");
	// The credentials go to the game instance before the travel, since the instance outlives the
	// map and this panel does not. With no world or an instance of another class this step is
	// skipped and the travel still starts.
	if (UVormekGameInstance* Instance =
			Controller->GetWorld() ? Cast<UVormekGameInstance>(Controller->GetWorld()->GetGameInstance()) : nullptr)
	{
		Instance->SetJoinCredentials(Ticket, AccessToken, GetApiBaseUrl());
	}
	// Busy until the travel leaves this map (the panel goes with it) or fails.
	bRequestInFlight = true;
	// Endpoint is the address checked at the press, so text edited in the box since then has no
	// effect.
	Controller->ClientTravel(VormekTravelUrl::MakeEntryUrl(Endpoint, Ticket), ETravelType::TRAVEL_Absolute);
}

// Passing the controller makes it the widget's owning player, which GetOwningPlayer returns when
// the panel travels.
UUserWidget* AVormekPlayerController::CreateConnectWidget()
{
	return CreateWidget<UVormekConnectWidget>(this);
}
