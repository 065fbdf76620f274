#pragma once

#include "GameFramework/PrimitiveComponent.h"

#include <algorithm>

class UStaticMesh;
class USkeletalMesh;
class UAnimSequence;

class UMeshComponent : public UPrimitiveComponent
{
	DECLARE_CLASS(UMeshComponent, UPrimitiveComponent)
};

class UStaticMeshComponent : public UMeshComponent
{
	DECLARE_CLASS(UStaticMeshComponent, UMeshComponent)

public:
	// False (nothing changes) when the mesh is already set or the component may not change it.
	virtual bool SetStaticMesh(UStaticMesh* NewMesh);
	UStaticMesh* GetStaticMesh() const { return StaticMesh; }
	int32 GetNumMaterials() const override;
	UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	FBox GetComponentBounds() const override;

protected:
	UStaticMesh* StaticMesh = nullptr;
};

// Many copies of one static mesh, each with its own transform relative to the component.
class UInstancedStaticMeshComponent : public UStaticMeshComponent
{
	DECLARE_CLASS(UInstancedStaticMeshComponent, UStaticMeshComponent)

public:
	int32 AddInstance(const FTransform& InstanceTransform, bool bWorldSpace = false);
	// Adds many at once (one collision rebuild); the new indices when asked for.
	std::vector<int32> AddInstances(const std::vector<FTransform>& InstanceTransforms, bool bShouldReturnIndices,
		bool bWorldSpace = false, bool bUpdateNavigation = true);
	bool GetInstanceTransform(int32 Index, FTransform& OutTransform, bool bWorldSpace = false) const;
	int32 GetInstanceCount() const { return int32(Instances.size()); }
	void ClearInstances();
	FBox GetComponentBounds() const override;

private:
	std::vector<FTransform> Instances;
};

class UHierarchicalInstancedStaticMeshComponent : public UInstancedStaticMeshComponent
{
	DECLARE_CLASS(UHierarchicalInstancedStaticMeshComponent, UInstancedStaticMeshComponent)
};

namespace EVisibilityBasedAnimTickOption
{
enum Type : uint8
{
	AlwaysTickPoseAndRefreshBones,
	AlwaysTickPose,
	OnlyTickMontagesWhenNotRendered,
	OnlyTickPoseWhenRendered
};
}

// A skinned mesh playing one clip at a time.
class USkeletalMeshComponent : public UMeshComponent
{
	DECLARE_CLASS(USkeletalMeshComponent, UMeshComponent)

public:
	EVisibilityBasedAnimTickOption::Type VisibilityBasedAnimTickOption =
		EVisibilityBasedAnimTickOption::AlwaysTickPoseAndRefreshBones;

	void SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose = true);
	void SetSkeletalMeshAsset(USkeletalMesh* NewMesh) { SetSkeletalMesh(NewMesh); }
	USkeletalMesh* GetSkeletalMeshAsset() const { return SkeletalMesh; }

	// Plays Clip as the component's single animation at play rate 1 from its start.
	void PlayAnimation(UAnimSequence* Clip, bool bLooping);
	void Stop() { bPlaying = false; }
	UAnimSequence* GetPlayingAnimation() const { return PlayingClip; }
	bool IsPlaying() const { return bPlaying; }
	bool IsLooping() const { return bLooping; }
	float GetPosition() const { return Position; }
	void SetPosition(float InPosition) { Position = InPosition; }
	float PlayRate = 1.0f;

	// Bones and sockets of the mesh, from its reference pose.
	int32 GetBoneIndex(FName BoneName) const;
	bool DoesSocketExist(FName SocketName) const override;
	FTransform GetSocketTransform(FName SocketName) const override;
	FVector GetBoneLocation(FName BoneName) const { return GetSocketTransform(BoneName).GetLocation(); }

	int32 GetNumMaterials() const override;
	UMaterialInterface* GetMaterial(int32 ElementIndex) const override;
	int32 GetMaterialIndex(FName SlotName) const;
	std::vector<FName> GetMaterialSlotNames() const;

	// Section visibility of a level of detail (all levels when Lod is -1); a new mesh starts
	// with the visibility its asset gives each section.
	void ShowMaterialSection(int32 MaterialIndex, int32 SectionIndex, bool bShow, int32 Lod);
	bool IsMaterialSectionShown(int32 SectionIndex, int32 Lod) const;
	void ResetSectionVisibility() { HiddenSections.clear(); }

	FBox GetComponentBounds() const override;
	void TickComponent(float DeltaTime) override;

private:
	USkeletalMesh* SkeletalMesh = nullptr;
	UAnimSequence* PlayingClip = nullptr;
	bool bPlaying = false;
	bool bLooping = false;
	float Position = 0.0f;
	// (lod, section) pairs that are hidden.
	std::vector<std::pair<int32, int32>> HiddenSections;
};

struct FProcMeshTangent
{
	FVector TangentX;
	bool bFlipTangentY = false;
};

struct FProcMeshSection
{
	std::vector<FVector> Vertices;
	std::vector<int32> Triangles;
	std::vector<FVector> Normals;
	std::vector<FVector2D> UV0;
	std::vector<FColor> VertexColors;
	std::vector<FProcMeshTangent> Tangents;
	bool bEnableCollision = false;
	bool bSectionVisible = true;
	FBox Bounds;
};

// Geometry built at run time in sections; sections created with collision are triangle meshes
// for the world's queries.
class UProceduralMeshComponent : public UMeshComponent
{
	DECLARE_CLASS(UProceduralMeshComponent, UMeshComponent)

public:
	bool bUseComplexAsSimpleCollision = true;

	void CreateMeshSection(int32 SectionIndex, const std::vector<FVector>& Vertices,
		const std::vector<int32>& Triangles, const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0,
		const std::vector<FColor>& VertexColors, const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision);
	// Replaces the positions (and the given attributes) of an existing section of the same size.
	void UpdateMeshSection(int32 SectionIndex, const std::vector<FVector>& Vertices,
		const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0, const std::vector<FColor>& VertexColors,
		const std::vector<FProcMeshTangent>& Tangents);
	void ClearMeshSection(int32 SectionIndex);
	void ClearAllMeshSections();
	void SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility);
	int32 GetNumSections() const { return int32(Sections.size()); }
	const FProcMeshSection* GetProcMeshSection(int32 SectionIndex) const;
	FBox GetComponentBounds() const override;
	int32 GetNumMaterials() const override { return int32(std::max(OverrideMaterials.size(), Sections.size())); }

	// Bumped on every geometry change, so the collision layer knows to rebuild.
	uint32 GetGeometryVersion() const { return GeometryVersion; }

private:
	std::vector<FProcMeshSection> Sections;
	uint32 GeometryVersion = 0;
};
