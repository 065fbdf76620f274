// Dragging items and skills: a press on an item of the inventory window (a double click sends it
// to the open sell window, storage, own shop or trade), a press on a skill row, the per-frame
// follow-up while the left button is held and the drop where it is released.
#include "Hud/VormekHUD.h"

#include "Character/VormekCharacter.h"
#include "Items/VormekInventoryComponent.h"
#include "Items/VormekItemMoves.h"
#include "Items/VormekItems.h"
#include "Skills/VormekSkills.h"

#include "Core/Format.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Input/InputCoreTypes.h"

#include <algorithm>

namespace
{
// The numbers MainWindow holds while the inventory or the skills window is open. HandleItemPress
// and HandleSkillPress refuse a press unless their own number is there.
constexpr uint8 InventoryWindow = 32;
constexpr uint8 SkillsWindow = 34;
// Bag slots count on through the pages: cell 5 of page 2 is slot 2 * 24 + 5 = 53.
constexpr int32 BagCellsPerPage = 24;

// All four edges count as inside, so two rectangles that share an edge both contain a point on it
// and the order of the caller's tests decides.
bool ContainsWithEdges(const FVormekHudRect& Rect, const FVector2D& Point)
{
	return Rect.IsPresent() && Point.X >= Rect.X && Point.X <= Rect.X + Rect.W && Point.Y >= Rect.Y &&
		Point.Y <= Rect.Y + Rect.H;
}

// More than 4 pixels away from the press.
bool HasMoved(const FVector2D& Pointer, const FVector2D& Start)
{
	// Squares are compared, so no root is needed: a pull of (3, 3) gives 18 and counts as moved,
	// (4, 0) gives 16 and does not.
	const FVector2D Delta = Pointer - Start;
	return Delta.X * Delta.X + Delta.Y * Delta.Y > 16.0;
}

// A missing controller counts as a released button, so a drag ends instead of hanging on.
bool IsLeftButtonHeld(const APlayerController* Controller)
{
	return Controller != nullptr && Controller->IsInputKeyDown(EKeys::LeftMouseButton);
}

const FVormekInventorySlot* FindEntry(const AVormekCharacter& Character, int32 Container, int32 Slot)
{
	for (const FVormekInventorySlot& Entry : Character.GetInventorySlots())
	{
		if (Entry.Container == Container && Entry.Slot == Slot)
		{
			return &Entry;
		}
	}
	return nullptr;
}
} // namespace

// Returns true when the press was taken, either as a double click handed to an open window or as
// the start of a drag. An empty cell or slot gives false.
bool AVormekHUD::HandleItemPress(const FVector2D& Point)
{
	if (MainWindow != InventoryWindow || bItemDragging)
	{
		return false;
	}
	const FVector2D Local = Point - FVector2D(MainWindowRect.X, MainWindowRect.Y);
	// The two lookups report a miss as -1 and as 16. Container 0 is the bag and 1 the worn
	// equipment, here and in the server calls.
	const int32 Cell = VormekHUD::GetBagCellAt(Local);
	const uint8 EquipSlot = VormekHUD::GetEquipSlotAt(Local);
	int32 Container = 0;
	int32 Slot = 0;
	if (Cell != -1)
	{
		Slot = BagPage * BagCellsPerPage + Cell;
	}
	else if (EquipSlot != 16)
	{
		Container = 1;
		Slot = EquipSlot;
	}
	else
	{
		return false;
	}
	AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	const FVormekInventorySlot* Entry =
		Character != nullptr && Character->Inventory != nullptr ? FindEntry(*Character, Container, Slot) : nullptr;
	if (Entry == nullptr)
	{
		return false;
	}
	const UWorld* World = GetWorld();
	const double Now = World != nullptr ? World->GetRealTimeSeconds() : 0.0;
	// A second press on the same bag slot within 0.4 seconds is a double click, for example at
	// 10.0 and 10.3. Setting the slot to -1 after a transfer makes a third quick press start
	// afresh. With no taking window open, the press begins a drag as usual.
	if (Container == 0 && Slot == LastBagClickSlot && Now - LastBagClickTime < 0.4)
	{
		// The first open window that takes bag items takes the item.
		if (bNpcSellOpen && DialogNpcId != 0)
		{
			LastBagClickSlot = -1;
			SellBagItem(Slot);
			return true;
		}
		if (bStorageOpen)
		{
			LastBagClickSlot = -1;
			Character->ServerQuickTransferStorage(0, Slot);
			return true;
		}
		if (bOwnShopOpen)
		{
			LastBagClickSlot = -1;
			TogglePersonalShopItem(Character, Slot);
			return true;
		}
		if (bTradeOpen || Character->TradePartner.IsValid())
		{
			LastBagClickSlot = -1;
			ToggleTradeOfferItem(Character, Slot);
			return true;
		}
	}
	LastBagClickTime = Now;
	// A press on worn equipment clears the remembered slot, so bag, equipment, bag in quick order
	// is no double click.
	LastBagClickSlot = Container == 0 ? Slot : -1;
	bItemDragging = true;
	bItemDragMoved = false;
	DragContainer = Entry->Container;
	DragSlot = Entry->Slot;
	DragItemId = Entry->ItemId;
	ItemDragStart = Point;
	return true;
}

