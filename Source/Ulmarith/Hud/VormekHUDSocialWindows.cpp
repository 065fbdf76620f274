// The social and economy windows: the invitation prompts, storage, the own and a viewed personal
// shop, the trade window, party, Ashram & Union, and mail and friends. Each is drawn from the
// HUD's own state and the local character's replicated state and records its clickable regions;
// a press goes to the window drawn on top.
#include "Hud/VormekHUD.h"

#include "Character/VormekCharacter.h"
#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"
#include "Items/VormekItems.h"

#include "Core/Format.h"
#include "Core/Str.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>

namespace
{
// Gold borders mark what is active or has the focus and bronze borders the idle state; Field, for
// example, switches from HudBronze to HudGold while its text is being typed.
constexpr FLinearColor HudGold(1.0f, 0.85f, 0.4f, 1.0f);
constexpr FLinearColor HudBronze(0.62f, 0.5f, 0.28f, 0.92f);
constexpr FLinearColor HudFieldFill(0.0f, 0.0f, 0.0f, 0.85f);
constexpr FLinearColor HudPanelFill(0.03f, 0.03f, 0.04f, 0.84f);
constexpr FLinearColor HudWhite(1.0f, 1.0f, 1.0f, 1.0f);
constexpr FLinearColor HudLight(0.92f, 0.92f, 0.9f, 1.0f);
constexpr FLinearColor HudGrey(0.75f, 0.75f, 0.75f, 1.0f);

constexpr int32 Bag = static_cast<int32>(EVormekItemContainer::Bag);
constexpr int32 Storage = static_cast<int32>(EVormekItemContainer::Storage);

// Rows each shop list shows at once; longer lists scroll with their arrows or the wheel.
constexpr int32 OwnShopRows = 6;
constexpr int32 ViewedShopRows = 7;
// Arrow regions of the shop lists (the own shop's other ids are below 148, the viewed shop's are
// bag slots).
constexpr int32 OwnShopUp = 30;
constexpr int32 OwnShopDown = 31;
constexpr int32 ViewedShopUp = 1000;
constexpr int32 ViewedShopDown = 1001;
// The trade window lists four rows a side and grows downwards for longer offers.
constexpr int32 TradeBaseRows = 4;

float F(double Value)
{
	return static_cast<float>(Value);
}

// Callers choose MaxChars to fit their row: 16 for the shop lists, 18 for the own trade rows,
// which also carry a hint, and 20 for the partner's offer.
std::string ShortItemName(int32 ItemId, int32 MaxChars)
{
	return VormekHUD::ShortenTitle(VormekItems::GetItemCatalog().GetItemName(ItemId), MaxChars);
}

// Moves the top up by 9 and adds the same 9 to the height, so the lower edge stays where it was: Y
// 90 with H 330 becomes Y 81 with H 339, and both end at 420.
FVormekHudRect WithTitleStrip(const FVormekHudRect& Rect)
{
	return FVormekHudRect(Rect.X, Rect.Y - 9.0, Rect.W, Rect.H + 9.0);
}

// Null when the character has no inventory component as well as when nothing is found for the
// slot. Each caller treats null as an empty cell, so none needs its own test of the component.
const FVormekInventorySlot* FindEntry(const AVormekCharacter& Character, int32 Container, int32 Slot)
{
	return Character.Inventory != nullptr ? VormekItems::FindSlotEntry(Character.Inventory->GetSlots(), Container, Slot)
										  : nullptr;
}
} // namespace

// Gives the bare number with a point as the separator; callers that want the currency letter add "
// R" in their own format string.
std::string VormekHUD::FormatMoneyText(int64 Amount)
{
	return GroupDigits(Amount, '.');
}

// The highest offset is the one that puts the last entry in the last visible row: 9 entries with 6
// visible allow 0 to 3. The inner max keeps that bound at 0 for a list that fits, since std::clamp
// is undefined when its upper bound is below its lower one.
int32 VormekHUD::ClampListScroll(int32 Value, int32 Count, int32 Visible)
{
	return std::clamp(Value, 0, std::max(Count - Visible, 0));
}

// The edges pass through the same narrowing to float as the drawing calls, so the hit area agrees
// with the box on screen. All four edges count as inside; where two rects share an edge, the order
// of testing decides.
bool VormekHUD::IsPointInHudRect(const FVector2D& Point, const FVormekHudRect& Rect)
{
	const float X = F(Rect.X);
	const float Y = F(Rect.Y);
	const float Right = X + F(Rect.W);
	const float Bottom = Y + F(Rect.H);
	return Rect.IsPresent() && Point.X >= X && Point.X <= Right && Point.Y >= Y && Point.Y <= Bottom;
}

// The first region recorded wins where several overlap, so the drawing order of a window's buttons
// matters. The result points into the vector and is valid only until that vector is cleared or
// grows, which happens whenever its window is drawn again.
const FVormekHudHitRegion* VormekHUD::FindHitRegion(
	const std::vector<FVormekHudHitRegion>& Regions, const FVector2D& Point)
{
	for (const FVormekHudHitRegion& Region : Regions)
	{
		if (IsPointInHudRect(Point, Region.Rect))
		{
			return &Region;
		}
	}
	return nullptr;
}

namespace
{
// A box with a label, and its region.
void Button(AVormekHUD& Hud, std::vector<FVormekHudHitRegion>* Regions, int32 Id, const std::string& Label,
	const FVormekHudRect& R, const FLinearColor& Fill, const FLinearColor& Border, const FLinearColor& Text,
	float Scale, bool bCentred = true)
{
	Hud.DrawFramedBox(F(R.X), F(R.Y), F(R.W), F(R.H), Fill, Border);
	Hud.DrawTextInBox(Label, F(R.X), F(R.Y), F(R.W), F(R.H), Text, Scale, bCentred);
	// A null list makes a box that is only shown, such as the gold amount in the storage window;
	// its Id is then without effect.
	if (Regions != nullptr)
	{
		Regions->push_back({Id, R});
	}
}

// A text field: its format's first %s is the text, the second the caret while focused.
void Field(AVormekHUD& Hud, std::vector<FVormekHudHitRegion>& Regions, int32 Id, EVormekSocialField Which,
	const char* Format, const std::string& Text, const FVormekHudRect& R, float Scale)
{
	// SocialFocus holds the field as a plain integer and is set to 0 to release the focus. It is a
	// single value for all social windows, so at most one field shows the caret.
	const bool bFocused = Hud.SocialFocus == static_cast<int32>(Which);
	// The typed text goes in as an argument and not as part of the format, so a percent sign typed
	// by the player is printed as it stands.
	Button(Hud, &Regions, Id, Printf(Format, Text, bFocused ? "_" : ""), R, HudFieldFill,
		bFocused ? HudGold : HudBronze, HudWhite, Scale, false);
}

// The up and down arrows beside a list that does not fit.
void ListArrows(AVormekHUD& Hud, std::vector<FVormekHudHitRegion>& Regions, int32 UpId, int32 DownId, float X,
	float Top, float Bottom, bool bCanUp, bool bCanDown)
{
	// Both arrows get a region even at the end of the list, where only their colour turns grey. A
	// press there is still taken, and the clamping of the scroll offset makes it do nothing.
	// Bottom is the lower edge of the down arrow, hence the 20 taken off for its height.
	Button(Hud, &Regions, UpId, "^", FVormekHudRect(X, Top, 20.0, 20.0), HudFieldFill, HudBronze,
		bCanUp ? HudGold : HudGrey, 0.62f);
	Button(Hud, &Regions, DownId, "v", FVormekHudRect(X, Bottom - 20.0f, 20.0, 20.0), HudFieldFill, HudBronze,
		bCanDown ? HudGold : HudGrey, 0.62f);
}

// The windows a press may reach, topmost first.
enum class ESocialWindow
{
	Mail,
	Ashram,
	Party,
	Trade,
	ViewedShop,
	OwnShop,
	Storage
};
// This is the exact reverse of the order in which DrawSocialWindows draws. Change the two
// together, or a press where windows overlap would reach the one underneath.
constexpr ESocialWindow PressOrder[] = {ESocialWindow::Mail, ESocialWindow::Ashram, ESocialWindow::Party,
	ESocialWindow::Trade, ESocialWindow::ViewedShop, ESocialWindow::OwnShop, ESocialWindow::Storage};
} // namespace

