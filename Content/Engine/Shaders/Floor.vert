#version 330 core
// The floor that frames are measured against: positions as the lit pass makes them (skinned ones
// too), one directional light and the ambient per vertex, and the texture.
layout(location = 0) in vec3 InPosition;
layout(location = 1) in vec3 InNormal;
layout(location = 2) in vec2 InUV;
layout(location = 4) in mat4 InModel;
#ifdef SKINNED
layout(location = 8) in uvec4 InBones;
layout(location = 9) in vec4 InWeights;
uniform samplerBuffer BonePalette;
#endif
uniform mat4 ViewProjection;
uniform vec3 ToLight;
uniform vec3 LightColor;
uniform vec3 Ambient;
out vec2 UV;
out vec3 Light;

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
	gl_Position = ViewProjection * (Model * Local);
	UV = InUV;
	Light = Ambient + LightColor * max(dot(normalize(mat3(Model) * Normal), ToLight), 0.0);
}
