// Input of the in-game HUD: the viewport client's routing of keys, typed characters, the wheel and
// touches, and the dispatch of a pointer press over what the drawers recorded in the last frame.
// The NPC-side windows are drawn above every other window, so a press on one of them reaches it
// first, before the options, social or main window beneath.
#include "Hud/VormekGameViewportClient.h"
#include "Hud/VormekHUD.h"

#include "Character/VormekCharacter.h"
#include "Items/VormekInventoryComponent.h"
#include "World/VormekNpc.h"
#include "World/VormekPortalClick.h"

#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Str.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Input/InputCoreTypes.h"

#include <algorithm>

namespace
{
// Turns keys, characters, wheel steps and touches into HUD actions and passes on to the engine's
// base class what the HUD does not take. InputKey and InputChar first ask which text field holds
// the keyboard, while InputTouch goes through RoutePointerEvent to HandlePointerPress, where the
// first handler to return true ends the press. The rectangles tested are shared with the drawing
// code. SyncDialogWindows has to run before the window table is tested, because it copies the
// dialog, shop, sell and teleport state into it.
constexpr uint8 DialogWindow = static_cast<uint8>(EVormekNpcWindow::NpcDialog);
constexpr uint8 ShopWindow = static_cast<uint8>(EVormekNpcWindow::NpcShop);
constexpr uint8 SellWindow = static_cast<uint8>(EVormekNpcWindow::NpcSell);
constexpr uint8 TeleportWindow = static_cast<uint8>(EVormekNpcWindow::Teleport);

// The menu buttons' actions (0 for a button that opens nothing yet) and their labels.
struct FMenuAction
{
	uint8 Action;
	const char* Label;
};
// Indexed by the button number from GetMenuButtonAt, so the entries have to stay in the order of
// the buttons. An entry with action 0 shows its label as a notice for two seconds.
constexpr FMenuAction MenuActions[8] = {
	{0, "Zidadiz (loja): em breve"},
	{31, "Status (L)"},
	{32, "Inventario (I)"},
	{33, "Missoes (U)"},
	{34, "Skill (K)"},
	{35, "Sistema (Esc)"},
	{36, "Comandos (C)"},
	{0, "Modo PK: em breve"},
};

// The edges count as inside, so without the presence test an empty rectangle at 0,0 would still
// take a press at 0,0.
bool InRect(const FVector2D& Point, const FVormekHudRect& Rect)
{
	return Rect.IsPresent() &&
		AVormekHUD::IsPointInRect(Point, float(Rect.X), float(Rect.Y), float(Rect.W), float(Rect.H));
}

// The rectangle with the 9-pixel title strip above it.
bool InRectWithStrip(const FVector2D& Point, const FVormekHudRect& Rect)
{
	// With Y 100 and H 50 the accepted heights run from 91 to 150: the bottom edge stays in place.
	return Rect.IsPresent() &&
		AVormekHUD::IsPointInRect(Point, float(Rect.X), float(Rect.Y - 9.0), float(Rect.W), float(Rect.H + 9.0));
}

bool IsTypable(char32_t Character)
{
	return Character >= 32 && Character != 127;
}

// The chat strip: from the left edge to 120 pixels past the last chat tab, from the chat mode
// button down to the bottom of the viewport.
FVormekHudRect GetChatStripRect(const FVector2D& Viewport)
{
	const FVormekHudRect Mode = VormekHUD::GetChatModeButtonRect(Viewport);
	const FVormekHudRect LastTab = VormekHUD::GetChatTabRect(Viewport, 6);
	// The extra width covers the three icon buttons tested in HandlePointerPress, the last of
	// which ends 112 pixels after the tab. The height is kept from going negative.
	return FVormekHudRect(0.0, Mode.Y, LastTab.X + LastTab.W + 120.0, std::max(Viewport.Y - Mode.Y, 0.0));
}

APlayerController* FirstController(const UGameViewportClient* Client)
{
	UWorld* World = Client ? Client->GetWorld() : nullptr;
	return World ? World->GetFirstPlayerController() : nullptr;
}
} // namespace