// Brings the HUD's flags into line with the character's state first, then draws the open windows
// from back to front. Each Draw method stores its window's rect and rebuilds its region list, and
// HandleSocialWindowPress reads these later, so a press is judged by the layout last drawn.
void AVormekHUD::DrawSocialWindows(AVormekCharacter* Character)
{
	if (Character == nullptr)
	{
		return;
	}
	// A partner opens the window whatever the flag said before. Clearing bTradeOpen elsewhere
	// therefore lasts only once TradePartner is gone as well; until then the next draw sets it
	// again.
	if (Character->TradePartner.IsValid())
	{
		bTradeOpen = true;
	}
	else if (bTradeOpen && !Character->PendingTradeInviteFrom.IsValid())
	{
		// Neither a partner nor an invitation is left while the flag still stands, so the trade is
		// over and its local offer is dropped. A pending invitation holds this back.
		TradeOfferEntries.clear();
		TradeOfferGold = 0;
	}
	// A seller who closes the shop ends the viewing here, before the IsValid test below decides
	// whether the window is drawn.
	if (AVormekCharacter* Seller = ViewedShopSeller.Get(); Seller != nullptr && !Seller->bPersonalShopOpen)
	{
		ViewedShopSeller.Reset();
	}
	if (bStorageOpen)
	{
		DrawStorageWindow(Character);
	}
	if (bOwnShopOpen)
	{
		DrawOwnShopWindow(Character);
	}
	if (ViewedShopSeller.IsValid())
	{
		DrawViewedShopWindow(Character);
	}
	// With only an invitation pending, DrawTradeWindow clears its regions and returns before
	// drawing, since it needs a partner. The invitation itself is shown by DrawInvitations.
	if (bTradeOpen && (Character->TradePartner.IsValid() || Character->PendingTradeInviteFrom.IsValid()))
	{
		DrawTradeWindow(Character);
	}
	if (!Character->TradePartner.IsValid())
	{
		// Not shown, so its last place must not keep presses from the world.
		TradeRect = FVormekHudRect();
		TradeRegions.clear();
	}
	if (bPartyOpen)
	{
		DrawPartyWindow(Character);
	}
	if (bAshramOpen)
	{
		DrawAshramWindow(Character);
	}
	if (bMailOpen)
	{
		DrawMailWindow(Character);
	}
	// Last, so an invitation is never hidden under a window and a press on it always reaches it.
	DrawInvitations(Character);
}

// Regions and both prompt rects are emptied first, so an invitation that was answered or withdrawn
// leaves no area behind that would swallow presses. Accept ids are 1 for a trade and 3 for a
// party, and the refusal is the next number, which HandleSocialWindowPress relies on.
void AVormekHUD::DrawInvitations(AVormekCharacter* Character)
{
	InviteRegions.clear();
	TradeInviteRect = FVormekHudRect();
	PartyInviteRect = FVormekHudRect();
	const float X = F(GetViewportSize().X) * 0.5f - 140.0f;
	float Y = 74.0f;
	// Y is captured by reference, so moving it between two calls moves the next prompt down.
	auto Prompt = [&](FVormekHudRect& Rect, const std::string& Text, int32 AcceptId)
	{
		Rect = FVormekHudRect(X, Y, 280.0, 54.0);
		DrawFramedBox(X, Y, 280.0f, 54.0f, HudPanelFill, HudGold);
		DrawHudText(Text, X + 10.0f, Y + 6.0f, HudGold, 0.68f, false);
		Button(*this, &InviteRegions, AcceptId, "Aceitar", FVormekHudRect(X + 18.0f, Y + 27.0f, 108.0, 20.0),
			FLinearColor(0.08f, 0.2f, 0.08f, 0.95f), HudGold, HudWhite, 0.64f);
		Button(*this, &InviteRegions, AcceptId + 1, "Recusar", FVormekHudRect(X + 154.0f, Y + 27.0f, 108.0, 20.0),
			FLinearColor(0.2f, 0.07f, 0.06f, 0.95f), HudBronze, HudWhite, 0.64f);
	};
	if (const AVormekCharacter* Inviter = Character->PendingTradeInviteFrom.Get())
	{
		Prompt(TradeInviteRect, Printf("Convite de troca: %s", Inviter->GetDisplayName()), 1);
		// The first prompt spans 74 to 128, and 136 leaves a gap of 8 below it. Without a trade
		// invitation Y stays at 74 and the party prompt takes the upper place.
		Y = 136.0f;
	}
	if (!Character->PendingPartyInviteFrom.empty())
	{
		Prompt(PartyInviteRect, Printf("Convite de grupo: %s", Character->PendingPartyInviteFrom), 3);
	}
}

