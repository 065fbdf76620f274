// The in-game frame: which HUD a frame draws, the order of its layers, the message log, the
// shortcut actions of the HUD and the drags that outlive a press.
#include "Hud/VormekHUD.h"

#include "Character/VormekCharacter.h"
#include "Framework/VormekGameInstance.h"
#include "Hud/VormekShortcuts.h"
#include "Skills/VormekSkills.h"
#include "Social/VormekChat.h"
#include "World/VormekMonster.h"

#include "Canvas/Canvas.h"
#include "Canvas/Font.h"
#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Str.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Input/InputCoreTypes.h"
#include "Net/NetDriver.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr FLinearColor Gold(1.0f, 0.85f, 0.4f, 1.0f);
constexpr FLinearColor NoticeColor(0.95f, 0.45f, 0.95f, 1.0f);
constexpr size_t MaxLogLines = 100;
constexpr uint8 SystemChannel = 5;

} // namespace

void AVormekHUD::DrawHUD()
{
	AHUD::DrawHUD();
	if (Canvas == nullptr)
	{
		return;
	}
	const UWorld* World = GetWorld();
	if (World == nullptr)
	{
		return;
	}
	if (World->GetNetMode() != NM_Standalone)
	{
		if (AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn()))
		{
			DrawGameHud(Character);
			DrawGameCursor();
		}
		return;
	}
	// A standalone game with the intro flow on and no offline-world switch is the front end's
	// place; an offline world has no HUD at all.
	if (IsIntroFlowActive())
	{
		DrawFrontEnd();
	}
}

void AVormekHUD::DrawGameHud(AVormekCharacter* Character)
{
	if (Canvas == nullptr || Character == nullptr)
	{
		return;
	}
	LastViewportSize = FVector2D(Canvas->ClipX, Canvas->ClipY);
	RunQaNpcCommands();
	const double Now = GetWorld() != nullptr ? GetWorld()->GetTimeSeconds() : 0.0;
	// Later calls draw over earlier ones: labels in the world first, then panels and windows, and
	// the drag feedback last. The drag updates sit in the same block, so while the interface is
	// hidden a drag in progress is not followed and waits until the interface is shown again.
	if (!bInterfaceHidden)
	{
		DrawDroppedItemLabels();
		DrawNamePlates();
		DrawNpcNames();
		UpdatePortalHint(Character);
		DrawMoveMarker(Character);
		DrawStatusPanel(Character);
		DrawTargetPanel(Character->SelectedTarget.Get());
		DrawQuickBar(Character);
		DrawTestSkillBanner();
		DrawChatWindow();
		DrawPranaBar(Character);
		DrawMenuButtons();
		DrawMainWindow(Character);
		if (bChatFilterOpen)
		{
			DrawChatFilterWindow();
		}
		DrawSocialWindows(Character);
		DrawNpcWindows(Character);
		UpdateQuickBarDrag();
		UpdateMainWindowDrag();
		UpdateDialogWindowDrag();
		UpdateItemDrag();
		UpdateSkillDrag();
		DrawFrameRateLine();
		DrawDragFeedback();
	}
	// This text and the level text below stand outside the block above, so they appear even with
	// the interface hidden.
	if (Character->Vitals.Health < 1)
	{
		DrawHudText("Voce caiu. Renascendo na vila...", Canvas->ClipX * 0.5f, Canvas->ClipY * 0.38f,
			FLinearColor(1.0f, 0.4f, 0.3f, 1.0f), 1.6f, true);
	}
	if (Now - Character->LevelUpEffectAt < 3.0)
	{
		DrawHudText(
			Printf("Nivel %d!", Character->Level), Canvas->ClipX * 0.5f, Canvas->ClipY * 0.3f, Gold, 2.0f, true);
	}
}

void AVormekHUD::DrawMoveMarker(const AVormekCharacter* Character)
{
	if (!Character->bMoveActive)
	{
		return;
	}
	const FVector Screen = Project(Character->MoveGoal + FVector(0.0, 0.0, 10.0));
	// Without a positive depth the goal is not in front of the camera, and its X and Y would put
	// the marker in a false place.
	if (Screen.Z <= 0.0)
	{
		return;
	}
	const float X = static_cast<float>(Screen.X);
	const float Y = static_cast<float>(Screen.Y);
	if (const UTexture2D* Marker = GetHudTexture("MoveMarker"))
	{
		// Half of the 48 pixel size is taken off both ways, which centres the picture on the
		// projected goal.
		DrawHudTexture(Marker, X - 24.0f, Y - 24.0f, 48.0f, 48.0f, FLinearColor(1.0f, 1.0f, 1.0f, 0.9f), 0);
		return;
	}
	DrawHudText("+", X, Y - 12.0f, Gold, 1.4f, true);
}

