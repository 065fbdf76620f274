#pragma once

#include "Assets/AssetTypes.h"

#include <string>
#include <string_view>

// Loading assets by object path. "/Game/Dir/Name.Name" is the file Content/Dir/Name.json of the
// project (the format is in docs/assets.md); "/Engine/..." paths are the engine's built-in assets
// (the basic cube and sphere, the gray light cube, the vertex-colour material) or else files
// under Content/Engine. "Dir/Name" without ".Name" means the same. Every asset is read once per
// process and kept for its life; a path that failed is tried again on the next request, so an
// asset that appears later loads then.

enum ELoadFlags : uint32
{
	LOAD_None = 0,
	// No warning when the asset does not exist.
	LOAD_NoWarn = 0x00000002,
	LOAD_Quiet = 0x00002000,
};

// The asset at Name (an object path) when it exists and is a Class (any class when null); null
// otherwise, with a warning unless LoadFlags holds LOAD_NoWarn or LOAD_Quiet. A file that exists
// but does not read is always reported, as an error. Outer, Filename, Sandbox and the
// reconciliation flag are accepted for the engine's call shape and not used.
UObject* StaticLoadObject(UClass* Class, UObject* InOuter, std::string_view Name, const char* Filename = nullptr,
	uint32 LoadFlags = LOAD_None, UObject* Sandbox = nullptr, bool bAllowObjectReconciliation = true);

template <typename T>
T* LoadObject(UObject* Outer, std::string_view Name, const char* Filename = nullptr, uint32 LoadFlags = LOAD_None,
	UObject* Sandbox = nullptr)
{
	return static_cast<T*>(StaticLoadObject(T::StaticClass(), Outer, Name, Filename, LoadFlags, Sandbox));
}

namespace ConstructorHelpers
{
// The constructor's way to reach an asset: classes keep the finder in a function-local static so
// that the lookup runs once per process.
template <typename T>
struct FObjectFinder
{
	T* Object = nullptr;

	explicit FObjectFinder(std::string_view ObjectPath) : Object(LoadObject<T>(nullptr, ObjectPath)) {}
	bool Succeeded() const { return Object != nullptr; }
};
} // namespace ConstructorHelpers

namespace AssetLoading
{
// The file that holds the asset of an object path; empty for a path that is not a valid
// "/Game/..." or "/Engine/..." path (or that would leave the content folder).
std::string GetAssetFilePath(std::string_view ObjectPath);
// Objects that have been loaded (for tools and tests).
int32 GetNumLoadedAssets();
// For tests that load a damaged copy of an asset already loaded: the next load of the path reads
// its file again. The object loaded before stays valid for those that hold it.
void ForgetLoadedAsset(std::string_view ObjectPath);
} // namespace AssetLoading
