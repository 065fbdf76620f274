// The chat window in the bottom-left corner: the message log seen through the chat tab and the
// channel filters, the chat line, the tabs, and the chat filter window; and the submission of the
// typed line.
#include "Hud/VormekHUD.h"

#include "Character/VormekCharacter.h"
#include "Social/VormekChat.h"

#include "Canvas/Canvas.h"
#include "Canvas/Font.h"
#include "Core/Format.h"
#include "Core/Str.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Input/InputCoreTypes.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr FLinearColor HudGold(1.0f, 0.85f, 0.4f, 1.0f);
constexpr FLinearColor HudBronze(0.62f, 0.5f, 0.28f, 0.92f);
constexpr FLinearColor HudPanelFill(0.03f, 0.03f, 0.04f, 0.84f);
constexpr FLinearColor HudLight(0.92f, 0.92f, 0.9f, 1.0f);
constexpr FLinearColor HudGrey(0.75f, 0.75f, 0.75f, 1.0f);
// Also sets the scroll limit and the row beside which the up arrow is drawn, so a change here
// moves all three together.
constexpr int32 VisibleLines = 8;

// Indexed by ChatTab. Tabs 2 to 4 share their numbers with the party, ashram and union channels,
// which CollectVisibleChatLines relies on when it compares the two; reordering the labels alone
// would break that match.
const char* const ChatTabLabels[7] = {"Chat Set", "All", "Party", "Ashram", "Union", "Address", "Chatting log"};
const char* const FilterLabels[6] = {"All / Normal", "Whisper", "Party", "Ashram", "Union", "Sistema"};

float F(double Value)
{
	return static_cast<float>(Value);
}

// Width at scale 1; the caller multiplies by its own text scale. Without a font the result is 0,
// so nothing counts as too wide.
float MeasureWidth(const std::string& Text)
{
	const UFont* Font = AVormekHUD::GetHudFont();
	return Font != nullptr ? Font->GetStringWidth(Text) : 0.0f;
}

// Drops the last UTF-8 character of a line.
void RemoveLastCharacter(std::string& Text)
{
	if (Text.empty())
	{
		return;
	}
	// UTF-8 continuation bytes have the form 10xxxxxx, so the walk back stops at the byte that
	// starts the character. For "aé" (61 C3 A9) End goes from 2 to 1 and the erase leaves "a".
	size_t End = Text.size() - 1;
	while (End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80)
	{
		--End;
	}
	Text.erase(End);
}
} // namespace

// The pointers lead into MessageLog itself, so they hold only until the log next changes; collect
// them again for each use rather than storing them.
std::vector<const FVormekHudMessage*> AVormekHUD::CollectVisibleChatLines() const
{
	std::vector<const FVormekHudMessage*> Lines;
	for (const FVormekHudMessage& Line : MessageLog)
	{
		const int32 Channel = Line.Channel;
		// Tab 6 shows the whole log, past both the channel filters and the tab's own channel test.
		if (ChatTab != 6)
		{
			// The clamp keeps the index inside the six filters: a line with channel 9 obeys filter
			// 5, one with -1 obeys filter 0.
			if (!ChatChannelFilters[static_cast<size_t>(std::clamp(Channel, 0, 5))])
			{
				continue;
			}
			// Channel 5 lines also pass on the party, ashram and union tabs, provided filter 5 is
			// on.
			if ((ChatTab == 2 || ChatTab == 3 || ChatTab == 4) && Channel != ChatTab && Channel != 5)
			{
				continue;
			}
		}
		Lines.push_back(&Line);
	}
	return Lines;
}

