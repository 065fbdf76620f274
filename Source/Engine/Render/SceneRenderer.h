#pragma once

#include "Canvas/ImageUtils.h"
#include "Core/Math.h"
#include "Render/RenderMath.h"

#include <memory>

class AActor;
class UWorld;

// Where the 3D view looks from, and at what size the output is.
struct FSceneView
{
	FVector Location;
	FRotator Rotation;
	// Horizontal degrees, spanning the longer side (as the player's view does).
	float FieldOfView = 90.0f;
	int32 Width = 1280;
	int32 Height = 720;
	// The view's post-process exposure bias (stops).
	float ExposureBias = 0.0f;
	// The view target: components it marks owner-no-see are not drawn.
	const AActor* ViewOwner = nullptr;
	FLinearColor ClearColor = FLinearColor(0.02f, 0.02f, 0.03f, 1.0f);
};

// Counts of the last frame.
struct FRenderStats
{
	int32 DrawCalls = 0;
	int32 Instances = 0;
	int32 Culled = 0;
	// Triangles submitted, shadow pass included.
	int64 Triangles = 0;
	int32 SceneWidth = 0;
	int32 SceneHeight = 0;
	bool bShadowMap = false;
	// While counting is on (SetCountFragments), the fragments of the view's opaque and translucent
	// passes: those the pixel stage ran for (as the driver counts them; llvmpipe counts every
	// 4x4 block touched) and those that passed the depth test. -1 when not counted.
	int64 FragmentsShaded = -1;
	int64 FragmentsPassed = -1;
};

// Draws a world as its components describe it: static and instanced meshes, procedural
// sections, skeletal meshes, lights, the sky light, height fog, shadows, translucent and
// additive materials, then scales the view to the output and lays the HUD over it. Needs a
// current OpenGL context for its whole life.
class FSceneRenderer
{
public:
	FSceneRenderer();
	~FSceneRenderer();
	FSceneRenderer(const FSceneRenderer&) = delete;
	FSceneRenderer& operator=(const FSceneRenderer&) = delete;

	// Builds the shaders; false (with their errors logged) when they cannot be read or built.
	bool Initialize();

	// The first local player's view of the world: its view target's camera, field of view and
	// post-process exposure. False without a player controller.
	static bool GetPlayerView(const UWorld* World, int32 Width, int32 Height, FSceneView& OutView);

	// Draws the world into the output (View.Width x View.Height), with the texture Overlay (the
	// HUD, as the GPU canvas leaves it: premultiplied colour, rows from the top, the output's size)
	// laid over it when not 0.
	void RenderWorld(UWorld* World, const FSceneView& View, uint32 Overlay = 0);
	// The same frame as RenderWorld draws (its draw calls, instances and triangles, in its order,
	// and its screen pass) with one textured lit shader and nothing more: no shadow, point lights,
	// fog or emissive colour. The floor that benchmarks hold a frame's cost against.
	void RenderFloor(UWorld* World, const FSceneView& View, uint32 Overlay = 0);
	// Counts each frame's shaded fragments into the stats. The count waits for the frame to
	// finish, so it is for measurements only.
	void SetCountFragments(bool bCount);
	// Copies the output to the window's framebuffer of that size.
	void PresentToWindow(int32 Width, int32 Height);
	// The output as sRGB bytes, rows from the top.
	void ReadOutput(FRgbaImage& OutImage) const;
	const FRenderStats& GetStats() const;

private:
	struct FImpl;
	std::unique_ptr<FImpl> Impl;
};
