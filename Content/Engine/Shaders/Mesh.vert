#version 330 core
// Meshes of the 3D view: one model matrix per instance; skinned meshes blend up to four bones.
layout(location = 0) in vec3 InPosition;
layout(location = 1) in vec3 InNormal;
layout(location = 2) in vec2 InUV;
layout(location = 3) in vec4 InColor;
layout(location = 4) in mat4 InModel;
#ifdef SKINNED
layout(location = 8) in uvec4 InBones;
layout(location = 9) in vec4 InWeights;
// Column-major 3x4 matrices, three texels each.
uniform samplerBuffer BonePalette;
uniform int BoneBase;
#endif

uniform mat4 ViewProjection;

out vec3 WorldPosition;
out vec3 WorldNormal;
out vec2 UV;
out vec4 VertexColor;

#ifdef SKINNED
mat4 BoneMatrix(uint Bone)
{
	int Base = (BoneBase + int(Bone)) * 3;
	vec4 A = texelFetch(BonePalette, Base);
	vec4 B = texelFetch(BonePalette, Base + 1);
	vec4 C = texelFetch(BonePalette, Base + 2);
	return transpose(mat4(A, B, C, vec4(0.0, 0.0, 0.0, 1.0)));
}
#endif

void main()
{
	vec4 Local = vec4(InPosition, 1.0);
	vec3 Normal = InNormal;
#ifdef SKINNED
	mat4 Skin = BoneMatrix(InBones.x) * InWeights.x + BoneMatrix(InBones.y) * InWeights.y +
		BoneMatrix(InBones.z) * InWeights.z + BoneMatrix(InBones.w) * InWeights.w;
	Local = Skin * Local;
	Normal = mat3(Skin) * Normal;
#endif
	vec4 World = InModel * Local;
	WorldPosition = World.xyz;
	WorldNormal = mat3(InModel) * Normal;
	UV = InUV;
	VertexColor = InColor;
	gl_Position = ViewProjection * World;
}
