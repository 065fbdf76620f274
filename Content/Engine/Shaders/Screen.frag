#version 330 core
// Scales the 3D view up to the output (with an edge-smoothing pass when anti-aliasing is on), or
// lays an image (the HUD) over it.
in vec2 UV;
uniform sampler2D Source;
uniform int FlipY;
uniform int Smooth;
uniform vec2 SourceTexel;
out vec4 OutColor;

float Luma(vec3 Color)
{
	return dot(Color, vec3(0.299, 0.587, 0.114));
}

void main()
{
	vec2 Coord = FlipY != 0 ? vec2(UV.x, 1.0 - UV.y) : UV;
	vec4 Center = texture(Source, Coord);
	if (Smooth == 0)
	{
		OutColor = Center;
		return;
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
		OutColor = Center;
		return;
	}
	float Vertical = abs(Luma(N) + Luma(S) - 2.0 * LC);
	float Horizontal = abs(Luma(E) + Luma(W) - 2.0 * LC);
	vec3 Along = Vertical > Horizontal ? (N + S) : (E + W);
	float Strength = clamp(float(Smooth) / 6.0, 0.0, 1.0) * 0.5;
	OutColor = vec4(mix(Center.rgb, Along * 0.5, Strength), Center.a);
}
