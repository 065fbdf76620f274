// The HUD's panels over the world and along the screen edges: name plates and the portal hint,
// the status and target panels, the prana bar, the quick bar and the game cursor.
#include "Hud/VormekHUD.h"

#include "Character/VormekCharacter.h"
#include "Character/VormekProgression.h"
#include "Combat/VormekStatus.h"
#include "Framework/VormekGameInstance.h"
#include "Framework/VormekTribes.h"
#include "Items/VormekDroppedItem.h"
#include "Items/VormekItems.h"
#include "Skills/VormekSkills.h"
#include "World/VormekMonster.h"
#include "World/VormekNpc.h"
#include "World/VormekNpcs.h"
#include "World/VormekPortals.h"

#include "Canvas/Canvas.h"
#include "Canvas/Texture2D.h"
#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr FLinearColor Gold(1.0f, 0.85f, 0.4f, 1.0f);
constexpr FLinearColor White(1.0f, 1.0f, 1.0f, 1.0f);
constexpr FLinearColor Light(0.92f, 0.92f, 0.9f, 1.0f);

float F(double Value)
{
	return static_cast<float>(Value);
}

// Returns the fallback for an id the catalog doesn't hold. Callers can therefore pass the 0 of an
// effect that isn't running and still get a printable label.
std::string SkillNameOr(int32 SkillId, const char* Fallback)
{
	const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(SkillId);
	return Skill != nullptr ? Skill->Name : std::string(Fallback);
}

void DrawPlainTile(UCanvas* Canvas, float X, float Y, float W, float H, const FLinearColor& Color)
{
	Canvas->DrawItem(FCanvasTileItem(FVector2D(X, Y), FVector2D(W, H), Color));
}

// The art cut (not squeezed) to Ratio of the rectangle's width.
void DrawCutTile(UCanvas* Canvas, const UTexture2D* Image, const FVormekHudRect& Rect, float Ratio)
{
	// A missing or not yet loaded image, or an empty bar, draws nothing. Ratio has no upper limit
	// here: 1.5 would draw half a width past the rectangle, so callers that can exceed 1 must
	// clamp first.
	if (Image == nullptr || !Image->HasRenderResource() || Ratio <= 0.0f)
	{
		return;
	}
	// The same Ratio scales both the tile's width and its right texture edge. At 0.25 a 160 wide
	// bar becomes a 40 wide tile showing the left quarter of the art at its normal scale.
	Canvas->DrawItem(FCanvasTileItem(FVector2D(Rect.X, Rect.Y), Image, FVector2D(Ratio * Rect.W, Rect.H),
		FVector2D(0.0, 0.0), FVector2D(Ratio, 1.0), White));
}

// A maximum of 0 gives an empty bar instead of a division by zero. The result isn't clamped, so
// health above the maximum gives more than 1. Tp is kept in the same struct, so this serves both
// bars.
float VitalRatio(const FVormekVitals& Vitals)
{
	return Vitals.MaxHealth > 0 ? static_cast<float>(Vitals.Health) / static_cast<float>(Vitals.MaxHealth) : 0.0f;
}

// Counts characters, so 0 has one digit and 250 has three. The quick bar uses it to move a count
// left far enough to end at the slot's right edge.
int32 DigitCount(int32 Value)
{
	return static_cast<int32>(std::to_string(Value).size());
}
} // namespace

void AVormekHUD::DrawDroppedItemLabels()
{
	const UWorld* World = GetWorld();
	const APawn* Pawn = GetOwningPawn();
	if (World == nullptr || Canvas == nullptr || Pawn == nullptr)
	{
		return;
	}
	const FVector From = Pawn->GetActorLocation();
	const FVormekItemCatalog& Items = VormekItems::GetItemCatalog();
	for (TActorIterator<AVormekDroppedItem> It(World); It; ++It)
	{
		const AVormekDroppedItem* Item = *It;
		const double Distance2 = FVector::DistSquared(From, Item->GetActorLocation());
		// Distances are compared squared, which spares a square root per item. Labels stop at 3000
		// units from the pawn.
		if (Distance2 > 3000.0 * 3000.0)
		{
			continue;
		}
		const FVector Screen = Project(Item->GetActorLocation() + FVector(0.0, 0.0, 40.0));
		// A depth of zero or less means the point isn't in front of the camera, and its X and Y
		// would put the label in a wrong place.
		if (Screen.Z <= 0.0)
		{
			continue;
		}
		const float SX = F(Screen.X);
		const float SY = F(Screen.Y);
		// 90000 is 300 squared. An item 400 units away gives 160000, so it gets a pale label
		// without the key hint, while one 200 units away gives 40000 and turns gold with [F].
		const bool bInReach = Distance2 <= 90000.0;
		DrawItemIcon(Item->ItemId, SX - 30.0f, SY - 9.0f, 18.0f, White);
		DrawHudText(Items.GetItemName(Item->ItemId) + (bInReach ? "  [F]" : ""), SX - 8.0f, SY - 8.0f,
			bInReach ? Gold : FLinearColor(0.9f, 0.9f, 0.9f, 1.0f), 0.7f, false);
	}
}

