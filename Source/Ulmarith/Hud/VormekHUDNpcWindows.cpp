// The NPC-side windows: the NPC dialog, its shop and sell windows and the portal's teleport list,
// drawn every frame from the window table and the NPC the HUD has selected, and what a press on
// their rows does once the press dispatch has given it to the window drawn on top.
#include "Hud/VormekHUD.h"

#include "Character/VormekCharacter.h"
#include "Items/VormekItems.h"
#include "Skills/VormekSkillJobs.h"
#include "Social/VormekQuests.h"
#include "World/VormekNpc.h"
#include "World/VormekNpcs.h"
#include "World/VormekPortals.h"
#include "World/VormekZones.h"

#include "Canvas/Canvas.h"
#include "Core/Format.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Input/InputCoreTypes.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr FLinearColor BodyFill(0.025f, 0.022f, 0.02f, 0.95f);
constexpr FLinearColor TitleStrip(0.11f, 0.085f, 0.055f, 0.98f);
constexpr FLinearColor BorderLine(0.62f, 0.54f, 0.38f, 0.95f);
constexpr FLinearColor UnderTitleLine(0.28f, 0.24f, 0.18f, 0.85f);
constexpr FLinearColor TitleText(0.96f, 0.94f, 0.88f, 1.0f);
constexpr FLinearColor TitleTextHot(1.0f, 0.92f, 0.65f, 1.0f);
constexpr FLinearColor Grip(0.65f, 0.58f, 0.45f, 0.75f);
constexpr FLinearColor Gold(1.0f, 0.85f, 0.4f, 1.0f);
constexpr FLinearColor BodyText(0.95f, 0.94f, 0.9f, 1.0f);
constexpr FLinearColor RowFill(0.06f, 0.06f, 0.07f, 0.65f);
constexpr FLinearColor RowBorder(0.36f, 0.31f, 0.24f, 0.85f);
constexpr FLinearColor RowFillHot(0.24f, 0.19f, 0.11f, 0.82f);
constexpr FLinearColor RowText(0.917647f, 0.858824f, 0.705882f, 1.0f);
constexpr FLinearColor DisabledText(0.55f, 0.5f, 0.45f, 1.0f);
constexpr FLinearColor CellFill(0.0f, 0.0f, 0.0f, 0.55f);
constexpr FLinearColor SellDropFill(0.12f, 0.3f, 0.12f, 0.65f);
constexpr FLinearColor CellFrameHot(1.6f, 1.4f, 0.9f, 1.0f);
constexpr FLinearColor SoldIcon(1.0f, 1.0f, 1.0f, 0.78f);

// Kept as plain uint8 because the window table's order list and the press handler below use that
// type for window numbers.
constexpr uint8 DialogWindow = static_cast<uint8>(EVormekNpcWindow::NpcDialog);
constexpr uint8 ShopWindow = static_cast<uint8>(EVormekNpcWindow::NpcShop);
constexpr uint8 SellWindow = static_cast<uint8>(EVormekNpcWindow::NpcSell);
constexpr uint8 TeleportWindow = static_cast<uint8>(EVormekNpcWindow::Teleport);

// One row of the dialog or teleport list.
struct FChoiceRow
{
	// In the dialog, 0 is a command, 1 an item exchange and 3 a job option, and the kind decides
	// which hit list the row goes into. The teleport list sets 0 throughout and does not read it.
	int32 Kind = 0;
	// Depends on the row: a command number, a quest id or the id of the destination portal. In the
	// teleport list 0 stands for leaving.
	int32 Value = 0;
	// Carries the choice that belongs to a job option's quest, and is 0 in the other rows.
	int32 Value2 = 0;
	std::string Label;
	// When set, it is drawn in a box of its own at the right end and the label moves left. When
	// empty, the label is centred over the whole row.
	std::string Detail;
	// Affects only the text colour. A row that is not enabled is still drawn, lights up under the
	// pointer and is recorded as a hit.
	bool bEnabled = true;
};

float F(double Value)
{
	return static_cast<float>(Value);
}

struct FWindowBox
{
	float X;
	float Y;
	float W;
	float H;
};

