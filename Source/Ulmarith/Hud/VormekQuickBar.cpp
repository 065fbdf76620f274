/*
 * Keeps the shortcut values of the quick bar and runs the HUD's handling of that bar. Key presses
 * and clicks both end in PressQuickSlot, which loads the character's file when needed, then either
 * assigns what lies under the pointer or returns the slot's value for the caller to use. Slots are
 * saved per character as JSON, while position, lock, orientation and extra row share one text file
 * for all characters. Mouse handling works in coordinates local to the bar's origin, and a drag
 * begun in PressQuickBarButtons is carried on and finished by UpdateQuickBarDrag.
 */
#include "Hud/VormekQuickBar.h"

#include "Character/VormekCharacter.h"
#include "Hud/VormekHUD.h"
#include "Hud/VormekShortcuts.h"
#include "Items/VormekInventoryComponent.h"
#include "Items/VormekItems.h"
#include "Skills/VormekSkills.h"

#include "Core/Format.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Input/InputCoreTypes.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <memory>

int32 FVormekQuickBarSlots::GetSlot(int32 Bar, int32 Slot) const
{
	// The cast to unsigned turns a negative index into a huge one, so one comparison per index
	// rejects both ends: -1 becomes 4294967295.
	if (uint32(Bar) >= uint32(BarCount) || uint32(Slot) >= uint32(SlotsPerBar))
	{
		return 0;
	}
	const size_t Index = size_t(Bar * SlotsPerBar + Slot);
	// The store may still be empty, so the index is checked against its real size. Bar 2, slot 9
	// is index 29.
	return Index < SlotValues.size() ? SlotValues[Index] : 0;
}

void FVormekQuickBarSlots::SetSlot(int32 Bar, int32 Slot, int32 Value)
{
	if (uint32(Bar) >= uint32(BarCount) || uint32(Slot) >= uint32(SlotsPerBar))
	{
		return;
	}
	// The first write to an empty store grows it to 50 zeros; later writes leave the length alone.
	SlotValues.resize(SlotCount, 0);
	SlotValues[size_t(Bar * SlotsPerBar + Slot)] = std::max(Value, 0);
}

std::string FVormekQuickBarSlots::ToJson() const
{
	FJsonValueArray Slots;
	Slots.reserve(SlotCount);
	for (int32 Index = 0; Index < SlotCount; ++Index)
	{
		const int32 Value = size_t(Index) < SlotValues.size() ? SlotValues[size_t(Index)] : 0;
		Slots.push_back(std::make_shared<FJsonValueNumber>(double(Value)));
	}
	FJsonObject Root;
	Root.SetArrayField("slots", std::move(Slots));
	return FJsonSerializer::SerializePretty(Root);
}

// Parsing and the array check come before any change, so a refused text leaves the store as it
// was.
bool FVormekQuickBarSlots::FromJson(const std::string& Text)
{
	std::shared_ptr<FJsonObject> Root;
	const FJsonValueArray* Slots = nullptr;
	if (!FJsonSerializer::Deserialize(Text, Root) || !Root || !Root->TryGetArrayField("slots", Slots) || !Slots)
	{
		return false;
	}
	// Only newly added entries become 0. With an array shorter than 50 the remaining slots keep
	// their old values, which is why LoadQuickBar clears the store first.
	SlotValues.resize(SlotCount, 0);
	const size_t Count = std::min(Slots->size(), size_t(SlotCount));
	for (size_t Index = 0; Index < Count; ++Index)
	{
		double Number = 0.0;
		const std::shared_ptr<FJsonValue>& Value = (*Slots)[Index];
		// An entry that is null, not a number or not finite counts as an empty slot and does not
		// stop the load.
		if (!Value || !Value->TryGetNumber(Number) || !std::isfinite(Number))
		{
			Number = 0.0;
		}
		const double Whole = std::trunc(Number);
		// The range is checked before the cast because converting an out-of-range double to int32
		// is undefined. 7001.9 gives 7001, while -3 and 2147483648 give 0.
		SlotValues[Index] = Whole < 0.0 || Whole > 2147483647.0 ? 0 : int32(Whole);
	}
	return true;
}

