/*
 * Supplies the drawing pieces the HUD's screens are built from: cached pictures, boxes, text,
 * window frames, icons, bars, scrolling text and text fields. The larger pieces go through a few
 * small ones, which put tiles and text on the current canvas, and a drawing call made without a
 * canvas puts nothing on screen. Widths are measured in the HUD font at scale 1 and multiplied by
 * the scale afterwards. The scrolling box and the text field also store their click rectangles
 * while drawing, so those areas match the latest layout only once the piece has been drawn again.
 */
#include "Hud/VormekHUD.h"

#include "Items/VormekItems.h"
#include "Skills/VormekSkills.h"

#include "Canvas/Canvas.h"
#include "Canvas/Font.h"
#include "Canvas/ImageUtils.h"
#include "Canvas/Texture2D.h"
#include "Core/DateTime.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/PlayerController.h"
#include "Input/InputCoreTypes.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace
{
// The front end's palette for its text fields.
constexpr FLinearColor FrontEndPale(0.784f, 0.745f, 0.627f, 1.0f);
constexpr FLinearColor FrontEndCream(0.909f, 0.843f, 0.671f, 1.0f);
constexpr FLinearColor FrontEndGold(1.0f, 0.816f, 0.447f, 1.0f);

// Indexed by field number in DrawTextField, in the same order as its carets: account, password,
// new character name.
const char* const TextFieldPlaceholders[3] = {"digite a conta", "digite a senha", "3 a 16 letras ou numeros"};

// Both results are zero when there is no font, so callers never read unset values.
void MeasureText(std::string_view Text, float& OutWidth, float& OutHeight)
{
	OutWidth = 0.0f;
	OutHeight = 0.0f;
	if (const UFont* Font = AVormekHUD::GetHudFont())
	{
		Font->GetStringSize(Text, OutWidth, OutHeight);
	}
}

float MeasureWidth(std::string_view Text)
{
	float Width = 0.0f;
	float Height = 0.0f;
	MeasureText(Text, Width, Height);
	return Width;
}

// The width at scale 1 of the UTF-16 units [Start, End) of a text.
float MeasureUnits(const std::u16string& Text, size_t Start, size_t End)
{
	// An empty or reversed range measures zero, which also keeps the unsigned subtraction from
	// wrapping.
	return End > Start ? MeasureWidth(Str::Utf16ToUtf8(std::u16string_view(Text).substr(Start, End - Start))) : 0.0f;
}

// Characters above U+FFFF take two UTF-16 units, a high one and then a low one: U+1F600 is D83D
// DE00. DrawTextField uses both tests to step over such a pair as a whole.
bool IsHighSurrogate(char16_t Unit)
{
	return Unit >= 0xD800 && Unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t Unit)
{
	return Unit >= 0xDC00 && Unit <= 0xDFFF;
}

// The canvas is not checked here, so callers must test it first.
void DrawPlainTile(UCanvas* Canvas, float X, float Y, float W, float H, const FLinearColor& Color)
{
	Canvas->DrawItem(FCanvasTileItem(FVector2D(X, Y), FVector2D(W, H), Color));
}

bool IsDrawable(const UTexture2D* Texture)
{
	return Texture != nullptr && Texture->HasRenderResource();
}
} // namespace

// Goes to the disk on each call and gives null for a missing or unreadable picture; FindOrLoad
// does the caching.
std::shared_ptr<UTexture2D> AVormekHUD::LoadUiTexture(std::string_view RelativePath) const
{
	const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "UI", RelativePath);
	// Each HUD tries its pictures again, and a new HUD comes with every return to the front end:
	// the process says once which file under the content folder is missing or does not decode.
	static std::set<std::string> Reported;
	if (!FPaths::FileExists(Path))
	{
		// The insert reports true only for a path not yet in the set, which limits the warning to
		// once per path.
		if (Reported.insert(Path).second)
		{
			UE_LOG(LogTemp, Warning, "Textura do fluxo de entrada ausente: %s (na pasta de conteudo)",
				FPaths::Combine("UI", RelativePath));
		}
		return nullptr;
	}
	std::shared_ptr<UTexture2D> Texture = FImageUtils::ImportFileAsTexture2D(Path);
	// The path is recorded only when decoding failed, because the insert is skipped for a good
	// texture.
	if (!Texture && Reported.insert(Path).second)
	{
		UE_LOG(LogTemp, Warning,
			"Textura do fluxo de entrada danificada (nao e um PNG legivel): %s (na pasta de conteudo)",
			FPaths::Combine("UI", RelativePath));
	}
	return Texture;
}

