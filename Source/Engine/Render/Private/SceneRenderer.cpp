#include "Render/SceneRenderer.h"

#include "Assets/AssetTypes.h"
#include "Core/Format.h"
#include "GameFramework/Actor.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/LightComponents.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/Scalability.h"
#include "GameFramework/World.h"
#include "Render/GLResources.h"
#include "Render/MeshTopology.h"
#include "Render/Private/GridPatches.h"
#include "Render/Private/RenderLog.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace
{
// How the engine's light units map onto the shader's: a directional light of intensity 2.5 (the
// zone's sun) gives a little under full white, a point light of 2000 about two.
constexpr float DirectionalScale = 0.35f;
constexpr float SkyScale = 0.35f;
constexpr float PointScale = 0.001f;
// Objects farther than this (times r.ViewDistanceScale) are not drawn; larger ones always are.
constexpr double BaseViewDistance = 40000.0;
constexpr double AlwaysDrawnRadius = 20000.0;
constexpr double BackgroundRadius = 100000.0;
constexpr float NearPlane = 10.0f;
// How far from the camera the near plane's corners can lie (at the widest fields of view).
constexpr double NearPlaneReach = 50.0;
constexpr float FarPlane = 500000.0f;
constexpr int32 MaxDirectional = 4;
constexpr int32 MaxPoint = 8;
constexpr double ShadowRadius = 2500.0;
// How many opaque triangles go to the rasteriser at a time (see DrawItems).
constexpr int64 FlushTriangles = 12000;

struct FMeshVertex
{
	float Position[3];
	float Normal[3];
	float UV[2];
	uint8 Color[4];
};

struct FGpuMesh
{
	FGLVertexArray Array;
	FGLBuffer Vertices{GL_ARRAY_BUFFER};
	FGLBuffer Indices{GL_ELEMENT_ARRAY_BUFFER};
	// Bone indices and weights of a skinned mesh (attributes 8 and 9), and how many bones a vertex
	// blends: 1 when every vertex follows one bone with its whole weight, else 4.
	std::unique_ptr<FGLBuffer> Skin;
	uint8 Influences = 0;
	int32 IndexCount = 0;
	// A grid section (the terrain's) drawn in patches: its side in cells, where its first vertex
	// lies and how far one column and one row reach (local space), and each patch's local bounds,
	// row by row. Its index buffer holds the patches seen, at their steps, as last chosen.
	int32 GridCells = 0;
	FVector GridOrigin;
	FVector ColumnReach;
	FVector RowReach;
	std::vector<FBox> PatchBounds;
	// The steps of the patches and of the ring around them that the indices were made for (a
	// patch not seen holds its step negated), so that an unchanged choice is not uploaded again.
	std::vector<int8> PatchSteps;

	void Upload(const std::vector<FMeshVertex>& VertexData, const std::vector<uint32>& IndexData, bool bDynamic)
	{
		Array.Bind();
		Vertices.Upload(VertexData.data(), VertexData.size() * sizeof(FMeshVertex), bDynamic);
		const int32 Stride = int32(sizeof(FMeshVertex));
		Array.SetFloatAttribute(0, 3, Stride, offsetof(FMeshVertex, Position));
		Array.SetFloatAttribute(1, 3, Stride, offsetof(FMeshVertex, Normal));
		Array.SetFloatAttribute(2, 2, Stride, offsetof(FMeshVertex, UV));
		Array.SetFloatAttribute(3, 4, Stride, offsetof(FMeshVertex, Color), 0, true);
		Indices.Upload(IndexData.data(), IndexData.size() * sizeof(uint32), bDynamic);
		IndexCount = int32(IndexData.size());
		glBindVertexArray(0);
	}

	void UploadSkin(const std::vector<FSkinWeight>& Weights)
	{
		Array.Bind();
		Skin = std::make_unique<FGLBuffer>(GL_ARRAY_BUFFER);
		Skin->Upload(Weights.data(), Weights.size() * sizeof(FSkinWeight));
		const int32 Stride = int32(sizeof(FSkinWeight));
		glEnableVertexAttribArray(8);
		glVertexAttribIPointer(
			8, 4, GL_UNSIGNED_SHORT, Stride, reinterpret_cast<const void*>(offsetof(FSkinWeight, Bones)));
		Array.SetFloatAttribute(9, 4, Stride, offsetof(FSkinWeight, Weights), 0, true);
		glBindVertexArray(0);
		Influences = std::all_of(Weights.begin(), Weights.end(),
						 [](const FSkinWeight& Weight) {
							 return Weight.Weights[0] == 255 && Weight.Weights[1] == 0 && Weight.Weights[2] == 0 &&
								 Weight.Weights[3] == 0;
						 })
			? 1
			: 4;
	}
};

// A mesh's render data on the GPU, with each material slot's runs of triangles.
struct FGpuRenderData
{
	std::unique_ptr<FGpuMesh> Mesh;
	// Level 0's sections: material slot, first index, index count.
	std::vector<FMeshSection> Sections;
	// Per section: which side of its triangles is seen when it encloses a volume (so that the
	// other never is), as MeshTopology::ClosedFrontSide says; 0 for both.
	std::vector<int8> FrontSide;
};

struct FCachedSection
{
	std::unique_ptr<FGpuMesh> Mesh;
	uint32 GeometryVersion = 0;
	uint64 LastFrame = 0;
};

enum class EBlend : uint8
{
	Opaque = 0,
	Translucent = 1,
	Additive = 2
};

struct FMaterialState
{
	FLinearColor Base = FLinearColor(0.6f, 0.6f, 0.6f, 1.0f);
	FLinearColor Emissive = FLinearColor(0.0f, 0.0f, 0.0f, 0.0f);
	UTexture* Texture = nullptr;
	EBlend Blend = EBlend::Opaque;
	float UVScale = 1.0f;
	bool bUnlit = false;
};

// One drawn copy of a mesh.
struct FDrawItem
{
	const FGpuMesh* Mesh = nullptr;
	UMaterialInterface* Material = nullptr;
	uint32 Matrix = 0;
	EBlend Blend = EBlend::Opaque;
	uint8 Channels = 1;
	bool bCastShadow = false;
	// A broken asset: drawn with the placeholder's pattern, whatever its material says.
	bool bPlaceholder = false;
	// The run of the mesh's indices drawn (a section, or a coarser run of a grid).
	uint32 FirstIndex = 0;
	int32 IndexCount = 0;
	bool bSkinned = false;
	// Which way the triangles seen turn on screen (closed meshes), or 0 for both sides.
	uint32 FrontFace = 0;
	float Depth = 0.0f;
	// The bounding sphere, for the lights and the shadow that can reach it.
	FVector Center;
	double Radius = 0.0;
};

// What makes items one instanced draw call (and their drawing order).
auto DrawKey(const FDrawItem& Item)
{
	return std::tie(Item.bSkinned, Item.Mesh, Item.FirstIndex, Item.IndexCount, Item.Material, Item.bPlaceholder,
		Item.Channels, Item.bCastShadow, Item.FrontFace);
}

// A run of opaque items drawn in one call, how near its nearest item is and a sphere around all.
struct FBatch
{
	uint32 Start = 0;
	uint32 End = 0;
	float Depth = 0.0f;
	FVector Center;
	double Radius = 0.0;
};

struct FDirectional
{
	FVector ToLight;
	FVector Color;
	int32 Channels = 1;
	bool bShadow = false;
	int32 Priority = 0;
};

struct FPoint
{
	FVector Position;
	float Radius = 0.0f;
	FVector Color;
	int32 Channels = 1;
	double DistanceSquared = 0.0;
};

uint8 ChannelMask(const std::array<bool, 3>& Channels)
{
	return uint8((Channels[0] ? 1 : 0) | (Channels[1] ? 2 : 0) | (Channels[2] ? 4 : 0));
}

FVector ToVector(const FLinearColor& Color, float Scale)
{
	return FVector(Color.R * Scale, Color.G * Scale, Color.B * Scale);
}

bool FindVector(const UMaterialInterface* Material, const FName& Name, FLinearColor& Out)
{
	const auto Found = Material->VectorParameters.find(Name);
	if (Found == Material->VectorParameters.end())
	{
		return false;
	}
	Out = Found->second;
	return true;
}

bool FindScalar(const UMaterialInterface* Material, const FName& Name, float& Out)
{
	const auto Found = Material->ScalarParameters.find(Name);
	if (Found == Material->ScalarParameters.end())
	{
		return false;
	}
	Out = Found->second;
	return true;
}

// What the renderer reads of a material's parameters (docs/assets.md lists them).
FMaterialState ResolveMaterial(const UMaterialInterface* Material)
{
	FMaterialState State;
	if (Material == nullptr)
	{
		return State;
	}
	static const FName BaseColor("BaseColor"), Tint("Tint"), Color("Color"), Emissive("Emissive"),
		BaseColorTexture("BaseColorTexture"), Tex("Tex"), Opacity("Opacity"), Additive("Additive"), Unlit("Unlit");
	State.Base = FLinearColor::White;
	if (!FindVector(Material, BaseColor, State.Base) && !FindVector(Material, Tint, State.Base))
	{
		FindVector(Material, Color, State.Base);
	}
	FindVector(Material, Emissive, State.Emissive);
	for (const FName& Name : {BaseColorTexture, Tex})
	{
		const auto Found = Material->TextureParameters.find(Name);
		if (Found != Material->TextureParameters.end() && Found->second != nullptr)
		{
			State.Texture = Found->second;
			break;
		}
	}
	float Value = 1.0f;
	const bool bHasOpacity = FindScalar(Material, Opacity, Value);
	const float Alpha = bHasOpacity ? std::max(Value, 0.0f) : 1.0f;
	switch (Material->GetBlendMode())
	{
		case BLEND_Translucent:
			State.Blend = EBlend::Translucent;
			break;
		case BLEND_Additive:
			State.Blend = EBlend::Additive;
			break;
		default:
			// Materials without a mode of their own: an "Additive" flag or an opacity below one
			// still say how they mix.
			if (FindScalar(Material, Additive, Value) && Value >= 0.5f)
			{
				State.Blend = EBlend::Additive;
			}
			else if (bHasOpacity && Alpha < 1.0f)
			{
				State.Blend = EBlend::Translucent;
			}
			break;
	}
	if (State.Blend != EBlend::Opaque)
	{
		State.Base.A *= Alpha;
	}
	float UvScale = 1.0f;
	if (FindScalar(Material, FName("UVScale"), UvScale))
	{
		State.UVScale = UvScale;
	}
	// Additive materials are light of their own (effects, glows).
	State.bUnlit = Material->GetShadingModel() == MSM_Unlit || (FindScalar(Material, Unlit, Value) && Value >= 0.5f) ||
		State.Blend == EBlend::Additive;
	return State;
}

// A section laid out as a square grid of (N + 1)^2 vertices, row by row, two triangles a cell
// (the terrain's): N, else 0.
int32 GridSide(const FProcMeshSection& Section)
{
	const int32 Side = int32(std::lround(std::sqrt(double(Section.Vertices.size()))));
	const int32 Cells = Side - 1;
	if (Cells < 8 || size_t(Side) * size_t(Side) != Section.Vertices.size() ||
		Section.Triangles.size() != size_t(Cells) * size_t(Cells) * 6)
	{
		return 0;
	}
	const int32 Expected[6] = {0, 1, Side, 1, Side + 1, Side};
	for (int32 Index = 0; Index < 6; ++Index)
	{
		if (Section.Triangles[size_t(Index)] != Expected[Index])
		{
			return 0;
		}
	}
	return Cells;
}

// The determinant of the 3x3 part of M in rows Rows and columns Columns.
double Determinant3(const FMatrix44f& M, const std::array<int32, 3>& Rows, const std::array<int32, 3>& Columns)
{
	const auto A = [&](int32 R, int32 C)
	{
		return double(M.At(Rows[size_t(R)], Columns[size_t(C)]));
	};
	return A(0, 0) * (A(1, 1) * A(2, 2) - A(1, 2) * A(2, 1)) - A(0, 1) * (A(1, 0) * A(2, 2) - A(1, 2) * A(2, 0)) +
		A(0, 2) * (A(1, 0) * A(2, 1) - A(1, 1) * A(2, 0));
}

// Of an affine matrix's linear part: negative when it mirrors.
double Determinant3x3(const FMatrix44f& M)
{
	return Determinant3(M, {0, 1, 2}, {0, 1, 2});
}

// Of a projective matrix: its sign says whether it keeps or mirrors how triangles turn.
double Determinant4x4(const FMatrix44f& M)
{
	double Result = 0.0;
	for (int32 Column = 0; Column < 4; ++Column)
	{
		std::array<int32, 3> Others{};
		for (int32 C = 0, Out = 0; C < 4; ++C)
		{
			if (C != Column)
			{
				Others[size_t(Out++)] = C;
			}
		}
		Result += ((Column % 2) == 0 ? 1.0 : -1.0) * double(M.At(0, Column)) * Determinant3(M, {1, 2, 3}, Others);
	}
	return Result;
}

FMatrix44f BoxMatrix(const FBox& Box)
{
	FMatrix44f Matrix;
	const FVector Size = Box.IsValid ? Box.GetSize() : FVector(100.0);
	const FVector Center = Box.IsValid ? Box.GetCenter() : FVector::ZeroVector;
	Matrix.At(0, 0) = float(std::max(Size.X, 1.0));
	Matrix.At(1, 1) = float(std::max(Size.Y, 1.0));
	Matrix.At(2, 2) = float(std::max(Size.Z, 1.0));
	Matrix.At(0, 3) = float(Center.X);
	Matrix.At(1, 3) = float(Center.Y);
	Matrix.At(2, 3) = float(Center.Z);
	return Matrix;
}

// A unit cube centred on the origin with face normals: the placeholder of meshes that cannot be
// drawn.
void MakeUnitCube(std::vector<FMeshVertex>& OutVertices, std::vector<uint32>& OutIndices)
{
	static const float Normals[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
	for (int32 Face = 0; Face < 6; ++Face)
	{
		const FVector N(Normals[Face][0], Normals[Face][1], Normals[Face][2]);
		const FVector U = std::abs(N.Z) > 0.5 ? FVector(1, 0, 0) : FVector(0, 0, 1);
		const FVector V = FVector::CrossProduct(N, U);
		const uint32 Base = uint32(OutVertices.size());
		for (int32 Corner = 0; Corner < 4; ++Corner)
		{
			const double SU = (Corner == 1 || Corner == 2) ? 0.5 : -0.5;
			const double SV = Corner >= 2 ? 0.5 : -0.5;
			const FVector P = N * 0.5 + U * SU + V * SV;
			OutVertices.push_back({{float(P.X), float(P.Y), float(P.Z)}, {float(N.X), float(N.Y), float(N.Z)},
				{float(SU + 0.5), float(SV + 0.5)}, {255, 255, 255, 255}});
		}
		for (uint32 Index : {0u, 1u, 2u, 0u, 2u, 3u})
		{
			OutIndices.push_back(Base + Index);
		}
	}
}

} // namespace

// What a program of the lit pass is built for (Mesh.vert lists the switches): the variant a
// batch needs, so that nothing it does not use costs its pixels or vertices anything.
struct FLitKey
{
	// 0 static; a skinned mesh's bones per vertex (1 or 4).
	uint8 Bones = 0;
	uint8 Directional = 0;
	uint8 Point = 0;
	// Taps of the sun's shadow, 0 without it.
	uint8 ShadowTaps = 0;
	EBlend Blend = EBlend::Opaque;
	bool bUnlit = false;
	bool bFog = false;
	// Emissive colour or fog to add.
	bool bAdded = false;
	bool bTextured = false;

	uint32 Pack() const
	{
		return uint32(Bones) | uint32(Directional) << 3 | uint32(Point) << 6 | uint32(ShadowTaps) << 10 |
			uint32(Blend) << 14 | uint32(bUnlit) << 16 | uint32(bFog) << 17 | uint32(bAdded) << 18 |
			uint32(bTextured) << 19;
	}

	std::string Defines() const
	{
		std::string Text =
			Printf("#define BONES %d\n#define DIRECTIONAL_LIGHTS %d\n#define POINT_LIGHTS %d\n#define BLEND %d\n",
				std::max<int32>(Bones, 1), Directional, Point, int32(Blend));
		const auto Switch = [&Text](bool bOn, const char* Name)
		{
			if (bOn)
			{
				Text += Printf("#define %s 1\n", Name);
			}
		};
		Switch(Bones > 0, "SKINNED");
		Switch(ShadowTaps > 0, "SUN_SHADOW");
		Switch(bUnlit, "UNLIT");
		Switch(bFog, "FOG");
		Switch(bAdded, "ADDED");
		Switch(bTextured, "TEXTURED");
		if (ShadowTaps > 0)
		{
			Text += Printf("#define SHADOW_TAPS %d\n", int32(ShadowTaps));
		}
		return Text;
	}
};

// A program of the lit pass and where its uniforms are.
struct FLitProgram
{
	FGLShaderProgram Program;
	int32 ViewProjection = -1, CameraPosition = -1, Ambient = -1, Exposure = -1, FogColor = -1, FogParams = -1,
		  ShadowMatrix = -1, ShadowTexel = -1, BaseColor = -1, Emissive = -1, UVScale = -1;
	int32 DirectionalToLight[MaxDirectional] = {}, DirectionalColor[MaxDirectional] = {};
	int32 PointPositionRadius[MaxPoint] = {}, PointColor[MaxPoint] = {};
	// The frame whose view, lights and fog its uniforms hold.
	uint64 Frame = 0;

	bool Load(const FLitKey& Key)
	{
		if (!Program.Load("Mesh", Key.Defines()))
		{
			return false;
		}
		for (int32 Index = 0; Index < MaxDirectional; ++Index)
		{
			DirectionalToLight[Index] = Program.GetUniform(Printf("DirectionalToLight[%d]", Index).c_str());
			DirectionalColor[Index] = Program.GetUniform(Printf("DirectionalColor[%d]", Index).c_str());
		}
		for (int32 Index = 0; Index < MaxPoint; ++Index)
		{
			PointPositionRadius[Index] = Program.GetUniform(Printf("PointPositionRadius[%d]", Index).c_str());
			PointColor[Index] = Program.GetUniform(Printf("PointColor[%d]", Index).c_str());
		}
		ViewProjection = Program.GetUniform("ViewProjection");
		CameraPosition = Program.GetUniform("CameraPosition");
		Ambient = Program.GetUniform("Ambient");
		Exposure = Program.GetUniform("Exposure");
		FogColor = Program.GetUniform("FogColor");
		FogParams = Program.GetUniform("FogParams");
		ShadowMatrix = Program.GetUniform("ShadowMatrix");
		ShadowTexel = Program.GetUniform("ShadowTexel");
		BaseColor = Program.GetUniform("BaseColor");
		Emissive = Program.GetUniform("Emissive");
		UVScale = Program.GetUniform("UVScale");
		Program.Use();
		Program.SetInt(Program.GetUniform("BaseTexture"), 0);
		Program.SetInt(Program.GetUniform("ShadowMap"), 1);
		Program.SetInt(Program.GetUniform("BonePalette"), 2);
		return true;
	}
};

struct FSceneRenderer::FImpl
{
	// The lit pass's programs by what they are built for (FLitKey::Pack), each made when a batch
	// first needs it; null for one that does not build (its batches are not drawn).
	std::unordered_map<uint32, std::unique_ptr<FLitProgram>> LitPrograms;
	// This frame's view and shadow, which each lit program takes when it first draws in it.
	FMatrix44f FrameViewProjection;
	FMatrix44f ShadowMatrix;
	FVector ViewLocation;
	float Exposure = 1.0f;
	int32 ShadowTaps = 0;
	// Where this frame's shadow casters lie in the light's view (x, y across the map, depth from
	// the light): only what overlaps them across and lies behind the nearest can be shadowed.
	FMatrix44f LightView;
	FBox CasterReach;
	// The lights of the batch being drawn: indices into Directionals (the shadowed sun first when
	// it is there) and Points.
	int32 BatchDirectional[MaxDirectional] = {};
	int32 BatchPoint[MaxPoint] = {};
	FGLShaderProgram DepthPrograms[2];
	// RenderFloor's one textured lit shader (static and skinned), and the texture of items that
	// have none.
	FGLShaderProgram FloorPrograms[2];
	FGLTexture WhiteTexture;
	// Occlusion and pixel-stage queries of the fragment counts.
	uint32 FragmentQueries[2] = {0, 0};
	bool bCountFragments = false;
	// The screen pass for each frame's needs: scaled up (1), smoothed (2), under a HUD (4); each
	// made when first needed.
	FGLShaderProgram ScreenPrograms[8];
	bool ScreenTried[8] = {};
	FGLVertexArray ScreenArray;
	FGLRenderTarget SceneTarget;
	FGLRenderTarget OutputTarget;
	FGLRenderTarget ShadowTarget;
	FGLBuffer InstanceBuffer{GL_ARRAY_BUFFER};
	FGLTexture PlaceholderTexture;
	FGpuMesh Cube;

	// Every drawn skinned mesh's bone matrices this frame, three texels a bone.
	FGLBuffer PaletteBuffer{GL_TEXTURE_BUFFER};
	uint32 PaletteTexture = 0;
	std::vector<FMatrix3x4f> Palette;

	std::unordered_map<const UStaticMesh*, FGpuRenderData> StaticMeshes;
	std::unordered_map<const USkeletalMesh*, FGpuRenderData> SkeletalMeshes;
	std::unordered_map<uint64, FCachedSection> Sections;
	std::unordered_map<const UTexture*, std::unique_ptr<FGLTexture>> Textures;
	std::unordered_set<const UObject*> ReportedAssets;

	// Reused from frame to frame, so that a steady scene allocates nothing.
	std::vector<FDrawItem> Opaque;
	std::vector<FDrawItem> Translucent;
	std::vector<FBatch> OpaqueBatches;
	std::vector<FMatrix44f> Matrices;
	std::vector<FMatrix44f> Ordered;
	std::vector<FDirectional> Directionals;
	std::vector<FPoint> Points;
	std::vector<FMeshVertex> ScratchVertices;
	std::vector<uint32> ScratchIndices;
	std::vector<int8> ScratchSteps;
	// Whether this frame's view-projection mirrors (negative) or not.
	double ViewDeterminantSign = 1.0;

	FVector Ambient;
	const UExponentialHeightFogComponent* Fog = nullptr;
	FRenderStats Stats;
	uint64 Frame = 0;
	bool bInitialized = false;

	// Null (reported once) when the mesh has nothing to draw.
	const FGpuRenderData* GetStaticMesh(const UStaticMesh* Mesh);
	const FGpuRenderData* GetSkeletalMesh(const USkeletalMesh* Mesh);
	const FGpuRenderData* Upload(const UObject* Asset, const FMeshRenderData* Data, bool bSkinned, FGpuRenderData& Out);
	FGpuMesh* GetSection(const UProceduralMeshComponent* Component, int32 Index, const FProcMeshSection& Section);
	// Chooses a grid section's patches and their steps for this view and rewrites its indices
	// when the choice changed: how many indices to draw (0 when no patch is seen).
	template <typename FIsBoxSeen>
	int32 SelectPatches(
		FGpuMesh& Mesh, const FTransform& Transform, const FSceneView& View, const FIsBoxSeen& IsBoxSeen);
	const FGLTexture* GetTexture(UTexture* Texture);
	void ReportOnce(const UObject* Asset, const std::string& Line);

	void Gather(UWorld* World, const FSceneView& View, const FFrustum& Frustum, double MaxDistance);
	// Center and Radius: the item's bounding sphere; Bounds: its box in the world.
	void AddItem(const FGpuMesh* Mesh, uint32 FirstIndex, int32 IndexCount, UMaterialInterface* Material,
		const FMatrix44f& Model, const FVector& Center, double Radius, const FBox& Bounds,
		const UPrimitiveComponent* Component, const FSceneView& View, bool bPlaceholder, bool bSkinned = false,
		int8 FrontSide = 0);
	void AddStaticMesh(const FGpuRenderData* Gpu, const UStaticMesh* Mesh, const UStaticMeshComponent* Component,
		const FMatrix44f& Model, const FVector& Center, double Radius, const FBox& Bounds, const FSceneView& View);
	void AddPlaceholder(const FBox& LocalBounds, const FMatrix44f& Model, UMaterialInterface* Material,
		const FVector& Center, double Radius, const FBox& Bounds, const UPrimitiveComponent* Component,
		const FSceneView& View, bool bBroken);
	void UploadInstances();
	// The bone matrices, on texture unit 2.
	void UploadPalette();
	void BindInstances(const FGpuMesh& Mesh, uint32 First) const;
	void DrawShadowMap(const FMatrix44f& LightViewProjection);
	// The runs of Items that Batches gives, or every item on its own without them.
	void DrawItems(const std::vector<FDrawItem>& Items, const std::vector<FBatch>* Batches, bool bFloor = false);
	// RenderFloor's shading: both lists with the floor's programs.
	void DrawFloor(const FMatrix44f& ViewProjection);
	void RenderFrame(UWorld* World, const FSceneView& View, uint32 Overlay, bool bFloor);
	// The program for Key (made when first asked for), with this frame's uniforms; null when it
	// does not build.
	FLitProgram* GetLitProgram(const FLitKey& Key);
	// Fills Key's lights (and BatchDirectional, BatchPoint) with those that reach a batch of these
	// channels inside the sphere, and its shadow when one can fall on it.
	void SelectLights(uint8 Channels, const FVector& Center, double Radius, bool bUnlit, FLitKey& Key);
	// Works out CasterReach from the batches that cast a shadow; false when none lies on the map.
	bool FindCasters(double HalfWidth, double Depth);
};

void FSceneRenderer::FImpl::ReportOnce(const UObject* Asset, const std::string& Line)
{
	if (ReportedAssets.insert(Asset).second)
	{
		UE_LOG(LogRender, Warning, "%s", Line);
	}
}

const FGpuRenderData* FSceneRenderer::FImpl::Upload(
	const UObject* Asset, const FMeshRenderData* Data, bool bSkinned, FGpuRenderData& Out)
{
	const size_t Count = Data != nullptr ? Data->Positions.size() : 0;
	bool bValid = Count > 0 && !Data->Indices.empty() && Data->Normals.size() == Count && Data->UVs.size() == Count &&
		(!bSkinned || Data->SkinWeights.size() == Count);
	for (size_t Index = 0; bValid && Index < Data->Indices.size(); ++Index)
	{
		bValid = Data->Indices[Index] < Count;
	}
	if (!bValid)
	{
		ReportOnce(Asset,
			Printf("Render: %s %s has no drawable geometry; a placeholder is drawn",
				bSkinned ? "skeletal mesh" : "mesh", Asset->GetName()));
		return nullptr;
	}
	ScratchVertices.clear();
	for (size_t Index = 0; Index < Count; ++Index)
	{
		const FVector3f& P = Data->Positions[Index];
		const FVector3f& N = Data->Normals[Index];
		const FVector2f& UV = Data->UVs[Index];
		ScratchVertices.push_back({{P.X, P.Y, P.Z}, {N.X, N.Y, N.Z}, {UV.X, UV.Y}, {255, 255, 255, 255}});
	}
	Out.Mesh = std::make_unique<FGpuMesh>();
	Out.Mesh->Upload(ScratchVertices, Data->Indices, false);
	if (bSkinned)
	{
		Out.Mesh->UploadSkin(Data->SkinWeights);
	}
	if (!Data->LodSections.empty() && !Data->LodSections[0].empty())
	{
		Out.Sections = Data->LodSections[0];
	}
	else
	{
		Out.Sections = {FMeshSection{0, 0, uint32(Data->Indices.size() / 3)}};
	}
	for (const FMeshSection& Section : Out.Sections)
	{
		Out.FrontSide.push_back(int8(MeshTopology::ClosedFrontSide(
			Data->Positions, Data->Normals, Data->Indices, Section.FirstIndex, size_t(Section.NumTriangles) * 3)));
	}
	return &Out;
}

const FGpuRenderData* FSceneRenderer::FImpl::GetStaticMesh(const UStaticMesh* Mesh)
{
	const auto Found = StaticMeshes.find(Mesh);
	if (Found != StaticMeshes.end())
	{
		return Found->second.Mesh ? &Found->second : nullptr;
	}
	return Upload(Mesh, Mesh->GetRenderData(), false, StaticMeshes[Mesh]);
}

const FGpuRenderData* FSceneRenderer::FImpl::GetSkeletalMesh(const USkeletalMesh* Mesh)
{
	const auto Found = SkeletalMeshes.find(Mesh);
	if (Found != SkeletalMeshes.end())
	{
		return Found->second.Mesh ? &Found->second : nullptr;
	}
	return Upload(Mesh, Mesh->GetRenderData(), true, SkeletalMeshes[Mesh]);
}

FGpuMesh* FSceneRenderer::FImpl::GetSection(
	const UProceduralMeshComponent* Component, int32 Index, const FProcMeshSection& Section)
{
	const uint64 Key = (uint64(Component->GetUniqueID()) << 16) | uint64(uint32(Index) & 0xffff);
	FCachedSection& Cached = Sections[Key];
	Cached.LastFrame = Frame;
	if (Cached.Mesh && Cached.GeometryVersion == Component->GetGeometryVersion())
	{
		return Cached.Mesh.get();
	}
	ScratchVertices.clear();
	ScratchIndices.clear();
	const size_t Count = Section.Vertices.size();
	const bool bNormals = Section.Normals.size() == Count;
	for (size_t I = 0; I < Count; ++I)
	{
		const FVector& P = Section.Vertices[I];
		FMeshVertex Vertex{{float(P.X), float(P.Y), float(P.Z)}, {0, 0, 1}, {0, 0}, {255, 255, 255, 255}};
		if (bNormals)
		{
			const FVector& N = Section.Normals[I];
			Vertex.Normal[0] = float(N.X);
			Vertex.Normal[1] = float(N.Y);
			Vertex.Normal[2] = float(N.Z);
		}
		if (I < Section.UV0.size())
		{
			Vertex.UV[0] = float(Section.UV0[I].X);
			Vertex.UV[1] = float(Section.UV0[I].Y);
		}
		if (I < Section.VertexColors.size())
		{
			const FColor C = Section.VertexColors[I];
			Vertex.Color[0] = C.R;
			Vertex.Color[1] = C.G;
			Vertex.Color[2] = C.B;
			Vertex.Color[3] = C.A;
		}
		ScratchVertices.push_back(Vertex);
	}
	for (const int32 VertexIndex : Section.Triangles)
	{
		ScratchIndices.push_back(VertexIndex >= 0 && size_t(VertexIndex) < Count ? uint32(VertexIndex) : 0u);
	}
	if (!Cached.Mesh)
	{
		Cached.Mesh = std::make_unique<FGpuMesh>();
	}
	// Sections that change every frame (effects) keep their buffers and only overwrite them;
	// grids rewrite their indices as the camera moves.
	FGpuMesh& Mesh = *Cached.Mesh;
	const int32 Cells = GridSide(Section);
	const bool bPatches = Cells > 0 && Cells % GridPatches::PatchCells == 0;
	Mesh.Upload(ScratchVertices, ScratchIndices, Cached.GeometryVersion != 0 || bPatches);
	Mesh.GridCells = bPatches ? Cells : 0;
	Mesh.PatchBounds.clear();
	Mesh.PatchSteps.clear();
	if (bPatches)
	{
		const size_t Side = size_t(Cells + 1);
		Mesh.GridOrigin = Section.Vertices[0];
		Mesh.ColumnReach = Section.Vertices[1] - Section.Vertices[0];
		Mesh.RowReach = Section.Vertices[Side] - Section.Vertices[0];
		const int32 PerSide = Cells / GridPatches::PatchCells;
		for (int32 PatchRow = 0; PatchRow < PerSide; ++PatchRow)
		{
			for (int32 PatchColumn = 0; PatchColumn < PerSide; ++PatchColumn)
			{
				FBox Bounds;
				for (int32 Row = 0; Row <= GridPatches::PatchCells; ++Row)
				{
					for (int32 Column = 0; Column <= GridPatches::PatchCells; ++Column)
					{
						Bounds += Section.Vertices[size_t(PatchRow * GridPatches::PatchCells + Row) * Side +
							size_t(PatchColumn * GridPatches::PatchCells + Column)];
					}
				}
				Mesh.PatchBounds.push_back(Bounds);
			}
		}
	}
	Cached.GeometryVersion = Component->GetGeometryVersion();
	return &Mesh;
}

template <typename FIsBoxSeen>
int32 FSceneRenderer::FImpl::SelectPatches(
	FGpuMesh& Mesh, const FTransform& Transform, const FSceneView& View, const FIsBoxSeen& IsBoxSeen)
{
	constexpr int32 P = GridPatches::PatchCells;
	const int32 PerSide = Mesh.GridCells / P;
	// Steps of the patches and of a ring around them (the neighbouring sections' patches, whose
	// steps follow from where they lie), so that shared edges agree across sections too.
	const int32 Ring = PerSide + 2;
	const auto StepAt = [&](int32 PatchRow, int32 PatchColumn)
	{
		double MinX = std::numeric_limits<double>::max(), MaxX = -MinX, MinY = MinX, MaxY = -MinX;
		for (int32 Corner = 0; Corner < 4; ++Corner)
		{
			const double Row = double((PatchRow + (Corner >> 1)) * P);
			const double Column = double((PatchColumn + (Corner & 1)) * P);
			const FVector World =
				Transform.TransformPosition(Mesh.GridOrigin + Mesh.ColumnReach * Column + Mesh.RowReach * Row);
			MinX = std::min(MinX, World.X);
			MaxX = std::max(MaxX, World.X);
			MinY = std::min(MinY, World.Y);
			MaxY = std::max(MaxY, World.Y);
		}
		const double DX = std::max({MinX - View.Location.X, 0.0, View.Location.X - MaxX});
		const double DY = std::max({MinY - View.Location.Y, 0.0, View.Location.Y - MaxY});
		return GridPatches::StepForDistance(std::sqrt(DX * DX + DY * DY));
	};
	const auto At = [&](int32 Row, int32 Column) -> int8&
	{
		return ScratchSteps[size_t(Row + 1) * size_t(Ring) + size_t(Column + 1)];
	};
	ScratchSteps.resize(size_t(Ring) * size_t(Ring));
	for (int32 Row = -1; Row <= PerSide; ++Row)
	{
		for (int32 Column = -1; Column <= PerSide; ++Column)
		{
			At(Row, Column) = int8(StepAt(Row, Column));
		}
	}
	const auto Step = [&](int32 Row, int32 Column)
	{
		return std::abs(int32(At(Row, Column)));
	};
	// Patches not seen keep their step for their neighbours' edges, negated.
	int32 Seen = 0;
	for (int32 Index = 0; Index < PerSide * PerSide; ++Index)
	{
		if (IsBoxSeen(Mesh.PatchBounds[size_t(Index)].TransformBy(Transform)))
		{
			++Seen;
		}
		else
		{
			At(Index / PerSide, Index % PerSide) *= -1;
		}
	}
	// The indices only change with the choice: a neighbour's step shapes a shared edge even when
	// the patch itself is unchanged.
	if (Seen == 0)
	{
		return 0;
	}
	if (Mesh.PatchSteps == ScratchSteps)
	{
		return Mesh.IndexCount;
	}
	Mesh.PatchSteps = ScratchSteps;
	ScratchIndices.clear();
	for (int32 Index = 0; Index < PerSide * PerSide; ++Index)
	{
		const int32 Row = Index / PerSide, Column = Index % PerSide;
		const int32 Own = At(Row, Column);
		if (Own <= 0)
		{
			continue;
		}
		const std::array<int32, 4> EdgeSteps = {std::max(Own, Step(Row - 1, Column)),
			std::max(Own, Step(Row + 1, Column)), std::max(Own, Step(Row, Column - 1)),
			std::max(Own, Step(Row, Column + 1))};
		GridPatches::AppendPatch(Mesh.GridCells, Row, Column, Own, EdgeSteps, ScratchIndices);
	}
	Mesh.Array.Bind();
	Mesh.Indices.Upload(ScratchIndices.data(), ScratchIndices.size() * sizeof(uint32), true);
	glBindVertexArray(0);
	Mesh.IndexCount = int32(ScratchIndices.size());
	return Mesh.IndexCount;
}

const FGLTexture* FSceneRenderer::FImpl::GetTexture(UTexture* Texture)
{
	const auto Found = Textures.find(Texture);
	if (Found != Textures.end())
	{
		return Found->second ? Found->second.get() : &PlaceholderTexture;
	}
	auto Gpu = std::make_unique<FGLTexture>();
	if (!Gpu->LoadPng(Texture->SourcePath))
	{
		ReportOnce(Texture,
			"Render: texture " + Texture->GetName() + " cannot be read from \"" + Texture->SourcePath +
				"\"; a placeholder is drawn");
		Gpu.reset();
	}
	const FGLTexture* Result = Gpu ? Gpu.get() : &PlaceholderTexture;
	Textures.emplace(Texture, std::move(Gpu));
	return Result;
}

void FSceneRenderer::FImpl::AddItem(const FGpuMesh* Mesh, uint32 FirstIndex, int32 IndexCount,
	UMaterialInterface* Material, const FMatrix44f& Model, const FVector& Center, double Radius, const FBox& Bounds,
	const UPrimitiveComponent* Component, const FSceneView& View, bool bPlaceholder, bool bSkinned, int8 FrontSide)
{
	FDrawItem Item;
	Item.Mesh = Mesh;
	Item.FirstIndex = FirstIndex;
	Item.IndexCount = IndexCount;
	Item.Material = Material;
	Item.Matrix = uint32(Matrices.size());
	Item.Channels = ChannelMask(Component->LightingChannels);
	Item.bCastShadow = Component->bCastShadow;
	Item.bPlaceholder = bPlaceholder;
	Item.bSkinned = bSkinned;
	// A closed mesh around the camera (the sky) is seen from inside: both sides are drawn. Outside
	// its box (by more than the near plane's reach, which could open it) the camera sees only its
	// outside, even where it stands within its bounding sphere (beside a large flat box).
	if (FrontSide != 0 && !bPlaceholder && !Bounds.ExpandBy(NearPlaneReach).IsInside(View.Location))
	{
		// Under an unmirrored view, triangles whose (b - a) x (c - a) points to their seen side
		// run clockwise on screen; a mirroring model matrix or view turns them the other way.
		const bool bMirrored = (Determinant3x3(Model) < 0.0) != (ViewDeterminantSign < 0.0);
		Item.FrontFace = (FrontSide > 0) != bMirrored ? GL_CW : GL_CCW;
	}
	Item.Blend = bPlaceholder ? EBlend::Opaque : ResolveMaterial(Material).Blend;
	// What surrounds the whole view (the sky) goes behind everything, so that the depth test
	// spares the pixels the rest covers.
	Item.Depth = Radius > BackgroundRadius ? std::numeric_limits<float>::max()
										   : float(FVector::Dist(Center, View.Location) - Radius);
	Item.Center = Center;
	Item.Radius = Radius;
	Matrices.push_back(Model);
	(Item.Blend == EBlend::Opaque ? Opaque : Translucent).push_back(Item);
	++Stats.Instances;
}

void FSceneRenderer::FImpl::AddStaticMesh(const FGpuRenderData* Gpu, const UStaticMesh* Mesh,
	const UStaticMeshComponent* Component, const FMatrix44f& Model, const FVector& Center, double Radius,
	const FBox& Bounds, const FSceneView& View)
{
	if (Gpu == nullptr)
	{
		AddPlaceholder(Mesh->Bounds, Model, nullptr, Center, Radius, Bounds, Component, View, true);
		return;
	}
	for (size_t Index = 0; Index < Gpu->Sections.size(); ++Index)
	{
		const FMeshSection& Section = Gpu->Sections[Index];
		AddItem(Gpu->Mesh.get(), Section.FirstIndex, int32(Section.NumTriangles * 3),
			Component->GetMaterial(int32(Section.MaterialIndex)), Model, Center, Radius, Bounds, Component, View, false,
			false, Gpu->FrontSide[Index]);
	}
}

void FSceneRenderer::FImpl::AddPlaceholder(const FBox& LocalBounds, const FMatrix44f& Model,
	UMaterialInterface* Material, const FVector& Center, double Radius, const FBox& Bounds,
	const UPrimitiveComponent* Component, const FSceneView& View, bool bBroken)
{
	AddItem(&Cube, 0, Cube.IndexCount, Material, Model * BoxMatrix(LocalBounds), Center, Radius, Bounds, Component,
		View, bBroken);
}

void FSceneRenderer::FImpl::Gather(UWorld* World, const FSceneView& View, const FFrustum& Frustum, double MaxDistance)
{
	Opaque.clear();
	Translucent.clear();
	Matrices.clear();
	Palette.clear();
	Directionals.clear();
	Points.clear();
	Ambient = FVector::ZeroVector;
	Fog = nullptr;
	const float Now = float(World->GetTimeSeconds());
	const double MaxDistanceSquared = MaxDistance * MaxDistance;
	// Near enough and inside the view.
	const auto IsSeen = [&](const FVector& Center, double Radius)
	{
		if (Radius < AlwaysDrawnRadius)
		{
			const double Reach = MaxDistance + Radius;
			if (FVector::DistSquared(Center, View.Location) > std::max(Reach * Reach, MaxDistanceSquared))
			{
				return false;
			}
		}
		return Frustum.IntersectsSphere(Center, Radius);
	};
	const auto IsBoxSeen = [&](const FBox& Box)
	{
		return Box.IsValid && IsSeen(Box.GetCenter(), Box.GetExtent().Size());
	};

	for (AActor* Actor : World->GetActors())
	{
		if (Actor == nullptr || Actor->IsActorBeingDestroyed() || Actor->IsHidden())
		{
			continue;
		}
		for (UActorComponent* Component : Actor->GetComponents())
		{
			if (Component == nullptr || !Component->IsRegistered())
			{
				continue;
			}
			if (ULightComponentBase* Light = Cast<ULightComponentBase>(Component))
			{
				if (!Light->IsVisible())
				{
					continue;
				}
				if (UDirectionalLightComponent* Sun = Cast<UDirectionalLightComponent>(Light))
				{
					Directionals.push_back(
						{-Sun->GetForwardVector(), ToVector(Sun->LightColor, Sun->Intensity * DirectionalScale),
							ChannelMask(Sun->LightingChannels), Sun->bCastShadows, Sun->ForwardShadingPriority});
				}
				else if (UPointLightComponent* Point = Cast<UPointLightComponent>(Light))
				{
					const FVector Position = Point->GetComponentLocation();
					Points.push_back({Position, std::max(Point->AttenuationRadius, 1.0f),
						ToVector(Point->LightColor, Point->Intensity * PointScale),
						ChannelMask(Point->LightingChannels), FVector::DistSquared(Position, View.Location)});
				}
				else if (Cast<USkyLightComponent>(Light))
				{
					Ambient += ToVector(Light->LightColor, Light->Intensity * SkyScale);
				}
				continue;
			}
			if (UExponentialHeightFogComponent* FogComponent = Cast<UExponentialHeightFogComponent>(Component))
			{
				if (FogComponent->IsVisible() && Fog == nullptr)
				{
					Fog = FogComponent;
				}
				continue;
			}
			UPrimitiveComponent* Primitive = Cast<UPrimitiveComponent>(Component);
			if (Primitive == nullptr || !Primitive->IsVisible() || Cast<UShapeComponent>(Primitive) != nullptr ||
				(Primitive->bOwnerNoSee && Actor == View.ViewOwner))
			{
				continue;
			}
			bool bDrawn = false;
			if (UInstancedStaticMeshComponent* Instanced = Cast<UInstancedStaticMeshComponent>(Primitive))
			{
				const UStaticMesh* Mesh = Instanced->GetStaticMesh();
				if (Mesh == nullptr || Instanced->GetInstanceCount() == 0 || !Mesh->Bounds.IsValid)
				{
					continue;
				}
				const FGpuRenderData* Gpu = GetStaticMesh(Mesh);
				const FVector LocalCenter = Mesh->Bounds.GetCenter();
				const double LocalRadius = Mesh->Bounds.GetExtent().Size();
				FTransform Transform;
				for (int32 Index = 0; Index < Instanced->GetInstanceCount(); ++Index)
				{
					Instanced->GetInstanceTransform(Index, Transform, true);
					const FVector Center = Transform.TransformPosition(LocalCenter);
					const double Radius = LocalRadius * Transform.GetScale3D().GetAbsMax();
					if (!IsSeen(Center, Radius))
					{
						++Stats.Culled;
						continue;
					}
					const FMatrix44f Model = FMatrix44f::FromTransform(Transform);
					AddStaticMesh(
						Gpu, Mesh, Instanced, Model, Center, Radius, Mesh->Bounds.TransformBy(Transform), View);
					bDrawn = true;
				}
			}
			else if (UStaticMeshComponent* Static = Cast<UStaticMeshComponent>(Primitive))
			{
				const UStaticMesh* Mesh = Static->GetStaticMesh();
				const FBox Bounds = Static->GetComponentBounds();
				if (Mesh == nullptr || !IsBoxSeen(Bounds))
				{
					Stats.Culled += Mesh != nullptr ? 1 : 0;
					continue;
				}
				AddStaticMesh(GetStaticMesh(Mesh), Mesh, Static,
					FMatrix44f::FromTransform(Static->GetComponentTransform()), Bounds.GetCenter(),
					Bounds.GetExtent().Size(), Bounds, View);
				bDrawn = true;
			}
			else if (USkeletalMeshComponent* Skinned = Cast<USkeletalMeshComponent>(Primitive))
			{
				const USkeletalMesh* Mesh = Skinned->GetSkeletalMeshAsset();
				const FBox Bounds = Skinned->GetComponentBounds();
				if (Mesh == nullptr || !IsBoxSeen(Bounds))
				{
					Stats.Culled += Mesh != nullptr ? 1 : 0;
					continue;
				}
				FMatrix44f Model = FMatrix44f::FromTransform(Skinned->GetComponentTransform());
				const FGpuRenderData* Gpu = GetSkeletalMesh(Mesh);
				const std::vector<FMatrix3x4f>* Bones = Gpu != nullptr ? &Skinned->GetSkinningMatrices() : nullptr;
				bDrawn = true;
				if (Bones == nullptr || Bones->empty())
				{
					// Nothing skinned to draw: its bounds, in its first material.
					AddPlaceholder(Mesh->Bounds, Model, Skinned->GetMaterial(0), Bounds.GetCenter(),
						Bounds.GetExtent().Size(), Bounds, Primitive, View, false);
				}
				else
				{
					// The instance's first palette entry rides in the model matrix's unused
					// bottom-left element (affine matrices hold 0 there); the shader takes it out.
					Model.At(3, 0) = float(Palette.size());
					Palette.insert(Palette.end(), Bones->begin(), Bones->end());
					for (size_t Index = 0; Index < Gpu->Sections.size(); ++Index)
					{
						const FMeshSection& Section = Gpu->Sections[Index];
						if (Skinned->IsMaterialSectionShown(int32(Index), 0))
						{
							AddItem(Gpu->Mesh.get(), Section.FirstIndex, int32(Section.NumTriangles * 3),
								Skinned->GetMaterial(int32(Section.MaterialIndex)), Model, Bounds.GetCenter(),
								Bounds.GetExtent().Size(), Bounds, Primitive, View, false, true, Gpu->FrontSide[Index]);
						}
					}
				}
			}
			else if (UProceduralMeshComponent* Procedural = Cast<UProceduralMeshComponent>(Primitive))
			{
				const FTransform Transform = Procedural->GetComponentTransform();
				const FMatrix44f Model = FMatrix44f::FromTransform(Transform);
				for (int32 Index = 0; Index < Procedural->GetNumSections(); ++Index)
				{
					const FProcMeshSection* Section = Procedural->GetProcMeshSection(Index);
					if (Section == nullptr || !Section->bSectionVisible || Section->Triangles.empty())
					{
						continue;
					}
					const FBox Bounds = Section->Bounds.TransformBy(Transform);
					if (!IsBoxSeen(Bounds))
					{
						++Stats.Culled;
						continue;
					}
					FGpuMesh* Gpu = GetSection(Procedural, Index, *Section);
					int32 IndexCount = Gpu->IndexCount;
					if (Gpu->GridCells > 0)
					{
						IndexCount = SelectPatches(*Gpu, Transform, View, IsBoxSeen);
						if (IndexCount == 0)
						{
							++Stats.Culled;
							continue;
						}
					}
					AddItem(Gpu, 0, IndexCount, Procedural->GetMaterial(Index), Model, Bounds.GetCenter(),
						Bounds.GetExtent().Size(), Bounds, Primitive, View, false);
					bDrawn = true;
				}
			}
			if (bDrawn)
			{
				Primitive->LastRenderTime = Now;
			}
		}
	}
	// The shadow-casting light first, then by priority; the nearest point lights.
	std::sort(Directionals.begin(), Directionals.end(),
		[](const FDirectional& A, const FDirectional& B)
		{ return A.bShadow != B.bShadow ? A.bShadow : A.Priority > B.Priority; });
	if (Directionals.size() > size_t(MaxDirectional))
	{
		Directionals.resize(size_t(MaxDirectional));
	}
	if (Points.size() > size_t(MaxPoint))
	{
		std::partial_sort(Points.begin(), Points.begin() + MaxPoint, Points.end(),
			[](const FPoint& A, const FPoint& B) { return A.DistanceSquared < B.DistanceSquared; });
		Points.resize(size_t(MaxPoint));
	}
	// Opaque items by mesh and material, so that equal neighbours draw as one instanced call;
	// translucent ones from far to near.
	std::sort(
		Opaque.begin(), Opaque.end(), [](const FDrawItem& A, const FDrawItem& B) { return DrawKey(A) < DrawKey(B); });
	std::sort(Translucent.begin(), Translucent.end(),
		[](const FDrawItem& A, const FDrawItem& B) { return A.Depth > B.Depth; });
	// Runs of equal mesh and material, nearest first.
	OpaqueBatches.clear();
	for (size_t Start = 0; Start < Opaque.size();)
	{
		const FDrawItem& First = Opaque[Start];
		FBatch Batch{uint32(Start), uint32(Start + 1), First.Depth, FVector(), 0.0};
		FBox Bounds(First.Center - FVector(First.Radius), First.Center + FVector(First.Radius));
		while (Batch.End < Opaque.size() && DrawKey(Opaque[Batch.End]) == DrawKey(First))
		{
			const FDrawItem& Item = Opaque[Batch.End];
			Batch.Depth = std::min(Batch.Depth, Item.Depth);
			Bounds += FBox(Item.Center - FVector(Item.Radius), Item.Center + FVector(Item.Radius));
			++Batch.End;
		}
		Batch.Center = Bounds.GetCenter();
		Batch.Radius = Bounds.GetExtent().Size();
		OpaqueBatches.push_back(Batch);
		Start = Batch.End;
	}
	// The ground, buildings and sky first, then the skinned figures, each nearest first: the
	// figures are many small triangles and cover few pixels, so a software rasteriser can fill
	// the large surfaces while their vertices are still being worked (see DrawItems).
	std::sort(OpaqueBatches.begin(), OpaqueBatches.end(),
		[this](const FBatch& A, const FBatch& B) {
			return std::make_pair(Opaque[A.Start].bSkinned, A.Depth) <
				std::make_pair(Opaque[B.Start].bSkinned, B.Depth);
		});
}

void FSceneRenderer::FImpl::UploadInstances()
{
	// The matrices in the order the items draw, so that a run of items is a run of instances.
	Ordered.clear();
	for (std::vector<FDrawItem>* List : {&Opaque, &Translucent})
	{
		for (FDrawItem& Item : *List)
		{
			Ordered.push_back(Matrices[Item.Matrix]);
			Item.Matrix = uint32(Ordered.size() - 1);
		}
	}
	InstanceBuffer.Upload(Ordered.data(), Ordered.size() * sizeof(FMatrix44f), true);
}

void FSceneRenderer::FImpl::UploadPalette()
{
	if (Palette.empty())
	{
		return;
	}
	PaletteBuffer.Upload(Palette.data(), Palette.size() * sizeof(FMatrix3x4f), true);
	glActiveTexture(GL_TEXTURE2);
	glBindTexture(GL_TEXTURE_BUFFER, PaletteTexture);
	glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, PaletteBuffer.GetHandle());
	glActiveTexture(GL_TEXTURE0);
}

