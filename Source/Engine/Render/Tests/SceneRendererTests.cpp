#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Canvas/SoftwareCanvas.h"
#include "Core/LogCapture.h"
#include "GameFramework/Actor.h"
#include "GameFramework/LightComponents.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/Scalability.h"
#include "GameFramework/World.h"
#include "Render/GLCanvas.h"
#include "Render/GLContext.h"
#include "Render/GLResources.h"
#include "Render/SceneRenderer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Counts the C++ allocations made while counting is on (the graphics driver's own are not).
std::atomic<bool> GCountAllocations{false};
std::atomic<int64> GAllocations{0};
} // namespace

// The sanitizer's own allocator must stay in charge of a sanitized build.
#ifndef __SANITIZE_ADDRESS__
// GCC takes the replacement pair below for a mismatch once it inlines them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t Size)
{
	if (GCountAllocations.load(std::memory_order_relaxed))
	{
		GAllocations.fetch_add(1, std::memory_order_relaxed);
	}
	if (void* Memory = std::malloc(Size == 0 ? 1 : Size))
	{
		return Memory;
	}
	throw std::bad_alloc();
}

void operator delete(void* Memory) noexcept
{
	std::free(Memory);
}

void operator delete(void* Memory, std::size_t) noexcept
{
	std::free(Memory);
}
#pragma GCC diagnostic pop
#endif

namespace
{
class ARenderTestActor : public AActor
{
	DECLARE_CLASS(ARenderTestActor, AActor)

public:
	ARenderTestActor() { RootComponent = CreateDefaultSubobject<USceneComponent>(FName("Root")); }
};

float Brightness(const FColor& Color)
{
	return float(Color.R) + float(Color.G) + float(Color.B);
}

// A headless context, a renderer and an empty world seen from the origin along +X.
class SceneRendererTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		Context = FGLContext::CreateHeadless();
		if (!Context)
		{
			GTEST_SKIP() << "no headless OpenGL context here";
		}
		Renderer = std::make_unique<FSceneRenderer>();
		ASSERT_TRUE(Renderer->Initialize());
		World = UWorld::CreateWorld(EWorldType::Game, false);
		Holder = World->SpawnActor<ARenderTestActor>();
		View.Width = 128;
		View.Height = 128;
		View.FieldOfView = 90.0f;
		View.ClearColor = FLinearColor(0.0f, 0.0f, 0.0f, 1.0f);
		Scalability::SetQualityLevels(Scalability::FQualityLevels());
	}
	void TearDown() override
	{
		if (World)
		{
			World->DestroyWorld(false);
		}
		Scalability::SetQualityLevels(Scalability::FQualityLevels());
	}

	UStaticMeshComponent* AddMesh(UStaticMesh* Mesh, const FTransform& Where, UMaterialInterface* Material = nullptr)
	{
		UStaticMeshComponent* Component = NewObject<UStaticMeshComponent>(Holder);
		Component->SetupAttachment(Holder->GetRootComponent());
		Component->SetStaticMesh(Mesh);
		Component->SetWorldTransform(Where);
		if (Material)
		{
			Component->SetMaterial(0, Material);
		}
		Component->RegisterComponent();
		return Component;
	}
	UStaticMesh* Cube() const { return LoadObject<UStaticMesh>(nullptr, "/Engine/BasicShapes/Cube.Cube"); }
	UMaterial* MakeMaterial(const FLinearColor& Color, float Additive = 0.0f, float Opacity = 1.0f)
	{
		UMaterial* Material = NewObject<UMaterial>(World);
		Material->VectorParameters[FName("BaseColor")] = Color;
		if (Additive > 0.0f)
		{
			Material->ScalarParameters[FName("Additive")] = Additive;
		}
		if (Opacity < 1.0f)
		{
			Material->ScalarParameters[FName("Opacity")] = Opacity;
		}
		return Material;
	}
	void AddLights(const FVector& ToLight, bool bShadows = false)
	{
		UDirectionalLightComponent* Sun = NewObject<UDirectionalLightComponent>(Holder);
		Sun->SetupAttachment(Holder->GetRootComponent());
		Sun->SetWorldRotation((-ToLight).Rotation());
		Sun->SetIntensity(2.5f);
		Sun->SetCastShadows(bShadows);
		Sun->RegisterComponent();
		USkyLightComponent* Sky = NewObject<USkyLightComponent>(Holder);
		Sky->SetupAttachment(Holder->GetRootComponent());
		Sky->SetIntensity(0.5f);
		Sky->RegisterComponent();
	}
	const FRgbaImage& Draw()
	{
		Renderer->RenderWorld(World, View);
		Renderer->ReadOutput(Image);
		return Image;
	}

	std::unique_ptr<FGLContext> Context;
	std::unique_ptr<FSceneRenderer> Renderer;
	UWorld* World = nullptr;
	AActor* Holder = nullptr;
	FSceneView View;
	FRgbaImage Image;
};