// Where the table puts the window this frame, in canvas pixels: the dialog and teleport windows
// from the dialog's place, the shop and sell windows from the shop's, moved by their drags.
FWindowBox PlaceWindow(const FVormekHudWindowTable& Table, uint8 Window, const FVector2D& Viewport)
{
	const bool bShop = Window == ShopWindow || Window == SellWindow;
	const FVector2D Size = bShop ? VormekHUD::GetShopWindowSize(Viewport) : VormekHUD::GetNpcDialogSize(Viewport);
	const FVector2D Default =
		bShop ? VormekHUD::GetShopWindowOrigin(Viewport) : VormekHUD::GetNpcDialogOrigin(Viewport);
	const FVector2D Origin = Table.GetWindowOrigin(Window, Viewport, Size, Default);
	return {F(Origin.X), F(Origin.Y), F(Size.X), F(Size.Y)};
}

// The layout helpers give rectangles relative to the window, while drawing and hit tests use
// canvas positions. The size stays the same.
FVormekHudRect Offset(const FVormekHudRect& Local, float X, float Y)
{
	return FVormekHudRect(Local.X + X, Local.Y + Y, Local.W, Local.H);
}

// A non-empty QaShopItems replaces the NPC's own stock entirely; the two are not merged. The
// result refers to one of those two lists, so it must not be kept beyond the life of its owner.
const std::vector<FVormekNpcShopEntry>& ShopEntriesOf(const AVormekHUD& Hud, const AVormekNpc& Actor)
{
	return Hud.QaShopItems.empty() ? Actor.Shop : Hud.QaShopItems;
}

// Gives the plain word "item" both for an unknown id and for an entry with a blank name, so a row
// never shows an empty gap.
std::string ItemName(int32 ItemId)
{
	const FVormekItemCatalog& Items = VormekItems::GetItemCatalog();
	const FVormekItemDef* Item = Items.FindItem(ItemId);
	return Item != nullptr && !Item->Name.empty() ? Item->Name : std::string("item");
}
} // namespace

// Stores the frame in the window table and then draws the border, title and close button. The
// title strip starts 7 pixels above Y and is not part of the stored rectangle, so tests that
// should include the strip have to allow for it.
void AVormekHUD::DrawDialogWindowFrame(
	uint8 Window, float X, float Y, float W, float H, const std::string& Title, int32 Style)
{
	const FVormekHudRect Frame(X, Y, W, H);
	// Comes before the canvas check, so the table knows the window's place even when nothing can
	// be drawn.
	NpcWindows.GetWindow(Window).Frame = Frame;
	if (Canvas == nullptr)
	{
		return;
	}
	auto Tile = [this](float TX, float TY, float TW, float TH, const FLinearColor& Color)
	{
		Canvas->DrawItem(FCanvasTileItem(FVector2D(TX, TY), FVector2D(TW, TH), Color));
	};
	Tile(X, Y, W, H, BodyFill);
	Tile(X + 1.0f, Y - 7.0f, W - 2.0f, 30.0f, TitleStrip);
	Tile(X, Y - 7.0f, W, 2.0f, BorderLine);
	Tile(X, Y + 23.0f, W, 1.0f, BorderLine);
	Tile(X, Y + H - 1.0f, W, 2.0f, BorderLine);
	// The side lines start with the strip at Y - 7 and are H + 8 long, so they end at Y + H + 1,
	// level with the lower edge of the bottom line.
	Tile(X, Y - 7.0f, 2.0f, H + 8.0f, BorderLine);
	Tile(X + W - 2.0f, Y - 7.0f, 2.0f, H + 8.0f, BorderLine);
	Tile(X + 4.0f, Y + 25.0f, W - 8.0f, 1.0f, UnderTitleLine);

	const int32 N = std::clamp(Style, 1, 9);
	// The number is padded to two digits, and the texture name of style 1 is spelled with a small
	// x: style 1 gives UI_TitleBar01_128x32 and style 2 UI_TitleBar02_128X32.
	DrawHudTexture(GetHudTexture(Printf("UI_TitleBar%02d_128%s32", N, Style == 1 ? "x" : "X")), X - 3.0f, Y - 9.0f,
		128.0f, 32.0f, FLinearColor::White, 0);
	const FVector2D Pointer = GetPointerPosition();
	const bool bOnTitle = VormekHUD::IsPointOnTitleBar(Frame, Pointer);
	DrawTextInBox(Title, X + 28.0f, Y - 6.0f, W - 56.0f, 26.0f, bOnTitle ? TitleTextHot : TitleText, 0.86f, true);
	DrawHudText("::", X + 10.0f, Y - 1.0f, bOnTitle ? Gold : Grip, 0.78f, false);

	const FVormekHudRect Knob = VormekHUD::GetCloseButtonRect(Frame);
	const char* KnobArt = "UI_Button24_N_14X14";
	if (VormekHUD::IsPointOnCloseButton(Frame, Pointer))
	{
		const APlayerController* Controller = GetOwningPlayerController();
		// The pressed image needs the pointer on the button and the left mouse button down.
		// Without a controller the hover image is used.
		KnobArt = Controller != nullptr && Controller->IsInputKeyDown(EKeys::LeftMouseButton) ? "UI_Button24_D_14X14"
																							  : "UI_Button24_O_14X14";
	}
	DrawHudTexture(GetHudTexture(KnobArt), F(Knob.X), F(Knob.Y), F(Knob.W), F(Knob.H), FLinearColor::White, 0);
}