void FSceneRenderer::FImpl::BindInstances(const FGpuMesh& Mesh, uint32 First) const
{
	Mesh.Array.Bind();
	InstanceBuffer.Bind();
	for (uint32 Column = 0; Column < 4; ++Column)
	{
		glEnableVertexAttribArray(4 + Column);
		glVertexAttribPointer(4 + Column, 4, GL_FLOAT, GL_FALSE, GLsizei(sizeof(FMatrix44f)),
			reinterpret_cast<const void*>(size_t(First) * sizeof(FMatrix44f) + Column * 4 * sizeof(float)));
		glVertexAttribDivisor(4 + Column, 1);
	}
}

void FSceneRenderer::FImpl::DrawShadowMap(const FMatrix44f& LightViewProjection)
{
	ShadowTarget.Bind();
	glClear(GL_DEPTH_BUFFER_BIT);
	for (FGLShaderProgram& Program : DepthPrograms)
	{
		Program.Use();
		Program.SetMatrix(Program.GetUniform("ViewProjection"), LightViewProjection);
		Program.SetInt(Program.GetUniform("BonePalette"), 2);
	}
	bool bSkinned = true;
	for (const FBatch& Batch : OpaqueBatches)
	{
		const FDrawItem& First = Opaque[Batch.Start];
		if (!First.bCastShadow)
		{
			continue;
		}
		if (First.bSkinned != bSkinned)
		{
			bSkinned = First.bSkinned;
			DepthPrograms[bSkinned ? 1 : 0].Use();
		}
		BindInstances(*First.Mesh, First.Matrix);
		glDrawElementsInstanced(GL_TRIANGLES, First.IndexCount, GL_UNSIGNED_INT,
			reinterpret_cast<const void*>(size_t(First.FirstIndex) * sizeof(uint32)), GLsizei(Batch.End - Batch.Start));
		++Stats.DrawCalls;
		Stats.Triangles += int64(First.IndexCount / 3) * int64(Batch.End - Batch.Start);
	}
}

