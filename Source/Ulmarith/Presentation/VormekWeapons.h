#pragma once

// The weapon display catalog ("Rules/Weapons.json"): which meshes an item shows in which hand, at
// which socket while drawn and while sheathed, and per tribe the sockets added to the tribe's rig
// at run time; and the reader of the weapon mesh files ("Characters/Weapons/<Mesh>.bin").

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "Core/Name.h"
#include "Core/Str.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class USkeletalMesh;

struct FVormekWeaponMesh
{
	// Base name of the mesh file under "Characters/Weapons".
	std::string Mesh;
	bool bLeftHand = false;
	// Socket while drawn; empty when the file names none.
	std::string Socket;
	// Socket while sheathed; empty when the file names none.
	std::string Sheath;

	bool operator==(const FVormekWeaponMesh&) const = default;
};

struct FVormekWeaponSocket
{
	FName Bone;
	// Offset from the bone, engine units.
	FVector Location = FVector(0.0, 0.0, 0.0);
	// Relative to the bone; normalised on reading.
	FQuat Rotation = FQuat(0.0, 0.0, 0.0, 1.0);
};

struct FVormekWeaponCatalog
{
	using FSocketTable = std::map<std::string, FVormekWeaponSocket, Str::FCaseInsensitiveLess>;

	// Meshes per item id, in file order.
	std::unordered_map<int32, std::vector<FVormekWeaponMesh>> ItemMeshes;
	// Tribe name -> socket name -> socket, both ignoring case.
	std::map<std::string, FSocketTable, Str::FCaseInsensitiveLess> TribeSockets;

	// Empty when the item is not listed.
	std::vector<FVormekWeaponMesh> FindItemMeshes(int32 ItemId) const;
	// False, Out untouched, when the tribe has no such socket.
	bool FindSocket(const std::string& Tribe, const std::string& Socket, FVormekWeaponSocket& Out) const;
	// Adds the tribe's sockets that the rig lacks (and whose bone it has); running it again adds
	// nothing.
	void AddTribeSockets(USkeletalMesh* Mesh, const std::string& Tribe) const;
};

// A decoded weapon mesh file.
struct FVormekWeaponMeshData
{
	std::vector<FVector> Positions;
	std::vector<FVector> Normals;
	std::vector<FVector2D> UVs;
	// Three per triangle.
	std::vector<int32> Indices;
};

namespace VormekWeapons
{
// Limits of a mesh file; they bound what a file can claim before anything is read.
constexpr uint32 MaxMeshVertices = 200000;
constexpr uint32 MaxMeshTriangles = 400000;

// The process-wide catalog, read on first use. A missing or refused file logs one warning and
// leaves it empty for the life of the process.
const FVormekWeaponCatalog& LoadWeaponsCatalog();
// On success both tables of Out are replaced; on failure Out is left as it was.
bool ParseWeaponsCatalog(FVormekWeaponCatalog& Out, const std::string& Json);
// True when Bytes are a whole, valid mesh file; Out is replaced only then.
bool ParseWeaponMeshFile(FVormekWeaponMeshData& Out, const std::vector<uint8>& Bytes);
// "Characters/Weapons/<Mesh>.bin" under the content directory.
std::string GetWeaponMeshPath(const std::string& Mesh);
} // namespace VormekWeapons