AVormekHUD* FindViewportHud(const UGameViewportClient* Client)
{
	APlayerController* Controller = FirstController(Client);
	return Controller ? Controller->GetHUD<AVormekHUD>() : nullptr;
}

bool UVormekGameViewportClient::InputKey(const FKey& Key, EInputEvent Event, float AmountDepressed, bool bGamepad)
{
	APlayerController* Controller = FirstController(this);
	AVormekHUD* Hud = FindViewportHud(this);
	if (Key == EKeys::RightMouseButton && Event == IE_Released && Controller)
	{
		if (AVormekCharacter* Character = Cast<AVormekCharacter>(Controller->GetPawn()))
		{
			Character->ClearHudClickFlag();
		}
	}
	if ((Key == EKeys::MouseScrollUp || Key == EKeys::MouseScrollDown) && Event == IE_Pressed)
	{
		const bool bUp = Key == EKeys::MouseScrollUp;
		AVormekCharacter* Character = Controller ? Cast<AVormekCharacter>(Controller->GetPawn()) : nullptr;
		// Without a HUD the wheel is still free to zoom. The front end, the chat line or a focused
		// social field sends it to the base class instead.
		const bool bHudFree = !Hud || (!Hud->bFrontEndActive && !Hud->bChatInputOpen && Hud->SocialFocus == 0);
		// A window under the pointer has the first claim, and the camera zooms if nothing
		// scrolled. Wheel up is -1 for a list but +1 for the zoom.
		if (bHudFree && Hud && Hud->ScrollWindowUnderPointer(bUp ? -1 : 1))
		{
			return true;
		}
		if (bHudFree && Character)
		{
			Character->ZoomCamera(bUp ? 1.0f : -1.0f);
			return true;
		}
		return UGameViewportClient::InputKey(Key, Event, AmountDepressed, bGamepad);
	}
	if (Key == EKeys::LeftMouseButton && Event == IE_Pressed)
	{
		FVector2D Mouse;
		if (Hud && Hud->bFrontEndActive && GetMousePosition(Mouse))
		{
			Hud->FocusTextFieldAt(FVector2D(std::floor(Mouse.X), std::floor(Mouse.Y)));
		}
		return UGameViewportClient::InputKey(Key, Event, AmountDepressed, bGamepad);
	}
	// Releases are left out, so a key held since before a field took the keyboard still reports
	// its release to the base class.
	if (Hud && (Event == IE_Pressed || Event == IE_Repeat) && !Key.IsMouseButton())
	{
		if (Hud->IsTextFieldActive())
		{
			if (Key == EKeys::Enter || Key == EKeys::Escape || Key == EKeys::PageUp || Key == EKeys::PageDown ||
				Key.IsGamepadKey())
			{
				return UGameViewportClient::InputKey(Key, Event, AmountDepressed, bGamepad);
			}
			// The repeats of a held Tab are swallowed unhandled, so the field sees one Tab however
			// long the key is down.
			if (Key == EKeys::Tab && Event == IE_Repeat)
			{
				return true;
			}
			Hud->HandleTextFieldKey(Key);
			return true;
		}
		if (Hud->bChatInputOpen || Hud->SocialFocus != 0)
		{
			// The chat line or a social field has the keyboard: no binding fires meanwhile.
			Hud->HandleTextInputKey(Key);
			return true;
		}
	}
	return UGameViewportClient::InputKey(Key, Event, AmountDepressed, bGamepad);
}

