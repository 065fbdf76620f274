/*
 * Turns a JSON catalog into tables of item meshes and tribe sockets, and binary mesh files into
 * vertex and index arrays. LoadWeaponsCatalog provides one shared catalog, whose lookups and
 * AddTribeSockets work from those tables. The catalog supplies mesh names, GetWeaponMeshPath turns
 * a name into a path, and ParseWeaponMeshFile decodes the bytes of such a mesh. Both parsers fill
 * a local value and hand it over only at the end, so a failure leaves the caller's output as it
 * was.
 */
#include "Presentation/VormekWeapons.h"
#include "Framework/VormekProcessTables.h"

#include "Assets/AssetTypes.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

#include <bit>
#include <cmath>
#include <memory>

namespace
{
// Out must have room for Count numbers. It may be partly filled on failure, so ReadSocket passes
// locals and touches its own output only after both reads succeed.
bool ReadNumbers(const FJsonObject& Object, const char* Field, size_t Count, double* Out)
{
	const FJsonValueArray* Array = nullptr;
	if (!Object.TryGetArrayField(Field, Array) || Array->size() != Count)
	{
		return false;
	}
	for (size_t Index = 0; Index < Count; ++Index)
	{
		if (!(*Array)[Index] || !(*Array)[Index]->TryGetNumber(Out[Index]))
		{
			return false;
		}
	}
	return true;
}

bool ReadSocket(const std::shared_ptr<FJsonValue>& Value, FVormekWeaponSocket& Out)
{
	const std::shared_ptr<FJsonObject>* Object = nullptr;
	std::string Bone;
	double Location[3];
	double Rotation[4];
	if (!Value || !Value->TryGetObject(Object) || !*Object || !(*Object)->TryGetStringField("bone", Bone) ||
		!ReadNumbers(**Object, "location", 3, Location) || !ReadNumbers(**Object, "rotation", 4, Rotation))
	{
		return false;
	}
	Out.Bone = FName(Bone);
	Out.Location = FVector(Location[0], Location[1], Location[2]);
	const double SizeSquared =
		Rotation[0] * Rotation[0] + Rotation[1] * Rotation[1] + Rotation[2] * Rotation[2] + Rotation[3] * Rotation[3];
	// The four numbers are X, Y, Z, W and need not have unit length: (0, 0, 2, 0) becomes (0, 0,
	// 1, 0). A near-zero set cannot be scaled and becomes the identity.
	if (SizeSquared >= 1e-8)
	{
		const double Size = std::sqrt(SizeSquared);
		Out.Rotation = FQuat(Rotation[0] / Size, Rotation[1] / Size, Rotation[2] / Size, Rotation[3] / Size);
	}
	else
	{
		Out.Rotation = FQuat(0.0, 0.0, 0.0, 1.0);
	}
	return true;
}

// Names by position onto the item's meshes, as far as both lists reach; unknown items and values
// that are not arrays are ignored.
void AssignSocketNames(const FJsonObject& Root, const char* Field,
	std::unordered_map<int32, std::vector<FVormekWeaponMesh>>& Items, std::string FVormekWeaponMesh::*Member)
{
	const std::shared_ptr<FJsonObject>* Table = nullptr;
	if (!Root.TryGetObjectField(Field, Table) || !*Table)
	{
		return;
	}
	for (const auto& [Key, Value] : (*Table)->GetValues())
	{
		const auto Item = Items.find(Str::Atoi(Key));
		const FJsonValueArray* Names = nullptr;
		if (Item == Items.end() || !Value || !Value->TryGetArray(Names))
		{
			continue;
		}
		// Surplus names are dropped, and meshes beyond the last name keep the value they had. A
		// null entry gives an empty name.
		for (size_t Index = 0; Index < Names->size() && Index < Item->second.size(); ++Index)
		{
			Item->second[Index].*Member = (*Names)[Index] ? (*Names)[Index]->AsString() : std::string();
		}
	}
}

uint32 ReadUint32(const std::vector<uint8>& Bytes, size_t Offset)
{
	// Takes the low byte first, whatever the machine's byte order: 1, 2, 0, 0 gives 513. Widening
	// before the shift keeps the top byte out of an int's sign bit. The caller must make sure that
	// four bytes remain at Offset.
	return uint32(Bytes[Offset]) | (uint32(Bytes[Offset + 1]) << 8) | (uint32(Bytes[Offset + 2]) << 16) |
		(uint32(Bytes[Offset + 3]) << 24);
}

double ReadFloat(const std::vector<uint8>& Bytes, size_t Offset)
{
	// Reinterprets the bits instead of converting the integer: bytes 0, 0, 128, 63 give 1.0.
	return double(std::bit_cast<float>(ReadUint32(Bytes, Offset)));
}
} // namespace

