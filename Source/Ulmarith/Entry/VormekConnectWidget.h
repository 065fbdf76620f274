#pragma once

// The older connect panel, shown instead of the canvas front end when the intro flow is off: the
// zone server's address, account and password, a Connect button and a status line. A press signs
// in, takes the account's first character, asks for its join ticket and travels with it; with
// account and password both empty it travels to the address at once, without a ticket.

#include "Core/CoreTypes.h"
#include "Http/IHttpRequest.h"
#include "Slate/UserWidget.h"

#include <memory>
#include <string>

class UEditableTextBox;
class UTextBlock;

namespace VormekConnectWidget
{
// Checks a typed "host:port" (blanks around it trimmed): a DNS name or an IPv4 address and a port
// from 1 to 65535. On true OutEndpoint is the host as typed, ":" and the port's value (leading zeros
// dropped) and OutError is empty; on false OutError holds the English reason for the status line
// and OutEndpoint is untouched.
bool ValidateServerEndpoint(const std::string& Input, std::string& OutEndpoint, std::string& OutError);
} // namespace VormekConnectWidget

class UVormekConnectWidget : public UUserWidget
{
	DECLARE_CLASS(UVormekConnectWidget, UUserWidget)

public:
	void HandleConnectClicked();
	void RequestJoinTicket(int64 CharacterId);
	void OnConnectLoginResponse(FHttpResponsePtr Response, bool bConnectedSuccessfully);
	void OnConnectJoinTicketResponse(FHttpResponsePtr Response, bool bConnectedSuccessfully);
	void SetStatus(const std::string& Text);
	// A failed connection or travel of this panel's attempt: ready for another press.
	void FinishConnectAttempt(const std::string& Text);

	UEditableTextBox* ServerEndpoint = nullptr;
	UEditableTextBox* AccountUsername = nullptr;
	UEditableTextBox* AccountPassword = nullptr;
	UTextBlock* ConnectionStatus = nullptr;
	std::string Endpoint;
	// Kept in memory only.
	std::string AccessToken;
	// Set from the sign-in until the travel leaves the map (or fails): a second press cannot
	// replace the ticket whose key the first connection is fetching.
	bool bRequestInFlight = false;

protected:
	void NativeOnInitialized() override;

private:
	std::shared_ptr<UVormekConnectWidget*> Lifetime = std::make_shared<UVormekConnectWidget*>(this);
};