// Asks in the same order as InputKey. In the chat line and the social fields, a character refused
// for its kind or for length is still swallowed.
bool UVormekGameViewportClient::InputChar(char32_t Character)
{
	AVormekHUD* Hud = FindViewportHud(this);
	if (!Hud)
	{
		return UGameViewportClient::InputChar(Character);
	}
	if (Hud->IsTextFieldActive())
	{
		Hud->HandleTextFieldChar(Character);
		return true;
	}
	if (Hud->bChatInputOpen)
	{
		if (IsTypable(Character) && Str::Len16(Hud->ChatInputText) < 80)
		{
			Str::AppendUtf8(Character, Hud->ChatInputText);
		}
		return true;
	}
	if (Hud->SocialFocus != 0)
	{
		std::string* Field = Hud->GetFocusedSocialText();
		if (Field && IsTypable(Character) && Str::Len16(*Field) < Hud->GetFocusedSocialTextLimit())
		{
			Str::AppendUtf8(Character, *Field);
		}
		return true;
	}
	return UGameViewportClient::InputChar(Character);
}

bool UVormekGameViewportClient::InputTouch(uint32 Handle, uint8 Phase, const FVector2D& Location, float Force)
{
	AVormekHUD* Hud = FindViewportHud(this);
	// Every phase above 1 becomes 2, which RoutePointerEvent handles as the release. Touches over
	// the front end skip the HUD.
	if (Hud && !Hud->bFrontEndActive && Hud->RoutePointerEvent(Location, Phase > 1 ? 2 : Phase))
	{
		return true;
	}
	return UGameViewportClient::InputTouch(Handle, Phase, Location, Force);
}

// Phase 0 is a press, 1 a move and anything else a release. A press nobody takes leaves
// bPointerHeld false, so without a window drag the moves and the release after it are not taken
// either.
bool AVormekHUD::RoutePointerEvent(const FVector2D& Point, uint8 Phase)
{
	if (bInterfaceHidden)
	{
		return false;
	}
	const bool bPointerDrag = NpcWindows.bDragging && NpcWindows.bPointerDrag;
	if (Phase == 0)
	{
		// Set before the dispatch because HandleDialogWindowPress hands this flag to
		// BeginWindowDrag, which would otherwise be told that no pointer is held.
		bPointerHeld = true;
		PointerPosition = Point;
		const bool bTaken = HandlePointerPress(Point);
		if (!bTaken)
		{
			bPointerHeld = false;
		}
		// A quit asked for by this press is answered here too, as the mouse path does; left
		// pending, the next mouse press the HUD takes would disconnect the player.
		if (ConsumeQuitRequest())
		{
			if (APlayerController* Controller = GetOwningPlayerController())
			{
				Controller->ConsoleCommand("disconnect");
			}
		}
		return bTaken;
	}
	if (Phase == 1)
	{
		if (!bPointerHeld && !bPointerDrag)
		{
			return false;
		}
		// The distance runs from the previous event, not from the press, since PointerPosition is
		// replaced at once. A move from Y 100 to 110 gives 10 and scrolls by -1, while a step of 7
		// scrolls nothing.
		const double Dy = Point.Y - PointerPosition.Y;
		PointerPosition = Point;
		if (bPointerDrag)
		{
			NpcWindows.UpdateWindowDrag(Point);
			return true;
		}
		if (std::abs(Dy) >= 8.0)
		{
			return NpcWindows.ScrollWindowAt(Point, Dy > 0.0 ? -1 : 1);
		}
		return IsPointOverHud(Point);
	}
	const bool bTaken = bPointerHeld || bPointerDrag;
	bPointerHeld = false;
	PointerPosition = Point;
	if (bPointerDrag)
	{
		NpcWindows.EndWindowDrag();
	}
	return bTaken;
}

bool AVormekHUD::ScrollWindowAt(const FVector2D& Point, int32 Delta)
{
	if (bInterfaceHidden)
	{
		return false;
	}
	// The NPC-side windows are drawn over the social windows, whose shop lists scroll too.
	if (!NpcWindows.ZOrder.empty() && NpcWindows.ScrollWindowAt(Point, Delta))
	{
		return true;
	}
	return ScrollSocialWindowAt(Point, Delta);
}