void AVormekHUD::DrawTestSkillBanner()
{
	int32 SkillId = 0;
	if (!FParse::Value(FCommandLine::Get(), "VormekQaCast=", SkillId))
	{
		return;
	}
	const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(SkillId);
	if (Skill == nullptr)
	{
		return;
	}
	const std::string Text = "Em teste: " + Skill->Name;
	float TextW = 0.0f;
	float TextH = 0.0f;
	if (const UFont* Font = GetHudFont())
	{
		Font->GetStringSize(Text, TextW, TextH);
	}
	// The width follows the text at its drawn scale of 0.9 plus 10 pixels on either side: a text
	// measured at 100 gives a box of 110, with the text starting at 59 + 10 = 69.
	DrawFramedBox(59.0f, 24.0f, TextW * 0.9f + 20.0f, 30.0f, FLinearColor(0.02f, 0.02f, 0.03f, 0.72f),
		FLinearColor(0.62f, 0.5f, 0.28f, 0.9f));
	DrawHudText(Text, 69.0f, 29.0f, Gold, 0.9f, false);
}

void AVormekHUD::DrawFrameRateLine()
{
	const UWorld* World = GetWorld();
	const float Delta = World != nullptr ? World->GetDeltaSeconds() : 0.0f;
	// A frame time of 0 would divide by zero, so it shows as 0 FPS; 0.02 seconds shows as 50.
	const double Fps = Delta > 0.0f ? 1.0 / Delta : 0.0;
	// The round trip the connection to the zone server measures (0 until its first answer).
	int32 PingMs = 0;
	const UGameNetDriver* Driver = World != nullptr ? Cast<UGameNetDriver>(World->GetNetDriver()) : nullptr;
	if (const UGameNetConnection* Server = Driver != nullptr ? Driver->GetServerConnection() : nullptr;
		Server != nullptr && Server->HasRoundTrip())
	{
		PingMs = static_cast<int32>(Server->GetRoundTripSeconds() * 1000.0);
	}
	const FLinearColor Color =
		PingMs > 150 ? FLinearColor(1.0f, 0.5f, 0.3f, 1.0f) : FLinearColor(0.75f, 0.75f, 0.75f, 1.0f);
	DrawHudText(Printf("%.0f FPS  %d ms   H: ajuda", Fps, PingMs), 57.0f, 3.0f, Color, 0.62f, false);
}

bool AVormekHUD::ConsumeQuitRequest()
{
	// Reading the request also clears it, so one request is answered once.
	const bool bWasRequested = bQuitRequested;
	bQuitRequested = false;
	return bWasRequested;
}

void AVormekHUD::AddHudMessage(const std::string& Text, const FLinearColor& Color, uint8 Channel)
{
	const UWorld* World = GetWorld();
	const double Now = World != nullptr ? World->GetRealTimeSeconds() : 0.0;
	// An empty text adds no line, but it restarts the two seconds that the repeat test below
	// measures.
	if (Text.empty())
	{
		LastMessageTime = Now;
		return;
	}
	// A repeat is the same text whatever the case of its letters A to Z ("Ok" after "OK").
	const bool bRepeat = !MessageLog.empty() && Str::Equals(MessageLog.back().Text, Text, ESearchCase::IgnoreCase) &&
		Now - LastMessageTime < 2.0;
	// The time is renewed for a dropped repeat too, so the same text arriving every 1.5 seconds
	// stays a single line however long it goes on.
	LastMessageTime = Now;
	if (bRepeat)
	{
		return;
	}
	MessageLog.push_back(FVormekHudMessage{Channel, Text, Color});
	// One line is added per call, so removing the oldest one is enough to hold the limit.
	if (MessageLog.size() > MaxLogLines)
	{
		MessageLog.erase(MessageLog.begin());
	}
	ChatScrollOffset = 0;
}

void AVormekHUD::ReceiveMail(const std::string& From, const std::string& Subject, const std::string& Body)
{
	Mailbox.insert(Mailbox.begin(), {From, Subject.empty() ? std::string("(sem assunto)") : Subject, Body});
	// New letters go in at the front, so cutting the list to 40 drops the oldest.
	if (Mailbox.size() > 40)
	{
		Mailbox.resize(40);
	}
	ShowNotice(Printf("Nova carta de %s: %s", From, Subject), 3.0f);
}

