// The inventory window (equipment, money, two bag pages), the item tooltip and the feedback drawn
// over everything while an item or a skill is dragged.
#include "Hud/VormekHUD.h"

#include "Character/VormekCharacter.h"
#include "Items/VormekItemMoves.h"
#include "Items/VormekItemSets.h"
#include "Items/VormekItemTexts.h"
#include "Items/VormekItems.h"

#include "Canvas/Canvas.h"
#include "Canvas/Font.h"
#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Str.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace
{
// Draws the inventory window from the character's slot list, then the tooltip of the item under
// the pointer, and the icon that follows a drag. DrawInventoryWindow records MainWindowRect, which
// the press handling and DrawDragFeedback use to turn screen points into window positions, so its
// layout numbers are shared with them. DrawItemTooltip first gathers its lines, then measures them
// to size and place the box, and draws them last. Items being dragged are dimmed in their slot and
// suppress the tooltip.
constexpr FLinearColor Gold(1.0f, 0.85f, 0.4f, 1.0f);
constexpr FLinearColor White(1.0f, 1.0f, 1.0f, 1.0f);
constexpr FLinearColor Light(0.92f, 0.92f, 0.9f, 1.0f);
constexpr FLinearColor Dimmed(0.3f, 0.3f, 0.3f, 0.6f);

constexpr FLinearColor SetPieceName(0.68f, 0.58f, 1.0f, 1.0f);
constexpr FLinearColor TwoLineName(0.55f, 0.85f, 1.0f, 1.0f);
constexpr FLinearColor Met(0.84f, 0.84f, 0.84f, 1.0f);
constexpr FLinearColor NotMet(0.95f, 0.36f, 0.36f, 1.0f);
constexpr FLinearColor EffectText(0.55f, 0.78f, 1.0f, 1.0f);
constexpr FLinearColor IncompleteSet(0.44f, 0.56f, 0.72f, 1.0f);
constexpr FLinearColor WornPiece(0.45f, 0.92f, 0.45f, 1.0f);
constexpr FLinearColor MissingPiece(0.55f, 0.55f, 0.55f, 1.0f);

float F(double Value)
{
	return static_cast<float>(Value);
}

// Container 1 holds worn equipment and container 0 the bag. The result points into the vector, so
// it is good only until that vector changes; null means the slot is empty.
const FVormekInventorySlot* FindEntry(const std::vector<FVormekInventorySlot>& Slots, int32 Container, int32 Slot)
{
	const auto Found = std::find_if(Slots.begin(), Slots.end(),
		[Container, Slot](const FVormekInventorySlot& Entry)
		{ return Entry.Container == Container && Entry.Slot == Slot; });
	return Found != Slots.end() ? &*Found : nullptr;
}

// Gives the width at scale 1, so callers multiply by the scale they draw with. Without a font it
// is 0.
float MeasureWidth(const std::string& Text)
{
	const UFont* Font = AVormekHUD::GetHudFont();
	return Font != nullptr ? Font->GetStringWidth(Text) : 0.0f;
}
} // namespace