// A held touch decides the position ahead of the mouse. With no mouse position the result is
// false, and InputKey goes on to the camera zoom.
bool AVormekHUD::ScrollWindowUnderPointer(int32 Delta)
{
	if (bPointerHeld)
	{
		return ScrollWindowAt(PointerPosition, Delta);
	}
	const APlayerController* Controller = GetOwningPlayerController();
	float X = 0.0f;
	float Y = 0.0f;
	if (!Controller || !Controller->GetMousePosition(X, Y))
	{
		return false;
	}
	return ScrollWindowAt(FVector2D(X, Y), Delta);
}

// All four edges are inside: X 10 with W 20 takes both 10 and 30. Where two rectangles touch, the
// one tested first gets the press.
bool AVormekHUD::IsPointInRect(const FVector2D& Point, float X, float Y, float W, float H)
{
	return Point.X >= X && Point.X <= double(X + W) && Point.Y >= Y && Point.Y <= double(Y + H);
}

// Carries the HUD's dialog and teleport state into the window table. An id of 0 changes nothing
// here, so code that clears an id has to close the window itself.
void AVormekHUD::SyncDialogWindows()
{
	if (DialogNpcId != 0)
	{
		NpcWindows.SetWindowOpen(DialogWindow, true);
		NpcWindows.SetWindowOpen(ShopWindow, bNpcShopOpen);
		NpcWindows.SetWindowOpen(SellWindow, bNpcSellOpen);
	}
	if (TeleportPortalId != 0)
	{
		NpcWindows.SetWindowOpen(TeleportWindow, true);
		FVormekHudWindow& Teleport = NpcWindows.GetWindow(TeleportWindow);
		// The drawn rectangle fills the frame while that has no width. Later calls leave the frame
		// alone, so a position reached by dragging is kept.
		if (!(Teleport.Frame.W > 0.0) && TeleportRect.W > 0.0)
		{
			Teleport.Frame = TeleportRect;
		}
	}
}