void AVormekHUD::DrawNpcNames()
{
	const UWorld* World = GetWorld();
	const APawn* Pawn = GetOwningPawn();
	if (World == nullptr || Canvas == nullptr || Pawn == nullptr)
	{
		return;
	}
	const FVector From = Pawn->GetActorLocation();
	const FVormekNpcCatalog& Npcs = VormekNpcs::GetNpcCatalog();
	for (TActorIterator<AVormekNpc> It(World); It; ++It)
	{
		const AVormekNpc* Npc = *It;
		const FVormekNpcDef* Def = Npcs.FindNpc(Npc->NpcId);
		// An NPC whose id isn't in the catalog has no name to show and is skipped. The limit is
		// 6000 units, squared.
		if (Def == nullptr || FVector::DistSquared(From, Npc->GetActorLocation()) > 3.6e7)
		{
			continue;
		}
		const FVector Screen = Project(Npc->GetActorLocation() + FVector(0.0, 0.0, 190.0));
		if (Screen.Z > 0.0)
		{
			DrawHudText(
				Def->Name, F(Screen.X), F(Screen.Y) - 10.0f, FLinearColor(0.95f, 0.9f, 0.7f, 1.0f), 0.75f, true);
		}
	}
}

void AVormekHUD::DrawNamePlates()
{
	const UWorld* World = GetWorld();
	if (World == nullptr || Canvas == nullptr)
	{
		return;
	}
	const AVormekCharacter* Local = Cast<AVormekCharacter>(GetOwningPawn());
	for (TActorIterator<AVormekCharacter> It(World); It; ++It)
	{
		const AVormekCharacter* Other = *It;
		// A character whose restore has begun but whose state isn't ready yet gets no plate, so
		// half-restored names don't show. One that never started a restore passes this test.
		if ((Other->bRestoreStarted && !Other->bStateReady) || Other->IsHidden())
		{
			continue;
		}
		// The range is 3500 units, squared. If the owning pawn isn't a Vormek character there is
		// nothing to measure from, and the plates are drawn at any distance.
		if (Local != nullptr && FVector::DistSquared(Local->GetActorLocation(), Other->GetActorLocation()) > 12250000.0)
		{
			continue;
		}
		// The plate sits 35 units above the top of the capsule, so it follows the character's
		// scale. Without a capsule, 90 stands in for the half height.
		const double HalfHeight =
			Other->GetCapsuleComponent() != nullptr ? Other->GetCapsuleComponent()->GetScaledCapsuleHalfHeight() : 90.0;
		const FVector Screen = Project(Other->GetActorLocation() + FVector(0.0, 0.0, HalfHeight + 35.0));
		if (Screen.Z <= 0.0)
		{
			continue;
		}
		const float SX = F(Screen.X);
		const float SY = F(Screen.Y);
		std::string Text = Other->GetDisplayName();
		if (!Other->AshramName.empty())
		{
			Text = Printf("<%s> %s", Other->AshramName, Text);
		}
		FLinearColor Color = White;
		// The player's own plate is tested first, so it keeps its pale yellow even when the player
		// has selected themselves.
		if (Other == Local)
		{
			Color = FLinearColor(0.95f, 0.95f, 0.75f, 1.0f);
		}
		else if (Local != nullptr && Local->SelectedPlayer.Get() == Other)
		{
			Color = Gold;
		}
		DrawHudText(Text, SX, SY, Color, 0.7f, true);
		// Y is the lower limit for what is stacked above the name. The shop sign moves it up by
		// 18, so a chat bubble drawn afterwards clears the sign instead of covering it.
		float Y = SY - 16.0f;
		if (Other->bPersonalShopOpen)
		{
			DrawFramedBox(SX - 78.0f, Y - 4.0f, 156.0f, 16.0f, FLinearColor(0.12f, 0.08f, 0.02f, 0.85f), Gold);
			DrawHudText(Printf("[Loja: %s]", Other->PersonalShopTitle), SX, Y - 3.0f, Gold, 0.56f, true);
			Y -= 18.0f;
		}
		std::string Bubble;
		if (Other->GetChatBubbleText(Bubble))
		{
			// Wrapping has to use the same 0.62 scale as the drawing below, or lines would come
			// out wider or narrower than the 220 they were measured for.
			const std::vector<std::string> Lines = WrapText(Bubble, 220.0f, 0.62f);
			const int32 N = static_cast<int32>(Lines.size());
			for (int32 Index = 0; Index < N; ++Index)
			{
				// Lines are placed from the top down, with the last one 13 above Y, so a longer
				// bubble grows upwards. With SY 400 and an open shop Y is 366, and three lines
				// land at 327, 340 and 353.
				DrawHudText(Lines[static_cast<size_t>(Index)], SX, Y - 13.0f * static_cast<float>(N - Index),
					VormekHUD::GetChannelColor(0), 0.62f, true);
			}
		}
	}
}