// The character is used without a test, so the caller has to pass one that exists.
void AVormekHUD::DrawInventoryWindow(AVormekCharacter* Character)
{
	const FVector2D Size(254.0, 446.0);
	const FVector2D Origin =
		GetMainWindowPosition(32, VormekHUD::GetInventoryWindowOrigin(GetViewportSize(), Size), Size);
	const float X = F(Origin.X);
	const float Y = F(Origin.Y);
	// Recorded on each draw, so clicks follow the window when it moves. The size has to match the
	// frame drawn below.
	MainWindowRect = FVormekHudRect(Origin.X, Origin.Y, Size.X, Size.Y);
	DrawWindowFrame(X, Y, 254.0f, 446.0f, "Inventory", 1);
	DrawHudTexture(GetHudTexture("UI_Box19_231X203"), X + 12.0f, Y + 22.0f, 231.0f, 203.0f, White, 0);

	const std::vector<FVormekInventorySlot>& Slots = Character->GetInventorySlots();
	const FVector2D Pointer = GetPointerPosition();
	const FVector2D Local = Pointer - Origin;
	const FVormekInventorySlot* Hovered = nullptr;
	const FVormekInventorySlot* HoveredEquipment = nullptr;

	const uint8 HoveredSlot = VormekHUD::GetEquipSlotAt(Local);
	for (uint8 Slot = 0; Slot < 16; ++Slot)
	{
		const FVormekInventorySlot* Entry = FindEntry(Slots, 1, Slot);
		if (Entry == nullptr)
		{
			continue;
		}
		// The slot box is 35 pixels wide, as DrawDragFeedback draws it. An inset of 2 centres the
		// 31-pixel icon: 2 + 31 + 2.
		const FVector2D At = VormekHUD::GetEquipSlotPosition(Slot) + Origin + FVector2D(2.0, 2.0);
		Canvas->DrawItem(FCanvasTileItem(At, FVector2D(31.0, 31.0), FLinearColor(0.0f, 0.0f, 0.0f, 1.0f)));
		// Matched by container and slot, not by item id, so a second copy of the same item
		// elsewhere keeps its full colour.
		const bool bDragged = bItemDragMoved && DragContainer == 1 && DragSlot == Slot;
		DrawItemIcon(Entry->ItemId, F(At.X), F(At.Y), 31.0f, bDragged ? Dimmed : White);
		if (Slot == HoveredSlot)
		{
			HoveredEquipment = Entry;
		}
	}

	const int32 HoveredButton = VormekHUD::GetInventoryButtonAt(Local);
	// The button is lit while the shop window is open here or the character's shop is open, so it
	// stays lit after the window is hidden.
	const bool bShopActive = bOwnShopOpen || Character->bPersonalShopOpen;
	const bool bTradeActive = bTradeOpen || Character->TradePartner.IsValid();
	const char* const Labels[2] = {"Shop", "Trade"};
	const bool bActive[2] = {bShopActive, bTradeActive};
	for (int32 Button = 0; Button < 2; ++Button)
	{
		const float BY = Y + 166.0f + 24.0f * static_cast<float>(Button);
		FLinearColor Tint = White;
		FLinearColor LabelColor = Light;
		// Hover wins over the active state, and the label then stays in its plain colour even for
		// an active button.
		if (HoveredButton == Button)
		{
			Tint = FLinearColor(1.3f, 1.25f, 1.1f, 1.0f);
		}
		else if (bActive[Button])
		{
			Tint = FLinearColor(1.15f, 1.0f, 0.65f, 1.0f);
			LabelColor = Gold;
		}
		DrawHudTexture(GetHudTexture("UI_Button14_N_72X19"), X + 186.0f, BY, 64.0f, 19.0f, Tint, 0);
		DrawTextInBox(Labels[Button], X + 186.0f, BY, 64.0f, 19.0f, LabelColor, 0.66f, true);
	}

	const float MoneyY = Y + 230.0f;
	DrawButtonBox(X + 12.0f, MoneyY, 64.0f, 19.0f, false);
	DrawTextInBox("Rupiah", X + 12.0f, MoneyY, 64.0f, 19.0f, FLinearColor(0.8f, 0.8f, 0.78f, 1.0f), 0.66f, true);
	DrawHudTexture(GetHudTexture("UI_Box01_152X19"), X + 80.0f, MoneyY, 128.0f, 19.0f, White, 0);
	DrawTextInBox(VormekHUD::FormatMoneyText(Character->Gold), X + 80.0f, MoneyY, 128.0f, 19.0f, Light, 0.72f, true);
	DrawHudTexture(GetHudTexture("UI_Button16_N_32X19"), X + 212.0f, MoneyY, 32.0f, 19.0f,
		bStorageOpen ? FLinearColor(1.35f, 1.2f, 0.7f, 1.0f) : White, 0);

	const char* const PageArt[2] = {"UI_Button17_N_24X19", "UI_Button18_N_24X19"};
	for (int32 Page = 0; Page < 2; ++Page)
	{
		DrawHudTexture(GetHudTexture(PageArt[Page]), X + 180.0f + 28.0f * static_cast<float>(Page), Y + 254.0f, 24.0f,
			19.0f, Page == BagPage ? White : FLinearColor(0.5f, 0.5f, 0.5f, 1.0f), 0);
	}

	const int32 HoveredCell = VormekHUD::GetBagCellAt(Local);
	const UTexture2D* CellFrame = GetHudTexture("UI_Box06_35X35");
	for (int32 Cell = 0; Cell < 24; ++Cell)
	{
		const FVector2D At = VormekHUD::GetBagCellPosition(Cell) + Origin;
		const float CX = F(At.X);
		const float CY = F(At.Y);
		Canvas->DrawItem(FCanvasTileItem(At, FVector2D(32.0, 32.0), FLinearColor(0.0f, 0.0f, 0.0f, 0.45f)));
		DrawHudTexture(CellFrame, CX - 1.5f, CY - 1.5f, 35.0f, 35.0f,
			Cell == HoveredCell ? FLinearColor(1.6f, 1.4f, 0.9f, 1.0f) : White, 0);
		// The same numbering as in HandleRightClick: cell 5 on page 1 is slot 29.
		const int32 BagSlot = 24 * BagPage + Cell;
		const FVormekInventorySlot* Entry = FindEntry(Slots, 0, BagSlot);
		if (Entry == nullptr)
		{
			continue;
		}
		const bool bDragged = bItemDragMoved && DragContainer == 0 && DragSlot == BagSlot;
		DrawItemIcon(Entry->ItemId, CX, CY, 32.0f, bDragged ? Dimmed : White);
		if (Entry->Quantity > 1)
		{
			const std::string Count = std::to_string(Entry->Quantity);
			// Moves the text left by 6 pixels a digit to keep its right end near the same place:
			// "12" starts at 16 from the cell's left edge, "120" at 10.
			DrawHudText(Count, CX + 28.0f - 6.0f * static_cast<float>(Count.size()), CY + 18.0f, White, 0.6f, false);
		}
		if (Cell == HoveredCell)
		{
			Hovered = Entry;
		}
	}

	// Both sides are Unix seconds in UTC, so the local time zone has no part in it. An expired
	// expansion changes the page's label and colour, while items on that page are still drawn.
	const bool bExpansion = Character->ItemState.BagUntilUnix > FDateTime::UtcNow().ToUnixTimestamp();
	const char* PageText = BagPage == 0 ? "(I)" : bExpansion ? "(II)" : "(II - Travada)";
	DrawHudText(
		Printf("Personal Inventory %s  Armazem: %s", PageText, VormekHUD::FormatMoneyText(Character->StorageGold)),
		X + 14.0f, Y + 422.0f, BagPage == 1 && !bExpansion ? FLinearColor(0.75f, 0.75f, 0.75f, 1.0f) : Light, 0.58f,
		false);

	// A bag cell goes before an equipment slot. Drawing the tooltip last puts it over the rest of
	// the window.
	const FVormekInventorySlot* Tooltip = Hovered != nullptr ? Hovered : HoveredEquipment;
	if (Tooltip != nullptr && !bItemDragMoved)
	{
		DrawItemTooltip(Tooltip->ItemId, Tooltip->Quantity, -1);
	}
}