// Offers the press to one layer after another; false leaves it to the game. Moving a block changes
// which of two overlapping things answers, so the order matters.
bool AVormekHUD::HandlePointerPress(const FVector2D& Point)
{
	if (bInterfaceHidden)
	{
		return false;
	}
	SyncDialogWindows();
	if (NpcWindows.GetWindowAt(Point) != FVormekHudWindowTable::NoWindow && HandleDialogWindowPress(Point))
	{
		return true;
	}
	const bool bOverSocial = IsPointOverSocialWindow(Point);
	// These two buttons are tested ahead of HandleSocialWindowPress, so a social window covering
	// the point has to be ruled out here.
	if (MainWindow == 35 && !bOverSocial)
	{
		if (InRect(Point, ResolutionButtonRect))
		{
			ShowNotice(Printf("Resolucao: %s", CycleResolution()), 2.0f);
			return true;
		}
		if (InRect(Point, QuitButtonRect))
		{
			bQuitRequested = true;
			return true;
		}
	}
	if (HandleSocialWindowPress(Point))
	{
		return true;
	}
	const bool bOverMain = MainWindow.has_value() && InRectWithStrip(Point, MainWindowRect);
	const bool bOverWindow = bOverMain || bOverSocial;
	// A press on an NPC-side window has been that window's already.
	if (!bOverWindow && HandleQuickBarPress(Point, 1))
	{
		return true;
	}
	// Portals stand in the world, so they are tried only while no teleport, main or dialog window
	// is open.
	if (TeleportPortalId == 0 && !MainWindow.has_value() && DialogNpcId == 0 && TryClickPortal(Point))
	{
		return true;
	}
	// A press elsewhere ends the conversation but is not used up by that: the tests below still
	// see it. The id is cleared too, or the next SyncDialogWindows would reopen the dialog.
	if (DialogNpcId != 0 && !bOverMain)
	{
		DialogNpcId = 0;
		bNpcShopOpen = bNpcSellOpen = false;
		NpcWindows.CloseHudWindow(DialogWindow);
		NpcWindows.CloseHudWindow(ShopWindow);
		NpcWindows.CloseHudWindow(SellWindow);
	}
	if (MainWindow == 32 && !bItemDragging && HandleItemPress(Point))
	{
		return true;
	}
	if (MainWindow == 34 && !bSkillDragging && !bItemDragging && InRect(Point, MainWindowRect) &&
		HandleSkillPress(Point))
	{
		return true;
	}
	const FVector2D Viewport = LastViewportSize;
	// A window drawn over the menu strip keeps its presses.
	const int32 Button = bOverWindow ? -1 : VormekHUD::GetMenuButtonAt(Viewport, Point);
	if (Button >= 0)
	{
		const FMenuAction& Entry = MenuActions[Button];
		if (Entry.Action != 0)
		{
			HandleShortcutAction(Entry.Action);
		}
		else
		{
			ShowNotice(Entry.Label, 2.0f);
		}
		return true;
	}
	if (!bOverWindow)
	{
		// The second pass over the bar comes after the menu buttons, so a menu button wins where
		// the two overlap.
		if (HandleQuickBarPress(Point, 2))
		{
			return true;
		}
		if (InRect(Point, VormekHUD::GetMenuStripRect(Viewport)))
		{
			return true;
		}
		const FVector2D Oldest = VormekHUD::GetChatLinePosition(Viewport, 7);
		const FVector2D Newest = VormekHUD::GetChatLinePosition(Viewport, 0);
		if (Point.X >= 3.0 && Point.X <= 17.0 && Point.Y >= Oldest.Y && Point.Y <= Oldest.Y + 16.0)
		{
			const int32 Count = int32(CollectVisibleChatLines().size());
			ChatScrollOffset = std::min(ChatScrollOffset + 1, std::max(Count - 8, 0));
			return true;
		}
		if (Point.X >= 3.0 && Point.X <= 17.0 && Point.Y >= Newest.Y && Point.Y <= Newest.Y + 16.0)
		{
			ChatScrollOffset = std::max(ChatScrollOffset - 1, 0);
			return true;
		}
		if (InRect(Point, GetChatStripRect(Viewport)))
		{
			for (int32 Tab = 0; Tab <= 6; ++Tab)
			{
				if (!InRect(Point, VormekHUD::GetChatTabRect(Viewport, Tab)))
				{
					continue;
				}
				if (Tab == 0)
				{
					bChatFilterOpen = !bChatFilterOpen;
				}
				else
				{
					ChatTab = Tab;
					ChatScrollOffset = 0;
					if (Tab == 5)
					{
						bMailOpen = !bMailOpen;
						SocialFocus = 0;
					}
				}
				return true;
			}
			const FVormekHudRect LastTab = VormekHUD::GetChatTabRect(Viewport, 6);
			for (int32 Icon = 0; Icon < 3; ++Icon)
			{
				// Icons are 32 wide and start 36 apart. With the last tab ending at 500, they
				// begin at 508, 544 and 580.
				const float X = float(LastTab.X + LastTab.W) + 8.0f + 36.0f * float(Icon);
				if (IsPointInRect(Point, X, float(LastTab.Y + LastTab.H - 32.0), 32.0f, 32.0f))
				{
					bool& bOpen = Icon == 0 ? bPartyOpen : Icon == 1 ? bAshramOpen : bMailOpen;
					bOpen = !bOpen;
					SocialFocus = 0;
					return true;
				}
			}
			return true;
		}
	}
	for (const FVormekSkillHit& Learn : SkillLearnButtons)
	{
		if (InRect(Point, Learn.Rect))
		{
			if (AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn()))
			{
				UE_LOG(LogTemp, Display, "Vormek skills: asked to learn %d", Learn.SkillId);
				Character->ServerLearnSkill(Learn.SkillId);
			}
			return true;
		}
	}
	// std::clamp needs an upper bound that is not below the lower one, hence the test for pages.
	// With 3 pages, the right arrow on page 2 stays at 2.
	if (SkillPageCount > 0)
	{
		for (int32 Arrow = 0; Arrow < 2; ++Arrow)
		{
			if (InRect(Point, SkillPageArrows[size_t(Arrow)]))
			{
				SkillPage = std::clamp(SkillPage + (Arrow == 0 ? -1 : 1), 0, SkillPageCount - 1);
				return true;
			}
		}
		for (int32 Tab = 0; Tab < 4; ++Tab)
		{
			if (InRect(Point, SkillTabRects[size_t(Tab)]))
			{
				// The page restarts at 0 because a page number from the old tab need not exist in
				// the new one.
				SkillTab = Tab;
				SkillPage = 0;
				return true;
			}
		}
	}
	if (bCanSpendPoints)
	{
		for (int32 Attribute = 0; Attribute < 4; ++Attribute)
		{
			if (InRect(Point, PointButtonRects[size_t(Attribute)]))
			{
				if (AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn()))
				{
					Character->ServerSpendPoint(uint8(Attribute));
				}
				return true;
			}
		}
	}
	if (!MainWindow.has_value())
	{
		return false;
	}
	AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	const FVector2D Local(Point.X - MainWindowRect.X, Point.Y - MainWindowRect.Y);
	if (MainWindow == 32)
	{
		const int32 InventoryButton = VormekHUD::GetInventoryButtonAt(Local);
		if (InventoryButton == 0)
		{
			const bool bWasOpen = bOwnShopOpen;
			bOwnShopOpen = !bOwnShopOpen;
			// Storage and trade give way to the shop only on the step from closed to open; closing
			// it leaves them as they are.
			if (!bWasOpen && Character)
			{
				bStorageOpen = false;
				bTradeOpen = false;
				PrepareOwnShopWindow(Character);
			}
			SocialFocus = 0;
			return true;
		}
		if (InventoryButton == 1)
		{
			const char* NoPartner = "Selecione um jogador proximo antes de iniciar troca";
			if (!Character)
			{
				ShowNotice(NoPartner, 2.0f);
			}
			else if (!Character->TradePartner.Get() && !Character->PendingTradeInviteFrom.Get())
			{
				// With neither a partner nor a waiting invitation, the press invites the selected
				// player. In the other case it just shows or hides the trade window.
				if (AVormekCharacter* Partner = Character->SelectedPlayer.Get())
				{
					Character->ServerRequestTrade(Partner);
					bTradeOpen = true;
				}
				else
				{
					ShowNotice(NoPartner, 2.0f);
				}
			}
			else
			{
				bTradeOpen = !bTradeOpen;
			}
			SocialFocus = 0;
			return true;
		}
		// Repeats the rectangle of the storage button that DrawInventoryWindow draws at 212,230
		// with a size of 32 by 19, so both have to change together.
		if (Local.X >= 212.0 && Local.X <= 244.0 && Local.Y >= 230.0 && Local.Y <= 249.0)
		{
			bStorageOpen = !bStorageOpen;
			if (bStorageOpen)
			{
				bOwnShopOpen = false;
				ShowNotice(Printf("Armazem aberto (%s Rupiah guardadas)",
							   VormekHUD::FormatMoneyText(Character ? Character->StorageGold : 0)),
					2.0f);
			}
			return true;
		}
		if (Local.Y >= 254.0 && Local.Y <= 273.0 &&
			((Local.X >= 180.0 && Local.X <= 204.0) || (Local.X >= 208.0 && Local.X <= 232.0)))
		{
			BagPage = Local.X >= 208.0 ? 1 : 0;
			return true;
		}
	}
	if (VormekHUD::IsPointOnCloseButton(MainWindowRect, Point))
	{
		MainWindow.reset();
		DraggedMainWindow.reset();
		return true;
	}
	const FVormekHudRect& Frame = MainWindowRect;
	// The grab zone reaches from 9 pixels above the frame to 20 below its top. It stops 22 short
	// of the right edge, so that corner starts no drag.
	if (Frame.IsPresent() && Point.X >= Frame.X && Point.X <= Frame.X + Frame.W - 22.0 && Point.Y >= Frame.Y - 9.0 &&
		Point.Y <= Frame.Y + 20.0)
	{
		DraggedMainWindow = MainWindow;
		MainWindowGrab = FVector2D(Point.X - Frame.X, Point.Y - Frame.Y);
		return true;
	}
	return InRect(Point, MainWindowRect);
}

