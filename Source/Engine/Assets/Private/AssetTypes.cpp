#include "Assets/AssetTypes.h"

#include "Collision/TriangleMesh.h"

UStaticMesh::UStaticMesh() = default;
UStaticMesh::~UStaticMesh() = default;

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
		Mesh->Build();
		CollisionTriangles = std::move(Mesh);
	}
	return CollisionTriangles;
}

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

bool USkeletalMesh::GetRefPoseTransform(FName SocketOrBone, FTransform& OutTransform) const
{
	if (!Skeleton)
	{
		return false;
	}
	FName Bone = SocketOrBone;
	FTransform Local = FTransform::Identity;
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

bool UMaterialInterface::GetTextureParameterValue(FName Name, UTexture*& OutValue) const
{
	const auto Found = TextureParameters.find(Name);
	if (Found == TextureParameters.end())
	{
		return false;
	}
	OutValue = Found->second;
	return true;
}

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
