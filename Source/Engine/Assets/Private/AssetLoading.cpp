/*
 * Turns an object path into an asset object that stays loaded for the life of the process.
 * StaticLoadObject parses the path and hands it to LoadPath, which looks in the cache, then in the
 * table of built-in shapes and materials, then reads a JSON file through ReadAssetFile. That
 * function makes an object of the class the file names and lets an FAssetReader fill it. Where the
 * file refers to other assets, the reader calls LoadPath again, so loads nest and share one cache.
 * The cache also lists the paths being read, which stops an asset from loading itself without end.
 */
#include "Assets/AssetLoading.h"

#include "Assets/Private/RenderDataFiles.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

DEFINE_LOG_CATEGORY(LogAssets, Log);

namespace
{
// An object path taken apart by ParseObjectPath. "/Game/Props/Crate" gives Package
// "/Game/Props/Crate", Object "Crate" and Relative "Props/Crate". The strings are copies, so the
// struct outlives the text it was parsed from.
struct FObjectPath
{
	// "/Game/Dir/Name" and "Name".
	std::string Package;
	std::string Object;
	// Picks the root that FilePathOf searches: the engine's content folder when true, the
	// project's when false.
	bool bEngine = false;
	// The package without its root: "Dir/Name".
	std::string Relative;
};

// The dot and both slashes are left out on purpose: callers split on them first or permit them
// separately. Adding a character here widens object paths and side file names alike.
bool IsNameCharacter(char C)
{
	return Str::IsAlnum(C) || C == '_' || C == '-' || C == ' ';
}

// Object paths name files, so they are held to a plain alphabet: no "..", no back slashes, no
// drive letters, nothing that could lead out of the content folder.
bool ParseObjectPath(std::string_view Path, FObjectPath& Out)
{
	// The two roots are matched with their exact case, so "/game/Props/Crate" is refused here,
	// although the cache key made later ignores case.
	std::string_view Rest;
	if (Str::StartsWith(Path, "/Game/", ESearchCase::CaseSensitive))
	{
		Rest = Path.substr(6);
		Out.bEngine = false;
	}
	else if (Str::StartsWith(Path, "/Engine/", ESearchCase::CaseSensitive))
	{
		Rest = Path.substr(8);
		Out.bEngine = true;
	}
	else
	{
		return false;
	}
	const size_t Slash = Rest.rfind('/');
	const std::string_view Directory = Slash == std::string_view::npos ? std::string_view() : Rest.substr(0, Slash);
	const std::string_view Leaf = Slash == std::string_view::npos ? Rest : Rest.substr(Slash + 1);
	// The split is at the first dot of the last segment. "Crate.Crate" gives package and object
	// "Crate", while "Crate.A.B" leaves the object name "A.B", whose dot ValidName then refuses.
	// Without a dot both names are the whole leaf, so the short and the long form end as the same
	// path.
	const size_t Dot = Leaf.find('.');
	const std::string_view PackageName = Dot == std::string_view::npos ? Leaf : Leaf.substr(0, Dot);
	const std::string_view ObjectName = Dot == std::string_view::npos ? Leaf : Leaf.substr(Dot + 1);
	// Spaces are permitted inside a name but not at its ends, and an empty name fails. Since a dot
	// is no name character, a segment such as ".." fails too.
	auto ValidName = [](std::string_view Name)
	{
		if (Name.empty() || Name.front() == ' ' || Name.back() == ' ')
		{
			return false;
		}
		for (const char C : Name)
		{
			if (!IsNameCharacter(C))
			{
				return false;
			}
		}
		return true;
	};
	if (!ValidName(PackageName) || !ValidName(ObjectName))
	{
		return false;
	}
	// An asset directly under the root has no directory, as in "/Game/Crate", and there is nothing
	// to check segment by segment.
	if (!Directory.empty())
	{
		for (const std::string& Segment : Str::ParseIntoArray(Directory, "/", false))
		{
			if (!ValidName(Segment))
			{
				return false;
			}
		}
	}
	// Out's strings are written only once every part has passed. bEngine is set earlier, so a
	// caller must not use Out after a false result.
	Out.Relative =
		Directory.empty() ? std::string(PackageName) : std::string(Directory) + "/" + std::string(PackageName);
	Out.Package = (Out.bEngine ? "/Engine/" : "/Game/") + Out.Relative;
	Out.Object = std::string(ObjectName);
	return true;
}

// Gives the JSON file of a parsed path without looking whether it exists: "Props/Crate" becomes
// "Props/Crate.json" under the root that bEngine picks. A result outside that root is turned into
// an empty string, which LoadPath treats as an asset not found.
std::string FilePathOf(const FObjectPath& Path)
{
	const std::string Root = Path.bEngine ? FPaths::EngineContentDir() : FPaths::ProjectContentDir();
	std::string File = FPaths::Combine(Root, Path.Relative + ".json");
	return FPaths::IsUnder(File, Root) ? File : std::string();
}

// The state of the loads in this process.
struct FAssetCache
{
	// By lower-case "Package.Object".
	std::unordered_map<std::string, UObject*> Loaded;
	// Paths being read, to refuse assets that refer to themselves.
	std::set<std::string> InProgress;
};

// One instance per process, made on the first call. Nested loads reach the same one, and that is
// what lets InProgress see a cycle that runs through several files.
FAssetCache& Cache()
{
	static FAssetCache Instance;
	return Instance;
}

// Declared ahead because FAssetReader::ReadReference calls it, while LoadPath itself gets to the
// reader through ReadAssetFile: the two recurse into each other.
UObject* LoadPath(const FObjectPath& Path, bool bWarn);

// ---------------------------------------------------------------------------------------------
// Reading one asset file. Every reader fills a new object and reports the first problem it finds.

struct FAssetReader
{
	// The path of the asset's own JSON file. It must be set before reading, because source and
	// side files are resolved against its folder.
	std::string File;
	std::string Error;

	// Keeps the first message and ignores later ones, so a caller may add a general message after
	// a helper has already given the exact one. It returns false so that a reader can write
	// "return Fail(...)".
	bool Fail(const std::string& Text)
	{
		if (Error.empty())
		{
			Error = Text;
		}
		return false;
	}

	// Out is written only on success, so a caller's preset such as -1.0 survives a failure. The
	// type is tested before the conversion, so that a text like "5" does not pass as a number.
	// Being static it sets no Error: the caller has to call Fail.
	static bool ReadNumber(const std::shared_ptr<FJsonValue>& Value, double& Out)
	{
		if (!Value || Value->Type != EJson::Number)
		{
			return false;
		}
		double Number = 0.0;
		if (!Value->TryGetNumber(Number) || !std::isfinite(Number))
		{
			return false;
		}
		Out = Number;
		return true;
	}

	// Out must have room for Count numbers. The array's length has to match exactly, and a failure
	// part of the way leaves the earlier entries of Out already written.
	bool ReadNumbers(const std::shared_ptr<FJsonValue>& Value, size_t Count, double* Out, const char* What)
	{
		const FJsonValueArray* Array = nullptr;
		if (!Value || Value->Type != EJson::Array || !Value->TryGetArray(Array) || Array->size() != Count)
		{
			return Fail(Printf("%s must be an array of %d numbers", What, int32(Count)));
		}
		for (size_t Index = 0; Index < Count; ++Index)
		{
			if (!ReadNumber((*Array)[Index], Out[Index]))
			{
				return Fail(Printf("%s must hold finite numbers", What));
			}
		}
		return true;
	}

