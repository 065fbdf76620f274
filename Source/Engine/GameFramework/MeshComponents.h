#pragma once

#include "Assets/RenderData.h"
#include "GameFramework/PrimitiveComponent.h"

#include <algorithm>
#include <array>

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

// A skinned mesh playing one clip at a time. Ticking moves the clip's time (and a blend from the
// clip before it); the pose, the bones' places that the clip's tracks give at that time, is worked
// out when something reads it (the renderer, a socket, an attached component) and then kept until
// the time moves again, so a mesh nobody looks at costs no pose.
class USkeletalMeshComponent : public UMeshComponent
{
	DECLARE_CLASS(USkeletalMeshComponent, UMeshComponent)

public:
	USkeletalMeshComponent();

	// OnlyTickPoseWhenRendered (and OnlyTickMontagesWhenNotRendered, there being no montages)
	// stops the clip's time while the renderer has not drawn the mesh recently.
	EVisibilityBasedAnimTickOption::Type VisibilityBasedAnimTickOption =
		EVisibilityBasedAnimTickOption::AlwaysTickPoseAndRefreshBones;

	// A new mesh starts in its reference pose; without bReinitPose the clip and its time go on.
	void SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose = true);
	void SetSkeletalMeshAsset(USkeletalMesh* NewMesh) { SetSkeletalMesh(NewMesh); }
	USkeletalMesh* GetSkeletalMeshAsset() const { return SkeletalMesh; }

	// Plays Clip as the component's single animation at play rate 1 from its start. With a blend
	// time the pose goes over from the one shown now to the clip's in that many seconds.
	void PlayAnimation(UAnimSequence* Clip, bool bLooping, float BlendInTime = 0.0f);
	void Stop() { bPlaying = false; }
	UAnimSequence* GetPlayingAnimation() const { return PlayingClip; }
	bool IsPlaying() const { return bPlaying; }
	bool IsLooping() const { return bLooping; }
	float GetPosition() const { return Position; }
	void SetPosition(float InPosition);
	float PlayRate = 1.0f;

	// Bones and sockets of the mesh, where the current pose puts them.
	int32 GetBoneIndex(FName BoneName) const;
	int32 GetNumBones() const;
	bool DoesSocketExist(FName SocketName) const override;
	FTransform GetSocketTransform(FName SocketName) const override;
	FVector GetBoneLocation(FName BoneName) const { return GetSocketTransform(BoneName).GetLocation(); }
	// The same in the mesh's reference pose, whatever plays.
	FTransform GetRefPoseSocketTransform(FName SocketName) const;

	// The current pose: each bone's transform in the component's frame, in skeleton order.
	const std::vector<FTransform>& GetComponentSpaceTransforms() const;
	// What the renderer uploads for skinning: per bone, reference pose to current pose, in the
	// component's frame (empty without a mesh).
	const std::vector<FMatrix3x4f>& GetSkinningMatrices() const;
	// Grows whenever the pose may have changed, so a reader can keep what it made of the last one.
	uint32 GetPoseRevision() const { return PoseRevision; }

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
	// Whether this tick moves the clip (the visibility option and the last time it was drawn).
	bool ShouldTickPose() const;
	// Moves the clip's time and the blend by DeltaTime.
	void TickPose(float DeltaTime);

private:
	// A clip and where it is.
	struct FClipState
	{
		UAnimSequence* Clip = nullptr;
		float Position = 0.0f;
		bool bLooping = false;
	};
	void AdvanceClip(FClipState& State, float DeltaTime, bool& bInOutPlaying) const;
	void MarkPoseDirty() { bPoseDirty = true; }
	void EvaluatePose() const;

	USkeletalMesh* SkeletalMesh = nullptr;
	UAnimSequence* PlayingClip = nullptr;
	bool bPlaying = false;
	bool bLooping = false;
	float Position = 0.0f;
	// The clip blended out while BlendElapsed < BlendTime.
	FClipState BlendFrom;
	bool bBlendFromPlaying = false;
	float BlendTime = 0.0f;
	float BlendElapsed = 0.0f;
	// (lod, section) pairs that are hidden.
	std::vector<std::pair<int32, int32>> HiddenSections;

	// The pose, made on demand; sized when first read after a new mesh, so that evaluating it
	// again allocates nothing.
	mutable bool bPoseDirty = true;
	mutable uint32 PoseRevision = 0;
	mutable std::vector<FTransform> LocalPose;
	mutable std::vector<FTransform> BlendFromPose;
	mutable std::vector<FTransform> ComponentSpacePose;
	mutable std::vector<FMatrix3x4f> SkinningMatrices;
	// The inverse of each bone's reference pose in the component's frame, as rows of 3x4.
	mutable std::vector<std::array<double, 12>> InverseRefPose;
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