// The pixels that differ from the clear colour.
struct FCoverage
{
	int32 MinX = 1 << 20, MinY = 1 << 20, MaxX = -1, MaxY = -1;
	explicit FCoverage(const FRgbaImage& Image)
	{
		for (int32 Y = 0; Y < Image.Height; ++Y)
		{
			for (int32 X = 0; X < Image.Width; ++X)
			{
				if (Brightness(Image.GetPixel(X, Y)) > 6.0f)
				{
					MinX = std::min(MinX, X);
					MaxX = std::max(MaxX, X);
					MinY = std::min(MinY, Y);
					MaxY = std::max(MaxY, Y);
				}
			}
		}
	}
};

TEST_F(SceneRendererTest, ACubeCoversItsProjectedRectangleAndItsLitFaceIsBrighter)
{
	// Turned by 45 degrees, the cube shows two faces: the left one faces the light.
	AddMesh(Cube(), FTransform(FRotator(0.0, 45.0, 0.0), FVector(500.0, 0.0, 0.0)),
		MakeMaterial(FLinearColor(0.8f, 0.8f, 0.8f, 1.0f)));
	AddLights(FVector(-0.5, -1.0, 0.3).GetSafeNormal());
	const FRgbaImage& Frame = Draw();

	// Corners at +-70.7 across 500 ahead span 64 +- 9 pixels; the top edge at 429 ahead 64 +- 7.5.
	const FCoverage Covered(Frame);
	EXPECT_NEAR(Covered.MinX, 55, 2);
	EXPECT_NEAR(Covered.MaxX, 72, 2);
	EXPECT_NEAR(Covered.MinY, 56, 2);
	EXPECT_NEAR(Covered.MaxY, 71, 2);
	EXPECT_LT(Brightness(Frame.GetPixel(10, 10)), 3.0f);
	const float Lit = Brightness(Frame.GetPixel(59, 64));
	const float Shadowed = Brightness(Frame.GetPixel(69, 64));
	EXPECT_GT(Lit, Shadowed + 150.0f) << Lit << " " << Shadowed;
	EXPECT_GT(Shadowed, 20.0f) << "the sky light reaches the shadowed face";
}

