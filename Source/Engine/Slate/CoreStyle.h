#pragma once

#include "Slate/SlateTypes.h"

// A set of named brushes.
class ISlateStyle
{
public:
	virtual ~ISlateStyle() = default;
	// The brush of that name; an unknown name gives a brush that draws nothing.
	virtual const FSlateBrush* GetBrush(FName PropertyName) const = 0;
};

// The engine's core style: the brush "WhiteBrush" (plain white, to be tinted) and the default font.
class FCoreStyle
{
public:
	static const ISlateStyle& Get();
	// The engine's face at Size points; the typeface name is kept but every one looks regular.
	static FSlateFontInfo GetDefaultFontStyle(FName TypefaceFontName, float Size);
};