// Hands out a copy, so changing the list does not touch the shared catalog.
std::vector<FVormekWeaponMesh> FVormekWeaponCatalog::FindItemMeshes(int32 ItemId) const
{
	const auto Found = ItemMeshes.find(ItemId);
	return Found != ItemMeshes.end() ? Found->second : std::vector<FVormekWeaponMesh>();
}

bool FVormekWeaponCatalog::FindSocket(
	const std::string& Tribe, const std::string& Socket, FVormekWeaponSocket& Out) const
{
	const auto Sockets = TribeSockets.find(Tribe);
	if (Sockets == TribeSockets.end())
	{
		return false;
	}
	const auto Found = Sockets->second.find(Socket);
	if (Found == Sockets->second.end())
	{
		return false;
	}
	Out = Found->second;
	return true;
}

void FVormekWeaponCatalog::AddTribeSockets(USkeletalMesh* Mesh, const std::string& Tribe) const
{
	const auto Sockets = TribeSockets.find(Tribe);
	if (Mesh == nullptr || Sockets == TribeSockets.end())
	{
		return;
	}
	const USkeleton* Skeleton = Mesh->GetSkeleton();
	for (const auto& [Name, Socket] : Sockets->second)
	{
		const FName SocketName(Name);
		// A name already used by a socket or bone is left alone, so the mesh's own definition
		// wins. Without a skeleton, or when it lacks the bone, there is nothing to attach to.
		if (Mesh->FindSocket(SocketName) != nullptr ||
			(Skeleton != nullptr && Skeleton->FindBoneIndex(SocketName) != INDEX_NONE) || Skeleton == nullptr ||
			Skeleton->FindBoneIndex(Socket.Bone) == INDEX_NONE)
		{
			continue;
		}
		FMeshSocket Added;
		Added.SocketName = SocketName;
		Added.BoneName = Socket.Bone;
		Added.RelativeTransform = FTransform(Socket.Rotation.Rotator(), Socket.Location);
		Mesh->AddSocket(Added);
	}
}

const FVormekWeaponCatalog& VormekWeapons::LoadWeaponsCatalog()
{
	static TVormekProcessTable<FVormekWeaponCatalog> Catalog(
		+[]
		{
			// Stays empty if reading or parsing fails, so lookups find nothing and callers need no
			// null check.
			FVormekWeaponCatalog Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/Weapons.json");
			std::string Text;
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParseWeaponsCatalog(Loaded, Text))
			{
				UE_LOG(LogTemp, Warning, "Vormek weapons: invalid or missing %s; weapons are not drawn", Path);
			}
			return Loaded;
		});
	return Catalog.Get();
}