TEST_F(SceneRendererTest, TheHudCanvasLiesOverTheViewAsIfDrawnOnIt)
{
	// A grey view under translucent, additive and opaque HUD items drawn by the GPU canvas over a
	// transparent clear: each pixel as the software canvas draws the same items over that grey.
	const FLinearColor Grey(0.2f, 0.2f, 0.2f, 1.0f);
	View.ClearColor = Grey;
	auto DrawItems = [](ICanvasBackEnd& Canvas)
	{
		FCanvasTileItem Translucent;
		Translucent.Position = FVector2D(0.0, 0.0);
		Translucent.Size = FVector2D(64.0, 64.0);
		Translucent.Color = FLinearColor(1.0f, 1.0f, 1.0f, 0.5f);
		Canvas.DrawTile(Translucent);
		FCanvasTileItem Dark = Translucent;
		Dark.Position = FVector2D(64.0, 0.0);
		Dark.Color = FLinearColor(0.0f, 0.0f, 0.0f, 0.6f);
		Canvas.DrawTile(Dark);
		FCanvasTileItem Glow = Translucent;
		Glow.Position = FVector2D(0.0, 64.0);
		Glow.Color = FLinearColor(0.6f, 0.3f, 0.0f, 1.0f);
		Glow.BlendMode = SE_BLEND_Additive;
		Canvas.DrawTile(Glow);
		FCanvasTileItem Solid = Translucent;
		Solid.Position = FVector2D(64.0, 64.0);
		Solid.Size = FVector2D(32.0, 32.0);
		Solid.Color = FLinearColor(0.1f, 0.2f, 0.9f, 1.0f);
		Solid.BlendMode = SE_BLEND_Opaque;
		Canvas.DrawTile(Solid);
	};
	FGLCanvasRenderer Hud;
	ASSERT_TRUE(Hud.Initialize());
	Hud.BeginFrame(View.Width, View.Height, FLinearColor(0.0f, 0.0f, 0.0f, 0.0f));
	DrawItems(Hud);
	Hud.EndFrame();
	Renderer->RenderWorld(World, View, Hud.GetTarget().GetColorTexture());
	Renderer->ReadOutput(Image);
	FSoftwareCanvasRenderer Software;
	Software.BeginFrame(View.Width, View.Height, Grey);
	DrawItems(Software);
	Software.EndFrame();
	const FRgbaImage& Expected = Software.GetImage();
	int32 Off = 0;
	for (int32 Y = 0; Y < View.Height; ++Y)
	{
		for (int32 X = 0; X < View.Width; ++X)
		{
			const FColor A = Image.GetPixel(X, Y);
			const FColor B = Expected.GetPixel(X, Y);
			Off += std::abs(A.R - B.R) > 2 || std::abs(A.G - B.G) > 2 || std::abs(A.B - B.B) > 2 ? 1 : 0;
		}
	}
	EXPECT_EQ(Off, 0) << "translucent at 10,10: " << int32(Image.GetPixel(10, 10).R) << " against "
					  << int32(Expected.GetPixel(10, 10).R);
	// A half-white veil over the grey is lighter than the grey, not darker.
	EXPECT_GT(Image.GetPixel(10, 10).R, 170);
}

TEST_F(SceneRendererTest, AdditiveEffectsBrightenAndTranslucentOnesTintWhatIsBehind)
{
	AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(800.0, 0.0, 0.0), FVector(4.0, 4.0, 4.0)),
		MakeMaterial(FLinearColor(0.3f, 0.3f, 0.3f, 1.0f)));
	AddLights(FVector(-1.0, 0.0, 0.0));
	const FColor Before = Draw().GetPixel(64, 64);

	// A thin plate between the camera and the wall, drawn additively, then half see-through red.
	UStaticMeshComponent* Plate =
		AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(300.0, 0.0, 0.0), FVector(0.05, 1.0, 1.0)),
			MakeMaterial(FLinearColor(0.0f, 0.4f, 0.0f, 1.0f), 1.0f));
	const FColor Added = Draw().GetPixel(64, 64);
	EXPECT_GT(int32(Added.G), int32(Before.G) + 40);
	EXPECT_GE(int32(Added.R) + 2, int32(Before.R));
	EXPECT_LE(Renderer->GetStats().DrawCalls, 4);

	Plate->SetMaterial(0, MakeMaterial(FLinearColor(1.0f, 0.0f, 0.0f, 1.0f), 0.0f, 0.5f));
	const FColor Tinted = Draw().GetPixel(64, 64);
	EXPECT_GT(int32(Tinted.R), int32(Before.R) + 40);
	EXPECT_LT(int32(Tinted.G), int32(Before.G));
}