// The map owns the texture, and the caller gets a plain pointer that must not outlive the entry. A
// failed load is stored as null too, so a missing picture costs one disk lookup per HUD and not
// one per frame. Keys ignore case, but the path is used as given by the first caller.
UTexture2D* AVormekHUD::FindOrLoad(const std::string& Key, const std::string& RelativePath)
{
	const std::string LowerKey = Str::ToLower(Key);
	if (const auto Found = HudTextures.find(LowerKey); Found != HudTextures.end())
	{
		return Found->second.get();
	}
	std::shared_ptr<UTexture2D> Texture = LoadUiTexture(RelativePath);
	// Taken before the move below, which leaves the shared pointer empty.
	UTexture2D* Result = Texture.get();
	HudTextures.emplace(LowerKey, std::move(Texture));
	return Result;
}

UTexture2D* AVormekHUD::GetHudTexture(std::string_view Name)
{
	const std::string Key(Name);
	return FindOrLoad(Key, "Hud/" + Key + ".png");
}

// Null for an unknown item, an item without an icon name, or a picture that did not load;
// DrawItemIcon then draws a lettered square.
UTexture2D* AVormekHUD::GetItemIcon(int32 ItemId)
{
	const FVormekItemDef* Item = VormekItems::GetItemCatalog().FindItem(ItemId);
	if (Item == nullptr || Item->Icon.empty())
	{
		return nullptr;
	}
	const std::string RelativePath = "Items/" + Item->Icon;
	return FindOrLoad(RelativePath, RelativePath);
}

UTexture2D* AVormekHUD::GetSkillIcon(int32 SkillId)
{
	const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(SkillId);
	if (Skill == nullptr || Skill->Icon.empty())
	{
		return nullptr;
	}
	const std::string RelativePath = "Skills/" + Skill->Icon;
	return FindOrLoad(RelativePath, RelativePath);
}

void AVormekHUD::DrawFramedBox(float X, float Y, float W, float H, const FLinearColor& Fill, const FLinearColor& Border)
{
	if (Canvas == nullptr)
	{
		return;
	}
	DrawPlainTile(Canvas, X, Y, W, H, Fill);
	// The border follows the height only, also for wide boxes.
	const float T = std::max(H * 0.02f, 1.0f);
	DrawPlainTile(Canvas, X, Y, W, T, Border);
	DrawPlainTile(Canvas, X, Y + H - T, W, T, Border);
	DrawPlainTile(Canvas, X, Y, T, H, Border);
	DrawPlainTile(Canvas, X + W - T, Y, T, H, Border);
}

void AVormekHUD::DrawHudText(
	const std::string& Text, float X, float Y, const FLinearColor& Color, float Scale, bool bCentred)
{
	if (Canvas == nullptr)
	{
		return;
	}
	if (bCentred)
	{
		// X is the middle of the text when centred: a text 80 wide at scale 0.5 with X at 100
		// starts at 80. Y stays the top edge either way.
		X -= MeasureWidth(Text) * Scale / 2.0f;
	}
	FCanvasTextItem Item(FVector2D(X, Y), Text, GetHudFont(), Color);
	Item.Scale = FVector2D(Scale, Scale);
	Item.EnableShadow(FLinearColor(0.0f, 0.0f, 0.0f, 1.0f), FVector2D(1.0, 1.0));
	Canvas->DrawItem(Item);
}

void AVormekHUD::DrawHudTexture(
	const UTexture2D* Texture, float X, float Y, float W, float H, const FLinearColor& Color, uint8 BlendOffset)
{
	if (Canvas == nullptr || !IsDrawable(Texture))
	{
		return;
	}
	FCanvasTileItem Item(FVector2D(X, Y), Texture, FVector2D(W, H), Color);
	// Offset 0 is translucent blending, and any larger value is held to the mode right after it in
	// the enum.
	Item.BlendMode = static_cast<ESimpleElementBlendMode>(SE_BLEND_Translucent + std::min<uint8>(BlendOffset, 1));
	Canvas->DrawItem(Item);
}