// Walks the windows from the top down and acts on the first one hit, so a covered window does not
// answer.
bool AVormekHUD::HandleDialogWindowPress(const FVector2D& Point)
{
	SyncDialogWindows();
	AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	for (const uint8 Window : NpcWindows.GetWindowsTopFirst())
	{
		FVormekHudWindow& Entry = NpcWindows.GetWindow(Window);
		if (!Entry.bOpen)
		{
			continue;
		}
		if (Entry.Frame.IsPresent() && VormekHUD::IsPointOnCloseButton(Entry.Frame, Point))
		{
			// The flag or id behind a window is cleared together with its table entry, or the next
			// SyncDialogWindows would open it again. Closing the dialog takes the shop and sell
			// windows with it.
			if (Window == ShopWindow)
			{
				bNpcShopOpen = false;
			}
			else if (Window == SellWindow)
			{
				bNpcSellOpen = false;
			}
			else if (Window == DialogWindow)
			{
				DialogNpcId = 0;
				bNpcShopOpen = bNpcSellOpen = false;
				NpcWindows.CloseHudWindow(ShopWindow);
				NpcWindows.CloseHudWindow(SellWindow);
			}
			else
			{
				LastTeleportPortalId = TeleportPortalId;
				TeleportPortalId = 0;
			}
			NpcWindows.CloseHudWindow(Window);
			return true;
		}
		if (!VormekHUD::ContainsWithTitleStrip(Entry.Frame, Point))
		{
			continue;
		}
		NpcWindows.BringWindowToFront(Window);
		// Areas 1 and 2 step the first scroll by one, between 0 and Max. Elsewhere, a press that
		// starts no drag goes to the window's contents.
		if (InRect(Point, Entry.Areas[1]))
		{
			Entry.Scrolls[0].Value = std::max(Entry.Scrolls[0].Value - 1, 0);
		}
		else if (InRect(Point, Entry.Areas[2]))
		{
			Entry.Scrolls[0].Value = std::min(Entry.Scrolls[0].Value + 1, Entry.Scrolls[0].Max);
		}
		else if (!NpcWindows.BeginWindowDrag(Window, Point, bPointerHeld))
		{
			HandleNpcWindowContentPress(Window, Point, Character);
		}
		return true;
	}
	return false;
}