TEST_F(SceneRendererTest, PresetsChangeTheDrawnSizeAndTheShadow)
{
	// A floor under a block, lit from straight above: the block's shadow lands under it.
	UMaterial* Grey = MakeMaterial(FLinearColor(0.7f, 0.7f, 0.7f, 1.0f));
	UStaticMeshComponent* Floor =
		AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(600.0, 0.0, -150.0), FVector(20.0, 20.0, 0.1)), Grey);
	UStaticMeshComponent* Block =
		AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(600.0, 0.0, 50.0), FVector(1.5, 6.0, 0.2)), Grey);
	AddLights(FVector(0.0, 0.0, 1.0), true);
	View.Location = FVector(0.0, 0.0, 200.0);
	View.Rotation = FRotator(-30.0, 0.0, 0.0);

	Scalability::FQualityLevels Epic;
	Scalability::SetQualityLevels(Epic);
	Draw();
	EXPECT_EQ(Renderer->GetStats().SceneWidth, 128);
	EXPECT_TRUE(Renderer->GetStats().bShadowMap);
	// The floor under the block and beside it, found by projecting both points.
	const auto PixelOf = [&](const FVector& Point)
	{
		const FMatrix44f ViewProjection =
			FMatrix44f::Perspective(90.0f, 1.0f, 10.0f, 500000.0f) * FMatrix44f::LookFrom(View.Location, View.Rotation);
		const FVector Ndc = ViewProjection.TransformPosition(Point);
		return Image.GetPixel(int32((Ndc.X * 0.5 + 0.5) * 128.0), int32((0.5 - Ndc.Y * 0.5) * 128.0));
	};
	const FVector Under(600.0, 0.0, -145.0);
	const FVector Beside(600.0, 500.0, -145.0);
	const float ShadowedFloor = Brightness(PixelOf(Under));
	EXPECT_LT(ShadowedFloor + 100.0f, Brightness(PixelOf(Beside)));

	Scalability::FQualityLevels Low;
	Low.ResolutionQuality = 66.662f;
	Low.ShadowQuality = 0;
	Scalability::SetQualityLevels(Low);
	Draw();
	EXPECT_EQ(Renderer->GetStats().SceneWidth, 85);
	EXPECT_EQ(Image.Width, 128);
	EXPECT_FALSE(Renderer->GetStats().bShadowMap);
	EXPECT_GT(Brightness(PixelOf(Under)), ShadowedFloor + 100.0f);

	// With shadows on but nothing casting one, no map is drawn and the floor under the block is
	// lit as without shadows.
	const float Unshadowed = Brightness(PixelOf(Under));
	Block->SetCastShadow(false);
	Floor->SetCastShadow(false);
	Scalability::SetQualityLevels(Epic);
	Draw();
	EXPECT_FALSE(Renderer->GetStats().bShadowMap);
	EXPECT_NEAR(Brightness(PixelOf(Under)), Unshadowed, 3.0f);
}

TEST_F(SceneRendererTest, ManyCopiesOfAMeshDrawInOneCallAndBrokenMeshesShowAPlaceholderOnce)
{
	UMaterial* Grey = MakeMaterial(FLinearColor(0.7f, 0.7f, 0.7f, 1.0f));
	for (int32 Row = 0; Row < 20; ++Row)
	{
		for (int32 Column = 0; Column < 25; ++Column)
		{
			AddMesh(Cube(),
				FTransform(FRotator::ZeroRotator, FVector(3000.0, Column * 150.0 - 1800.0, Row * 150.0 - 1400.0)),
				Grey);
		}
	}
	AddLights(FVector(-1.0, 0.0, 0.5).GetSafeNormal());
	Draw();
	EXPECT_EQ(Renderer->GetStats().Instances, 500);
	EXPECT_EQ(Renderer->GetStats().DrawCalls, 2) << "one batch and the scaling pass";

	// Behind the camera nothing is drawn.
	View.Rotation = FRotator(0.0, 180.0, 0.0);
	Draw();
	EXPECT_EQ(Renderer->GetStats().Instances, 0);
	EXPECT_EQ(Renderer->GetStats().Culled, 500);

	// A mesh whose geometry is missing draws a magenta-and-black box, and says so once.
	UStaticMesh* Broken = NewObject<UStaticMesh>(World, UStaticMesh::StaticClass(), FName("SM_Broken"));
	Broken->Bounds = FBox(FVector(-50.0), FVector(50.0));
	AddMesh(Broken, FTransform(FRotator::ZeroRotator, FVector(-400.0, 0.0, 0.0), FVector(2.0)), Grey);
	FScopedLogCapture Capture(ELogVerbosity::Warning);
	Draw();
	Draw();
	ASSERT_EQ(Capture.Messages().size(), 1u);
	EXPECT_NE(Capture.Messages()[0].find("SM_Broken"), std::string::npos);
	int32 Magenta = 0;
	for (int32 Y = 40; Y < 88; ++Y)
	{
		for (int32 X = 40; X < 88; ++X)
		{
			const FColor Pixel = Image.GetPixel(X, Y);
			Magenta += Pixel.R > 120 && Pixel.B > 120 && Pixel.G < 60 ? 1 : 0;
		}
	}
	EXPECT_GT(Magenta, 100);
}

