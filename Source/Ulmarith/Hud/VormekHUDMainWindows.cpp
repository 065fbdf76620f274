// The main windows (one open at a time) and the menu strip that opens them: character
// information, skills with the skill tooltip, the map, and the text windows (options, help and
// the systems not available yet). The inventory window lives in VormekHUDInventory.
#include "Hud/VormekHUD.h"

#include "Character/VormekCharacter.h"
#include "Combat/VormekCombat.h"
#include "Framework/VormekTribes.h"
#include "Hud/VormekShortcuts.h"
#include "Items/VormekItemSets.h"
#include "Items/VormekItems.h"
#include "Presentation/VormekGraphics.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkillLearning.h"
#include "Skills/VormekSkills.h"
#include "World/VormekZones.h"

#include "Canvas/Canvas.h"
#include "Canvas/Font.h"
#include "Core/Format.h"
#include "Core/Str.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace
{
constexpr FLinearColor Gold(1.0f, 0.85f, 0.4f, 1.0f);
constexpr FLinearColor White(1.0f, 1.0f, 1.0f, 1.0f);
constexpr FLinearColor Light(0.92f, 0.92f, 0.9f, 1.0f);
constexpr FLinearColor Grey(0.75f, 0.75f, 0.75f, 1.0f);
constexpr FLinearColor LabelText(0.85f, 0.85f, 0.82f, 1.0f);
constexpr FLinearColor LabelFill(0.1f, 0.09f, 0.08f, 0.95f);
constexpr FLinearColor LabelBorder(0.62f, 0.56f, 0.45f, 1.0f);

// Rectangle and vector members are read as doubles here while the draw calls take floats, so the
// narrowing is spelled out in one place instead of happening implicitly at each call.
float F(double Value)
{
	return static_cast<float>(Value);
}

// Menu buttons: the image number, the window they open (0 for none) and the hover label.
struct FMenuButton
{
	int32 Image;
	uint8 Window;
	const char* Label;
};
// The position in this table is the button index that GetMenuButtonRect and GetMenuButtonAt work
// with, so reordering entries moves the buttons on screen. A new entry also means changing the 8
// here and in the loop of DrawMenuButtons. Window 33 has no branch of its own in DrawMainWindow
// and therefore ends in DrawTextWindow's fallback line.
constexpr FMenuButton MenuButtons[8] = {
	{31, 0, "Zidadiz (loja): em breve"},
	{32, 31, "Status (L)"},
	{33, 32, "Inventario (I)"},
	{34, 33, "Missoes (U)"},
	{35, 34, "Skill (K)"},
	{36, 35, "Sistema (Esc)"},
	{37, 36, "Comandos (C)"},
	{38, 0, "Modo PK: em breve"},
};
} // namespace

void AVormekHUD::DrawMenuButtons()
{
	if (Canvas == nullptr)
	{
		return;
	}
	const FVector2D Viewport = GetViewportSize();
	const FVormekHudRect Strip = VormekHUD::GetMenuStripRect(Viewport);
	DrawHudTexture(GetHudTexture("UI_Box51_11X38"), F(Strip.X), F(Strip.Y), 11.0f, F(Strip.H), White, 0);
	DrawHudTexture(GetHudTexture("UI_Box80_382X10"), F(Strip.X) + 11.0f, F(Strip.Y + Strip.H) - 4.0f,
		F(Strip.W) - 11.0f, 4.0f, White, 0);
	// Negative when the pointer is on no button, which is why the label part below tests it before
	// using it as an index into MenuButtons.
	const int32 Hovered = VormekHUD::GetMenuButtonAt(Viewport, GetPointerPosition());
	for (int32 Button = 0; Button < 8; ++Button)
	{
		const FMenuButton& Entry = MenuButtons[Button];
		const FVormekHudRect Rect = VormekHUD::GetMenuButtonRect(Viewport, Button);
		// An open window wins over hovering: with window 34 open, button 4 asks for
		// UI_Button35_D_32X32 even under the pointer. The test against 0 keeps the entries without
		// a window from ever taking the D image, and an empty MainWindow equals no entry at all.
		const char State = Entry.Window != 0 && MainWindow == Entry.Window ? 'D' : Button == Hovered ? 'O' : 'N';
		DrawHudTexture(GetHudTexture(Printf("UI_Button%d_%c_32X32", Entry.Image, State)), F(Rect.X), F(Rect.Y),
			F(Rect.W), F(Rect.H), White, 0);
	}
	if (Hovered >= 0)
	{
		const std::string Label = MenuButtons[Hovered].Label;
		const FVormekHudRect Rect = VormekHUD::GetMenuButtonRect(Viewport, Hovered);
		// The width is estimated from the label's length, not measured: "Status (L)" has 10
		// characters, so 6.5 * 10 + 12 gives 77 pixels.
		const float Width = 6.5f * static_cast<float>(Str::Len16(Label)) + 12.0f;
		// The label starts at its button's left edge unless that would push it off the screen. On
		// a viewport 1920 wide, a 77-pixel label starts no further right than 1839, leaving a
		// margin of 4.
		const float X = std::min(F(Viewport.X) - Width - 4.0f, F(Rect.X));
		const float Y = F(Rect.Y) - 24.0f;
		DrawFramedBox(
			X, Y, Width, 18.0f, FLinearColor(0.0f, 0.0f, 0.0f, 0.85f), FLinearColor(0.45f, 0.45f, 0.45f, 0.9f));
		DrawTextInBox(Label, X, Y, Width, 18.0f, Light, 0.62f, true);
	}
}

// Sends the open window's number to the method that draws it. Those methods also store the
// rectangles and flags that go with what they drew, so picture and stored state come from the same
// pass.
void AVormekHUD::DrawMainWindow(AVormekCharacter* Character)
{
	if (!MainWindow.has_value() || Character == nullptr)
	{
		return;
	}
	const uint8 Window = *MainWindow;
	if (Window == 32)
	{
		DrawInventoryWindow(Character);
		return;
	}
	// Cleared before the window is drawn, so that only the window drawn now can fill them again:
	// DrawSkillsWindow the skill lists and page count, DrawCharacterInfoWindow the point flag.
	// After a switch from skills to the map, both skill lists are empty. The two early returns
	// above leave these members as they were.
	bCanSpendPoints = false;
	SkillRows.clear();
	SkillLearnButtons.clear();
	SkillPageCount = 0;
	if (Window == 34)
	{
		DrawSkillsWindow(Character);
	}
	else if (Window == 31)
	{
		DrawCharacterInfoWindow(Character);
	}
	else if (Window == 43)
	{
		DrawMapWindow(Character);
	}
	else
	{
		// Takes every number without a branch above. Only 35 and 39 have text of their own there.
		DrawTextWindow(Window);
	}
}