// Brings the window table into line with the dialog state first and draws afterwards. DialogNpcId
// and the two open flags are the source: the table is set again from them on each call, so code
// that opens or closes one of these windows has to change them too.
void AVormekHUD::DrawNpcWindows(AVormekCharacter* Character)
{
	const FVormekNpcDef* Npc = nullptr;
	const AVormekNpc* Actor = nullptr;
	if (DialogNpcId != 0)
	{
		Npc = VormekNpcs::GetNpcCatalog().FindNpc(DialogNpcId);
		Actor = VormekNpc::FindNpcActor(GetWorld(), DialogNpcId);
	}
	// Both halves are needed: the catalog entry supplies name and role, the actor in the world the
	// stock.
	const bool bFound = Npc != nullptr && Actor != nullptr;
	if (bFound)
	{
		const bool bHasShop = !ShopEntriesOf(*this, *Actor).empty();
		NpcWindows.SetWindowOpen(DialogWindow, true);
		// An empty stock closes both the shop and the sell window in the table, even while their
		// flags are still set.
		NpcWindows.SetWindowOpen(ShopWindow, bNpcShopOpen && bHasShop);
		NpcWindows.SetWindowOpen(SellWindow, bNpcSellOpen && bHasShop);
	}
	else
	{
		// The NPC left the catalog or the client's world: its dialog goes with it.
		DialogNpcId = 0;
		bNpcShopOpen = false;
		bNpcSellOpen = false;
		NpcWindows.CloseHudWindow(DialogWindow);
		NpcWindows.CloseHudWindow(ShopWindow);
		NpcWindows.CloseHudWindow(SellWindow);
	}
	// Again now that the dialog state is settled: a dialog that just closed gives the portal its
	// hint (or its list) in this frame.
	UpdatePortalHint(Character);

	// Bottom first, so the window raised last is drawn over the others.
	const std::vector<uint8> Order = NpcWindows.ZOrder;
	// Order is a copy, so the loop stays valid if a call made while drawing changes the table's
	// own order.
	for (const uint8 Window : Order)
	{
		if (Window == DialogWindow && bFound)
		{
			DrawNpcDialogWindow(*Npc, *Actor);
		}
		else if (Window == ShopWindow && bFound && bNpcShopOpen)
		{
			DrawNpcShopWindow(*Npc, *Actor);
		}
		else if (Window == SellWindow && bFound && bNpcSellOpen)
		{
			DrawNpcSellWindow(*Npc);
		}
		else if (Window == TeleportWindow && TeleportPortalId != 0 && Character != nullptr)
		{
			// If the catalog does not know the portal, the window is simply not drawn in this
			// frame.
			if (const FVormekPortalDef* Portal = VormekPortals::GetPortalCatalog().FindPortal(TeleportPortalId))
			{
				DrawTeleportWindow(Character, *Portal);
			}
		}
	}
}