	// A missing key succeeds when it is not required and leaves Out as the caller set it, so
	// defaults are given beforehand. A key that is present but malformed fails either way.
	bool ReadVector(const FJsonObject& Object, const char* Key, FVector& Out, bool bRequired)
	{
		const std::shared_ptr<FJsonValue> Value = Object.TryGetField(Key);
		if (!Value)
		{
			return !bRequired || Fail(Printf("\"%s\" is missing", Key));
		}
		double Numbers[3];
		if (!ReadNumbers(Value, 3, Numbers, Printf("\"%s\"", Key).c_str()))
		{
			return false;
		}
		Out = FVector(Numbers[0], Numbers[1], Numbers[2]);
		return true;
	}

	// Three numbers are pitch, yaw and roll in degrees; four are a quaternion X, Y, Z, W.
	bool ReadRotation(const FJsonObject& Object, FQuat& Out)
	{
		const std::shared_ptr<FJsonValue> Value = Object.TryGetField("rotation");
		if (!Value)
		{
			Out = FQuat::Identity;
			return true;
		}
		const FJsonValueArray* Array = nullptr;
		if (Value->Type != EJson::Array || !Value->TryGetArray(Array) || (Array->size() != 3 && Array->size() != 4))
		{
			return Fail("\"rotation\" must be 3 numbers (pitch, yaw, roll) or 4 (a quaternion)");
		}
		double Numbers[4];
		if (!ReadNumbers(Value, Array->size(), Numbers, "\"rotation\""))
		{
			return false;
		}
		// Both forms share one buffer of four, and the array's length alone tells them apart. With
		// three numbers the fourth entry stays unset and is not read.
		if (Array->size() == 3)
		{
			Out = FRotator(Numbers[0], Numbers[1], Numbers[2]).Quaternion();
			return true;
		}
		// The quaternion is brought to unit length, so files may hold rounded or unscaled values:
		// (0, 0, 1, 1) has length 1.414 and becomes (0, 0, 0.707, 0.707), a quarter turn about Z.
		// A length near zero is refused first, as the division would give no usable rotation.
		const double Length = std::sqrt(
			Numbers[0] * Numbers[0] + Numbers[1] * Numbers[1] + Numbers[2] * Numbers[2] + Numbers[3] * Numbers[3]);
		if (Length < 1e-8)
		{
			return Fail("\"rotation\" quaternion has no length");
		}
		Out = FQuat(Numbers[0] / Length, Numbers[1] / Length, Numbers[2] / Length, Numbers[3] / Length);
		return true;
	}

	// Each of the three keys may be missing: scale then stays one, and ReadRotation supplies the
	// identity. Out is assigned only when all three have been read.
	bool ReadTransform(const FJsonObject& Object, FTransform& Out)
	{
		FVector Location, Scale = FVector::OneVector;
		FQuat Rotation;
		if (!ReadVector(Object, "location", Location, false) || !ReadRotation(Object, Rotation) ||
			!ReadVector(Object, "scale", Scale, false))
		{
			return false;
		}
		Out = FTransform(Rotation, Location, Scale);
		return true;
	}

	bool ReadBox(const std::shared_ptr<FJsonValue>& Value, FBox& Out, const char* What)
	{
		const std::shared_ptr<FJsonObject>* Object = nullptr;
		if (!Value || Value->Type != EJson::Object || !Value->TryGetObject(Object))
		{
			return Fail(Printf("%s must be an object with \"min\" and \"max\"", What));
		}
		FVector Min, Max;
		if (!ReadVector(**Object, "min", Min, true) || !ReadVector(**Object, "max", Max, true))
		{
			return false;
		}
		// Equal corners pass, so a box may be flat or a single point. Only a minimum strictly
		// above its maximum on some axis is refused.
		if (Min.X > Max.X || Min.Y > Max.Y || Min.Z > Max.Z)
		{
			return Fail(Printf("%s has a minimum above its maximum", What));
		}
		Out = FBox(Min, Max);
		return true;
	}

	bool ReadString(const FJsonObject& Object, const char* Key, std::string& Out, bool bRequired)
	{
		const std::shared_ptr<FJsonValue> Value = Object.TryGetField(Key);
		if (!Value)
		{
			return !bRequired || Fail(Printf("\"%s\" is missing", Key));
		}
		if (Value->Type != EJson::String || !Value->TryGetString(Out))
		{
			return Fail(Printf("\"%s\" must be a text", Key));
		}
		return true;
	}

	// Out tells a missing key from an empty array: null with a true result means missing. Callers
	// therefore test the pointer before looping, and ReadSkeletalMesh relies on the difference for
	// "lods".
	bool ReadArray(const FJsonObject& Object, const char* Key, const FJsonValueArray*& Out)
	{
		Out = nullptr;
		const std::shared_ptr<FJsonValue> Value = Object.TryGetField(Key);
		if (!Value)
		{
			return true;
		}
		if (Value->Type != EJson::Array || !Value->TryGetArray(Out))
		{
			return Fail(Printf("\"%s\" must be an array", Key));
		}
		return true;
	}

	// Null stands for a missing value as well as for one that is no object. Callers that accept a
	// missing key ask HasField too, to tell the two apart. The pointer belongs to the JSON tree
	// and is good only while that tree lives.
	static const FJsonObject* AsObject(const std::shared_ptr<FJsonValue>& Value)
	{
		const std::shared_ptr<FJsonObject>* Object = nullptr;
		return Value && Value->Type == EJson::Object && Value->TryGetObject(Object) ? Object->get() : nullptr;
	}

	// A file beside the asset (or below it); it must stay inside the content folder and exist.
	bool ResolveSource(const std::string& Relative, std::string& OutPath)
	{
		if (Relative.empty() || !FPaths::IsRelative(Relative) || Relative.find('\\') != std::string::npos)
		{
			return Fail("\"source\" must be a relative path");
		}
		// The path is joined to the asset's folder and collapsed before the folder test, so it is
		// judged by where it ends: "../Shared/a.png" from an asset in Content/Props becomes
		// Content/Shared/a.png, which is accepted. Either content folder will do, whichever one
		// the asset itself is in.
		std::string Path = FPaths::Combine(FPaths::GetPath(File), Relative);
		if (!FPaths::CollapseRelativeDirectories(Path) ||
			!(FPaths::IsUnder(Path, FPaths::ProjectContentDir()) || FPaths::IsUnder(Path, FPaths::EngineContentDir())))
		{
			return Fail("\"source\" leads out of the content folder");
		}
		if (!FPaths::FileExists(Path))
		{
			return Fail(Printf("source file %s does not exist", Path));
		}
		OutPath = Path;
		return true;
	}

