#pragma once

#include "Assets/RenderData.h"
#include "Core/Math.h"
#include "CoreUObject/Object.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class FTriangleMesh;

// Assets as data: meshes, skeletons, clips, materials, textures and sounds that the game loads by
// object path. They hold what the game and the engine's queries read; what only the renderer needs
// (render geometry, bone tracks) is read from its own file on its first use.

class UMaterialInterface;
class UTexture;

struct FMeshTriangle
{
	uint32 A = 0, B = 0, C = 0;
};

struct FMeshCollisionSphere
{
	FVector Center;
	double Radius = 0.0;
};

// Which collision answers a query that asks for simple or for complex (triangle) collision.
enum ECollisionTraceFlag : uint8
{
	// Simple queries see the simple shapes, complex queries the triangles.
	CTF_UseDefault = 0,
	CTF_UseSimpleAndComplex = 1,
	// Both see the simple shapes.
	CTF_UseSimpleAsComplex = 2,
	// Both see the triangles.
	CTF_UseComplexAsSimple = 3
};

class UStaticMesh : public UObject
{
	DECLARE_CLASS(UStaticMesh, UObject)

public:
	UStaticMesh();
	~UStaticMesh() override;

	FBox Bounds;
	// Simple collision: boxes and spheres in the mesh's own frame.
	std::vector<FBox> CollisionBoxes;
	std::vector<FMeshCollisionSphere> CollisionSpheres;
	// Complex collision (and render geometry): positions and triangles, corners clockwise seen
	// from the front.
	std::vector<FVector> Vertices;
	std::vector<FMeshTriangle> Triangles;
	// One material per slot, by slot name.
	std::vector<FName> MaterialSlotNames;
	std::vector<UMaterialInterface*> Materials;
	// An ECollisionTraceFlag.
	uint8 CollisionTraceFlag = CTF_UseDefault;
	// The render geometry file the asset names (a full path), empty when it names none.
	std::string RenderGeometryFile;
	// Without a render file: the material slot of each run of Triangles (none: all in slot 0).
	std::vector<FMeshSection> TriangleSections;

	FBox GetBoundingBox() const { return Bounds; }
	int32 GetNumSections() const { return int32(MaterialSlotNames.size()); }
	bool HasSimpleCollision() const { return !CollisionBoxes.empty() || !CollisionSpheres.empty(); }
	bool HasComplexCollision() const { return !Triangles.empty(); }

	// The triangles with their search tree, built on first use and shared by every component
	// that shows the mesh. Code that changes Vertices or Triangles afterwards calls
	// InvalidateCollision.
	std::shared_ptr<const FTriangleMesh> GetCollisionTriangles() const;
	void InvalidateCollision() { CollisionTriangles.reset(); }

	// What the renderer draws, made on the first call and kept: the render geometry file when the
	// asset names one, else the triangles above, flat-shaded, in the slots of TriangleSections (all
	// in slot 0 without them), with texture coordinates projected on the box axes (one unit a
	// metre). Null when the file does
	// not read (logged once) or the mesh has no triangles.
	const FMeshRenderData* GetRenderData() const;
	// Gives the mesh render geometry of its own (the built-in shapes do).
	void SetRenderData(FMeshRenderData Data);

private:
	mutable std::shared_ptr<const FTriangleMesh> CollisionTriangles;
	mutable std::unique_ptr<FMeshRenderData> RenderData;
	mutable bool bRenderDataMade = false;
};

struct FMeshBone
{
	FName Name;
	int32 ParentIndex = INDEX_NONE;
	// Reference pose, relative to the parent bone.
	FTransform LocalPose;
};

class USkeleton : public UObject
{
	DECLARE_CLASS(USkeleton, UObject)

public:
	std::vector<FMeshBone> Bones;

	int32 FindBoneIndex(FName Bone) const;
	int32 GetNumBones() const { return int32(Bones.size()); }

	// Every bone's reference pose in the mesh's frame (parents applied), made on first use. Code
	// that changes Bones afterwards calls InvalidateRefPose.
	const std::vector<FTransform>& GetRefPoseComponentSpace() const;
	void InvalidateRefPose() { RefPoseComponentSpace.clear(); }

private:
	mutable std::vector<FTransform> RefPoseComponentSpace;
};

struct FMeshSocket
{
	FName SocketName;
	FName BoneName;
	FTransform RelativeTransform;
};

struct FSkeletalMeshSection
{
	int32 MaterialIndex = 0;
	bool bVisible = true;
};

class USkeletalMesh : public UObject
{
	DECLARE_CLASS(USkeletalMesh, UObject)

public:
	USkeleton* Skeleton = nullptr;
	std::vector<FMeshSocket> Sockets;
	std::vector<FName> MaterialSlotNames;
	std::vector<UMaterialInterface*> Materials;
	// Sections per level of detail.
	std::vector<std::vector<FSkeletalMeshSection>> LodSections;
	FBox Bounds;
	// The render geometry file the asset names (a full path), empty when it names none.
	std::string RenderGeometryFile;