void AVormekHUD::DrawMapWindow(AVormekCharacter* Character)
{
	const FVector2D Size(400.0, 430.0);
	// The frame, the map and MainWindowRect all follow from this one origin. Size is repeated as
	// 400 and 430 in the frame call below, so the two have to change together.
	const FVector2D Origin = GetMainWindowPosition(43, VormekHUD::GetMapWindowOrigin(GetViewportSize(), Size), Size);
	const float X = F(Origin.X);
	const float Y = F(Origin.Y);
	MainWindowRect = FVormekHudRect(Origin.X, Origin.Y, Size.X, Size.Y);
	DrawWindowFrame(X, Y, 400.0f, 430.0f, "Map", 2);
	const FVector Location = Character->GetActorLocation();
	const std::string MapName = VormekZones::GetZoneMapName(Character->ZoneId);
	// The empty name is tested first, so a zone without a map never asks for a texture called just
	// "Minimap_". Without a texture the picture and the marker are left out, but the frame, the
	// north mark and the coordinates are still drawn.
	if (const UTexture2D* Map = MapName.empty() ? nullptr : GetHudTexture("Minimap_" + MapName))
	{
		DrawHudTexture(Map, X + 10.0f, Y + 16.0f, 380.0f, 380.0f, FLinearColor(1.0f, 1.0f, 1.0f, 0.8f), 0);
		// 512 x 512 cells of 200 units from the origin east and south, 380 / 512 pixels a cell.
		const double U = std::clamp(Location.X * 0.005, 0.0, 511.0);
		// The 511 is added because Y reaches the top of the picture at -102200 and the bottom at
		// 0. For example, Y = -51100 gives -255.5 + 511 = 255.5 cells, which is about 190 pixels
		// down the map. Positions outside the range are clamped, so the marker stops at the edge
		// instead of leaving the window.
		const double V = std::clamp(Location.Y * 0.005 + 511.0, 0.0, 511.0);
		// The marker is 8 pixels square, and taking 4 off each coordinate centres it on the cell.
		// The factor 0.7421875 is 380 / 512 and must follow the drawn map size if that changes.
		DrawFramedBox(X + 10.0f + F(U * 0.7421875) - 4.0f, Y + 16.0f + F(V * 0.7421875) - 4.0f, 8.0f, 8.0f,
			FLinearColor(0.9f, 0.1f, 0.1f, 1.0f), White);
	}
	DrawHudTexture(GetHudTexture("MAP_NORTH"), X + 195.0f, Y + 18.0f, 10.0f, 9.0f, White, 0);
	DrawHudText(Printf("X %.0f    Y %.0f    Z %.0f", Location.X, Location.Y, Location.Z), X + 12.0f, Y + 404.0f, Light,
		0.68f, false);
}