	// A reference to another asset; a missing one leaves null (and a warning) unless required.
	bool ReadReference(const std::string& ObjectPath, UClass* Class, UObject*& Out, bool bRequired)
	{
		Out = nullptr;
		// An empty optional reference is a choice and gives null without a warning. A path that is
		// present but malformed fails the whole asset, optional or not.
		if (ObjectPath.empty())
		{
			return !bRequired || Fail("a required reference is empty");
		}
		FObjectPath Path;
		if (!ParseObjectPath(ObjectPath, Path))
		{
			return Fail(Printf("%s is not an object path", ObjectPath));
		}
		// This may read further files before it returns. LoadPath is asked to warn only for an
		// optional reference, since a required one is reported by Fail. A referred file that
		// exists but is invalid logs its own error in both cases.
		UObject* Object = LoadPath(Path, !bRequired);
		// The wrong class is an error even for an optional reference. The callers cast the result
		// with static_cast, so this test is what makes their casts valid.
		if (Object && !Object->IsA(Class))
		{
			return Fail(Printf("%s is a %s, not a %s", ObjectPath, Object->GetClass()->GetName(), Class->GetName()));
		}
		if (!Object && bRequired)
		{
			return Fail(Printf("%s does not load", ObjectPath));
		}
		if (!Object)
		{
			UE_LOG(LogAssets, Warning, "Asset %s refers to the missing %s", File, ObjectPath);
		}
		Out = Object;
		return true;
	}

	bool ReadMaterialSlots(
		const FJsonObject& Root, std::vector<FName>& OutSlots, std::vector<UMaterialInterface*>& OutMaterials)
	{
		const FJsonValueArray* Slots = nullptr;
		if (!ReadArray(Root, "materials", Slots))
		{
			return false;
		}
		for (size_t Index = 0; Slots && Index < Slots->size(); ++Index)
		{
			const FJsonObject* Slot = AsObject((*Slots)[Index]);
			if (!Slot)
			{
				return Fail("each of \"materials\" must be an object");
			}
			std::string Name, MaterialPath;
			if (!ReadString(*Slot, "slot", Name, true) || !ReadString(*Slot, "material", MaterialPath, false))
			{
				return false;
			}
			UObject* Material = nullptr;
			if (!ReadReference(MaterialPath, UMaterialInterface::StaticClass(), Material, false))
			{
				return false;
			}
			// Both lists grow together, so an index means the same slot in each. A slot without a
			// material, or with a missing one, holds null rather than being dropped, which would
			// shift the slots after it.
			OutSlots.emplace_back(Name);
			OutMaterials.push_back(static_cast<UMaterialInterface*>(Material));
		}
		return true;
	}

	// A file named beside the asset: a plain file name.
	bool ReadSideFile(const FJsonObject& Root, const char* Key, std::string& OutPath)
	{
		std::string Name;
		if (!ReadString(Root, Key, Name, false))
		{
			return false;
		}
		for (const char C : Name)
		{
			if (!IsNameCharacter(C) && C != '.')
			{
				return Fail(Printf("\"%s\" must be a file name beside the asset", Key));
			}
		}
		// A missing or empty key gives an empty path, which callers take as "no file named".
		// Whether the file exists is not checked here.
		OutPath = Name.empty() ? std::string() : FPaths::Combine(FPaths::GetPath(File), Name);
		return true;
	}

	// Positions and indices come either from a binary file or from inline arrays, are gathered in
	// flat lists, and then pass the same checks on the way to the outputs. With neither source the
	// lists stay empty and the mesh has no triangles, which is valid.
	bool ReadGeometry(const FJsonObject& Root, std::vector<FVector>& OutVertices,
		std::vector<FMeshTriangle>& OutTriangles, std::string& OutRenderFile)
	{
		std::string BlobPath;
		if (!ReadSideFile(Root, "geometry", BlobPath))
		{
			return false;
		}
		std::vector<double> Positions;
		std::vector<uint32> Indices;
		if (!BlobPath.empty())
		{
			// Accepting both would leave it unclear which geometry counts, so the asset is refused
			// instead of one source winning silently.
			if (Root.HasField("vertices") || Root.HasField("triangles"))
			{
				return Fail("\"geometry\" and inline \"vertices\"/\"triangles\" exclude each other");
			}
			std::vector<uint8> Bytes;
			if (!FFileHelper::LoadFileToArray(Bytes, BlobPath))
			{
				return Fail(Printf("geometry file %s does not read", BlobPath));
			}
			FMeshRenderData Geometry;
			// Local to this block and hiding the reader's own Error. Its text reaches the report
			// through the Fail call below.
			std::string Error;
			if (!RenderDataFiles::ReadMeshGeometry(Bytes, Geometry, Error))
			{
				return Fail(Printf("geometry file %s is invalid: %s", BlobPath, Error));
			}
			// Flattened to three doubles per vertex, the layout of the inline "vertices", so that
			// both sources share the checks below. The other contents of the file are not kept
			// here; the renderer reads the file again when it needs them.
			Positions.reserve(Geometry.Positions.size() * 3);
			for (const FVector3f& Position : Geometry.Positions)
			{
				Positions.insert(Positions.end(), {double(Position.X), double(Position.Y), double(Position.Z)});
			}
			// The indices are moved out, which is fine as Geometry is not used for them
			// afterwards.
			Indices = std::move(Geometry.Indices);
			// A version 2 file is render geometry too, unless the asset names other.
			if (Bytes[4] == 2)
			{
				OutRenderFile = BlobPath;
			}
		}
		else
		{
			const FJsonValueArray* Vertices = nullptr;
			const FJsonValueArray* Triangles = nullptr;
			if (!ReadArray(Root, "vertices", Vertices) || !ReadArray(Root, "triangles", Triangles))
			{
				return false;
			}
			if (Vertices)
			{
				Positions.resize(Vertices->size());
				for (size_t Index = 0; Index < Vertices->size(); ++Index)
				{
					if (!ReadNumber((*Vertices)[Index], Positions[Index]))
					{
						return Fail("\"vertices\" must hold finite numbers");
					}
				}
			}
			if (Triangles)
			{
				Indices.resize(Triangles->size());
				for (size_t Index = 0; Index < Triangles->size(); ++Index)
				{
					double Number = -1.0;
					// The range is tested before the cast, because converting a double that does
					// not fit into uint32 is undefined. 4294967295 is the largest value that fits,
					// and the comparison with floor refuses fractions such as 1.5.
					if (!ReadNumber((*Triangles)[Index], Number) || Number < 0.0 || Number > 4294967295.0 ||
						Number != std::floor(Number))
					{
						return Fail("\"triangles\" must hold vertex indices");
					}
					Indices[Index] = uint32(Number);
				}
			}
		}
		// Six numbers make two vertices; seven would leave one over and are refused. The copies
		// below take three entries at a time and count on this.
		if (Positions.size() % 3 != 0 || Indices.size() % 3 != 0)
		{
			return Fail("vertices come in threes of numbers and triangles in threes of indices");
		}
		const size_t VertexCount = Positions.size() / 3;
		// Later code, such as the triangle tests, looks vertices up by these indices directly, so
		// one beyond the end has to be stopped here. With 8 vertices the highest valid index is 7.
		// Any triangle without vertices fails here as well.
		for (const uint32 Index : Indices)
		{
			if (Index >= VertexCount)
			{
				return Fail(Printf("triangle index %u is not below the vertex count %d", Index, int64(VertexCount)));
			}
		}
		OutVertices.resize(VertexCount);
		for (size_t Index = 0; Index < VertexCount; ++Index)
		{
			OutVertices[Index] = FVector(Positions[Index * 3], Positions[Index * 3 + 1], Positions[Index * 3 + 2]);
		}
		OutTriangles.resize(Indices.size() / 3);
		for (size_t Index = 0; Index < OutTriangles.size(); ++Index)
		{
			OutTriangles[Index] = {Indices[Index * 3], Indices[Index * 3 + 1], Indices[Index * 3 + 2]};
		}
		return true;
	}

