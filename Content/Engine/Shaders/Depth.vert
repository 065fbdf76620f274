#version 330 core
// The shadow map's pass: positions only (skinned ones as the lit pass skins them).
layout(location = 0) in vec3 InPosition;
layout(location = 4) in mat4 InModel;
#ifdef SKINNED
layout(location = 8) in uvec4 InBones;
layout(location = 9) in vec4 InWeights;
uniform samplerBuffer BonePalette;
#endif
uniform mat4 ViewProjection;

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
	mat4 Model = InModel;
#ifdef SKINNED
	int BoneBase = int(Model[0][3] + 0.5);
	Model[0][3] = 0.0;
	Local = (BoneMatrix(BoneBase, InBones.x) * InWeights.x + BoneMatrix(BoneBase, InBones.y) * InWeights.y +
				BoneMatrix(BoneBase, InBones.z) * InWeights.z + BoneMatrix(BoneBase, InBones.w) * InWeights.w) *
		Local;
#endif
	gl_Position = ViewProjection * (Model * Local);
}
