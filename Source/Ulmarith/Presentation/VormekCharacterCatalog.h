#pragma once

// The appearance catalog ("Rules/CharacterAppearance.json"): per tribe the face and hair options a
// character picks by number, each naming the materials and the rig's material slots they dress.

#include "Core/CoreTypes.h"

#include <map>
#include <string>
#include <vector>

struct FVormekAppearanceOption
{
	// The number a character stores in Face or Hair; numbers need not be contiguous.
	int32 Option = 0;
	// Material object paths; an empty entry shows nothing in its slot (a bald hair option).
	std::vector<std::string> Materials;
	// Material slot names of the rig; entry i of Materials goes to slot i, extra entries of the
	// longer list are ignored.
	std::vector<std::string> Slots;

	bool operator==(const FVormekAppearanceOption&) const = default;
};

struct FVormekAppearanceClassDef
{
	// File order.
	std::vector<FVormekAppearanceOption> FaceOptions;
	std::vector<FVormekAppearanceOption> HairOptions;
	int32 FaceDefault = 1;
	int32 HairDefault = 1;

	bool operator==(const FVormekAppearanceClassDef&) const = default;
};

struct FVormekAppearanceCatalog
{
	// By class id 0..7.
	std::map<int32, FVormekAppearanceClassDef> Classes;

	// Null for a class that is not in the catalog.
	const FVormekAppearanceClassDef* FindClass(int32 ClassId) const;
	// 0 for a class that is not in the catalog.
	int32 GetFaceCount(int32 ClassId) const;
	int32 GetHairCount(int32 ClassId) const;
	// The class's default when above 0, else 1; 1 for a class that is not in the catalog.
	int32 GetDefaultFace(int32 ClassId) const;
	int32 GetDefaultHair(int32 ClassId) const;
	// The first material of the first option with that number; empty when there is none.
	std::string GetFaceMaterial(int32 ClassId, int32 Face) const;
	std::string GetHairMaterial(int32 ClassId, int32 Hair) const;
	// Step places on from Current through the class's list, wrapping at both ends. A number that
	// is not in the list gives the first option; an unknown class or an empty list gives Current.
	int32 CycleFace(int32 ClassId, int32 Current, int32 Step) const;
	int32 CycleHair(int32 ClassId, int32 Current, int32 Step) const;

	bool operator==(const FVormekAppearanceCatalog&) const = default;
};

namespace VormekCharacterCatalog
{
// The process-wide catalog, read on first use. A missing or refused file logs one warning and
// leaves the catalog empty for the life of the process.
const FVormekAppearanceCatalog& GetAppearanceCatalog();
// False, Out unchanged, when the text is not a JSON object or has no "classes" array; bad classes
// and options are skipped one by one.
bool ParseAppearanceCatalog(FVormekAppearanceCatalog& Out, const std::string& Json);
// The defaults of the process-wide catalog.
int32 GetDefaultFaceForClass(int32 ClassId);
int32 GetDefaultHairForClass(int32 ClassId);
} // namespace VormekCharacterCatalog