// Collects the lines, breaks them into rows, shares the rows between one or two columns, and only
// then sizes and places the window. This order is needed because the height depends on the taller
// column after wrapping, and the origin depends on the final size.
void AVormekHUD::DrawTextWindow(uint8 Window)
{
	std::vector<std::string> Lines;
	if (Window == 35)
	{
		Lines = {Printf("Grafico: %s   (PageUp / PageDown troca)",
					 GetGraphicsPresetLabel(static_cast<int32>(GetGraphicsPreset()))),
			"Esc ou O: fechar esta janela", "Qualquer outra tecla de janela troca de janela."};
	}
	else if (Window == 39)
	{
		Lines = VormekHUD::BuildHelpLines();
	}
	else
	{
		Lines = {"Ainda nao disponivel nesta versao."};
	}
	const int32 N = static_cast<int32>(Lines.size());
	// Decided from the lines before wrapping: 16 lines stay in one column and 17 are split in two,
	// however many rows they wrap to.
	const int32 Columns = N < 17 ? 1 : 2;
	// With the 20 pixels added further down, one column makes a window 400 wide and two make it
	// 740.
	const float ColumnW = Columns == 1 ? 380.0f : 360.0f;
	// A line wider than its column goes on over more rows (indented), so that it never runs into
	// the next column or past the frame; a line keeps its rows in one column.
	struct FShownRow
	{
		std::string Text;
		bool bIndented;
		bool bGrey;
	};
	std::vector<std::vector<FShownRow>> Blocks;
	int32 TotalRows = 0;
	for (const std::string& Line : Lines)
	{
		// Tested on the whole line, because after wrapping only the last part still carries the
		// suffix and the earlier rows would lose their grey.
		const bool bGrey = Str::EndsWith(Line, "(em breve)");
		std::vector<FShownRow>& Block = Blocks.emplace_back();
		// The 24 pixels cover the left margin of 12 and the further 12 of an indented row. In a
		// 360-pixel column the room is 336, so an indented row starts at 24 and ends at 360 at the
		// latest, exactly where the next column begins.
		const float Room = ColumnW - 24.0f;
		// FitTextScale serves only as a width test here: a result under 0.72 means the line does
		// not fit at normal size. Such a line is then wrapped at 0.72 instead of being drawn
		// smaller, so that all rows keep the same text size.
		for (const std::string& Part :
			FitTextScale(Line, Room, 0.72f) < 0.72f ? WrapText(Line, Room, 0.72f) : std::vector<std::string>{Line})
		{
			// Block is still empty when the first part is built, so that part is not indented,
			// while each later part of the same line is.
			Block.push_back({Part, !Block.empty(), bGrey});
		}
		TotalRows += static_cast<int32>(Block.size());
	}
	// The first column takes whole lines until it holds at least half the rows.
	std::vector<std::vector<FShownRow>> ColumnRows(static_cast<size_t>(Columns));
	// Half of the rows, rounded up: 25 rows in two columns give (25 + 1) / 2 = 13. With one column
	// it is simply the total.
	const size_t Half = static_cast<size_t>((TotalRows + Columns - 1) / Columns);
	for (const std::vector<FShownRow>& Block : Blocks)
	{
		// The fill is checked before a block goes in, so the first column can end above Half: at
		// 12 rows of 13 it still takes a block of 3 and ends with 15. Once it has reached Half it
		// no longer grows, so all later lines go to the second column and the reading order is
		// kept. Testing Columns first avoids touching ColumnRows[1] when there is only one column.
		std::vector<FShownRow>& Column = Columns == 2 && ColumnRows[0].size() >= Half ? ColumnRows[1] : ColumnRows[0];
		Column.insert(Column.end(), Block.begin(), Block.end());
	}
	size_t Rows = 0;
	for (const std::vector<FShownRow>& Column : ColumnRows)
	{
		Rows = std::max(Rows, Column.size());
	}
	const float Width = static_cast<float>(Columns) * ColumnW + 20.0f;
	// The options window needs the larger allowance for its two buttons. With three unwrapped
	// lines it is 3 * 19 + 128 = 185 high: the rows end at 87, and the buttons start at 119 and
	// 151.
	const float Height = 19.0f * static_cast<float>(Rows) + (Window == 35 ? 128.0f : 60.0f);
	const FVector2D Size(Width, Height);
	const FVector2D Origin =
		GetMainWindowPosition(Window, VormekHUD::GetCentredWindowOrigin(GetViewportSize(), Size), Size);
	const float X = F(Origin.X);
	const float Y = F(Origin.Y);
	MainWindowRect = FVormekHudRect(Origin.X, Origin.Y, Width, Height);
	DrawWindowFrame(X, Y, Width, Height, VormekHUD::GetWindowTitle(Window), 2);
	// Both are reset for every text window and set again only for window 35, so that the help
	// window, for instance, does not keep the button places of the options window.
	ResolutionButtonRect = FVormekHudRect();
	QuitButtonRect = FVormekHudRect();
	if (Window == 35)
	{
		ResolutionButtonRect = FVormekHudRect(X + Width / 2.0f - 95.0f, Y + Height - 66.0f, 190.0, 25.0);
		DrawFramedBox(F(ResolutionButtonRect.X), F(ResolutionButtonRect.Y), 190.0f, 25.0f,
			FLinearColor(0.08f, 0.09f, 0.12f, 0.95f), FLinearColor(0.62f, 0.5f, 0.28f, 0.9f));
		DrawTextInBox(Printf("Resolucao: %s", GetResolutionText()), F(ResolutionButtonRect.X),
			F(ResolutionButtonRect.Y), 190.0f, 25.0f, White, 0.68f, true);
		QuitButtonRect = FVormekHudRect(X + Width / 2.0f - 60.0f, Y + Height - 34.0f, 120.0, 25.0);
		DrawFramedBox(
			F(QuitButtonRect.X), F(QuitButtonRect.Y), 120.0f, 25.0f, FLinearColor(0.18f, 0.07f, 0.03f, 0.95f), Gold);
		DrawTextInBox("Sair do jogo", F(QuitButtonRect.X), F(QuitButtonRect.Y), 120.0f, 25.0f, White, 0.72f, true);
	}
	for (size_t Column = 0; Column < ColumnRows.size(); ++Column)
	{
		for (size_t Row = 0; Row < ColumnRows[Column].size(); ++Row)
		{
			const FShownRow& Shown = ColumnRows[Column][Row];
			DrawHudText(Shown.Text, X + 12.0f + ColumnW * static_cast<float>(Column) + (Shown.bIndented ? 12.0f : 0.0f),
				Y + 30.0f + 19.0f * static_cast<float>(Row), Shown.bGrey ? Grey : White, 0.72f, false);
		}
	}
}