// Region ids are 1 to 6 for the gold steps, 7 and 8 for the pages, and 100 plus the slot for the
// cells. The handler tells them apart by these ranges alone, so a new button needs a free number
// below 100.
void AVormekHUD::DrawStorageWindow(AVormekCharacter* Character)
{
	StorageRegions.clear();
	// Beside an open main window the storage sits to its left: 254 of width and a gap of 10 make
	// 264. With the main window at X 200 this gives -64, which the max below lifts to 12 so that
	// the window stays on screen.
	float X = MainWindow.has_value() ? F(MainWindowRect.X) - 264.0f : F(GetViewportSize().X) - 524.0f;
	const float Y = MainWindow.has_value() ? F(MainWindowRect.Y) : 40.0f;
	X = std::max(X, 12.0f);
	StorageRect = FVormekHudRect(X, Y, 254.0, 310.0);
	DrawWindowFrame(X, Y, 254.0f, 310.0f, "Armazem (Storage)", 1);

	const FLinearColor Dim(0.5f, 0.5f, 0.5f, 1.0f);
	DrawHudTexture(GetHudTexture("UI_Button17_N_24X19"), X + 180.0f, Y + 28.0f, 24.0f, 19.0f,
		StoragePage == 0 ? HudWhite : Dim, 0);
	DrawHudTexture(GetHudTexture("UI_Button18_N_24X19"), X + 208.0f, Y + 28.0f, 24.0f, 19.0f,
		StoragePage == 1 ? HudWhite : Dim, 0);
	StorageRegions.push_back({7, FVormekHudRect(X + 180.0f, Y + 28.0f, 24.0, 19.0)});
	StorageRegions.push_back({8, FVormekHudRect(X + 208.0f, Y + 28.0f, 24.0, 19.0)});
	DrawHudText("Duplo clique: mover Bolsa <-> Armazem", X + 14.0f, Y + 32.0f, HudGrey, 0.56f, false);

	const FVector2D Pointer = GetPointerPosition();
	const FVormekInventorySlot* HoveredItem = nullptr;
	const UTexture2D* CellFrame = GetHudTexture("UI_Box06_35X35");
	// Six columns and four rows at a pitch of 38. Cell 8, for example, is column 2 in row 1 and
	// lands at X + 90, Y + 92.
	for (int32 Cell = 0; Cell < 24; ++Cell)
	{
		const float CX = X + 14.0f + 38.0f * static_cast<float>(Cell % 6);
		const float CY = Y + 54.0f + 38.0f * static_cast<float>(Cell / 6);
		const FVormekHudRect R(CX, CY, 32.0, 32.0);
		const bool bHovered = VormekHUD::IsPointInHudRect(Pointer, R);
		// The frame is 35 wide around a 32 wide cell, so it starts 1.5 further up and left to sit
		// centred. The hover tint goes above 1 to brighten the texture instead of only colouring
		// it.
		DrawHudTexture(CellFrame, CX - 1.5f, CY - 1.5f, 35.0f, 35.0f,
			bHovered ? FLinearColor(1.5f, 1.3f, 0.8f, 1.0f) : HudWhite, 0);
		// The second page continues the numbering of the first: cell 5 on page 1 is slot 29, and
		// its region id is 129.
		const int32 Slot = Cell + 24 * StoragePage;
		if (const FVormekInventorySlot* Item = FindEntry(*Character, Storage, Slot))
		{
			DrawItemIcon(Item->ItemId, CX, CY, 32.0f, HudWhite);
			if (Item->Quantity > 1)
			{
				const std::string Count = Printf("%d", Item->Quantity);
				// Each digit moves the start 6 to the left, which keeps the count near the cell's
				// right edge: "7" starts at CX + 22 and "25" at CX + 16.
				DrawHudText(
					Count, CX + 28.0f - 6.0f * static_cast<float>(Count.size()), CY + 18.0f, HudWhite, 0.58f, false);
			}
			if (bHovered)
			{
				// Only remembered here, because a tooltip drawn inside the loop would be covered
				// by the cells and buttons that follow.
				HoveredItem = Item;
			}
		}
		// Empty cells get a region too, so a press on one is still recorded as that slot's last
		// click.
		StorageRegions.push_back({Slot + 100, R});
	}

	DrawButtonBox(X + 12.0f, Y + 216.0f, 72.0f, 19.0f, false);
	DrawTextInBox("Armazem", X + 12.0f, Y + 216.0f, 72.0f, 19.0f, FLinearColor(0.8f, 0.8f, 0.78f, 1.0f), 0.6f, true);
	Button(*this, nullptr, 0, VormekHUD::FormatMoneyText(Character->StorageGold),
		FVormekHudRect(X + 88.0f, Y + 216.0f, 152.0, 19.0), HudFieldFill, HudBronze, HudGold, 0.66f);
	// The order must match the Deltas table in HandleSocialWindowPress: label Index has the id
	// Index + 1, and the handler reads Deltas[Id - 1]. The first three fill the upper row and the
	// negative ones the lower.
	const char* const Labels[6] = {"+1k", "+10k", "+100k", "-1k", "-10k", "-100k"};
	for (int32 Index = 0; Index < 6; ++Index)
	{
		Button(*this, &StorageRegions, Index + 1, Labels[Index],
			FVormekHudRect(X + 14.0f + 76.0f * static_cast<float>(Index % 3),
				Y + 244.0f + 26.0f * static_cast<float>(Index / 3), 70.0, 21.0),
			FLinearColor(0.11f, 0.1f, 0.08f, 0.95f), HudBronze,
			Index < 3 ? FLinearColor(0.6f, 1.0f, 0.6f, 1.0f) : HudGold, 0.62f);
	}
	// Once a drag has moved the tooltip is left out; a press that has not moved yet still shows
	// it.
	if (HoveredItem != nullptr && !bItemDragMoved)
	{
		DrawItemTooltip(HoveredItem->ItemId, HoveredItem->Quantity, -1);
	}
}

// Region ids are 1 to 5 for the price buttons, 10 and 11 for the bottom buttons, 20 for the title,
// 30 and 31 for the arrows, and 100 plus the bag slot for the rows. The row range begins above all
// the others, so no entry can be mistaken for a button.
void AVormekHUD::DrawOwnShopWindow(AVormekCharacter* Character)
{
	OwnShopRegions.clear();
	// The same placing as the storage window, with 280 of width and a gap of 10. With both open
	// they largely overlap, and the shop, drawn later, lies on top.
	float X = MainWindow.has_value() ? F(MainWindowRect.X) - 290.0f : F(GetViewportSize().X) - 550.0f;
	const float Y = MainWindow.has_value() ? F(MainWindowRect.Y) : 40.0f;
	X = std::max(X, 12.0f);
	OwnShopRect = FVormekHudRect(X, Y, 280.0, 310.0);
	DrawWindowFrame(X, Y, 280.0f, 310.0f, "Minha Loja Pessoal", 1);
	Field(*this, OwnShopRegions, 20, EVormekSocialField::ShopTitle, "Titulo: %s%s", ShopTitleText,
		FVormekHudRect(X + 12.0f, Y + 32.0f, 256.0, 22.0), 0.62f);
	DrawHudText(Printf("Preco unit.: %s R  (2x clique na bolsa p/ por)", VormekHUD::FormatMoneyText(ShopUnitPrice)),
		X + 12.0f, Y + 60.0f, HudGold, 0.56f, false);
	const char* const Prices[5] = {"100", "1k", "10k", "100k", "+1k"};
	for (int32 Index = 0; Index < 5; ++Index)
	{
		Button(*this, &OwnShopRegions, Index + 1, Prices[Index],
			FVormekHudRect(X + 12.0f + 52.0f * static_cast<float>(Index), Y + 78.0f, 48.0, 19.0),
			FLinearColor(0.1f, 0.09f, 0.07f, 0.95f), HudBronze, HudLight, 0.58f);
	}

	// An open shop shows the listing held by the character; a closed one shows the local draft
	// that TogglePersonalShopItem fills. ScrollSocialWindowAt chooses its count in the same way,
	// and the two must agree for the wheel to stop at the right end.
	const std::vector<FVormekPersonalShopEntry>& Entries =
		Character->bPersonalShopOpen ? Character->PersonalShopItems : ShopEntries;
	const int32 Count = static_cast<int32>(Entries.size());
	// Clamped at every draw, because the list may have become shorter since and the arrow presses
	// change the offset unchecked. With 8 entries scrolled to 2, removing one brings the offset
	// back to 1.
	OwnShopScroll = VormekHUD::ClampListScroll(OwnShopScroll, Count, OwnShopRows);
	const bool bScrolls = Count > OwnShopRows;
	// Rows give up width when arrows are needed: they then end at X + 242, clear of the arrows at
	// X + 248. At full width they would reach under the arrows and, being recorded first, take
	// their presses.
	const float RowW = bScrolls ? 230.0f : 256.0f;
	for (int32 Row = 0; Row < OwnShopRows && OwnShopScroll + Row < Count; ++Row)
	{
		const FVormekPersonalShopEntry& Entry = Entries[static_cast<size_t>(OwnShopScroll + Row)];
		Button(*this, &OwnShopRegions, Entry.BagSlot + 100,
			Printf(
				"%s x%d  %s", ShortItemName(Entry.ItemId, 16), Entry.Quantity, VormekHUD::FormatMoneyText(Entry.Price)),
			FVormekHudRect(X + 12.0f, Y + 104.0f + 26.0f * static_cast<float>(Row), RowW, 22.0),
			FLinearColor(0.05f, 0.05f, 0.06f, 0.9f), HudBronze, HudLight, 0.58f, false);
	}
	if (bScrolls)
	{
		// The lower bound is 104 + 26 * 6 - 4 = 256, which is the lower edge of the sixth row, as
		// the pitch of 26 includes a gap of 4.
		ListArrows(*this, OwnShopRegions, OwnShopUp, OwnShopDown, X + 248.0f, Y + 104.0f,
			Y + 104.0f + 26.0f * OwnShopRows - 4.0f, OwnShopScroll > 0, OwnShopScroll < Count - OwnShopRows);
	}

	const bool bOpen = Character->bPersonalShopOpen;
	Button(*this, &OwnShopRegions, 10, bOpen ? "Fechar Loja" : "Abrir Loja",
		FVormekHudRect(X + 12.0f, Y + 276.0f, 146.0, 24.0),
		bOpen ? FLinearColor(0.26f, 0.08f, 0.06f, 0.95f) : FLinearColor(0.09f, 0.22f, 0.1f, 0.95f), HudGold, HudWhite,
		0.66f);
	Button(*this, &OwnShopRegions, 11, "Limpar", FVormekHudRect(X + 166.0f, Y + 276.0f, 102.0, 24.0),
		FLinearColor(0.11f, 0.1f, 0.08f, 0.95f), HudBronze, HudGrey, 0.64f);
}

