#pragma once

// The player's HUD: everything the player sees of the interface is drawn on the engine HUD's
// canvas every frame through the small set of primitives below (framed boxes, texts, image
// tiles, window frames, skill icons) and the text helpers, with one cache of the interface
// images read from the content folder's "UI" directory. The layout numbers live in
// VormekHUDLayout.h. The HUD reaches the game only through the engine's controller and pawn, so
// this header needs nothing of the character.

#include "Hud/VormekHUDLayout.h"
#include "Hud/VormekHUDWindows.h"

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "GameFramework/HUD.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class UFont;
class UTexture2D;

// One line of a tooltip, in drawing order: a one-column text, two columns, or a gap.
struct FVormekTooltipLine
{
	std::string Text;
	FLinearColor Color = FLinearColor::White;
	bool bSeparator = false;
	bool bTwoColumns = false;
	std::string RightText;
	FLinearColor RightColor = FLinearColor::White;
};

class AVormekHUD : public AHUD
{
	DECLARE_CLASS(AVormekHUD, AHUD)

public:
	// Image loading and the cache. Keys are compared without regard to case; a file that could not
	// be loaded is remembered as null and not tried again while the HUD exists.
	//
	// Reads RelativePath below the UI directory of the project's content directory into a new
	// texture; null (with a warning) when the file does not exist, null (silently) when it does
	// not import.
	std::shared_ptr<UTexture2D> LoadUiTexture(std::string_view RelativePath) const;
	// The atlas piece "Hud/<Name>.png".
	UTexture2D* GetHudTexture(std::string_view Name);
	// The item's catalog icon under "Items/"; null without touching the cache for an unknown item
	// or an empty icon text.
	UTexture2D* GetItemIcon(int32 ItemId);
	// The same for a skill under "Skills/".
	UTexture2D* GetSkillIcon(int32 SkillId);
	int32 GetCachedTextureCount() const { return static_cast<int32>(HudTextures.size()); }

	// Drawing; nothing is drawn without a canvas. Tiles are translucent unless said otherwise.
	void DrawFramedBox(float X, float Y, float W, float H, const FLinearColor& Fill, const FLinearColor& Border);
	// One line of text in the HUD font with a 1-pixel black shadow; with bCentred, X is the centre.
	void DrawHudText(const std::string& Text, float X, float Y, const FLinearColor& Color, float Scale, bool bCentred);
	// The whole texture stretched over the box; BlendOffset 0 translucent, 1 additive.
	void DrawHudTexture(
		const UTexture2D* Texture, float X, float Y, float W, float H, const FLinearColor& Color, uint8 BlendOffset);
	// A main-window frame with its title bar above the rectangle and the close knob.
	void DrawWindowFrame(float X, float Y, float W, float H, const std::string& Title, int32 Style);
	// The skill's icon, or a framed placeholder with the first two letters of its name ("?" for an
	// unknown skill).
	void DrawSkillIcon(int32 SkillId, float X, float Y, float Size, const FLinearColor& Tint);
	// A label inside a box: vertically centred, horizontally centred or 6 pixels from the left.
	void DrawTextInBox(const std::string& Text, float X, float Y, float W, float H, const FLinearColor& Color,
		float Scale, bool bCentred);
	// A dark tile under the three-slice button image "UI_Box03_79X19" (active) or "UI_Box02_79X19".
	void DrawButtonBox(float X, float Y, float W, float H, bool bActive);
	// Framed, wrapped body text that scrolls when it does not fit; writes its text area, its arrow
	// rectangles and its clamped scroll position into the window's first list.
	void DrawScrollingTextBox(FVormekHudWindow& Window, const std::string& Text, float X, float Y, float W, float H,
		const FLinearColor& Color, float Scale);
	// A dark bar with the image cut (not squeezed) to Fraction of its width and the text centred.
	void DrawVitalBar(
		const std::string& ImageName, const FVormekHudRect& Rect, float Fraction, const std::string& Text);
	// A front-end text field: its text or placeholder, masked when asked, scaled to the field and
	// kept around the caret when too wide; FieldRect is in design pixels, canvas = design * Scale +
	// Origin. Records the field's click rectangle in TextFieldRects.
	void DrawTextField(const std::string& Text, float FieldX, float FieldY, float FieldW, float FieldH, int32 Field,
		bool bMasked, float Scale, const FVector2D& Origin);

	// Text helpers.
	static const UFont* GetHudFont();
	// Greedy word wrap; every paragraph gives at least one line and a word wider than MaxWidth
	// stands alone uncut.
	std::vector<std::string> WrapText(const std::string& Text, float MaxWidth, float Scale) const;
	std::vector<std::string> WrapHudText(const std::string& Text, float MaxWidth, float Scale) const
	{
		return WrapText(Text, MaxWidth, Scale);
	}
	// The width of the UTF-16 units Start..End of a text (Start < 0: the first End units).
	static float MeasureTextRange(const std::string& Text, const UFont* Font, float Scale, int32 Start, int32 End);

	// The canvas's clip size while a canvas exists, else the last size the in-game pass saw.
	FVector2D GetViewportSize() const;
	// The held pointer while a touch or press is held, else the mouse position, else (-1, -1).
	FVector2D GetPointerPosition() const;

	// Pointer state written by the input routing.
	FVector2D PointerPosition = FVector2D(-1.0, -1.0);
	bool bPointerHeld = false;
	FVector2D LastViewportSize = FVector2D(0.0, 0.0);

	// Front-end text fields (0 account, 1 password, 2 character name): the click rectangles drawn
	// last frame, the focused field and the carets (UTF-16 units), and the requests in flight
	// during which no caret is drawn.
	std::array<FVormekHudRect, 3> TextFieldRects;
	int32 FocusedField = -1;
	int32 AccountCaret = 0;
	int32 PasswordCaret = 0;
	int32 NewCharacterNameCaret = 0;
	bool bLoginInFlight = false;
	bool bCreateInFlight = false;

private:
	UTexture2D* FindOrLoad(const std::string& Key, const std::string& RelativePath);

	// The one cache of interface images, by lower-cased key.
	std::unordered_map<std::string, std::shared_ptr<UTexture2D>> HudTextures;
};

namespace VormekHUD
{
void AddTooltipLine(std::vector<FVormekTooltipLine>& Lines, const std::string& Text, const FLinearColor& Color);
// A gap, unless the list is empty or already ends with one: separators never lead nor repeat.
void AddTooltipSeparator(std::vector<FVormekTooltipLine>& Lines);

// The colour of a chat channel's lines, alpha 1; the normal channel's for any unknown value.
FLinearColor GetChannelColor(uint8 Channel);
} // namespace VormekHUD