namespace
{
// Draws the choice rows in their slots: row Rows[First + i] in slot i of Shown, from the window's
// bottom up; returns each drawn row's canvas rectangle.
std::vector<FVormekHudRect> DrawChoiceRows(AVormekHUD& Hud, const std::vector<FChoiceRow>& Rows, int32 First,
	int32 Shown, float X, float Y, float W, float H, float A, float B, float C)
{
	std::vector<FVormekHudRect> Drawn;
	const FVector2D Pointer = Hud.GetPointerPosition();
	// The pointer is made relative to the window first. Shown, W and H must be the same values as
	// in GetDialogChoiceRect below, otherwise the highlighted row would not be the one under the
	// pointer.
	const int32 Hovered = VormekHUD::GetDialogChoiceAt(Pointer - FVector2D(X, Y), Shown, W, H);
	// The second condition stops the loop when fewer rows remain after First than there are slots.
	for (int32 Slot = 0; Slot < Shown && First + Slot < static_cast<int32>(Rows.size()); ++Slot)
	{
		const FChoiceRow& Row = Rows[static_cast<size_t>(First + Slot)];
		const FVormekHudRect R = Offset(VormekHUD::GetDialogChoiceRect(Slot, Shown, W, H), X, Y);
		const bool bHot = Slot == Hovered;
		Hud.DrawFramedBox(F(R.X), F(R.Y), F(R.W), F(R.H), bHot ? RowFillHot : RowFill, bHot ? Gold : RowBorder);
		const FLinearColor TextColor = !Row.bEnabled ? DisabledText : bHot ? FLinearColor::White : RowText;
		// Each text fits its box, set smaller when it is too long (a long destination name, a cost
		// with its level), so that the name never runs under the cost nor the cost out of the row.
		if (!Row.Detail.empty())
		{
			// A is taken off the label's width, B is the distance of the detail box from the row's
			// right end, and C is that box's width. With the teleport values 110, 114 and 108, a
			// row 400 wide has its label from 0 to 290 and its detail from 286 to 394.
			const float LabelW = F(R.W) - A;
			Hud.DrawTextInBox(Row.Label, F(R.X), F(R.Y), LabelW, F(R.H), TextColor,
				AVormekHUD::FitTextScale(Row.Label, LabelW - 12.0f, 0.8f), false);
			Hud.DrawTextInBox(Row.Detail, F(R.X + R.W) - B, F(R.Y), C, F(R.H), Gold,
				AVormekHUD::FitTextScale(Row.Detail, C - 6.0f, 0.78f), true);
		}
		else
		{
			Hud.DrawTextInBox(Row.Label, F(R.X), F(R.Y), F(R.W), F(R.H), TextColor,
				AVormekHUD::FitTextScale(Row.Label, F(R.W) - 12.0f, 0.8f), true);
		}
		Drawn.push_back(R);
	}
	return Drawn;
}
} // namespace

