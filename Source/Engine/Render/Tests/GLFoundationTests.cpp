/*
 * Exercises the basic OpenGL wrappers without a window. One case draws a flat quad into an
 * off-screen target and checks pixels read back from it; the other makes shader builds fail and
 * checks what gets logged. The fixture creates a headless context before each case, and the GL
 * objects in the test bodies depend on it.
 */
#include "Core/LogCapture.h"
#include "Render/GLContext.h"
#include "Render/GLResources.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

namespace
{
const char* const FlatVertex = R"(#version 330 core
layout(location = 0) in vec2 Position;
void main() { gl_Position = vec4(Position, 0.0, 1.0); }
)";
const char* const FlatFragment = R"(#version 330 core
uniform vec4 Color;
out vec4 Out;
void main() { Out = Color; }
)";

// Every case needs a context; a machine without one (no EGL at all) skips rather than fails.
class GLFoundationTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Context = FGLContext::CreateHeadless();
		if (!Context)
		{
			// Skipping in SetUp also keeps the test body from running, so the cases can use
			// Context without a null check.
			GTEST_SKIP() << "no headless OpenGL context here";
		}
	}
	// Held by the fixture so that it outlives the GL objects, which are locals of the test bodies.
	std::unique_ptr<FGLContext> Context;
};

TEST_F(GLFoundationTest, DrawsIntoAnOffScreenTargetAndReadsItBack)
{
	FGLRenderTarget Target;
	ASSERT_TRUE(Target.Resize(64, 32));
	FGLShaderProgram Program;
	ASSERT_TRUE(Program.Build("Flat", FlatVertex, FlatFragment));

	// A quad over the right half only; the target's rows come back from the top.
	const float Quad[] = {0.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f, 1.0f, 0.0f, 1.0f};
	FGLVertexArray Array;
	Array.Bind();
	FGLBuffer Vertices(GL_ARRAY_BUFFER);
	Vertices.Upload(Quad, sizeof(Quad));
	Array.SetFloatAttribute(0, 2, 0, 0);

	Target.Bind();
	glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	Program.Use();
	// Linear 0.5 comes out near 188 once encoded to sRGB.
	Program.SetVector4(Program.GetUniform("Color"), 1.0f, 0.5f, 0.0f, 1.0f);
	glDrawArrays(GL_TRIANGLES, 0, 6);

	FRgbaImage Image;
	Target.ReadPixels(Image);
	ASSERT_EQ(Image.Width, 64);
	ASSERT_EQ(Image.Height, 32);
	// Column 8 of 64 lies at about -0.73 across, left of the quad, so it keeps the blue clear;
	// column 56 lies at about 0.77, inside it.
	const FColor Left = Image.GetPixel(8, 16);
	const FColor Right = Image.GetPixel(56, 4);
	EXPECT_LE(Left.R, 5);
	EXPECT_GE(Left.B, 250);
	EXPECT_GE(Right.R, 250);
	EXPECT_NEAR(Right.G, 188, 6);
	EXPECT_LE(Right.B, 5);
	EXPECT_FALSE(Context->GetRendererName().empty());
}

TEST_F(GLFoundationTest, ShaderErrorsAreLoggedWithTheirName)
{
	FScopedLogCapture Capture;
	FGLShaderProgram Broken;
	EXPECT_FALSE(Broken.Build("Broken", FlatVertex, "#version 330 core\nvoid main() { nonsense; }\n"));
	EXPECT_FALSE(Broken.IsValid());
	FGLShaderProgram Missing;
	EXPECT_FALSE(Missing.Load("NoSuchShader"));
	const std::vector<std::string> Lines = Capture.Messages();
	// One message per failure; stopping here on a mismatch keeps the indexing below in range.
	ASSERT_EQ(Lines.size(), 2u);
	EXPECT_NE(Lines[0].find("shader Broken.frag does not compile"), std::string::npos) << Lines[0];
	EXPECT_NE(Lines[1].find("shader NoSuchShader cannot be read"), std::string::npos) << Lines[1];
}

} // namespace