// Decides on each call whether the portal window is open, closed or replaced by a hint, from where
// the character stands. TeleportPortalId names the portal whose window is wanted, and
// LastTeleportPortalId the one that must stay shut until the character has stepped off it.
void AVormekHUD::UpdatePortalHint(AVormekCharacter* Character)
{
	// The rows and their rectangle are emptied before any early return, so rows from an earlier
	// call can't remain when the window isn't shown.
	TeleportRows.clear();
	TeleportRect = FVormekHudRect();
	const UWorld* World = GetWorld();
	const FVormekPortalDef* Portal = nullptr;
	FVector Location(0.0, 0.0, 0.0);
	if (Character != nullptr)
	{
		Location = Character->GetActorLocation();
		Portal = VormekPortals::GetPortalCatalog().FindActivePortalAt(
			Character->ZoneId, FVector2D(Location.X, Location.Y), VormekPortals::UseMargin);
	}
	static const bool bTrace = FParse::Param(FCommandLine::Get(), "VormekPortalTrace");
	const double Now = World != nullptr ? World->GetTimeSeconds() : 0.0;
	// Portal is found only when Character isn't null, so this return also covers a null character,
	// and the code below reads Character without testing it again.
	if (Portal == nullptr)
	{
		static double LastMissTrace = -1.0e9;
		// Trace lines are limited to one per two seconds. The static start value lies far in the
		// past, so the first miss is logged at once.
		if (bTrace && Character != nullptr && World != nullptr && Now - LastMissTrace >= 2.0)
		{
			LastMissTrace = Now;
			const FVormekPortalDef* Portal101 = VormekPortals::GetPortalCatalog().FindPortal(101);
			const bool bIn101 = Portal101 != nullptr &&
				Portal101->ContainsPoint(FVector2D(Location.X, Location.Y), VormekPortals::UseMargin);
			UE_LOG(LogTemp, Warning, "Vormek portals: no portal at zone %d pos (%.1f, %.1f, %.1f) portal101=%d",
				Character->ZoneId, Location.X, Location.Y, Location.Z, bIn101 ? 1 : 0);
		}
		TeleportPortalId = 0;
		// Forgetting the last portal here rearms it: while the id still matches, the test further
		// down keeps the window closed, and only a call made off all active portals clears it.
		LastTeleportPortalId = 0;
		return;
	}
	static double LastWindowTrace = -1.0e9;
	if (bTrace && Now - LastWindowTrace >= 2.0)
	{
		LastWindowTrace = Now;
		UE_LOG(LogTemp, Warning, "Vormek portals: window portal %d zone %d pos (%.1f, %.1f, %.1f)", Portal->Id,
			Character->ZoneId, Location.X, Location.Y, Location.Z);
	}
	const uint8 TeleportWindow = static_cast<uint8>(EVormekNpcWindow::Teleport);
	// These cases come before any opening, so they override even the automatic opening switch: a
	// portal not yet rearmed, an NPC dialog in progress, or a character already travelling.
	if (Portal->Id == LastTeleportPortalId || DialogNpcId != 0 || Character->IsTravelling())
	{
		TeleportPortalId = 0;
		NpcWindows.CloseHudWindow(TeleportWindow);
		return;
	}
	static const bool bAutoOpen = FParse::Param(FCommandLine::Get(), "VormekPortalAutoOpen");
	// An id that already matches keeps the window open from call to call. Going straight from
	// portal 5 into portal 6 fails the match, so the id is cleared, the window closes and the hint
	// appears for 6.
	if (bAutoOpen || Portal->Id == TeleportPortalId)
	{
		TeleportPortalId = Portal->Id;
		NpcWindows.SetWindowOpen(TeleportWindow, true);
		return;
	}
	TeleportPortalId = 0;
	NpcWindows.CloseHudWindow(TeleportWindow);
	// The hint hangs over the portal's focus point when it has one, otherwise over the character's
	// own position.
	const FVector Anchor =
		Portal->bHasFocus ? Portal->Focus + FVector(0.0, 0.0, 180.0) : Location + FVector(0.0, 0.0, 220.0);
	const FVector Screen = Project(Anchor);
	if (Screen.Z > 0.0)
	{
		DrawHudText("Clique no cristal para ver os portais", F(Screen.X), F(Screen.Y) - 40.0f, Gold, 0.72f, true);
	}
}

// Does nothing unless the seller's shop is open, so a refused call leaves the current windows as
// they were. On success it starts at the top of the list and closes the player's own shop and the
// storage.
void AVormekHUD::ViewPersonalShop(AVormekCharacter* Seller)
{
	if (Seller == nullptr || !Seller->bPersonalShopOpen)
	{
		return;
	}
	ViewedShopSeller = Seller;
	ViewedShopScroll = 0;
	bOwnShopOpen = false;
	bStorageOpen = false;
	SocialFocus = 0;
}