// Builds the full list of choices, draws the part the scroll position shows and files each drawn
// row in the hit list for its kind. HandleNpcWindowContentPress later reads those lists, so the
// meaning of Value and Value2 has to agree between the two methods.
void AVormekHUD::DrawNpcDialogWindow(const FVormekNpcDef& Npc, const AVormekNpc& NpcActor)
{
	const FVector2D Viewport = GetViewportSize();
	const auto [X, Y, W, H] = PlaceWindow(NpcWindows, DialogWindow, Viewport);
	NpcDialogRect = FVormekHudRect(X, Y, W, H);
	DialogCommandHits.clear();
	DialogExchangeHits.clear();
	DialogJobHits.clear();
	DrawDialogWindowFrame(DialogWindow, X, Y, W, H, Npc.Name, 2);

	std::vector<FChoiceRow> Rows;
	if (const AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn()))
	{
		const std::vector<FVormekNpcJobOption> Options = VormekSkillJobs::GetSkillJobCatalog().GetNpcJobOptions(
			Character->QuestLog, Character->Job, Character->ClassId, Character->Level, Npc.Id);
		// Stops at nine job options, so that one NPC cannot fill the list without end.
		for (size_t Index = 0; Index < Options.size() && Index < 9; ++Index)
		{
			Rows.push_back({3, Options[Index].QuestId, Options[Index].Choice, Options[Index].Text, {}, true});
		}
	}
	if (!ShopEntriesOf(*this, NpcActor).empty())
	{
		Rows.push_back({0, 1, 0, "[Comprar]", {}, true});
		Rows.push_back({0, 2, 0, "[Vender]", {}, true});
	}
	for (const FVormekQuestDef& Exchange : VormekQuests::GetQuestCatalog().FindQuestsForNpc(Npc.Id))
	{
		// The count includes the job and shop rows: after two of each there is room for five
		// exchanges. The exit row is added after the loop, so it is present however full the list
		// is.
		if (Rows.size() > 8)
		{
			break;
		}
		// Gold takes precedence, and the item is named only when the exchange pays none. A reward
		// count under 1 is shown as 1.
		const std::string Reward = Exchange.RewardGold >= 1
			? Printf("%d ouro", Exchange.RewardGold)
			: Printf("%dx %s", std::max(Exchange.RewardCount, 1), ItemName(Exchange.RewardItemId));
		Rows.push_back({1, Exchange.Id, 0,
			Printf("[Trocar %dx %s por %s]", Exchange.NeedCount, ItemName(Exchange.NeedItemId), Reward), {}, true});
	}
	Rows.push_back({0, 4, 0, "[Sair]", {}, true});

	// The first text that is not empty wins: QaDialogText, then the dialog catalog, then the NPC's
	// role.
	std::string Text = QaDialogText;
	if (Text.empty())
	{
		Text = VormekQuests::GetNpcDialogCatalog().FindDialogText(Npc.Id);
	}
	if (Text.empty())
	{
		Text = Npc.Role;
	}

	const int32 Count = static_cast<int32>(Rows.size());
	// The choices may take about 45 percent of the height at 30 pixels a row, but never fewer than
	// three slots. With H = 420 that is 189 / 30, so six slots, and a list of ten rows can scroll
	// by four.
	const int32 Visible = std::max(3, static_cast<int32>(std::floor(H * 0.45f / 30.0f)));
	const int32 Shown = std::min(Count, Visible);
	FVormekHudWindow& Entry = NpcWindows.GetWindow(DialogWindow);
	FVormekHudScroll& Scroll = Entry.Scrolls[1];
	Scroll.Max = std::max(0, Count - Shown);
	// Clamped on each draw because the list can be shorter than when the position was last set.
	Scroll.Value = std::clamp(Scroll.Value, 0, Scroll.Max);

	DrawHudText(Npc.Role, X + W / 2.0f, Y + 32.0f, Gold, 0.84f, true);
	// The text ends 12 pixels above the first choice.
	DrawScrollingTextBox(Entry, Text, X + 22.0f, Y + 60.0f, W - 44.0f,
		std::max(70.0f, VormekHUD::GetDialogTextBottom(Shown, H) - 60.0f), BodyText, 0.84f);

	const std::vector<FVormekHudRect> Drawn =
		DrawChoiceRows(*this, Rows, Scroll.Value, Shown, X, Y, W, H, 95.0f, 98.0f, 92.0f);
	for (size_t Slot = 0; Slot < Drawn.size(); ++Slot)
	{
		// A slot counts from the top of the visible part, so the scroll position has to be added:
		// at position 2, slot 0 is Rows[2]. Rows scrolled out of view get no hit rectangle and
		// cannot be pressed.
		const FChoiceRow& Row = Rows[static_cast<size_t>(Scroll.Value) + Slot];
		std::vector<FVormekHudHitRow>& Hits = Row.Kind == 0 ? DialogCommandHits
			: Row.Kind == 1                                 ? DialogExchangeHits
															: DialogJobHits;
		Hits.push_back({Row.Value, Row.Value2, Drawn[Slot]});
	}
}

