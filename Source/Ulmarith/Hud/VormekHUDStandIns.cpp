// Stand-ins for the pieces of the HUD that the press dispatch and the viewport routing call into
// but that belong to their own windows and stores: the quick bar's store and its presses, the
// skill drag, the chat line's keys, the social and NPC windows' contents, the front end's text
// fields and the resolution button. Each does the least the dispatch needs (a slot press uses its
// item or skill, a skill row drags onto the bar or casts on a click); the full versions replace
// them.
#include "Hud/VormekHUD.h"

#include "Character/VormekCharacter.h"
#include "Items/VormekItems.h"
#include "Presentation/VormekGraphics.h"
#include "Skills/VormekSkills.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Input/InputCoreTypes.h"

#include <algorithm>

namespace
{
std::string QuickBarFilePath(int64 CharacterId)
{
	return FPaths::Combine(
		FPaths::ProjectSavedDir(), Printf("QuickBar_%lld.json", static_cast<long long>(CharacterId)));
}

// The key digit of a slot: 1..9, then 0.
int32 SlotDigit(int32 Slot)
{
	return (Slot + 1) % 10;
}

void RemoveLastCharacter(std::string& Text)
{
	if (Text.empty())
	{
		return;
	}
	size_t End = Text.size() - 1;
	while (End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80)
	{
		--End;
	}
	Text.erase(End);
}
} // namespace

bool AVormekHUD::HandleQuickBarPress(const FVector2D& Point, int32 Stage)
{
	const FVector2D Local = Point - GetQuickBarOrigin();
	const auto Holds = [&Local](const FVormekHudRect& Rect)
	{
		return AVormekHUD::IsPointInRect(Local, float(Rect.X), float(Rect.Y), float(Rect.W), float(Rect.H));
	};
	if (Stage == 1)
	{
		if (Holds(VormekHUD::GetQuickBarLockRect(bQuickBarHorizontal)))
		{
			bQuickBarLocked = !bQuickBarLocked;
			ShowNotice(bQuickBarLocked ? "Barra rapida travada" : "Barra rapida destravada: arraste pela borda", 2.0f);
			return true;
		}
		int32 Bar = ActiveBar;
		int32 Slot = VormekHUD::GetQuickSlotAt(Local, bQuickBarHorizontal);
		if (Slot < 0 && bQuickBarExtraOpen)
		{
			Slot = VormekHUD::GetExtraSlotAt(Local, bQuickBarHorizontal);
			Bar = ActiveBar == 1 ? 0 : 1;
		}
		if (Slot < 0)
		{
			return false;
		}
		UseQuickSlot(Bar, Slot);
		return true;
	}
	if (Holds(VormekHUD::GetQuickBarSwitchRect(bQuickBarHorizontal)))
	{
		bQuickBarHorizontal = !bQuickBarHorizontal;
		QuickBarPosition = GetQuickBarOrigin();
		return true;
	}
	if (Holds(VormekHUD::GetQuickBarNumberRect(bQuickBarHorizontal)))
	{
		bQuickBarExtraOpen = !bQuickBarExtraOpen;
		QuickBarPosition = GetQuickBarOrigin();
		return true;
	}
	return IsPointOnQuickBar(Point);
}

bool AVormekHUD::HandleQuickBarRightPress(const FVector2D& Point)
{
	const FVormekHudRect Rect = VormekHUD::GetQuickBarNumberRect(bQuickBarHorizontal);
	const FVector2D Local = Point - GetQuickBarOrigin();
	if (!IsPointInRect(Local, float(Rect.X), float(Rect.Y), float(Rect.W), float(Rect.H)))
	{
		return false;
	}
	SetActiveBar((ActiveBar + 1) % 5);
	return true;
}

bool AVormekHUD::IsPointOnQuickBar(const FVector2D& Point) const
{
	const FVormekHudRect Body = VormekHUD::GetQuickBarBodyRect(bQuickBarHorizontal, bQuickBarExtraOpen);
	const FVector2D Local = Point - GetQuickBarOrigin();
	return IsPointInRect(Local, float(Body.X), float(Body.Y), float(Body.W), float(Body.H));
}

bool AVormekHUD::HandleItemPress(const FVector2D& /*Point*/)
{
	return false;
}

bool AVormekHUD::HandleSkillPress(const FVector2D& Point)
{
	const auto Row = std::find_if(SkillRows.begin(), SkillRows.end(),
		[&Point](const FVormekSkillHit& Hit)
		{
			return Hit.Rect.IsPresent() &&
				IsPointInRect(Point, float(Hit.Rect.X), float(Hit.Rect.Y), float(Hit.Rect.W), float(Hit.Rect.H));
		});
	if (Row == SkillRows.end())
	{
		return false;
	}
	const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(Row->SkillId);
	if (Skill && VormekSkills::IsImplementedSkill(*Skill))
	{
		bSkillDragging = true;
		bSkillDragMoved = false;
		DragSkillId = Row->SkillId;
		SkillDragStart = Point;
	}
	else
	{
		ShowNotice("Essa skill ainda nao funciona", 2.0f);
	}
	return true;
}

