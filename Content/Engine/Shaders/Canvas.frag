#version 330 core
// Modes: 0 a plain colour, 1 a texture (sRGB, nearest texel, repeated), 2 a glyph's coverage from
// the atlas, 3 a line (the pixels whose centres lie within its half width of the segment).
// Translucent and additive items leave premultiplied colour (additive with alpha 0), so both blend
// with (1, 1 - source alpha); opaque and masked items are drawn without blending.
in vec2 UV;
in vec4 Color;
flat in int ItemMode;
in vec2 Pixel;
flat in vec4 LineSegment;
flat in float LineHalfWidth;
flat in vec4 PictureRect; // first texel and size of the picture in the bound texture (an atlas)
uniform sampler2D Image;
uniform sampler2D Glyphs;
uniform int BlendKind; // 0 translucent, 1 additive, 2 opaque, 3 masked
out vec4 OutColor;
void main()
{
	vec4 Value = Color;
	if (ItemMode == 1)
	{
		// The texel the software canvas takes: floor of the coordinate times the size, repeated. A
		// texture drawn at its own size lands exactly on texel edges at pixel centres, where the
		// interpolated coordinate may come out a hair low: the small bias keeps it on the texel the
		// exact value names.
		vec2 Size = PictureRect.zw;
		vec2 Texel = PictureRect.xy + mod(floor(UV * Size + 1.0 / 256.0), Size);
		Value *= texelFetch(Image, ivec2(Texel), 0);
	}
	else if (ItemMode == 2)
	{
		Value.a *= texture(Glyphs, UV).r;
	}
	else if (ItemMode == 3)
	{
		vec2 A = LineSegment.xy;
		vec2 Delta = LineSegment.zw - A;
		float LengthSquared = dot(Delta, Delta);
		float T = LengthSquared > 0.0 ? clamp(dot(Pixel - A, Delta) / LengthSquared, 0.0, 1.0) : 0.0;
		vec2 Nearest = A + Delta * T;
		if (dot(Pixel - Nearest, Pixel - Nearest) > LineHalfWidth * LineHalfWidth)
		{
			discard;
		}
	}
	float Alpha = clamp(Value.a, 0.0, 1.0);
	if (BlendKind == 3)
	{
		if (Alpha < 0.5)
		{
			discard;
		}
		OutColor = vec4(Value.rgb, 1.0);
	}
	else if (BlendKind == 2)
	{
		OutColor = vec4(Value.rgb, Alpha);
	}
	else
	{
		OutColor = vec4(Value.rgb * Alpha, BlendKind == 1 ? 0.0 : Alpha);
	}
}