void AVormekHUD::DrawChatWindow()
{
	if (Canvas == nullptr)
	{
		return;
	}
	const FVector2D Viewport = GetViewportSize();
	const std::vector<const FVormekHudMessage*> Lines = CollectVisibleChatLines();
	const int32 N = static_cast<int32>(Lines.size());
	// The clamped value is stored back, so an offset left too large by a tab or filter change is
	// corrected on the next draw. With 20 lines the limit is 12; with 8 or fewer it is 0.
	ChatScrollOffset = std::clamp(ChatScrollOffset, 0, std::max(N - VisibleLines, 0));
	for (int32 Index = 0; Index < std::min(N - ChatScrollOffset, VisibleLines); ++Index)
	{
		// Row 0 takes the newest line not scrolled past and higher rows take older ones. With 20
		// lines and an offset of 3, row 0 reads entry 16 and row 7 reads entry 9.
		const FVormekHudMessage& Line = *Lines[static_cast<size_t>(N - ChatScrollOffset - 1 - Index)];
		const FVector2D At = VormekHUD::GetChatLinePosition(Viewport, Index);
		DrawHudText(Line.Text, F(At.X), F(At.Y), Line.Color, 0.62f, false);
	}
	const float UpY = F(VormekHUD::GetChatLinePosition(Viewport, VisibleLines - 1).Y);
	const float DownY = F(VormekHUD::GetChatLinePosition(Viewport, 0).Y);
	DrawHudTexture(GetHudTexture("UI_ScrollBar_Button01_N_U14X16"), 3.0f, UpY, 14.0f, 16.0f, FLinearColor::White, 0);
	DrawHudTexture(GetHudTexture("UI_ScrollBar_Button01_N_D14X16"), 3.0f, DownY, 14.0f, 16.0f, FLinearColor::White, 0);

	const FVormekHudRect Input = VormekHUD::GetChatInputRect(Viewport);
	const float IX = F(Input.X);
	const float IY = F(Input.Y);
	const float IW = F(Input.W);
	const float IH = F(Input.H);
	if (bChatInputOpen)
	{
		DrawFramedBox(IX, IY, IW, IH, FLinearColor(0.0f, 0.0f, 0.0f, 0.8f), HudGold);
	}
	else
	{
		DrawFramedBox(IX, IY, IW, IH, FLinearColor(0.0f, 0.0f, 0.0f, 0.55f), FLinearColor(0.42f, 0.42f, 0.42f, 0.9f));
	}
	const std::string& Typed = ChatInputText;
	const char* Label = "All";
	FLinearColor LabelColor(0.92f, 0.92f, 0.9f, 1.0f);
	// A typed prefix decides the label, and the tab counts only while the line is closed, because
	// SubmitChatInput sends the text without adding anything for the tab. The trailing space is
	// part of the test: "/p" alone still shows "All".
	if (Str::StartsWith(Typed, "/w "))
	{
		Label = "Wsp";
		LabelColor = FLinearColor(0.95f, 0.55f, 0.95f, 1.0f);
	}
	else if (Str::StartsWith(Typed, "/party ") || Str::StartsWith(Typed, "/p ") || (!bChatInputOpen && ChatTab == 2))
	{
		Label = "Pty";
		LabelColor = FLinearColor(0.45f, 0.85f, 1.0f, 1.0f);
	}
	else if (Str::StartsWith(Typed, "/ashram ") || Str::StartsWith(Typed, "/g ") || (!bChatInputOpen && ChatTab == 3))
	{
		Label = "Ash";
		LabelColor = VormekHUD::GetChannelColor(3);
	}
	else if (Str::StartsWith(Typed, "/union ") || Str::StartsWith(Typed, "/u ") || (!bChatInputOpen && ChatTab == 4))
	{
		Label = "Uni";
		LabelColor = VormekHUD::GetChannelColor(4);
	}
	DrawTextInBox(Label, IX, IY, IW, IH, LabelColor, 0.62f, false);
	if (bChatInputOpen)
	{
		// The end of a long line stays in view.
		const float Room = IW - 42.0f;
		// Trimming whole UTF-16 units from the front keeps accented letters intact, where trimming
		// single UTF-8 bytes could cut one in half.
		std::u16string Shown = Str::Utf8ToUtf16(Typed);
		while (!Shown.empty() && MeasureWidth(Str::Utf16ToUtf8(Shown)) * 0.62f > Room)
		{
			Shown.erase(0, 1);
		}
		const UWorld* World = GetWorld();
		const double Real = World != nullptr ? World->GetRealTimeSeconds() : 0.0;
		// The caret shows during the first half of each second: at 12.3 it is visible, at 12.7 it
		// is not. Without a world the time is 0 and it stays visible.
		const bool bCaret = Real - std::floor(Real) < 0.5;
		DrawTextInBox(Str::Utf16ToUtf8(Shown) + (bCaret ? "_" : " "), IX + 34.0f, IY, IW - 34.0f, IH,
			FLinearColor::White, 0.62f, false);
	}

	const FVormekHudRect Mode = VormekHUD::GetChatModeButtonRect(Viewport);
	DrawHudTexture(
		GetHudTexture("UI_Button43_N_31X21"), F(Mode.X), F(Mode.Y), F(Mode.W), F(Mode.H), FLinearColor::White, 0);
	DrawTextInBox(Printf("C%d", ChatSetNumber + 1), F(Mode.X), F(Mode.Y), F(Mode.W), F(Mode.H), HudLight, 0.62f, true);
	for (int32 Tab = 0; Tab < 7; ++Tab)
	{
		const FVormekHudRect Rect = VormekHUD::GetChatTabRect(Viewport, Tab);
		const bool bSelected = Tab == ChatTab;
		DrawHudTexture(GetHudTexture(bSelected ? "UI_Button44_D_64X21" : "UI_Button44_N_64X21"), F(Rect.X), F(Rect.Y),
			F(Rect.W), F(Rect.H), FLinearColor::White, 0);
		// A label wider than its tab ("Chatting log") is drawn smaller so that it stays on it.
		DrawTextInBox(ChatTabLabels[Tab], F(Rect.X), F(Rect.Y), F(Rect.W), F(Rect.H),
			bSelected ? FLinearColor::White : FLinearColor(0.8f, 0.8f, 0.78f, 1.0f),
			FitTextScale(ChatTabLabels[Tab], F(Rect.W) - 6.0f, 0.68f), true);
	}
	const FVormekHudRect LastTab = VormekHUD::GetChatTabRect(Viewport, 6);
	const char* const Icons[3] = {"UI_party_icon_off", "UI_ashiram_icon_off", "UI_Letter_OFF"};
	for (int32 K = 0; K < 3; ++K)
	{
		// The 36-pixel step leaves 4 pixels between the icons, whose bottom edges line up with
		// that of the last tab.
		DrawHudTexture(GetHudTexture(Icons[K]), F(LastTab.X + LastTab.W) + 8.0f + 36.0f * static_cast<float>(K),
			F(LastTab.Y + LastTab.H) - 32.0f, 32.0f, 32.0f, FLinearColor::White, 0);
	}
}

