/*
 * Turns the files and arrays behind mesh and animation assets into render, collision and track
 * data on first request. For render data and tracks a flag records that the work was tried, so a
 * file that fails is logged once and gives null from then on; the setters fill the same cache and
 * flag, after which the file is not consulted. RenderDataFiles parses the bytes, while checks
 * against the asset's own material slots, sections and bones are made here. Sockets, reference
 * poses and material parameters are answered from the assets' own containers.
 */
#include "Assets/AssetTypes.h"

#include "Assets/Private/RenderDataFiles.h"
#include "Collision/TriangleMesh.h"
#include "Core/Paths.h"

namespace
{
// Reads a render geometry file; null (after one error line naming it) when it does not read.
std::unique_ptr<FMeshRenderData> ReadRenderGeometry(const std::string& File)
{
	std::vector<uint8> Bytes;
	auto Data = std::make_unique<FMeshRenderData>();
	// Stands as the reason when the file cannot be loaded at all; ReadMeshGeometry overwrites it
	// whenever it refuses the bytes.
	std::string Error = "it does not read";
	if (!FFileHelper::LoadFileToArray(Bytes, File) || !RenderDataFiles::ReadMeshGeometry(Bytes, *Data, Error))
	{
		UE_LOG(LogAssets, Error, "Render geometry %s is invalid: %s", File, Error);
		return nullptr;
	}
	return Data;
}

// Takes the owning pointer by reference so that the getter's cache itself is emptied. References
// into the data are dead afterwards.
void RejectRenderGeometry(std::unique_ptr<FMeshRenderData>& Data, const std::string& File, const std::string& Error)
{
	UE_LOG(LogAssets, Error, "Render geometry %s is invalid: %s", File, Error);
	Data.reset();
}
} // namespace

UStaticMesh::UStaticMesh() = default;
UStaticMesh::~UStaticMesh() = default;

// A geometry file, once named, is the sole source: if it is refused the result is null, even when
// Triangles could supply a mesh. The asset owns the data, so the pointer holds until SetRenderData
// replaces it or the asset goes.
const FMeshRenderData* UStaticMesh::GetRenderData() const
{
	if (bRenderDataMade)
	{
		return RenderData.get();
	}
	bRenderDataMade = true;
	if (!RenderGeometryFile.empty())
	{
		RenderData = ReadRenderGeometry(RenderGeometryFile);
		// RenderData is tested on each pass because a rejection inside the loop resets it. The
		// break below then leaves the section loop before it can step through freed sections.
		for (size_t Lod = 0; RenderData && Lod < RenderData->LodSections.size(); ++Lod)
		{
			for (const FMeshSection& Section : RenderData->LodSections[Lod])
			{
				// A mesh without slot names still accepts index 0: with no names the limit is 1,
				// so index 1 is refused.
				if (Section.MaterialIndex >= std::max<size_t>(MaterialSlotNames.size(), 1))
				{
					RejectRenderGeometry(RenderData, RenderGeometryFile,
						Printf("a section draws material slot %u, which the mesh lacks", Section.MaterialIndex));
					break;
				}
			}
		}
		return RenderData.get();
	}
	if (!Triangles.empty())
	{
		std::vector<FVector3f> Positions(Vertices.size());
		for (size_t Index = 0; Index < Vertices.size(); ++Index)
		{
			Positions[Index] = {float(Vertices[Index].X), float(Vertices[Index].Y), float(Vertices[Index].Z)};
		}
		std::vector<uint32> Indices;
		Indices.reserve(Triangles.size() * 3);
		for (const FMeshTriangle& Triangle : Triangles)
		{
			Indices.insert(Indices.end(), {Triangle.A, Triangle.B, Triangle.C});
		}
		RenderData = std::make_unique<FMeshRenderData>(RenderDataFiles::MakeFlatRenderData(Positions, Indices));
		// Flat vertices keep the triangles' order, so the runs stand as they are.
		if (!TriangleSections.empty())
		{
			// Replaces the single section that MakeFlatRenderData adds. Triangle 5 has its corners
			// at indices 15 to 17 both in the source list and in the flat data, so a section's
			// FirstIndex needs no translation.
			RenderData->LodSections = {TriangleSections};
		}
	}
	return RenderData.get();
}