// Draws a fixed grid whose values are worked out anew from the character on each call, so nothing
// here has to be told when an item, a point or a bonus changes. It also leaves bCanSpendPoints and
// PointButtonRects behind for the point arrows.
void AVormekHUD::DrawCharacterInfoWindow(AVormekCharacter* Character)
{
	const FVector2D Size(335.0, 475.0);
	const FVector2D Origin =
		GetMainWindowPosition(31, VormekHUD::GetCentredWindowOrigin(GetViewportSize(), Size), Size);
	const float X = F(Origin.X);
	const float Y = F(Origin.Y);
	MainWindowRect = FVormekHudRect(Origin.X, Origin.Y, Size.X, Size.Y);
	DrawWindowFrame(X, Y, 335.0f, 475.0f, "Status", 5);

	// The section headers and label cells of the window.
	auto Header = [&](const char* Text, float RowY)
	{
		DrawButtonBox(X + 45.0f, Y + RowY, 245.0f, 17.0f, true);
		DrawTextInBox(Text, X + 45.0f, Y + RowY, 245.0f, 17.0f, FLinearColor(0.92f, 0.33f, 0.27f, 1.0f), 0.66f, true);
	};
	auto Label = [&](const char* Text, float DX, float Width, float RowY)
	{
		DrawButtonBox(X + DX, Y + RowY, Width, 17.0f, false);
		DrawTextInBox(Text, X + DX, Y + RowY, Width, 17.0f, FLinearColor(0.8f, 0.8f, 0.78f, 1.0f), 0.64f, true);
	};
	// A value smaller when it would spill out of the room beside its label (the left column's
	// 60-pixel value box starts under the label cell's last 5 pixels).
	auto Value = [&](const std::string& Text, float BoxX, float RowY)
	{
		// Only boxes of the left column, at 110 and 130, lie below 150. Those at 175 and 273 get
		// the wider room.
		const float Room = BoxX < 150.0f ? 50.0f : 56.0f;
		DrawTextInBox(Text, X + BoxX, Y + RowY, 60.0f, 17.0f, Light, FitTextScale(Text, Room, 0.64f), true);
	};
	// Read once and passed to each time-dependent query below, so that attack, defense and
	// resistances all describe the same moment.
	const double Now = GetServerWorldSeconds(this);
	const AVormekCharacter& C = *Character;
	Header("Character Information", 6.0f);
	Label("Level", 7.0f, 108.0f, 32.0f);
	Value(std::to_string(C.Level), 110.0f, 32.0f);
	Label("God", 168.0f, 107.0f, 32.0f);
	Value("-", 273.0f, 32.0f);
	Label("Tribe", 7.0f, 108.0f, 53.0f);
	Value(GetTribeName(C.ClassId), 110.0f, 53.0f);
	Label("Total Point", 168.0f, 107.0f, 53.0f);
	Value(VormekHUD::FormatMoneyText(C.Prana), 273.0f, 53.0f);
	Label("Job", 7.0f, 108.0f, 74.0f);
	Value(VormekSkillJobs::GetSkillJobCatalog().GetJobName(C.Job), 110.0f, 74.0f);
	Label("Karma", 168.0f, 107.0f, 74.0f);
	Value("0", 273.0f, 74.0f);
	Label("Caste", 7.0f, 108.0f, 96.0f);
	Value("-", 130.0f, 96.0f);
	Label("Ashram", 7.0f, 108.0f, 118.0f);
	Value("-", 130.0f, 118.0f);

	// Damage range from the worn items (and complete sets), the passives and the flat bonuses.
	const FVormekItemCatalog& Items = VormekItems::GetItemCatalog();
	// This result does not yet contain the set bonuses. They are added by ApplyEffects after the
	// worn ids have been gathered.
	FVormekEquipmentStats Totals = VormekItems::ComputeEquipmentStats(C.GetInventorySlots(), Items);
	std::unordered_set<int32> Worn;
	for (const FVormekInventorySlot& Entry : C.GetInventorySlots())
	{
		// Only container 1 counts as worn. Worn is a set, so two pieces with the same item id
		// count once towards a set.
		if (Entry.Container == 1)
		{
			Worn.insert(Entry.ItemId);
		}
	}
	// Has to come before BaseMin and BaseMax are read, otherwise whatever the set bonuses change
	// in Totals would be missing from the damage shown.
	Totals.ApplyEffects(VormekItemSets::GetItemSetCatalog().CollectCompleteSetBonuses(Worn));
	const FVormekSkillCatalog& Skills = VormekSkills::GetSkillCatalog();
	// Without a weapon the range is a fixed 6 to 12, whatever damage values Totals holds.
	const int32 BaseMin = Totals.bArmed ? Totals.DamageMin : 6;
	const int32 BaseMax = Totals.bArmed ? Totals.DamageMax : 12;
	// A percentage in which 100 means no bonus. The two passive sums are added and not compounded,
	// so 10 and 5 give 115.
	const int32 Multiplier =
		100 + C.Skills.SumPassiveEffect(Skills, 4100, -1) + C.Skills.SumPassiveEffect(Skills, 4000, -1);
	// Filled by the call below and used twice: for the muscle part of the flat damage and for the
	// first value column of the Chakra section.
	FVormekAttributes Effective;
	C.GetEffectiveAttributes(Effective);
	const int32 Flat = VormekCombat::MuscleDamageBonus(Effective) + C.GetAttackFlatBonus(Now);

	Header("Character Status", 143.0f);
	Label("HP", 7.0f, 108.0f, 168.0f);
	Value(Printf("%d / %d", C.Vitals.Health, C.Vitals.MaxHealth), 110.0f, 168.0f);
	Label("Damage", 168.0f, 107.0f, 168.0f);
	// Only the weapon part is scaled, and the flat bonus is added afterwards. Unarmed with a
	// multiplier of 115 and a flat bonus of 4, the low end is 4 + 6 * 115 / 100 = 10 and the high
	// end 4 + 12 * 115 / 100 = 17, because integer division drops the fraction.
	Value(Printf("%d - %d", Flat + BaseMin * Multiplier / 100, Flat + BaseMax * Multiplier / 100), 273.0f, 168.0f);
	Label("TP", 7.0f, 108.0f, 189.0f);
	// Tp keeps its current and maximum amounts in fields called Health and MaxHealth, so this line
	// shows TP and not hit points.
	Value(Printf("%d / %d", C.Tp.Health, C.Tp.MaxHealth), 110.0f, 189.0f);
	Label("Accuracy", 168.0f, 107.0f, 189.0f);
	Value("-", 273.0f, 189.0f);
	Label("Defense", 7.0f, 108.0f, 210.0f);
	Value(std::to_string(C.GetDefense(Now)), 110.0f, 210.0f);
	Label("Avoid", 168.0f, 107.0f, 210.0f);
	Value("-", 273.0f, 210.0f);

	Header("Chakra", 235.0f);
	// This list, the two value arrays and PointButtonRects share one order, and an entry moved in
	// one must be moved in all of them. The row labelled Mental shows the Spirit attribute.
	const char* const Chakras[4] = {"Muscle", "Nerve", "Heart", "Mental"};
	const int32 EffectiveValues[4] = {Effective.Muscle, Effective.Nerve, Effective.Heart, Effective.Spirit};
	const int32 BaseValues[4] = {C.Attributes.Muscle, C.Attributes.Nerve, C.Attributes.Heart, C.Attributes.Spirit};
	// The arrow rectangles below are stored even when no point is free, so this flag, and not the
	// presence of a rectangle, tells whether an arrow may be used. On screen only the tint shows
	// the difference.
	bCanSpendPoints = C.Attributes.FreePoints > 0;
	for (int32 Index = 0; Index < 4; ++Index)
	{
		const float RowY = 260.0f + 21.0f * static_cast<float>(Index);
		Label(Chakras[Index], 7.0f, 108.0f, RowY);
		Value(std::to_string(EffectiveValues[Index]), 110.0f, RowY);
		DrawButtonBox(X + 168.0f, Y + RowY, 75.0f, 17.0f, false);
		Value(std::to_string(BaseValues[Index]), 175.0f, RowY);
		PointButtonRects[static_cast<size_t>(Index)] = FVormekHudRect(X + 247.0f, Y + RowY + 1.0f, 13.0, 13.0);
		DrawHudTexture(GetHudTexture("UI_Button04_N_13X13"), X + 247.0f, Y + RowY + 1.0f, 13.0f, 13.0f,
			bCanSpendPoints ? FLinearColor(1.3f, 1.15f, 0.7f, 1.0f) : FLinearColor(0.4f, 0.4f, 0.4f, 1.0f), 0);
	}
	// The heights 281 and 302 are those of the second and third Chakra rows, which places the
	// caption and the number beside them.
	Label("PTS Left", 265.0f, 62.0f, 281.0f);
	DrawTextInBox(std::to_string(C.Attributes.FreePoints), X + 266.0f, Y + 302.0f, 60.0f, 17.0f, Light, 0.64f, true);

	Header("Resistance", 351.0f);
	Label("Fire", 7.0f, 108.0f, 375.0f);
	Value(std::to_string(C.GetResistance(4150, Now)), 110.0f, 375.0f);
	Label("Ice", 168.0f, 107.0f, 375.0f);
	Value(std::to_string(C.GetResistance(4160, Now)), 273.0f, 375.0f);
	Label("Lightning", 7.0f, 108.0f, 396.0f);
	Value(std::to_string(C.GetResistance(4170, Now)), 110.0f, 396.0f);
	Label("Poison", 168.0f, 107.0f, 396.0f);
	Value(std::to_string(C.GetResistance(4180, Now)), 273.0f, 396.0f);

	DrawHudText("Seta: distribui um ponto. Valores provisorios.", X + 167.0f, Y + 445.0f, Grey, 0.58f, true);
}

