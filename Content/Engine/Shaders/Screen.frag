#version 330 core
// Scales the 3D view up to the output (with an edge-smoothing pass when anti-aliasing is on) and
// lays the HUD's image over it.
in vec2 UV;
uniform sampler2D Source;
uniform sampler2D Overlay;
uniform int HasOverlay;
uniform int FlipY;
uniform int Smooth;
uniform vec2 SourceTexel;
out vec4 OutColor;

float Luma(vec3 Color)
{
	return dot(Color, vec3(0.299, 0.587, 0.114));
}

vec4 Scene(vec2 Coord);

void main()
{
	vec4 Color = Scene(FlipY != 0 ? vec2(UV.x, 1.0 - UV.y) : UV);
	if (HasOverlay != 0)
	{
		// The HUD's rows start at the top, as the output's UV does. Its colour is premultiplied:
		// what it covers shows through by 1 - alpha, and additive pixels (alpha 0) only add.
		vec4 Hud = texture(Overlay, UV);
		Color.rgb = Color.rgb * (1.0 - Hud.a) + Hud.rgb;
	}
	OutColor = vec4(Color.rgb, 1.0);
}

vec4 Scene(vec2 Coord)
{
	vec4 Center = texture(Source, Coord);
	if (Smooth == 0)
	{
		return Center;
	}
	// A small FXAA-like filter: blend along the edge where neighbours differ in brightness.
	vec3 N = texture(Source, Coord + vec2(0.0, SourceTexel.y)).rgb;
	vec3 S = texture(Source, Coord - vec2(0.0, SourceTexel.y)).rgb;
	vec3 E = texture(Source, Coord + vec2(SourceTexel.x, 0.0)).rgb;
	vec3 W = texture(Source, Coord - vec2(SourceTexel.x, 0.0)).rgb;
	float LC = Luma(Center.rgb);
	float Range = max(max(max(Luma(N), Luma(S)), max(Luma(E), Luma(W))), LC) -
		min(min(min(Luma(N), Luma(S)), min(Luma(E), Luma(W))), LC);
	if (Range < 0.05)
	{
		return Center;
	}
	float Vertical = abs(Luma(N) + Luma(S) - 2.0 * LC);
	float Horizontal = abs(Luma(E) + Luma(W) - 2.0 * LC);
	vec3 Along = Vertical > Horizontal ? (N + S) : (E + W);
	float Strength = clamp(float(Smooth) / 6.0, 0.0, 1.0) * 0.5;
	return vec4(mix(Center.rgb, Along * 0.5, Strength), Center.a);
}
