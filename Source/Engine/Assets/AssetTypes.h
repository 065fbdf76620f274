#pragma once

#include "Core/Math.h"
#include "CoreUObject/Object.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class FTriangleMesh;

// Assets as data: meshes, skeletons, clips, materials, textures and sounds that the game loads by
// object path. They hold what the game and the engine's queries read; nothing is rendered.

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

	FBox GetBoundingBox() const { return Bounds; }
	int32 GetNumSections() const { return int32(MaterialSlotNames.size()); }
	bool HasSimpleCollision() const { return !CollisionBoxes.empty() || !CollisionSpheres.empty(); }
	bool HasComplexCollision() const { return !Triangles.empty(); }

	// The triangles with their search tree, built on first use and shared by every component
	// that shows the mesh. Code that changes Vertices or Triangles afterwards calls
	// InvalidateCollision.
	std::shared_ptr<const FTriangleMesh> GetCollisionTriangles() const;
	void InvalidateCollision() { CollisionTriangles.reset(); }

private:
	mutable std::shared_ptr<const FTriangleMesh> CollisionTriangles;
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

	USkeleton* GetSkeleton() const { return Skeleton; }
	const FMeshSocket* FindSocket(FName SocketName) const;
	// Adds or replaces a socket at run time.
	void AddSocket(const FMeshSocket& Socket);
	// The socket's or bone's transform in the mesh's frame, from the reference pose.
	bool GetRefPoseTransform(FName SocketOrBone, FTransform& OutTransform) const;
};

class UAnimSequence : public UObject
{
	DECLARE_CLASS(UAnimSequence, UObject)

public:
	USkeleton* Skeleton = nullptr;
	float SequenceLength = 0.0f;

	USkeleton* GetSkeleton() const { return Skeleton; }
	float GetPlayLength() const { return SequenceLength; }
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

class UMaterialInterface : public UObject
{
	DECLARE_CLASS(UMaterialInterface, UObject)

public:
	std::map<FName, UTexture*> TextureParameters;
	std::map<FName, float> ScalarParameters;
	std::map<FName, FLinearColor> VectorParameters;

	virtual UMaterialInterface* GetBaseMaterial() { return this; }
	bool GetTextureParameterValue(FName Name, UTexture*& OutValue) const;
};

class UMaterial : public UMaterialInterface
{
	DECLARE_CLASS(UMaterial, UMaterialInterface)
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
