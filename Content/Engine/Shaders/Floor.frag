#version 330 core
in vec2 UV;
in vec3 Light;
uniform sampler2D BaseTexture;
out vec4 OutColor;
void main()
{
	vec4 Texel = texture(BaseTexture, UV);
	OutColor = vec4(Texel.rgb * Light, Texel.a);
}