void AVormekHUD::ShowNotice(const std::string& Text, float /*Seconds*/)
{
	// A notice is an ordinary line of the message log, so the same notice repeated within two
	// seconds is shown once.
	AddHudMessage(Text, NoticeColor, SystemChannel);
}

void AVormekHUD::AddChatLine(uint8 Channel, const std::string& Speaker, const std::string& Text, bool bSentByMe)
{
	// The last player who whispered becomes the target that action 29 puts after "/w"; whispers
	// sent by this player leave it alone.
	if (Channel == 1 && !bSentByMe)
	{
		WhisperReplyTarget = Speaker;
	}
	AddHudMessage(FormatChatLine(Channel, Speaker, Text, bSentByMe), VormekHUD::GetChannelColor(Channel), Channel);
}

// Fixed actions are tested first, then the shortcut table, the window titles, the quick slots and
// the bars. An action taken by an earlier step does not reach the later ones, so the order matters
// when a number is added. Every path returns false.
bool AVormekHUD::HandleShortcutAction(uint8 Action)
{
	if (Action == 28)
	{
		// The chat line opens with the command of the current tab, so that typing goes to that
		// group; other tabs start empty.
		ChatInputText = ChatTab == 2 ? "/party " : ChatTab == 3 ? "/ashram " : ChatTab == 4 ? "/union " : "";
		bChatInputOpen = true;
		return false;
	}
	if (Action == 29)
	{
		if (!WhisperReplyTarget.empty())
		{
			ChatInputText = Printf("/w %s ", WhisperReplyTarget);
			bChatInputOpen = true;
		}
		else
		{
			AddHudMessage(
				"Ninguem sussurrou para voce ainda", VormekHUD::GetChannelColor(SystemChannel), SystemChannel);
		}
		return false;
	}
	if (Action == 35)
	{
		// One press closes one level: typing, the social windows, the NPC shop or dialog, the
		// teleport list, the main window; with nothing open the options window opens.
		const bool bSocialOpen = bChatFilterOpen || ViewedShopSeller.IsValid() || bTradeOpen || bOwnShopOpen ||
			bStorageOpen || bPartyOpen || bAshramOpen || bMailOpen;
		if (SocialFocus != 0)
		{
			SocialFocus = 0;
		}
		else if (bSocialOpen)
		{
			ViewedShopSeller.Reset();
			bChatFilterOpen = bTradeOpen = bOwnShopOpen = bStorageOpen = bPartyOpen = bAshramOpen = bMailOpen = false;
		}
		else if (DialogNpcId != 0)
		{
			// The shop and sell windows close first and leave DialogNpcId set, so the dialog
			// remains and takes a second press to close.
			if (bNpcShopOpen || bNpcSellOpen)
			{
				bNpcShopOpen = bNpcSellOpen = false;
				NpcWindows.CloseHudWindow(static_cast<uint8>(EVormekNpcWindow::NpcShop));
				NpcWindows.CloseHudWindow(static_cast<uint8>(EVormekNpcWindow::NpcSell));
			}
			else
			{
				DialogNpcId = 0;
				NpcWindows.CloseHudWindow(static_cast<uint8>(EVormekNpcWindow::NpcDialog));
			}
		}
		else if (TeleportPortalId != 0)
		{
			// The id is copied before it is zeroed, which keeps a record of the portal whose list
			// was just closed.
			LastTeleportPortalId = TeleportPortalId;
			TeleportPortalId = 0;
			NpcWindows.CloseHudWindow(static_cast<uint8>(EVormekNpcWindow::Teleport));
		}
		else if (MainWindow.has_value())
		{
			MainWindow.reset();
		}
		else
		{
			MainWindow = 35;
		}
		return false;
	}
	if (Action == 42)
	{
		bInterfaceHidden = !bInterfaceHidden;
		return false;
	}
	if (Action == 30 || Action == 37 || Action == 38)
	{
		// The reference picks the flag of the chosen window, so one toggle serves three actions.
		// Clearing SocialFocus takes typing out of any social field.
		bool& bOpen = Action == 30 ? bPartyOpen : Action == 37 ? bAshramOpen : bMailOpen;
		bOpen = !bOpen;
		SocialFocus = 0;
		return false;
	}
	const std::vector<FVormekShortcut>& Table = GetShortcutTable();
	const auto Entry = std::find_if(
		Table.begin(), Table.end(), [Action](const FVormekShortcut& Shortcut) { return Shortcut.Action == Action; });
	if (Entry != Table.end() && !Entry->bImplemented)
	{
		ShowNotice(Printf("%s: em breve", Entry->HelpText), 2.5f);
		return false;
	}
	// An action with a window title doubles as the window's number: pressing it again closes that
	// window, and pressing another one replaces it.
	if (!VormekHUD::GetWindowTitle(Action).empty())
	{
		if (MainWindow == Action)
		{
			MainWindow.reset();
		}
		else
		{
			MainWindow = Action;
		}
		return false;
	}
	if (const int32 Slot = VormekHUD::GetQuickSlotOfAction(Action); Slot >= 0)
	{
		// This branch just marks the slot to flash for a quarter of a second; using what lies in
		// the slot is not done here.
		FlashSlot = Slot;
		FlashUntil = GetWorld() != nullptr ? GetWorld()->GetTimeSeconds() + 0.25 : 0.0;
	}
	else if (const int32 Bar = VormekHUD::GetBarOfAction(Action); Bar >= 0)
	{
		ActiveBar = Bar;
	}
	else if (Action == 11)
	{
		// Adding 4 modulo 5 steps one bar back without going negative: 0 becomes 4 and 3 becomes
		// 2.
		ActiveBar = (ActiveBar + 4) % 5;
	}
	else if (Action == 12)
	{
		ActiveBar = (ActiveBar + 1) % 5;
	}
	return false;
}