	USkeleton* GetSkeleton() const { return Skeleton; }
	const FMeshSocket* FindSocket(FName SocketName) const;
	// Adds or replaces a socket at run time.
	void AddSocket(const FMeshSocket& Socket);
	// The socket's or bone's transform in the mesh's frame, from the reference pose.
	bool GetRefPoseTransform(FName SocketOrBone, FTransform& OutTransform) const;

	// The skinned geometry, read from the render geometry file on the first call and kept: its
	// levels and sections are the asset's (LodSections), its bone indices the skeleton's. Null
	// when the asset names no file or the file does not read (logged once).
	const FMeshRenderData* GetRenderData() const;
	void SetRenderData(FMeshRenderData Data);

private:
	mutable std::unique_ptr<FMeshRenderData> RenderData;
	mutable bool bRenderDataMade = false;
};

class UAnimSequence : public UObject
{
	DECLARE_CLASS(UAnimSequence, UObject)

public:
	USkeleton* Skeleton = nullptr;
	float SequenceLength = 0.0f;
	// The bone tracks file the asset names (a full path), empty when it names none.
	std::string TracksFile;

	USkeleton* GetSkeleton() const { return Skeleton; }
	float GetPlayLength() const { return SequenceLength; }

	// The bone tracks, read from the tracks file on the first call and kept. Null when the clip
	// names no file or the file does not read (logged once): the clip then holds the reference
	// pose.
	const FAnimTracks* GetTracks() const;
	void SetTracks(FAnimTracks Tracks);

private:
	mutable std::unique_ptr<FAnimTracks> Tracks;
	mutable bool bTracksRead = false;
};

class UTexture : public UObject
{
	DECLARE_CLASS(UTexture, UObject)

public:
	// Where the texture's pixels live, when it has a file.
	std::string SourcePath;
};

class UTextureCube : public UTexture
{
	DECLARE_CLASS(UTextureCube, UTexture)
};

// How a material's pixels mix with what lies behind them.
enum EBlendMode : uint8
{
	BLEND_Opaque = 0,
	// Opaque where the opacity is at least one half, nothing elsewhere.
	BLEND_Masked,
	// Colour times opacity over the rest times one minus opacity; drawn after the opaque.
	BLEND_Translucent,
	// Colour times opacity added to what is there; drawn after the opaque.
	BLEND_Additive,
};

enum EMaterialShadingModel : uint8
{
	// Lit by the scene's lights.
	MSM_DefaultLit = 0,
	// Its colour as it is (plus its emissive), whatever the lights.
	MSM_Unlit,
};

// A material: its blend mode, sides and shading (set on the base material, which instances share)
// and named parameters. The renderer's one shader reads the parameters listed in docs/assets.md.
class UMaterialInterface : public UObject
{
	DECLARE_CLASS(UMaterialInterface, UObject)

public:
	std::map<FName, UTexture*> TextureParameters;
	std::map<FName, float> ScalarParameters;
	std::map<FName, FLinearColor> VectorParameters;

	virtual UMaterialInterface* GetBaseMaterial() { return this; }
	bool GetTextureParameterValue(FName Name, UTexture*& OutValue) const;
	bool GetScalarParameterValue(FName Name, float& OutValue) const;
	bool GetVectorParameterValue(FName Name, FLinearColor& OutValue) const;

	EBlendMode GetBlendMode() const;
	bool IsTwoSided() const;
	EMaterialShadingModel GetShadingModel() const;
};

class UMaterial : public UMaterialInterface
{
	DECLARE_CLASS(UMaterial, UMaterialInterface)

public:
	EBlendMode BlendMode = BLEND_Opaque;
	bool TwoSided = false;
	EMaterialShadingModel ShadingModel = MSM_DefaultLit;
};

// A material asset that takes its parent's parameters and overrides some of them.
class UMaterialInstanceConstant : public UMaterialInterface
{
	DECLARE_CLASS(UMaterialInstanceConstant, UMaterialInterface)

public:
	UMaterialInterface* Parent = nullptr;

	UMaterialInterface* GetBaseMaterial() override { return Parent ? Parent->GetBaseMaterial() : this; }
};

// A copy of a material whose parameters can be changed at run time.
class UMaterialInstanceDynamic : public UMaterialInterface
{
	DECLARE_CLASS(UMaterialInstanceDynamic, UMaterialInterface)

public:
	UMaterialInterface* Parent = nullptr;

	static UMaterialInstanceDynamic* Create(UMaterialInterface* ParentMaterial, UObject* Outer);
	void SetTextureParameterValue(FName Name, UTexture* Value) { TextureParameters[Name] = Value; }
	void SetScalarParameterValue(FName Name, float Value) { ScalarParameters[Name] = Value; }
	void SetVectorParameterValue(FName Name, const FLinearColor& Value) { VectorParameters[Name] = Value; }
	UMaterialInterface* GetBaseMaterial() override { return Parent ? Parent->GetBaseMaterial() : this; }
};

class USoundBase : public UObject
{
	DECLARE_CLASS(USoundBase, UObject)

public:
	float Duration = 0.0f;
};

class USoundWave : public USoundBase
{
	DECLARE_CLASS(USoundWave, USoundBase)

public:
	std::string SourcePath;
	int32 SampleRate = 0;
	int32 NumChannels = 0;
};
