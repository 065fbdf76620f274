#version 330 core
// One triangle over the whole target; UV 0,0 is the image's top-left.
out vec2 UV;
void main()
{
	vec2 Corner = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
	UV = vec2(Corner.x, 1.0 - Corner.y);
	gl_Position = vec4(Corner * 2.0 - 1.0, 0.0, 1.0);
}