void AVormekHUD::SetActiveBar(int32 Bar)
{
	ActiveBar = std::clamp(Bar, 0, 4);
}

FVector2D AVormekHUD::GetMainWindowPosition(uint8 Window, const FVector2D& DefaultOrigin, const FVector2D& Size) const
{
	FVector2D Origin = DefaultOrigin;
	if (const auto Found = MainWindowDragOffsets.find(Window); Found != MainWindowDragOffsets.end())
	{
		Origin = Origin + Found->second;
	}
	const FVector2D Viewport = GetViewportSize();
	// A window is kept whole sideways: 400 wide in a 1280 view, X runs from 0 to 880. Downwards
	// its top stays at least 40 pixels above the bottom edge. The inner max keeps the upper bound
	// from falling below the lower one, which std::clamp requires.
	Origin.X = std::clamp(Origin.X, 0.0, std::max(Viewport.X - Size.X, 0.0));
	Origin.Y = std::clamp(Origin.Y, 10.0, std::max(Viewport.Y - 40.0, 10.0));
	return Origin;
}

void AVormekHUD::UpdateMainWindowDrag()
{
	if (!DraggedMainWindow.has_value())
	{
		return;
	}
	const APlayerController* Controller = GetOwningPlayerController();
	// Opening another main window ends the drag as a release does, so the offset is not written
	// for a window that is no longer shown.
	if (Controller == nullptr || !Controller->IsInputKeyDown(EKeys::LeftMouseButton) || MainWindow != DraggedMainWindow)
	{
		DraggedMainWindow.reset();
		return;
	}
	// The offset is kept from the window's default origin, which is where it stands without one.
	const FVector2D Origin(MainWindowRect.X, MainWindowRect.Y);
	// A first drag creates a zero offset here. With the window at 120 and an offset of 20, the
	// default is 100; a pointer at 180 that grabbed it 10 inside gives the new offset 180 - 10 -
	// 100 = 70.
	const FVector2D Current = MainWindowDragOffsets[*DraggedMainWindow];
	const FVector2D Default = Origin - Current;
	MainWindowDragOffsets[*DraggedMainWindow] = GetPointerPosition() - MainWindowGrab - Default;
}

void AVormekHUD::UpdateDialogWindowDrag()
{
	if (!NpcWindows.bDragging)
	{
		return;
	}
	// A drag begun through the HUD's own pointer follows bPointerHeld and PointerPosition; any
	// other drag asks the controller. A mouse position that cannot be read ends the drag like a
	// release.
	if (NpcWindows.bPointerDrag)
	{
		if (bPointerHeld)
		{
			NpcWindows.UpdateWindowDrag(PointerPosition);
		}
		else
		{
			NpcWindows.EndWindowDrag();
		}
		return;
	}
	const APlayerController* Controller = GetOwningPlayerController();
	float MouseX = 0.0f;
	float MouseY = 0.0f;
	if (Controller != nullptr && Controller->IsInputKeyDown(EKeys::LeftMouseButton) &&
		Controller->GetMousePosition(MouseX, MouseY))
	{
		NpcWindows.UpdateWindowDrag(FVector2D(MouseX, MouseY));
	}
	else
	{
		NpcWindows.EndWindowDrag();
	}
}
