#include "GameFramework/MeshComponents.h"

#include "Assets/AssetTypes.h"

#include <algorithm>
#include <cmath>

bool UStaticMeshComponent::SetStaticMesh(UStaticMesh* NewMesh)
{
	if (NewMesh == StaticMesh)
	{
		return false;
	}
	StaticMesh = NewMesh;
	OnGeometryChanged();
	return true;
}

int32 UStaticMeshComponent::GetNumMaterials() const
{
	const int32 MeshMaterials = StaticMesh ? int32(StaticMesh->MaterialSlotNames.size()) : 0;
	return std::max(MeshMaterials, int32(OverrideMaterials.size()));
}

UMaterialInterface* UStaticMeshComponent::GetMaterial(int32 ElementIndex) const
{
	if (UMaterialInterface* Override = UPrimitiveComponent::GetMaterial(ElementIndex))
	{
		return Override;
	}
	if (StaticMesh && ElementIndex >= 0 && size_t(ElementIndex) < StaticMesh->Materials.size())
	{
		return StaticMesh->Materials[size_t(ElementIndex)];
	}
	return nullptr;
}

FBox UStaticMeshComponent::GetComponentBounds() const
{
	return StaticMesh && StaticMesh->Bounds.IsValid ? StaticMesh->Bounds.TransformBy(GetComponentTransform()) : FBox();
}

int32 UInstancedStaticMeshComponent::AddInstance(const FTransform& InstanceTransform, bool bWorldSpace)
{
	Instances.push_back(
		bWorldSpace ? InstanceTransform.GetRelativeTransform(GetComponentTransform()) : InstanceTransform);
	OnGeometryChanged();
	return int32(Instances.size()) - 1;
}

std::vector<int32> UInstancedStaticMeshComponent::AddInstances(
	const std::vector<FTransform>& InstanceTransforms, bool bShouldReturnIndices, bool bWorldSpace, bool)
{
	std::vector<int32> Indices;
	const FTransform ComponentTransform = GetComponentTransform();
	for (const FTransform& Instance : InstanceTransforms)
	{
		if (bShouldReturnIndices)
		{
			Indices.push_back(int32(Instances.size()));
		}
		Instances.push_back(bWorldSpace ? Instance.GetRelativeTransform(ComponentTransform) : Instance);
	}
	if (!InstanceTransforms.empty())
	{
		OnGeometryChanged();
	}
	return Indices;
}

bool UInstancedStaticMeshComponent::GetInstanceTransform(int32 Index, FTransform& OutTransform, bool bWorldSpace) const
{
	if (Index < 0 || size_t(Index) >= Instances.size())
	{
		return false;
	}
	OutTransform = bWorldSpace ? Instances[size_t(Index)] * GetComponentTransform() : Instances[size_t(Index)];
	return true;
}

void UInstancedStaticMeshComponent::ClearInstances()
{
	Instances.clear();
	OnGeometryChanged();
}

FBox UInstancedStaticMeshComponent::GetComponentBounds() const
{
	FBox Bounds;
	if (!StaticMesh || !StaticMesh->Bounds.IsValid)
	{
		return Bounds;
	}
	const FTransform ComponentTransform = GetComponentTransform();
	for (const FTransform& Instance : Instances)
	{
		Bounds += StaticMesh->Bounds.TransformBy(Instance * ComponentTransform);
	}
	return Bounds;
}

void USkeletalMeshComponent::SetSkeletalMesh(USkeletalMesh* NewMesh, bool bReinitPose)
{
	SkeletalMesh = NewMesh;
	HiddenSections.clear();
	// Sections start as the mesh asset says.
	for (size_t Lod = 0; NewMesh && Lod < NewMesh->LodSections.size(); ++Lod)
	{
		for (size_t Section = 0; Section < NewMesh->LodSections[Lod].size(); ++Section)
		{
			if (!NewMesh->LodSections[Lod][Section].bVisible)
			{
				HiddenSections.emplace_back(int32(Lod), int32(Section));
			}
		}
	}
	if (bReinitPose)
	{
		Position = 0.0f;
	}
	OnGeometryChanged();
}