// A negative PriceMode leaves the price line out, 0 shows the catalogue price and a positive value
// is itself the price. An id missing from the catalogue still gets a name line and the line saying
// it cannot be sold.
void AVormekHUD::DrawItemTooltip(int32 ItemId, int32 Quantity, int64 PriceMode)
{
	if (Canvas == nullptr)
	{
		return;
	}
	const FVormekItemCatalog& Items = VormekItems::GetItemCatalog();
	const FVormekItemSetCatalog& Sets = VormekItemSets::GetItemSetCatalog();
	const FVormekItemDef* Item = Items.FindItem(ItemId);
	// A tribe bit or level of 0 stands for unknown, as when there is no character, and then no
	// requirement is marked as unmet.
	int32 TribeBit = 0;
	int32 Level = 0;
	std::unordered_set<int32> Worn;
	if (const AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn()))
	{
		TribeBit = VormekItems::GetTribeMaskBit(Character->ClassId);
		Level = Character->Level;
		for (const FVormekInventorySlot& Entry : Character->GetInventorySlots())
		{
			if (Entry.Container == 1)
			{
				Worn.insert(Entry.ItemId);
			}
		}
	}

	std::vector<FVormekTooltipLine> Lines;
	const std::vector<const FVormekItemSetDef*> ItemSets = Sets.FindSetsWithPiece(ItemId);
	FLinearColor NameColor = White;
	// A piece of a set, or equipment with more than two effects, gets the first colour; equipment
	// with exactly two gets the second. Other items stay white.
	if (!ItemSets.empty())
	{
		NameColor = SetPieceName;
	}
	else if (Item != nullptr && !Item->Slot.empty() && Item->Effects.size() > 2)
	{
		NameColor = SetPieceName;
	}
	else if (Item != nullptr && !Item->Slot.empty() && Item->Effects.size() == 2)
	{
		NameColor = TwoLineName;
	}
	std::string Name = Items.GetItemName(ItemId);
	if (Quantity >= 2)
	{
		Name += Printf("  x%d", Quantity);
	}
	VormekHUD::AddTooltipLine(Lines, Name, NameColor);
	if (Item != nullptr)
	{
		const std::string Tribes = VormekItems::DescribeTribeMask(Item->Tribes);
		// The tribe field is a bit mask: with 6, the bits 2 and 4 are accepted and 1 is not. A
		// mask of 0 or less is open to all.
		const bool bTribeMet = TribeBit == 0 || Item->Tribes <= 0 || (Item->Tribes & TribeBit) != 0;
		if (Item->Kind.empty())
		{
			if (!Tribes.empty())
			{
				VormekHUD::AddTooltipLine(Lines, Printf("Exclusivo: %s", Tribes), bTribeMet ? Met : NotMet);
			}
		}
		else
		{
			VormekHUD::AddTooltipLine(
				Lines, Tribes.empty() ? Item->Kind : Printf("%s (%s)", Item->Kind, Tribes), bTribeMet ? Met : NotMet);
		}
		// LimitLevel is shown when it is above 0 and Level otherwise. If neither is positive, the
		// line is left out.
		const int32 ShownLevel = Item->LimitLevel > 0 ? Item->LimitLevel : Item->Level;
		if (ShownLevel > 0)
		{
			VormekHUD::AddTooltipLine(
				Lines, Printf("Nivel necessario: %d", ShownLevel), Level > 0 && Level < Item->Level ? NotMet : Met);
		}
		if (Item->ReqChakras.size() == 4)
		{
			const char* const Chakras[4] = {"Musculo", "Nervos", "Coracao", "Espirito"};
			for (size_t Index = 0; Index < 4; ++Index)
			{
				if (Item->ReqChakras[Index] > 0)
				{
					VormekHUD::AddTooltipLine(
						Lines, Printf("%s necessario: %d", Chakras[Index], Item->ReqChakras[Index]), Met);
				}
			}
		}
		const std::string Speed =
			Str::Equals(Item->Slot, "Arma") ? VormekItems::DescribeAttackSpeed(Item->Cooldown) : std::string();
		const bool bDurability = Item->Durability >= 1 && Item->Durability <= 25499;
		// Tested ahead of the lines themselves so that a separator is not added with nothing below
		// it.
		if (bDurability || !Speed.empty() || !Item->Effects.empty())
		{
			VormekHUD::AddTooltipSeparator(Lines);
			if (bDurability)
			{
				// Stored in hundredths and cut down to whole points, but shown as at least 1: 2550
				// gives 25, and 40 gives 1. The shown value serves as both current and maximum.
				const int32 Shown = std::max(Item->Durability / 100, 1);
				VormekHUD::AddTooltipLine(
					Lines, Printf("Durabilidade %d / %d", Shown, Shown), FLinearColor(0.92f, 0.92f, 0.92f, 1.0f));
			}
			if (!Speed.empty())
			{
				VormekHUD::AddTooltipLine(Lines, Speed, FLinearColor(0.9f, 0.9f, 0.9f, 1.0f));
			}
			for (const std::string& Effect : Item->Effects)
			{
				VormekHUD::AddTooltipLine(Lines, Effect, EffectText);
			}
		}
	}
	for (const FVormekItemSetDef* Set : ItemSets)
	{
		VormekHUD::AddTooltipSeparator(Lines);
		VormekHUD::AddTooltipLine(Lines, "Itens do conjunto", Gold);
		// One piece that is not worn makes the set incomplete, which later switches the effect
		// lines to the duller colour.
		bool bComplete = true;
		std::vector<std::pair<std::string, FLinearColor>> Pieces;
		for (const int32 Piece : Set->Pieces)
		{
			const bool bWorn = Worn.contains(Piece);
			bComplete = bComplete && bWorn;
			Pieces.emplace_back(Items.GetItemName(Piece), bWorn ? WornPiece : MissingPiece);
		}
		// Up to three pieces get a line each and larger sets go in pairs. Five pieces make three
		// lines, the last with a single name.
		if (Pieces.size() < 4)
		{
			for (const auto& [PieceName, Color] : Pieces)
			{
				VormekHUD::AddTooltipLine(Lines, PieceName, Color);
			}
		}
		else
		{
			for (size_t Index = 0; Index < Pieces.size(); Index += 2)
			{
				FVormekTooltipLine Line;
				Line.Text = Pieces[Index].first;
				Line.Color = Pieces[Index].second;
				if (Index + 1 < Pieces.size())
				{
					Line.bTwoColumns = true;
					Line.RightText = Pieces[Index + 1].first;
					Line.RightColor = Pieces[Index + 1].second;
				}
				Lines.push_back(Line);
			}
		}
		VormekHUD::AddTooltipSeparator(Lines);
		VormekHUD::AddTooltipLine(Lines, "Efeito do conjunto", Gold);
		const FLinearColor SetColor = bComplete ? EffectText : IncompleteSet;
		bool bAnyEffect = false;
		for (const int32 EffectItem : Set->EffectItems)
		{
			if (const FVormekItemDef* Describer = Items.FindItem(EffectItem))
			{
				for (const std::string& Effect : Describer->Effects)
				{
					VormekHUD::AddTooltipLine(Lines, Effect, SetColor);
					bAnyEffect = true;
				}
			}
		}
		// The bonus rows are a fallback, used only when none of the effect items supplied a text,
		// so the same effects are not listed twice.
		if (!bAnyEffect)
		{
			for (const FVormekEffectRow& Row : Set->Bonus)
			{
				VormekHUD::AddTooltipLine(Lines, VormekItems::DescribeEffectRow(Row, 0), SetColor);
			}
		}
	}
	VormekHUD::AddTooltipSeparator(Lines);
	if (PriceMode >= 0)
	{
		const int64 Price = PriceMode == 0 ? (Item != nullptr ? Item->Price : 0) : PriceMode;
		VormekHUD::AddTooltipLine(Lines, "Preco: " + VormekHUD::FormatRupiah(Price), White);
	}
	// Widened before the multiplication so that the product is 64 bits: 50,000,000 times 99 is
	// 4,950,000,000, too much for 32 bits. A quantity below 1 counts as one item.
	const int64 SellValue = Item != nullptr ? static_cast<int64>(Item->Sell) * std::max(Quantity, 1) : 0;
	VormekHUD::AddTooltipLine(Lines,
		SellValue < 1 ? std::string("Nao pode ser vendido") : "Venda: " + VormekHUD::FormatRupiah(SellValue),
		FLinearColor(0.82f, 0.82f, 0.82f, 1.0f));

	// At least 14 pixels a line, and never less than the font's line at the tooltip's scale, so that
	// the lines do not run into each other.
	const UFont* Font = GetHudFont();
	// With a font 24 pixels high, 24 * 0.68 is 16.32, so the pitch becomes 17.
	const float Pitch = std::max(14.0f, Font != nullptr ? std::ceil(Font->GetMaxCharHeight() * 0.68f) : 0.0f);
	// The 8 is a margin of 4 above and 4 below the text. Five lines at a pitch of 14 and one
	// separator give 8 + 70 + 4 = 82.
	float H = 8.0f;
	float Column = 0.0f;
	float Single = 0.0f;
	for (const FVormekTooltipLine& Line : Lines)
	{
		if (Line.bSeparator)
		{
			H += 4.0f;
			continue;
		}
		H += Pitch;
		if (Line.bTwoColumns)
		{
			Column = std::max(Column, std::max(MeasureWidth(Line.Text), MeasureWidth(Line.RightText)) * 0.68f);
		}
		else
		{
			Single = std::max(Single, MeasureWidth(Line.Text) * 0.68f);
		}
	}
	// Both columns get the width of the widest name plus 22 between them: names up to 100 wide
	// need 222, unless a single line is wider.
	const float Content = Column > 0.0f && 2.0f * Column + 22.0f > Single ? 2.0f * Column + 22.0f : Single;
	// The box widens with its height up to 320, but the text and 36 pixels of margin come first. A
	// height of 200 suggests 190, and content of 222 raises that to 258.
	const float W = std::max(std::min(0.95f * H, 320.0f), Content + 36.0f);
	const FVector2D Pointer = GetPointerPosition();
	// The limit of 4 is applied last, so a box larger than the canvas keeps its left and top edges
	// in view and runs off the other side.
	const float BoxX = std::max(std::min(Canvas->ClipX - W - 4.0f, F(Pointer.X) + 14.0f), 4.0f);
	const float BoxY = std::max(std::min(Canvas->ClipY - H - 4.0f, F(Pointer.Y) + 16.0f), 4.0f);
	const FLinearColor Border(0.84f, 0.78f, 0.52f, 0.92f);
	Canvas->DrawItem(FCanvasTileItem(FVector2D(BoxX, BoxY), FVector2D(W, H), FLinearColor(0.0f, 0.0f, 0.0f, 0.9f)));
	Canvas->DrawItem(FCanvasTileItem(FVector2D(BoxX, BoxY), FVector2D(W, 1.0), Border));
	Canvas->DrawItem(FCanvasTileItem(FVector2D(BoxX, BoxY + H - 1.0f), FVector2D(W, 1.0), Border));
	Canvas->DrawItem(FCanvasTileItem(FVector2D(BoxX, BoxY), FVector2D(1.0, H), Border));
	Canvas->DrawItem(FCanvasTileItem(FVector2D(BoxX + W - 1.0f, BoxY), FVector2D(1.0, H), Border));
	float LineY = BoxY + 4.0f;
	// Advances by the same steps as the measuring loop above. A change to one without the other
	// would push text out of the box.
	for (const FVormekTooltipLine& Line : Lines)
	{
		if (Line.bSeparator)
		{
			LineY += 4.0f;
			continue;
		}
		if (Line.bTwoColumns)
		{
			// The texts are centred at 27% and 73% of the width, at equal distances from the
			// middle.
			DrawHudText(Line.Text, BoxX + W * 0.27f, LineY, Line.Color, 0.68f, true);
			DrawHudText(Line.RightText, BoxX + W * 0.73f, LineY, Line.RightColor, 0.68f, true);
		}
		else
		{
			DrawHudText(Line.Text, BoxX + W * 0.5f, LineY, Line.Color, 0.68f, true);
		}
		LineY += Pitch;
	}
}

