// The canvas front end of a standalone client: the first-frame set-up, the four screens (login,
// server list, character select and create) on the 1024 x 768 design canvas, their input step and
// the three text fields. Its state is the HUD's account client (FrontEnd); the host below links the
// client's requests to the loading screen, the game instance and the controller's travel.
#include "Hud/VormekHUD.h"

#include "Character/VormekAttributes.h"
#include "Entry/VormekFrontEndScene.h"
#include "Entry/VormekLoadingScreenSubsystem.h"
#include "Entry/VormekLoginPreferences.h"
#include "Framework/VormekGameInstance.h"
#include "Framework/VormekTribes.h"
#include "Presentation/VormekCharacterCatalog.h"
#include "World/VormekGround.h"
#include "World/VormekZones.h"

#include "Canvas/Canvas.h"
#include "Canvas/Font.h"
#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Str.h"
#include "GameFramework/Pawn.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr FLinearColor FrontEndGold(1.0f, 0.816f, 0.447f, 1.0f);
constexpr FLinearColor FrontEndCream(0.909f, 0.843f, 0.671f, 1.0f);
constexpr FLinearColor FrontEndPale(0.784f, 0.745f, 0.627f, 1.0f);
constexpr FLinearColor FrontEndMutedBorder(0.478f, 0.424f, 0.384f, 0.9f);
constexpr FLinearColor FrontEndShade(0.0f, 0.0f, 0.0f, 0.55f);
constexpr FLinearColor FrontEndHighlight(1.0f, 0.92f, 0.1f, 1.0f);
// Captions printed over the creation panels' art.
constexpr FLinearColor FrontEndInk(0.07f, 0.05f, 0.03f, 1.0f);
constexpr FLinearColor Backing(0.0f, 0.0f, 0.0f, 0.7f);
// Longest account name, password and character name, indexed by the field number and counted in
// UTF-16 units, so a surrogate pair uses two.
constexpr int32 FieldLimits[3] = {32, 64, 16};

// First half of a surrogate pair, which cannot stand alone as a character; IsLow below tests for
// the second half.
bool IsHigh(char16_t Unit)
{
	return Unit >= 0xD800 && Unit <= 0xDBFF;
}

bool IsLow(char16_t Unit)
{
	return Unit >= 0xDC00 && Unit <= 0xDFFF;
}

bool Inside(const FVector2D& P, float X, float Y, float W, float H)
{
	return P.X >= X && P.X <= X + W && P.Y >= Y && P.Y <= Y + H;
}

// A rectangle without size contains nothing, so a pad or field that has no place on the screen
// cannot be clicked at (0, 0).
bool InsideRect(const FVector2D& P, const FVormekHudRect& R)
{
	return R.W > 0.0 && R.H > 0.0 && P.X >= R.X && P.X <= R.X + R.W && P.Y >= R.Y && P.Y <= R.Y + R.H;
}

// A key that is not on the command line gives an empty string.
std::string CommandLineValue(const char* Key)
{
	std::string Value;
	FParse::Value(FCommandLine::Get(), Key, Value);
	return Value;
}

// The HUD's side of the account client.
class FHudFrontEndHost final : public IVormekAccountHost
{
public:
	// The host keeps a plain pointer and does not own the HUD, so it must not be used after the
	// HUD is gone.
	explicit FHudFrontEndHost(AVormekHUD* InHud) : Hud(InHud) {}

	bool SaveLoginPreferences() override { return Hud->SaveLoginPreferences(GetLoginPreferencesPath()); }
	// Without a loading screen subsystem the three loading calls do nothing, so the account client
	// needs no test of its own.
	void BeginLoadingForCharacter(const FVormekCharacterSummary& Summary) override
	{
		if (UVormekLoadingScreenSubsystem* Loading = UVormekLoadingScreenSubsystem::Get(Hud))
		{
			Loading->BeginLoadingForCharacter(Summary);
		}
	}
	void AdvanceLoadingToConnect() override
	{
		if (UVormekLoadingScreenSubsystem* Loading = UVormekLoadingScreenSubsystem::Get(Hud))
		{
			Loading->AdvanceToConnect();
		}
	}
	void FailLoading(const std::string& Text) override
	{
		if (UVormekLoadingScreenSubsystem* Loading = UVormekLoadingScreenSubsystem::Get(Hud))
		{
			Loading->FailLoading(Text);
		}
	}
	// ClientTravel below silently does nothing without a controller; this lets the client find out
	// beforehand.
	bool HasOwningPlayerController() const override { return Hud->GetOwningPlayerController() != nullptr; }
	// The credentials go to the game instance, which lives on while worlds change, unlike this
	// HUD. Without an instance they are dropped and no error is returned.
	void SetJoinCredentials(const std::string& Ticket, const std::string& AccessToken, const std::string& ApiBaseUrl,
		const std::string& CharacterName) override
	{
		if (UVormekGameInstance* Instance = GetInstance())
		{
			Instance->SetJoinCredentials(Ticket, AccessToken, ApiBaseUrl);
			Instance->JoinedCharacterName = CharacterName;
		}
	}
	void ClientTravel(const std::string& Url) override
	{
		if (APlayerController* Controller = Hud->GetOwningPlayerController())
		{
			Controller->ClientTravel(Url, ETravelType::TRAVEL_Absolute);
		}
	}
	// The index -1 means that no pad has the focus.
	void ClearIntroFocusedPad() override
	{
		if (Hud->IntroScene)
		{
			Hud->IntroScene->SetFocusedPad(-1);
		}
	}
	void ClearAccountCredentials() override
	{
		if (UVormekGameInstance* Instance = GetInstance())
		{
			Instance->ClearAccountCredentials();
		}
	}

private:
	UVormekGameInstance* GetInstance() const
	{
		UWorld* World = Hud->GetWorld();
		return World ? Cast<UVormekGameInstance>(World->GetGameInstance()) : nullptr;
	}

	AVormekHUD* Hud;
};
} // namespace

// The factory lives inside the function and is built on first use, so code that registers one
// during start-up does not depend on the order in which files are initialised. It stays empty
// until something is assigned through the returned reference, which DrawFrontEnd tests for.
VormekFrontEndScene::FFactory& VormekFrontEndScene::GetFactory()
{
	static FFactory Factory;
	return Factory;
}

std::unique_ptr<IVormekAccountHost> AVormekHUD::MakeFrontEndHost()
{
	return std::make_unique<FHudFrontEndHost>(this);
}

// ---- Login preferences -------------------------------------------------------------------------

void AVormekHUD::LoadLoginPreferences(const std::string& IniPath)
{
	// The password field is left as it is; just the toggle, the account name and its caret come
	// from the file.
	const VormekLoginPreferences::FLoaded Loaded = VormekLoginPreferences::Load(IniPath);
	FrontEnd.bRememberId = Loaded.bRememberId;
	FrontEnd.AccountText = Loaded.AccountText;
	FrontEnd.AccountCaret = Loaded.AccountCaret;
}

bool AVormekHUD::SaveLoginPreferences(const std::string& IniPath)
{
	// Only the toggle and the account name: the password and the token never reach the file.
	return VormekLoginPreferences::Save(IniPath, FrontEnd.bRememberId, FrontEnd.AccountText);
}

// ---- Text fields -------------------------------------------------------------------------------

namespace
{
// Fields 0 and 1 belong to the login screen and 2 to the create screen. Other numbers give null,
// and callers dereference the result without a test, so they must first make sure that the number
// is one of these three.
std::string* FieldText(FVormekAccountClient& F, int32 Field)
{
	switch (Field)
	{
		case 0:
			return &F.AccountText;
		case 1:
			return &F.PasswordText;
		case 2:
			return &F.NewCharacterName;
		default:
			return nullptr;
	}
}

// A caret counts UTF-16 units and not the bytes of the stored UTF-8 text. A name with one accented
// letter is therefore shorter in caret steps than in bytes, and the text has to be converted
// before a caret is applied to it.
int32* FieldCaret(FVormekAccountClient& F, int32 Field)
{
	switch (Field)
	{
		case 0:
			return &F.AccountCaret;
		case 1:
			return &F.PasswordCaret;
		case 2:
			return &F.NewCharacterNameCaret;
		default:
			return nullptr;
	}
}

// A surrogate pair is crossed in one step, so the caret cannot stop between its halves. In a text
// of a, one pair and b, which is 4 units long, caret 1 goes to 3. At the end it stays where it is.
int32 NextStop(const std::u16string& Text, int32 Caret)
{
	const int32 Length = int32(Text.size());
	if (Caret + 1 < Length && Caret >= 0 && IsHigh(Text[size_t(Caret)]) && IsLow(Text[size_t(Caret + 1)]))
	{
		return Caret + 2;
	}
	return std::min(Caret + 1, Length);
}

// Mirror of NextStop: in the same 4 unit text caret 3 goes back to 1, and caret 0 stays 0.
int32 PreviousStop(const std::u16string& Text, int32 Caret)
{
	if (Caret > 1 && Caret <= int32(Text.size()) && IsHigh(Text[size_t(Caret - 2)]) && IsLow(Text[size_t(Caret - 1)]))
	{
		return Caret - 2;
	}
	return std::max(Caret - 1, 0);
}
} // namespace

