#version 330 core
// The material's colour under the light the vertices gathered (times their colour), the sun's
// shadow per pixel (SHADOWED), then emissive colour, height fog and the view's exposure.
in vec2 UV;
in float VertexAlpha;
in vec3 OtherLight;
in float FogAmount;
#ifdef SHADOWED
in vec3 WorldPosition;
in vec3 SunLight;
#endif

uniform vec4 BaseColor;
uniform vec3 Emissive;
uniform int HasTexture;
uniform int Blend; // 0 opaque, 1 translucent, 2 additive
uniform sampler2D BaseTexture;

#ifdef SHADOWED
uniform int ShadowTaps;
uniform mat4 ShadowMatrix;
uniform sampler2DShadow ShadowMap;
uniform float ShadowTexel;
#endif

uniform vec3 FogColor;
uniform float Exposure;

out vec4 OutColor;

#ifdef SHADOWED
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
#endif

void main()
{
	vec4 Albedo = vec4(BaseColor.rgb, BaseColor.a * VertexAlpha);
	if (HasTexture != 0)
	{
		Albedo *= texture(BaseTexture, UV);
	}
	vec3 Light = OtherLight;
#ifdef SHADOWED
	Light += SunLight * Shadow();
#endif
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