// Lists the portal's links with cost and level and remembers one hit per row. Unlike the dialog's
// choices this list does not scroll, so all its rows must fit at once.
void AVormekHUD::DrawTeleportWindow(AVormekCharacter* Character, const FVormekPortalDef& Portal)
{
	const FVector2D Viewport = GetViewportSize();
	const auto [X, Y, W, H] = PlaceWindow(NpcWindows, TeleportWindow, Viewport);
	TeleportRect = FVormekHudRect(X, Y, W, H);
	TeleportRows.clear();
	DrawDialogWindowFrame(TeleportWindow, X, Y, W, H, Portal.Name, 2);

	const FVormekPortalCatalog& Portals = VormekPortals::GetPortalCatalog();
	std::vector<FChoiceRow> Rows;
	for (const FVormekPortalLink& Link : Portal.Links)
	{
		// At most nine destinations, with the exit row added afterwards. Links skipped below do
		// not count towards the nine.
		if (Rows.size() > 8)
		{
			break;
		}
		const FVormekPortalDef* Destination = Portals.FindPortal(Link.Id);
		// Skips a link whose portal is not in the catalog or whose zone has no map name.
		if (Destination == nullptr || VormekZones::GetZoneMapName(Destination->Zone).empty())
		{
			continue;
		}
		// A fee of 500 with level 10 reads "500 ouro Nv10", and without fee or level just
		// "gratis".
		std::string Cost = Link.Fee < 1 ? std::string("gratis") : Printf("%d ouro", Link.Fee);
		if (Link.Level > 0)
		{
			Cost += Printf(" Nv%d", Link.Level);
		}
		// Both limits are inclusive: exactly the required level and exactly the fee are enough.
		const bool bEnabled = Character->Level >= Link.Level && Character->Gold >= Link.Fee;
		const std::string Zone =
			Destination->Zone != Portal.Zone ? Printf(" - %s", GetZoneDisplayName(Destination->Zone)) : std::string();
		Rows.push_back({0, Destination->Id, 0, Printf("[%s%s]", Destination->Name, Zone), Cost, bEnabled});
	}
	// The 0 in Value is what the press handler takes as leaving, so it must stay distinct from the
	// destination ids.
	Rows.push_back({0, 0, 0, "[Sair]", {}, true});

	DrawHudText("Teleporte", X + W / 2.0f, Y + 32.0f, Gold, 0.84f, true);
	const int32 Count = static_cast<int32>(Rows.size());
	DrawScrollingTextBox(NpcWindows.GetWindow(TeleportWindow),
		"Escolha o destino da sua viagem.\nVerifique o custo em ouro e o nivel necessario.", X + 22.0f, Y + 60.0f,
		W - 44.0f, std::max(64.0f, VormekHUD::GetDialogTextBottom(Count, H) - 60.0f), BodyText, 0.84f);
	const std::vector<FVormekHudRect> Drawn = DrawChoiceRows(*this, Rows, 0, Count, X, Y, W, H, 110.0f, 114.0f, 108.0f);
	for (size_t Slot = 0; Slot < Drawn.size(); ++Slot)
	{
		TeleportRows.push_back({Rows[Slot].Value, 0, Drawn[Slot]});
	}
}

void AVormekHUD::DrawNpcShopWindow(const FVormekNpcDef& Npc, const AVormekNpc& NpcActor)
{
	const FVector2D Viewport = GetViewportSize();
	const auto [X, Y, W, H] = PlaceWindow(NpcWindows, ShopWindow, Viewport);
	NpcShopRect = FVormekHudRect(X, Y, W, H);
	ShopCellHits.clear();
	DrawDialogWindowFrame(ShopWindow, X, Y, W, H, Npc.Name + " - Loja", 4);

	const std::vector<FVormekNpcShopEntry>& Entries = ShopEntriesOf(*this, NpcActor);
	const int32 Count = static_cast<int32>(Entries.size());
	// Rounds up to full rows of six: 13 entries need (13 + 5) / 6 = 3 rows.
	const int32 GridRows = (Count + 5) / 6;
	// Of the height, 72 pixels are set aside and each row takes 42. With H = 400 that is 328 / 42,
	// so 7 rows, and the clamp holds the result between 4 and 10.
	const int32 Visible = std::clamp(static_cast<int32>(std::floor((H - 72.0f) / 42.0f)), 4, 10);
	FVormekHudScroll& Scroll = NpcWindows.GetWindow(ShopWindow).Scrolls[2];
	Scroll.Max = std::max(0, GridRows - Visible);
	Scroll.Value = std::clamp(Scroll.Value, 0, Scroll.Max);

	const FVector2D Pointer = GetPointerPosition();
	const int32 HoveredCell = VormekHUD::GetShopCellAt(Pointer - FVector2D(X, Y), W, Visible);
	// Turns the visible cell into an index in the stock: with the list scrolled by 3 rows, cell 0
	// is entry 18. No cell stays -1, so the scroll offset cannot turn it into a valid index.
	const int32 Hovered = HoveredCell < 0 ? -1 : HoveredCell + 6 * Scroll.Value;
	const UTexture2D* CellFrame = GetHudTexture("UI_Box06_35X35");
	for (int32 Cell = 0; Cell < Visible * 6; ++Cell)
	{
		const FVormekHudRect R = Offset(VormekHUD::GetShopCellRect(Cell, W), X, Y);
		const int32 N = Cell + 6 * Scroll.Value;
		const bool bHasEntry = N < Count;
		if (Canvas != nullptr)
		{
			Canvas->DrawItem(FCanvasTileItem(FVector2D(R.X, R.Y), FVector2D(R.W, R.H), CellFill));
		}
		DrawHudTexture(CellFrame, F(R.X) - 1.5f, F(R.Y) - 1.5f, 39.0f, 39.0f,
			Cell == HoveredCell && bHasEntry ? CellFrameHot : FLinearColor::White, 0);
		if (bHasEntry)
		{
			const FVormekNpcShopEntry& Entry = Entries[static_cast<size_t>(N)];
			DrawItemIcon(Entry.ItemId, F(R.X), F(R.Y), F(R.W), FLinearColor::White);
			// Records only cells that hold an entry, so a press on an empty cell finds nothing.
			// The hit carries the item id, not the position in the stock, and that id is what the
			// purchase is asked for with.
			ShopCellHits.push_back({Entry.ItemId, 0, R});
		}
	}

	const AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	const std::string Footer = Character != nullptr
		? Printf("Rupiah: %s   (Clique para comprar)", VormekHUD::FormatMoneyText(Character->Gold))
		: std::string("Clique em um item para comprar");
	DrawTextInBox(Footer, X + 8.0f, Y + H - 26.0f, W - 16.0f, 20.0f, Gold, 0.74f, true);
	// The cell test knows nothing of overlapping windows. Asking the table which window is at the
	// pointer keeps the tooltip from appearing through a window lying on top.
	if (Hovered >= 0 && Hovered < Count && NpcWindows.GetWindowAt(Pointer) == ShopWindow)
	{
		const FVormekNpcShopEntry& Entry = Entries[static_cast<size_t>(Hovered)];
		DrawItemTooltip(Entry.ItemId, 1, std::max<int64>(Entry.Price, 0));
	}
}

