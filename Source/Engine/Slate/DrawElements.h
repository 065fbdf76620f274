#pragma once

#include "Slate/SlateTypes.h"

#include <string>
#include <string_view>
#include <vector>

// One thing a widget paints: a box filled with a brush, or a line of text. Elements are drawn by
// layer, lowest first, and within a layer in the order they were made.
struct FSlateDrawElement
{
	enum class EElementType : uint8
	{
		Box,
		Text
	};

	EElementType ElementType = EElementType::Box;
	int32 Layer = 0;
	FPaintGeometry Geometry;
	// Boxes: the brush (its tint already multiplied into Tint).
	FSlateBrush Brush;
	// Text: UTF-8, "\n" starts a line.
	std::string Text;
	FSlateFontInfo Font;
	FLinearColor Tint = FLinearColor::White;

	// Nothing is added for a null brush or one that draws nothing.
	static void MakeBox(class FSlateWindowElementList& ElementList, int32 InLayer, const FPaintGeometry& PaintGeometry,
		const FSlateBrush* InBrush, ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None,
		const FLinearColor& InTint = FLinearColor::White);
	// Text with its top left at the geometry's position; nothing is added for an empty text.
	static void MakeText(FSlateWindowElementList& ElementList, int32 InLayer, const FPaintGeometry& PaintGeometry,
		std::string_view InText, const FSlateFontInfo& InFontInfo,
		ESlateDrawEffect InDrawEffects = ESlateDrawEffect::None, const FLinearColor& InTint = FLinearColor::White);
};

// The elements of one painted frame, in the order the widgets made them.
class FSlateWindowElementList
{
public:
	const std::vector<FSlateDrawElement>& GetDrawElements() const { return Elements; }
	FSlateDrawElement& AddUninitialized() { return Elements.emplace_back(); }
	void ResetElementList() { Elements.clear(); }

private:
	std::vector<FSlateDrawElement> Elements;
};