TEST_F(SceneRendererTest, TheFloorFrameDrawsWhatTheFrameDrawsAndTheCountsSeeItsFragments)
{
	// A cube straight ahead and a larger one behind it, in materials of their own (two batches,
	// the near one first), without the edge filter, which would spread the edges.
	Scalability::FQualityLevels Levels;
	Levels.AntiAliasingQuality = 0;
	Scalability::SetQualityLevels(Levels);
	AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(500.0, 0.0, 0.0)),
		MakeMaterial(FLinearColor(0.7f, 0.7f, 0.7f, 1.0f)));
	AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(900.0, 0.0, 0.0), FVector(1.5)),
		MakeMaterial(FLinearColor(0.5f, 0.5f, 0.5f, 1.0f)));
	AddLights(FVector(-1.0, 0.3, 0.5).GetSafeNormal());
	Draw();
	EXPECT_EQ(Renderer->GetStats().FragmentsPassed, -1) << "nothing is counted unless asked";

	Renderer->SetCountFragments(true);
	Draw();
	const FRenderStats Frame = Renderer->GetStats();
	int32 Covered = 0;
	for (int32 Y = 0; Y < Image.Height; ++Y)
	{
		for (int32 X = 0; X < Image.Width; ++X)
		{
			Covered += Brightness(Image.GetPixel(X, Y)) > 6.0f ? 1 : 0;
		}
	}
	// The far cube's fragments behind the near one fail the depth test: what passes is what shows.
	EXPECT_GT(Covered, 150);
	EXPECT_NEAR(double(Frame.FragmentsPassed), double(Covered), 8.0);
	if (Frame.FragmentsShaded >= 0)
	{
		EXPECT_GT(Frame.FragmentsShaded, Frame.FragmentsPassed) << "the hidden part is shaded too";
	}

	Renderer->RenderFloor(World, View);
	const FRenderStats& Floor = Renderer->GetStats();
	EXPECT_EQ(Floor.DrawCalls, Frame.DrawCalls);
	EXPECT_EQ(Floor.Instances, Frame.Instances);
	EXPECT_EQ(Floor.Triangles, Frame.Triangles);
	EXPECT_EQ(Floor.FragmentsPassed, Frame.FragmentsPassed);
}

