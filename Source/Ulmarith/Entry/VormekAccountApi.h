#pragma once

// The front end's client of the public account API: sign in, list, create and delete characters
// and ask for a join ticket, which ends the front end's work with a travel to the zone server.
//
//     POST   BASE/public/v1/auth/login               {"username", "password"} -> 200 {"accessToken", "characters"}
//     GET    BASE/public/v1/characters               -> 200 {"characters": [...]}
//     POST   BASE/public/v1/characters               {"name", "classId", "face", "hair", "chakras", "points"} -> 201
//     DELETE BASE/public/v1/characters/ID            -> 204
//     POST   BASE/public/v1/characters/ID/join-ticket -> 200 {"ticket"}
//
// Requests with a body send "Content-Type: application/json"; all but the login send the bearer
// token. Every request times out after 15 s and none is retried. Results are reported through the
// front-end state (the status line in Portuguese); a failure also logs its reason (the HTTP status,
// a refused connection, a TLS failure), and the password, the token and the ticket are never
// written anywhere but into the request.

#include "Entry/VormekCharacterSummary.h"
#include "Framework/VormekTypes.h"
#include "Hud/VormekHUDLayout.h"

#include "Core/CoreTypes.h"
#include "Http/IHttpRequest.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

// "VormekApiUrl=" of the command line, else the built-in https host; trimmed, one trailing "/"
// removed.
std::string GetApiBaseUrl();
// "VormekEndpoint=" of the command line ("host:port"), else the built-in address; trimmed.
std::string GetZoneServerEndpoint();

namespace VormekAccountApi
{
inline constexpr const char* DefaultApiBaseUrl = "https://127.0.0.1:8443";
inline constexpr const char* DefaultZoneServerEndpoint = "127.0.0.1:7777";
inline constexpr float RequestTimeoutSeconds = 15.0f;
// The largest answer body the account API may send (a character list of an account is well below).
inline constexpr uint64 MaxAnswerBytes = 1024 * 1024;
} // namespace VormekAccountApi

// What the account client needs of the front end around it (the HUD): the loading screen, the
// game instance's join credentials, the player controller's travel, the remembered account name
// and the intro hall. Each call does nothing where the piece it stands for is missing.
class IVormekAccountHost
{
public:
	virtual ~IVormekAccountHost() = default;

	// Writes the login preferences file (the account name only) after a successful login; false
	// when the file could not be written.
	virtual bool SaveLoginPreferences() { return true; }
	// The loading-screen subsystem's entry for this character (ticket stage), its connect stage
	// and its failure text.
	virtual void BeginLoadingForCharacter(const FVormekCharacterSummary& /*Summary*/) {}
	virtual void AdvanceLoadingToConnect() {}
	virtual void FailLoading(const std::string& /*Text*/) {}
	// Whether the HUD has an owning player controller to travel with.
	virtual bool HasOwningPlayerController() const { return false; }
	// Stores the pending join credentials (ticket, token and base URL for the key fetch, token and
	// base URL for later zone changes) and the chosen character's name in the game instance.
	virtual void SetJoinCredentials(const std::string& /*Ticket*/, const std::string& /*AccessToken*/,
		const std::string& /*ApiBaseUrl*/, const std::string& /*CharacterName*/)
	{
	}
	// Absolute, not seamless client travel of the owning player controller.
	virtual void ClientTravel(const std::string& /*Url*/) {}
	// The intro scene's focused pad becomes none after a delete.
	virtual void ClearIntroFocusedPad() {}
	// Signing out: the game instance forgets the account's token and API base URL too.
	virtual void ClearAccountCredentials() {}
};

// The account requests and the whole front-end state (screens, fields, carets, in-flight flags):
// the HUD owns one and draws and edits it; nothing else keeps a copy. Completions hold a weak
// reference and do nothing once the client is gone.
class FVormekAccountClient
{
public:
	explicit FVormekAccountClient(IVormekAccountHost* InHost = nullptr);
	FVormekAccountClient(const FVormekAccountClient&) = delete;
	FVormekAccountClient& operator=(const FVormekAccountClient&) = delete;