// The HUD's side of the bar: loading and saving the two files, using and assigning a slot, the
// bar's own buttons and the drag of the whole bar.

namespace
{
// Both values match the shortcut table's action ids for the inventory key (32) and the skills key
// (34).
constexpr uint8 InventoryWindow = 32;
constexpr uint8 SkillsWindow = 34;

// The bar's hit tests count the right and bottom edges in, unlike FVormekHudRect::Contains.
bool ContainsWithEdges(const FVormekHudRect& Rect, const FVector2D& Point)
{
	return Rect.IsPresent() && Point.X >= Rect.X && Point.X <= Rect.X + Rect.W && Point.Y >= Rect.Y &&
		Point.Y <= Rect.Y + Rect.H;
}

std::string QuickBarFilePath(int64 CharacterId)
{
	return FPaths::Combine(
		FPaths::ProjectSavedDir(), Printf("QuickBar_%lld.json", static_cast<long long>(CharacterId)));
}

std::string QuickBarLayoutPath()
{
	return FPaths::Combine(FPaths::ProjectSavedDir(), "QuickBarLayout.txt");
}

// The digit printed on a slot: slot 9 is the key 0.
int32 KeyDigit(int32 Slot)
{
	return (Slot + 1) % 10;
}
} // namespace

void AVormekHUD::LoadQuickBar(int64 CharacterId)
{
	// PressQuickSlot calls this on every press, so the files are read only when the character
	// changes and slots assigned since then are not overwritten.
	if (CharacterId == QuickBarCharacterId)
	{
		return;
	}
	// SaveQuickBar builds its path from this id, so it has to change together with the slots.
	QuickBarCharacterId = CharacterId;
	LoadQuickBarLayout();
	// Clearing first keeps the previous character's shortcuts from showing when the new file is
	// missing or refused.
	QuickBar.SlotValues.clear();
	std::string Text;
	if (FFileHelper::LoadFileToString(Text, QuickBarFilePath(CharacterId)))
	{
		QuickBar.FromJson(Text);
	}
	const int32 QaSkill = GetQaCastSkillId();
	// A known skill from GetQaCastSkillId replaces the first slot after the file is read, and bar
	// 0 becomes active so that the slot is at hand. Nothing is written to disk here.
	if (QaSkill != 0 && VormekSkills::GetSkillCatalog().FindSkill(QaSkill) != nullptr)
	{
		QuickBar.SetSlot(0, 0, FVormekQuickBarSlots::SkillBase + QaSkill);
		ActiveBar = 0;
	}
}

void AVormekHUD::LoadQuickBarLayout()
{
	std::string Text;
	if (!FFileHelper::LoadFileToString(Text, QuickBarLayoutPath()))
	{
		return;
	}
	const std::vector<std::string> Pieces = Str::ParseIntoArray(Str::Trim(Text), ",", true);
	// The position and the lock flag are required; with fewer than three pieces every layout
	// setting keeps its current value.
	if (Pieces.size() < 3)
	{
		return;
	}
	// A piece that is no number reads as 0, as the text conversions of the engine do.
	const auto ToFloat = [](const std::string& Piece)
	{
		return double(float(Str::Atod(Piece)));
	};
	const auto ToFlag = [](const std::string& Piece)
	{
		return Str::Atoi(Piece) != 0;
	};
	QuickBarPosition = FVector2D(ToFloat(Pieces[0]), ToFloat(Pieces[1]));
	bQuickBarLocked = ToFlag(Pieces[2]);
	// Orientation and the extra row are optional, so a line of only three pieces still loads and
	// leaves those two flags alone.
	if (Pieces.size() > 3)
	{
		bQuickBarHorizontal = ToFlag(Pieces[3]);
	}
	if (Pieces.size() > 4)
	{
		bQuickBarExtraOpen = ToFlag(Pieces[4]);
	}
}

bool AVormekHUD::SaveQuickBar()
{
	return FFileHelper::SaveStringToFile(QuickBar.ToJson(), QuickBarFilePath(QuickBarCharacterId));
}