TEST_F(SceneRendererTest, PointLightsAndLightingChannelsLightOnlyWhatTheyReach)
{
	AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(500.0, -150.0, 0.0)),
		MakeMaterial(FLinearColor(0.5f, 0.5f, 0.5f, 1.0f)));
	AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(500.0, 150.0, 0.0)),
		MakeMaterial(FLinearColor(0.5f, 0.5f, 0.6f, 1.0f)));
	AddLights(FVector(-1.0, 0.0, 0.2).GetSafeNormal());
	Draw();
	const FColor Left = Image.GetPixel(45, 64), Right = Image.GetPixel(83, 64);

	// A point light just in front of the left cube reaches it and not the right one.
	UPointLightComponent* Lamp = NewObject<UPointLightComponent>(Holder);
	Lamp->SetupAttachment(Holder->GetRootComponent());
	Lamp->SetWorldLocation(FVector(400.0, -150.0, 0.0));
	Lamp->SetIntensity(800.0f);
	Lamp->SetAttenuationRadius(200.0f);
	Lamp->RegisterComponent();
	Draw();
	EXPECT_GT(Brightness(Image.GetPixel(45, 64)), Brightness(Left) + 60.0f);
	EXPECT_EQ(Image.GetPixel(83, 64), Right);

	// A directional light on another lighting channel reaches neither; on theirs, both.
	UDirectionalLightComponent* Other = NewObject<UDirectionalLightComponent>(Holder);
	Other->SetupAttachment(Holder->GetRootComponent());
	Other->SetWorldRotation(FRotator(0.0, 0.0, 0.0));
	Other->SetIntensity(0.6f);
	Other->SetCastShadows(false);
	Other->SetLightingChannels(false, true, false);
	Other->RegisterComponent();
	Draw();
	const FColor LeftLamp = Image.GetPixel(45, 64);
	EXPECT_EQ(Image.GetPixel(83, 64), Right);
	Other->SetLightingChannels(true, false, false);
	Draw();
	EXPECT_GT(Brightness(Image.GetPixel(45, 64)), Brightness(LeftLamp) + 30.0f);
	EXPECT_GT(Brightness(Image.GetPixel(83, 64)), Brightness(Right) + 30.0f);
}

TEST_F(SceneRendererTest, HeightFogVeilsFarSurfacesInItsColour)
{
	UMaterial* Grey = MakeMaterial(FLinearColor(0.5f, 0.5f, 0.5f, 1.0f));
	AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(300.0, -60.0, 0.0), FVector(0.5)), Grey);
	AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(3000.0, 600.0, 0.0), FVector(5.0)), Grey);
	AddLights(FVector(-1.0, 0.0, 0.2).GetSafeNormal());
	const FColor Near = Draw().GetPixel(51, 64), Far = Image.GetPixel(78, 64);
	EXPECT_NEAR(int32(Near.R), int32(Near.G), 2);
	EXPECT_NEAR(int32(Far.R), int32(Far.G), 2);

	// Red fog of 0.05 a metre, the same at every height: 3 m away a little of it, 30 m away most.
	UExponentialHeightFogComponent* Fog = NewObject<UExponentialHeightFogComponent>(Holder);
	Fog->SetupAttachment(Holder->GetRootComponent());
	Fog->SetFogDensity(0.05f);
	Fog->FogHeightFalloff = 0.0f;
	Fog->SetFogInscatteringColor(FLinearColor(1.0f, 0.0f, 0.0f));
	Fog->RegisterComponent();
	Draw();
	const FColor NearFogged = Image.GetPixel(51, 64), FarFogged = Image.GetPixel(78, 64);
	EXPECT_GT(int32(NearFogged.R) - int32(NearFogged.G), 10);
	EXPECT_LT(int32(NearFogged.R) - int32(NearFogged.G), 80);
	EXPECT_GT(int32(FarFogged.R) - int32(FarFogged.G), 120);
	EXPECT_LT(int32(FarFogged.G), int32(Far.G) * 2 / 3);
}

TEST_F(SceneRendererTest, TheEdgeFilterSoftensEdgesOnlyWithAntiAliasingOn)
{
	// One face of a cube straight ahead: along the middle row, pixels are the clear colour or the
	// face's, except at its edges when the filter is on.
	AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(500.0, 0.0, 0.0)),
		MakeMaterial(FLinearColor(0.7f, 0.7f, 0.7f, 1.0f)));
	AddLights(FVector(-1.0, 0.0, 0.0));
	const auto Between = [this]
	{
		const float Face = Brightness(Image.GetPixel(64, 64));
		int32 Count = 0;
		for (int32 X = 0; X < Image.Width; ++X)
		{
			const float Pixel = Brightness(Image.GetPixel(X, 64));
			Count += Pixel > 6.0f && Pixel < Face - 6.0f ? 1 : 0;
		}
		return Count;
	};
	Draw();
	EXPECT_GE(Between(), 2) << "both edges are softened";
	Scalability::FQualityLevels Levels;
	Levels.AntiAliasingQuality = 0;
	Scalability::SetQualityLevels(Levels);
	Draw();
	EXPECT_EQ(Between(), 0);
}