	// The render geometry or tracks file an asset names. It is read on its first use, so that a
	// missing or broken one costs the drawing, never the rules (the asset loads without it).
	bool ReadLazyFile(const FJsonObject& Root, const char* Key, std::string& OutPath)
	{
		std::string Path;
		if (!ReadSideFile(Root, Key, Path))
		{
			return false;
		}
		// OutPath is left alone when the key is missing, so a path already put there by
		// ReadGeometry survives. Assigning the empty path would lose it.
		if (!Path.empty())
		{
			OutPath = Path;
		}
		return true;
	}

	// "sections": the material slot of each run of the triangles, drawn when no render file is.
	bool ReadTriangleSections(const FJsonObject& Root, UStaticMesh& Mesh)
	{
		const FJsonValueArray* Sections = nullptr;
		if (!ReadArray(Root, "sections", Sections))
		{
			return false;
		}
		for (size_t Index = 0; Sections && Index < Sections->size(); ++Index)
		{
			const FJsonObject* Section = AsObject((*Sections)[Index]);
			double Material = -1.0, First = -1.0, Count = -1.0;
			// The numbers are checked as doubles, before any cast, so negative or oversized values
			// cannot wrap. A mesh without slots still counts as having one, which lets its
			// sections name slot 0. First plus Count may equal the number of triangles: first 8
			// and count 4 just fit a mesh of 12.
			if (!Section || !ReadNumber(Section->TryGetField("material"), Material) ||
				!ReadNumber(Section->TryGetField("first"), First) ||
				!ReadNumber(Section->TryGetField("count"), Count) || Material < 0.0 || First < 0.0 || Count < 0.0 ||
				Material != std::floor(Material) || First != std::floor(First) || Count != std::floor(Count) ||
				Material >= double(std::max<size_t>(Mesh.MaterialSlotNames.size(), 1)) ||
				First + Count > double(Mesh.Triangles.size()))
			{
				return Fail("each section needs a \"material\" slot and a \"first\" triangle and \"count\" "
							"within the triangles");
			}
			// The file counts "first" in triangles, while the section stores a position in the
			// index list, three per triangle: first 8 becomes 24. The count stays in triangles.
			Mesh.TriangleSections.push_back({uint32(Material), uint32(First) * 3, uint32(Count)});
		}
		return true;
	}

	bool ReadStaticMesh(const FJsonObject& Root, UStaticMesh& Mesh)
	{
		// The order matters. ReadGeometry may set the render file and "render" then replaces it,
		// and the sections are checked against the triangles and the slots, so both must have been
		// read before them.
		if (!ReadGeometry(Root, Mesh.Vertices, Mesh.Triangles, Mesh.RenderGeometryFile) ||
			!ReadLazyFile(Root, "render", Mesh.RenderGeometryFile) ||
			!ReadMaterialSlots(Root, Mesh.MaterialSlotNames, Mesh.Materials) || !ReadTriangleSections(Root, Mesh))
		{
			return false;
		}
		const FJsonObject* Collision = AsObject(Root.TryGetField("collision"));
		if (Root.HasField("collision") && !Collision)
		{
			return Fail("\"collision\" must be an object");
		}
		if (Collision)
		{
			if (const std::shared_ptr<FJsonValue> Flag = Collision->TryGetField("traceFlag"))
			{
				// In the order of ECollisionTraceFlag, since the position of a name is stored as
				// the flag: "UseComplexAsSimple" is 3. A change to the enum has to be made here
				// too, along with the limits 4 and 3.0 below.
				static const char* const Names[] = {
					"UseDefault", "UseSimpleAndComplex", "UseSimpleAsComplex", "UseComplexAsSimple"};
				std::string Text;
				double Number = -1.0;
				bool bKnown = false;
				if (Flag->Type == EJson::String && Flag->TryGetString(Text))
				{
					for (uint8 Index = 0; Index < 4; ++Index)
					{
						if (Str::Equals(Text, Names[Index]))
						{
							Mesh.CollisionTraceFlag = Index;
							bKnown = true;
						}
					}
				}
				else if (ReadNumber(Flag, Number) && Number >= 0.0 && Number <= 3.0 && Number == std::floor(Number))
				{
					Mesh.CollisionTraceFlag = uint8(Number);
					bKnown = true;
				}
				if (!bKnown)
				{
					return Fail("\"traceFlag\" must be 0 to 3 or one of UseDefault, UseSimpleAndComplex, "
								"UseSimpleAsComplex, UseComplexAsSimple");
				}
			}
			const FJsonValueArray* Boxes = nullptr;
			const FJsonValueArray* Spheres = nullptr;
			if (!ReadArray(*Collision, "boxes", Boxes) || !ReadArray(*Collision, "spheres", Spheres))
			{
				return false;
			}
			for (size_t Index = 0; Boxes && Index < Boxes->size(); ++Index)
			{
				FBox Box;
				if (!ReadBox((*Boxes)[Index], Box, "a collision box"))
				{
					return false;
				}
				Mesh.CollisionBoxes.push_back(Box);
			}
			for (size_t Index = 0; Spheres && Index < Spheres->size(); ++Index)
			{
				const FJsonObject* Sphere = AsObject((*Spheres)[Index]);
				FMeshCollisionSphere Element;
				// Several tests share the message below. When ReadVector has already reported
				// something more exact, Fail keeps that one. A radius of 0 is permitted.
				if (!Sphere || !ReadVector(*Sphere, "center", Element.Center, true) ||
					!ReadNumber(Sphere->TryGetField("radius"), Element.Radius) || Element.Radius < 0.0)
				{
					return Fail("a collision sphere needs \"center\" and a \"radius\" of at least 0");
				}
				Mesh.CollisionSpheres.push_back(Element);
			}
		}
		// Bounds written in the file win and are not compared with the geometry. Without them the
		// box is grown over the vertices and the simple shapes, so a mesh with collision but no
		// triangles still gets bounds.
		if (Root.HasField("bounds"))
		{
			return ReadBox(Root.TryGetField("bounds"), Mesh.Bounds, "\"bounds\"");
		}
		for (const FVector& Vertex : Mesh.Vertices)
		{
			Mesh.Bounds += Vertex;
		}
		for (const FBox& Box : Mesh.CollisionBoxes)
		{
			Mesh.Bounds += Box;
		}
		for (const FMeshCollisionSphere& Sphere : Mesh.CollisionSpheres)
		{
			// A sphere adds the box around it: center (0, 0, 10) with radius 5 reaches from 5 to
			// 15 on Z.
			Mesh.Bounds += FBox::BuildAABB(Sphere.Center, FVector(Sphere.Radius));
		}
		return true;
	}

