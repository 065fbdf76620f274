// The renderer on the shipped Rovidez zone, off-screen: what the offline world's window shows.

#include "World/UnitTests/OfflineZoneScene.h"

#include "GameFramework/MeshComponents.h"
#include "Render/GLContext.h"
#include "Render/SceneRenderer.h"

#include <gtest/gtest.h>

namespace
{
bool IsClearColour(const FColor& Pixel, const FColor& Clear)
{
	return std::abs(int32(Pixel.R) - int32(Clear.R)) < 4 && std::abs(int32(Pixel.G) - int32(Clear.G)) < 4 &&
		std::abs(int32(Pixel.B) - int32(Clear.B)) < 4;
}

TEST(ZoneRender, ThePlazaFromTheQaCameraShowsGroundBelowAndTheCharacterInTheMiddle)
{
	std::unique_ptr<FGLContext> Context = FGLContext::CreateHeadless();
	if (!Context)
	{
		GTEST_SKIP() << "no headless OpenGL context here";
	}
	FSceneRenderer Renderer;
	ASSERT_TRUE(Renderer.Initialize());
	FOfflineZoneScene Scene("-VormekQaCamera=600,-20,0");
	ASSERT_NE(Scene.Player, nullptr);

	FSceneView View;
	ASSERT_TRUE(FSceneRenderer::GetPlayerView(Scene.World, 320, 180, View));
	// A clear colour nothing in the zone has, to tell "nothing drawn" apart.
	View.ClearColor = FLinearColor(1.0f, 0.0f, 1.0f, 1.0f);
	Renderer.RenderWorld(Scene.World, View);
	FRgbaImage Frame;
	Renderer.ReadOutput(Frame);
	const FColor Clear(255, 0, 255, 255);
	int32 Ground = 0, Total = 0;
	for (int32 Y = Frame.Height / 2; Y < Frame.Height; Y += 2)
	{
		for (int32 X = 0; X < Frame.Width; X += 2)
		{
			Ground += IsClearColour(Frame.GetPixel(X, Y), Clear) ? 0 : 1;
			++Total;
		}
	}
	EXPECT_EQ(Ground, Total) << "the lower half is all terrain, objects and sky";
	EXPECT_GT(Renderer.GetStats().Instances, 10);

	// The boom keeps the character in the middle column, a little below the centre (the camera
	// rides above it): its mesh's middle projects there, and hiding it changes that pixel.
	const FMatrix44f ViewProjection = FMatrix44f::Perspective(View.FieldOfView, 320.0f / 180.0f, 10.0f, 500000.0f) *
		FMatrix44f::LookFrom(View.Location, View.Rotation);
	const FVector Ndc = ViewProjection.TransformPosition(Scene.Player->GetMesh()->GetComponentBounds().GetCenter());
	const int32 X = int32((Ndc.X * 0.5 + 0.5) * Frame.Width);
	const int32 Y = int32((0.5 - Ndc.Y * 0.5) * Frame.Height);
	EXPECT_NEAR(X, Frame.Width / 2, 2);
	EXPECT_GT(Y, Frame.Height / 2);
	EXPECT_LT(Y, Frame.Height * 7 / 8);
	const FColor WithCharacter = Frame.GetPixel(X, Y);
	Scene.Player->GetMesh()->SetVisibility(false);
	Renderer.RenderWorld(Scene.World, View);
	Renderer.ReadOutput(Frame);
	const FColor Without = Frame.GetPixel(X, Y);
	EXPECT_GT(std::abs(int32(WithCharacter.R) - int32(Without.R)) +
			std::abs(int32(WithCharacter.G) - int32(Without.G)) + std::abs(int32(WithCharacter.B) - int32(Without.B)),
		20);
	EXPECT_GT(Scene.Player->GetMesh()->LastRenderTime, -1.0f);
}
} // namespace