FLitProgram* FSceneRenderer::FImpl::GetLitProgram(const FLitKey& Key)
{
	const auto [Found, bNew] = LitPrograms.try_emplace(Key.Pack());
	if (bNew)
	{
		// A program that does not build stays null, so its error is logged once.
		auto Program = std::make_unique<FLitProgram>();
		if (Program->Load(Key))
		{
			Found->second = std::move(Program);
		}
	}
	if (!Found->second)
	{
		return nullptr;
	}
	FLitProgram& Lit = *Found->second;
	const FGLShaderProgram& P = Lit.Program;
	P.Use();
	if (Lit.Frame != Frame)
	{
		Lit.Frame = Frame;
		P.SetMatrix(Lit.ViewProjection, FrameViewProjection);
		P.SetVector(Lit.CameraPosition, ViewLocation);
		P.SetVector(Lit.Ambient, Ambient);
		P.SetFloat(Lit.Exposure, Exposure);
		if (Fog != nullptr)
		{
			P.SetVector4(Lit.FogParams, Fog->FogDensity, Fog->FogHeightFalloff, float(Fog->GetComponentLocation().Z),
				Fog->StartDistance);
			P.SetVector(Lit.FogColor, ToVector(Fog->FogInscatteringColor, 1.0f));
		}
		P.SetMatrix(Lit.ShadowMatrix, ShadowMatrix);
		P.SetFloat(Lit.ShadowTexel, 1.0f / float(std::max(ShadowTarget.GetWidth(), 1)));
	}
	return &Lit;
}