void AVormekHUD::DropDraggedSkill(const FVector2D& Point)
{
	if (!bSkillDragging)
	{
		return;
	}
	const bool bMoved = bSkillDragMoved || (Point - SkillDragStart).SizeSquared() > 16.0;
	bSkillDragging = bSkillDragMoved = false;
	if (bMoved)
	{
		const FVector2D Local = Point - GetQuickBarOrigin();
		int32 Bar = ActiveBar;
		int32 Slot = VormekHUD::GetQuickSlotAt(Local, bQuickBarHorizontal);
		if (Slot < 0 && bQuickBarExtraOpen)
		{
			Slot = VormekHUD::GetExtraSlotAt(Local, bQuickBarHorizontal);
			Bar = ActiveBar == 1 ? 0 : 1;
		}
		if (Slot < 0)
		{
			return;
		}
		QuickBar.SetSlot(Bar, Slot, FVormekQuickBarSlots::SkillBase + DragSkillId);
		SaveQuickBar();
		const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(DragSkillId);
		ShowNotice(
			Printf("%s no atalho %d (barra %d)", Skill ? Skill->Name : std::string("Skill"), SlotDigit(Slot), Bar + 1),
			2.0f);
		return;
	}
	AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	if (MainWindow != 34 || !Character)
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

void AVormekHUD::UpdateSkillDrag()
{
	if (!bSkillDragging)
	{
		return;
	}
	const FVector2D Pointer = GetPointerPosition();
	if (!bSkillDragMoved && (Pointer - SkillDragStart).SizeSquared() > 16.0)
	{
		bSkillDragMoved = true;
	}
	const APlayerController* Controller = GetOwningPlayerController();
	if (Controller && Controller->IsInputKeyDown(EKeys::LeftMouseButton))
	{
		return;
	}
	DropDraggedSkill(Pointer);
}

std::string AVormekHUD::CycleResolution()
{
	ResolutionIndex = VormekGraphics::NextResolutionIndex(ResolutionIndex, nullptr);
	return VormekGraphics::GetResolutionText(ResolutionIndex, FIntPoint(0, 0), LastViewportSize);
}

bool AVormekHUD::HandleTextInputKey(const FKey& Key)
{
	if (bChatInputOpen)
	{
		if (Key == EKeys::Enter)
		{
			bChatInputOpen = false;
			const std::string Typed = ChatInputText;
			ChatInputText.clear();
			AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
			if (Character && !Typed.empty())
			{
				Character->ServerSay(Typed);
			}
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

int32 AVormekHUD::GetFocusedSocialTextLimit() const
{
	return SocialFocus == 8 ? 160 : 32;
}

void AVormekHUD::UseActiveBarSlot(int32 Slot)
{
	UseQuickSlot(ActiveBar, Slot);
}

void AVormekHUD::UseQuickSlot(int32 Bar, int32 Slot)
{
	AVormekCharacter* Character = Cast<AVormekCharacter>(GetOwningPawn());
	if (Slot < 0 || Slot > 9 || !Character)
	{
		return;
	}
	const int32 Value = PressQuickSlot(Bar, Slot, Character->CharacterId);
	if (Value > 999999)
	{
		Character->UseSkill(Value - FVormekQuickBarSlots::SkillBase);
	}
	else if (Value > 0)
	{
		Character->ServerUseItem(Value);
	}
}

int32 AVormekHUD::PressQuickSlot(int32 Bar, int32 Slot, int64 CharacterId)
{
	LoadQuickBar(CharacterId);
	const UWorld* World = GetWorld();
	const double Now = World ? World->GetTimeSeconds() : 0.0;
	FlashSlot = Slot;
	FlashUntil = World ? Now + 0.25 : 0.0;
	const int32 Value = QuickBar.GetSlot(std::clamp(Bar, 0, 4), Slot);
	if (Value >= FVormekQuickBarSlots::SkillBase)
	{
		return Value;
	}
	if (Value > 0)
	{
		const FVormekItemDef* Item = VormekItems::GetItemCatalog().FindItem(Value);
		if (Item && Item->Cooldown > 0 && World && Now >= ItemCooldowns[Value])
		{
			ItemCooldowns[Value] = Now + Item->Cooldown * 0.001;
		}
		return Value;
	}
	ShowNotice("Atalho vazio: abra o inventario (I), passe o mouse num item e aperte o numero", 2.0f);
	return 0;
}

void AVormekHUD::LoadQuickBar(int64 CharacterId)
{
	if (CharacterId == QuickBarCharacterId)
	{
		return;
	}
	QuickBarCharacterId = CharacterId;
	QuickBar.SlotValues.clear();
	std::string Text;
	if (FFileHelper::LoadFileToString(Text, QuickBarFilePath(CharacterId)))
	{
		QuickBar.FromJson(Text);
	}
}

void AVormekHUD::SaveQuickBar() const
{
	FFileHelper::SaveStringToFile(QuickBar.ToJson(), QuickBarFilePath(QuickBarCharacterId));
}