bool AVormekHUD::HandleSkillPress(const FVector2D& Point)
{
	if (MainWindow != SkillsWindow || bItemDragging || bSkillDragging)
	{
		return false;
	}
	const auto Row = std::find_if(SkillRows.begin(), SkillRows.end(),
		[&Point](const FVormekSkillHit& Hit) { return ContainsWithEdges(Hit.Rect, Point); });
	if (Row == SkillRows.end())
	{
		return false;
	}
	const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(Row->SkillId);
	if (Skill != nullptr && VormekSkills::IsImplementedSkill(*Skill))
	{
		// The drag starts for an unlearned skill too: the level is checked in DropDraggedSkill,
		// once the press turns out to be a click.
		bSkillDragging = true;
		bSkillDragMoved = false;
		DragSkillId = Row->SkillId;
		SkillDragStart = Point;
	}
	else if (Skill != nullptr && Skill->bPassive && Row->SkillId != 3246 && Row->SkillId != 3247)
	{
		ShowNotice("Skill passiva: ja age sozinha", 2.0f);
	}
	else
	{
		ShowNotice("Essa skill ainda nao funciona", 2.0f);
	}
	return true;
}

void AVormekHUD::UpdateItemDrag()
{
	if (!bItemDragging)
	{
		return;
	}
	const FVector2D Pointer = GetPointerPosition();
	// Once set, the flag stays for the rest of the drag, so an item carried away and brought back
	// still counts as dropped.
	if (!bItemDragMoved && HasMoved(Pointer, ItemDragStart))
	{
		bItemDragMoved = true;
	}
	if (IsLeftButtonHeld(GetOwningPlayerController()))
	{
		return;
	}
	// A press and release in place only started a double click.
	if (bItemDragMoved)
	{
		DropDraggedItem(Pointer);
	}
	bItemDragging = false;
	bItemDragMoved = false;
}