void AVormekHUD::DrawStatusPanel(AVormekCharacter* Character)
{
	if (Canvas == nullptr || Character == nullptr)
	{
		return;
	}
	const FVector2D Viewport = GetViewportSize();
	const FVormekHudRect Panel = VormekHUD::GetTopPanelRect(Viewport);
	DrawPlainTile(Canvas, F(Panel.X), F(Panel.Y), F(Panel.W), F(Panel.H), FLinearColor(0.02f, 0.02f, 0.02f, 0.55f));
	const FVormekHudRect NameRow = VormekHUD::GetNameRowRect(Viewport);
	DrawButtonBox(F(NameRow.X), F(NameRow.Y), F(NameRow.W), F(NameRow.H), true);
	// The name the player entered the game with, kept by the game instance from the join step.
	const UWorld* World = GetWorld();
	const UVormekGameInstance* Instance =
		World != nullptr ? Cast<UVormekGameInstance>(World->GetGameInstance()) : nullptr;
	// Without a joined name, the row falls back to the tribe name and level.
	const std::string Name = Instance != nullptr && !Instance->JoinedCharacterName.empty()
		? Instance->JoinedCharacterName
		: Printf("%s  Nv %d", GetTribeName(Character->ClassId), Character->Level);
	DrawTextInBox(Name, F(NameRow.X), F(NameRow.Y), F(NameRow.W), F(NameRow.H), Light, 0.68f, true);
	DrawVitalBar("UI_ProgressBar05_164X15", VormekHUD::GetHpBarRect(Viewport), VitalRatio(Character->Vitals),
		Printf("%d/%d", Character->Vitals.Health, Character->Vitals.MaxHealth));
	DrawVitalBar("UI_ProgressBar04_164X15", VormekHUD::GetTpBarRect(Viewport), VitalRatio(Character->Tp),
		Printf("%d/%d", Character->Tp.Health, Character->Tp.MaxHealth));

	// The column of running effects to the right of the panel, one line each.
	const double Now = GetServerWorldSeconds(this);
	const FVormekHudRect Icon = VormekHUD::GetBuffIconRect(Viewport, 0);
	const float IX = F(Icon.X);
	const float IS = F(Icon.W);
	float Y = F(Icon.Y);
	// Draws one line of the effect column and moves Y down, so the order of the calls is the order
	// on screen and inactive effects leave no gap. With an IconSkill of 0 no icon is drawn and the
	// text starts in the icon's column.
	auto Line = [&](int32 IconSkill, const std::string& Text, const FLinearColor& Color)
	{
		if (IconSkill > 0)
		{
			DrawSkillIcon(IconSkill, IX, Y, IS, White);
			DrawHudText(Text, IX + IS + 4.0f, Y, Color, 0.7f, false);
		}
		else
		{
			DrawHudText(Text, IX, Y, Color, 0.7f, false);
		}
		Y += F(Icon.H) + 2.0f;
	};
	const AVormekCharacter& C = *Character;
	if (C.SpeedBuff != 0 && C.SpeedBuffSkill > 0 && C.SpeedBuffEndsAt - Now > 0.0)
	{
		// Skill 3121 is passed as 0, so its line has a name and time but no icon.
		Line(C.SpeedBuffSkill == 3121 ? 0 : C.SpeedBuffSkill,
			Printf("Buff: %s  %s", SkillNameOr(C.SpeedBuffSkill, "Velocidade"),
				VormekHUD::FormatBuffTime(C.SpeedBuffEndsAt - Now)),
			Gold);
	}
	struct FTimedLine
	{
		int32 Skill;
		std::string Label;
		double StartsAt;
		double EndsAt;
	};
	// The fallback id keeps this entry past the skill test in the loop, so its start and end times
	// alone decide whether it shows. Entries with a fixed id work the same way.
	const int32 Barana = C.BaranaSkillId > 0 ? C.BaranaSkillId : 3247;
	// The order here is the display order. A new timed effect needs one row: skill id for the
	// icon, label, and start and end on the server clock.
	const FTimedLine Timed[] = {
		{Barana, SkillNameOr(Barana, "BARANA"), C.BaranaStartsAt, C.BaranaEndsAt},
		{3246, "TAN", C.TanStartsAt, C.TanEndsAt},
		{C.DefenseBuffSkill, "MANTRA SHIELD", C.DefenseBuffStartsAt, C.DefenseBuffEndsAt},
		{C.RegenBuffSkill, "BASATI", C.RegenBuffStartsAt, C.RegenBuffEndsAt},
		{C.ResistBuffSkill, SkillNameOr(C.ResistBuffSkill, "RESIST"), C.ResistBuffStartsAt, C.ResistBuffEndsAt},
		{C.MaxHpBuffSkill, "KAODARI", C.MaxHpBuffStartsAt, C.MaxHpBuffEndsAt},
		{C.MaxTpBuffSkill, "KALATI", C.MaxTpBuffStartsAt, C.MaxTpBuffEndsAt},
		{C.TpCostBuffSkill, "TRAMA", C.TpCostBuffStartsAt, C.TpCostBuffEndsAt},
		{C.AttackSpeedBuffSkill, "SCANA PURI", C.AttackSpeedBuffStartsAt, C.AttackSpeedBuffEndsAt},
		{C.AttackFlatBuffSkill, "SENIYA", C.AttackFlatBuffStartsAt, C.AttackFlatBuffEndsAt},
		{C.TpRegenBuffSkill, "JAMA", C.TpRegenBuffStartsAt, C.TpRegenBuffEndsAt},
		{C.ElemBuffSkill, "PARBAN", C.ElemBuffStartsAt, C.ElemBuffEndsAt},
		{C.ReflectBuffSkill, SkillNameOr(C.ReflectBuffSkill, "SAVITRI"), C.ReflectBuffStartsAt, C.ReflectBuffEndsAt},
		{C.AbsorbBuffSkill, "SAMATE", C.AbsorbBuffStartsAt, C.AbsorbBuffEndsAt},
		{C.BlockBuffSkill, "UMASAMATE", C.BlockBuffStartsAt, C.BlockBuffEndsAt},
		{3313, "NABAD", C.InvulnStartsAt, C.InvulnEndsAt},
		{3058, "KATIN", C.KatinStartsAt, C.KatinEndsAt},
		{3260, "ATMARATI", C.AtmaratiStartsAt, C.AtmaratiEndsAt},
		{3032, "KARMAN", C.KarmanStartsAt, C.KarmanEndsAt},
		{3111, "RAMAS", C.RamasStartsAt, C.RamasEndsAt},
		{3103, "YANKANA", C.StealthStartsAt, C.StealthEndsAt},
		{3144, "ROKANA", C.SeeInvisStartsAt, C.SeeInvisEndsAt},
	};
	for (const FTimedLine& Entry : Timed)
	{
		// The start counts as running and the end doesn't, so an effect from 100 to 130 shows at
		// 100 and is gone at 130. One scheduled for later stays hidden until its start, and a
		// skill id of 0 hides the entry.
		if (Entry.Skill > 0 && Entry.StartsAt <= Now && Now < Entry.EndsAt)
		{
			Line(Entry.Skill, Entry.Label + "  " + VormekHUD::FormatBuffTime(Entry.EndsAt - Now), Gold);
		}
	}
	// The next four effects have no end time here; each shows as long as its skill id and, where
	// it has one, its remaining amount, bonus or charge count are above zero.
	if (C.EnergyShieldHp > 0 && C.EnergyShieldSkill > 0)
	{
		Line(C.EnergyShieldSkill, Printf("PARAKA  %d", C.EnergyShieldHp), Gold);
	}
	if (C.ManaShieldSkill > 0)
	{
		Line(C.ManaShieldSkill, "AJITA", Gold);
	}
	if (C.UtaBonusPercent > 0 && C.UtaSkill > 0)
	{
		Line(C.UtaSkill, Printf("UTA  +%d%%", C.UtaBonusPercent), Gold);
	}
	if (C.NullifyHitCharges > 0 && C.NullifyShieldSkill > 0)
	{
		Line(C.NullifyShieldSkill, SkillNameOr(C.NullifyShieldSkill, "ESCUDO"), Gold);
	}
	if (Now < C.StunEndsAt)
	{
		// Only codes 2020 and 2000 have their own wording; any other stun code is shown with the
		// general label.
		const char* Label = C.StunCode == 2020 ? "Dormindo  " : C.StunCode == 2000 ? "Imobilizado  " : "Atordoado  ";
		Line(0, Label + VormekHUD::FormatBuffTime(C.StunEndsAt - Now), FLinearColor(1.0f, 0.55f, 0.4f, 1.0f));
	}
	if (Now < C.SlowEndsAt)
	{
		Line(0, "Lento  " + VormekHUD::FormatBuffTime(C.SlowEndsAt - Now), FLinearColor(0.55f, 0.8f, 1.0f, 1.0f));
	}
	// For these entries SkillId holds an item id, which is why the icon and the name come from the
	// items and the shared line helper, which draws skill icons, isn't used.
	for (const FVormekStatus& Buff : C.ItemState.Buffs)
	{
		if (!(Now < Buff.Until))
		{
			continue;
		}
		DrawItemIcon(Buff.SkillId, IX, Y, IS, White);
		DrawHudText(Printf("%s  %s", VormekItems::GetItemCatalog().GetItemName(Buff.SkillId),
						VormekHUD::FormatBuffTime(Buff.Until - Now)),
			IX + 28.0f, Y, Gold, 0.7f, false);
		Y += F(Icon.H) + 2.0f;
	}
}