bool AVormekHUD::SaveQuickBarLayout()
{
	// The field order must match LoadQuickBarLayout, for example "812.5,640.0,1,0,1". Positions
	// are rounded to one decimal.
	return FFileHelper::SaveStringToFile(
		Printf("%.1f,%.1f,%d,%d,%d", QuickBarPosition.X, QuickBarPosition.Y, bQuickBarLocked ? 1 : 0,
			bQuickBarHorizontal ? 1 : 0, bQuickBarExtraOpen ? 1 : 0),
		QuickBarLayoutPath());
}

int32 AVormekHUD::GetExtraRowBar() const
{
	// The extra row shows bar index 1, or index 0 while bar 1 is active, so the two rows never
	// show the same bar.
	return ActiveBar == 1 ? 0 : 1;
}

bool AVormekHUD::GetQuickSlotUnderPointer(
	const FVector2D& Point, int32& OutBar, int32& OutSlot, FVormekHudRect* OutRect) const
{
	const FVector2D Origin = GetQuickBarOrigin();
	const FVector2D Local = Point - Origin;
	FVormekHudRect Rect;
	// The main row is tested first, and the extra row counts only while it is open. The outputs
	// are written only on a hit.
	if (const int32 Slot = VormekHUD::GetQuickSlotAt(Local, bQuickBarHorizontal); Slot >= 0)
	{
		OutBar = ActiveBar;
		OutSlot = Slot;
		Rect = VormekHUD::GetQuickSlotRect(Slot, bQuickBarHorizontal);
	}
	else if (const int32 Extra = bQuickBarExtraOpen ? VormekHUD::GetExtraSlotAt(Local, bQuickBarHorizontal) : -1;
			 Extra >= 0)
	{
		OutBar = GetExtraRowBar();
		OutSlot = Extra;
		Rect = VormekHUD::GetExtraSlotRect(Extra, bQuickBarHorizontal);
	}
	else
	{
		return false;
	}
	if (OutRect != nullptr)
	{
		*OutRect = FVormekHudRect(Origin.X + Rect.X, Origin.Y + Rect.Y, Rect.W, Rect.H);
	}
	return true;
}

void AVormekHUD::AssignQuickSlot(int32 Bar, int32 Slot, int32 Value, const std::string& Name, bool bNameBar)
{
	// The store changes before the save, so the shortcut works at once even when the file cannot
	// be written.
	QuickBar.SetSlot(Bar, Slot, Value);
	if (!SaveQuickBar())
	{
		// The slot holds the shortcut for this session only; the player must not believe it kept.
		ShowNotice(
			Printf("Falha ao gravar a barra rapida: o atalho %d vale so ate sair do jogo", KeyDigit(Slot)), 2.5f);
		return;
	}
	if (bNameBar)
	{
		ShowNotice(Printf("%s no atalho %d (barra %d)", Name, KeyDigit(Slot), Bar + 1), 1.5f);
	}
	else
	{
		ShowNotice(Printf("%s no atalho %d", Name, KeyDigit(Slot)), 1.5f);
	}
}