void AVormekHUD::DrawWindowFrame(float X, float Y, float W, float H, const std::string& Title, int32 Style)
{
	if (Canvas == nullptr)
	{
		return;
	}
	DrawPlainTile(Canvas, X, Y, W, H, FLinearColor(0.004f, 0.004f, 0.004f, 0.75f));
	// No top line: the title bar covers that edge.
	const FLinearColor Edge(0.5f, 0.5f, 0.5f, 0.9f);
	DrawPlainTile(Canvas, X, Y + H - 1.0f, W, 1.0f, Edge);
	DrawPlainTile(Canvas, X, Y, 1.0f, H, Edge);
	DrawPlainTile(Canvas, X + W - 1.0f, Y, 1.0f, H, Edge);

	const int32 N = std::clamp(Style, 1, 9);
	// The name differs in the case of one letter: style 1 gives UI_TitleBar01_128x32 and style 4
	// gives UI_TitleBar04_128X32. The case reaches the file path, so it matters on file systems
	// that tell cases apart.
	const std::string TitleArt = Printf("UI_TitleBar%02d_128%s32", N, N == 1 ? "x" : "X");
	const FLinearColor Rule(0.62f, 0.62f, 0.62f, 0.95f);
	// The title art drawn below spans X - 3 to X + 125, so it covers the first pixel of this rule
	// and leaves no gap between them.
	DrawPlainTile(Canvas, X + 124.0f, Y - 7.0f, W - 124.0f, 2.0f, Rule);
	DrawPlainTile(Canvas, X + W - 2.0f, Y - 7.0f, 2.0f, 9.0f, Rule);
	DrawHudTexture(GetHudTexture(TitleArt), X - 3.0f, Y - 9.0f, 128.0f, 32.0f, FLinearColor::White, 0);
	DrawTextInBox(Title, X + 27.0f, Y - 7.0f, 96.0f, 16.0f, FLinearColor(0.93f, 0.93f, 0.9f, 1.0f), 0.72f, true);

	const FVormekHudRect Window(X, Y, W, H);
	const FVormekHudRect Knob = VormekHUD::GetCloseButtonRect(Window);
	const char* KnobArt = "UI_Button24_N_14X14";
	// Three pictures serve the close button: normal, pointer over it, and pointer over it with the
	// left mouse button down.
	if (VormekHUD::IsPointOnCloseButton(Window, GetPointerPosition()))
	{
		const APlayerController* Controller = GetOwningPlayerController();
		KnobArt = Controller != nullptr && Controller->IsInputKeyDown(EKeys::LeftMouseButton) ? "UI_Button24_D_14X14"
																							  : "UI_Button24_O_14X14";
	}
	DrawHudTexture(GetHudTexture(KnobArt), static_cast<float>(Knob.X), static_cast<float>(Knob.Y),
		static_cast<float>(Knob.W), static_cast<float>(Knob.H), FLinearColor::White, 0);
}

void AVormekHUD::DrawSkillIcon(int32 SkillId, float X, float Y, float Size, const FLinearColor& Tint)
{
	if (Canvas == nullptr)
	{
		return;
	}
	if (const UTexture2D* Icon = GetSkillIcon(SkillId))
	{
		DrawHudTexture(Icon, X, Y, Size, Size, Tint, 0);
		return;
	}
	DrawFramedBox(X, Y, Size, Size, FLinearColor(Tint.R * 0.18f, Tint.G * 0.12f, Tint.B * 0.3f, Tint.A * 0.95f),
		FLinearColor(0.62f, 0.5f, 0.28f, 0.9f));
	const FVormekSkillDef* Skill = VormekSkills::GetSkillCatalog().FindSkill(SkillId);
	const std::string Label = Skill != nullptr ? Str::Left16(Skill->Name, 2) : std::string("?");
	DrawHudText(Label, X + Size / 2.0f, Y + Size / 2.0f - 8.0f,
		FLinearColor(Tint.R, Tint.G * 0.85f, Tint.B * 0.4f, Tint.A), 0.7f, true);
}