// The focused field has to belong to the screen on show. Focus left on field 2 makes typing on the
// login screen go nowhere, and the two in-flight flags are tested separately by the callers.
bool AVormekHUD::IsTextFieldActive() const
{
	const FVormekAccountClient& F = FrontEnd;
	return bFrontEndActive &&
		((F.Screen == EVormekIntroScreen::Login && (F.FocusedField == 0 || F.FocusedField == 1)) ||
			(F.Screen == EVormekIntroScreen::CharacterCreate && F.FocusedField == 2));
}

bool AVormekHUD::HandleTextFieldChar(char32_t Char)
{
	// A character beyond 16 bits is sent through again as its two surrogates: 0x1F600 has the
	// offset 0xF600, which gives 0xD83D and then 0xDE00. The result of the second call tells
	// whether the whole character went in.
	if (Char > 0xFFFF && Char <= 0x10FFFF)
	{
		const char32_t Offset = Char - 0x10000;
		HandleTextFieldChar(0xD800 + (Offset >> 10));
		return HandleTextFieldChar(0xDC00 + (Offset & 0x3FF));
	}
	FVormekAccountClient& F = FrontEnd;
	// The stored half is taken and cleared before any test, so it can pair with the very next
	// character and with no later one.
	const uint16 High = F.PendingHighSurrogate;
	F.PendingHighSurrogate = 0;
	if (!IsTextFieldActive() || F.bLoginInFlight || F.bCreateInFlight)
	{
		return false;
	}
	// Leaves out control characters, the delete code, the range from 0x7F to 0x9F and the line and
	// paragraph separators 0x2028 and 0x2029. Surrogates fall into the last range and pass, which
	// the pairing below needs.
	const bool bAllowed =
		(Char >= 0x20 && Char <= 0x7E) || (Char >= 0xA0 && Char <= 0x2027) || (Char >= 0x202A && Char <= 0xFFFD);
	if (!bAllowed)
	{
		return false;
	}
	// A character name takes ASCII letters and digits. Anything from 0x80 up is turned into a zero
	// character, which is not alphanumeric, so surrogates are refused here as well.
	if (F.FocusedField == 2 && !Str::IsAlnum(Char < 0x80 ? char(Char) : '\0'))
	{
		return false;
	}
	// Nothing is inserted yet: the first half waits for the second, so the text does not hold a
	// broken pair in between.
	if (IsHigh(Char))
	{
		F.PendingHighSurrogate = Char;
		return true;
	}
	std::u16string Insert;
	if (IsLow(Char))
	{
		// A second half without a waiting first half is refused, because it could not be turned
		// into valid UTF-8.
		if (High == 0)
		{
			return false;
		}
		Insert.push_back(char16_t(High));
	}
	Insert.push_back(char16_t(Char));
	std::string& Text = *FieldText(F, F.FocusedField);
	int32& Caret = *FieldCaret(F, F.FocusedField);
	std::u16string Units = Str::Utf8ToUtf16(Text);
	// The pair is counted as a whole: with 63 units in the password field, one more letter fits,
	// while a pair would make 65 and is refused completely.
	if (int32(Units.size() + Insert.size()) > FieldLimits[F.FocusedField])
	{
		return false;
	}
	// The text can be replaced from outside, for example when the preferences are loaded, so the
	// caret is brought back into range before it is used as an index.
	Caret = std::clamp(Caret, 0, int32(Units.size()));
	Units.insert(size_t(Caret), Insert);
	Caret += int32(Insert.size());
	Text = Str::Utf16ToUtf8(Units);
	return true;
}

bool AVormekHUD::HandleTextFieldKey(const FKey& Key)
{
	FVormekAccountClient& F = FrontEnd;
	if (!IsTextFieldActive() || F.bLoginInFlight || F.bCreateInFlight)
	{
		return false;
	}
	// An editing key between the two halves of a pair drops the waiting half.
	F.PendingHighSurrogate = 0;
	if (Key == EKeys::Tab)
	{
		// On the create screen there is a single field, so Tab changes nothing there but still
		// counts as handled.
		if (F.Screen == EVormekIntroScreen::Login)
		{
			F.FocusedField = F.FocusedField == 0 ? 1 : 0;
		}
		return true;
	}
	std::string& Text = *FieldText(F, F.FocusedField);
	int32& Caret = *FieldCaret(F, F.FocusedField);
	std::u16string Units = Str::Utf8ToUtf16(Text);
	const int32 Length = int32(Units.size());
	Caret = std::clamp(Caret, 0, Length);
	if (Key == EKeys::Left)
	{
		Caret = PreviousStop(Units, Caret);
	}
	else if (Key == EKeys::Right)
	{
		Caret = NextStop(Units, Caret);
	}
	else if (Key == EKeys::Home)
	{
		Caret = 0;
	}
	else if (Key == EKeys::End)
	{
		Caret = Length;
	}
	else if (Key == EKeys::BackSpace)
	{
		if (Caret >= 1)
		{
			// Erasing runs from the previous stop to the caret, so a pair goes as one character
			// and no half is left behind.
			const int32 Start = PreviousStop(Units, Caret);
			Units.erase(size_t(Start), size_t(Caret - Start));
			Caret = Start;
			Text = Str::Utf16ToUtf8(Units);
		}
	}
	else if (Key == EKeys::Delete)
	{
		if (Caret < Length)
		{
			Units.erase(size_t(Caret), size_t(NextStop(Units, Caret) - Caret));
			Text = Str::Utf16ToUtf8(Units);
		}
	}
	else
	{
		// Keys that neither edit nor move are reported as not handled. Enter and Escape are among
		// them; HandleFrontEndInput reads those itself.
		return false;
	}
	return true;
}

void AVormekHUD::FocusTextFieldAt(const FVector2D& Pointer)
{
	FVormekAccountClient& F = FrontEnd;
	if (!bFrontEndActive || F.bLoginInFlight || F.bCreateInFlight)
	{
		return;
	}
	// Just the fields of the current screen are tried, whatever the rectangles of the other
	// screens still hold.
	std::vector<int32> Candidates;
	if (F.Screen == EVormekIntroScreen::Login)
	{
		Candidates = {0, 1};
	}
	else if (F.Screen == EVormekIntroScreen::CharacterCreate)
	{
		Candidates = {2};
	}
	for (const int32 Field : Candidates)
	{
		if (InsideRect(Pointer, F.TextFieldRects[size_t(Field)]))
		{
			// The caret goes to the end of the text, not to the letter under the pointer.
			F.FocusedField = Field;
			*FieldCaret(F, Field) = Str::Len16(*FieldText(F, Field));
			F.PendingHighSurrogate = 0;
			return;
		}
	}
}

// ---- Selection and the create screen's rules ---------------------------------------------------

void AVormekHUD::SelectCharacter(int32 Index)
{
	FVormekAccountClient& F = FrontEnd;
	// An index outside the list is ignored and leaves the selection and the panel as they were.
	if (Index < 0 || Index >= int32(F.Characters.size()))
	{
		return;
	}
	F.SetSelectedCharacterIndex(Index);
	F.bInfoPanelOpen = true;
	F.StatusText.clear();
	if (IntroScene)
	{
		// Three pads show a part of the list, so the list index has to be turned into a pad
		// number: with pads showing 2, 3 and 4, character 3 stands on pad 1. A character on no pad
		// gives -1, which clears the focus.
		const std::array<int32, 3> Pads = IntroScene->GetVisiblePadIndices(int32(F.Characters.size()), Index);
		const auto Found = std::find(Pads.begin(), Pads.end(), Index);
		IntroScene->SetFocusedPad(Found != Pads.end() ? int32(Found - Pads.begin()) : -1);
	}
}

// Closes the information panel along with disarming the deletion, so a panel opened later starts
// at the first of the two delete clicks.
void AVormekHUD::CancelDeleteConfirmation()
{
	FrontEnd.bInfoPanelOpen = false;
	FrontEnd.bDeleteArmed = false;
	if (IntroScene)
	{
		IntroScene->SetFocusedPad(-1);
	}
}

// Starts from the class of the selected character, or class 0 without one, and empties whatever an
// earlier visit left: name, points, camera turn and status line. Field 2 gets the focus so that
// typing works at once.
void AVormekHUD::OpenCharacterCreate()
{
	FVormekAccountClient& F = FrontEnd;
	const bool bSelected = F.SelectedIndex >= 0 && F.SelectedIndex < int32(F.Characters.size());
	F.CreateClassId = bSelected ? F.Characters[size_t(F.SelectedIndex)].ClassId : 0;
	F.CreateFace = VormekCharacterCatalog::GetDefaultFaceForClass(F.CreateClassId);
	F.CreateHair = VormekCharacterCatalog::GetDefaultHairForClass(F.CreateClassId);
	F.CreatePoints = {};
	F.FocusedField = 2;
	F.NewCharacterName.clear();
	F.NewCharacterNameCaret = 0;
	F.PendingHighSurrogate = 0;
	F.StatusText.clear();
	F.CreateCameraYaw = 0.0f;
	F.bCreateCloseUp = false;
	F.Screen = EVormekIntroScreen::CharacterCreate;
}