// Items and sockets are strict: one malformed entry rejects the whole text. The socket and sheath
// name lists are lenient, and what does not fit is skipped.
bool VormekWeapons::ParseWeaponsCatalog(FVormekWeaponCatalog& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	const std::shared_ptr<FJsonObject>* Items = nullptr;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root || !Root->TryGetObjectField("items", Items) || !*Items)
	{
		return false;
	}
	FVormekWeaponCatalog Catalog;
	for (const auto& [Key, Value] : (*Items)->GetValues())
	{
		const FJsonValueArray* Entries = nullptr;
		if (!Value || !Value->TryGetArray(Entries))
		{
			return false;
		}
		std::vector<FVormekWeaponMesh>& Meshes = Catalog.ItemMeshes[Str::Atoi(Key)];
		// Different keys can convert to the same id, such as "7" and "07". Clearing makes the
		// later list replace the earlier one instead of extending it.
		Meshes.clear();
		for (const std::shared_ptr<FJsonValue>& Entry : *Entries)
		{
			const FJsonValueArray* Pair = nullptr;
			if (!Entry || !Entry->TryGetArray(Pair) || Pair->size() != 2 || !(*Pair)[0] || !(*Pair)[1])
			{
				return false;
			}
			FVormekWeaponMesh Mesh;
			Mesh.Mesh = (*Pair)[0]->AsString();
			// Any hand value that does not match "L" leaves the flag false instead of failing the
			// parse.
			Mesh.bLeftHand = Str::Equals((*Pair)[1]->AsString(), "L");
			Meshes.push_back(std::move(Mesh));
		}
	}
	// Has to follow the items loop, since names are placed only on meshes already in the table.
	AssignSocketNames(*Root, "item_sockets", Catalog.ItemMeshes, &FVormekWeaponMesh::Socket);
	AssignSocketNames(*Root, "item_sheaths", Catalog.ItemMeshes, &FVormekWeaponMesh::Sheath);

	const std::shared_ptr<FJsonObject>* Tribes = nullptr;
	if (Root->TryGetObjectField("sockets", Tribes) && *Tribes)
	{
		for (const auto& [Tribe, Value] : (*Tribes)->GetValues())
		{
			const std::shared_ptr<FJsonObject>* Sockets = nullptr;
			if (!Value || !Value->TryGetObject(Sockets) || !*Sockets)
			{
				return false;
			}
			FVormekWeaponCatalog::FSocketTable& Table = Catalog.TribeSockets[Tribe];
			for (const auto& [Name, SocketValue] : (*Sockets)->GetValues())
			{
				FVormekWeaponSocket Socket;
				if (!ReadSocket(SocketValue, Socket))
				{
					return false;
				}
				Table.insert_or_assign(Name, Socket);
			}
		}
	}
	Out = std::move(Catalog);
	return true;
}

bool VormekWeapons::ParseWeaponMeshFile(FVormekWeaponMeshData& Out, const std::vector<uint8>& Bytes)
{
	if (Bytes.size() < 8)
	{
		return false;
	}
	const uint32 V = ReadUint32(Bytes, 0);
	const uint32 T = ReadUint32(Bytes, 4);
	// The length must be exactly 8 header bytes plus 32 per vertex and 12 per triangle: 3 vertices
	// and 1 triangle make 116. This is what lets the reads below go without bounds tests. Summing
	// in 64 bits keeps large counts from wrapping round to a matching size.
	if (V < 1 || V > MaxMeshVertices || T > MaxMeshTriangles || Bytes.size() != 8 + 32 * uint64(V) + 12 * uint64(T))
	{
		return false;
	}
	FVormekWeaponMeshData Mesh;
	Mesh.Positions.reserve(V);
	Mesh.Normals.reserve(V);
	Mesh.UVs.reserve(V);
	Mesh.Indices.reserve(3 * size_t(T));
	size_t Offset = 8;
	// Data lies in whole blocks, not interleaved, and Offset runs on through all the loops. With 3
	// vertices, positions start at 8, normals at 44, UVs at 80 and indices at 104.
	for (std::vector<FVector>* Vectors : {&Mesh.Positions, &Mesh.Normals})
	{
		for (uint32 Index = 0; Index < V; ++Index, Offset += 12)
		{
			Vectors->emplace_back(ReadFloat(Bytes, Offset), ReadFloat(Bytes, Offset + 4), ReadFloat(Bytes, Offset + 8));
		}
	}
	for (uint32 Index = 0; Index < V; ++Index, Offset += 8)
	{
		Mesh.UVs.emplace_back(ReadFloat(Bytes, Offset), ReadFloat(Bytes, Offset + 4));
	}
	for (uint32 Index = 0; Index < 3 * T; ++Index, Offset += 4)
	{
		const uint32 Vertex = ReadUint32(Bytes, Offset);
		// The length check says nothing about index values, so each is tested before it can point
		// past the vertex arrays.
		if (Vertex >= V)
		{
			return false;
		}
		Mesh.Indices.push_back(int32(Vertex));
	}
	Out = std::move(Mesh);
	return true;
}

// Only builds the path and does not check that the file exists.
std::string VormekWeapons::GetWeaponMeshPath(const std::string& Mesh)
{
	return FPaths::Combine(FPaths::ProjectContentDir(), "Characters/Weapons/" + Mesh + ".bin");
}
