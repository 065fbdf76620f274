#pragma once

#include "Core/Math.h"
#include "CoreUObject/Object.h"

#include <map>
#include <string>
#include <vector>

// Assets as data: meshes, skeletons, clips, materials, textures and sounds that the game loads by
// object path. They hold what the game and the engine's queries read; nothing is rendered.

class UMaterialInterface;
class UTexture;

struct FMeshTriangle
{
	uint32 A = 0, B = 0, C = 0;
};

class UStaticMesh : public UObject
{
	DECLARE_CLASS(UStaticMesh, UObject)

public:
	FBox Bounds;
	// Simple collision: boxes in the mesh's own frame.
	std::vector<FBox> CollisionBoxes;
	// Complex collision (and render geometry): positions and triangles.
	std::vector<FVector> Vertices;
	std::vector<FMeshTriangle> Triangles;
	// One material per slot, by slot name.
	std::vector<FName> MaterialSlotNames;
	std::vector<UMaterialInterface*> Materials;
	// 3 means "use complex collision as simple".
	uint8 CollisionTraceFlag = 0;

	FBox GetBoundingBox() const { return Bounds; }
	int32 GetNumSections() const { return int32(MaterialSlotNames.size()); }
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