// Does not make the material slot check that file data must pass, so the caller answers for the
// section indices. Pointers from an earlier GetRenderData end here.
void UStaticMesh::SetRenderData(FMeshRenderData Data)
{
	RenderData = std::make_unique<FMeshRenderData>(std::move(Data));
	bRenderDataMade = true;
}

// There is no flag here: while Triangles is empty the result is null and the next call tries
// again. Once built, the same mesh is shared by all callers, may outlive the asset, and does not
// follow later changes to Vertices or Triangles.
std::shared_ptr<const FTriangleMesh> UStaticMesh::GetCollisionTriangles() const
{
	if (!CollisionTriangles && !Triangles.empty())
	{
		auto Mesh = std::make_shared<FTriangleMesh>();
		Mesh->Vertices = Vertices;
		Mesh->Indices.reserve(Triangles.size() * 3);
		for (const FMeshTriangle& Triangle : Triangles)
		{
			Mesh->Indices.insert(Mesh->Indices.end(), {Triangle.A, Triangle.B, Triangle.C});
		}
		// Build needs both arrays filled, and runs before the mesh is cached and shared as const.
		Mesh->Build();
		CollisionTriangles = std::move(Mesh);
	}
	return CollisionTriangles;
}

// Linear search; the first bone of that name wins.
int32 USkeleton::FindBoneIndex(FName Bone) const
{
	for (size_t Index = 0; Index < Bones.size(); ++Index)
	{
		if (Bones[Index].Name == Bone)
		{
			return int32(Index);
		}
	}
	return INDEX_NONE;
}

// The bone count alone tells whether the cache is current, so the local poses are expected to be
// final once it has been built.
const std::vector<FTransform>& USkeleton::GetRefPoseComponentSpace() const
{
	if (RefPoseComponentSpace.size() != Bones.size())
	{
		RefPoseComponentSpace.resize(Bones.size());
		for (size_t Index = 0; Index < Bones.size(); ++Index)
		{
			// Parents come before their children (the reader holds files to that).
			const int32 Parent = Bones[Index].ParentIndex;
			// The bone's own pose is on the left, so it applies first and the parent's after it.
			// With no rotation or scale, a root at X 10 and a child at X 5 put the child at 15. A
			// parent index that is not lower than the bone's own makes the bone count as a root,
			// since that parent's entry is not computed yet.
			RefPoseComponentSpace[Index] = Parent >= 0 && size_t(Parent) < Index
				? Bones[Index].LocalPose * RefPoseComponentSpace[size_t(Parent)]
				: Bones[Index].LocalPose;
		}
	}
	return RefPoseComponentSpace;
}