// Works through the selected tab in layers: first the links, then the cells over them, and the
// tooltip last so that no cell covers it. On the way it records a hit rectangle for each drawn
// cell and one more for each skill that can be learned now.
void AVormekHUD::DrawSkillsWindow(AVormekCharacter* Character)
{
	const FVector2D Size(338.0, 475.0);
	const FVector2D Origin =
		GetMainWindowPosition(34, VormekHUD::GetCentredWindowOrigin(GetViewportSize(), Size), Size);
	const float X = F(Origin.X);
	const float Y = F(Origin.Y);
	MainWindowRect = FVormekHudRect(Origin.X, Origin.Y, Size.X, Size.Y);
	DrawWindowFrame(X, Y, 338.0f, 475.0f, "Skill", 3);

	const FVormekSkillJobCatalog& Jobs = VormekSkillJobs::GetSkillJobCatalog();
	const FVormekSkillCatalog& Catalog = VormekSkills::GetSkillCatalog();
	const std::vector<FVormekSkillTreeTab>* Tabs = Jobs.FindJobTreeTabs(Character->ClassId, Character->Job);
	// Zero when the class and job have no tree. The limit of 4 matches TabX and TabW, so any
	// further tabs are not shown.
	const int32 Count = Tabs != nullptr ? std::min(static_cast<int32>(Tabs->size()), 4) : 0;
	// SkillTab outlives the frame, so it may point past the tabs of a job with fewer of them: 3
	// with two tabs becomes 1. The test on Count avoids calling clamp with an upper bound of -1,
	// which is undefined.
	SkillTab = Count > 0 ? std::clamp(SkillTab, 0, Count - 1) : 0;
	// Tabs that are not drawn are left with an empty rectangle instead of the one from an earlier
	// tree that had more tabs.
	SkillTabRects.fill(FVormekHudRect(0.0, 0.0, 0.0, 0.0));
	constexpr float TabX[4] = {45.0f, 133.0f, 200.0f, 265.0f};
	constexpr float TabW[4] = {86.0f, 66.0f, 64.0f, 64.0f};
	for (int32 Tab = 0; Tab < Count; ++Tab)
	{
		const bool bSelected = Tab == SkillTab;
		const FVormekHudRect Rect(X + TabX[Tab], Y + (bSelected ? 6.0f : 12.0f), TabW[Tab], 16.0);
		SkillTabRects[static_cast<size_t>(Tab)] = Rect;
		DrawFramedBox(F(Rect.X), F(Rect.Y), F(Rect.W), F(Rect.H),
			bSelected ? FLinearColor(0.16f, 0.22f, 0.32f, 1.0f) : FLinearColor(0.02f, 0.02f, 0.03f, 1.0f),
			bSelected ? FLinearColor(0.85f, 0.85f, 0.85f, 1.0f) : LabelBorder);
		DrawTextInBox((*Tabs)[static_cast<size_t>(Tab)].Name, F(Rect.X), F(Rect.Y), F(Rect.W), F(Rect.H),
			bSelected ? White : LabelText, 0.6f, true);
	}
	DrawFramedBox(X + 15.0f, Y + 36.0f, 78.0f, 16.0f, LabelFill, LabelBorder);
	DrawTextInBox("Job", X + 15.0f, Y + 36.0f, 78.0f, 16.0f, LabelText, 0.64f, true);
	DrawFramedBox(X + 133.0f, Y + 36.0f, 152.0f, 16.0f, LabelFill, LabelBorder);
	DrawTextInBox(Jobs.GetJobName(Character->Job), X + 133.0f, Y + 36.0f, 152.0f, 16.0f,
		FLinearColor(0.87f, 0.8f, 0.64f, 1.0f), 0.64f, true);
	// A tab is drawn whole as a single page, so the page goes back to 0 and the count to 1,
	// replacing the 0 set by DrawMainWindow.
	SkillPage = 0;
	SkillPageCount = 1;
	const FVector2D Pointer = GetPointerPosition();

	const std::vector<FVormekSkillTreeCell> NoCells;
	// Binds to the tab's own cells or to the empty local list, without a copy. With no tabs, the
	// loops below just run zero times.
	const std::vector<FVormekSkillTreeCell>& Cells = Count > 0 ? (*Tabs)[static_cast<size_t>(SkillTab)].Cells : NoCells;
	// Links under the cells: down from a prerequisite in a higher row of the same tab.
	const FLinearColor LinkColor(0.92f, 0.92f, 0.92f, 1.0f);
	for (const FVormekSkillTreeCell& Cell : Cells)
	{
		const FVormekSkillDef* Skill = Catalog.FindSkill(Cell.SkillId);
		if (Skill == nullptr)
		{
			continue;
		}
		for (const int32 Needed : {Skill->NeedsSkillId, Skill->Needs2SkillId})
		{
			if (Needed <= 0)
			{
				continue;
			}
			const auto Found = std::find_if(
				Cells.begin(), Cells.end(), [Needed](const FVormekSkillTreeCell& Q) { return Q.SkillId == Needed; });
			if (Found == Cells.end() || Found->Row >= Cell.Row)
			{
				continue;
			}
			// Links are 5 pixels wide and run from the lower edge of the needed skill's icon (64 +
			// 36 = 100) to the upper edge of the dependent one. From row 0 to row 1 in the same
			// column that is Y + 100 to Y + 124.
			const float PX = X + 33.0f + 78.0f * static_cast<float>(Found->Col);
			const float PB = Y + 100.0f + 60.0f * static_cast<float>(Found->Row);
			const float Top = Y + 64.0f + 60.0f * static_cast<float>(Cell.Row);
			const float CX = X + 33.0f + 78.0f * static_cast<float>(Cell.Col);
			if (Found->Col == Cell.Col)
			{
				Canvas->DrawItem(FCanvasTileItem(FVector2D(PX, PB), FVector2D(5.0, Top - PB), LinkColor));
			}
			else
			{
				// In another column the link takes three pieces. From column 0, row 0 to column 1,
				// row 1 it goes down 12 pixels to Y + 112, across from X + 33 to X + 116, then
				// down 12 more at X + 111. The extra 5 in the horizontal piece fills the corner
				// above the last one.
				Canvas->DrawItem(FCanvasTileItem(FVector2D(PX, PB), FVector2D(5.0, Top - 12.0f - PB), LinkColor));
				Canvas->DrawItem(FCanvasTileItem(
					FVector2D(std::min(CX, PX), Top - 12.0f), FVector2D(std::fabs(CX - PX) + 5.0f, 5.0), LinkColor));
				Canvas->DrawItem(FCanvasTileItem(FVector2D(CX, Top - 12.0f), FVector2D(5.0, 12.0), LinkColor));
			}
		}
	}

	int32 HoveredSkill = 0;
	int32 HoveredLevel = 0;
	std::string LockReason;
	bool bDrewCell = false;
	for (const FVormekSkillTreeCell& Cell : Cells)
	{
		const FVormekSkillDef* Skill = Catalog.FindSkill(Cell.SkillId);
		// A cell whose skill is missing from the catalog is left out here as in the link loop. If
		// that happens to all of them, bDrewCell stays false and the window says that the tab is
		// empty.
		if (Skill == nullptr)
		{
			continue;
		}
		bDrewCell = true;
		const float CellX = X + 18.0f + 78.0f * static_cast<float>(Cell.Col);
		const float CellY = Y + 64.0f + 60.0f * static_cast<float>(Cell.Row);
		const int32 Level = Character->Skills.GetSkillLevel(Cell.SkillId);
		std::string Refusal;
		// This one answer drives the icon's tint, the dark overlay, the look of the learn button,
		// its hit rectangle and the lock reason in the tooltip, so they cannot disagree within a
		// frame.
		const bool bLearnable = VormekSkills::CheckSkillLearnable(Character->Skills, Catalog, Character->ClassId,
			Character->Level, Cell.SkillId, Refusal, Character->Job, &Jobs);
		DrawHudTexture(GetHudTexture("BMP_QUICKSKILL_BOX"), CellX, CellY, 36.0f, 36.0f, White, 0);
		// Learned skills are shown bright, learnable ones dimmed and the rest nearly black. A
		// learned skill that cannot be raised further stays bright, and only its learn button goes
		// dark.
		const FLinearColor Tint = Level > 0 ? White
			: bLearnable                    ? FLinearColor(0.6f, 0.6f, 0.6f, 1.0f)
											: FLinearColor(0.25f, 0.25f, 0.25f, 1.0f);
		DrawSkillIcon(Cell.SkillId, CellX + 2.0f, CellY + 2.0f, 32.0f, Tint);
		if (Level <= 0 && !bLearnable)
		{
			DrawFramedBox(CellX + 2.0f, CellY + 2.0f, 32.0f, 32.0f, FLinearColor(0.0f, 0.0f, 0.0f, 0.35f),
				FLinearColor(0.45f, 0.12f, 0.1f, 1.0f));
		}
		// The same four tests decide on the shortcut hint at the end of the tooltip. Keep both
		// places in step, or a skill could carry the passive mark and still offer a shortcut.
		const bool bUsable = VormekSkills::IsDamageSkill(*Skill) || VormekSkills::IsHostileStatusSkill(*Skill) ||
			VormekSkills::IsSpeedBuffSkill(*Skill) || VormekSkills::IsImplementedSupportSkill(*Skill);
		if (Skill->bPassive && !bUsable)
		{
			DrawFramedBox(CellX + 24.0f, CellY + 24.0f, 11.0f, 11.0f, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f),
				FLinearColor(0.35f, 0.75f, 0.35f, 1.0f));
			DrawHudText("P", CellX + 29.5f, CellY + 23.0f, White, 0.5f, true);
		}
		SkillRows.push_back(FVormekSkillHit{Cell.SkillId, FVormekHudRect(CellX, CellY, 36.0, 36.0)});
		// Only remembered here. The tooltip is drawn after the loop, since later cells would
		// otherwise be painted over it.
		if (Pointer.X >= CellX && Pointer.X <= CellX + 36.0f && Pointer.Y >= CellY && Pointer.Y <= CellY + 36.0f)
		{
			HoveredSkill = Cell.SkillId;
			HoveredLevel = Level;
			LockReason = bLearnable ? std::string() : Refusal;
		}
		DrawFramedBox(CellX + 39.0f, CellY + 2.0f, 21.0f, 17.0f, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f),
			FLinearColor(0.9f, 0.9f, 0.9f, 1.0f));
		float TextW = 0.0f;
		float TextH = 0.0f;
		const std::string LevelText = std::to_string(Level);
		if (const UFont* Font = GetHudFont())
		{
			Font->GetStringSize(LevelText, TextW, TextH);
		}
		// Rounded to whole pixels after centring: with CellX = 100 and a text 10 wide, 100 + 39 +
		// 7.4 + 0.5 is floored to 146. The 1.5 in the vertical part rounds as well and moves the
		// number one pixel down.
		DrawHudText(LevelText, std::floor(CellX + 39.0f + (21.0f - 0.62f * TextW) / 2.0f + 0.5f),
			std::floor(CellY + 2.0f + (17.0f - 0.62f * TextH) / 2.0f + 1.5f), White, 0.62f, false);
		DrawHudTexture(GetHudTexture("UI_Button04_N_13X13"), CellX + 41.0f, CellY + 22.0f, 13.0f, 13.0f,
			bLearnable ? FLinearColor(1.3f, 1.15f, 0.7f, 1.0f) : FLinearColor(0.4f, 0.4f, 0.4f, 1.0f), 0);
		if (bLearnable)
		{
			SkillLearnButtons.push_back(
				FVormekSkillHit{Cell.SkillId, FVormekHudRect(CellX + 41.0f, CellY + 22.0f, 13.0, 13.0)});
		}
	}
	if (!bDrewCell)
	{
		DrawHudText(Count > 0 ? "Nenhuma skill nesta aba" : "Arvore de skills ausente (SkillJobs.json)", X + 169.0f,
			Y + 200.0f, Grey, 0.65f, true);
	}
	SkillPageArrows = {
		FVormekHudRect(X + 318.0f, Y + 64.0f, 14.0, 16.0), FVormekHudRect(X + 318.0f, Y + 390.0f, 14.0, 16.0)};

	// Held at 0 when more points have been spent than the level grants, for example 20 granted and
	// 22 spent.
	const int32 Points = std::max(VormekSkillJobs::GetTotalSkillPoints(Character->Job.Class1, Character->Level) -
			Character->Skills.GetSpentPoints(),
		0);
	DrawFramedBox(X + 15.0f, Y + 444.0f, 86.0f, 16.0f, LabelFill, LabelBorder);
	DrawTextInBox("Skill Points", X + 15.0f, Y + 444.0f, 86.0f, 16.0f, LabelText, 0.62f, true);
	DrawFramedBox(X + 105.0f, Y + 444.0f, 21.0f, 16.0f, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f),
		FLinearColor(0.9f, 0.9f, 0.9f, 1.0f));
	DrawTextInBox(std::to_string(Points), X + 105.0f, Y + 444.0f, 21.0f, 16.0f, Points > 0 ? Gold : White, 0.62f, true);
	DrawFramedBox(X + 165.0f, Y + 444.0f, 86.0f, 16.0f, LabelFill, LabelBorder);
	DrawTextInBox("God Points", X + 165.0f, Y + 444.0f, 86.0f, 16.0f, LabelText, 0.62f, true);
	DrawFramedBox(X + 255.0f, Y + 444.0f, 21.0f, 16.0f, FLinearColor(0.0f, 0.0f, 0.0f, 1.0f),
		FLinearColor(0.9f, 0.9f, 0.9f, 1.0f));
	DrawTextInBox("0", X + 255.0f, Y + 444.0f, 21.0f, 16.0f, White, 0.62f, true);

	const FVormekSkillDef* Hovered = HoveredSkill != 0 ? Catalog.FindSkill(HoveredSkill) : nullptr;
	if (Hovered == nullptr)
	{
		return;
	}
	std::vector<std::string> Lines = {Hovered->Name};
	const int32 Levels = static_cast<int32>(Hovered->Levels.size());
	// Levels counts from 0 while skill levels count from 1. A skill at level 3 shows Levels[2] as
	// the current level and Levels[3] as the next, an unlearned one shows only the next, and one
	// at its last level only the current.
	if (HoveredLevel > 0 && HoveredLevel <= Levels)
	{
		AppendSkillLevelLines(Lines, *Hovered, HoveredSkill, Catalog, "Atual", HoveredLevel - 1);
	}
	if (HoveredLevel < Levels)
	{
		AppendSkillLevelLines(Lines, *Hovered, HoveredSkill, Catalog, "Proximo", HoveredLevel);
	}
	const std::pair<int32, int32> Needs[2] = {
		{Hovered->NeedsSkillId, Hovered->NeedsLevel}, {Hovered->Needs2SkillId, Hovered->Needs2Level}};
	for (const auto& [NeededId, NeededLevel] : Needs)
	{
		if (const FVormekSkillDef* Needed = NeededId != 0 ? Catalog.FindSkill(NeededId) : nullptr)
		{
			Lines.push_back(Printf("Requer %s nivel %d", Needed->Name, NeededLevel));
		}
	}
	// At the last level there is nothing left to learn, so a refusal would only mislead.
	if (!LockReason.empty() && HoveredLevel < Levels)
	{
		Lines.push_back("Bloqueada: " + LockReason);
	}
	if (VormekSkills::IsDamageSkill(*Hovered) || VormekSkills::IsHostileStatusSkill(*Hovered) ||
		VormekSkills::IsSpeedBuffSkill(*Hovered) || VormekSkills::IsImplementedSupportSkill(*Hovered))
	{
		Lines.push_back("Aperte 1-0 com o mouse aqui: vai para o atalho");
	}
	const float H = 16.0f * static_cast<float>(Lines.size()) + 10.0f;
	// The box is 290 wide and keeps 4 pixels from the right edge. On a canvas 1920 wide with the
	// pointer at 1700 it starts at 1626 instead of 1718.
	const float BoxX = std::min(Canvas->ClipX - 294.0f, F(Pointer.X) + 18.0f);
	const float BoxY = std::min(Canvas->ClipY - H - 4.0f, F(Pointer.Y) + 18.0f);
	DrawFramedBox(BoxX, BoxY, 290.0f, H, FLinearColor(0.0f, 0.0f, 0.0f, 0.92f), FLinearColor(0.62f, 0.5f, 0.28f, 0.9f));
	for (size_t Index = 0; Index < Lines.size(); ++Index)
	{
		DrawHudText(Lines[Index], BoxX + 8.0f, BoxY + 5.0f + 16.0f * static_cast<float>(Index),
			Index == 0 ? Gold : White, 0.62f, false);
	}
}