void AVormekHUD::DrawItemIcon(int32 ItemId, float X, float Y, float Size, const FLinearColor& Tint)
{
	if (Canvas == nullptr)
	{
		return;
	}
	// A picture without a render resource also falls through to the lettered square, since
	// DrawHudTexture would draw nothing for it.
	if (const UTexture2D* Icon = GetItemIcon(ItemId); IsDrawable(Icon))
	{
		DrawHudTexture(Icon, X, Y, Size, Size, Tint, 0);
		return;
	}
	// The catalog names no icons: a lettered square, like a skill without one, so that the item shows.
	DrawFramedBox(X, Y, Size, Size, FLinearColor(Tint.R * 0.16f, Tint.G * 0.13f, Tint.B * 0.07f, Tint.A * 0.95f),
		FLinearColor(0.55f, 0.5f, 0.36f, 0.9f * Tint.A));
	const FVormekItemDef* Item = VormekItems::GetItemCatalog().FindItem(ItemId);
	const std::string Label = Item != nullptr && !Item->Name.empty() ? Str::Left16(Item->Name, 2) : std::string("?");
	// Along the top edge, clear of a stack count in the lower right corner.
	const float Scale = std::max(0.6f * Size / 32.0f, 0.4f);
	// Offset and scale follow the icon size: at 64 the letters are drawn at 1.2, 6 pixels down,
	// while at 16 the computed 0.3 is raised to 0.4.
	DrawHudText(Label, X + Size / 2.0f, Y + 3.0f * Size / 32.0f,
		FLinearColor(Tint.R * 0.95f, Tint.G * 0.9f, Tint.B * 0.75f, Tint.A), Scale, true);
}

void AVormekHUD::DrawTextInBox(
	const std::string& Text, float X, float Y, float W, float H, const FLinearColor& Color, float Scale, bool bCentred)
{
	if (Canvas == nullptr || Text.empty())
	{
		return;
	}
	float TextW = 0.0f;
	float TextH = 0.0f;
	MeasureText(Text, TextW, TextH);
	const float Offset = bCentred ? (W - TextW * Scale) / 2.0f : 6.0f;
	// X is rounded to a whole pixel and Y is rounded to lie slightly high: a text 10 high in a box
	// 16 high has a margin of 3, and floor(2.5) puts it 2 below the top. Centring is already part
	// of X, so DrawHudText is told not to centre again.
	DrawHudText(
		Text, std::floor(X + Offset + 0.5f), std::floor(Y + (H - TextH * Scale) / 2.0f - 0.5f), Color, Scale, false);
}

void AVormekHUD::DrawButtonBox(float X, float Y, float W, float H, bool bActive)
{
	if (Canvas == nullptr)
	{
		return;
	}
	DrawPlainTile(Canvas, X, Y, W, H, FLinearColor(0.0f, 0.0f, 0.0f, bActive ? 0.9f : 0.55f));
	const UTexture2D* Image = GetHudTexture(bActive ? "UI_Box03_79X19" : "UI_Box02_79X19");
	// The size check also protects the division by the image width below.
	if (!IsDrawable(Image) || Image->GetSizeX() <= 0)
	{
		return;
	}
	// The 4-pixel ends of the image keep their size and the middle stretches.
	const float Cap = std::min(W / 2.0f, 4.0f);
	// U is the share of the image taken by one end: for an image 80 wide it is 0.05, and the
	// middle samples 0.05 to 0.95. In a box narrower than 8 pixels each end shrinks to half the
	// width, so the ends meet without overlapping.
	const double U = 4.0 / Image->GetSizeX();
	Canvas->DrawItem(FCanvasTileItem(
		FVector2D(X, Y), Image, FVector2D(Cap, H), FVector2D(0.0, 0.0), FVector2D(U, 1.0), FLinearColor::White));
	Canvas->DrawItem(FCanvasTileItem(FVector2D(X + Cap, Y), Image, FVector2D(W - 2.0f * Cap, H), FVector2D(U, 0.0),
		FVector2D(1.0 - U, 1.0), FLinearColor::White));
	Canvas->DrawItem(FCanvasTileItem(FVector2D(X + W - Cap, Y), Image, FVector2D(Cap, H), FVector2D(1.0 - U, 0.0),
		FVector2D(1.0, 1.0), FLinearColor::White));
}