// Shows the ids in SoldItemIds from the first cell on. It keeps no hit list and does not scroll,
// so ids beyond the visible cells are not drawn.
void AVormekHUD::DrawNpcSellWindow(const FVormekNpcDef& Npc)
{
	const FVector2D Viewport = GetViewportSize();
	const auto [X, Y, W, H] = PlaceWindow(NpcWindows, SellWindow, Viewport);
	NpcSellRect = FVormekHudRect(X, Y, W, H);
	DrawDialogWindowFrame(SellWindow, X, Y, W, H, Npc.Name + " - Vender", 4);

	const FVector2D Pointer = GetPointerPosition();
	// Only a drag from container 0 colours the cells, so a worn item, which sits in container 1,
	// does not. The title strip counts as part of the drop area.
	const bool bDropHighlight =
		bItemDragging && DragContainer == 0 && VormekHUD::ContainsWithTitleStrip(NpcSellRect, Pointer);
	const int32 Visible = std::clamp(static_cast<int32>(std::floor((H - 72.0f) / 42.0f)), 4, 10);
	const int32 Hovered = VormekHUD::GetShopCellAt(Pointer - FVector2D(X, Y), W, Visible);
	const UTexture2D* CellFrame = GetHudTexture("UI_Box06_35X35");
	const int32 Sold = static_cast<int32>(SoldItemIds.size());
	for (int32 Cell = 0; Cell < Visible * 6; ++Cell)
	{
		const FVormekHudRect R = Offset(VormekHUD::GetShopCellRect(Cell, W), X, Y);
		if (Canvas != nullptr)
		{
			Canvas->DrawItem(
				FCanvasTileItem(FVector2D(R.X, R.Y), FVector2D(R.W, R.H), bDropHighlight ? SellDropFill : CellFill));
		}
		DrawHudTexture(CellFrame, F(R.X) - 1.5f, F(R.Y) - 1.5f, 39.0f, 39.0f, FLinearColor::White, 0);
		if (Cell < Sold)
		{
			DrawItemIcon(SoldItemIds[static_cast<size_t>(Cell)], F(R.X), F(R.Y), F(R.W), SoldIcon);
		}
	}
	DrawTextInBox(
		"Arraste itens ou de 2 cliques para vender", X + 8.0f, Y + H - 26.0f, W - 16.0f, 20.0f, Gold, 0.74f, true);
	if (Hovered >= 0 && Hovered < Sold && !bItemDragging)
	{
		DrawItemTooltip(SoldItemIds[static_cast<size_t>(Hovered)], 1, -1);
	}
}