// Row ids are the seller's bag slots without an offset, since the id is handed to
// ServerBuyFromPersonalShop as it stands. That is why the arrows use numbers from 1000 upwards.
// The window is centred across the viewport, at a fixed height.
void AVormekHUD::DrawViewedShopWindow(AVormekCharacter* Character)
{
	ViewedShopRegions.clear();
	const AVormekCharacter* Seller = ViewedShopSeller.Get();
	if (Seller == nullptr)
	{
		return;
	}
	const float X = F(GetViewportSize().X) * 0.5f - 140.0f;
	ViewedShopRect = FVormekHudRect(X, 140.0, 280.0, 260.0);
	DrawWindowFrame(X, 140.0f, 280.0f, 260.0f, Printf("Loja de %s", Seller->GetDisplayName()), 2);
	DrawHudText(Seller->PersonalShopTitle, X + 14.0f, 170.0f, HudGold, 0.66f, false);

	const std::vector<FVormekPersonalShopEntry>& Entries = Seller->PersonalShopItems;
	const int32 Count = static_cast<int32>(Entries.size());
	ViewedShopScroll = VormekHUD::ClampListScroll(ViewedShopScroll, Count, ViewedShopRows);
	const bool bScrolls = Count > ViewedShopRows;
	const float RowW = bScrolls ? 230.0f : 256.0f;
	for (int32 Row = 0; Row < ViewedShopRows && ViewedShopScroll + Row < Count; ++Row)
	{
		const FVormekPersonalShopEntry& Entry = Entries[static_cast<size_t>(ViewedShopScroll + Row)];
		// Affects the colours only. The row keeps its region when the gold does not suffice, so a
		// press on it still sends the purchase request.
		const bool bAffordable = Character->Gold >= Entry.Price;
		Button(*this, &ViewedShopRegions, Entry.BagSlot,
			Printf("%s x%d   %s R", ShortItemName(Entry.ItemId, 16), Entry.Quantity,
				VormekHUD::FormatMoneyText(Entry.Price)),
			FVormekHudRect(X + 12.0f, 194.0f + 26.0f * static_cast<float>(Row), RowW, 22.0),
			FLinearColor(0.06f, 0.06f, 0.07f, 0.92f), bAffordable ? HudGold : HudBronze,
			bAffordable ? HudWhite : HudGrey, 0.6f, false);
	}
	if (bScrolls)
	{
		ListArrows(*this, ViewedShopRegions, ViewedShopUp, ViewedShopDown, X + 248.0f, 194.0f,
			194.0f + 26.0f * ViewedShopRows - 4.0f, ViewedShopScroll > 0, ViewedShopScroll < Count - ViewedShopRows);
	}
	DrawHudText("Clique no item para comprar", X + 14.0f, 378.0f, HudGrey, 0.58f, false);
}

// Region ids are 1 to 4 for the gold buttons, 5 to 7 for lock, confirm and cancel, and 100 plus
// the bag slot for the own items. The partner's items are plain text without regions, so pressing
// them does nothing.
void AVormekHUD::DrawTradeWindow(AVormekCharacter* Character)
{
	TradeRegions.clear();
	const AVormekCharacter* Partner = Character->TradePartner.Get();
	if (Partner == nullptr)
	{
		return;
	}
	float X = MainWindow.has_value() ? F(MainWindowRect.X) - 320.0f : F(GetViewportSize().X) * 0.5f - 155.0f;
	X = std::max(X, 12.0f);
	// Every entry of both offers is listed: what does not fit in four rows pushes the rest down.
	const int32 PartnerRows = std::max(TradeBaseRows, static_cast<int32>(Character->PartnerTradeItems.size()));
	const int32 OwnRows = std::max(TradeBaseRows, static_cast<int32>(TradeOfferEntries.size()));
	// DP moves what lies below the partner's list, and DO, which includes it, what lies below the
	// own list. With 6 partner items and 5 own ones DP is 32 and DO is 32 + 20 = 52, so the window
	// grows from 330 to 382.
	const float DP = 16.0f * static_cast<float>(PartnerRows - TradeBaseRows);
	const float DO = DP + 20.0f * static_cast<float>(OwnRows - TradeBaseRows);
	TradeRect = FVormekHudRect(X, 90.0, 310.0, 330.0 + DO);
	DrawWindowFrame(X, 90.0f, 310.0f, 330.0f + DO, Printf("Troca com %s", Partner->GetDisplayName()), 1);

	DrawHudText(
		Printf("%s %s%s  (%s R)", Partner->GetDisplayName(), Character->bPartnerTradeLocked ? "[Trava]" : "[Editando]",
			Character->bPartnerTradeConfirmed ? " [OK]" : "", VormekHUD::FormatMoneyText(Character->PartnerTradeGold)),
		X + 12.0f, 122.0f, Character->bPartnerTradeLocked ? HudGold : HudLight, 0.58f, false);
	for (size_t Index = 0; Index < Character->PartnerTradeItems.size(); ++Index)
	{
		const FVormekTradeOfferItem& Item = Character->PartnerTradeItems[Index];
		DrawHudText(Printf("- %s x%d", ShortItemName(Item.ItemId, 20), Item.Quantity), X + 16.0f,
			140.0f + 16.0f * static_cast<float>(Index), HudGrey, 0.56f, false);
	}
	DrawFramedBox(X + 10.0f, 212.0f + DP, 290.0f, 1.0f, HudBronze, HudBronze);
	DrawHudText(Printf("Sua oferta %s%s  (%s R)", Character->bMyTradeLocked ? "[Travado]" : "[Editando]",
					Character->bMyTradeConfirmed ? " [Confirmado]" : "", VormekHUD::FormatMoneyText(TradeOfferGold)),
		X + 12.0f, 220.0f + DP, Character->bMyTradeLocked ? HudGold : HudWhite, 0.58f, false);
	for (size_t Index = 0; Index < TradeOfferEntries.size(); ++Index)
	{
		const FVormekPersonalShopEntry& Entry = TradeOfferEntries[Index];
		Button(*this, &TradeRegions, Entry.BagSlot + 100,
			Printf("%s x%d  (clique p/ tirar)", ShortItemName(Entry.ItemId, 18), Entry.Quantity),
			FVormekHudRect(X + 12.0f, 240.0f + DP + 20.0f * static_cast<float>(Index), 286.0, 18.0),
			FLinearColor(0.06f, 0.06f, 0.08f, 0.9f), HudBronze, HudLight, 0.56f, false);
	}
	// These labels take the ids 1 to 4 in order; the press handler gives each its meaning by that
	// number.
	const char* const GoldLabels[4] = {"+1k R", "+10k R", "-1k R", "Zerar"};
	for (int32 Index = 0; Index < 4; ++Index)
	{
		Button(*this, &TradeRegions, Index + 1, GoldLabels[Index],
			FVormekHudRect(X + 12.0f + 72.0f * static_cast<float>(Index), 332.0f + DO, 68.0, 20.0),
			FLinearColor(0.11f, 0.1f, 0.08f, 0.95f), HudBronze, HudGold, 0.58f);
	}
	const float ButtonY = 386.0f + DO;
	Button(*this, &TradeRegions, 5, Character->bMyTradeLocked ? "Destravar" : "Travar",
		FVormekHudRect(X + 12.0f, ButtonY, 92.0, 24.0),
		Character->bMyTradeLocked ? FLinearColor(0.18f, 0.16f, 0.05f, 0.95f) : FLinearColor(0.1f, 0.1f, 0.12f, 0.95f),
		HudGold, HudWhite, 0.62f);
	// Decides the look of the confirm button and nothing more: its region is recorded in either
	// case, and a press calls ServerConfirmTrade without looking at the locks.
	const bool bReady = Character->bMyTradeLocked && Character->bPartnerTradeLocked && !Character->bMyTradeConfirmed;
	Button(*this, &TradeRegions, 6, "Confirmar", FVormekHudRect(X + 110.0f, ButtonY, 96.0, 24.0),
		bReady ? FLinearColor(0.08f, 0.24f, 0.1f, 0.95f) : FLinearColor(0.08f, 0.08f, 0.09f, 0.85f),
		bReady ? HudGold : HudBronze, bReady ? HudWhite : HudGrey, 0.62f);
	Button(*this, &TradeRegions, 7, "Cancelar", FVormekHudRect(X + 212.0f, ButtonY, 86.0, 24.0),
		FLinearColor(0.24f, 0.07f, 0.06f, 0.95f), HudBronze, HudWhite, 0.62f);
}