void AVormekHUD::CycleCreateTribe(int32 Step)
{
	FVormekAccountClient& F = FrontEnd;
	// The second addition keeps the remainder from being negative: class 0 with step -1 gives (-1
	// + 8) % 8 = 7, and class 7 with step 1 gives 0.
	F.CreateClassId = ((F.CreateClassId + Step) % 8 + 8) % 8;
	// Face and hair numbers belong to a class, so the old ones are replaced by the new class's
	// defaults, and the points given so far are taken back.
	F.CreateFace = VormekCharacterCatalog::GetDefaultFaceForClass(F.CreateClassId);
	F.CreateHair = VormekCharacterCatalog::GetDefaultHairForClass(F.CreateClassId);
	F.CreatePoints = {};
}

void AVormekHUD::HandleCharacterSelectClick(
	const FVector2D& Pointer, float Scale, const FVector2D& Origin, float CanvasWidth)
{
	FVormekAccountClient& F = FrontEnd;
	if (F.bJoinInFlight || F.bDeleteInFlight || F.bCreateInFlight)
	{
		return;
	}
	// Space beside the 1024 wide design canvas, in design units. At 1920 x 1080 the scale is
	// 1.40625, so the canvas is about 1365.3 units wide and the margin 170.7. The menu is drawn
	// that much further right and the panel further left, so the pointer is shifted the opposite
	// way for each test.
	const double Margin = std::max((CanvasWidth / std::max(Scale, 0.001f) - 1024.0) * 0.5, 0.0);
	const double MenuX = Pointer.X - Margin;
	if (MenuX >= 741.0 && MenuX <= 997.0 && Pointer.Y >= 634.0 && Pointer.Y <= 730.0)
	{
		// The menu is three bands of 32 units. A click on a shared edge, such as 666, goes to the
		// upper button because that test comes first.
		if (Pointer.Y <= 666.0)
		{
			CancelDeleteConfirmation();
			OpenCharacterCreate();
		}
		else if (Pointer.Y <= 698.0)
		{
			if (!F.Characters.empty())
			{
				// A valid selection is opened again; otherwise the first character is taken.
				const bool bValid = F.SelectedIndex >= 0 && F.SelectedIndex < int32(F.Characters.size());
				SelectCharacter(bValid ? F.SelectedIndex : 0);
			}
		}
		else if (APlayerController* Controller = GetOwningPlayerController())
		{
			Controller->ConsoleCommand("quit");
		}
		return;
	}
	const double PanelX = Pointer.X + Margin;
	// With the panel closed, or a click beside it, the pads are tried. The limits are the visible
	// part of the panel's picture.
	if (!F.bInfoPanelOpen || PanelX < 40.0 || PanelX > 459.0 || Pointer.Y < 75.0 || Pointer.Y > 563.0)
	{
		// The pad boxes are in canvas pixels, so the pointer is turned back from design units
		// before it is compared with them.
		const FVector2D Canvas(Pointer.X * Scale + Origin.X, Pointer.Y * Scale + Origin.Y);
		for (size_t Pad = 0; Pad < 3; ++Pad)
		{
			if (F.PadCharacterIndices[Pad] >= 0 && InsideRect(Canvas, F.PadScreenBoxes[Pad]))
			{
				SelectCharacter(F.PadCharacterIndices[Pad]);
				return;
			}
		}
		return;
	}
	// A click inside the panel but off its row of buttons ends here, so a character standing
	// behind the panel is not picked.
	if (Pointer.Y < 479.0 || Pointer.Y > 502.0)
	{
		return;
	}
	if (PanelX >= 135.0 && PanelX <= 195.0)
	{
		F.RequestJoinTicket();
	}
	else if (PanelX >= 220.0 && PanelX <= 280.0)
	{
		// Deleting takes two clicks: the first arms the button, whose caption then changes to
		// Confirmar, and the second sends the request.
		if (F.bDeleteArmed)
		{
			F.RequestDeleteCharacter();
		}
		else
		{
			F.bDeleteArmed = true;
		}
	}
	else if (PanelX >= 305.0 && PanelX <= 365.0)
	{
		CancelDeleteConfirmation();
	}
}

// ---- The frame ---------------------------------------------------------------------------------

FVector2D AVormekHUD::GetFrontEndPointer(float Scale, const FVector2D& Origin) const
{
	float MouseX = 0.0f;
	float MouseY = 0.0f;
	const APlayerController* Controller = GetOwningPlayerController();
	// Written as a negated comparison so that a scale that is not a number is caught too, before
	// the division below. The answer is then a point outside the design canvas.
	if (!Controller || !Controller->GetMousePosition(MouseX, MouseY) || !(Scale > 0.0f))
	{
		return FVector2D(-1.0, -1.0);
	}
	// Undoes the placing of the design canvas. At 1920 x 1080 the origin is 240 and the scale
	// 1.40625, so the mouse at (960, 540) becomes (512, 384), the middle of the canvas.
	return FVector2D((MouseX - Origin.X) / Scale, (MouseY - Origin.Y) / Scale);
}

void AVormekHUD::DrawFrontEndLabel(const std::string& Text, float X, float Y, float W, float H, float Scale,
	const FVector2D& Origin, const FLinearColor& Color, float MaxTextScale)
{
	const UFont* Font = GetHudFont();
	if (Text.empty() || Font == nullptr)
	{
		return;
	}
	std::string Shown = Text;
	// A rectangle of two lines or more takes the text word-wrapped at its largest scale.
	if (H >= 32.0f)
	{
		Shown.clear();
		size_t Start = 0;
		while (Start <= Text.size())
		{
			// Without a further line break find returns npos, and the minimum turns that into the
			// end of the text.
			const size_t End = std::min(Text.find('\n', Start), Text.size());
			std::string Line;
			size_t Pos = Start;
			while (Pos < End)
			{
				const size_t WordStart = Text.find_first_not_of(" \t\r", Pos);
				// Just spaces are left before the break, so the line is finished. Runs of spaces
				// between words shrink to one when the line is joined.
				if (WordStart == std::string::npos || WordStart >= End)
				{
					break;
				}
				const size_t WordEnd = std::min(Text.find_first_of(" \t\r\n", WordStart), End);
				const std::string Word = Text.substr(WordStart, WordEnd - WordStart);
				Pos = WordEnd;
				const std::string Joined = Line.empty() ? Word : Line + " " + Word;
				// The width is measured at the largest scale, with 3 units kept free on either
				// side. A single word that is too wide still gets its own line, and the scale
				// further down then shrinks the whole text to fit.
				if (!Line.empty() && Font->GetStringWidth(Joined) * MaxTextScale > W - 6.0f)
				{
					Shown += Line + "\n";
					Line = Word;
				}
				else
				{
					Line = Joined;
				}
			}
			Shown += Line;
			if (End < Text.size())
			{
				Shown += "\n";
			}
			// Steps over the line break. After the last line this lands beyond the end of the
			// text, which stops the loop.
			Start = End + 1;
		}
	}
	float TW = 0.0f;
	float TH = 0.0f;
	Font->GetStringSize(Shown, TW, TH);
	// The smallest of three scales wins. A text of 200 x 20 in a rectangle of 106 x 17 with a
	// largest scale of 0.75 gives 100 / 200 = 0.5 by width and 15 / 20 = 0.75 by height, so 0.5 is
	// used. The lower bound of 1 prevents a division by zero.
	const float T = std::min({(W - 6.0f) / std::max(TW, 1.0f), (H - 2.0f) / std::max(TH, 1.0f), MaxTextScale});
	DrawHudText(Shown, (X + W / 2.0f) * Scale + float(Origin.X),
		(Y + H / 2.0f - T * TH / 2.0f) * Scale + float(Origin.Y), Color, T * Scale, true);
}

namespace
{
// What one front-end frame draws with: the HUD, the design canvas's scale and origin and the
// pointer on it.
struct FFrontEndPainter
{
	// The positions given to the drawing methods are in design units and become canvas pixels
	// inside them: multiplied by S, then moved by O. Pointer is in design units already, so hover
	// tests need no conversion.
	AVormekHUD& Hud;
	float S;
	FVector2D O;
	FVector2D Pointer;