TEST_F(SceneRendererTest, ClosedMeshesShowTheirInsideOnlyToACameraInsideThem)
{
	// A wide flat box below the camera, which stands within its bounding sphere but above it: only
	// its outside is drawn, so each pixel it covers passes the depth test once (its underside,
	// drawn too, would pass there first).
	Scalability::FQualityLevels Levels;
	Levels.AntiAliasingQuality = 0;
	Scalability::SetQualityLevels(Levels);
	UMaterial* Grey = MakeMaterial(FLinearColor(0.6f, 0.6f, 0.6f, 1.0f));
	UStaticMeshComponent* Slab =
		AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(1500.0, 0.0, 0.0), FVector(40.0, 40.0, 0.2)), Grey);
	AddLights(FVector(0.0, 0.0, 1.0));
	View.Location = FVector(0.0, 0.0, 300.0);
	View.Rotation = FRotator(-30.0, 0.0, 0.0);
	Renderer->SetCountFragments(true);
	Draw();
	int32 Covered = 0;
	for (int32 Y = 0; Y < Image.Height; ++Y)
	{
		for (int32 X = 0; X < Image.Width; ++X)
		{
			Covered += Brightness(Image.GetPixel(X, Y)) > 6.0f ? 1 : 0;
		}
	}
	EXPECT_GT(Covered, 4000);
	EXPECT_NEAR(double(Renderer->GetStats().FragmentsPassed), double(Covered), 64.0);

	// Inside a closed box the camera sees its inner faces all around.
	Slab->SetWorldTransform(FTransform(FRotator::ZeroRotator, FVector(0.0, 0.0, 300.0), FVector(20.0)));
	int32 Clear = 0;
	Draw();
	for (int32 Y = 0; Y < Image.Height; Y += 4)
	{
		for (int32 X = 0; X < Image.Width; X += 4)
		{
			Clear += Brightness(Image.GetPixel(X, Y)) < 3.0f ? 1 : 0;
		}
	}
	EXPECT_EQ(Clear, 0);
}

TEST_F(SceneRendererTest, ASteadySceneDrawsWithoutAllocating)
{
#ifdef __SANITIZE_ADDRESS__
	GTEST_SKIP() << "allocations are counted without the sanitizer";
#endif
	UMaterial* Grey = MakeMaterial(FLinearColor(0.7f, 0.7f, 0.7f, 1.0f));
	for (int32 Index = 0; Index < 50; ++Index)
	{
		AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(2000.0, Index * 120.0 - 3000.0, 0.0)), Grey);
	}
	UMaterial* Glow = MakeMaterial(FLinearColor(0.2f, 0.5f, 0.2f, 1.0f), 1.0f);
	AddMesh(Cube(), FTransform(FRotator::ZeroRotator, FVector(600.0, 0.0, 0.0)), Glow);
	AddLights(FVector(-1.0, 0.2, 0.5).GetSafeNormal(), true);
	FGLTexture Hud;
	Hud.Upload(FRgbaImage(View.Width, View.Height, FColor(0, 0, 0, 0)), true, false);
	for (int32 Frame = 0; Frame < 3; ++Frame)
	{
		Renderer->RenderWorld(World, View, Hud.GetHandle());
	}
	GAllocations = 0;
	GCountAllocations = true;
	for (int32 Frame = 0; Frame < 5; ++Frame)
	{
		Renderer->RenderWorld(World, View, Hud.GetHandle());
	}
	GCountAllocations = false;
	EXPECT_EQ(GAllocations.load(), 0);
	EXPECT_GT(Renderer->GetStats().Instances, 30);
}