// Stands at a fixed place on the left whatever the viewport size. Of the members only the first
// six are listed; the last of those rows starts at 312, well above the name field at 376.
void AVormekHUD::DrawPartyWindow(AVormekCharacter* Character)
{
	PartyRegions.clear();
	PartyRect = FVormekHudRect(18.0, 180.0, 250.0, 260.0);
	DrawWindowFrame(18.0f, 180.0f, 250.0f, 260.0f, "Grupo (Party)", 2);
	for (size_t Index = 0; Index < Character->PartyMembers.size() && Index < 6; ++Index)
	{
		const FVormekPartyMemberView& Member = Character->PartyMembers[Index];
		DrawHudText(Printf("%s%s  Nv.%d  HP %d/%d", Member.bLeader ? "* " : "", Member.Name, Member.Level,
						Member.Health, Member.MaxHealth),
			32.0f, 212.0f + 20.0f * static_cast<float>(Index), Member.bLeader ? HudGold : HudLight, 0.58f, false);
	}
	if (Character->PartyMembers.empty())
	{
		DrawHudText("Voce nao esta em nenhum grupo.", 32.0f, 214.0f, HudGrey, 0.6f, false);
	}
	// A selected player's name is shown when nothing has been typed, but InviteNameText itself
	// stays empty. The invite button applies the same fallback, so keep both in step or the name
	// shown will not be the name invited.
	std::string Name = InviteNameText;
	if (Name.empty() && Character->SelectedPlayer.IsValid())
	{
		Name = Character->SelectedPlayer->GetDisplayName();
	}
	Field(*this, PartyRegions, 1, EVormekSocialField::InviteName, "Convidar: %s%s", Name,
		FVormekHudRect(30.0, 376.0, 226.0, 22.0), 0.58f);
	Button(*this, &PartyRegions, 2, "Convidar", FVormekHudRect(30.0, 406.0, 110.0, 24.0),
		FLinearColor(0.09f, 0.2f, 0.1f, 0.95f), HudGold, HudWhite, 0.62f);
	Button(*this, &PartyRegions, 3, "Sair do Grupo", FVormekHudRect(148.0, 406.0, 108.0, 24.0),
		FLinearColor(0.22f, 0.08f, 0.06f, 0.95f), HudBronze, HudWhite, 0.6f);
}

void AVormekHUD::DrawAshramWindow(AVormekCharacter* Character)
{
	AshramRegions.clear();
	const float X = F(GetViewportSize().X) * 0.5f - 132.0f;
	AshramRect = FVormekHudRect(X, 170.0, 264.0, 200.0);
	DrawWindowFrame(X, 170.0f, 264.0f, 200.0f, "Ashram & Union", 2);
	// The first line shows the names the character has now, while the two fields below show local
	// drafts that count for nothing until "Definir / Criar" is pressed.
	DrawHudText(Printf("Atual: Ashram [%s]  Union [%s]", Character->AshramName.empty() ? "-" : Character->AshramName,
					Character->UnionName.empty() ? "-" : Character->UnionName),
		X + 12.0f, 202.0f, HudGold, 0.58f, false);
	Field(*this, AshramRegions, 1, EVormekSocialField::Ashram, "Ashram: %s%s", AshramText,
		FVormekHudRect(X + 12.0f, 230.0, 240.0, 24.0), 0.6f);
	Field(*this, AshramRegions, 2, EVormekSocialField::Union, "Union: %s%s", UnionText,
		FVormekHudRect(X + 12.0f, 262.0, 240.0, 24.0), 0.6f);
	Button(*this, &AshramRegions, 3, "Definir / Criar", FVormekHudRect(X + 12.0f, 334.0, 116.0, 24.0),
		FLinearColor(0.09f, 0.2f, 0.1f, 0.95f), HudGold, HudWhite, 0.6f);
	Button(*this, &AshramRegions, 4, "Sair Ashram", FVormekHudRect(X + 136.0f, 334.0, 116.0, 24.0),
		FLinearColor(0.22f, 0.08f, 0.06f, 0.95f), HudBronze, HudWhite, 0.6f);
}

// Needs no character, since friends, letters and drafts are all kept by the HUD.
void AVormekHUD::DrawMailWindow(AVormekCharacter* /*Character*/)
{
	MailRegions.clear();
	const float X = F(GetViewportSize().X) * 0.5f - 170.0f;
	MailRect = FVormekHudRect(X, 120.0, 340.0, 330.0);
	DrawWindowFrame(X, 120.0f, 340.0f, 330.0f, "Address & Correio", 2);
	Field(*this, MailRegions, 1, EVormekSocialField::Friend, "Amigo: %s%s", FriendText,
		FVormekHudRect(X + 12.0f, 152.0, 210.0, 20.0), 0.58f);
	Button(*this, &MailRegions, 2, "Adicionar", FVormekHudRect(X + 228.0f, 152.0, 100.0, 20.0),
		FLinearColor(0.11f, 0.13f, 0.08f, 0.95f), HudGold, HudWhite, 0.58f);
	DrawHudText("Amigos (clique p/ preencher):", X + 12.0f, 176.0f, HudGold, 0.56f, false);
	// The id carries the index into Friends, offset by 100. Only the first three names get a
	// button; later ones stay in the list without one.
	for (size_t Index = 0; Index < Friends.size() && Index < 3; ++Index)
	{
		Button(*this, &MailRegions, 100 + static_cast<int32>(Index), VormekHUD::ShortenTitle(Friends[Index], 12),
			FVormekHudRect(X + 12.0f + 106.0f * static_cast<float>(Index), 192.0, 102.0, 18.0),
			FLinearColor(0.07f, 0.07f, 0.09f, 0.9f), HudBronze, HudLight, 0.56f);
	}
	Field(*this, MailRegions, 3, EVormekSocialField::MailTo, "Para: %s%s", MailToText,
		FVormekHudRect(X + 12.0f, 218.0, 150.0, 20.0), 0.56f);
	Field(*this, MailRegions, 4, EVormekSocialField::MailSubject, "Assunto: %s%s", MailSubjectText,
		FVormekHudRect(X + 168.0f, 218.0, 160.0, 20.0), 0.56f);
	Field(*this, MailRegions, 5, EVormekSocialField::MailBody, "Msg: %s%s", MailBodyText,
		FVormekHudRect(X + 12.0f, 244.0, 316.0, 22.0), 0.56f);
	Button(*this, &MailRegions, 6, "Enviar Carta", FVormekHudRect(X + 12.0f, 270.0, 120.0, 22.0),
		FLinearColor(0.09f, 0.2f, 0.1f, 0.95f), HudGold, HudWhite, 0.6f);
	DrawHudText(
		Printf("Caixa de entrada (%d):", static_cast<int32>(Mailbox.size())), X + 12.0f, 300.0f, HudGold, 0.58f, false);
	// Lists the first five letters in the order of Mailbox, while the heading above counts all of
	// them.
	for (size_t Index = 0; Index < Mailbox.size() && Index < 5; ++Index)
	{
		const FVormekMailLetter& Letter = Mailbox[Index];
		DrawHudText(Printf("[%s] %s: %s", Letter.From, Letter.Subject, VormekHUD::ShortenTitle(Letter.Body, 28)),
			X + 14.0f, 320.0f + 22.0f * static_cast<float>(Index), HudLight, 0.55f, false);
	}
}