bool FSceneRenderer::FImpl::FindCasters(double HalfWidth, double Depth)
{
	CasterReach = FBox();
	for (const FBatch& Batch : OpaqueBatches)
	{
		if (!Opaque[Batch.Start].bCastShadow)
		{
			continue;
		}
		for (uint32 Index = Batch.Start; Index < Batch.End; ++Index)
		{
			const FDrawItem& Item = Opaque[Index];
			const FVector P = LightView.TransformPosition(Item.Center);
			const double R = Item.Radius;
			if (std::abs(P.X) - R <= HalfWidth && std::abs(P.Y) - R <= HalfWidth && -P.Z + R >= 0.0 &&
				-P.Z - R <= Depth)
			{
				CasterReach += FBox(FVector(P.X - R, P.Y - R, -P.Z - R), FVector(P.X + R, P.Y + R, -P.Z + R));
			}
		}
	}
	return CasterReach.IsValid;
}

void FSceneRenderer::FImpl::SelectLights(
	uint8 Channels, const FVector& Center, double Radius, bool bUnlit, FLitKey& Key)
{
	Key.Directional = 0;
	Key.Point = 0;
	Key.ShadowTaps = 0;
	if (bUnlit)
	{
		return;
	}
	for (int32 Index = 0; Index < int32(Directionals.size()); ++Index)
	{
		if ((Directionals[size_t(Index)].Channels & Channels) != 0)
		{
			BatchDirectional[Key.Directional++] = Index;
		}
	}
	for (int32 Index = 0; Index < int32(Points.size()); ++Index)
	{
		const FPoint& Point = Points[size_t(Index)];
		if ((Point.Channels & Channels) != 0 && FVector::Dist(Point.Position, Center) < double(Point.Radius) + Radius)
		{
			BatchPoint[Key.Point++] = Index;
		}
	}
	// The sun's shadow where the batch is in its light, on the map and not wholly in front of or
	// beside everything that casts one. The sky is not.
	if (ShadowTaps > 0 && Key.Directional > 0 && BatchDirectional[0] == 0 && Radius < BackgroundRadius)
	{
		const FVector P = LightView.TransformPosition(Center);
		if (P.X + Radius >= CasterReach.Min.X && P.X - Radius <= CasterReach.Max.X &&
			P.Y + Radius >= CasterReach.Min.Y && P.Y - Radius <= CasterReach.Max.Y &&
			-P.Z + Radius >= CasterReach.Min.Z)
		{
			Key.ShadowTaps = uint8(ShadowTaps);
		}
	}
}

