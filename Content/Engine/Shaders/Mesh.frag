#version 330 core
// The material's colour under the light the vertices gathered, the sun's shadow per pixel, then
// emissive colour, height fog and the view's exposure.
in vec3 WorldPosition;
in vec2 UV;
in vec4 VertexColor;
in vec3 SunLight;
in vec3 OtherLight;
in float FogAmount;

uniform vec4 BaseColor;
uniform vec3 Emissive;
uniform int HasTexture;
uniform int Blend; // 0 opaque, 1 translucent, 2 additive
uniform sampler2D BaseTexture;

uniform int ShadowTaps;
uniform mat4 ShadowMatrix;
uniform sampler2DShadow ShadowMap;
uniform float ShadowTexel;

uniform vec3 FogColor;
uniform float Exposure;

out vec4 OutColor;

float Shadow()
{
	vec4 Projected = ShadowMatrix * vec4(WorldPosition, 1.0);
	vec3 Coord = Projected.xyz / Projected.w * 0.5 + 0.5;
	if (Coord.z >= 1.0)
	{
		return 1.0;
	}
	Coord.z -= 0.0015;
	if (ShadowTaps == 1)
	{
		return texture(ShadowMap, Coord);
	}
	float Sum = 0.0;
	for (int Y = -1; Y <= 1; ++Y)
	{
		for (int X = -1; X <= 1; ++X)
		{
			Sum += texture(ShadowMap, Coord + vec3(X, Y, 0.0) * ShadowTexel);
		}
	}
	return Sum / 9.0;
}

void main()
{
	vec4 Albedo = BaseColor * VertexColor;
	if (HasTexture != 0)
	{
		Albedo *= texture(BaseTexture, UV);
	}
	vec3 Light = OtherLight;
	if (ShadowTaps != 0)
	{
		Light += SunLight * Shadow();
	}
	else
	{
		Light += SunLight;
	}
	vec3 Color = Albedo.rgb * Light + Emissive;
	if (Blend != 2)
	{
		Color = mix(Color, FogColor, FogAmount);
	}
	Color *= Exposure;
	float Alpha = Blend == 0 ? 1.0 : Albedo.a;
	// Additive output is premultiplied, so the blend adds colour times alpha.
	OutColor = Blend == 2 ? vec4(Color * Alpha, 1.0) : vec4(Color, Alpha);
}
