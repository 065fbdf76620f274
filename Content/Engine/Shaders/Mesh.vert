#version 330 core
// Meshes of the 3D view: one model matrix per instance; skinned meshes blend BONES bones (1 or 4).
// Lighting is worked out per vertex (a software rasteriser shades millions of pixels a frame, and
// meshes have far fewer vertices), and so are the material's colour, the fog and the exposure, so
// that a pixel only takes its texture and adds: Light times the texel, plus Added (emissive
// colour and fog). With SUN_SHADOW the first directional light's share stays apart, so that its
// shadow can still fall per pixel.
//
// Each program is built for what its batch needs: its number of directional and point lights
// (DIRECTIONAL_LIGHTS, POINT_LIGHTS), UNLIT, FOG, ADDED, TEXTURED and BLEND (0 opaque,
// 1 translucent, 2 additive). A software rasteriser runs both sides of a branch and every loop's
// body at least once, so what a batch does not need is left out of its program, not skipped.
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
uniform vec4 BaseColor;
uniform float Exposure;
#ifdef TEXTURED
uniform float UVScale;
#endif
#ifndef UNLIT
uniform vec3 CameraPosition;
uniform vec3 Ambient;
#endif
#if DIRECTIONAL_LIGHTS > 0
uniform vec3 DirectionalToLight[DIRECTIONAL_LIGHTS];
uniform vec3 DirectionalColor[DIRECTIONAL_LIGHTS];
#endif
#if POINT_LIGHTS > 0
uniform vec4 PointPositionRadius[POINT_LIGHTS];
uniform vec3 PointColor[POINT_LIGHTS];
#endif
#ifdef ADDED
uniform vec3 Emissive;
#endif
#ifdef FOG
#ifdef UNLIT
uniform vec3 CameraPosition;
#endif
uniform vec3 FogColor;
uniform vec4 FogParams; // density per metre, height falloff per metre, height, start distance
#endif
#ifdef SUN_SHADOW
uniform mat4 ShadowMatrix;
#endif

#ifdef TEXTURED
out vec2 UV;
#endif
out vec3 Light;
#if BLEND != 0
out float Alpha;
#endif
#ifdef ADDED
out vec3 Added;
#endif
#ifdef SUN_SHADOW
out vec3 ShadowCoord;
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
#if BONES == 1
	// Every vertex of the mesh follows one bone with its whole weight.
	mat4 Skin = BoneMatrix(BoneBase, InBones.x);
#else
	mat4 Skin = BoneMatrix(BoneBase, InBones.x) * InWeights.x + BoneMatrix(BoneBase, InBones.y) * InWeights.y +
		BoneMatrix(BoneBase, InBones.z) * InWeights.z + BoneMatrix(BoneBase, InBones.w) * InWeights.w;
#endif
	Local = Skin * Local;
	Normal = mat3(Skin) * Normal;
#endif
	vec4 World = Model * Local;
#ifdef TEXTURED
	UV = InUV * UVScale;
#endif
	gl_Position = ViewProjection * World;

	vec3 Lit = vec3(1.0);
#ifdef SUN_SHADOW
	vec3 Sun = vec3(0.0);
#endif
#ifndef UNLIT
	// Faces are lit from the side the camera sees.
	vec3 N = normalize(mat3(Model) * Normal);
	if (dot(N, CameraPosition - World.xyz) < 0.0)
	{
		N = -N;
	}
	Lit = Ambient * (0.75 + 0.25 * N.z);
#if DIRECTIONAL_LIGHTS > 0
#ifdef SUN_SHADOW
	Sun = DirectionalColor[0] * max(dot(N, DirectionalToLight[0]), 0.0);
	for (int I = 1; I < DIRECTIONAL_LIGHTS; ++I)
#else
	for (int I = 0; I < DIRECTIONAL_LIGHTS; ++I)
#endif
	{
		Lit += DirectionalColor[I] * max(dot(N, DirectionalToLight[I]), 0.0);
	}
#endif
#if POINT_LIGHTS > 0
	for (int I = 0; I < POINT_LIGHTS; ++I)
	{
		vec3 ToLight = PointPositionRadius[I].xyz - World.xyz;
		float Distance = length(ToLight);
		float Falloff = clamp(1.0 - pow(Distance / PointPositionRadius[I].w, 2.0), 0.0, 1.0);
		Lit += PointColor[I] * Falloff * Falloff * max(dot(N, ToLight / max(Distance, 0.001)), 0.0);
	}
#endif
#endif

	// What the pixel keeps of its colour after the fog, at the view's exposure.
	float Keep = Exposure;
#ifdef FOG
	float Distance = max(length(CameraPosition - World.xyz) - FogParams.w, 0.0) * 0.01;
	float Height = max((CameraPosition.z + World.z) * 0.5 - FogParams.z, 0.0) * 0.01;
	float FogAmount = clamp(1.0 - exp(-FogParams.x * Distance * exp(-FogParams.y * Height)), 0.0, 1.0);
	Keep *= 1.0 - FogAmount;
#endif
	vec3 Tint = BaseColor.rgb * InColor.rgb * Keep;
	Light = Lit * Tint;
#if BLEND != 0
	Alpha = BaseColor.a * InColor.a;
#endif
#ifdef ADDED
	Added = Emissive * Keep;
#ifdef FOG
	Added += FogColor * (FogAmount * Exposure);
#endif
#endif
#ifdef SUN_SHADOW
	SunLight = Sun * Tint;
	// The shadow map's projection is affine, so its coordinate may be interpolated.
	vec4 Projected = ShadowMatrix * World;
	ShadowCoord = Projected.xyz / Projected.w * 0.5 + 0.5;
#endif
}