void FSceneRenderer::FImpl::DrawItems(
	const std::vector<FDrawItem>& Items, const std::vector<FBatch>* Batches, bool bFloor)
{
	EBlend CurrentBlend = EBlend::Opaque;
	uint32 CurrentFrontFace = 0;
	int64 TrianglesSinceFlush = 0;
	const FGLShaderProgram* Program = nullptr;
	const size_t Count = Batches != nullptr ? Batches->size() : Items.size();
	for (size_t Index = 0; Index < Count; ++Index)
	{
		const size_t Start = Batches != nullptr ? (*Batches)[Index].Start : Index;
		const size_t End = Batches != nullptr ? (*Batches)[Index].End : Index + 1;
		const FDrawItem& First = Items[Start];
		FMaterialState Material = ResolveMaterial(First.Material);
		const FGLTexture* Texture = Material.Texture != nullptr ? GetTexture(Material.Texture) : nullptr;
		if (First.bPlaceholder)
		{
			// Unlit, so that it shows whatever the lights do.
			Material = FMaterialState();
			Material.Base = FLinearColor::White;
			Material.bUnlit = true;
			Texture = &PlaceholderTexture;
		}
		if (Material.Blend != CurrentBlend)
		{
			CurrentBlend = Material.Blend;
			glEnable(GL_BLEND);
			if (CurrentBlend == EBlend::Additive)
			{
				glBlendFunc(GL_ONE, GL_ONE);
			}
			else
			{
				glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			}
		}
		if (First.FrontFace != CurrentFrontFace)
		{
			// Closed meshes skip the faces turned away: a software rasteriser pays for every
			// triangle it sets up.
			CurrentFrontFace = First.FrontFace;
			if (CurrentFrontFace == 0)
			{
				glDisable(GL_CULL_FACE);
			}
			else
			{
				glEnable(GL_CULL_FACE);
				glCullFace(GL_BACK);
				glFrontFace(GLenum(CurrentFrontFace));
			}
		}
		if (bFloor)
		{
			const FGLShaderProgram& Wanted = FloorPrograms[First.bSkinned ? 1 : 0];
			if (Program != &Wanted)
			{
				Program = &Wanted;
				Program->Use();
			}
			// Every item samples a texture, its own or a white one.
			(Texture != nullptr ? Texture : &WhiteTexture)->Bind(0);
		}
		else
		{
			FLitKey Key;
			Key.Bones = First.bSkinned ? First.Mesh->Influences : 0;
			Key.Blend = Material.Blend;
			Key.bUnlit = Material.bUnlit;
			Key.bTextured = Texture != nullptr;
			Key.bFog = Fog != nullptr && Material.Blend != EBlend::Additive;
			Key.bAdded =
				Key.bFog || Material.Emissive.R != 0.0f || Material.Emissive.G != 0.0f || Material.Emissive.B != 0.0f;
			const FBatch* Batch = Batches != nullptr ? &(*Batches)[Index] : nullptr;
			SelectLights(First.Channels, Batch != nullptr ? Batch->Center : First.Center,
				Batch != nullptr ? Batch->Radius : First.Radius, Material.bUnlit, Key);
			FLitProgram* Lit = GetLitProgram(Key);
			if (Lit == nullptr)
			{
				continue;
			}
			Program = &Lit->Program;
			const FGLShaderProgram& P = Lit->Program;
			P.SetVector4(Lit->BaseColor, Material.Base.R, Material.Base.G, Material.Base.B, Material.Base.A);
			P.SetVector(Lit->Emissive, FVector(Material.Emissive.R, Material.Emissive.G, Material.Emissive.B));
			P.SetFloat(Lit->UVScale, Material.UVScale);
			for (int32 Light = 0; Light < Key.Directional; ++Light)
			{
				const FDirectional& Directional = Directionals[size_t(BatchDirectional[Light])];
				P.SetVector(Lit->DirectionalToLight[Light], Directional.ToLight);
				P.SetVector(Lit->DirectionalColor[Light], Directional.Color);
			}
			for (int32 Light = 0; Light < Key.Point; ++Light)
			{
				const FPoint& Point = Points[size_t(BatchPoint[Light])];
				P.SetVector4(Lit->PointPositionRadius[Light], float(Point.Position.X), float(Point.Position.Y),
					float(Point.Position.Z), Point.Radius);
				P.SetVector(Lit->PointColor[Light], Point.Color);
			}
			if (Texture != nullptr)
			{
				Texture->Bind(0);
			}
		}
		BindInstances(*First.Mesh, First.Matrix);
		glDrawElementsInstanced(GL_TRIANGLES, First.IndexCount, GL_UNSIGNED_INT,
			reinterpret_cast<const void*>(size_t(First.FirstIndex) * sizeof(uint32)), GLsizei(End - Start));
		++Stats.DrawCalls;
		const int64 Triangles = int64(First.IndexCount / 3) * int64(End - Start);
		Stats.Triangles += Triangles;
		// What is drawn so far goes to the rasteriser now, instead of with the whole frame: after
		// the ground and buildings, then every so many triangles of figures, so that a software
		// rasteriser's threads fill pixels while the rest is still being set up.
		TrianglesSinceFlush += Triangles;
		const bool bMoreBatches = Batches != nullptr && Index + 1 < Count;
		if (bMoreBatches &&
			((!First.bSkinned && Items[(*Batches)[Index + 1].Start].bSkinned) || TrianglesSinceFlush > FlushTriangles))
		{
			TrianglesSinceFlush = 0;
			glFlush();
		}
	}
	glDisable(GL_CULL_FACE);
}