// The item part and the skill part are independent, and both start once the pointer has moved, not
// at the press. The icon is drawn after the target box, so it stays on top.
void AVormekHUD::DrawDragFeedback()
{
	if (Canvas == nullptr)
	{
		return;
	}
	const FVector2D Pointer = GetPointerPosition();
	if (bItemDragMoved)
	{
		if (MainWindow == 32)
		{
			const FVector2D Origin(MainWindowRect.X, MainWindowRect.Y);
			const uint8 Slot = VormekHUD::GetEquipSlotAt(Pointer - Origin);
			if (Slot < 16)
			{
				const FVormekItemDef* Item = VormekItems::GetItemCatalog().FindItem(DragItemId);
				// An item missing from the catalogue leaves this list empty, so every equipment
				// slot shows red for it.
				std::vector<int32> Allowed;
				if (Item != nullptr)
				{
					Allowed = VormekItems::GetEquipSlots(*Item);
				}
				const bool bAllowed = std::find(Allowed.begin(), Allowed.end(), Slot) != Allowed.end();
				const FVector2D At = VormekHUD::GetEquipSlotPosition(Slot) + Origin;
				DrawFramedBox(F(At.X), F(At.Y), 35.0f, 35.0f,
					bAllowed ? FLinearColor(0.2f, 0.9f, 0.3f, 0.25f) : FLinearColor(0.9f, 0.2f, 0.2f, 0.25f),
					bAllowed ? FLinearColor(0.4f, 1.0f, 0.5f, 1.0f) : FLinearColor(1.0f, 0.35f, 0.3f, 1.0f));
			}
		}
		// Half of the 32-pixel size is taken off both ways to centre the icon on the pointer.
		DrawItemIcon(
			DragItemId, F(Pointer.X) - 16.0f, F(Pointer.Y) - 16.0f, 32.0f, FLinearColor(1.0f, 1.0f, 1.0f, 0.85f));
	}
	if (bSkillDragMoved)
	{
		const FVector2D Origin = GetQuickBarOrigin();
		const FVector2D Local = Pointer - Origin;
		// Starts out empty and stays so when the pointer is over no slot, in which case no box is
		// drawn. The extra slots are asked only while they are open, after the main ones.
		FVormekHudRect Target;
		if (const int32 Slot = VormekHUD::GetQuickSlotAt(Local, bQuickBarHorizontal); Slot >= 0)
		{
			Target = VormekHUD::GetQuickSlotRect(Slot, bQuickBarHorizontal);
		}
		else if (const int32 Extra = bQuickBarExtraOpen ? VormekHUD::GetExtraSlotAt(Local, bQuickBarHorizontal) : -1;
				 Extra >= 0)
		{
			Target = VormekHUD::GetExtraSlotRect(Extra, bQuickBarHorizontal);
		}
		if (Target.IsPresent())
		{
			// Slot rectangles are relative to the bar, so its origin is added back to reach screen
			// positions.
			DrawFramedBox(F(Origin.X + Target.X), F(Origin.Y + Target.Y), F(Target.W), F(Target.H),
				FLinearColor(0.2f, 0.9f, 0.3f, 0.2f), FLinearColor(0.4f, 1.0f, 0.5f, 1.0f));
		}
		DrawSkillIcon(
			DragSkillId, F(Pointer.X) - 16.0f, F(Pointer.Y) - 16.0f, 32.0f, FLinearColor(1.0f, 1.0f, 1.0f, 0.9f));
	}
}