// Unlike the static mesh, this has no triangles to fall back on, and the file must agree with the
// asset. The first mismatch fills Error, which stops the later checks; the data is reset only
// after the loops, so the references they hold stay valid.
const FMeshRenderData* USkeletalMesh::GetRenderData() const
{
	if (bRenderDataMade)
	{
		return RenderData.get();
	}
	bRenderDataMade = true;
	if (RenderGeometryFile.empty())
	{
		return nullptr;
	}
	RenderData = ReadRenderGeometry(RenderGeometryFile);
	if (!RenderData)
	{
		return nullptr;
	}
	// The file's levels and sections are the asset's, and its bones the skeleton's.
	std::string Error;
	if (RenderData->SkinWeights.empty())
	{
		Error = "it has no bone weights";
	}
	else if (RenderData->LodSections.size() != LodSections.size())
	{
		Error = Printf("it has %d levels of detail, the mesh %d", int32(RenderData->LodSections.size()),
			int32(LodSections.size()));
	}
	// The level counts are known to match here, otherwise Error is set and the loop is not
	// entered; that makes indexing both lists by Lod valid.
	for (size_t Lod = 0; Error.empty() && Lod < LodSections.size(); ++Lod)
	{
		const std::vector<FMeshSection>& Sections = RenderData->LodSections[Lod];
		if (Sections.size() != LodSections[Lod].size())
		{
			Error = Printf("level %d has %d sections, the mesh's %d", int32(Lod), int32(Sections.size()),
				int32(LodSections[Lod].size()));
		}
		for (size_t Index = 0; Error.empty() && Index < Sections.size(); ++Index)
		{
			if (Sections[Index].MaterialIndex != uint32(LodSections[Lod][Index].MaterialIndex))
			{
				Error = Printf(
					"section %d of level %d draws another material slot than the mesh's", int32(Index), int32(Lod));
			}
		}
	}
	// Without a skeleton the count is 0. As ReadMeshGeometry makes the weights of each vertex add
	// up to 255, the first vertex then fails.
	const uint32 BoneCount = Skeleton ? uint32(Skeleton->Bones.size()) : 0;
	for (size_t Index = 0; Error.empty() && Index < RenderData->SkinWeights.size(); ++Index)
	{
		for (int32 Slot = 0; Slot < 4; ++Slot)
		{
			const FSkinWeight& Weight = RenderData->SkinWeights[Index];
			// A slot of weight 0 has no influence, so its bone index may be anything.
			if (Weight.Weights[Slot] > 0 && Weight.Bones[Slot] >= BoneCount)
			{
				Error = Printf("vertex %d is weighted to bone %d, which the skeleton lacks", int32(Index),
					int32(Weight.Bones[Slot]));
				break;
			}
		}
	}
	if (!Error.empty())
	{
		RejectRenderGeometry(RenderData, RenderGeometryFile, Error);
	}
	return RenderData.get();
}

// The level, section and bone checks of GetRenderData are not applied to data given this way.
void USkeletalMesh::SetRenderData(FMeshRenderData Data)
{
	RenderData = std::make_unique<FMeshRenderData>(std::move(Data));
	bRenderDataMade = true;
}

// Parses into a local object and moves it over on success, so Tracks stays null after a failure
// instead of holding half a file.
const FAnimTracks* UAnimSequence::GetTracks() const
{
	if (bTracksRead)
	{
		return Tracks.get();
	}
	bTracksRead = true;
	if (TracksFile.empty())
	{
		return nullptr;
	}
	std::vector<uint8> Bytes;
	auto Read = std::make_unique<FAnimTracks>();
	std::string Error = "it does not read";
	// Bone indices in the file are checked against this count; with no skeleton, only a file of
	// zero tracks can pass.
	const int32 BoneCount = Skeleton ? Skeleton->GetNumBones() : 0;
	if (!FFileHelper::LoadFileToArray(Bytes, TracksFile) ||
		!RenderDataFiles::ReadAnimTracks(Bytes, BoneCount, *Read, Error))
	{
		UE_LOG(LogAssets, Error, "Bone tracks %s are invalid: %s", TracksFile, Error);
		return nullptr;
	}
	Tracks = std::move(Read);
	return Tracks.get();
}

void UAnimSequence::SetTracks(FAnimTracks InTracks)
{
	Tracks = std::make_unique<FAnimTracks>(std::move(InTracks));
	bTracksRead = true;
}

// The pointer leads into Sockets, so do not keep it across AddSocket, which may move or overwrite
// the entries.
const FMeshSocket* USkeletalMesh::FindSocket(FName SocketName) const
{
	for (const FMeshSocket& Socket : Sockets)
	{
		if (Socket.SocketName == SocketName)
		{
			return &Socket;
		}
	}
	return nullptr;
}

// Replaces a socket of the same name, so adding through here keeps names unique.
void USkeletalMesh::AddSocket(const FMeshSocket& Socket)
{
	for (FMeshSocket& Existing : Sockets)
	{
		if (Existing.SocketName == Socket.SocketName)
		{
			Existing = Socket;
			return;
		}
	}
	Sockets.push_back(Socket);
}