// BagSlot -1 and EquipSlot 16 mean no slot. Both are set before the first return, so the caller
// can read them whatever the result.
bool AVormekHUD::HandleRightClick(const FVector2D& Point, int32& BagSlot, uint8& EquipSlot)
{
	BagSlot = -1;
	EquipSlot = 16;
	if (bInterfaceHidden)
	{
		return false;
	}
	SyncDialogWindows();
	for (const uint8 Window : NpcWindows.GetWindowsTopFirst())
	{
		const FVormekHudWindow& Entry = NpcWindows.GetWindow(Window);
		if (Entry.bOpen && VormekHUD::ContainsWithTitleStrip(Entry.Frame, Point))
		{
			NpcWindows.BringWindowToFront(Window);
			return true;
		}
	}
	if (HandleQuickBarRightPress(Point))
	{
		return true;
	}
	if (!MainWindow.has_value() || !InRect(Point, MainWindowRect))
	{
		return false;
	}
	if (MainWindow != 32)
	{
		return true;
	}
	const FVector2D Local(Point.X - MainWindowRect.X, Point.Y - MainWindowRect.Y);
	const int32 Cell = VormekHUD::GetBagCellAt(Local);
	// Cells count from 0 within a page of 24, so cell 5 on the second page is slot 29.
	BagSlot = Cell != -1 ? Cell + BagPage * 24 : -1;
	EquipSlot = VormekHUD::GetEquipSlotAt(Local);
	return true;
}