// Returns true when the press was taken and must go no further. The tests run from the top of the
// screen downwards: NPC windows, invitations, chat filter, then PressOrder. Without a character
// the purely local actions, such as focusing a field or turning a page, still work, and those that
// would call the server are skipped.
bool AVormekHUD::HandleSocialWindowPress(const FVector2D& Point)
{
	// The NPC-side windows are drawn over these; a press on one of them is theirs.
	if (NpcWindows.GetWindowAt(Point) != FVormekHudWindowTable::NoWindow)
	{
		return false;
	}
	AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	if (const FVormekHudHitRegion* Invite = VormekHUD::FindHitRegion(InviteRegions, Point);
		Invite != nullptr && Character != nullptr)
	{
		if (Invite->Id == 1 || Invite->Id == 2)
		{
			// Ids 1 and 2 answer the trade, 3 and 4 the party. The trade flag takes the answer
			// directly, whereas refusing a party leaves an already open party window open.
			Character->ServerRespondTrade(Invite->Id == 1);
			bTradeOpen = Invite->Id == 1;
		}
		else
		{
			Character->ServerRespondPartyInvite(Invite->Id == 3);
			bPartyOpen = bPartyOpen || Invite->Id == 3;
		}
		return true;
	}
	// The prompts are drawn over the windows: a press between their buttons is theirs too.
	if (VormekHUD::IsPointInHudRect(Point, TradeInviteRect) || VormekHUD::IsPointInHudRect(Point, PartyInviteRect))
	{
		return true;
	}
	// The chat filter window (no frame, no knob): a row switches its channel, the rest is taken.
	if (bChatFilterOpen && VormekHUD::IsPointInHudRect(Point, ChatFilterRect))
	{
		// The rows are matched to the channels by index, so the shorter of the two lists sets the
		// limit and neither is read past its end.
		const size_t Rows = std::min(ChatFilterRegions.size(), ChatChannelFilters.size());
		for (size_t Row = 0; Row < Rows; ++Row)
		{
			if (VormekHUD::IsPointInHudRect(Point, ChatFilterRegions[Row]))
			{
				ChatChannelFilters[Row] = !ChatChannelFilters[Row];
				// Switching a channel changes which lines there are to scroll through, so the
				// offset goes back to its start.
				ChatScrollOffset = 0;
				break;
			}
		}
		return true;
	}

	for (const ESocialWindow Window : PressOrder)
	{
		bool bOpen = false;
		const FVormekHudRect* Rect = nullptr;
		const std::vector<FVormekHudHitRegion>* Regions = nullptr;
		switch (Window)
		{
			case ESocialWindow::Mail:
				bOpen = bMailOpen, Rect = &MailRect, Regions = &MailRegions;
				break;
			case ESocialWindow::Ashram:
				bOpen = bAshramOpen, Rect = &AshramRect, Regions = &AshramRegions;
				break;
			case ESocialWindow::Party:
				bOpen = bPartyOpen, Rect = &PartyRect, Regions = &PartyRegions;
				break;
			case ESocialWindow::Trade:
				// The flag alone is not enough, as it may stand while there is no partner. The
				// test of Character here is also what allows the close button below to call
				// ServerCancelTrade without checking again.
				bOpen = bTradeOpen && Character != nullptr && Character->TradePartner.IsValid();
				Rect = &TradeRect, Regions = &TradeRegions;
				break;
			case ESocialWindow::ViewedShop:
				bOpen = ViewedShopSeller.IsValid(), Rect = &ViewedShopRect, Regions = &ViewedShopRegions;
				break;
			case ESocialWindow::OwnShop:
				bOpen = bOwnShopOpen, Rect = &OwnShopRect, Regions = &OwnShopRegions;
				break;
			case ESocialWindow::Storage:
				bOpen = bStorageOpen, Rect = &StorageRect, Regions = &StorageRegions;
				break;
		}
		// A window not drawn yet has no place to press.
		if (!bOpen || !Rect->IsPresent())
		{
			continue;
		}
		// Tested before the rect, so the button works even where it reaches beyond the window's
		// edge.
		if (VormekHUD::IsPointOnCloseButton(*Rect, Point))
		{
			switch (Window)
			{
				case ESocialWindow::Mail:
					bMailOpen = false;
					break;
				case ESocialWindow::Ashram:
					bAshramOpen = false;
					break;
				case ESocialWindow::Party:
					bPartyOpen = false;
					break;
				case ESocialWindow::Trade:
					// Closing this window means leaving the trade, so the server is told; hiding
					// it alone would not last, because DrawSocialWindows reopens it while a
					// partner remains.
					Character->ServerCancelTrade();
					bTradeOpen = false;
					break;
				case ESocialWindow::ViewedShop:
					ViewedShopSeller.Reset();
					break;
				case ESocialWindow::OwnShop:
					bOwnShopOpen = false;
					break;
				case ESocialWindow::Storage:
					bStorageOpen = false;
					break;
			}
			// The three windows named here have no text fields, so closing one lets the player go
			// on typing elsewhere. Closing one of the others releases the keyboard focus.
			if (Window != ESocialWindow::Trade && Window != ESocialWindow::ViewedShop &&
				Window != ESocialWindow::Storage)
			{
				SocialFocus = 0;
			}
			return true;
		}
		if (!VormekHUD::IsPointInHudRect(Point, *Rect))
		{
			continue;
		}
		const FVormekHudHitRegion* Region = VormekHUD::FindHitRegion(*Regions, Point);
		if (Region == nullptr)
		{
			// A press on the bare surface is taken as well, so it does not fall through to a
			// window below.
			return true;
		}
		// Copied at once, so the actions below do not depend on the region list staying as it is.
		const int32 Id = Region->Id;
		switch (Window)
		{
			case ESocialWindow::Mail:
				if (Id == 1 || (Id >= 3 && Id <= 5))
				{
					SocialFocus = static_cast<int32>(Id == 1 ? EVormekSocialField::Friend
							: Id == 3                        ? EVormekSocialField::MailTo
							: Id == 4                        ? EVormekSocialField::MailSubject
															 : EVormekSocialField::MailBody);
				}
				else if (Id == 2)
				{
					// Falls back to the selected player, as the party invitation does. An empty or
					// already listed name is not added, yet the field is cleared and loses the
					// focus in each case. The list is changed only on the HUD; nothing is sent.
					std::string Name = FriendText;
					if (Name.empty() && Character != nullptr && Character->SelectedPlayer.IsValid())
					{
						Name = Character->SelectedPlayer->GetDisplayName();
					}
					const bool bKnown = std::any_of(Friends.begin(), Friends.end(),
						[&Name](const std::string& Friend) { return Str::Equals(Friend, Name); });
					if (!Name.empty() && !bKnown)
					{
						Friends.push_back(Name);
					}
					FriendText.clear();
					SocialFocus = 0;
				}
				else if (Id == 6 && Character != nullptr)
				{
					Character->ServerSendMail(MailToText, MailSubjectText, MailBodyText);
					// Only the body is emptied. Recipient and subject stay, ready for another
					// letter to the same person.
					MailBodyText.clear();
					SocialFocus = 0;
				}
				else if (Id >= 100 && Id - 100 < static_cast<int32>(Friends.size()))
				{
					// Puts the friend's name into the recipient field without moving the focus.
					// The bound in the condition guards the index against a list that no longer
					// has that entry.
					MailToText = Friends[static_cast<size_t>(Id - 100)];
				}
				break;
			case ESocialWindow::Ashram:
				if (Id == 1 || Id == 2)
				{
					SocialFocus = static_cast<int32>(Id == 1 ? EVormekSocialField::Ashram : EVormekSocialField::Union);
				}
				else if (Id == 3 && Character != nullptr)
				{
					Character->ServerSetAshram(AshramText, UnionText);
					SocialFocus = 0;
				}
				else if (Id == 4 && Character != nullptr)
				{
					// Two empty names stand for leaving, so this one button gives up the Ashram
					// and the union together and empties both drafts.
					Character->ServerSetAshram(std::string(), std::string());
					AshramText.clear();
					UnionText.clear();
					SocialFocus = 0;
				}
				break;
			case ESocialWindow::Party:
				if (Id == 1)
				{
					SocialFocus = static_cast<int32>(EVormekSocialField::InviteName);
				}
				else if (Id == 2 && Character != nullptr)
				{
					std::string Name = InviteNameText;
					if (Name.empty() && Character->SelectedPlayer.IsValid())
					{
						Name = Character->SelectedPlayer->GetDisplayName();
					}
					if (Name.empty())
					{
						// The typed text and the focus are left alone here, so the player can
						// enter a name straight away.
						ShowNotice("Digite o nome ou selecione um jogador", 2.0f);
					}
					else
					{
						Character->ServerInviteParty(Name);
						InviteNameText.clear();
						SocialFocus = 0;
					}
				}
				else if (Id == 3 && Character != nullptr)
				{
					Character->ServerLeaveParty();
				}
				break;
			case ESocialWindow::Trade:
				if (Id >= 1 && Id <= 4)
				{
					const int64 Steps[4] = {1000, 10000, -1000, 0};
					// Additions stop at the gold the character owns and the subtraction stops at
					// 0. With 9500 offered and 12000 owned, "+10k" gives 12000 and not 19500;
					// "-1k" from 500 gives 0.
					TradeOfferGold = Id == 4 ? 0
						: Id == 3            ? std::max<int64>(TradeOfferGold - 1000, 0)
											 : std::min(TradeOfferGold + Steps[Id - 1], Character->Gold);
					SubmitTradeOffer(Character);
				}
				else if (Id == 5)
				{
					// Asks for the opposite of the lock state the character shows. The local flag
					// is not touched, so the label changes when the character's state does.
					Character->ServerSetTradeLock(!Character->bMyTradeLocked);
				}
				else if (Id == 6)
				{
					Character->ServerConfirmTrade();
				}
				else if (Id == 7)
				{
					Character->ServerCancelTrade();
					bTradeOpen = false;
				}
				else if (Id >= 100)
				{
					// Undoes the offset of 100 given by DrawTradeWindow and removes the entry of
					// that bag slot; the shortened offer is then sent whole.
					std::erase_if(TradeOfferEntries,
						[Id](const FVormekPersonalShopEntry& Entry) { return Entry.BagSlot == Id - 100; });
					SubmitTradeOffer(Character);
				}
				break;
			case ESocialWindow::ViewedShop:
				if (Id == ViewedShopUp || Id == ViewedShopDown)
				{
					ViewedShopScroll += Id == ViewedShopUp ? -1 : 1;
					if (const AVormekCharacter* Seller = ViewedShopSeller.Get())
					{
						ViewedShopScroll = VormekHUD::ClampListScroll(
							ViewedShopScroll, static_cast<int32>(Seller->PersonalShopItems.size()), ViewedShopRows);
					}
				}
				else if (AVormekCharacter* Seller = ViewedShopSeller.Get(); Character != nullptr && Seller != nullptr)
				{
					// The revision of the listing drawn, so that a shop opened anew since is not bought blind.
					Character->ServerBuyFromPersonalShop(Seller, Id, Seller->PersonalShopRevision);
				}
				break;
			case ESocialWindow::OwnShop:
			{
				// The ids 1 to 4 replace the unit price and 5 adds 1000 to it. Entries already in
				// the draft keep the price they were added with.
				const int64 Prices[4] = {100, 1000, 10000, 100000};
				if (Id == 20)
				{
					SocialFocus = static_cast<int32>(EVormekSocialField::ShopTitle);
				}
				else if (Id >= 1 && Id <= 4)
				{
					ShopUnitPrice = Prices[Id - 1];
				}
				else if (Id == 5)
				{
					ShopUnitPrice += 1000;
				}
				else if (Id == 10 && Character != nullptr)
				{
					if (Character->bPersonalShopOpen)
					{
						Character->ServerClosePersonalShop();
					}
					else
					{
						Character->ServerOpenPersonalShop(ShopTitleText, ShopEntries);
					}
				}
				else if (Id == 11)
				{
					// Empties the draft only. While the shop is open the window lists the
					// character's own items, so the rows on screen stay.
					ShopEntries.clear();
				}
				else if (Id == OwnShopUp || Id == OwnShopDown)
				{
					// May go one past either end here; the clamp in DrawOwnShopWindow corrects it
					// before a row is looked up.
					OwnShopScroll += Id == OwnShopUp ? -1 : 1;
				}
				else if (Id >= 100 && (Character == nullptr || !Character->bPersonalShopOpen))
				{
					// Reached only while the shop is closed, because the rows of an open shop do
					// not come from ShopEntries.
					std::erase_if(
						ShopEntries, [Id](const FVormekPersonalShopEntry& Entry) { return Entry.BagSlot == Id - 100; });
				}
				break;
			}
			case ESocialWindow::Storage:
				if (Id >= 1 && Id <= 6)
				{
					// In the order of the storage window's button labels: id 2, for "+10k", reads
					// Deltas[1].
					const int64 Deltas[6] = {1000, 10000, 100000, -1000, -10000, -100000};
					if (Character != nullptr)
					{
						Character->ServerStorageGold(Deltas[Id - 1]);
					}
				}
				else if (Id == 7 || Id == 8)
				{
					StoragePage = Id - 7;
				}
				else if (Id >= 100)
				{
					const int32 Slot = Id - 100;
					const UWorld* World = GetWorld();
					const double Now = World != nullptr ? World->GetRealTimeSeconds() : 0.0;
					// Two presses on the same slot less than 0.4 seconds apart count as a double
					// click. Real time is used because game time can be paused or slowed, which
					// would stretch that span.
					if (Slot == LastStorageClickSlot && Now - LastStorageClickTime < 0.4 && Character != nullptr)
					{
						// Forgetting the slot makes a third quick press begin a new pair. Presses
						// at 10.0, 10.3 and 10.5 thus transfer once, at 10.3. The break below also
						// keeps the second press from starting a drag.
						LastStorageClickSlot = -1;
						Character->ServerQuickTransferStorage(static_cast<uint8>(Storage), Slot);
						break;
					}
					LastStorageClickTime = Now;
					LastStorageClickSlot = Slot;
					const FVormekInventorySlot* Item =
						Character != nullptr ? FindEntry(*Character, Storage, Slot) : nullptr;
					if (Item != nullptr && !bItemDragging)
					{
						// The press starts a drag at once, but it counts as unmoved until
						// bItemDragMoved is set. A drag already under way is not replaced.
						bItemDragging = true;
						bItemDragMoved = false;
						DragContainer = Storage;
						DragSlot = Slot;
						DragItemId = Item->ItemId;
						// Where the press began, so that a release in place is a click, not a drop.
						ItemDragStart = Point;
					}
				}
				break;
		}
		return true;
	}
	return false;
}