// Acts on the rectangles stored when the window was last drawn, so a press always refers to what
// was on screen. Buying, trading, quest talk and travel are passed on to the character as ids,
// without touching gold or items here.
void AVormekHUD::HandleNpcWindowContentPress(uint8 Window, const FVector2D& Point, AVormekCharacter* Character)
{
	// The returned pointer leads into one of the hit lists, which are emptied at the next draw, so
	// it is good only for the current press.
	auto FirstHit = [&Point](const std::vector<FVormekHudHitRow>& Rows) -> const FVormekHudHitRow*
	{
		for (const FVormekHudHitRow& Row : Rows)
		{
			if (VormekHUD::IsPointInHudRect(Point, Row.Rect))
			{
				return &Row;
			}
		}
		return nullptr;
	};
	if (Window == TeleportWindow)
	{
		if (const FVormekHudHitRow* Row = FirstHit(TeleportRows))
		{
			if (Row->Value == 0)
			{
				// Has to be copied before the next line sets the id to 0.
				LastTeleportPortalId = TeleportPortalId;
				TeleportPortalId = 0;
				NpcWindows.CloseHudWindow(TeleportWindow);
			}
			else if (Character != nullptr)
			{
				// The window is left open here: choosing a destination only passes on the two
				// portal ids.
				Character->ServerUsePortal(TeleportPortalId, Row->Value);
			}
		}
		return;
	}
	if (Window == ShopWindow)
	{
		if (const FVormekHudHitRow* Row = FirstHit(ShopCellHits); Row != nullptr && Character != nullptr)
		{
			Character->ServerBuyFromNpc(DialogNpcId, Row->Value);
		}
		return;
	}
	if (Window != DialogWindow)
	{
		// The sell window sells what is dragged onto it or double-clicked in the bag.
		return;
	}
	if (const FVormekHudHitRow* Button = FirstHit(DialogCommandHits))
	{
		if (Button->Value == 1)
		{
			// Shop and sell windows exclude each other. The flags are changed together with the
			// table, because DrawNpcWindows sets the table from the flags and would undo a change
			// made to the table alone.
			bNpcShopOpen = true;
			bNpcSellOpen = false;
			NpcWindows.CloseHudWindow(SellWindow);
			NpcWindows.SetWindowOpen(ShopWindow, true);
		}
		else if (Button->Value == 2)
		{
			bNpcSellOpen = true;
			bNpcShopOpen = false;
			NpcWindows.CloseHudWindow(ShopWindow);
			NpcWindows.SetWindowOpen(SellWindow, true);
			// Starts the sell window empty, so it lists only what is sold from this opening on.
			SoldItemIds.clear();
			// Opens the inventory alongside, since the items to sell are dragged from there or
			// double-clicked in it.
			MainWindow = 32;
			ShowNotice("Arraste itens da bolsa para a janela de venda, ou de dois cliques neles", 3.0f);
		}
		else if (Button->Value != 3)
		{
			// Reached by the exit row, whose value is 4. The id has to be cleared as well as the
			// windows, or DrawNpcWindows would open the dialog again in the next frame.
			DialogNpcId = 0;
			bNpcShopOpen = false;
			bNpcSellOpen = false;
			NpcWindows.CloseHudWindow(DialogWindow);
			NpcWindows.CloseHudWindow(ShopWindow);
			NpcWindows.CloseHudWindow(SellWindow);
		}
	}
	else if (const FVormekHudHitRow* Job = FirstHit(DialogJobHits))
	{
		if (Character != nullptr)
		{
			// Value is the quest id and Value2 the choice, as DrawNpcDialogWindow stored them for
			// a job option.
			Character->ServerQuestTalk(DialogNpcId, Job->Value, Job->Value2);
		}
	}
	else if (const FVormekHudHitRow* Exchange = FirstHit(DialogExchangeHits))
	{
		if (Character != nullptr)
		{
			Character->ServerTradeWithNpc(DialogNpcId, Exchange->Value);
		}
	}
}