// Returns the value the caller has to use, or 0 when there is nothing to use: the press assigned a
// shortcut, landed on a skill row or met an empty slot. Sending the use is left to the caller.
int32 AVormekHUD::PressQuickSlot(int32 Bar, int32 Slot, UVormekInventoryComponent* InInventory, int64 CharacterId)
{
	// Must come before any slot is read or assigned, or the press would act on the store of the
	// character loaded before.
	LoadQuickBar(CharacterId);
	const UWorld* World = GetWorld();
	const double Now = World != nullptr ? World->GetTimeSeconds() : 0.0;
	FlashSlot = Slot;
	FlashUntil = World != nullptr ? Now + 0.25 : 0.0;
	Bar = std::clamp(Bar, 0, FVormekQuickBarSlots::BarCount - 1);
	const FVector2D Pointer = GetPointerPosition();

	// A slot key pressed over a bag item or a skill row assigns it instead of using the slot.
	if (InInventory != nullptr && MainWindow == InventoryWindow)
	{
		// The cell lookup takes a point relative to the window's top left corner.
		const int32 Cell = VormekHUD::GetBagCellAt(Pointer - FVector2D(MainWindowRect.X, MainWindowRect.Y));
		if (Cell >= 0)
		{
			// A page holds 24 cells, so cell 5 on page index 2 is bag slot 53. A cell without an
			// item falls through to the normal use of the slot.
			const int32 BagSlot = Cell + BagPage * 24;
			for (const FVormekInventorySlot& Entry : InInventory->GetSlots())
			{
				if (Entry.Container == 0 && Entry.Slot == BagSlot)
				{
					AssignQuickSlot(
						Bar, Slot, Entry.ItemId, VormekItems::GetItemCatalog().GetItemName(Entry.ItemId), false);
					return 0;
				}
			}
		}
	}
	if (MainWindow == SkillsWindow)
	{
		for (const FVormekSkillHit& Row : SkillRows)
		{
			// The first row that holds the pointer decides, and every outcome below returns 0, so
			// a press over a skill row never uses the slot.
			if (!ContainsWithEdges(Row.Rect, Pointer))
			{
				continue;
			}
			const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(Row.SkillId);
			if (Skill != nullptr && VormekSkills::IsImplementedSkill(*Skill))
			{
				// Adding SkillBase keeps skills apart from item ids in the same store: skill 12 is
				// kept as 1000012.
				AssignQuickSlot(Bar, Slot, FVormekQuickBarSlots::SkillBase + Row.SkillId, Skill->Name, false);
			}
			else if (Skill != nullptr && Skill->bPassive && Row.SkillId != 3246 && Row.SkillId != 3247)
			{
				// Ids 3246 and 3247 do not get this notice even when passive; they get the one
				// below.
				ShowNotice("Skill passiva: ja age sozinha", 2.0f);
			}
			else
			{
				ShowNotice("Essa skill ainda nao funciona", 2.0f);
			}
			return 0;
		}
	}

	const int32 Value = QuickBar.GetSlot(Bar, Slot);
	if (Value >= FVormekQuickBarSlots::SkillBase)
	{
		// Skills return here without touching ItemCooldowns, which is kept for items only.
		return Value;
	}
	if (Value > 0)
	{
		// The shade only shows the cooldown; the server decides whether the use goes through.
		const FVormekItemDef* Item = VormekItems::GetItemCatalog().FindItem(Value);
		if (Item != nullptr && Item->Cooldown > 0 && World != nullptr)
		{
			const auto Found = ItemCooldowns.find(Value);
			// A running shade is not restarted, so pressing again during the cooldown does not
			// push its end back.
			if (Found == ItemCooldowns.end() || Now >= Found->second)
			{
				// Cooldowns are in milliseconds and world time in seconds: 2000 pressed at 10.0
				// ends at 12.0.
				ItemCooldowns[Value] = Now + Item->Cooldown * 0.001;
			}
		}
		return Value;
	}
	ShowNotice("Atalho vazio: abra o inventario (I), passe o mouse num item e aperte o numero", 2.0f);
	return 0;
}

int32 AVormekHUD::PressActiveBarSlot(int32 Slot, UVormekInventoryComponent* InInventory, int64 CharacterId)
{
	return PressQuickSlot(ActiveBar, Slot, InInventory, CharacterId);
}

void AVormekHUD::UseQuickSlot(int32 Bar, int32 Slot)
{
	AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	if (Slot < 0 || Slot > 9 || Character == nullptr)
	{
		return;
	}
	const int32 Value = PressQuickSlot(Bar, Slot, Character->Inventory, Character->CharacterId);
	// Undoes the encoding of the slot: 1000012 becomes UseSkill(12), a smaller positive value goes
	// to the server as an item id, and 0 does nothing.
	if (Value >= FVormekQuickBarSlots::SkillBase)
	{
		Character->UseSkill(Value - FVormekQuickBarSlots::SkillBase);
	}
	else if (Value > 0)
	{
		Character->ServerUseItem(Value);
	}
}

void AVormekHUD::UseActiveBarSlot(int32 Slot)
{
	UseQuickSlot(ActiveBar, Slot);
}