	bool ReadSkeleton(const FJsonObject& Root, USkeleton& Skeleton)
	{
		const FJsonValueArray* Bones = nullptr;
		// Unlike most arrays this one is required, so missing, empty and malformed all end here.
		// For a malformed one ReadArray's own message is the one kept.
		if (!ReadArray(Root, "bones", Bones) || !Bones || Bones->empty())
		{
			return Fail("\"bones\" must be an array of at least one bone");
		}
		for (size_t Index = 0; Index < Bones->size(); ++Index)
		{
			const FJsonObject* Bone = AsObject((*Bones)[Index]);
			if (!Bone)
			{
				return Fail("each bone must be an object");
			}
			FMeshBone Element;
			std::string Name;
			// Stays -1, the value of a root, when the bone names no parent.
			double Parent = -1.0;
			if (!ReadString(*Bone, "name", Name, true) || !ReadTransform(*Bone, Element.LocalPose))
			{
				return false;
			}
			if (Bone->HasField("parent") &&
				(!ReadNumber(Bone->TryGetField("parent"), Parent) || Parent != std::floor(Parent)))
			{
				return Fail(Printf("bone %s has a \"parent\" that is not a bone index", Name));
			}
			// A parent comes before its children, so the hierarchy has no cycles.
			if (Parent < -1.0 || Parent >= double(Index) || (Index > 0 && Parent < 0.0))
			{
				return Fail(Printf("bone %s needs a parent before it (only the first bone is the root)", Name));
			}
			Element.Name = FName(Name);
			Element.ParentIndex = int32(Parent);
			// FindBoneIndex sees only the bones added so far, so the test has to run before the
			// push, or each bone would find itself.
			if (Element.Name.IsNone() || Skeleton.FindBoneIndex(Element.Name) != INDEX_NONE)
			{
				return Fail(Printf("bone name \"%s\" is empty or used twice", QuoteForLog(Name)));
			}
			Skeleton.Bones.push_back(Element);
		}
		return true;
	}

	bool ReadSkeletalMesh(const FJsonObject& Root, USkeletalMesh& Mesh)
	{
		std::string SkeletonPath;
		UObject* Skeleton = nullptr;
		// The skeleton is required and loaded first: the sockets below look their bones up in it.
		// The slots are read before the levels of detail, whose sections are checked against them.
		if (!ReadString(Root, "skeleton", SkeletonPath, true) ||
			!ReadReference(SkeletonPath, USkeleton::StaticClass(), Skeleton, true) ||
			!ReadMaterialSlots(Root, Mesh.MaterialSlotNames, Mesh.Materials) ||
			!ReadLazyFile(Root, "render", Mesh.RenderGeometryFile))
		{
			return false;
		}
		Mesh.Skeleton = static_cast<USkeleton*>(Skeleton);
		if (Root.HasField("bounds") && !ReadBox(Root.TryGetField("bounds"), Mesh.Bounds, "\"bounds\""))
		{
			return false;
		}
		const FJsonValueArray* Lods = nullptr;
		if (!ReadArray(Root, "lods", Lods))
		{
			return false;
		}
		// Only a missing "lods" gets this default. An empty array is taken as written and leaves
		// the mesh without levels.
		if (!Lods)
		{
			// One level of detail with one section per material slot.
			Mesh.LodSections.emplace_back();
			for (size_t Index = 0; Index < Mesh.MaterialSlotNames.size(); ++Index)
			{
				Mesh.LodSections.back().push_back({int32(Index), true});
			}
		}
		for (size_t Lod = 0; Lods && Lod < Lods->size(); ++Lod)
		{
			const FJsonValueArray* Sections = nullptr;
			if ((*Lods)[Lod]->Type != EJson::Array || !(*Lods)[Lod]->TryGetArray(Sections))
			{
				return Fail("each of \"lods\" must be an array of sections");
			}
			Mesh.LodSections.emplace_back();
			for (const std::shared_ptr<FJsonValue>& Value : *Sections)
			{
				const FJsonObject* Section = AsObject(Value);
				double Material = -1.0;
				FSkeletalMeshSection Element;
				// Here a mesh without slots can have no sections, since the index must be below
				// the actual number of slots; there is no implied slot 0 as for static meshes.
				if (!Section || !ReadNumber(Section->TryGetField("material"), Material) || Material < 0.0 ||
					Material != std::floor(Material) || Material >= double(Mesh.MaterialSlotNames.size()))
				{
					return Fail("each section needs a \"material\" that is a material slot index");
				}
				Element.MaterialIndex = int32(Material);
				if (Section->HasField("visible") &&
					(Section->TryGetField("visible")->Type != EJson::Boolean ||
						!Section->TryGetBoolField("visible", Element.bVisible)))
				{
					return Fail("a section's \"visible\" must be true or false");
				}
				Mesh.LodSections.back().push_back(Element);
			}
		}
		const FJsonValueArray* Sockets = nullptr;
		if (!ReadArray(Root, "sockets", Sockets))
		{
			return false;
		}
		for (size_t Index = 0; Sockets && Index < Sockets->size(); ++Index)
		{
			const FJsonObject* Socket = AsObject((*Sockets)[Index]);
			std::string Name, Bone;
			FMeshSocket Element;
			if (!Socket || !ReadString(*Socket, "name", Name, true) || !ReadString(*Socket, "bone", Bone, true) ||
				!ReadTransform(*Socket, Element.RelativeTransform))
			{
				return Fail("each socket needs a \"name\" and a \"bone\"");
			}
			Element.SocketName = FName(Name);
			Element.BoneName = FName(Bone);
			// A socket on an unknown bone could not be placed, so the asset is refused now instead
			// of failing when something is attached.
			if (Mesh.Skeleton->FindBoneIndex(Element.BoneName) == INDEX_NONE)
			{
				return Fail(Printf("socket %s hangs from %s, which the skeleton lacks", Name, Bone));
			}
			// AddSocket replaces a socket of the same name, so of two entries with one name the
			// later stays.
			Mesh.AddSocket(Element);
		}
		return true;
	}

	bool ReadAnimSequence(const FJsonObject& Root, UAnimSequence& Clip)
	{
		std::string SkeletonPath;
		UObject* Skeleton = nullptr;
		double Length = -1.0;
		if (!ReadString(Root, "skeleton", SkeletonPath, true) ||
			!ReadReference(SkeletonPath, USkeleton::StaticClass(), Skeleton, true))
		{
			return false;
		}
		// The key is required: a missing one gives ReadNumber a null value, which fails. A length
		// of 0 passes.
		if (!ReadNumber(Root.TryGetField("length"), Length) || Length < 0.0)
		{
			return Fail("\"length\" must be a number of seconds, at least 0");
		}
		if (!ReadLazyFile(Root, "tracks", Clip.TracksFile))
		{
			return false;
		}
		Clip.Skeleton = static_cast<USkeleton*>(Skeleton);
		Clip.SequenceLength = float(Length);
		return true;
	}

