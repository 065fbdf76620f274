// The select screen's scene drawn off-screen: each character stands inside the box its pad's
// preview projects to, where the screen's pad buttons are.

#include "Entry/UnitTests/FrontEndHallScene.h"

#include "GameFramework/MeshComponents.h"
#include "Render/GLContext.h"
#include "Render/SceneRenderer.h"

#include <gtest/gtest.h>

namespace
{
// Counts pixels whose red, green and blue differences add up to more than 12: 4+4+4 is ignored,
// 5+4+4 counts. Bounds are inclusive and clipped to A, so a box may reach off screen, but B must
// be at least as large as A.
int32 CountDifferent(const FRgbaImage& A, const FRgbaImage& B, int32 MinX, int32 MinY, int32 MaxX, int32 MaxY)
{
	int32 Count = 0;
	for (int32 Y = std::max(MinY, 0); Y <= std::min(MaxY, A.Height - 1); ++Y)
	{
		for (int32 X = std::max(MinX, 0); X <= std::min(MaxX, A.Width - 1); ++X)
		{
			const FColor P = A.GetPixel(X, Y), Q = B.GetPixel(X, Y);
			Count += std::abs(int32(P.R) - int32(Q.R)) + std::abs(int32(P.G) - int32(Q.G)) +
						std::abs(int32(P.B) - int32(Q.B)) >
					12
				? 1
				: 0;
		}
	}
	return Count;
}

TEST(FrontEndRender, TheSelectScreenShowsEachCharacterInsideItsPadsBox)
{
	std::unique_ptr<FGLContext> Context = FGLContext::CreateHeadless();
	if (!Context)
	{
		GTEST_SKIP() << "no headless OpenGL context here";
	}
	FSceneRenderer Renderer;
	ASSERT_TRUE(Renderer.Initialize());
	FFrontEndHallScene Hall;
	Hall.Controller->SetViewportSize(320, 240);
	FSceneView View;
	// One view serves all the renders and the world is not ticked between them, so the hidden
	// character is what changes.
	ASSERT_TRUE(FSceneRenderer::GetPlayerView(Hall.World, 320, 240, View));
	Renderer.RenderWorld(Hall.World, View);
	FRgbaImage WithCharacters;
	Renderer.ReadOutput(WithCharacters);

	int32 Pads = 0;
	for (int32 Pad = 0; Pad < 3; ++Pad)
	{
		AVormekCharacterPreview* Preview = Hall.Scene->GetPreviewForPad(Pad);
		// A skipped pad still fails the test through the final count of three.
		if (Preview == nullptr || Preview->IsHidden())
		{
			continue;
		}
		// The pad's box on screen, as the select screen's buttons take it.
		const FBox Bounds = Preview->GetComponentsBoundingBox(true);
		// Inverted limits let the first corner set both.
		FVector2D Min(1e9, 1e9), Max(-1e9, -1e9);
		for (int32 Corner = 0; Corner < 8; ++Corner)
		{
			// Each bit picks one axis: corner 5, binary 101, takes maximum X, minimum Y and
			// maximum Z.
			const FVector Point((Corner & 1) ? Bounds.Max.X : Bounds.Min.X, (Corner & 2) ? Bounds.Max.Y : Bounds.Min.Y,
				(Corner & 4) ? Bounds.Max.Z : Bounds.Min.Z);
			FVector2D Screen;
			ASSERT_TRUE(Hall.Controller->ProjectWorldLocationToScreen(Point, Screen));
			Min = FVector2D(std::min(Min.X, Screen.X), std::min(Min.Y, Screen.Y));
			Max = FVector2D(std::max(Max.X, Screen.X), std::max(Max.Y, Screen.Y));
		}
		Preview->SetActorHiddenInGame(true);
		FRgbaImage Without;
		Renderer.RenderWorld(Hall.World, View);
		Renderer.ReadOutput(Without);
		// Shown again so that the next pad's image lacks one character, not two.
		Preview->SetActorHiddenInGame(false);

		const int32 Inside =
			CountDifferent(WithCharacters, Without, int32(Min.X), int32(Min.Y), int32(Max.X), int32(Max.Y));
		const int32 Everywhere = CountDifferent(WithCharacters, Without, 0, 0, 319, 239);
		EXPECT_GT(Inside, 30) << "pad " << Pad;
		// At least nine tenths must fall inside: of 100 changed pixels, 90 pass and 89 fail.
		EXPECT_GE(Inside * 10, Everywhere * 9) << "pad " << Pad << ": the character lies inside its box";
		++Pads;
	}
	EXPECT_EQ(Pads, 3);
}
} // namespace