	void Box(float X, float Y, float W, float H, const FLinearColor& Fill, const FLinearColor& Border) const
	{
		Hud.DrawFramedBox(X * S + float(O.X), Y * S + float(O.Y), W * S, H * S, Fill, Border);
	}
	void Text(const std::string& T, float X, float Y, const FLinearColor& C, float Scale, bool bCentred = true) const
	{
		// The text scale is multiplied as well, so letters keep their proportion to the boxes
		// around them at any canvas size.
		Hud.DrawHudText(T, X * S + float(O.X), Y * S + float(O.Y), C, Scale * S, bCentred);
	}
	void Label(const std::string& T, float X, float Y, float W, float H, const FLinearColor& C, float MaxScale) const
	{
		Hud.DrawFrontEndLabel(T, X, Y, W, H, S, O, C, MaxScale);
	}
	void Texture(const std::shared_ptr<UTexture2D>& T, float X, float Y, float W, float H, uint8 Blend = 0) const
	{
		// A picture that failed to load is left out, and the rest of the screen is still drawn.
		if (T)
		{
			Hud.DrawHudTexture(
				T.get(), X * S + float(O.X), Y * S + float(O.Y), W * S, H * S, FLinearColor::White, Blend);
		}
	}
	bool Hovered(float X, float Y, float W, float H) const { return Inside(Pointer, X, Y, W, H); }
	// A 16 x 16 arrow picture at (PictureX, Y + 0.5), its hover picture under the pointer; the
	// label without pictures.
	void Arrow(const std::array<std::shared_ptr<UTexture2D>, 6>& Pictures, size_t First, const char* Fallback, float X,
		float Y, float W, float PictureX) const
	{
		// Pictures lie in pairs, the normal one at First and its hover picture after it: 0 for
		// left, 2 for right and 4 for up.
		const std::shared_ptr<UTexture2D>& Hover = Pictures[First + 1];
		const std::shared_ptr<UTexture2D>& Picture = Hovered(X, Y, W, 17.0f) && Hover ? Hover : Pictures[First];
		if (Picture)
		{
			Texture(Picture, PictureX, Y + 0.5f, 16.0f, 16.0f);
			return;
		}
		Label(Fallback, X, Y, W, 17.0f, FrontEndGold, 0.85f);
	}
	void Button(const std::string& T, float X, float Y, float W, float H, bool bEnabled, bool bHighlighted) const
	{
		// A highlighted button keeps its bright frame even when it is disabled; just the hover
		// effect depends on being enabled.
		const bool bHot = (bEnabled && Hovered(X, Y, W, H)) || bHighlighted;
		Box(X, Y, W, H, FLinearColor(0.07f, 0.055f, 0.035f, bHot ? 0.95f : 0.85f),
			bHot ? FrontEndGold : FrontEndMutedBorder);
		Label(T, X, Y, W, H, bEnabled ? FrontEndGold : FrontEndPale, 0.9f);
	}
	// An image button of a kind (0 menu, 1 server row, 2 small), framed when its picture is missing.
	void ArtButton(
		uint8 Kind, const std::string& T, float X, float Y, float W, float H, bool bEnabled, bool bSelected) const
	{
		// State 0 is the normal picture, 1 the one for hovering or selection and 2 the pressed
		// one. A disabled button does not react to the pointer.
		int32 State = bSelected ? 1 : 0;
		if (bEnabled && Hovered(X, Y, W, H))
		{
			const APlayerController* Controller = Hud.GetOwningPlayerController();
			State = Controller && Controller->IsInputKeyDown(EKeys::LeftMouseButton) ? 2 : 1;
		}
		// Three states follow each other for each kind, in the order in which DrawFrontEnd loads
		// the files: a pressed small button is 2 * 3 + 2 = 8, the last of the nine.
		const std::shared_ptr<UTexture2D>& Picture = Hud.ArtButtonTextures[size_t(Kind * 3 + State)];
		if (!Picture)
		{
			Button(T, X, Y, W, H, bEnabled, bSelected);
			return;
		}
		Hud.DrawHudTexture(Picture.get(), X * S + float(O.X), Y * S + float(O.Y), W * S, H * S,
			bEnabled ? FLinearColor::White : FLinearColor(0.6f, 0.6f, 0.6f, 1.0f), 0);
		const FLinearColor C = bEnabled ? FLinearColor::White : FrontEndPale;
		if (Kind == 0)
		{
			// The menu caption is kept 50 units away from either end of its picture.
			Label(T, X + 50.0f, Y + 5.0f, W - 100.0f, H - 8.0f, C, 0.8f);
		}
		else
		{
			Label(T, X, Y, W, H, C, 0.8f);
		}
	}
};

// While the loading screen is up it speaks for the entry: the front end's status line waits under
// it, so that the two lines do not lie over each other while it fades in or out.
const std::string& StatusLine(const AVormekHUD& Hud)
{
	// Static because a reference to it is returned and has to stay valid after the function ends.
	static const std::string None;
	const UVormekLoadingScreenSubsystem* Loading = UVormekLoadingScreenSubsystem::Get(&Hud);
	return Loading != nullptr && Loading->GetLoadingState().Stage != EVormekLoadingStage::Idle
		? None
		: Hud.FrontEnd.StatusText;
}

void DrawLoginScreen(FFrontEndPainter& P)
{
	AVormekHUD& Hud = P.Hud;
	FVormekAccountClient& F = Hud.FrontEnd;
	P.Texture(Hud.LoginLogoTexture, 0.0f, 0.0f, 1024.0f, 512.0f, 1);
	P.Texture(Hud.LoginFrameTexture, 340.5f, 410.0f, 343.0f, 208.0f);
	P.Text("ID", 445.0f, 467.0f, FrontEndGold, 0.8f);
	P.Text("Senha", 445.0f, 496.0f, FrontEndGold, 0.8f);
	P.Text("Salvar", 445.0f, 525.0f, FrontEndPale, 0.75f);
	// Both fields are drawn in one loop, and the field number also decides the focus frame, so it
	// has to match the numbers in FieldText.
	for (int32 Field = 0; Field < 2; ++Field)
	{
		const float Y = Field == 0 ? 464.0f : 493.0f;
		const bool bFocused = F.FocusedField == Field;
		const bool bHover = P.Hovered(486.5f, Y, 126.0f, 20.0f);
		P.Box(486.5f, Y, 126.0f, 20.0f, FLinearColor(0.0f, 0.0f, 0.0f, bFocused || bHover ? 0.45f : 0.15f),
			bFocused ? FrontEndGold : (bHover ? FrontEndCream : FLinearColor(0.2f, 0.2f, 0.2f, 0.4f)));
		Hud.DrawTextField(
			Field == 0 ? F.AccountText : F.PasswordText, 486.5f, Y, 126.0f, 20.0f, Field, Field == 1, P.S, P.O);
	}
	P.Box(486.5f, 524.0f, 14.0f, 14.0f, FrontEndShade, F.bRememberId ? FrontEndGold : FrontEndPale);
	if (F.bRememberId)
	{
		P.Text("X", 489.5f, 523.0f, FrontEndGold, 0.7f, false);
	}
	// HandleFrontEndInput tests these same rectangles with its own copy of the numbers, so a
	// button moved here has to be moved there too.
	for (const auto& [Name, X] : {std::pair<const char*, float>{"Entrar", 436.5f}, {"Sair", 530.5f}})
	{
		const bool bHover = P.Hovered(X, 564.0f, 60.0f, 22.0f);
		P.Box(X, 564.0f, 60.0f, 22.0f, FLinearColor(0.12f, 0.08f, 0.04f, bHover ? 0.95f : 0.8f),
			bHover ? FrontEndGold : FrontEndMutedBorder);
		P.Text(Name, X + 30.0f, 568.0f, FrontEndGold, 0.85f);
	}
	P.Button(Printf("Resolucao: %s", Hud.GetResolutionText()), 824.0f, 728.0f, 184.0f, 24.0f, !F.bLoginInFlight, false);
	P.Box(155.0f, 626.0f, 714.0f, 30.0f, FLinearColor(0.0f, 0.0f, 0.0f, 0.35f), FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
	P.Text(StatusLine(Hud), 512.0f, 634.0f, FrontEndCream, 0.85f);
	P.Text("Tab alterna os campos  |  Enter confirma", 512.0f, 652.0f, FLinearColor(0.6f, 0.6f, 0.6f, 1.0f), 0.7f);
	P.Text("ULMARITH  -  reconstrucao do cliente 5.1  -  PT-BR", 513.0f, 735.0f, FrontEndPale, 0.8f);
}

void DrawServerSelectScreen(FFrontEndPainter& P)
{
	AVormekHUD& Hud = P.Hud;
	FVormekAccountClient& F = Hud.FrontEnd;
	P.Texture(Hud.ServerPanelTexture, 343.5f, 173.5f, 512.0f, 512.0f);
	P.Label("Selecionar Servidor", 420.5f, 195.5f, 184.0f, 26.0f, FLinearColor::White, 0.8f);
	// Five rows are drawn 44 units apart, from 258.5 to 434.5. The first one is enabled and can be
	// shown as selected; the rest are greyed.
	for (int32 Row = 0; Row < 5; ++Row)
	{
		P.ArtButton(1, std::string(), 396.5f, 258.5f + 44.0f * float(Row), 231.0f, 23.0f, Row == 0,
			Row == 0 && F.SelectedServer == 0);
	}
	P.Label("Ulmarith", 396.5f, 258.5f, 160.0f, 23.0f, FrontEndHighlight, 0.8f);
	P.Label("Online", 567.5f, 258.5f, 60.0f, 23.0f, FLinearColor::White, 0.8f);
	// The grey look is a hint; the input step tests the sign-in again before it goes on.
	P.ArtButton(2, "OK", 423.5f, 541.5f, 60.0f, 23.0f, F.bSignedIn || F.bQaPreview, false);
	P.ArtButton(2, "Cancelar", 541.5f, 541.5f, 60.0f, 23.0f, true, false);
	P.Label(StatusLine(Hud), 212.0f, 606.0f, 600.0f, 40.0f, FrontEndCream, 0.85f);
}

void DrawCharacterSelectScreen(FFrontEndPainter& P, double Margin)
{
	AVormekHUD& Hud = P.Hud;
	FVormekAccountClient& F = Hud.FrontEnd;
	const float M = float(Margin);
	// Origin and pointer are moved in opposite directions, so hover tests still match what is
	// drawn. The margin is in design units and is therefore scaled for the origin but not for the
	// pointer.
	FFrontEndPainter Menu{Hud, P.S, FVector2D(P.O.X + M * P.S, P.O.Y), FVector2D(P.Pointer.X - M, P.Pointer.Y)};
	FFrontEndPainter Panel{Hud, P.S, FVector2D(P.O.X - M * P.S, P.O.Y), FVector2D(P.Pointer.X + M, P.Pointer.Y)};
	// Each pad's character is named above its model, from the box this frame projected.
	for (size_t Pad = 0; Pad < 3; ++Pad)
	{
		const int32 Index = F.PadCharacterIndices[Pad];
		const FVormekHudRect& Box = F.PadScreenBoxes[Pad];
		if (Index >= 0 && Index < int32(F.Characters.size()) && Box.W > 0.0 && Box.H > 0.0)
		{
			// The box is in canvas pixels, so the name is drawn directly, and just the 16 units
			// above the head and the text size are scaled.
			Hud.DrawHudText(F.Characters[size_t(Index)].Name, float(Box.X + Box.W / 2.0), float(Box.Y) - 16.0f * P.S,
				FLinearColor::White, 0.7f * P.S, true);
		}
	}
	Menu.ArtButton(0, "Criar Personagem", 741.0f, 634.0f, 256.0f, 32.0f, !F.bCreateInFlight, false);
	Menu.ArtButton(0, "Selecionar Personagem", 741.0f, 666.0f, 256.0f, 32.0f, !F.Characters.empty(), false);
	Menu.ArtButton(0, "Sair do Jogo", 741.0f, 698.0f, 256.0f, 32.0f, true, false);
	const bool bValid = F.SelectedIndex >= 0 && F.SelectedIndex < int32(F.Characters.size());
	// The list can become shorter while the panel is open. Closing the panel first keeps the
	// lookup below from reading outside the list.
	if (F.bInfoPanelOpen && !bValid)
	{
		Hud.CancelDeleteConfirmation();
	}
	if (F.bInfoPanelOpen)
	{
		const FVormekCharacterSummary& Entry = F.Characters[size_t(F.SelectedIndex)];
		// Drawn before the panel's picture, so these dark tiles lie under it and under the values.
		for (const float Y : {161.0f, 225.0f, 432.0f})
		{
			Panel.Box(158.0f, Y, 180.0f, 18.0f, Backing, Backing);
		}
		for (int32 K = 0; K < 4; ++K)
		{
			const float Y = 289.0f + 26.0f * float(K);
			Panel.Box(158.0f, Y, 107.0f, 18.0f, Backing, Backing);
			Panel.Box(278.0f, Y, 61.0f, 18.0f, Backing, Backing);
		}
		Panel.Texture(Hud.CharPanelTexture, 40.0f, 75.0f, 512.0f, 512.0f);
		Panel.Label("Informacoes do Personagem", 165.0f, 93.0f, 170.0f, 24.0f, FLinearColor::White, 0.8f);
		Panel.Label("Nome", 158.0f, 136.0f, 180.0f, 16.0f, FLinearColor::White, 0.7f);
		Panel.Label("Deus", 158.0f, 200.0f, 180.0f, 16.0f, FLinearColor::White, 0.7f);
		Panel.Label("Chakra", 158.0f, 264.0f, 180.0f, 16.0f, FLinearColor::White, 0.7f);
		Panel.Label("Localizacao", 158.0f, 407.0f, 180.0f, 16.0f, FLinearColor::White, 0.7f);
		Panel.Label(
			Printf("%s [%d]", Entry.Name, Entry.Level), 158.0f, 161.0f, 180.0f, 18.0f, FLinearColor::White, 0.8f);
		Panel.Label("Nenhum", 158.0f, 225.0f, 180.0f, 18.0f, FLinearColor::White, 0.8f);
		const FVormekAttributes Base = MakeBaseAttributes(Entry.ClassId);
		const int32 BaseValues[4] = {Base.Muscle, Base.Nerve, Base.Heart, Base.Spirit};
		const char* const Captions[4] = {"Musculo", "Nervos", "Coracao", "Mental"};
		for (int32 K = 0; K < 4; ++K)
		{
			const float Y = 289.0f + 26.0f * float(K);
			// The character's own values count if exactly four came with it; otherwise the base
			// values of its class are shown.
			const int32 Value = Entry.Chakras.size() == 4 ? Entry.Chakras[size_t(K)] : BaseValues[K];
			Panel.Label(Captions[K], 158.0f, Y, 107.0f, 18.0f, FLinearColor::White, 0.8f);
			Panel.Label(std::to_string(Value), 278.0f, Y, 61.0f, 18.0f, FLinearColor::White, 0.8f);
		}
		Panel.Label(GetZoneDisplayName(Entry.ZoneId), 158.0f, 432.0f, 180.0f, 18.0f, FLinearColor::White, 0.8f);
		Panel.ArtButton(
			2, F.bJoinInFlight ? "..." : "OK", 135.0f, 479.0f, 60.0f, 23.0f, !F.bJoinInFlight && !F.bQaPreview, false);
		Panel.ArtButton(2, F.bDeleteArmed ? "Confirmar" : "Excluir", 220.0f, 479.0f, 60.0f, 23.0f,
			!F.bDeleteInFlight && !F.bJoinInFlight, F.bDeleteArmed);
		Panel.ArtButton(2, "Cancelar", 305.0f, 479.0f, 60.0f, 23.0f, !F.bJoinInFlight, false);
		// While the deletion is armed, the question takes the place of the status line.
		P.Label(
			F.bDeleteArmed ? Printf("Clique em Confirmar para excluir %s para sempre.", Entry.Name) : StatusLine(Hud),
			212.0f, 706.0f, 600.0f, 24.0f, FrontEndHighlight, 0.8f);
		return;
	}
	P.Label(StatusLine(Hud), 212.0f, 706.0f, 600.0f, 24.0f, FrontEndHighlight, 0.8f);
}

void DrawCharacterCreateScreen(FFrontEndPainter& P)
{
	AVormekHUD& Hud = P.Hud;
	FVormekAccountClient& F = Hud.FrontEnd;
	// The input step keeps the same five heights, so rows have to be changed in both places.
	const float Rows[5] = {376.0f, 412.0f, 444.0f, 476.0f, 508.0f};
	// The dark tiles behind the texts, under the panel's picture.
	const float Backings[][4] = {{726.0f, 71.0f, 164.0f, 29.0f}, {756.0f, 135.0f, 103.0f, 17.0f},
		{698.0f, 187.0f, 219.0f, 94.0f}, {717.0f, 317.0f, 180.0f, 17.0f}};
	for (const auto& Tile : Backings)
	{
		P.Box(Tile[0], Tile[1], Tile[2], Tile[3], Backing, Backing);
	}
	for (const float Row : Rows)
	{
		P.Box(708.0f, Row, 106.0f, 17.0f, Backing, Backing);
		P.Box(828.0f, Row, 60.0f, 17.0f, Backing, Backing);
	}
	P.Box(176.0f, 675.0f, 103.0f, 16.0f, Backing, Backing);
	P.Box(176.0f, 716.0f, 103.0f, 17.0f, Backing, Backing);
	P.Texture(Hud.NewCharPanelTexture, 600.0f, 60.0f, 512.0f, 1024.0f);
	P.Label("Novo Personagem", 726.0f, 71.0f, 164.0f, 29.0f, FrontEndGold, 0.9f);
	P.Label("Tribo", 771.0f, 113.0f, 75.0f, 16.0f, FrontEndInk, 0.7f);
	P.Button("<", 728.0f, 133.0f, 22.0f, 21.0f, !F.bCreateInFlight, false);
	P.Label(GetTribeName(F.CreateClassId), 756.0f, 135.0f, 103.0f, 17.0f, FrontEndGold, 0.9f);
	P.Button(">", 865.0f, 133.0f, 22.0f, 21.0f, !F.bCreateInFlight, false);
	P.Label("Explicacao", 771.0f, 165.0f, 75.0f, 16.0f, FrontEndInk, 0.7f);
	P.Label(GetTribeDescription(F.CreateClassId), 698.0f, 187.0f, 219.0f, 94.0f, FrontEndCream, 0.8f);
	P.Label("Nome", 771.0f, 295.0f, 75.0f, 16.0f, FrontEndInk, 0.7f);
	P.Box(717.0f, 317.0f, 180.0f, 17.0f, Backing, Backing);
	Hud.DrawTextField(F.NewCharacterName, 717.0f, 317.0f, 180.0f, 17.0f, 2, false, P.S, P.O);
	P.Label("Chakra", 771.0f, 353.0f, 75.0f, 16.0f, FrontEndInk, 0.7f);
	const FVormekAttributes Base = MakeBaseAttributes(F.CreateClassId);
	const int32 BaseValues[4] = {Base.Muscle, Base.Nerve, Base.Heart, Base.Spirit};
	const char* const Captions[5] = {"Musculo", "Nervo", "Coracao", "Mental", "Pontos de Chakra"};
	int32 Given = 0;
	for (const int32 Points : F.CreatePoints)
	{
		Given += Points;
	}
	for (int32 Row = 0; Row < 5; ++Row)
	{
		// Four rows show the base value plus the given points, and the fifth what is left of 7:
		// with points 2, 1, 0 and 0 the first shows its base plus 2 and the last shows 4.
		const int32 Value = Row < 4 ? BaseValues[Row] + F.CreatePoints[size_t(Row)] : std::max(7 - Given, 0);
		P.Label(Captions[Row], 708.0f, Rows[Row], 106.0f, 17.0f, FrontEndCream, 0.75f);
		P.Label(std::to_string(Value), 828.0f, Rows[Row], 60.0f, 17.0f, FrontEndGold, 0.75f);
		P.Arrow(Hud.NewCharArrowTextures, 4, "^", 892.0f, Rows[Row], 20.0f, 894.0f);
	}
	P.Button(F.bCreateInFlight ? "Criando..." : "OK", 700.0f, 563.0f, 90.0f, 22.0f, !F.bCreateInFlight && !F.bQaPreview,
		false);
	P.Button("Cancelar", 827.0f, 563.0f, 90.0f, 22.0f, !F.bCreateInFlight, false);
	P.Label(StatusLine(Hud), 600.0f, 654.0f, 417.0f, 30.0f, FrontEndCream, 0.8f);
	P.Texture(Hud.NewCharBottomTexture, 100.0f, 650.0f, 512.0f, 128.0f);
	P.Label("Face", 176.0f, 654.0f, 103.0f, 16.0f, FrontEndInk, 0.7f);
	P.Label("Cabelo", 176.0f, 695.0f, 103.0f, 16.0f, FrontEndInk, 0.7f);
	const FVormekAppearanceCatalog& Catalog = VormekCharacterCatalog::GetAppearanceCatalog();
	// A class without faces in the catalog shows a plain default instead of a number that would
	// mean nothing.
	const std::string Face =
		Catalog.GetFaceCount(F.CreateClassId) == 0 ? std::string("Padrao") : Printf("Face %d", F.CreateFace);
	std::string Hair = "Padrao";
	if (Catalog.GetHairCount(F.CreateClassId) > 0)
	{
		// A hair entry with no material is shown as bald.
		Hair = Catalog.GetHairMaterial(F.CreateClassId, F.CreateHair).empty() ? std::string("Careca")
																			  : Printf("Cabelo %d", F.CreateHair);
	}
	P.Label(Face, 176.0f, 675.0f, 103.0f, 16.0f, FrontEndGold, 0.75f);
	P.Label(Hair, 176.0f, 716.0f, 103.0f, 17.0f, FrontEndGold, 0.75f);
	for (const float Y : {675.0f, 716.0f})
	{
		P.Arrow(Hud.NewCharArrowTextures, 0, "<", 144.0f, Y, 26.0f, 149.0f);
		P.Arrow(Hud.NewCharArrowTextures, 2, ">", 283.0f, Y, 26.0f, 288.0f);
	}
	P.Button("<<", 362.0f, 688.0f, 34.0f, 30.0f, true, false);
	// Of the two zoom buttons the one that would change nothing is disabled.
	P.Button("+", 418.0f, 664.0f, 34.0f, 30.0f, !F.bCreateCloseUp, false);
	P.Button("-", 418.0f, 708.0f, 34.0f, 30.0f, F.bCreateCloseUp, false);
	P.Button(">>", 474.0f, 688.0f, 34.0f, 30.0f, true, false);
}
} // namespace

void AVormekHUD::SyncFrontEndScene()
{
	FVormekAccountClient& F = FrontEnd;
	// Emptied before anything else, so pads from an earlier frame can be neither named nor clicked
	// when there is no scene or another screen is open.
	F.PadScreenBoxes = {};
	F.PadCharacterIndices = {-1, -1, -1};
	if (!IntroScene)
	{
		return;
	}
	const char* const StageNames[4] = {"HALL_INTRO", "HALL_SERVER", "CHARACTER_SELECT", "CHARACTER_CREATE"};
	// The names stand in the order of the screen values, and the mask keeps the index within the
	// four of them.
	const std::string Stage = StageNames[size_t(F.Screen) & 3];
	// The stage is entered once for each change of screen and not in every frame; the remembered
	// name makes the difference.
	if (F.HallStage != Stage)
	{
		IntroScene->EnterScreenStage(F.Screen);
		F.HallStage = Stage;
	}
	if (F.Screen == EVormekIntroScreen::CharacterCreate)
	{
		// The create screen has no pads, so it leaves here with the boxes still empty.
		IntroScene->SyncCreation(F.CreateClassId, F.CreateFace, F.CreateHair, F.CreateCameraYaw, F.bCreateCloseUp);
		return;
	}
	const bool bSelected = F.SelectedIndex >= 0 && F.SelectedIndex < int32(F.Characters.size());
	const FVormekCharacterSummary* Selected = bSelected ? &F.Characters[size_t(F.SelectedIndex)] : nullptr;
	// An index of -1 marks an empty pad. On the login and server screens the pads stay that way,
	// so the scene is told to show nobody on them.
	std::array<int32, 3> Indices{-1, -1, -1};
	std::array<int32, 3> Classes{-1, -1, -1};
	std::array<std::vector<int32>, 3> Worn;
	std::array<int32, 3> Faces{};
	std::array<int32, 3> Hairs{};
	if (F.Screen == EVormekIntroScreen::CharacterSelect)
	{
		Indices = IntroScene->GetVisiblePadIndices(int32(F.Characters.size()), F.SelectedIndex);
		for (size_t Pad = 0; Pad < 3; ++Pad)
		{
			if (Indices[Pad] >= 0 && Indices[Pad] < int32(F.Characters.size()))
			{
				const FVormekCharacterSummary& Entry = F.Characters[size_t(Indices[Pad])];
				Classes[Pad] = Entry.ClassId;
				Worn[Pad] = Entry.WornItems;
				Faces[Pad] = Entry.Face;
				Hairs[Pad] = Entry.Hair;
			}
		}
	}
	IntroScene->SyncSelection(F.Screen, Selected ? Selected->ClassId : 0,
		Selected && F.Screen == EVormekIntroScreen::CharacterSelect,
		Selected ? Selected->WornItems : std::vector<int32>(), Classes, Worn, Faces, Hairs);
	if (const APlayerController* Controller = GetOwningPlayerController())
	{
		for (int32 Pad = 0; Pad < 3; ++Pad)
		{
			FVormekHudRect Box;
			// A pad can be clicked and named only if it has a character and the scene could give
			// its box on the screen. Both values are written together, so an index does not appear
			// without its box.
			if (Indices[size_t(Pad)] >= 0 && IntroScene->GetPadScreenBox(Pad, *Controller, Box))
			{
				F.PadScreenBoxes[size_t(Pad)] = Box;
				F.PadCharacterIndices[size_t(Pad)] = Indices[size_t(Pad)];
			}
		}
	}
}

void AVormekHUD::DrawFrontEnd()
{
	FVormekAccountClient& F = FrontEnd;
	// The text field methods do nothing until this is set.
	bFrontEndActive = true;
	APlayerController* Controller = GetOwningPlayerController();
	if (Controller && Controller->CurrentMouseCursor == EMouseCursor::None)
	{
		Controller->CurrentMouseCursor = EMouseCursor::Default;
	}
	// Set-up that runs in the first front-end frame: pictures, saved preferences, preview
	// switches, scene, controller settings and the automatic login, in that order. The flag is
	// raised on the way, so later frames skip the whole block.
	if (!F.bFrontEndStarted)
	{
		// Grouped by kind and then by state, as the index in ArtButton expects; another order
		// would show wrong pictures.
		const char* const ButtonFiles[9] = {"intro_menu_button_n.png", "intro_menu_button_o.png",
			"intro_menu_button_d.png", "intro_server_row_n.png", "intro_server_row_o.png", "intro_server_row_d.png",
			"intro_small_button_n.png", "intro_small_button_o.png", "intro_small_button_d.png"};
		LoginLogoTexture = LoadUiTexture("login_logo.png");
		LoginBackdropTexture = LoadUiTexture("login_backdrop.png");
		LoginFrameTexture = LoadUiTexture("login_frame.png");
		ServerPanelTexture = LoadUiTexture("server_panel.png");
		CharPanelTexture = LoadUiTexture("char_panel.png");
		NewCharPanelTexture = LoadUiTexture("newchar_panel.png");
		NewCharBottomTexture = LoadUiTexture("newchar_bottom.png");
		const char* const ArrowFiles[6] = {"newchar_arrow_left.png", "newchar_arrow_left_o.png",
			"newchar_arrow_right.png", "newchar_arrow_right_o.png", "newchar_arrow_up.png", "newchar_arrow_up_o.png"};
		for (size_t Index = 0; Index < 6; ++Index)
		{
			NewCharArrowTextures[Index] = LoadUiTexture(ArrowFiles[Index]);
		}
		for (size_t Index = 0; Index < 9; ++Index)
		{
			ArtButtonTextures[Index] = LoadUiTexture(ButtonFiles[Index]);
		}
		LoadLoginPreferences(GetLoginPreferencesPath());
		F.bFrontEndStarted = true;

		const std::string IntroScreen = CommandLineValue("VormekIntroScreen=");
		if (Str::Equals(IntroScreen, "server", ESearchCase::IgnoreCase))
		{
			F.Screen = EVormekIntroScreen::ServerSelect;
			F.bQaPreview = true;
		}
		else if (Str::Equals(IntroScreen, "char", ESearchCase::IgnoreCase))
		{
			F.Screen = EVormekIntroScreen::CharacterSelect;
			F.bQaPreview = true;
		}
		else if (Str::Equals(IntroScreen, "create", ESearchCase::IgnoreCase))
		{
			F.Screen = EVormekIntroScreen::CharacterCreate;
			// The preview jumps straight to this screen and does not pass through
			// OpenCharacterCreate, so focus, face, hair and points are set here.
			F.FocusedField = 2;
			F.CreateFace = VormekCharacterCatalog::GetDefaultFaceForClass(F.CreateClassId);
			F.CreateHair = VormekCharacterCatalog::GetDefaultHairForClass(F.CreateClassId);
			F.CreatePoints = {};
			F.bQaPreview = true;
		}
		// A preview gets two sample characters, so the select screen has something to show; the
		// extra switch leaves the list empty instead.
		if (F.bQaPreview && !FParse::Param(FCommandLine::Get(), "VormekQaEmptyAccount"))
		{
			FVormekCharacterSummary Naga;
			Naga.CharacterId = 1;
			Naga.Name = "Naga01";
			Naga.WornItems = {4001, 5026, 5171, 5421, 5635};
			FVormekCharacterSummary Asura;
			Asura.CharacterId = 2;
			Asura.Name = "Asura01";
			Asura.ClassId = 1;
			Asura.Level = 7;
			F.Characters = {Naga, Asura};
			F.bDeleteArmed = false;
			F.SelectedIndex = 0;
		}
		F.bSkipServerSelect = !ShouldShowServerScreen();

		UWorld* World = GetWorld();
		if (Controller)
		{
			// The scene behind the front end; the entry map's pawn and ground are hidden whether or
			// not it came.
			if (World)
			{
				const VormekFrontEndScene::FFactory& Factory = VormekFrontEndScene::GetFactory();
				if (!IntroScene && Factory)
				{
					IntroScene = Factory(*World);
					if (AActor* Target = IntroScene ? IntroScene->GetViewTarget() : nullptr)
					{
						Controller->SetViewTargetWithBlend(Target, 0.0f);
						// Set when the scene supplied a view. Otherwise the backdrop picture
						// further down is drawn in its place.
						F.bIntroViewTargetSet = true;
					}
				}
				if (APawn* Pawn = Controller->GetPawn())
				{
					Pawn->SetActorHiddenInGame(true);
				}
				for (TActorIterator<AVormekGround> It(World); It; ++It)
				{
					(*It)->SetActorHiddenInGame(true);
				}
			}
			// Keys typed into the fields and clicks on the canvas are not to move or turn anything
			// in the world behind.
			Controller->SetIgnoreMoveInput(true);
			Controller->SetIgnoreLookInput(true);
			Controller->bShowMouseCursor = true;
		}
		if (UVormekGameInstance* Instance = World ? Cast<UVormekGameInstance>(World->GetGameInstance()) : nullptr)
		{
			// A failure kept in the game instance, which outlasts a change of world, is shown on
			// the first screen after the return.
			const std::string Failure = Instance->TakePendingFailureText();
			if (!Failure.empty())
			{
				F.StatusText = Failure;
			}
		}
		// The password part is a secret: it goes only into the field, never into a log line or a file.
		std::string AutoLogin;
		if (!F.bQaPreview && !F.bAutoLoginUsed && FParse::Value(FCommandLine::Get(), "VormekAutoLogin=", AutoLogin))
		{
			// The text is split at the first colon, so a password may contain more of them. A
			// missing colon, or one at the very start with no name before it, is ignored.
			const size_t Colon = AutoLogin.find(':');
			if (Colon != std::string::npos && Colon > 0)
			{
				F.bAutoLoginUsed = true;
				F.AccountText = AutoLogin.substr(0, Colon);
				F.PasswordText = AutoLogin.substr(Colon + 1);
				F.AccountCaret = Str::Len16(F.AccountText);
				F.PasswordCaret = Str::Len16(F.PasswordText);
				if (!F.bLoginInFlight)
				{
					F.RequestLogin();
				}
			}
		}
	}
	if (Canvas == nullptr)
	{
		return;
	}
	// The scale follows the height alone, and the 1024 wide design canvas is centred. In a window
	// of 1280 x 1024 it is about 1365.3 pixels wide, so the origin is near -42.7 and both sides
	// are cut a little.
	const float S = Canvas->ClipY / 768.0f;
	const FVector2D O((Canvas->ClipX - 1024.0f * S) / 2.0f, 0.0);
	// Comes before the drawing and the input, because both use the pad boxes that it projects for
	// this frame.
	SyncFrontEndScene();
	if (!F.bIntroViewTargetSet)
	{
		if (LoginBackdropTexture)
		{
			// The larger scale covers the whole canvas and lets the rest hang over: at 1920 x 1080
			// it is 1.875, so the picture is 1440 high and loses 180 pixels at the top and at the
			// bottom.
			const float Cover = std::max(Canvas->ClipX / 1024.0f, Canvas->ClipY / 768.0f);
			DrawHudTexture(LoginBackdropTexture.get(), (Canvas->ClipX - 1024.0f * Cover) / 2.0f,
				(Canvas->ClipY - 768.0f * Cover) / 2.0f, 1024.0f * Cover, 768.0f * Cover,
				FLinearColor(0.42f, 0.42f, 0.45f, 1.0f), 0);
		}
		else
		{
			DrawFramedBox(0.0f, 0.0f, Canvas->ClipX, Canvas->ClipY, FLinearColor(0.03f, 0.03f, 0.04f, 1.0f),
				FLinearColor(0.03f, 0.03f, 0.04f, 1.0f));
		}
	}
	FFrontEndPainter Painter{*this, S, O, GetFrontEndPointer(S, O)};
	const double Margin = std::max((Canvas->ClipX / std::max(S, 0.001f) - 1024.0) / 2.0, 0.0);
	switch (F.Screen)
	{
		case EVormekIntroScreen::Login:
			DrawLoginScreen(Painter);
			break;
		case EVormekIntroScreen::ServerSelect:
			DrawServerSelectScreen(Painter);
			break;
		case EVormekIntroScreen::CharacterSelect:
			DrawCharacterSelectScreen(Painter, Margin);
			break;
		case EVormekIntroScreen::CharacterCreate:
			DrawCharacterCreateScreen(Painter);
			break;
	}
	if (F.bQaPreview)
	{
		Painter.Label(Printf("PREVIA VISUAL QA - sem alterar a conta | mouse %.0f,%.0f tela %dx%d", Painter.Pointer.X,
						  Painter.Pointer.Y, int32(Canvas->ClipX), int32(Canvas->ClipY)),
			430.0f, 735.0f, 590.0f, 22.0f, FrontEndGold, 0.8f);
	}
	// Input comes last, so a click is tested against what was just drawn, and what it changes is
	// seen in the next frame.
	HandleFrontEndInput(S, O);
}

void AVormekHUD::HandleFrontEndInput(float Scale, const FVector2D& Origin)
{
	APlayerController* Controller = GetOwningPlayerController();
	if (!Controller)
	{
		return;
	}
	FVormekAccountClient& F = FrontEnd;
	// A key counts once: pressed since the last frame, or held now and not at the last front-end
	// frame (the controller forgets its presses in its own tick, before the HUD draws).
	const auto Pressed = [&](const FKey& Key)
	{
		const bool bDown = Controller->IsInputKeyDown(Key);
		bool& bWasDown = FrontEndKeysDown[Key];
		const bool bEdge = Controller->WasInputKeyJustPressed(Key) || (bDown && !bWasDown);
		bWasDown = bDown;
		return bEdge;
	};
	// The keys are all read here, before the branch on the screen, so their held state stays
	// current everywhere. An Enter that leaves one screen is therefore not counted again by the
	// next while it is still held.
	const bool bClick = Pressed(EKeys::LeftMouseButton);
	const bool bEnter = Pressed(EKeys::Enter);
	const bool bEscape = Pressed(EKeys::Escape);
	const bool bSpace = Pressed(EKeys::SpaceBar);
	const bool bPageUp = Pressed(EKeys::PageUp);
	const bool bPageDown = Pressed(EKeys::PageDown);
	const bool bLeft = Pressed(EKeys::Left);
	const bool bRight = Pressed(EKeys::Right);
	const bool bUp = Pressed(EKeys::Up);
	const bool bDown = Pressed(EKeys::Down);
	const bool bN = Pressed(EKeys::N);
	const FVector2D P = GetFrontEndPointer(Scale, Origin);

	switch (F.Screen)
	{
		case EVormekIntroScreen::Login:
		{
			// The area covers the caption as well as the small box. The toggle stays changed even
			// when saving fails; the status line tells the player.
			if (bClick && !F.bLoginInFlight && Inside(P, 410.5f, 520.0f, 200.0f, 25.0f))
			{
				F.bRememberId = !F.bRememberId;
				if (!SaveLoginPreferences(GetLoginPreferencesPath()))
				{
					F.StatusText = "Nao foi possivel salvar o ID neste computador.";
				}
			}
			const bool bEntrar = bClick && Inside(P, 436.5f, 564.0f, 60.0f, 22.0f);
			// Button and Enter share one request, and the flag keeps a second one from being sent
			// while the first is running.
			if ((bEntrar || bEnter) && !F.bLoginInFlight)
			{
				F.RequestLogin();
			}
			if (bClick && !F.bLoginInFlight && Inside(P, 824.0f, 728.0f, 184.0f, 24.0f))
			{
				F.StatusText = Printf("Resolucao alterada para %s.", CycleResolution());
			}
			if (bClick && Inside(P, 530.5f, 564.0f, 60.0f, 22.0f))
			{
				Controller->ConsoleCommand("quit");
			}
			break;
		}
		case EVormekIntroScreen::ServerSelect:
		{
			bool bGoOn = false;
			if (bClick && Inside(P, 541.5f, 541.5f, 60.0f, 23.0f))
			{
				// Leaving the switch here means that an Enter or Escape pressed in the same frame
				// is not looked at.
				F.Screen = EVormekIntroScreen::Login;
				F.FocusedField = 0;
				F.StatusText.clear();
				break;
			}
			if (bClick && Inside(P, 396.5f, 258.5f, 231.0f, 23.0f))
			{
				F.SelectedServer = 0;
			}
			if (bClick && Inside(P, 423.5f, 541.5f, 60.0f, 23.0f))
			{
				bGoOn = true;
			}
			else if (bEnter || bSpace)
			{
				bGoOn = true;
			}
			if (bGoOn)
			{
				// Without a sign-in the player is sent back to the login screen with a message
				// instead of on to the list.
				if (F.bSignedIn || F.bQaPreview)
				{
					F.Screen = EVormekIntroScreen::CharacterSelect;
					F.StatusText.clear();
					F.RefreshCharacterList();
				}
				else
				{
					F.StatusText = "Entre na conta para continuar.";
					F.Screen = EVormekIntroScreen::Login;
					F.FocusedField = 0;
				}
			}
			if (bEscape)
			{
				F.Screen = EVormekIntroScreen::Login;
				F.FocusedField = 0;
			}
			break;
		}
		case EVormekIntroScreen::CharacterSelect:
		{
			if (F.bJoinInFlight || F.bDeleteInFlight)
			{
				break;
			}
			if (bClick && Canvas)
			{
				const EVormekIntroScreen Before = F.Screen;
				HandleCharacterSelectClick(P, Scale, Origin, Canvas->ClipX);
				// The click may have started a request or opened another screen; a key of the same
				// frame would then act on a state it was not meant for.
				if (F.bJoinInFlight || F.bDeleteInFlight || F.Screen != Before)
				{
					break;
				}
			}
			if (!F.Characters.empty())
			{
				// The page keys come first and move by four, the arrows by one. With five
				// characters and index 3, Page Down would give 7 and is held at 4, the last one.
				const int32 Step = bPageDown ? 4 : bPageUp ? -4 : (bRight || bDown) ? 1 : (bLeft || bUp) ? -1 : 0;
				if (Step != 0)
				{
					F.SetSelectedCharacterIndex(std::clamp(F.SelectedIndex + Step, 0, int32(F.Characters.size()) - 1));
				}
			}
			if (bN && !F.bCreateInFlight)
			{
				OpenCharacterCreate();
			}
			else if (bEnter)
			{
				F.RequestJoinTicket();
			}
			else if (bEscape)
			{
				// Escape goes back one level: it closes the panel first, then leads to the server
				// screen, or signs out when that screen is skipped and there is nothing in
				// between.
				if (F.bInfoPanelOpen)
				{
					CancelDeleteConfirmation();
				}
				else if (F.bSkipServerSelect)
				{
					F.SignOut();
				}
				else
				{
					F.Screen = EVormekIntroScreen::ServerSelect;
					F.StatusText.clear();
				}
			}
			break;
		}
		case EVormekIntroScreen::CharacterCreate:
		{
			if (F.bCreateInFlight)
			{
				break;
			}
			bool bOk = false;
			if (bClick)
			{
				const float Rows[5] = {376.0f, 412.0f, 444.0f, 476.0f, 508.0f};
				const auto In = [&](float X0, float X1, float Y0, float Y1)
				{
					return P.X >= X0 && P.X <= X1 && P.Y >= Y0 && P.Y <= Y1;
				};
				const FVormekAppearanceCatalog& Catalog = VormekCharacterCatalog::GetAppearanceCatalog();
				// Counted once before the rows are tested. The rows do not overlap, so one click
				// gives at most one point and the sum cannot pass 7.
				int32 Given = 0;
				for (const int32 Points : F.CreatePoints)
				{
					Given += Points;
				}
				if (In(728, 750, 133, 154))
				{
					CycleCreateTribe(-1);
				}
				else if (In(865, 887, 133, 154))
				{
					CycleCreateTribe(1);
				}
				if (In(144, 170, 675, 692))
				{
					F.CreateFace = Catalog.CycleFace(F.CreateClassId, F.CreateFace, -1);
				}
				else if (In(283, 309, 675, 692) || In(176, 279, 675, 691))
				{
					F.CreateFace = Catalog.CycleFace(F.CreateClassId, F.CreateFace, 1);
				}
				if (In(144, 170, 716, 733))
				{
					F.CreateHair = Catalog.CycleHair(F.CreateClassId, F.CreateHair, -1);
				}
				else if (In(283, 309, 716, 733) || In(176, 279, 716, 733))
				{
					F.CreateHair = Catalog.CycleHair(F.CreateClassId, F.CreateHair, 1);
				}
				for (int32 Row = 0; Row < 5; ++Row)
				{
					if (!In(0, 1024, Rows[Row], Rows[Row] + 17.0f))
					{
						continue;
					}
					// The up arrow gives a point while fewer than 7 are given. On the fifth row it
					// takes them all back, and a click on one of the four values takes one back
					// from it.
					if (In(892, 912, 0, 768) && Row < 4 && Given < 7)
					{
						++F.CreatePoints[size_t(Row)];
					}
					else if (In(892, 912, 0, 768) && Row == 4)
					{
						F.CreatePoints = {};
						break;
					}
					else if (In(828, 888, 0, 768) && Row < 4 && F.CreatePoints[size_t(Row)] > 0)
					{
						--F.CreatePoints[size_t(Row)];
					}
				}
				if (In(362, 396, 688, 718))
				{
					F.CreateCameraYaw -= 30.0f;
				}
				else if (In(474, 508, 688, 718))
				{
					F.CreateCameraYaw += 30.0f;
				}
				if (In(418, 452, 664, 694))
				{
					F.bCreateCloseUp = true;
				}
				else if (In(418, 452, 708, 738))
				{
					F.bCreateCloseUp = false;
				}
				if (In(827, 917, 563, 585))
				{
					F.Screen = EVormekIntroScreen::CharacterSelect;
					F.StatusText.clear();
					// This leaves the switch, so an Enter in the same frame does not send a
					// request after cancelling.
					break;
				}
				if (In(700, 790, 563, 585))
				{
					F.RequestCreateCharacter();
					bOk = true;
				}
			}
			// The flag set by the button keeps a click and Enter in the same frame from sending
			// two requests.
			if (!bOk && bEnter)
			{
				F.RequestCreateCharacter();
			}
			if (bEscape)
			{
				F.Screen = EVormekIntroScreen::CharacterSelect;
				F.StatusText.clear();
			}
			break;
		}
	}
}

bool ShouldShowServerScreen()
{
	const std::string AutoScreen = CommandLineValue("VormekAutoScreen=");
	// This value is tested first and wins over the switches below, which could otherwise force the
	// server screen.
	if (Str::Equals(AutoScreen, "char", ESearchCase::IgnoreCase))
	{
		return false;
	}
	// The count stays at 1 when the command line does not give one, so the screen is skipped by
	// default; a count of 2 shows it.
	int32 ServerCount = 1;
	FParse::Value(FCommandLine::Get(), "VormekServerCount=", ServerCount);
	return FParse::Param(FCommandLine::Get(), "VormekForceServerScreen") ||
		Str::Equals(AutoScreen, "server", ESearchCase::IgnoreCase) || ServerCount > 1;
}