// Lays out and draws wrapped text, with a scroll bar when it does not fit. Scroll.Value is the
// index of the first line shown; it is read from the window and written back within range. Areas
// 0, 1 and 2 become the box, the up arrow and the down arrow. This state is updated even without a
// canvas.
void AVormekHUD::DrawScrollingTextBox(FVormekHudWindow& Window, const std::string& Text, float X, float Y, float W,
	float H, const FLinearColor& Color, float Scale)
{
	FVormekHudScroll& Scroll = Window.Scrolls[0];
	Window.Areas[0] = FVormekHudRect(X, Y, W, H);
	// The arrow areas are emptied first, so that a text that now fits, or a box too small to draw,
	// leaves no old arrows to click.
	Window.Areas[1] = FVormekHudRect();
	Window.Areas[2] = FVormekHudRect();
	if (W <= 20.0f || H <= 20.0f)
	{
		Scroll.Value = 0;
		Scroll.Max = 0;
		return;
	}
	// The 36 pixels keep the text off the borders and the scroll bar; the same width is used
	// whether or not the bar appears.
	const std::vector<std::string> Lines = WrapText(Text, std::max(W - 36.0f, 60.0f), Scale);
	const int32 N = static_cast<int32>(Lines.size());
	DrawFramedBox(X, Y, W, H, FLinearColor(0.018f, 0.016f, 0.014f, 0.48f), FLinearColor(0.45f, 0.37f, 0.25f, 0.42f));

	// (H - 16) / 11 - 0.5 rounded half up.
	const int32 K = static_cast<int32>(std::floor((H - 16.0f) / 11.0f));
	// A line takes 22 pixels, two of the 11-pixel steps counted in K: a box 126 high gives K = 10
	// and 5 visible lines.
	const int32 Visible = std::max(1, K / 2);
	constexpr float LineStep = 22.0f;
	if (N <= Visible)
	{
		Scroll.Value = 0;
		Scroll.Max = 0;
		// The block is centred vertically: 3 lines in a box 126 high start floor(30.5) = 30 pixels
		// down.
		float LineY = std::floor((H - LineStep * static_cast<float>(N) + 1.0f) / 2.0f) + Y;
		for (const std::string& Line : Lines)
		{
			if (!Line.empty())
			{
				DrawHudText(Line, X + W / 2.0f, LineY, Color, Scale, true);
			}
			LineY += LineStep;
		}
		return;
	}

	Scroll.Max = N - Visible;
	// Clamped on each draw, because the text may have become shorter or the box taller since the
	// last scroll.
	Scroll.Value = std::clamp(Scroll.Value, 0, Scroll.Max);
	float LineY = Y + 8.0f;
	// Visible is at least 1 even in a box too low for a line, so the height test is what keeps
	// text from crossing the bottom margin.
	for (int32 Index = Scroll.Value; Index < std::min(N, Scroll.Value + Visible) && LineY + LineStep <= Y + H - 4.0f;
		 ++Index)
	{
		if (!Lines[static_cast<size_t>(Index)].empty())
		{
			DrawHudText(Lines[static_cast<size_t>(Index)], X + (W - 20.0f) / 2.0f, LineY, Color, Scale, true);
		}
		LineY += LineStep;
	}
	Window.Areas[1] = FVormekHudRect(X + W - 18.0f, Y + 4.0f, 14.0, 16.0);
	Window.Areas[2] = FVormekHudRect(X + W - 18.0f, Y + H - 20.0f, 14.0, 16.0);
	DrawFramedBox(X + W - 18.0f, Y + 4.0f, 14.0f, H - 8.0f, FLinearColor(0.03f, 0.03f, 0.04f, 0.85f),
		FLinearColor(0.45f, 0.37f, 0.25f, 0.75f));
	const float Track = std::max(H - 36.0f, 20.0f);
	// The thumb's share of the track is the share of lines shown: 5 of 20 lines on a track of 90
	// give 22.5 pixels. It never gets shorter than 18, so long texts keep a visible thumb.
	const float Thumb =
		std::max(std::min(static_cast<float>(Visible) / static_cast<float>(std::max(N, 1)) * Track, Track), 18.0f);
	const float Position = Scroll.Max < 1 ? 0.0f : static_cast<float>(Scroll.Value) / static_cast<float>(Scroll.Max);
	if (Canvas != nullptr)
	{
		// Only the track left over by the thumb is travelled: with a track of 90 and a thumb of
		// 22.5, the last position is 67.5 pixels below the first and ends exactly at the track's
		// end.
		DrawPlainTile(Canvas, X + W - 16.0f, Y + 22.0f + (Track - Thumb) * Position, 10.0f, Thumb,
			FLinearColor(0.76f, 0.62f, 0.34f, 0.92f));
	}
	const FLinearColor Gold(1.0f, 0.85f, 0.4f, 1.0f);
	const FLinearColor Grey(0.75f, 0.75f, 0.75f, 1.0f);
	const FVormekHudRect& Up = Window.Areas[1];
	const FVormekHudRect& Down = Window.Areas[2];
	DrawTextInBox("^", static_cast<float>(Up.X), static_cast<float>(Up.Y), static_cast<float>(Up.W),
		static_cast<float>(Up.H), Scroll.Value > 0 ? Gold : Grey, 0.72f, true);
	DrawTextInBox("v", static_cast<float>(Down.X), static_cast<float>(Down.Y), static_cast<float>(Down.W),
		static_cast<float>(Down.H), Scroll.Value < Scroll.Max ? Gold : Grey, 0.72f, true);
}