void AVormekHUD::DropDraggedItem(const FVector2D& Point)
{
	AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	if (Character == nullptr)
	{
		return;
	}
	if (MainWindow == InventoryWindow && ContainsWithEdges(MainWindowRect, Point))
	{
		const FVector2D Local = Point - FVector2D(MainWindowRect.X, MainWindowRect.Y);
		const int32 Cell = VormekHUD::GetBagCellAt(Local);
		const int32 Target = BagPage * BagCellsPerPage + Cell;
		if (Cell != -1 && !(DragContainer == 0 && DragSlot == Target))
		{
			const APlayerController* Controller = GetOwningPlayerController();
			const bool bShift = Controller != nullptr &&
				(Controller->IsInputKeyDown(EKeys::LeftShift) || Controller->IsInputKeyDown(EKeys::RightShift));
			const FVormekInventorySlot* Source = FindEntry(*Character, DragContainer, DragSlot);
			// Splitting needs Shift, a bag stack of two or more and an empty target cell. The half
			// is rounded down: a stack of 7 asks the server to split off 3.
			if (bShift && DragContainer == 0 && Source != nullptr && Source->Quantity > 1 &&
				FindEntry(*Character, 0, Target) == nullptr)
			{
				Character->ServerSplitItem(DragSlot, Target, Source->Quantity / 2);
			}
			else
			{
				Character->ServerMoveItem(uint8(DragContainer), DragSlot, 0, Target);
			}
			return;
		}
		const uint8 EquipSlot = VormekHUD::GetEquipSlotAt(Local);
		if (EquipSlot == 16 || (DragContainer == 1 && DragSlot == EquipSlot))
		{
			return;
		}
		const FVormekItemDef* Item = VormekItems::GetItemCatalog().FindItem(DragItemId);
		// An item missing from the catalog leaves this list empty and is refused like one that
		// does not fit the slot.
		std::vector<int32> Allowed;
		if (Item != nullptr)
		{
			Allowed = VormekItems::GetEquipSlots(*Item);
		}
		if (std::find(Allowed.begin(), Allowed.end(), int32(EquipSlot)) != Allowed.end())
		{
			Character->ServerMoveItem(uint8(DragContainer), DragSlot, 1, EquipSlot);
		}
		else
		{
			ShowNotice("Este item nao vai nesse lugar", 2.0f);
		}
		// Any drop inside the inventory window ends in this block, so a window lying beneath it
		// does not receive the item as well.
		return;
	}
	// The windows that take a dropped item are tried from the one drawn on top: the NPC sell window
	// over the social windows, the trade window over the own shop over the storage. Where two
	// overlap, the item goes where the player sees it land.
	const bool bFromBag = DragContainer == 0;
	// A worn item stops here with a notice. The three windows below skip worn items, and the test
	// then goes on to the quick bar.
	if (bNpcSellOpen && DialogNpcId != 0 && ContainsWithEdges(NpcSellRect, Point))
	{
		if (bFromBag)
		{
			SellBagItem(DragSlot);
		}
		else
		{
			ShowNotice("Tire o item antes de vender", 2.0f);
		}
		return;
	}
	if (bFromBag && (bTradeOpen || Character->TradePartner.IsValid()) && ContainsWithEdges(TradeRect, Point))
	{
		ToggleTradeOfferItem(Character, DragSlot);
		return;
	}
	if (bFromBag && bOwnShopOpen && ContainsWithEdges(OwnShopRect, Point))
	{
		TogglePersonalShopItem(Character, DragSlot);
		return;
	}
	if (bFromBag && bStorageOpen && ContainsWithEdges(StorageRect, Point))
	{
		Character->ServerQuickTransferStorage(0, DragSlot);
		return;
	}
	int32 Bar = 0;
	int32 Slot = 0;
	if (GetQuickSlotUnderPointer(Point, Bar, Slot))
	{
		// The quick slot is given the item id rather than the bag slot, so a worn item can be put
		// there as well.
		AssignQuickSlot(Bar, Slot, DragItemId, VormekItems::GetItemCatalog().GetItemName(DragItemId), true);
	}
}

void AVormekHUD::UpdateSkillDrag()
{
	if (!bSkillDragging)
	{
		return;
	}
	const FVector2D Pointer = GetPointerPosition();
	if (!bSkillDragMoved && HasMoved(Pointer, SkillDragStart))
	{
		bSkillDragMoved = true;
	}
	if (IsLeftButtonHeld(GetOwningPlayerController()))
	{
		return;
	}
	DropDraggedSkill(Pointer);
}

void AVormekHUD::DropDraggedSkill(const FVector2D& Point)
{
	if (!bSkillDragging)
	{
		return;
	}
	// Worked out before the flags are cleared. The distance is measured again here, so the drop
	// point counts even if no earlier frame saw the pointer move.
	const bool bMoved = bSkillDragMoved || HasMoved(Point, SkillDragStart);
	bSkillDragging = false;
	bSkillDragMoved = false;
	if (bMoved)
	{
		int32 Bar = 0;
		int32 Slot = 0;
		if (GetQuickSlotUnderPointer(Point, Bar, Slot))
		{
			const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(DragSkillId);
			// Items and skills share the same slots; adding SkillBase to the skill id is what
			// marks the entry as a skill.
			AssignQuickSlot(Bar, Slot, FVormekQuickBarSlots::SkillBase + DragSkillId,
				Skill != nullptr ? Skill->Name : std::string("Skill"), true);
		}
		return;
	}
	AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	if (MainWindow != SkillsWindow || Character == nullptr)
	{
		return;
	}
	if (Character->Skills.GetSkillLevel(DragSkillId) > 0)
	{
		Character->UseSkill(DragSkillId);
	}
	else
	{
		ShowNotice("Aprenda essa skill primeiro", 2.0f);
	}
}