	void RequestLogin();
	void RefreshCharacterList();
	void RequestCreateCharacter();
	void RequestDeleteCharacter();
	void RequestJoinTicket();
	// Ends a join attempt from outside: clears bJoinInFlight and shows Status.
	void FinishJoinRequest(const std::string& Status);
	// Back to the login screen without the account: token, sign-in and the game instance's copies
	// are dropped.
	void SignOut();

	void SetSelectedCharacterIndex(int32 Index);
	// The selected entry's id, 0 when nothing is selected.
	int64 GetSelectedCharacterId() const;

	// The completions; a failure also logs its reason (the HTTP status, or why no answer came).
	void OnLoginResponse(const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnectedSuccessfully);
	void OnCharacterListResponse(
		int32 Serial, const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnectedSuccessfully);
	void OnCreateCharacterResponse(
		const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnectedSuccessfully);
	void OnDeleteCharacterResponse(int64 CharacterId, bool bOk, int32 Status);
	void OnJoinTicketResponse(const FHttpRequestPtr& Request, FHttpResponsePtr Response, bool bConnectedSuccessfully);

	IVormekAccountHost* Host = nullptr;

	// Bearer token of the signed-in account; never written to disk or to the log.
	std::string AccessToken;
	bool bSignedIn = false;
	std::vector<FVormekCharacterSummary> Characters;
	int32 SelectedIndex = -1;
	// Only grows; a list answer is applied only when it carries the current value.
	int32 ListRequestSerial = 0;
	bool bLoginInFlight = false;
	bool bListInFlight = false;
	bool bCreateInFlight = false;
	bool bDeleteInFlight = false;
	bool bJoinInFlight = false;
	bool bDeleteArmed = false;
	bool bInfoPanelOpen = false;
	std::string AccountText;
	std::string PasswordText;
	std::string NewCharacterName;
	// Text fields: 0 account, 1 password, 2 character name. Carets in UTF-16 units; the rectangles
	// in viewport pixels as drawn last frame.
	int32 FocusedField = 0;
	int32 AccountCaret = 0;
	int32 PasswordCaret = 0;
	int32 NewCharacterNameCaret = 0;
	uint16 PendingHighSurrogate = 0;
	std::array<FVormekHudRect, 3> TextFieldRects;
	int32 CreateClassId = 0;
	int32 CreateFace = 1;
	int32 CreateHair = 1;
	// Points the player added to Muscle, Nerve, Heart and Spirit.
	std::array<int32, 4> CreatePoints{};
	std::string StatusText;
	EVormekIntroScreen Screen = EVormekIntroScreen::Login;
	// QA visual preview: no request is made.
	bool bQaPreview = false;
	// One server and the list not forced: a login goes straight to character select.
	bool bSkipServerSelect = false;

	// The rest of the front end's screens.
	bool bFrontEndStarted = false;
	bool bAutoLoginUsed = false;
	bool bRememberId = false;
	int32 SelectedServer = 0;
	float CreateCameraYaw = 0.0f;
	bool bCreateCloseUp = false;
	std::string HallStage;
	bool bIntroViewTargetSet = false;
	// The pads' preview boxes in canvas pixels and the entries they show (-1 none).
	std::array<FVormekHudRect, 3> PadScreenBoxes;
	std::array<int32, 3> PadCharacterIndices{-1, -1, -1};

private:
	// Starts the request with the completion bound to this client through a weak reference.
	template <typename FunctionType>
	bool Start(const FHttpRequestRef& Request, FunctionType&& OnComplete);
	void AdvanceListSerial();

	// Completions hold a weak pointer to this: once the client is destroyed they do nothing.
	std::shared_ptr<FVormekAccountClient*> Lifetime;
};

// The create body: "name", "classId", "face", "hair", "chakras" (the class's base chakras plus
// the points added) and "points" (7 minus the added points, never negative).
std::string MakeCreateCharacterBody(
	const std::string& TrimmedName, int32 ClassId, int32 Face, int32 Hair, const std::array<int32, 4>& Points);
