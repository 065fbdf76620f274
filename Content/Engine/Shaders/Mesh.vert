#version 330 core
// Meshes of the 3D view: one model matrix per instance; skinned meshes blend up to four bones.
// Lighting is worked out per vertex (a software rasteriser shades millions of pixels a frame, and
// meshes have far fewer vertices), already times the vertex colour: with SHADOWED the sun's share
// apart, so that its shadow can still fall per pixel, and the rest (sky light, other directional
// lights, point lights) together. Every output is interpolated for every triangle, so a frame
// without a shadow map passes no more than it needs.
layout(location = 0) in vec3 InPosition;
layout(location = 1) in vec3 InNormal;
layout(location = 2) in vec2 InUV;
layout(location = 3) in vec4 InColor;
layout(location = 4) in mat4 InModel;
#ifdef SKINNED
layout(location = 8) in uvec4 InBones;
layout(location = 9) in vec4 InWeights;
// Rows of each bone's 3x4 matrix, three texels a bone. An instance's first bone rides in its
// model matrix's bottom-left element, which an affine matrix leaves 0.
uniform samplerBuffer BonePalette;
#endif

uniform mat4 ViewProjection;
uniform float UVScale;
uniform vec3 CameraPosition;
uniform int Unlit;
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
uniform int FogOn;
uniform vec4 FogParams; // density per metre, height falloff per metre, height, start distance

out vec2 UV;
out float VertexAlpha;
out vec3 OtherLight;
out float FogAmount;
#ifdef SHADOWED
out vec3 WorldPosition;
out vec3 SunLight;
#endif

#ifdef SKINNED
mat4 BoneMatrix(int BoneBase, uint Bone)
{
	int Base = (BoneBase + int(Bone)) * 3;
	return transpose(mat4(texelFetch(BonePalette, Base), texelFetch(BonePalette, Base + 1),
		texelFetch(BonePalette, Base + 2), vec4(0.0, 0.0, 0.0, 1.0)));
}
#endif

void main()
{
	vec4 Local = vec4(InPosition, 1.0);
	vec3 Normal = InNormal;
	mat4 Model = InModel;
#ifdef SKINNED
	int BoneBase = int(Model[0][3] + 0.5);
	Model[0][3] = 0.0;
	mat4 Skin = BoneMatrix(BoneBase, InBones.x) * InWeights.x + BoneMatrix(BoneBase, InBones.y) * InWeights.y +
		BoneMatrix(BoneBase, InBones.z) * InWeights.z + BoneMatrix(BoneBase, InBones.w) * InWeights.w;
	Local = Skin * Local;
	Normal = mat3(Skin) * Normal;
#endif
	vec4 World = Model * Local;
	UV = InUV * UVScale;
	VertexAlpha = InColor.a;
	gl_Position = ViewProjection * World;

	vec3 ToCamera = CameraPosition - World.xyz;
	vec3 Sun = vec3(0.0);
	OtherLight = vec3(1.0);
	if (Unlit == 0)
	{
		// Faces are lit from the side the camera sees.
		vec3 N = normalize(mat3(Model) * Normal);
		if (dot(N, ToCamera) < 0.0)
		{
			N = -N;
		}
		OtherLight = Ambient * (0.75 + 0.25 * N.z);
		for (int I = 0; I < DirectionalCount; ++I)
		{
			if ((DirectionalChannels[I] & Channels) != 0)
			{
				vec3 Lit = DirectionalColor[I] * max(dot(N, DirectionalToLight[I]), 0.0);
				if (I == 0)
				{
					Sun = Lit;
				}
				else
				{
					OtherLight += Lit;
				}
			}
		}
		for (int I = 0; I < PointCount; ++I)
		{
			if ((PointChannels[I] & Channels) != 0)
			{
				vec3 ToLight = PointPositionRadius[I].xyz - World.xyz;
				float Distance = length(ToLight);
				float Falloff = clamp(1.0 - pow(Distance / PointPositionRadius[I].w, 2.0), 0.0, 1.0);
				OtherLight += PointColor[I] * Falloff * Falloff * max(dot(N, ToLight / max(Distance, 0.001)), 0.0);
			}
		}
	}
#ifdef SHADOWED
	WorldPosition = World.xyz;
	SunLight = Sun * InColor.rgb;
#else
	OtherLight += Sun;
#endif
	OtherLight *= InColor.rgb;
	FogAmount = 0.0;
	if (FogOn != 0)
	{
		float Distance = max(length(ToCamera) - FogParams.w, 0.0) * 0.01;
		float Height = max((CameraPosition.z + World.z) * 0.5 - FogParams.z, 0.0) * 0.01;
		FogAmount = clamp(1.0 - exp(-FogParams.x * Distance * exp(-FogParams.y * Height)), 0.0, 1.0);
	}
}