void AVormekHUD::DrawVitalBar(
	const std::string& ImageName, const FVormekHudRect& Rect, float Fraction, const std::string& Text)
{
	if (Canvas == nullptr)
	{
		return;
	}
	const float X = static_cast<float>(Rect.X);
	const float Y = static_cast<float>(Rect.Y);
	const float W = static_cast<float>(Rect.W);
	const float H = static_cast<float>(Rect.H);
	DrawPlainTile(Canvas, X, Y, W, H, FLinearColor(0.0f, 0.0f, 0.0f, 0.85f));
	const UTexture2D* Image = GetHudTexture(ImageName);
	const float Filled = std::clamp(Fraction, 0.0f, 1.0f);
	if (IsDrawable(Image) && Filled > 0.0f)
	{
		// The picture is cut off and not squeezed: a fraction of 0.25 on a bar 200 wide draws 50
		// pixels from the left quarter of the image.
		Canvas->DrawItem(FCanvasTileItem(FVector2D(X, Y), Image, FVector2D(Filled * W, H), FVector2D(0.0, 0.0),
			FVector2D(Filled, 1.0), FLinearColor::White));
	}
	DrawTextInBox(Text, X, Y, W, H, FLinearColor::White, 0.62f, true);
}

// Field positions and sizes are in unscaled layout units; Scale and Origin turn them into canvas
// pixels. The call stores the field's click rectangle, then draws the part of the text that fits,
// then the caret if the field has the focus.
void AVormekHUD::DrawTextField(const std::string& Text, float FieldX, float FieldY, float FieldW, float FieldH,
	int32 Field, bool bMasked, float Scale, const FVector2D& Origin)
{
	if (Canvas == nullptr || Field < 0 || Field > 2)
	{
		return;
	}
	// The click rectangle in viewport pixels: the canvas may be smaller than the viewport and is
	// then centred in it.
	FVector2D ViewportSize(Canvas->ClipX, Canvas->ClipY);
	if (const APlayerController* Controller = GetOwningPlayerController())
	{
		int32 SizeX = 0;
		int32 SizeY = 0;
		Controller->GetViewportSize(SizeX, SizeY);
		ViewportSize = FVector2D(SizeX, SizeY);
	}
	// A canvas 1600 wide in a viewport 1920 wide shifts the click rectangle by 160. Drawing stays
	// in canvas coordinates and does not use this shift. Without a controller both sizes are equal
	// and the shift is zero.
	const double DX = (ViewportSize.X - Canvas->ClipX) / 2.0;
	const double DY = (ViewportSize.Y - Canvas->ClipY) / 2.0;
	FrontEnd.TextFieldRects[static_cast<size_t>(Field)] =
		FVormekHudRect(DX + FieldX * Scale + Origin.X, DY + FieldY * Scale + Origin.Y, FieldW * Scale, FieldH * Scale);

	const int32 TextUnits = Str::Len16(Text);
	std::string ShownText;
	if (Text.empty())
	{
		ShownText = TextFieldPlaceholders[Field];
	}
	else if (bMasked)
	{
		// One star per UTF-16 unit, not per character, so that a caret counted in units falls at
		// the same index in the masked text.
		ShownText.assign(static_cast<size_t>(TextUnits), '*');
	}
	else
	{
		ShownText = Text;
	}
	const std::u16string Shown = Str::Utf8ToUtf16(ShownText);

	const int32 Carets[3] = {FrontEnd.AccountCaret, FrontEnd.PasswordCaret, FrontEnd.NewCharacterNameCaret};
	const bool bFocused = FrontEnd.FocusedField == Field;
	// Within the shown text too: a placeholder shows no typed character before the caret.
	const size_t Caret = bFocused && !Text.empty()
		? static_cast<size_t>(std::clamp(Carets[Field], 0, std::min(TextUnits, static_cast<int32>(Shown.size()))))
		: 0;

	float TextW = 0.0f;
	float TextH = 0.0f;
	MeasureText(ShownText, TextW, TextH);
	// Scales the text to the field's height less 4, up to 0.85: a field 24 high and a text 25 high
	// give 0.8. The lower bound of 1 avoids dividing by zero when no font is loaded.
	const float S = std::min((FieldH - 4.0f) / std::max(TextH, 1.0f), 0.85f);
	const float Room = FieldW - 9.0f;

	size_t A = 0;
	size_t B = Shown.size();
	float X = 0.0f;
	if (S * TextW <= Room)
	{
		X = FieldX + (FieldW - S * TextW) * 0.5f;
	}
	else
	{
		X = FieldX + 4.0f;
		// A text too wide is shown as the units [A, B) around the caret: first as much as fits to
		// its left, then whatever room remains to its right. An unfocused field has its caret at 0
		// and so shows the start of the text.
		A = Caret;
		while (A > 0)
		{
			// Moves by two units over a surrogate pair, so the window never starts in the middle
			// of a character.
			const size_t Step = A >= 2 && IsLowSurrogate(Shown[A - 1]) && IsHighSurrogate(Shown[A - 2]) ? 2 : 1;
			if (MeasureUnits(Shown, A - Step, Caret) * S > Room)
			{
				break;
			}
			A -= Step;
		}
		B = Caret;
		while (B < Shown.size())
		{
			const size_t Step =
				B + 1 < Shown.size() && IsHighSurrogate(Shown[B]) && IsLowSurrogate(Shown[B + 1]) ? 2 : 1;
			if (MeasureUnits(Shown, A, B + Step) * S > Room)
			{
				break;
			}
			B += Step;
		}
	}

	const std::string Window = Str::Utf16ToUtf8(std::u16string_view(Shown).substr(A, B - A));
	DrawHudText(Window, X * Scale + static_cast<float>(Origin.X),
		((FieldH - S * TextH) * 0.5f + FieldY) * Scale + static_cast<float>(Origin.Y),
		Text.empty() ? FrontEndPale : FrontEndCream, S * Scale, false);

	// The caret is hidden while a login or a character creation is under way.
	if (!bFocused || FrontEnd.bLoginInFlight || FrontEnd.bCreateInFlight)
	{
		return;
	}
	// Shown for 0.6 s of every second.
	const double Phase = FPlatformTime::Seconds() + 16777216.0;
	if (Phase - std::floor(Phase) >= 0.6)
	{
		return;
	}
	// X is still in layout units here, so the measured text is added before Scale is applied. With
	// empty text the caret stands at the start of the placeholder.
	const float CaretX = (X + S * MeasureUnits(Shown, A, std::max(Caret, A))) * Scale + static_cast<float>(Origin.X);
	DrawPlainTile(Canvas, CaretX, (FieldY + 3.0f) * Scale + static_cast<float>(Origin.Y), std::max(Scale, 1.0f),
		(FieldH - 6.0f) * Scale, FrontEndGold);
}