void FSceneRenderer::FImpl::DrawFloor(const FMatrix44f& ViewProjection)
{
	// One light: the first directional one, else a white one from straight above.
	const FVector ToLight = Directionals.empty() ? FVector(0.0, 0.0, 1.0) : Directionals[0].ToLight;
	const FVector LightColor = Directionals.empty() ? FVector(DirectionalScale) : Directionals[0].Color;
	for (const FGLShaderProgram& P : FloorPrograms)
	{
		P.Use();
		P.SetMatrix(P.GetUniform("ViewProjection"), ViewProjection);
		P.SetVector(P.GetUniform("ToLight"), ToLight);
		P.SetVector(P.GetUniform("LightColor"), LightColor);
		P.SetVector(P.GetUniform("Ambient"), Ambient);
		P.SetInt(P.GetUniform("BonePalette"), 2);
		P.SetInt(P.GetUniform("BaseTexture"), 0);
	}
	DrawItems(Opaque, &OpaqueBatches, true);
	glDepthMask(GL_FALSE);
	DrawItems(Translucent, nullptr, true);
}

FSceneRenderer::FSceneRenderer() : Impl(std::make_unique<FImpl>()) {}

FSceneRenderer::~FSceneRenderer()
{
	if (Impl->PaletteTexture != 0)
	{
		glDeleteTextures(1, &Impl->PaletteTexture);
	}
	if (Impl->FragmentQueries[0] != 0)
	{
		glDeleteQueries(2, Impl->FragmentQueries);
	}
}