void AVormekHUD::DrawChatFilterWindow()
{
	// Cleared ahead of the canvas check, so a call that draws nothing leaves no old rows to be
	// hit.
	ChatFilterRegions.clear();
	if (Canvas == nullptr)
	{
		return;
	}
	// 194 is the height of 156 plus 38 pixels below the window: on a 768-pixel viewport it spans
	// 574 to 730.
	const float Y = static_cast<float>(GetViewportSize().Y) - 194.0f;
	ChatFilterRect = FVormekHudRect(38.0, Y, 152.0, 156.0);
	DrawFramedBox(38.0f, Y, 152.0f, 156.0f, HudPanelFill, HudGold);
	DrawHudText("Filtros do Chat", 48.0f, Y + 6.0f, HudGold, 0.64f, false);
	for (int32 Row = 0; Row < 6; ++Row)
	{
		const bool bOn = ChatChannelFilters[static_cast<size_t>(Row)];
		const float RowY = Y + 26.0f + 20.0f * static_cast<float>(Row);
		DrawFramedBox(46.0f, RowY, 136.0f, 18.0f,
			bOn ? FLinearColor(0.1f, 0.16f, 0.1f, 0.9f) : FLinearColor(0.12f, 0.06f, 0.06f, 0.9f), HudBronze);
		DrawTextInBox(Printf("[%s] %s", bOn ? "X" : " ", FilterLabels[Row]), 46.0f, RowY, 136.0f, 18.0f,
			bOn ? HudLight : HudGrey, 0.6f, false);
		// Rows are added in channel order, so a region's index is also its index in
		// ChatChannelFilters.
		ChatFilterRegions.push_back(FVormekHudRect(46.0, RowY, 136.0, 18.0));
	}
}

// Replaces whatever was being typed, which lets a caller open the line with a command already in
// it.
void AVormekHUD::OpenChatInput(const std::string& Text)
{
	bChatInputOpen = true;
	ChatInputText = Text;
}

void AVormekHUD::SubmitChatInput()
{
	// The line closes and empties on every path, including an empty or refused text.
	bChatInputOpen = false;
	const std::string Text = SanitizeChatText(ChatInputText);
	ChatInputText.clear();
	if (Text.empty())
	{
		return;
	}
	// The server reads the line again; a line it would refuse is answered here without a send.
	const FVormekChatCommand Command = ParseChatCommand(Text);
	if (!Command.Error.empty())
	{
		AddHudMessage(Command.Error, VormekHUD::GetChannelColor(5), 5);
		return;
	}
	const APlayerController* Controller = GetOwningPlayerController();
	if (AVormekCharacter* Character = Controller != nullptr ? Cast<AVormekCharacter>(Controller->GetPawn()) : nullptr)
	{
		// The text itself is sent; the parsed command serves only for its error.
		Character->ServerSay(Text);
	}
}

// True means the key was taken. An open chat line comes before a focused social field, and either
// one takes every key, even those it does nothing with.
bool AVormekHUD::HandleTextInputKey(const FKey& Key)
{
	if (bChatInputOpen)
	{
		if (Key == EKeys::Enter)
		{
			SubmitChatInput();
		}
		else if (Key == EKeys::Escape)
		{
			bChatInputOpen = false;
			ChatInputText.clear();
		}
		else if (Key == EKeys::BackSpace)
		{
			RemoveLastCharacter(ChatInputText);
		}
		return true;
	}
	if (SocialFocus != 0)
	{
		if (Key == EKeys::Enter || Key == EKeys::Escape)
		{
			// Enter and Escape both only drop the focus; the field keeps its text.
			SocialFocus = 0;
		}
		else if (std::string* Field = Key == EKeys::BackSpace ? GetFocusedSocialText() : nullptr)
		{
			RemoveLastCharacter(*Field);
		}
		return true;
	}
	return false;
}