const UFont* AVormekHUD::GetHudFont()
{
	return FEngineFonts::GetMediumFont();
}

// Splits at line breaks, then fills each line with words as long as they fit. Empty paragraphs
// stay as empty lines, and runs of spaces and tabs become one space. A word wider than MaxWidth is
// not broken but gets a line to itself.
std::vector<std::string> AVormekHUD::WrapText(const std::string& Text, float MaxWidth, float Scale) const
{
	std::vector<std::string> Lines;
	std::vector<std::string> Paragraphs;
	std::string Current;
	for (size_t Index = 0; Index < Text.size(); ++Index)
	{
		const char C = Text[Index];
		if (C == '\r' || C == '\n')
		{
			Paragraphs.push_back(Current);
			Current.clear();
			// A carriage return followed by a line feed counts as one break, so it does not add an
			// empty line.
			if (C == '\r' && Index + 1 < Text.size() && Text[Index + 1] == '\n')
			{
				++Index;
			}
			continue;
		}
		Current += C;
	}
	// Added even when empty, so the result has at least one line.
	Paragraphs.push_back(Current);

	for (const std::string& Paragraph : Paragraphs)
	{
		std::string Line;
		size_t Pos = 0;
		while (Pos < Paragraph.size())
		{
			const size_t Start = Paragraph.find_first_not_of(" \t", Pos);
			if (Start == std::string::npos)
			{
				break;
			}
			// With no blank after the word, the search returns npos, the largest size_t, and the
			// minimum turns it into the paragraph's end.
			const size_t End = std::min(Paragraph.find_first_of(" \t", Start), Paragraph.size());
			const std::string Word = Paragraph.substr(Start, End - Start);
			Pos = End;
			const std::string Candidate = Line.empty() ? Word : Line + " " + Word;
			if (!Line.empty() && MeasureWidth(Candidate) * Scale > MaxWidth)
			{
				Lines.push_back(Line);
				Line = Word;
			}
			else
			{
				Line = Candidate;
			}
		}
		Lines.push_back(Line);
	}
	return Lines;
}

