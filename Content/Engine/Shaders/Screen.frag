#version 330 core
// Scales the 3D view up to the output (SCALED: filtered; otherwise each pixel takes its own
// texel, as the view is the output's size), smooths its edges (SMOOTH) and lays the HUD's image
// over it (OVERLAY). Built for what the frame needs, as a software rasteriser runs every branch.
in vec2 UV;
uniform sampler2D Source;
#ifdef OVERLAY
uniform sampler2D Overlay;
#endif
#ifdef SMOOTH
uniform float Strength;
#endif
#ifdef SCALED
uniform vec2 SourceTexel;
#endif
out vec4 OutColor;

// The view's colour at an offset of whole texels from this pixel's (rows from the bottom, as
// the view is drawn).
#ifdef SCALED
vec3 Scene(vec2 Offset)
{
	return texture(Source, vec2(UV.x, 1.0 - UV.y) + Offset * SourceTexel).rgb;
}
#else
vec3 Scene(vec2 Offset)
{
	ivec2 Last = textureSize(Source, 0) - 1;
	return texelFetch(Source, clamp(ivec2(gl_FragCoord.xy + Offset), ivec2(0), Last), 0).rgb;
}
#endif

float Luma(vec3 Color)
{
	return dot(Color, vec3(0.299, 0.587, 0.114));
}

void main()
{
	vec3 Color = Scene(vec2(0.0));
#ifdef SMOOTH
	// A small FXAA-like filter: blend along the edge where neighbours differ in brightness.
	vec3 N = Scene(vec2(0.0, 1.0));
	vec3 S = Scene(vec2(0.0, -1.0));
	vec3 E = Scene(vec2(1.0, 0.0));
	vec3 W = Scene(vec2(-1.0, 0.0));
	float LC = Luma(Color);
	float LN = Luma(N), LS = Luma(S), LE = Luma(E), LW = Luma(W);
	float Range = max(max(max(LN, LS), max(LE, LW)), LC) - min(min(min(LN, LS), min(LE, LW)), LC);
	vec3 Along = abs(LN + LS - 2.0 * LC) > abs(LE + LW - 2.0 * LC) ? (N + S) : (E + W);
	Color = Range < 0.05 ? Color : mix(Color, Along * 0.5, Strength);
#endif
#ifdef OVERLAY
	// The HUD's rows start at the top, as the output's UV does; it is the output's size, so each
	// pixel takes its texel. Its colour is premultiplied: what it covers shows through by
	// 1 - alpha, and additive pixels (alpha 0) only add.
	vec4 Hud = texelFetch(Overlay, ivec2(UV * vec2(textureSize(Overlay, 0))), 0);
	Color = Color * (1.0 - Hud.a) + Hud.rgb;
#endif
	OutColor = vec4(Color, 1.0);
}
