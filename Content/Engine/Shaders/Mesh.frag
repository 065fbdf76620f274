#version 330 core
// The light the vertices gathered (the material's colour, fog and exposure already in it) times
// the texture (TEXTURED), the sun's share under its shadow (SUN_SHADOW, SHADOW_TAPS taps), plus
// the emissive colour and the fog (ADDED). Nothing here discards or writes depth, so hidden
// fragments can be rejected before they are shaded.
#ifdef TEXTURED
in vec2 UV;
uniform sampler2D BaseTexture;
#endif
in vec3 Light;
#if BLEND != 0
in float Alpha;
#endif
#ifdef ADDED
in vec3 Added;
#endif
#ifdef SUN_SHADOW
in vec3 ShadowCoord;
in vec3 SunLight;
uniform sampler2DShadow ShadowMap;
uniform float ShadowTexel;
#endif

out vec4 OutColor;

#ifdef SUN_SHADOW
float Shadow()
{
	vec3 Coord = vec3(ShadowCoord.xy, ShadowCoord.z - 0.0015);
#if SHADOW_TAPS == 1
	float Lit = texture(ShadowMap, Coord);
#else
	float Lit = 0.0;
	for (int Y = -1; Y <= 1; ++Y)
	{
		for (int X = -1; X <= 1; ++X)
		{
			Lit += texture(ShadowMap, Coord + vec3(X, Y, 0.0) * ShadowTexel);
		}
	}
	Lit /= 9.0;
#endif
	// Beyond the far end of the map nothing is shadowed.
	return ShadowCoord.z >= 1.0 ? 1.0 : Lit;
}
#endif

void main()
{
	vec3 Color = Light;
#ifdef SUN_SHADOW
	Color += SunLight * Shadow();
#endif
#if BLEND != 0
	float Coverage = Alpha;
#endif
#ifdef TEXTURED
	vec4 Texel = texture(BaseTexture, UV);
	Color *= Texel.rgb;
#if BLEND != 0
	Coverage *= Texel.a;
#endif
#endif
#ifdef ADDED
	Color += Added;
#endif
#if BLEND == 0
	OutColor = vec4(Color, 1.0);
#elif BLEND == 1
	OutColor = vec4(Color, Coverage);
#else
	// Additive output is premultiplied, so the blend adds colour times alpha.
	OutColor = vec4(Color * Coverage, 1.0);
#endif
}