void AVormekHUD::DrawTargetPanel(AVormekMonster* Target)
{
	if (Canvas == nullptr)
	{
		return;
	}
	const FVector2D Viewport = GetViewportSize();
	const FVormekHudRect NameRect = VormekHUD::GetTargetNameRect(Viewport);
	const FVormekHudRect Bar = VormekHUD::GetTargetBarRect(Viewport);
	DrawButtonBox(F(NameRect.X), F(NameRect.Y), F(NameRect.W), F(NameRect.H), true);
	DrawPlainTile(Canvas, F(Bar.X), F(Bar.Y), F(Bar.W), F(Bar.H), FLinearColor(0.0f, 0.0f, 0.0f, 0.85f));
	// Without a target the empty name box and the dark bar have already been drawn, so the panel
	// keeps its place on screen.
	if (Target == nullptr)
	{
		return;
	}
	DrawTextInBox(Printf("%s  Nv %d", Target->DisplayName, Target->Level), F(NameRect.X), F(NameRect.Y), F(NameRect.W),
		F(NameRect.H), FLinearColor(0.86f, 0.56f, 0.49f, 1.0f), 0.68f, true);
	// The marker over the monster's head is only for living targets, while the panel itself still
	// shows a dead one with an empty bar.
	if (Target->Vitals.Health > 0)
	{
		const FVector Screen = Project(Target->GetActorLocation() + FVector(0.0, 0.0, 175.0));
		if (Screen.Z > 0.0)
		{
			const float SX = F(Screen.X);
			const float SY = F(Screen.Y);
			DrawHudTexture(GetHudTexture("MoveArrow"), SX - 10.0f, SY - 12.0f, 20.0f, 20.0f,
				FLinearColor(1.0f, 0.25f, 0.2f, 0.95f), 0);
			DrawFramedBox(SX - 5.0f, SY - 18.0f, 10.0f, 5.0f, FLinearColor(0.95f, 0.2f, 0.15f, 0.9f),
				FLinearColor(1.0f, 0.85f, 0.35f, 0.95f));
		}
	}
	DrawCutTile(
		Canvas, GetHudTexture("UI_ProgressBar08_162X9"), Bar, std::clamp(VitalRatio(Target->Vitals), 0.0f, 1.0f));

	const double Now = GetServerWorldSeconds(this);
	const FVector2D Pointer = GetPointerPosition();
	float X = F(Bar.X);
	const float K = F(Bar.Y + Bar.H) + 4.0f;
	std::string Tooltip;
	for (const FVormekStatus& Status : Target->Statuses)
	{
		// Rounding up keeps an effect visible through its last fraction of a second: 0.2 seconds
		// left shows as 1, and the entry is skipped once nothing remains.
		const double Seconds = std::ceil(Status.Until - Now);
		if (Seconds <= 0.0)
		{
			continue;
		}
		DrawSkillIcon(Status.SkillId, X, K, 22.0f, White);
		DrawTextInBox(VormekHUD::FormatBuffTime(Seconds), X - 3.0f, K + 22.0f, 28.0f, 14.0f, Light, 0.65f, true);
		// X moves only after an icon is drawn, so this holds just for the first visible effect.
		// The caption therefore appears once, and not at all when every status has run out.
		if (X == F(Bar.X))
		{
			DrawHudText("Efeitos no alvo", F(Bar.X), K + 38.0f, Gold, 0.65f, false);
		}
		if (Pointer.X >= X && Pointer.X <= X + 22.0f && Pointer.Y >= K && Pointer.Y <= K + 22.0f)
		{
			Tooltip = DescribeTimedEffect(Status);
		}
		X += 26.0f;
	}
	// Drawn after the loop so that later icons and times can't cover it.
	if (!Tooltip.empty())
	{
		DrawHudText(Tooltip, F(Pointer.X) + 14.0f, F(Pointer.Y) + 8.0f, White, 0.62f, false);
	}
}