	// Writes the parameters into the maps on top of what they hold. For a base material they start
	// empty; for an instance they hold the parent's values, so a name in the file replaces the
	// parent's and the others stay.
	bool ReadMaterialParameters(const FJsonObject& Root, UMaterialInterface& Material)
	{
		const FJsonObject* Textures = AsObject(Root.TryGetField("textures"));
		const FJsonObject* Scalars = AsObject(Root.TryGetField("scalars"));
		const FJsonObject* Vectors = AsObject(Root.TryGetField("vectors"));
		if ((Root.HasField("textures") && !Textures) || (Root.HasField("scalars") && !Scalars) ||
			(Root.HasField("vectors") && !Vectors))
		{
			return Fail("\"textures\", \"scalars\" and \"vectors\" must be objects");
		}
		for (size_t Index = 0; Textures && Index < Textures->GetValues().size(); ++Index)
		{
			const auto& [Name, Value] = Textures->GetValues()[Index];
			std::string Path;
			UObject* Texture = nullptr;
			if (Value->Type != EJson::String || !Value->TryGetString(Path) ||
				!ReadReference(Path, UTexture::StaticClass(), Texture, false))
			{
				return Fail(Printf("texture parameter %s must be a texture's object path", Name));
			}
			// A missing or empty texture is stored as null instead of being skipped. In an
			// instance that null replaces the parent's texture of the same name.
			Material.TextureParameters[FName(Name)] = static_cast<UTexture*>(Texture);
		}
		for (size_t Index = 0; Scalars && Index < Scalars->GetValues().size(); ++Index)
		{
			const auto& [Name, Value] = Scalars->GetValues()[Index];
			double Number;
			if (!ReadNumber(Value, Number))
			{
				return Fail(Printf("scalar parameter %s must be a number", Name));
			}
			Material.ScalarParameters[FName(Name)] = float(Number);
		}
		for (size_t Index = 0; Vectors && Index < Vectors->GetValues().size(); ++Index)
		{
			const auto& [Name, Value] = Vectors->GetValues()[Index];
			double Numbers[4];
			if (!ReadNumbers(Value, 4, Numbers, Printf("vector parameter %s", Name).c_str()))
			{
				return false;
			}
			Material.VectorParameters[FName(Name)] =
				FLinearColor(float(Numbers[0]), float(Numbers[1]), float(Numbers[2]), float(Numbers[3]));
		}
		return true;
	}

	// A choice among names, by its text; absent leaves Out as it is.
	template <typename T, size_t N>
	bool ReadChoice(const FJsonObject& Root, const char* Key, const char* const (&Names)[N], T& Out)
	{
		std::string Text;
		if (!Root.HasField(Key))
		{
			return true;
		}
		if (ReadString(Root, Key, Text, true))
		{
			for (size_t Index = 0; Index < N; ++Index)
			{
				// The position in Names becomes the enum's value, so the list has to follow the
				// enum's order from 0 without gaps: with the blend modes, "Translucent" is 2,
				// which is BLEND_Translucent.
				if (Str::Equals(Text, Names[Index]))
				{
					Out = T(Index);
					return true;
				}
			}
		}
		std::string Known;
		for (const char* Name : Names)
		{
			Known += Known.empty() ? Name : std::string(", ") + Name;
		}
		// Also reached when the value is not a text. ReadString has then set its own message
		// already, and this one is ignored.
		return Fail(Printf("\"%s\" must be one of %s", Key, Known));
	}

	bool ReadMaterial(const FJsonObject& Root, UMaterial& Material)
	{
		static const char* const BlendModes[] = {"Opaque", "Masked", "Translucent", "Additive"};
		static const char* const ShadingModels[] = {"DefaultLit", "Unlit"};
		if (!ReadChoice(Root, "blendMode", BlendModes, Material.BlendMode) ||
			!ReadChoice(Root, "shadingModel", ShadingModels, Material.ShadingModel))
		{
			return false;
		}
		if (Root.HasField("twoSided") &&
			(Root.TryGetField("twoSided")->Type != EJson::Boolean ||
				!Root.TryGetBoolField("twoSided", Material.TwoSided)))
		{
			return Fail("\"twoSided\" must be true or false");
		}
		return ReadMaterialParameters(Root, Material);
	}

	bool ReadMaterialInstance(const FJsonObject& Root, UMaterialInstanceConstant& Instance)
	{
		std::string ParentPath;
		UObject* Parent = nullptr;
		if (!ReadString(Root, "parent", ParentPath, true) ||
			!ReadReference(ParentPath, UMaterialInterface::StaticClass(), Parent, true))
		{
			return false;
		}
		Instance.Parent = static_cast<UMaterialInterface*>(Parent);
		// The parent's parameters are copied once, at load, before the file's own are laid over
		// them. Lookups need not walk up the chain, but a later change to the parent's maps does
		// not reach the instance. The parent is complete by now, since the required reference
		// returned it only after reading it.
		Instance.TextureParameters = Instance.Parent->TextureParameters;
		Instance.ScalarParameters = Instance.Parent->ScalarParameters;
		Instance.VectorParameters = Instance.Parent->VectorParameters;
		return ReadMaterialParameters(Root, Instance);
	}

	bool ReadTexture(const FJsonObject& Root, UTexture& Texture)
	{
		// The source has to exist when the asset loads, unlike the render and tracks files, whose
		// absence shows only on first use. The pixels are not read here, only the path is kept.
		std::string Source;
		return ReadString(Root, "source", Source, true) && ResolveSource(Source, Texture.SourcePath);
	}