// Adds a heading, at least one line for each effect row and, where it applies, a cost line. The
// branches run from the narrowest match to the widest: skill and code together, then code alone,
// then the generic description. A new special case therefore has to stand above the general branch
// for its code.
void AVormekHUD::AppendSkillLevelLines(std::vector<std::string>& Lines, const FVormekSkillDef& Skill, int32 SkillId,
	const FVormekSkillCatalog& Catalog, const std::string& Label, int32 LevelIndex)
{
	if (LevelIndex < 0 || LevelIndex >= static_cast<int32>(Skill.Levels.size()))
	{
		return;
	}
	const FVormekSkillLevelDef& Level = Skill.Levels[static_cast<size_t>(LevelIndex)];
	Lines.push_back(Printf("%s (nivel %d, requer nivel %d)", Label, LevelIndex + 1, Level.Req));
	auto IsOneOf = [SkillId](std::initializer_list<int32> Ids)
	{
		return std::find(Ids.begin(), Ids.end(), SkillId) != Ids.end();
	};
	for (size_t Row = 0; Row < Level.Effects.size(); ++Row)
	{
		const FVormekEffectRow& Effect = Level.Effects[Row];
		// Duration and function are looked up by row number on the level, not on the effect
		// itself, so Row must remain the index into Level.Effects.
		const int32 Ms = Level.GetDurationMs(Row);
		const int32 Function = Level.GetFunction(Row);
		const int32 Code = Effect.Code;
		if (SkillId == 3247 && (Code == 2241 || Code == 2240))
		{
			std::string Protections;
			if (Code == 2241)
			{
				// For this code the value is a bit mask, and the names come out in table order:
				// 0x180 contains 0x100 and 0x80 and gives "atordoamento, imobilizacao".
				const std::pair<int32, const char*> Bits[3] = {
					{0x100, "atordoamento"}, {0x200, "sono"}, {0x80, "imobilizacao"}};
				for (const auto& [Bit, Name] : Bits)
				{
					if ((Effect.Value & Bit) != 0)
					{
						Protections += (Protections.empty() ? "" : ", ") + std::string(Name);
					}
				}
			}
			else if (Effect.Value == 4441)
			{
				Protections = "lentidao";
			}
			Lines.push_back(Printf("  Protecao original (%ds): %s", Ms / 1000, Protections));
		}
		else if (SkillId == 3245 && Code == 18)
		{
			Lines.push_back(Printf(
				"  %d%% de chance por golpe: dano fisico continuo %d-%d/s", Function, Effect.Value, Effect.Value2));
			Lines.push_back(Printf("  Duracao: %.0f s; sujeito a resistencia e defesa", Ms * 0.001));
		}
		else if (SkillId == 3206 && (Code == 4311 || Code == 4301))
		{
			// The second number is the total if every hit lands: a value of 5 on a level with
			// three hits reads -5 per hit, up to -15.
			Lines.push_back(Printf("  %s: -%d por golpe (ate -%d)", Code == 4311 ? "Esquiva" : "Precisao", Effect.Value,
				Effect.Value * VormekSkills::GetHitCount(Level)));
			Lines.push_back(Printf("  Duracao: %.0f s", Ms * 0.001));
		}
		else if (SkillId == 3109 && Code == 3061)
		{
			Lines.push_back(
				Printf("  %d%% de chance de ignorar %d%% da defesa fisica neste golpe", Effect.Value, Effect.Value2));
		}
		else if (IsOneOf({3011, 3012, 3026, 3116}) && Code == 3050)
		{
			Lines.push_back(
				Printf("  Critico: %d%% de chance, bonus de %d%% do dano base", Effect.Value, Effect.Value2));
		}
		else if (IsOneOf({3011, 3116, 3202}) && Code == 3020)
		{
			// In this kind of row the function field holds the id of the skill that must come
			// before. A general wording replaces the name if the catalog does not know it.
			const FVormekSkillDef* Previous = Catalog.FindSkill(Function);
			Lines.push_back(Printf("  Apos %s: +%d%% por nivel anterior (mesmo alvo, 4 s)",
				Previous != nullptr ? Previous->Name : std::string("skill anterior"), Effect.Value));
		}
		else if (IsOneOf({3026, 3124, 3128, 3141, 3226}) && Code == 4100 && Function == 0)
		{
			// Only rows with function 0 get here. Code 4100 with another function falls through to
			// the generic description.
			Lines.push_back(Printf("  Dano fixo +%d", Effect.Value));
		}
		else if (Code == 3080 && Function == 3)
		{
			// Function 3 is tested before the duration, so such a row reads as a percentage bonus
			// even if it has a duration. Of the others, a duration makes it healing per second,
			// and the rest is healing at once.
			Lines.push_back(Printf("  Bonus de recuperacao de HP +%d%%", Effect.Value));
		}
		else if (Code == 3080 && Ms > 0)
		{
			Lines.push_back(Printf("  Recupera %d HP/s por %.0f s", Effect.Value, static_cast<float>(Ms) * 0.001f));
		}
		else if (Code == 3080)
		{
			Lines.push_back(Printf("  Recupera %d HP", Effect.Value));
		}
		else if (Code == 4320 || Code == 4330 || Code == 4410)
		{
			const char* Name = Code == 4320 ? "Defesa de armadura" : Code == 4330 ? "Defesa" : "Regeneracao de HP";
			// Function 1 marks the value as a percentage: 15 reads "+15%" with it and "+15"
			// without.
			const std::string Amount = Function == 1 ? Printf("+%d%%", Effect.Value) : Printf("+%d", Effect.Value);
			Lines.push_back(Ms > 0 ? Printf("  %s %s por %.0f s", Name, Amount, static_cast<float>(Ms) * 0.001f)
								   : Printf("  %s %s", Name, Amount));
		}
		else
		{
			Lines.push_back("  " + VormekSkills::DescribeEffectRow(Effect));
		}
	}
	// Left out only for a passive skill with neither cost nor cooldown. Cd is in milliseconds, so
	// 2500 reads 2.5 s.
	if (!(Skill.bPassive && Level.Tp <= 0 && Level.Cd <= 0))
	{
		Lines.push_back(Printf("  TP %d   Recarga %.1f s", Level.Tp, static_cast<float>(Level.Cd) * 0.001f));
	}
}