void AVormekHUD::DrawPranaBar(AVormekCharacter* Character)
{
	if (Canvas == nullptr || Character == nullptr)
	{
		return;
	}
	const FVormekHudRect Bar = VormekHUD::GetPranaBarRect(GetViewportSize());
	const int64 Needed = FVormekLevelTable::Get().GetPranaForLevel(Character->Level);
	// A level with no requirement shows a full bar. The division is done in double because both
	// values are 64-bit sized, and surplus prana is held at 1 so the art can't run past the bar.
	const float Ratio = Needed > 0
		? std::clamp(
			  static_cast<float>(static_cast<double>(Character->Prana) / static_cast<double>(Needed)), 0.0f, 1.0f)
		: 1.0f;
	DrawPlainTile(Canvas, F(Bar.X), F(Bar.Y), F(Bar.W), F(Bar.H), FLinearColor(0.0f, 0.0f, 0.0f, 0.9f));
	DrawHudTexture(GetHudTexture("UI_Ex01_400X16"), F(Bar.X), F(Bar.Y), F(Bar.W), F(Bar.H), White, 0);
	DrawCutTile(Canvas, GetHudTexture("UI_Ex02_400X16"), Bar, Ratio);
	DrawHudText(VormekHUD::FormatPranaPercent(Character->Prana, Needed), F(Bar.X + Bar.W / 2.0), F(Bar.Y) - 3.0f, White,
		0.55f, true);
}

// Clamps the stored position on each read, so the bar takes account of the current viewport,
// orientation and extra row. Drawing and hit tests should start from this value, not from
// QuickBarPosition.
FVector2D AVormekHUD::GetQuickBarOrigin() const
{
	return VormekHUD::ClampQuickBarPosition(
		GetViewportSize(), QuickBarPosition, bQuickBarHorizontal, bQuickBarExtraOpen);
}

void AVormekHUD::DrawQuickBar(AVormekCharacter* Character)
{
	if (Canvas == nullptr || Character == nullptr)
	{
		return;
	}
	LoadQuickBar(Character->CharacterId);
	const FVector2D O = GetQuickBarOrigin();
	const FVormekHudRect RailLocal = VormekHUD::GetQuickBarRailRect(bQuickBarHorizontal, bQuickBarExtraOpen);
	// The quick bar's rectangles are relative to its origin, so the origin is added before
	// drawing.
	const FVormekHudRect R(O.X + RailLocal.X, O.Y + RailLocal.Y, RailLocal.W, RailLocal.H);
	const FLinearColor CapTint = bQuickBarLocked ? White : Gold;
	if (bQuickBarHorizontal)
	{
		if (const UTexture2D* Rail = GetHudTexture("UI_Box30_38X11"); Rail != nullptr && Rail->HasRenderResource())
		{
			for (double X = R.X; X < R.X + R.W; X += 38.0)
			{
				// The last piece is cut to the space left, and its texture range with it. A rail
				// 100 long is drawn as 38, 38 and 24, the last showing 24/38 of the art, so the
				// pattern isn't squeezed.
				const double W = std::min(R.X + R.W - X, 38.0);
				Canvas->DrawItem(FCanvasTileItem(
					FVector2D(X, R.Y), Rail, FVector2D(W, R.H), FVector2D(0.0, 0.0), FVector2D(W / 38.0, 1.0), White));
			}
		}
		const UTexture2D* Cap = GetHudTexture("UI_Box51_11X38");
		DrawHudTexture(Cap, F(O.X), F(O.Y) + 11.0f, 11.0f, 38.0f, CapTint, 0);
		if (bQuickBarExtraOpen)
		{
			DrawHudTexture(Cap, F(O.X), F(O.Y) + 50.0f, 11.0f, 38.0f, CapTint, 0);
		}
	}
	else
	{
		if (const UTexture2D* Rail = GetHudTexture("UI_Box57_13X62"); Rail != nullptr && Rail->HasRenderResource())
		{
			for (double Y = R.Y; Y < R.Y + R.H; Y += 62.0)
			{
				const double H = std::min(R.Y + R.H - Y, 62.0);
				Canvas->DrawItem(FCanvasTileItem(
					FVector2D(R.X, Y), Rail, FVector2D(R.W, H), FVector2D(0.0, 0.0), FVector2D(1.0, H / 62.0), White));
			}
		}
		const UTexture2D* Cap = GetHudTexture("UI_Box30_38X11");
		DrawHudTexture(Cap, F(O.X) + 2.0f, F(O.Y), 38.0f, 11.0f, CapTint, 0);
		if (bQuickBarExtraOpen)
		{
			DrawHudTexture(Cap, F(O.X) + 41.0f, F(O.Y), 38.0f, 11.0f, CapTint, 0);
		}
	}
	auto DrawButton = [&](const char* Art, const FVormekHudRect& Local, const FLinearColor& Tint)
	{
		DrawHudTexture(GetHudTexture(Art), F(O.X + Local.X), F(O.Y + Local.Y), F(Local.W), F(Local.H), Tint, 0);
	};
	DrawButton("UI_Button51_N_24X24", VormekHUD::GetQuickBarSwitchRect(bQuickBarHorizontal), White);
	DrawButton("UI_Button_RockClose_N", VormekHUD::GetQuickBarLockRect(bQuickBarHorizontal),
		bQuickBarLocked ? White : FLinearColor(1.4f, 1.15f, 0.45f, 1.0f));
	const FVormekHudRect Number = VormekHUD::GetQuickBarNumberRect(bQuickBarHorizontal);
	DrawButton("UI_Button_SlotSideNo_N", Number, bQuickBarExtraOpen ? FLinearColor(1.35f, 1.1f, 0.45f, 1.0f) : White);
	// Bars count from 0 but are shown from 1, and a plus marks the open extra row: bar 0 reads
	// "1", or "1+" with the row open.
	DrawTextInBox(bQuickBarExtraOpen ? Printf("%d+", ActiveBar + 1) : Printf("%d", ActiveBar + 1), F(O.X + Number.X),
		F(O.Y + Number.Y), F(Number.W), F(Number.H), White, 0.62f, true);

	DrawQuickSlotRow(Character, O, ActiveBar, false);
	if (bQuickBarExtraOpen)
	{
		// The extra row shows bar 1, or bar 0 when bar 1 is already the active one, so the two
		// rows never show the same bar. The hover code in DrawQuickSlotRow repeats this choice and
		// must change with it.
		DrawQuickSlotRow(Character, O, ActiveBar == 1 ? 0 : 1, true);
	}
}