// Being const, this cannot sync the window table first. The teleport window is therefore also
// tested by its drawn rectangle, which works before the table knows of it.
bool AVormekHUD::IsPointOverHud(const FVector2D& Point) const
{
	if (bInterfaceHidden)
	{
		return false;
	}
	if (MainWindow.has_value() && InRectWithStrip(Point, MainWindowRect))
	{
		return true;
	}
	if (NpcWindows.GetWindowAt(Point) != FVormekHudWindowTable::NoWindow)
	{
		return true;
	}
	if (TeleportPortalId != 0 && InRectWithStrip(Point, TeleportRect))
	{
		return true;
	}
	const FVector2D Viewport = LastViewportSize;
	return IsPointOnQuickBar(Point) || IsPointOverSocialWindow(Point) ||
		InRect(Point, VormekHUD::GetMenuStripRect(Viewport)) || InRect(Point, GetChatStripRect(Viewport));
}

// Picks the NPC whose point 90 units above its location projects nearest to the press, within 45
// pixels. A miss is not neutral: it clears the dialog id and leaves the dialog, shop and sell
// windows closed.
bool AVormekHUD::OpenNpcDialogAt(const FVector2D& Point)
{
	const APlayerController* Controller = GetOwningPlayerController();
	const UWorld* World = GetWorld();
	if (!Controller || !World)
	{
		return false;
	}
	std::vector<const AVormekNpc*> Npcs;
	std::vector<FVector2D> Points;
	for (TActorIterator<AVormekNpc> It(World); It; ++It)
	{
		const AVormekNpc* Npc = *It;
		const FVector Head =
			(Npc->GetRootComponent() ? Npc->GetActorLocation() : FVector::ZeroVector) + FVector(0.0, 0.0, 90.0);
		FVector2D Screen;
		if (Controller->ProjectWorldLocationToScreen(Head, Screen))
		{
			// Both lists grow together, so an index found in Points is valid in Npcs.
			Npcs.push_back(Npc);
			Points.push_back(Screen);
		}
	}
	const int32 Found = FindNearestPointIndex2D(Point, Points, 45.0f);
	DialogNpcId = Found >= 0 ? Npcs[size_t(Found)]->NpcId : 0;
	bNpcShopOpen = bNpcSellOpen = false;
	NpcWindows.CloseHudWindow(ShopWindow);
	NpcWindows.CloseHudWindow(SellWindow);
	NpcWindows.CloseHudWindow(DialogWindow);
	if (Found >= 0)
	{
		NpcWindows.SetWindowOpen(DialogWindow, true);
	}
	return Found >= 0;
}

void AVormekHUD::SellBagItem(int32 BagSlot)
{
	AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	if (!Character || !Character->Inventory || DialogNpcId == 0)
	{
		return;
	}
	const std::vector<FVormekInventorySlot>& Slots = Character->GetInventorySlots();
	const auto Entry = std::find_if(Slots.begin(), Slots.end(),
		[BagSlot](const FVormekInventorySlot& Slot) { return Slot.Container == 0 && Slot.Slot == BagSlot; });
	if (Entry == Slots.end())
	{
		return;
	}
	// Noted before the sale is requested. The list holds the latest 60 ids, so the 61st pushes out
	// the oldest.
	SoldItemIds.push_back(Entry->ItemId);
	if (SoldItemIds.size() > 60)
	{
		SoldItemIds.erase(SoldItemIds.begin());
	}
	Character->ServerSellToNpc(DialogNpcId, BagSlot);
}

// A hit stores the portal's id and opens nothing yet; the next SyncDialogWindows opens the
// teleport window from it.
bool AVormekHUD::TryClickPortal(const FVector2D& Point)
{
	const AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	const APlayerController* Controller = GetOwningPlayerController();
	if (!Character || !Controller)
	{
		return false;
	}
	const int32 PortalId = VormekPortals::FindClickedPortal(*Character, *Controller, Point);
	if (PortalId == 0)
	{
		return false;
	}
	TeleportPortalId = PortalId;
	LastTeleportPortalId = 0;
	return true;
}