bool FSceneRenderer::Initialize()
{
	if (Impl->bInitialized)
	{
		return true;
	}
	// The lit pass's programs are made as batches need them; these two show now whether its shader
	// builds at all.
	FLitKey Static;
	Static.Directional = 1;
	FLitKey Skinned = Static;
	Skinned.Bones = 4;
	if (Impl->GetLitProgram(Static) == nullptr || Impl->GetLitProgram(Skinned) == nullptr ||
		!Impl->DepthPrograms[0].Load("Depth") || !Impl->DepthPrograms[1].Load("Depth", "#define SKINNED 1\n") ||
		!Impl->FloorPrograms[0].Load("Floor") || !Impl->FloorPrograms[1].Load("Floor", "#define SKINNED 1\n") ||
		!Impl->ScreenPrograms[0].Load("Screen"))
	{
		return false;
	}
	glGenTextures(1, &Impl->PaletteTexture);
	// Magenta and black squares: plainly not the art that was meant.
	FRgbaImage Checker(8, 8);
	for (int32 Y = 0; Y < 8; ++Y)
	{
		for (int32 X = 0; X < 8; ++X)
		{
			Checker.SetPixel(X, Y, ((X / 4 + Y / 4) % 2) != 0 ? FColor(255, 0, 255, 255) : FColor(20, 20, 20, 255));
		}
	}
	Impl->PlaceholderTexture.Upload(Checker);
	Impl->WhiteTexture.Upload(FRgbaImage(1, 1, FColor(255, 255, 255, 255)));
	glBindTexture(GL_TEXTURE_2D, Impl->PlaceholderTexture.GetHandle());
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	std::vector<FMeshVertex> Vertices;
	std::vector<uint32> Indices;
	MakeUnitCube(Vertices, Indices);
	Impl->Cube.Upload(Vertices, Indices, false);
	Impl->bInitialized = true;
	return true;
}

