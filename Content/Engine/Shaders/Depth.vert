#version 330 core
// The shadow map's pass: positions only.
layout(location = 0) in vec3 InPosition;
layout(location = 4) in mat4 InModel;
uniform mat4 ViewProjection;
void main()
{
	gl_Position = ViewProjection * (InModel * vec4(InPosition, 1.0));
}