// Only ever shrinks: a text 200 wide with 100 available and scale 1 gives 0.5, while one that fits
// keeps the scale passed in. A negative width limit gives 0.
float AVormekHUD::FitTextScale(const std::string& Text, float MaxWidth, float Scale)
{
	const float Width = MeasureWidth(Text);
	return Width * Scale > MaxWidth && Width > 0.0f ? std::max(MaxWidth, 0.0f) / Width : Scale;
}

float AVormekHUD::MeasureTextRange(const std::string& Text, const UFont* Font, float Scale, int32 Start, int32 End)
{
	if (Font == nullptr)
	{
		return 0.0f;
	}
	const int32 Length = Str::Len16(Text);
	// With a negative Start, End is taken as a count from the beginning: -1 and 4 measure the
	// first 4 units, while 2 and 5 measure 3 units from index 2. A reversed range is clamped to
	// nothing.
	int32 Count = Start >= 0 ? End - Start : End;
	const int32 First = std::clamp(Start, 0, Length);
	Count = std::clamp(Count, 0, Length - First);
	return Font->GetStringWidth(Str::Mid16(Text, First, Count)) * Scale;
}

// The canvas clip size applies while a canvas is set; at other times the stored size stands in, so
// layout can be asked for between frames.
FVector2D AVormekHUD::GetViewportSize() const
{
	if (Canvas != nullptr)
	{
		return FVector2D(Canvas->ClipX, Canvas->ClipY);
	}
	return LastViewportSize;
}

// A held pointer position takes precedence over the mouse. With neither, the result is (-1, -1),
// which lies outside every rectangle on the screen.
FVector2D AVormekHUD::GetPointerPosition() const
{
	if (bPointerHeld)
	{
		return PointerPosition;
	}
	float MouseX = 0.0f;
	float MouseY = 0.0f;
	const APlayerController* Controller = GetOwningPlayerController();
	if (Controller != nullptr && Controller->GetMousePosition(MouseX, MouseY))
	{
		return FVector2D(MouseX, MouseY);
	}
	return FVector2D(-1.0, -1.0);
}

void VormekHUD::AddTooltipLine(
	std::vector<FVormekTooltipLine>& Lines, const std::string& Text, const FLinearColor& Color)
{
	FVormekTooltipLine Line;
	Line.Text = Text;
	Line.Color = Color;
	Lines.push_back(Line);
}

// Does nothing at the top of the list or right after another separator, so callers can ask for one
// before each section without checking whether the previous section added lines.
void VormekHUD::AddTooltipSeparator(std::vector<FVormekTooltipLine>& Lines)
{
	if (Lines.empty() || Lines.back().bSeparator)
	{
		return;
	}
	FVormekTooltipLine Line;
	Line.bSeparator = true;
	Lines.push_back(Line);
}

FLinearColor VormekHUD::GetChannelColor(uint8 Channel)
{
	switch (Channel)
	{
		case 1: // Whisper
			return FLinearColor(0.95f, 0.55f, 0.95f, 1.0f);
		case 2: // Party
			return FLinearColor(0.45f, 0.85f, 1.0f, 1.0f);
		case 3: // Ashram
			return FLinearColor(0.55f, 1.0f, 0.55f, 1.0f);
		case 4: // Union
			return FLinearColor(0.95f, 0.72f, 0.35f, 1.0f);
		case 5: // System
			return FLinearColor(1.0f, 0.85f, 0.4f, 1.0f);
		// Channel 0 and any number above 5 share this near-white colour.
		default:
			return FLinearColor(0.94f, 0.94f, 0.94f, 1.0f);
	}
}
