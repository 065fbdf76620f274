#version 330 core
// The HUD canvas's items as pixel-space quads: position and UV from the top-left, a linear tint
// (components may exceed 1), what the fragment samples, and the segment of a line item.
layout(location = 0) in vec2 Position;
layout(location = 1) in vec2 TexCoord;
layout(location = 2) in vec4 Tint;
layout(location = 3) in float Mode;
layout(location = 4) in vec4 Segment;
layout(location = 5) in float HalfWidth;
layout(location = 6) in vec4 TexRect;
uniform vec2 ViewSize;
out vec2 UV;
out vec4 Color;
flat out int ItemMode;
out vec2 Pixel;
flat out vec4 LineSegment;
flat out float LineHalfWidth;
flat out vec4 PictureRect;
void main()
{
	UV = TexCoord;
	Color = Tint;
	ItemMode = int(Mode + 0.5);
	Pixel = Position;
	LineSegment = Segment;
	LineHalfWidth = HalfWidth;
	PictureRect = TexRect;
	// Rows from the top go to the target's first rows, as uploaded images lie: the target then reads
	// like one of them (V 0 at the top), and pixel centres on an item's top or left edge are covered
	// and those on its bottom or right edge are not, as on the software canvas.
	gl_Position = vec4(Position.x / ViewSize.x * 2.0 - 1.0, Position.y / ViewSize.y * 2.0 - 1.0, 0.0, 1.0);
}