// ---- The resolution button of the options window and the login screen -------------------------

UGameViewportClient* AVormekHUD::GetGameViewport() const
{
	const UWorld* World = GetWorld();
	const UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
	// Null when there is no world or no game instance yet, so callers have to allow for a missing
	// viewport.
	return Instance ? Instance->GetGameViewportClient() : nullptr;
}

std::string AVormekHUD::GetResolutionText() const
{
	return VormekGraphics::GetResolutionText(
		ResolutionIndex, VormekGraphics::GetScreenResolution(GetGameViewport()), LastViewportSize);
}

// Moves on to the next supported resolution, applies it at once and returns it as text such as
// "1920x1080". ResolutionIndex keeps the choice, so the next call goes on from there.
std::string AVormekHUD::CycleResolution()
{
	UGameViewportClient* Viewport = GetGameViewport();
	const FIntPoint Current = VormekGraphics::GetScreenResolution(Viewport);
	// Without a viewport there is no real current size, so a null pointer is passed in place of
	// Current. The result is used directly as an index into the supported list below and must lie
	// inside it.
	ResolutionIndex = VormekGraphics::NextResolutionIndex(ResolutionIndex, Viewport ? &Current : nullptr);
	const FIntPoint Chosen = GetSupportedResolutions()[size_t(ResolutionIndex)];
	VormekGraphics::ApplyScreenResolution(Viewport, Chosen);
	return Printf("%dx%d", Chosen.X, Chosen.Y);
}
