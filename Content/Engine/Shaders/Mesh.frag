#version 330 core
// Forward shading: the directional lights (the first may cast a shadow), point lights, the sky
// light as ambient, emissive colour, exponential height fog and the view's exposure.
in vec3 WorldPosition;
in vec3 WorldNormal;
in vec2 UV;
in vec4 VertexColor;

uniform vec4 BaseColor;
uniform vec3 Emissive;
uniform int Unlit;
uniform int HasTexture;
uniform int HasNormals;
uniform int Blend; // 0 opaque, 1 translucent, 2 additive
uniform sampler2D BaseTexture;

uniform vec3 CameraPosition;
uniform int Channels;
uniform vec3 Ambient;
uniform int DirectionalCount;
uniform vec3 DirectionalToLight[4];
uniform vec3 DirectionalColor[4];
uniform int DirectionalChannels[4];
uniform int PointCount;
uniform vec4 PointPositionRadius[8];
uniform vec3 PointColor[8];
uniform int PointChannels[8];

uniform int ShadowTaps;
uniform mat4 ShadowMatrix;
uniform sampler2DShadow ShadowMap;
uniform float ShadowTexel;

uniform int FogOn;
uniform vec4 FogParams; // density per metre, height falloff per metre, height, start distance
uniform vec3 FogColor;
uniform float Exposure;

out vec4 OutColor;

float Shadow(vec3 Position)
{
	if (ShadowTaps == 0)
	{
		return 1.0;
	}
	vec4 Projected = ShadowMatrix * vec4(Position, 1.0);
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
	vec3 Color = Albedo.rgb;
	if (Unlit == 0)
	{
		vec3 ToCamera = CameraPosition - WorldPosition;
		// Meshes without normals shade flat; every face is lit from the side the camera sees.
		vec3 N = HasNormals != 0 ? normalize(WorldNormal) : normalize(cross(dFdx(WorldPosition), dFdy(WorldPosition)));
		if (dot(N, ToCamera) < 0.0)
		{
			N = -N;
		}
		vec3 Light = Ambient * (0.75 + 0.25 * N.z);
		for (int I = 0; I < DirectionalCount; ++I)
		{
			if ((DirectionalChannels[I] & Channels) != 0)
			{
				float Lit = max(dot(N, DirectionalToLight[I]), 0.0);
				Light += DirectionalColor[I] * Lit * (I == 0 ? Shadow(WorldPosition) : 1.0);
			}
		}
		for (int I = 0; I < PointCount; ++I)
		{
			if ((PointChannels[I] & Channels) != 0)
			{
				vec3 ToLight = PointPositionRadius[I].xyz - WorldPosition;
				float Distance = length(ToLight);
				float Falloff = clamp(1.0 - pow(Distance / PointPositionRadius[I].w, 2.0), 0.0, 1.0);
				Light += PointColor[I] * Falloff * Falloff * max(dot(N, ToLight / max(Distance, 0.001)), 0.0);
			}
		}
		Color *= Light;
	}
	Color += Emissive;
	if (FogOn != 0 && Blend != 2)
	{
		float Distance = max(length(CameraPosition - WorldPosition) - FogParams.w, 0.0) * 0.01;
		float Height = max((CameraPosition.z + WorldPosition.z) * 0.5 - FogParams.z, 0.0) * 0.01;
		float Amount = 1.0 - exp(-FogParams.x * Distance * exp(-FogParams.y * Height));
		Color = mix(Color, FogColor, clamp(Amount, 0.0, 1.0));
	}
	Color *= Exposure;
	float Alpha = Blend == 0 ? 1.0 : Albedo.a;
	// Additive output is premultiplied, so the blend adds colour times alpha.
	OutColor = Blend == 2 ? vec4(Color * Alpha, 1.0) : vec4(Color, Alpha);
}