void AVormekHUD::DrawQuickSlotRow(AVormekCharacter* Character, const FVector2D& Origin, int32 Bar, bool bExtraRow)
{
	// The square a moved skill drag would land on.
	int32 HoverSlot = -1;
	int32 HoverBar = ActiveBar;
	if (bSkillDragMoved)
	{
		const FVector2D Local = GetPointerPosition() - Origin;
		HoverSlot = VormekHUD::GetQuickSlotAt(Local, bQuickBarHorizontal);
		// The main row is tried first; the extra row is tested only on a miss and while open. If
		// both miss, HoverSlot stays negative and no slot is tinted.
		if (HoverSlot < 0 && bQuickBarExtraOpen)
		{
			HoverSlot = VormekHUD::GetExtraSlotAt(Local, bQuickBarHorizontal);
			HoverBar = ActiveBar == 1 ? 0 : 1;
		}
	}
	const UWorld* World = GetWorld();
	const double Now = World != nullptr ? World->GetTimeSeconds() : 0.0;
	// Two clocks are in use: skill cooldowns are compared with server time, while the flash and
	// item cooldowns run on this world's own time. Mixing them would shift the shading.
	const double ServerNow = GetServerWorldSeconds(this);
	const bool bFlash = Now < FlashUntil;
	const UTexture2D* Frame = GetHudTexture("BMP_QUICKSKILL_BOX");
	const FVormekSkillCatalog& Skills = VormekSkills::GetSkillCatalog();
	const FVormekItemCatalog& Items = VormekItems::GetItemCatalog();
	for (int32 Slot = 0; Slot < 10; ++Slot)
	{
		const FVormekHudRect Local = bExtraRow ? VormekHUD::GetExtraSlotRect(Slot, bQuickBarHorizontal)
											   : VormekHUD::GetQuickSlotRect(Slot, bQuickBarHorizontal);
		const float E = F(Origin.X + Local.X);
		const float G = F(Origin.Y + Local.Y);
		const float S = F(Local.W);
		if (bQuickBarHorizontal)
		{
			DrawHudTexture(GetHudTexture("UI_Box51_11X38"), E + S - 1.0f, G - 1.0f, 4.0f, S + 2.0f, White, 0);
		}
		else
		{
			DrawHudTexture(GetHudTexture("UI_Box30_38X11"), E - 1.0f, G + S - 1.0f, S + 2.0f, 4.0f, White, 0);
		}
		DrawPlainTile(Canvas, E, G, S, S, FLinearColor(0.0f, 0.0f, 0.0f, 0.15f));
		FLinearColor FrameTint = White;
		if (Slot == HoverSlot && Bar == HoverBar)
		{
			FrameTint = FLinearColor(0.55f, 1.0f, 0.55f, 1.0f);
		}
		else if (bFlash && !bExtraRow && Slot == FlashSlot)
		{
			FrameTint = FLinearColor(1.6f, 1.4f, 0.8f, 1.0f);
		}
		DrawHudTexture(Frame, E, G, S, S, FrameTint, 0);

		// A bar outside 0 to 4 reads as empty slots. One number holds both kinds of content: 0 is
		// empty, up to 999999 is an item id, and above that it is a skill id plus 1000000, so
		// 1003246 means skill 3246.
		const int32 Value = Bar >= 0 && Bar <= 4 ? GetQuickSlotValue(Bar, Slot) : 0;
		const FLinearColor Grey(0.35f, 0.35f, 0.35f, 1.0f);
		if (Value > 999999)
		{
			const int32 SkillId = Value - 1000000;
			const int32 Level = Character->Skills.GetSkillLevel(SkillId);
			const FVormekSkillDef* Skill = Skills.FindSkill(SkillId);
			// Levels start at 1 and the array at 0, hence the subtraction. An unlearned skill, or
			// a level beyond the table, gives null, which greys the icon and leaves out the
			// cooldown shade.
			const FVormekSkillLevelDef* LevelDef =
				Skill != nullptr && Level > 0 && Level <= static_cast<int32>(Skill->Levels.size())
				? &Skill->Levels[static_cast<size_t>(Level - 1)]
				: nullptr;
			const bool bUsable = LevelDef != nullptr && Character->Tp.Health >= LevelDef->Tp;
			DrawSkillIcon(SkillId, E + 3.0f, G + 3.0f, S - 6.0f, bUsable ? White : Grey);
			const double Remaining = Character->GetSkillReadyAt(SkillId) - ServerNow;
			const double Total = LevelDef != nullptr ? LevelDef->Cd / 1000.0 : 0.0;
			if (Remaining > 0.0 && Total > 0.0)
			{
				// The shade hangs from the top of the icon and shrinks as time passes. Cd is in
				// milliseconds, so 8000 with 2 seconds left covers a quarter of the height. The
				// limit of 1 keeps it inside the icon.
				DrawPlainTile(Canvas, E + 3.0f, G + 3.0f, S - 6.0f, F(std::min(Remaining / Total, 1.0)) * (S - 6.0f),
					FLinearColor(0.0f, 0.0f, 0.0f, 0.6f));
			}
		}
		else if (Value > 0)
		{
			int32 Count = 0;
			// The item may be spread over several stacks, so quantities in container 0 are added
			// up; two stacks of 20 and 5 show 25. At zero the slot keeps its item but turns grey.
			for (const FVormekInventorySlot& Entry : Character->GetInventorySlots())
			{
				if (Entry.Container == 0 && Entry.ItemId == Value)
				{
					Count += Entry.Quantity;
				}
			}
			DrawItemIcon(Value, E + 3.0f, G + 3.0f, S - 6.0f, Count >= 1 ? White : Grey);
			const FVormekItemDef* Item = Items.FindItem(Value);
			const auto Cooldown = ItemCooldowns.find(Value);
			const double Remaining = Cooldown != ItemCooldowns.end() ? Cooldown->second - Now : 0.0;
			if (Item != nullptr && Remaining > 0.0 && Item->Cooldown > 0)
			{
				// Remaining is in seconds and the item's cooldown in milliseconds, so the former
				// is multiplied by 1000 before dividing.
				DrawPlainTile(Canvas, E + 3.0f, G + 3.0f, S - 6.0f,
					F(std::min(Remaining * 1000.0 / Item->Cooldown, 1.0)) * (S - 6.0f),
					FLinearColor(0.0f, 0.0f, 0.0f, 0.6f));
			}
			if (Item != nullptr && Item->Stack > 1)
			{
				DrawHudText(std::to_string(Count), E + S - 5.0f - 6.0f * static_cast<float>(DigitCount(Count)),
					G + S - 15.0f, White, 0.6f, false);
			}
		}
		// Function key labels belong to bar 1 only while it is the extra row. As the active bar it
		// is labelled 1 to 10 like the others.
		if (bExtraRow && Bar == 1)
		{
			DrawHudText(Printf("F%d", Slot + 1), E + 4.0f, G + 2.0f, Light, 0.6f, false);
		}
		else
		{
			DrawHudText(std::to_string(Slot + 1), E + 4.0f, G + 2.0f, Light, 0.72f, false);
		}
	}
}