	bool ReadSoundWave(const FJsonObject& Root, USoundWave& Sound)
	{
		std::string Source;
		if (!ReadString(Root, "source", Source, true) || !ResolveSource(Source, Sound.SourcePath))
		{
			return false;
		}
		double Duration = 0.0, Rate = 0.0, Channels = 0.0;
		// All three are optional and stay 0 when missing. The rate and the channel count must be
		// whole and within their limits, which also keeps the casts to int32 below in range.
		if ((Root.HasField("duration") && (!ReadNumber(Root.TryGetField("duration"), Duration) || Duration < 0.0)) ||
			(Root.HasField("sampleRate") &&
				(!ReadNumber(Root.TryGetField("sampleRate"), Rate) || Rate < 0.0 || Rate > 1e6 ||
					Rate != std::floor(Rate))) ||
			(Root.HasField("channels") &&
				(!ReadNumber(Root.TryGetField("channels"), Channels) || Channels < 0.0 || Channels > 64.0 ||
					Channels != std::floor(Channels))))
		{
			return Fail("\"duration\", \"sampleRate\" and \"channels\" must be numbers of at least 0");
		}
		Sound.Duration = float(Duration);
		Sound.SampleRate = int32(Rate);
		Sound.NumChannels = int32(Channels);
		return true;
	}
};

// Reads the file of an asset into a new object; null (after one error line) when it does not read.
UObject* ReadAssetFile(const FObjectPath& Path, const std::string& File, const std::string& Text)
{
	FAssetReader Reader;
	Reader.File = File;
	std::shared_ptr<FJsonObject> Root;
	std::string ParseError;
	std::string ClassName;
	UObject* Object = nullptr;
	bool bRead = false;
	// Each step runs only when the one before it succeeded, and each failure leaves its reason in
	// Reader.Error with bRead false, so one place at the end reports them all. A file without
	// "version" is read as version 1.
	if (!FJsonSerializer::Deserialize(Text, Root, EJsonReadFlags::None, &ParseError))
	{
		Reader.Fail("not a JSON object: " + ParseError);
	}
	else if (Root->HasField("version") &&
		(Root->TryGetField("version")->Type != EJson::Number || Root->GetNumberField("version") != 1.0))
	{
		Reader.Fail("\"version\" must be 1");
	}
	else if (Reader.ReadString(*Root, "class", ClassName, true))
	{
		const FName Name(Path.Object);
		// Every asset is made in the transient package under its object name. The object exists
		// before its file has been checked, so a failed read has to dispose of it below.
		auto Make = [&](UClass* Class)
		{
			return StaticConstructObject(Class, GetTransientPackage(), Name, EObjectFlags::None);
		};
		if (Str::Equals(ClassName, "StaticMesh"))
		{
			Object = Make(UStaticMesh::StaticClass());
			bRead = Reader.ReadStaticMesh(*Root, *static_cast<UStaticMesh*>(Object));
		}
		else if (Str::Equals(ClassName, "SkeletalMesh"))
		{
			Object = Make(USkeletalMesh::StaticClass());
			bRead = Reader.ReadSkeletalMesh(*Root, *static_cast<USkeletalMesh*>(Object));
		}
		else if (Str::Equals(ClassName, "Skeleton"))
		{
			Object = Make(USkeleton::StaticClass());
			bRead = Reader.ReadSkeleton(*Root, *static_cast<USkeleton*>(Object));
		}
		else if (Str::Equals(ClassName, "AnimSequence"))
		{
			Object = Make(UAnimSequence::StaticClass());
			bRead = Reader.ReadAnimSequence(*Root, *static_cast<UAnimSequence*>(Object));
		}
		else if (Str::Equals(ClassName, "Material"))
		{
			Object = Make(UMaterial::StaticClass());
			bRead = Reader.ReadMaterial(*Root, *static_cast<UMaterial*>(Object));
		}
		else if (Str::Equals(ClassName, "MaterialInstance"))
		{
			Object = Make(UMaterialInstanceConstant::StaticClass());
			bRead = Reader.ReadMaterialInstance(*Root, *static_cast<UMaterialInstanceConstant*>(Object));
		}
		else if (Str::Equals(ClassName, "Texture2D") || Str::Equals(ClassName, "TextureCube"))
		{
			// Both class names share one reader; they differ only in the class of the object,
			// which is what a later type check sees.
			Object =
				Make(Str::Equals(ClassName, "TextureCube") ? UTextureCube::StaticClass() : UTexture::StaticClass());
			bRead = Reader.ReadTexture(*Root, *static_cast<UTexture*>(Object));
		}
		else if (Str::Equals(ClassName, "SoundWave"))
		{
			Object = Make(USoundWave::StaticClass());
			bRead = Reader.ReadSoundWave(*Root, *static_cast<USoundWave*>(Object));
		}
		else
		{
			Reader.Fail(Printf("unknown \"class\" %s", ClassName));
		}
	}
	if (!bRead)
	{
		// No object exists yet when the parse, the version or the class name failed. A half-filled
		// one is marked for collection, never returned. Assets it referred to that did load stay
		// in the cache.
		if (Object)
		{
			Object->MarkAsGarbage();
		}
		UE_LOG(LogAssets, Error, "Asset %s (%s) is invalid: %s", Path.Package + "." + Path.Object, File, Reader.Error);
		return nullptr;
	}
	return Object;
}

// ---------------------------------------------------------------------------------------------
// The engine's built-in assets.

// Makes each triangle's corners run clockwise seen from outside (the engine's front faces), for
// a closed shape around Center.
void OrientOutwards(UStaticMesh& Mesh, const FVector& Center)
{
	for (FMeshTriangle& Triangle : Mesh.Triangles)
	{
		const FVector& A = Mesh.Vertices[Triangle.A];
		const FVector& B = Mesh.Vertices[Triangle.B];
		const FVector& C = Mesh.Vertices[Triangle.C];
		// In Unreal's notation ^ is the cross product and | the dot product: the front normal is
		// compared with the direction from Center to the triangle's middle. For the cube's corners
		// 0, 2, 3 the normal is (0, 0, 10000) and the middle lies at Z -50, so the product is
		// -500000 and two corners are swapped. This works for shapes whose faces all look away
		// from Center, as the cube's and sphere's do.
		if ((((C - A) ^ (B - A)) | ((A + B + C) / 3.0 - Center)) < 0.0)
		{
			std::swap(Triangle.B, Triangle.C);
		}
	}
}

UObject* MakeCube()
{
	UStaticMesh* Mesh = NewObject<UStaticMesh>(GetTransientPackage(), nullptr, FName("Cube"));
	Mesh->Bounds = FBox(FVector(-50.0), FVector(50.0));
	Mesh->CollisionBoxes.push_back(Mesh->Bounds);
	for (int32 Corner = 0; Corner < 8; ++Corner)
	{
		// The three bits of the corner number choose the signs of X, Y and Z: corner 5 is binary
		// 101, hence (50, -50, 50). The table of faces below depends on this numbering.
		Mesh->Vertices.emplace_back(Corner & 1 ? 50.0 : -50.0, Corner & 2 ? 50.0 : -50.0, Corner & 4 ? 50.0 : -50.0);
	}
	const uint32 Faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
	for (const auto& Face : Faces)
	{
		// Each face lists its corners around the edge, so two triangles from its first corner
		// cover it, 12 in all. Which way they wind does not matter here, as OrientOutwards settles
		// it.
		Mesh->Triangles.push_back({Face[0], Face[1], Face[2]});
		Mesh->Triangles.push_back({Face[0], Face[2], Face[3]});
	}
	OrientOutwards(*Mesh, FVector::ZeroVector);
	Mesh->MaterialSlotNames.emplace_back("Material");
	// A slot without a material of its own, kept so that the two slot lists have the same length.
	Mesh->Materials.push_back(nullptr);
	return Mesh;
}

UObject* MakeSphere()
{
	UStaticMesh* Mesh = NewObject<UStaticMesh>(GetTransientPackage(), nullptr, FName("Sphere"));
	const double Radius = 50.0;
	Mesh->Bounds = FBox(FVector(-Radius), FVector(Radius));
	Mesh->CollisionSpheres.push_back({FVector::ZeroVector, Radius});
	// Rings from the top pole to the bottom one.
	const uint32 Rings = 16, Segments = 32;
	Mesh->Vertices.emplace_back(0.0, 0.0, Radius);
	// The poles are single vertices added apart, so the rings run from 1 to 15. With the poles
	// that makes 15 * 32 + 2 = 482 vertices.
	for (uint32 Ring = 1; Ring < Rings; ++Ring)
	{
		// The multiplication by pi comes first, so the division is one of doubles; Ring / Rings on
		// its own would be an integer 0.
		const double Polar = UE_DOUBLE_PI * Ring / Rings;
		for (uint32 Segment = 0; Segment < Segments; ++Segment)
		{
			const double Azimuth = 2.0 * UE_DOUBLE_PI * Segment / Segments;
			Mesh->Vertices.emplace_back(Radius * std::sin(Polar) * std::cos(Azimuth),
				Radius * std::sin(Polar) * std::sin(Azimuth), Radius * std::cos(Polar));
		}
	}
	Mesh->Vertices.emplace_back(0.0, 0.0, -Radius);
	const uint32 Bottom = uint32(Mesh->Vertices.size() - 1);
	auto At = [&](uint32 Ring, uint32 Segment)
	{
		// The 1 skips the top pole, and the remainder closes the ring: At(1, 32) is vertex 1
		// again, the same as At(1, 0), so the seam needs no second column of vertices. At(15, 31)
		// is 480, just before the bottom pole at 481.
		return 1 + (Ring - 1) * Segments + Segment % Segments;
	};
	for (uint32 Segment = 0; Segment < Segments; ++Segment)
	{
		// Each segment is a strip from pole to pole: one triangle at the top, two for each of the
		// 14 gaps between rings and one at the bottom. That is 30 per segment and 960 in all.
		Mesh->Triangles.push_back({0, At(1, Segment), At(1, Segment + 1)});
		for (uint32 Ring = 1; Ring + 1 < Rings; ++Ring)
		{
			Mesh->Triangles.push_back({At(Ring, Segment), At(Ring + 1, Segment), At(Ring + 1, Segment + 1)});
			Mesh->Triangles.push_back({At(Ring, Segment), At(Ring + 1, Segment + 1), At(Ring, Segment + 1)});
		}
		Mesh->Triangles.push_back({Bottom, At(Rings - 1, Segment + 1), At(Rings - 1, Segment)});
	}
	OrientOutwards(*Mesh, FVector::ZeroVector);
	Mesh->MaterialSlotNames.emplace_back("Material");
	Mesh->Materials.push_back(nullptr);
	return Mesh;
}

// Keyed by the full "Package.Object" path and found in any case. The entries are functions, so an
// asset is made only when it is first asked for; LoadPath then caches it like one from a file.
const std::map<std::string, std::function<UObject*()>, Str::FCaseInsensitiveLess>& BuiltIns()
{
	static const std::map<std::string, std::function<UObject*()>, Str::FCaseInsensitiveLess> Table = {
		{"/Engine/BasicShapes/Cube.Cube", MakeCube},
		{"/Engine/BasicShapes/Sphere.Sphere", MakeSphere},
		{"/Engine/EngineResources/GrayLightTextureCube.GrayLightTextureCube",
			[]
			{
				return NewObject<UTextureCube>(GetTransientPackage(), nullptr, FName("GrayLightTextureCube"));
			}},
		{"/Engine/EngineDebugMaterials/VertexColorViewMode_ColorOnly.VertexColorViewMode_ColorOnly",
			[]
			{
				return NewObject<UMaterial>(GetTransientPackage(), nullptr, FName("VertexColorViewMode_ColorOnly"));
			}},
	};
	return Table;
}

UObject* LoadPath(const FObjectPath& Path, bool bWarn)
{
	FAssetCache& State = Cache();
	const std::string FullPath = Path.Package + "." + Path.Object;
	// The key holds the object name and ignores case, so "/Game/Props/Crate",
	// "/Game/Props/Crate.Crate" and "/Game/props/crate" share one entry and give the same object.
	const std::string Key = Str::ToLower(FullPath);
	if (const auto Found = State.Loaded.find(Key); Found != State.Loaded.end())
	{
		return Found->second;
	}
	UObject* Object = nullptr;
	// Built-ins come before files, so a file under the engine's content folder with the same path
	// is not read.
	if (const auto BuiltIn = BuiltIns().find(FullPath); BuiltIn != BuiltIns().end())
	{
		Object = BuiltIn->second();
	}
	else
	{
		const std::string File = FilePathOf(Path);
		// One asset per file: its object name is the file's name.
		const bool bNamed = Str::Equals(Path.Object, FPaths::GetBaseFilename(Path.Relative));
		std::string Text;
		// "/Game/Props/Crate.Lid" is refused even when Crate.json exists, as that file holds only
		// "Crate". Nothing is remembered about a failure, so the next request looks at the disk
		// again.
		if (File.empty() || !bNamed || !FFileHelper::LoadFileToString(Text, File))
		{
			if (bWarn)
			{
				UE_LOG(LogAssets, Warning, "Failed to find asset %s (no file %s)", FullPath,
					File.empty() ? std::string("for this path") : File);
			}
			return nullptr;
		}
		// A key that is already there means this load was started from within its own reading, for
		// instance by a material instance that names itself as parent, or by two that name each
		// other. The inner load gives null; the outer one then fails if the reference was
		// required, or goes on without it.
		if (!State.InProgress.insert(Key).second)
		{
			UE_LOG(LogAssets, Error, "Asset %s refers back to itself", FullPath);
			return nullptr;
		}
		Object = ReadAssetFile(Path, File, Text);
		// Removed after a failure as well as a success, or the path would be refused as a cycle on
		// each later request.
		State.InProgress.erase(Key);
	}
	if (Object)
	{
		// Rooted so that garbage collection leaves it alone, because the cache holds a plain
		// pointer. Only a finished object is entered: an asset still being read is never handed
		// out half filled.
		Object->AddToRoot();
		State.Loaded[Key] = Object;
	}
	return Object;
}
} // namespace