// Only answers whether the interface covers the point and changes nothing, so it can be asked at
// any time. Unlike the press handler it includes the strip of 9 above each framed window. The
// order of the windows is of no importance here, since one hit is enough.
bool AVormekHUD::IsPointOverSocialWindow(const FVector2D& Point) const
{
	if (bChatFilterOpen && VormekHUD::IsPointInHudRect(Point, ChatFilterRect))
	{
		return true;
	}
	if (VormekHUD::IsPointInHudRect(Point, TradeInviteRect) || VormekHUD::IsPointInHudRect(Point, PartyInviteRect))
	{
		return true;
	}
	// The trade entry looks at bTradeOpen alone, which may be set without a partner. It depends on
	// DrawSocialWindows having emptied TradeRect in that case.
	const std::pair<bool, const FVormekHudRect*> Framed[] = {{bStorageOpen, &StorageRect}, {bOwnShopOpen, &OwnShopRect},
		{ViewedShopSeller.IsValid(), &ViewedShopRect}, {bTradeOpen, &TradeRect}, {bPartyOpen, &PartyRect},
		{bAshramOpen, &AshramRect}, {bMailOpen, &MailRect}};
	return std::any_of(std::begin(Framed), std::end(Framed),
		[&Point](const auto& Window)
		{ return Window.first && VormekHUD::IsPointInHudRect(Point, WithTitleStrip(*Window.second)); });
}