void USkeletalMeshComponent::PlayAnimation(UAnimSequence* Clip, bool bInLooping)
{
	PlayingClip = Clip;
	bLooping = bInLooping;
	bPlaying = Clip != nullptr;
	Position = 0.0f;
	PlayRate = 1.0f;
}

void USkeletalMeshComponent::TickComponent(float DeltaTime)
{
	if (!bPlaying || !PlayingClip)
	{
		return;
	}
	Position += DeltaTime * PlayRate;
	const float Length = PlayingClip->GetPlayLength();
	if (Position >= Length)
	{
		if (bLooping && Length > 0.0f)
		{
			Position = std::fmod(Position, Length);
		}
		else
		{
			Position = Length;
			bPlaying = false;
		}
	}
}

int32 USkeletalMeshComponent::GetBoneIndex(FName BoneName) const
{
	return SkeletalMesh && SkeletalMesh->Skeleton ? SkeletalMesh->Skeleton->FindBoneIndex(BoneName) : INDEX_NONE;
}

bool USkeletalMeshComponent::DoesSocketExist(FName SocketName) const
{
	return SkeletalMesh && (SkeletalMesh->FindSocket(SocketName) || GetBoneIndex(SocketName) != INDEX_NONE);
}

FTransform USkeletalMeshComponent::GetSocketTransform(FName SocketName) const
{
	FTransform Local;
	if (SkeletalMesh && SkeletalMesh->GetRefPoseTransform(SocketName, Local))
	{
		return Local * GetComponentTransform();
	}
	return GetComponentTransform();
}

int32 USkeletalMeshComponent::GetNumMaterials() const
{
	const int32 MeshMaterials = SkeletalMesh ? int32(SkeletalMesh->MaterialSlotNames.size()) : 0;
	return std::max(MeshMaterials, int32(OverrideMaterials.size()));
}

UMaterialInterface* USkeletalMeshComponent::GetMaterial(int32 ElementIndex) const
{
	if (UMaterialInterface* Override = UPrimitiveComponent::GetMaterial(ElementIndex))
	{
		return Override;
	}
	if (SkeletalMesh && ElementIndex >= 0 && size_t(ElementIndex) < SkeletalMesh->Materials.size())
	{
		return SkeletalMesh->Materials[size_t(ElementIndex)];
	}
	return nullptr;
}

int32 USkeletalMeshComponent::GetMaterialIndex(FName SlotName) const
{
	if (!SkeletalMesh)
	{
		return INDEX_NONE;
	}
	for (size_t Index = 0; Index < SkeletalMesh->MaterialSlotNames.size(); ++Index)
	{
		if (SkeletalMesh->MaterialSlotNames[Index] == SlotName)
		{
			return int32(Index);
		}
	}
	return INDEX_NONE;
}

std::vector<FName> USkeletalMeshComponent::GetMaterialSlotNames() const
{
	return SkeletalMesh ? SkeletalMesh->MaterialSlotNames : std::vector<FName>();
}

void USkeletalMeshComponent::ShowMaterialSection(int32, int32 SectionIndex, bool bShow, int32 Lod)
{
	const int32 LodCount = SkeletalMesh ? int32(SkeletalMesh->LodSections.size()) : 0;
	for (int32 Level = (Lod < 0 ? 0 : Lod); Level < (Lod < 0 ? std::max(LodCount, 1) : Lod + 1); ++Level)
	{
		std::erase(HiddenSections, std::make_pair(Level, SectionIndex));
		if (!bShow)
		{
			HiddenSections.emplace_back(Level, SectionIndex);
		}
	}
}

bool USkeletalMeshComponent::IsMaterialSectionShown(int32 SectionIndex, int32 Lod) const
{
	return std::find(HiddenSections.begin(), HiddenSections.end(), std::make_pair(Lod, SectionIndex)) ==
		HiddenSections.end();
}

FBox USkeletalMeshComponent::GetComponentBounds() const
{
	return SkeletalMesh && SkeletalMesh->Bounds.IsValid ? SkeletalMesh->Bounds.TransformBy(GetComponentTransform())
														: FBox();
}