// Gives the reference pose relative to the component. On failure OutTransform is left as it was.
bool USkeletalMesh::GetRefPoseTransform(FName SocketOrBone, FTransform& OutTransform) const
{
	if (!Skeleton)
	{
		return false;
	}
	FName Bone = SocketOrBone;
	FTransform Local = FTransform::Identity;
	// Sockets are looked up first, so a socket hides a bone of the same name. A socket whose bone
	// is missing fails below.
	if (const FMeshSocket* Socket = FindSocket(SocketOrBone))
	{
		Bone = Socket->BoneName;
		Local = Socket->RelativeTransform;
	}
	int32 Index = Skeleton->FindBoneIndex(Bone);
	if (Index == INDEX_NONE)
	{
		return false;
	}
	// Walk up to the root; bounded by the bone count so a cycle in bad data cannot hang.
	FTransform Result = Local;
	// Builds socket * bone * parent and so on up to the root. Parents may stand in any order here,
	// unlike in GetRefPoseComponentSpace.
	for (size_t Guard = 0; Index != INDEX_NONE && Guard <= Skeleton->Bones.size(); ++Guard)
	{
		const FMeshBone& BoneData = Skeleton->Bones[size_t(Index)];
		Result = Result * BoneData.LocalPose;
		Index = BoneData.ParentIndex >= 0 && size_t(BoneData.ParentIndex) < Skeleton->Bones.size()
			? BoneData.ParentIndex
			: INDEX_NONE;
	}
	OutTransform = Result;
	return true;
}

namespace
{
// Leaves OutValue alone on a miss, so a default set by the caller survives. Only the given map is
// searched, not a parent material's.
template <typename T>
bool FindParameter(const std::map<FName, T>& Parameters, FName Name, T& OutValue)
{
	const auto Found = Parameters.find(Name);
	if (Found == Parameters.end())
	{
		return false;
	}
	OutValue = Found->second;
	return true;
}
} // namespace

bool UMaterialInterface::GetTextureParameterValue(FName Name, UTexture*& OutValue) const
{
	return FindParameter(TextureParameters, Name, OutValue);
}

bool UMaterialInterface::GetScalarParameterValue(FName Name, float& OutValue) const
{
	return FindParameter(ScalarParameters, Name, OutValue);
}

bool UMaterialInterface::GetVectorParameterValue(FName Name, FLinearColor& OutValue) const
{
	return FindParameter(VectorParameters, Name, OutValue);
}

// Instances take these from the material at the root of their parents.
EBlendMode UMaterialInterface::GetBlendMode() const
{
	// Without a UMaterial at the root, the surface counts as opaque; the two getters below fall
	// back to one-sided and default lit in the same way.
	const UMaterial* Base = Cast<UMaterial>(const_cast<UMaterialInterface*>(this)->GetBaseMaterial());
	return Base ? Base->BlendMode : BLEND_Opaque;
}

bool UMaterialInterface::IsTwoSided() const
{
	const UMaterial* Base = Cast<UMaterial>(const_cast<UMaterialInterface*>(this)->GetBaseMaterial());
	return Base && Base->TwoSided;
}

EMaterialShadingModel UMaterialInterface::GetShadingModel() const
{
	const UMaterial* Base = Cast<UMaterial>(const_cast<UMaterialInterface*>(this)->GetBaseMaterial());
	return Base ? Base->ShadingModel : MSM_DefaultLit;
}

// The parent's parameters are copied once, so the instance finds them in its own maps, but later
// changes on the parent do not reach it. A null parent is allowed and nothing is copied.
UMaterialInstanceDynamic* UMaterialInstanceDynamic::Create(UMaterialInterface* ParentMaterial, UObject* Outer)
{
	UMaterialInstanceDynamic* Instance = NewObject<UMaterialInstanceDynamic>(Outer);
	Instance->Parent = ParentMaterial;
	if (ParentMaterial)
	{
		Instance->TextureParameters = ParentMaterial->TextureParameters;
		Instance->ScalarParameters = ParentMaterial->ScalarParameters;
		Instance->VectorParameters = ParentMaterial->VectorParameters;
	}
	return Instance;
}