TEST_F(SceneRendererTest, SkinnedMeshesFollowTheirClipsPoseOnTheGpu)
{
	// A 100-unit square facing the camera, weighted to bone "arm", which a clip holds 150 to the
	// right of where the reference pose has it.
	USkeleton* Skeleton = NewObject<USkeleton>(World);
	Skeleton->Bones = {{FName("root"), INDEX_NONE, FTransform::Identity}, {FName("arm"), 0, FTransform::Identity}};
	USkeletalMesh* Mesh = NewObject<USkeletalMesh>(World, USkeletalMesh::StaticClass(), FName("SK_Square"));
	Mesh->Skeleton = Skeleton;
	Mesh->MaterialSlotNames = {FName("Slot")};
	Mesh->Materials = {MakeMaterial(FLinearColor(0.9f, 0.9f, 0.9f, 1.0f))};
	Mesh->LodSections = {{FSkeletalMeshSection()}};
	Mesh->Bounds = FBox(FVector(-10.0, -250.0, -250.0), FVector(10.0, 250.0, 250.0));
	FMeshRenderData Data;
	for (const auto& [Y, Z] : {std::pair{-50.0f, -50.0f}, {50.0f, -50.0f}, {50.0f, 50.0f}, {-50.0f, 50.0f}})
	{
		Data.Positions.push_back({0.0f, Y, Z});
		Data.Normals.push_back({-1.0f, 0.0f, 0.0f});
		Data.UVs.push_back({0.0f, 0.0f});
		FSkinWeight Weight;
		Weight.Bones[0] = 1;
		Data.SkinWeights.push_back(Weight);
	}
	Data.Indices = {0, 1, 2, 0, 2, 3};
	Data.LodSections = {{FMeshSection{0, 0, 2}}};
	Mesh->SetRenderData(Data);
	UAnimSequence* Clip = NewObject<UAnimSequence>(World);
	Clip->Skeleton = Skeleton;
	Clip->SequenceLength = 1.0f;
	FAnimTracks Tracks;
	Tracks.Tracks.push_back({1, {{0.0f, 150.0f, 0.0f}}, {}, {}});
	Clip->SetTracks(Tracks);

	USkeletalMeshComponent* Body = NewObject<USkeletalMeshComponent>(Holder);
	Body->SetupAttachment(Holder->GetRootComponent());
	Body->SetSkeletalMesh(Mesh);
	Body->SetWorldLocation(FVector(400.0, 0.0, 0.0));
	Body->RegisterComponent();
	AddLights(FVector(-1.0, 0.0, 0.0));

	// The reference pose: the square in the middle.
	FCoverage Rest(Draw());
	EXPECT_NEAR((Rest.MinX + Rest.MaxX) / 2, 64, 2);
	// Playing the clip moves it 150 right: 150 / 400 of the half-width, about 24 pixels.
	Body->PlayAnimation(Clip, true);
	Body->TickComponent(0.1f);
	FCoverage Posed(Draw());
	EXPECT_NEAR((Posed.MinX + Posed.MaxX) / 2, 64 + 24, 3);
	EXPECT_NEAR(Posed.MaxX - Posed.MinX, Rest.MaxX - Rest.MinX, 2);
	EXPECT_EQ(Renderer->GetStats().DrawCalls, 2);

	// Weighted half to the root and half to the arm, the square goes half as far.
	USkeletalMesh* Blended = NewObject<USkeletalMesh>(World, USkeletalMesh::StaticClass(), FName("SK_Blended"));
	Blended->Skeleton = Skeleton;
	Blended->MaterialSlotNames = Mesh->MaterialSlotNames;
	Blended->Materials = Mesh->Materials;
	Blended->LodSections = Mesh->LodSections;
	Blended->Bounds = Mesh->Bounds;
	for (FSkinWeight& Weight : Data.SkinWeights)
	{
		Weight.Bones[0] = 0;
		Weight.Bones[1] = 1;
		Weight.Weights[0] = 128;
		Weight.Weights[1] = 127;
	}
	Blended->SetRenderData(Data);
	Body->SetSkeletalMesh(Blended);
	Body->PlayAnimation(Clip, true);
	Body->TickComponent(0.1f);
	FCoverage Half(Draw());
	EXPECT_NEAR((Half.MinX + Half.MaxX) / 2, 64 + 12, 3);
}
} // namespace