void UProceduralMeshComponent::CreateMeshSection(int32 SectionIndex, const std::vector<FVector>& Vertices,
	const std::vector<int32>& Triangles, const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0,
	const std::vector<FColor>& VertexColors, const std::vector<FProcMeshTangent>& Tangents, bool bCreateCollision)
{
	if (SectionIndex < 0 || SectionIndex > 65535)
	{
		return;
	}
	if (size_t(SectionIndex) >= Sections.size())
	{
		Sections.resize(size_t(SectionIndex) + 1);
	}
	FProcMeshSection& Section = Sections[size_t(SectionIndex)];
	Section = FProcMeshSection();
	Section.Vertices = Vertices;
	// Triangles that name a missing vertex are dropped, whole.
	for (size_t Index = 0; Index + 2 < Triangles.size(); Index += 3)
	{
		const int32 A = Triangles[Index], B = Triangles[Index + 1], C = Triangles[Index + 2];
		if (A >= 0 && B >= 0 && C >= 0 && size_t(A) < Vertices.size() && size_t(B) < Vertices.size() &&
			size_t(C) < Vertices.size())
		{
			Section.Triangles.insert(Section.Triangles.end(), {A, B, C});
		}
	}
	Section.Normals = Normals;
	Section.UV0 = UV0;
	Section.VertexColors = VertexColors;
	Section.Tangents = Tangents;
	Section.bEnableCollision = bCreateCollision;
	for (const FVector& Vertex : Vertices)
	{
		Section.Bounds += Vertex;
	}
	++GeometryVersion;
	OnGeometryChanged();
}

void UProceduralMeshComponent::UpdateMeshSection(int32 SectionIndex, const std::vector<FVector>& Vertices,
	const std::vector<FVector>& Normals, const std::vector<FVector2D>& UV0, const std::vector<FColor>& VertexColors,
	const std::vector<FProcMeshTangent>& Tangents)
{
	if (SectionIndex < 0 || size_t(SectionIndex) >= Sections.size())
	{
		return;
	}
	FProcMeshSection& Section = Sections[size_t(SectionIndex)];
	if (!Vertices.empty() && Vertices.size() == Section.Vertices.size())
	{
		Section.Vertices = Vertices;
		Section.Bounds = FBox();
		for (const FVector& Vertex : Vertices)
		{
			Section.Bounds += Vertex;
		}
	}
	if (!Normals.empty())
	{
		Section.Normals = Normals;
	}
	if (!UV0.empty())
	{
		Section.UV0 = UV0;
	}
	if (!VertexColors.empty())
	{
		Section.VertexColors = VertexColors;
	}
	if (!Tangents.empty())
	{
		Section.Tangents = Tangents;
	}
	++GeometryVersion;
	OnGeometryChanged();
}

void UProceduralMeshComponent::ClearMeshSection(int32 SectionIndex)
{
	if (SectionIndex >= 0 && size_t(SectionIndex) < Sections.size())
	{
		Sections[size_t(SectionIndex)] = FProcMeshSection();
		++GeometryVersion;
		OnGeometryChanged();
	}
}

void UProceduralMeshComponent::ClearAllMeshSections()
{
	Sections.clear();
	++GeometryVersion;
	OnGeometryChanged();
}

void UProceduralMeshComponent::SetMeshSectionVisible(int32 SectionIndex, bool bNewVisibility)
{
	if (SectionIndex >= 0 && size_t(SectionIndex) < Sections.size())
	{
		Sections[size_t(SectionIndex)].bSectionVisible = bNewVisibility;
	}
}

const FProcMeshSection* UProceduralMeshComponent::GetProcMeshSection(int32 SectionIndex) const
{
	return SectionIndex >= 0 && size_t(SectionIndex) < Sections.size() ? &Sections[size_t(SectionIndex)] : nullptr;
}

FBox UProceduralMeshComponent::GetComponentBounds() const
{
	FBox Local;
	for (const FProcMeshSection& Section : Sections)
	{
		Local += Section.Bounds;
	}
	return Local.IsValid ? Local.TransformBy(GetComponentTransform()) : FBox();
}