bool FSceneRenderer::GetPlayerView(const UWorld* World, int32 Width, int32 Height, FSceneView& OutView)
{
	const APlayerController* Player = World != nullptr ? World->GetFirstPlayerController() : nullptr;
	if (Player == nullptr)
	{
		return false;
	}
	Player->GetPlayerViewPoint(OutView.Location, OutView.Rotation);
	OutView.FieldOfView = Player->GetViewFieldOfView();
	OutView.Width = Width;
	OutView.Height = Height;
	OutView.ViewOwner = Player->GetViewTarget();
	OutView.ExposureBias = 0.0f;
	if (OutView.ViewOwner != nullptr)
	{
		if (const UCameraComponent* Camera = OutView.ViewOwner->FindComponentByClass<UCameraComponent>())
		{
			if (Camera->PostProcessSettings.bOverride_AutoExposureBias)
			{
				OutView.ExposureBias = Camera->PostProcessSettings.AutoExposureBias * Camera->PostProcessBlendWeight;
			}
		}
	}
	return true;
}

void FSceneRenderer::RenderWorld(UWorld* World, const FSceneView& View, uint32 Overlay)
{
	Impl->RenderFrame(World, View, Overlay, false);
}

void FSceneRenderer::RenderFloor(UWorld* World, const FSceneView& View, uint32 Overlay)
{
	Impl->RenderFrame(World, View, Overlay, true);
}

void FSceneRenderer::SetCountFragments(bool bCount)
{
	Impl->bCountFragments = bCount;
}

void FSceneRenderer::FImpl::RenderFrame(UWorld* World, const FSceneView& View, uint32 Overlay, bool bFloor)
{
	Stats = FRenderStats();
	++Frame;
	if (!bInitialized || World == nullptr)
	{
		return;
	}
	const Scalability::FRenderSettings Settings = Scalability::GetRenderSettings();
	const int32 Width = std::max(View.Width, 1);
	const int32 Height = std::max(View.Height, 1);
	const int32 SceneWidth = std::max(1, int32(std::lround(Width * Settings.ScreenPercentage / 100.0f)));
	const int32 SceneHeight = std::max(1, int32(std::lround(Height * Settings.ScreenPercentage / 100.0f)));
	Stats.SceneWidth = SceneWidth;
	Stats.SceneHeight = SceneHeight;
	SceneTarget.Resize(SceneWidth, SceneHeight);
	OutputTarget.Resize(Width, Height);

	const FMatrix44f ViewMatrix = FMatrix44f::LookFrom(View.Location, View.Rotation);
	const FMatrix44f Projection =
		FMatrix44f::Perspective(View.FieldOfView, float(Width) / float(Height), NearPlane, FarPlane);
	const FMatrix44f ViewProjection = Projection * ViewMatrix;
	ViewDeterminantSign = Determinant4x4(ViewProjection) < 0.0 ? -1.0 : 1.0;
	Gather(World, View, FFrustum::FromViewProjection(ViewProjection),
		BaseViewDistance * double(Settings.ViewDistanceScale));
	UploadInstances();
	UploadPalette();

	glDisable(GL_CULL_FACE);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LEQUAL);
	glDepthMask(GL_TRUE);
	glDisable(GL_BLEND);

	// The directional light's shadow over the area in front of the camera, when something on it
	// casts one.
	ShadowTaps = 0;
	if (!bFloor && !Directionals.empty() && Directionals[0].bShadow && Settings.ShadowQuality > 0)
	{
		const FVector Forward = FQuat(View.Rotation).GetForwardVector();
		const FVector Focus = View.Location + Forward * (ShadowRadius * 0.6);
		const FVector ToLight = Directionals[0].ToLight;
		const FVector Up = std::abs(ToLight.Z) > 0.9 ? FVector(1, 0, 0) : FVector(0, 0, 1);
		LightView = FMatrix44f::LookAlong(Focus + ToLight * ShadowRadius * 4.0, -ToLight, Up);
		if (FindCasters(ShadowRadius, ShadowRadius * 8.0))
		{
			const int32 Resolution = Settings.ShadowMaxResolution;
			ShadowTarget.Resize(Resolution, Resolution, FGLRenderTarget::EKind::DepthOnly);
			ShadowMatrix =
				FMatrix44f::Orthographic(float(ShadowRadius), float(ShadowRadius), 1.0f, float(ShadowRadius * 8.0)) *
				LightView;
			DrawShadowMap(ShadowMatrix);
			// The filtered compare already softens the edge; the highest quality takes nine taps.
			ShadowTaps = Settings.ShadowQuality >= 5 ? 9 : 1;
			Stats.bShadowMap = true;
		}
	}
	FrameViewProjection = ViewProjection;
	ViewLocation = View.Location;
	Exposure = std::exp2(View.ExposureBias);

	SceneTarget.Bind();
	glClearColor(View.ClearColor.R, View.ClearColor.G, View.ClearColor.B, 1.0f);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	// Both counts where the driver has them: the fragments that pass the depth test, and every
	// fragment the pixel stage runs for (llvmpipe counts whole 4x4 blocks).
	const bool bCountInvocations = bCountFragments && epoxy_has_gl_extension("GL_ARB_pipeline_statistics_query");
	if (bCountFragments)
	{
		if (FragmentQueries[0] == 0)
		{
			glGenQueries(2, FragmentQueries);
		}
		glBeginQuery(GL_SAMPLES_PASSED, FragmentQueries[0]);
		if (bCountInvocations)
		{
			glBeginQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB, FragmentQueries[1]);
		}
	}

	if (bFloor)
	{
		DrawFloor(ViewProjection);
	}
	else
	{
		glActiveTexture(GL_TEXTURE1);
		glBindTexture(GL_TEXTURE_2D, ShadowTaps > 0 ? ShadowTarget.GetDepthTexture() : 0);
		DrawItems(Opaque, &OpaqueBatches);
		glDepthMask(GL_FALSE);
		DrawItems(Translucent, nullptr);
	}
	glDepthMask(GL_TRUE);
	glDisable(GL_BLEND);
	glBindVertexArray(0);
	if (bCountFragments)
	{
		glEndQuery(GL_SAMPLES_PASSED);
		GLuint64 Count = 0;
		glGetQueryObjectui64v(FragmentQueries[0], GL_QUERY_RESULT, &Count);
		Stats.FragmentsPassed = int64(Count);
		if (bCountInvocations)
		{
			glEndQuery(GL_FRAGMENT_SHADER_INVOCATIONS_ARB);
			glGetQueryObjectui64v(FragmentQueries[1], GL_QUERY_RESULT, &Count);
			Stats.FragmentsShaded = int64(Count);
		}
	}

	// Scaled to the output, smoothed when anti-aliasing is on, under the HUD.
	const bool bScaled = SceneWidth != Width || SceneHeight != Height;
	const int32 Smooth = Settings.AntiAliasingMethod > 0 ? Settings.PostProcessAAQuality : 0;
	const int32 Variant = (bScaled ? 1 : 0) | (Smooth > 0 ? 2 : 0) | (Overlay != 0 ? 4 : 0);
	FGLShaderProgram& S = ScreenPrograms[Variant];
	if (!S.IsValid() && !ScreenTried[Variant])
	{
		// Tried once: a variant that does not build is in the log once.
		ScreenTried[Variant] = true;
		std::string Defines;
		Defines += bScaled ? "#define SCALED 1\n" : "";
		Defines += Smooth > 0 ? "#define SMOOTH 1\n" : "";
		Defines += Overlay != 0 ? "#define OVERLAY 1\n" : "";
		S.Load("Screen", Defines);
	}
	OutputTarget.Bind();
	glDisable(GL_DEPTH_TEST);
	S.Use();
	S.SetInt(S.GetUniform("Source"), 0);
	S.SetInt(S.GetUniform("Overlay"), 1);
	S.SetFloat(S.GetUniform("Strength"), std::clamp(float(Smooth) / 6.0f, 0.0f, 1.0f) * 0.5f);
	glUniform2f(S.GetUniform("SourceTexel"), 1.0f / float(SceneWidth), 1.0f / float(SceneHeight));
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, Overlay);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, SceneTarget.GetColorTexture());
	ScreenArray.Bind();
	glDrawArrays(GL_TRIANGLES, 0, 3);
	++Stats.DrawCalls;
	glBindVertexArray(0);

	// Sections of components that are gone are let go now and then.
	if (Frame % 256 == 0)
	{
		for (auto It = Sections.begin(); It != Sections.end();)
		{
			It = Frame - It->second.LastFrame > 256 ? Sections.erase(It) : std::next(It);
		}
	}
}

void FSceneRenderer::PresentToWindow(int32 Width, int32 Height)
{
	FImpl& I = *Impl;
	glBindFramebuffer(GL_READ_FRAMEBUFFER, I.OutputTarget.GetFramebuffer());
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
	// The output already holds encoded bytes: copy them as they are.
	glDisable(GL_FRAMEBUFFER_SRGB);
	glBlitFramebuffer(0, 0, I.OutputTarget.GetWidth(), I.OutputTarget.GetHeight(), 0, 0, Width, Height,
		GL_COLOR_BUFFER_BIT, GL_LINEAR);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FSceneRenderer::ReadOutput(FRgbaImage& OutImage) const
{
	Impl->OutputTarget.ReadPixels(OutImage);
}

const FRenderStats& FSceneRenderer::GetStats() const
{
	return Impl->Stats;
}