UObject* StaticLoadObject(UClass* Class, UObject*, std::string_view Name, const char*, uint32 LoadFlags, UObject*, bool)
{
	// Either flag silences the warnings in this call. Errors about files that exist but do not
	// read are logged regardless.
	const bool bWarn = (LoadFlags & (LOAD_NoWarn | LOAD_Quiet)) == 0;
	FObjectPath Path;
	if (!ParseObjectPath(Name, Path))
	{
		if (bWarn)
		{
			UE_LOG(LogAssets, Warning, "Failed to load %s: not an object path", std::string(Name));
		}
		return nullptr;
	}
	UObject* Object = LoadPath(Path, bWarn);
	// A null Class accepts any asset. One of the wrong class stays in the cache, so a later
	// request with the right class finds it without another read.
	if (Object && Class && !Object->IsA(Class))
	{
		if (bWarn)
		{
			UE_LOG(LogAssets, Warning, "Failed to load %s: it is a %s, not a %s", std::string(Name),
				Object->GetClass()->GetName(), Class->GetName());
		}
		return nullptr;
	}
	return Object;
}

namespace AssetLoading
{
std::string GetAssetFilePath(std::string_view ObjectPath)
{
	FObjectPath Path;
	// Goes by the path alone: a built-in asset also gets a file path here, and the file need not
	// exist.
	return ParseObjectPath(ObjectPath, Path) ? FilePathOf(Path) : std::string();
}

int32 GetNumLoadedAssets()
{
	return int32(Cache().Loaded.size());
}

void ForgetLoadedAsset(std::string_view ObjectPath)
{
	FObjectPath Path;
	if (ParseObjectPath(ObjectPath, Path))
	{
		// Builds the key just as LoadPath does, and the two have to stay alike. Only the cache
		// entry goes; the old object stays rooted, which is why pointers to it remain good, and
		// the next load makes a second object.
		Cache().Loaded.erase(Str::ToLower(Path.Package + "." + Path.Object));
	}
}
} // namespace AssetLoading