// Has to run repeatedly while a drag lasts, because it polls the mouse button instead of waiting
// for a release event.
void AVormekHUD::UpdateQuickBarDrag()
{
	if (!bQuickBarDragging)
	{
		return;
	}
	const FVector2D Viewport = GetViewportSize();
	const APlayerController* Controller = GetOwningPlayerController();
	if (!bQuickBarLocked && Controller != nullptr && Controller->IsInputKeyDown(EKeys::LeftMouseButton))
	{
		// Subtracting the grab offset keeps the grabbed point under the pointer: pointer (500,
		// 600) with grab (30, 8) asks for (470, 592) before clamping.
		QuickBarPosition = VormekHUD::ClampQuickBarPosition(
			Viewport, GetPointerPosition() - QuickBarGrab, bQuickBarHorizontal, bQuickBarExtraOpen);
		return;
	}
	if (!bQuickBarLocked)
	{
		QuickBarPosition =
			VormekHUD::ClampQuickBarPosition(Viewport, QuickBarPosition, bQuickBarHorizontal, bQuickBarExtraOpen);
		// The layout is written once, on release, and not for each move.
		SaveQuickBarLayout();
	}
	bQuickBarDragging = false;
}

// The main window always covers the bar, but the NPC windows count only when the caller asks. The
// dialog covers with its title strip, shop and sell with their frame alone.
bool AVormekHUD::IsPointOverQuickBarCover(const FVector2D& Point, bool bNpcWindowsCover) const
{
	if (MainWindow.has_value() && VormekHUD::ContainsWithTitleStrip(MainWindowRect, Point))
	{
		return true;
	}
	if (!bNpcWindowsCover)
	{
		return false;
	}
	const FVormekHudWindow& Dialog = NpcWindows.GetWindow(uint8(EVormekNpcWindow::NpcDialog));
	const FVormekHudWindow& Shop = NpcWindows.GetWindow(uint8(EVormekNpcWindow::NpcShop));
	const FVormekHudWindow& Sell = NpcWindows.GetWindow(uint8(EVormekNpcWindow::NpcSell));
	return (Dialog.bOpen && VormekHUD::ContainsWithTitleStrip(Dialog.Frame, Point)) ||
		(Shop.bOpen && ContainsWithEdges(Shop.Frame, Point)) || (Sell.bOpen && ContainsWithEdges(Sell.Frame, Point));
}

bool AVormekHUD::HandleQuickBarPress(const FVector2D& Point, int32 Stage)
{
	// Stage 1 handles the lock and the slots and gives way to the NPC windows as well; other
	// stages handle the buttons and the body and give way to the main window only. Reaching the
	// whole bar takes both.
	if (Stage != 1)
	{
		return PressQuickBarButtons(Point);
	}
	if (IsPointOverQuickBarCover(Point, true))
	{
		return false;
	}
	const FVector2D Local = Point - GetQuickBarOrigin();
	if (ContainsWithEdges(VormekHUD::GetQuickBarLockRect(bQuickBarHorizontal), Local))
	{
		bQuickBarLocked = !bQuickBarLocked;
		bQuickBarDragging = false;
		SaveQuickBarLayout();
		ShowNotice(bQuickBarLocked ? "Barra rapida travada" : "Barra rapida destravada: arraste pela borda", 2.0f);
		return true;
	}
	int32 Bar = 0;
	int32 Slot = 0;
	if (!GetQuickSlotUnderPointer(Point, Bar, Slot))
	{
		return false;
	}
	// Without a character nothing is used, yet the click still counts as taken by the bar.
	if (AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn()))
	{
		const int32 Value = PressQuickSlot(Bar, Slot, Character->Inventory, Character->CharacterId);
		if (Value >= FVormekQuickBarSlots::SkillBase)
		{
			Character->UseSkill(Value - FVormekQuickBarSlots::SkillBase);
		}
		else if (Value > 0)
		{
			Character->ServerUseItem(Value);
		}
	}
	return true;
}