int32 AVormekHUD::GetQuickSlotValue(int32 Bar, int32 Slot) const
{
	return QuickBar.GetSlot(Bar, Slot);
}

void AVormekHUD::DrawGameCursor()
{
	APlayerController* Controller = GetOwningPlayerController();
	if (Controller == nullptr || !Controller->bShowMouseCursor || Canvas == nullptr)
	{
		return;
	}
	// The system pointer is hidden because the picture drawn below takes its place. This is set
	// before the position test, so it stays hidden even when nothing is drawn.
	Controller->CurrentMouseCursor = EMouseCursor::None;
	const FVector2D Pointer = GetPointerPosition();
	if (Pointer.X < 0.0 || Pointer.Y < 0.0)
	{
		return;
	}
	// The picture says what a click would do: talk to an NPC, attack a monster, pick an item up.
	const char* Art = "Cursor_Normal";
	// Zero means the normal cursor, which isn't square and gets 24 by 48 at the end; the other
	// pictures set one size for both sides.
	float Size = 0.0f;
	UWorld* World = GetWorld();
	if (World && !IsPointOverHud(Pointer))
	{
		// Points in front of the camera only: one behind it projects mirrored.
		const auto ProjectedPoints = [Controller](auto Actors, double Raise)
		{
			std::vector<FVector2D> Points;
			for (; Actors; ++Actors)
			{
				FVector2D Screen;
				if (Controller->ProjectWorldLocationToScreen(
						(*Actors)->GetActorLocation() + FVector(0.0, 0.0, Raise), Screen))
				{
					Points.push_back(Screen);
				}
			}
			return Points;
		};
		std::vector<AActor*> Monsters;
		for (TActorIterator<AVormekMonster> It(World); It; ++It)
		{
			// Dead monsters are left out, so a corpse doesn't bring up the sword or hide an item
			// lying under it.
			if (It->Vitals.Health > 0)
			{
				Monsters.push_back(*It);
			}
		}
		// The order sets the priority when targets overlap: NPC, then monster, then dropped item.
		// It should match what a click picks, or the picture would promise the wrong action.
		if (FindNearestPointIndex2D(Pointer, ProjectedPoints(TActorIterator<AVormekNpc>(World), 90.0), 45.0f) >= 0)
		{
			Art = "Cursor_Npc";
			Size = 36.0f;
		}
		else if (FindActorIndexUnderCursor(Controller, Pointer, Monsters, 35.0f) >= 0)
		{
			Art = "Cursor_Sword";
			Size = 36.0f;
		}
		else if (FindNearestPointIndex2D(
					 Pointer, ProjectedPoints(TActorIterator<AVormekDroppedItem>(World), 40.0), 30.0f) >= 0)
		{
			Art = "Cursor_Hand";
			Size = 44.0f;
		}
	}
	const float W = Size > 0.0f ? Size : 24.0f;
	const float H = Size > 0.0f ? Size : 48.0f;
	DrawHudTexture(GetHudTexture(Art), F(Pointer.X), F(Pointer.Y), W, H, White, 0);
}