// Only the two shop lists scroll. A positive Delta moves towards later entries, and the wheel is
// taken even when the list is already at its end. The viewed shop is asked first because it is
// drawn over the own one.
bool AVormekHUD::ScrollSocialWindowAt(const FVector2D& Point, int32 Delta)
{
	if (Delta == 0 || NpcWindows.GetWindowAt(Point) != FVormekHudWindowTable::NoWindow)
	{
		return false;
	}
	if (const AVormekCharacter* Seller = ViewedShopSeller.Get();
		Seller != nullptr && VormekHUD::IsPointInHudRect(Point, ViewedShopRect))
	{
		ViewedShopScroll = VormekHUD::ClampListScroll(
			ViewedShopScroll + Delta, static_cast<int32>(Seller->PersonalShopItems.size()), ViewedShopRows);
		return true;
	}
	if (bOwnShopOpen && VormekHUD::IsPointInHudRect(Point, OwnShopRect))
	{
		const AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
		const size_t Count = Character != nullptr && Character->bPersonalShopOpen ? Character->PersonalShopItems.size()
																				  : ShopEntries.size();
		OwnShopScroll = VormekHUD::ClampListScroll(OwnShopScroll + Delta, static_cast<int32>(Count), OwnShopRows);
		return true;
	}
	return false;
}

// Sends the complete offer each time, never just the change, so every edit of the entries or the
// gold has to be followed by this call. Without a partner nothing is sent.
void AVormekHUD::SubmitTradeOffer(AVormekCharacter* Character)
{
	if (Character == nullptr || !Character->TradePartner.IsValid())
	{
		return;
	}
	std::vector<FVormekTradeOfferItem> Items;
	for (const FVormekPersonalShopEntry& Entry : TradeOfferEntries)
	{
		Items.push_back({Entry.BagSlot, Entry.ItemId, Entry.Quantity});
	}
	// The gold is limited again because the character may have spent some since the amount was
	// chosen: 5000 chosen with 3000 left sends 3000. TradeOfferGold keeps the chosen amount.
	const int64 Offered = std::min(TradeOfferGold, Character->Gold);
	Character->ServerSetTradeOffer(Items, Offered < 1 ? 0 : Offered);
}

// Adds the item in the bag slot to the offer, or takes it out if it is there already, so a slot
// appears at most once. Accepted slots are 0 to 47, which gives region ids of 100 to 147 in the
// trade window.
void AVormekHUD::ToggleTradeOfferItem(AVormekCharacter* Character, int32 BagSlot)
{
	if (Character == nullptr || BagSlot < 0 || BagSlot > 47)
	{
		return;
	}
	const auto Listed = std::find_if(TradeOfferEntries.begin(), TradeOfferEntries.end(),
		[BagSlot](const FVormekPersonalShopEntry& Entry) { return Entry.BagSlot == BagSlot; });
	if (Listed != TradeOfferEntries.end())
	{
		// Erasing makes Listed invalid, so the method returns without using it again. The removal
		// comes before the limit is tested, which lets a full offer still be reduced.
		TradeOfferEntries.erase(Listed);
		SubmitTradeOffer(Character);
		return;
	}
	const FVormekInventorySlot* Item = FindEntry(*Character, Bag, BagSlot);
	if (Item == nullptr || Item->ItemId <= 0)
	{
		return;
	}
	if (TradeOfferEntries.size() >= 10)
	{
		ShowNotice("Limite de 10 itens na troca", 2.0f);
		return;
	}
	// The whole stack is offered, with the quantity it has at this moment. The price is 0 because
	// trades reuse the shop entry type and SubmitTradeOffer leaves that value out.
	TradeOfferEntries.push_back({BagSlot, Item->ItemId, Item->Quantity, 0});
	SubmitTradeOffer(Character);
}

// Works like ToggleTradeOfferItem but changes the local draft only. Nothing reaches the server
// until the open button passes ShopEntries to ServerOpenPersonalShop.
void AVormekHUD::TogglePersonalShopItem(AVormekCharacter* Character, int32 BagSlot)
{
	if (Character == nullptr || BagSlot < 0 || BagSlot > 47)
	{
		return;
	}
	const auto Listed = std::find_if(ShopEntries.begin(), ShopEntries.end(),
		[BagSlot](const FVormekPersonalShopEntry& Entry) { return Entry.BagSlot == BagSlot; });
	if (Listed != ShopEntries.end())
	{
		ShopEntries.erase(Listed);
		return;
	}
	const FVormekInventorySlot* Item = FindEntry(*Character, Bag, BagSlot);
	if (Item == nullptr || Item->ItemId <= 0)
	{
		return;
	}
	if (ShopEntries.size() >= 12)
	{
		ShowNotice("Loja pessoal suporta ate 12 itens", 2.0f);
		return;
	}
	// Fixes the current unit price in the entry, with 1 as the least. To give an item another
	// price, take it out, change the unit price and add it again.
	ShopEntries.push_back({BagSlot, Item->ItemId, Item->Quantity, std::max<int64>(ShopUnitPrice, 1)});
}

// Fills the drafts from the character's shop without discarding local work: an empty title there
// leaves the typed one alone, and a draft that already has entries is kept.
void AVormekHUD::PrepareOwnShopWindow(AVormekCharacter* Character)
{
	if (Character == nullptr)
	{
		return;
	}
	if (!Character->PersonalShopTitle.empty())
	{
		ShopTitleText = Character->PersonalShopTitle;
	}
	if (Character->bPersonalShopOpen && ShopEntries.empty())
	{
		// A copy of the open listing, so that after the shop closes the window still shows the
		// same items, ready to be edited or offered again.
		ShopEntries = Character->PersonalShopItems;
	}
}

// Hands out the HUD's own string for the focused field, so text written through the pointer
// appears at the next draw. Null means that no field has the focus. Ask again after SocialFocus
// changes, as the old pointer still leads to the previous field.
std::string* AVormekHUD::GetFocusedSocialText()
{
	switch (static_cast<EVormekSocialField>(SocialFocus))
	{
		case EVormekSocialField::ShopTitle:
			return &ShopTitleText;
		case EVormekSocialField::InviteName:
			return &InviteNameText;
		case EVormekSocialField::Ashram:
			return &AshramText;
		case EVormekSocialField::Union:
			return &UnionText;
		case EVormekSocialField::Friend:
			return &FriendText;
		case EVormekSocialField::MailTo:
			return &MailToText;
		case EVormekSocialField::MailSubject:
			return &MailSubjectText;
		case EVormekSocialField::MailBody:
			return &MailBodyText;
		default:
			return nullptr;
	}
}

int32 AVormekHUD::GetFocusedSocialTextLimit() const
{
	// The value 8 allows 160 and any other 32, including 0 when nothing is focused. The number is
	// not tied to a name, so reordering EVormekSocialField would hand the longer limit to another
	// field.
	return SocialFocus == 8 ? 160 : 32;
}