bool AVormekHUD::PressQuickBarButtons(const FVector2D& Point)
{
	if (IsPointOverQuickBarCover(Point, false))
	{
		return false;
	}
	const FVector2D Viewport = GetViewportSize();
	const FVector2D Origin = GetQuickBarOrigin();
	const FVector2D Local = Point - Origin;
	if (ContainsWithEdges(VormekHUD::GetQuickBarSwitchRect(bQuickBarHorizontal), Local))
	{
		// The flag flips before the clamp and the save, since both must see the new shape.
		bQuickBarHorizontal = !bQuickBarHorizontal;
		bQuickBarDragging = false;
		// The stored position is the clamped one, so the bar stays on screen in its new shape.
		QuickBarPosition =
			VormekHUD::ClampQuickBarPosition(Viewport, QuickBarPosition, bQuickBarHorizontal, bQuickBarExtraOpen);
		SaveQuickBarLayout();
		ShowNotice(bQuickBarHorizontal ? "Barra rapida na horizontal" : "Barra rapida na vertical", 2.0f);
		return true;
	}
	if (ContainsWithEdges(VormekHUD::GetQuickBarNumberRect(bQuickBarHorizontal), Local))
	{
		bQuickBarExtraOpen = !bQuickBarExtraOpen;
		bQuickBarDragging = false;
		// Opening or closing the extra row changes the bar's extent, so the position is clamped
		// again with the new flag.
		QuickBarPosition =
			VormekHUD::ClampQuickBarPosition(Viewport, QuickBarPosition, bQuickBarHorizontal, bQuickBarExtraOpen);
		SaveQuickBarLayout();
		ShowNotice(bQuickBarExtraOpen ? Printf("Slots extras abertos (barra %d)", GetExtraRowBar() + 1)
									  : std::string("Slots extras fechados"),
			2.0f);
		return true;
	}
	// The body comes last, so a point it shares with a button goes to the button.
	if (ContainsWithEdges(VormekHUD::GetQuickBarBodyRect(bQuickBarHorizontal, bQuickBarExtraOpen), Local))
	{
		if (!bQuickBarLocked)
		{
			bQuickBarDragging = true;
			QuickBarGrab = Point - Origin;
		}
		// A locked bar takes the click too, but starts no drag.
		return true;
	}
	return false;
}

bool AVormekHUD::HandleQuickBarRightPress(const FVector2D& Point)
{
	const FVector2D Local = Point - GetQuickBarOrigin();
	if (!ContainsWithEdges(VormekHUD::GetQuickBarNumberRect(bQuickBarHorizontal), Local))
	{
		return false;
	}
	const std::vector<FVormekShortcut>& Table = GetShortcutTable();
	// The number button follows the table entry of action 12 (next bar): if that entry is marked
	// as not implemented, the bar stays where it is.
	const auto Entry =
		std::find_if(Table.begin(), Table.end(), [](const FVormekShortcut& Shortcut) { return Shortcut.Action == 12; });
	if (Entry != Table.end() && !Entry->bImplemented)
	{
		ShowNotice(Printf("%s: em breve", Entry->HelpText), 2.5f);
	}
	else
	{
		// Wraps around: index 3 goes to 4, and 4 goes back to 0.
		ActiveBar = (ActiveBar + 1) % FVormekQuickBarSlots::BarCount;
	}
	ShowNotice(Printf("Barra rapida %d", ActiveBar + 1), 1.5f);
	return true;
}

bool AVormekHUD::IsPointOnQuickBar(const FVector2D& Point) const
{
	// Covering windows are not considered here; Bar and Slot exist only to satisfy the lookup.
	const FVector2D Local = Point - GetQuickBarOrigin();
	int32 Bar = 0;
	int32 Slot = 0;
	return ContainsWithEdges(VormekHUD::GetQuickBarBodyRect(bQuickBarHorizontal, bQuickBarExtraOpen), Local) ||
		ContainsWithEdges(VormekHUD::GetQuickBarLockRect(bQuickBarHorizontal), Local) ||
		ContainsWithEdges(VormekHUD::GetQuickBarNumberRect(bQuickBarHorizontal), Local) ||
		ContainsWithEdges(VormekHUD::GetQuickBarSwitchRect(bQuickBarHorizontal), Local) ||
		GetQuickSlotUnderPointer(Point, Bar, Slot);
}
