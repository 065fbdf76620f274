/*
 * Loads the face and hair options of the character classes from JSON and answers questions about
 * them: counts, defaults, materials and the next option when a player cycles. The parser fills a
 * map from class id to its two option lists, and the lookups start from FindClass, so an unknown
 * class gets a harmless fallback instead of an error. One catalog is kept for the process, and the
 * two free default getters read from it.
 */
#include "Presentation/VormekCharacterCatalog.h"
#include "Framework/VormekProcessTables.h"

#include "Core/Log.h"
#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

#include <memory>

namespace
{
// The entries of the array member that read as text; else the single member, empty text included.
std::vector<std::string> ReadTexts(const FJsonObject& Object, const char* ArrayName, const char* SingleName)
{
	std::vector<std::string> Texts;
	const FJsonValueArray* Array = nullptr;
	if (Object.TryGetArrayField(ArrayName, Array))
	{
		for (const std::shared_ptr<FJsonValue>& Value : *Array)
		{
			std::string Text;
			if (Value && Value->TryGetString(Text))
			{
				Texts.push_back(std::move(Text));
			}
		}
	}
	std::string Single;
	// The single member is also used when the array exists but holds no text. An empty text inside
	// the array does count, and keeps the single member out.
	if (Texts.empty() && Object.TryGetStringField(SingleName, Single))
	{
		Texts.push_back(std::move(Single));
	}
	return Texts;
}

// Keeps the options in file order, which is the order cycling follows. A missing list gives no
// options.
std::vector<FVormekAppearanceOption> ReadOptions(const FJsonObject& Class, const char* Name)
{
	std::vector<FVormekAppearanceOption> Options;
	const FJsonValueArray* Array = nullptr;
	if (!Class.TryGetArrayField(Name, Array))
	{
		return Options;
	}
	for (const std::shared_ptr<FJsonValue>& Value : *Array)
	{
		const std::shared_ptr<FJsonObject>* Object = nullptr;
		FVormekAppearanceOption Option;
		// An entry without an option number could never be selected, so it alone is skipped and
		// the rest of the list is still read.
		if (!Value || !Value->TryGetObject(Object) || !*Object ||
			!(*Object)->TryGetNumberField("option", Option.Option))
		{
			continue;
		}
		Option.Materials = ReadTexts(**Object, "materials", "material");
		Option.Slots = ReadTexts(**Object, "slots", "slot");
		Options.push_back(std::move(Option));
	}
	return Options;
}

// When numbers repeat, the first entry wins. The pointer refers into the given list and lasts only
// as long as that list is unchanged.
const FVormekAppearanceOption* FindOption(const std::vector<FVormekAppearanceOption>& Options, int32 Number)
{
	for (const FVormekAppearanceOption& Option : Options)
	{
		if (Option.Option == Number)
		{
			return &Option;
		}
	}
	return nullptr;
}

// Empty text stands both for an unknown option and for one without materials; callers cannot tell
// them apart.
std::string FirstMaterial(const std::vector<FVormekAppearanceOption>& Options, int32 Number)
{
	const FVormekAppearanceOption* Option = FindOption(Options, Number);
	return Option && !Option->Materials.empty() ? Option->Materials[0] : std::string();
}

// Steps through list positions, not option numbers, because the numbers may have gaps. With
// options 1, 3, 5, a current 1 and a step of -4, the remainder is -1, adding the count gives (0 -
// 1 + 3) % 3 = 2, and the result is 5. The count is added because a remainder in C++ keeps the
// sign of the step.
int32 CycleAppearanceOption(const std::vector<FVormekAppearanceOption>& Options, int32 Current, int32 Step)
{
	// 64-bit, so the sum of index, remainder and count cannot overflow.
	const int64 Count = int64(Options.size());
	if (Count == 0)
	{
		return Current;
	}
	for (int64 Index = 0; Index < Count; ++Index)
	{
		if (Options[size_t(Index)].Option == Current)
		{
			// Any step wraps, however large or negative.
			int64 Next = (Index + Step % Count + Count) % Count;
			return Options[size_t(Next)].Option;
		}
	}
	// A current value that is not in the list starts over at the first option, whatever the step.
	return Options[0].Option;
}
} // namespace

// The pointer refers into the catalog's map, so it must not be kept beyond the life of the
// catalog.
const FVormekAppearanceClassDef* FVormekAppearanceCatalog::FindClass(int32 ClassId) const
{
	const auto Found = Classes.find(ClassId);
	return Found != Classes.end() ? &Found->second : nullptr;
}

int32 FVormekAppearanceCatalog::GetFaceCount(int32 ClassId) const
{
	const FVormekAppearanceClassDef* Class = FindClass(ClassId);
	return Class ? int32(Class->FaceOptions.size()) : 0;
}

int32 FVormekAppearanceCatalog::GetHairCount(int32 ClassId) const
{
	const FVormekAppearanceClassDef* Class = FindClass(ClassId);
	return Class ? int32(Class->HairOptions.size()) : 0;
}

// A default that is zero or negative counts as unset and becomes 1, as does an unknown class. The
// number is not checked against the options, so its material may still be empty.
int32 FVormekAppearanceCatalog::GetDefaultFace(int32 ClassId) const
{
	const FVormekAppearanceClassDef* Class = FindClass(ClassId);
	return Class && Class->FaceDefault > 0 ? Class->FaceDefault : 1;
}

int32 FVormekAppearanceCatalog::GetDefaultHair(int32 ClassId) const
{
	const FVormekAppearanceClassDef* Class = FindClass(ClassId);
	return Class && Class->HairDefault > 0 ? Class->HairDefault : 1;
}

std::string FVormekAppearanceCatalog::GetFaceMaterial(int32 ClassId, int32 Face) const
{
	const FVormekAppearanceClassDef* Class = FindClass(ClassId);
	return Class ? FirstMaterial(Class->FaceOptions, Face) : std::string();
}

std::string FVormekAppearanceCatalog::GetHairMaterial(int32 ClassId, int32 Hair) const
{
	const FVormekAppearanceClassDef* Class = FindClass(ClassId);
	return Class ? FirstMaterial(Class->HairOptions, Hair) : std::string();
}

// An unknown class leaves the current choice as it is.
int32 FVormekAppearanceCatalog::CycleFace(int32 ClassId, int32 Current, int32 Step) const
{
	const FVormekAppearanceClassDef* Class = FindClass(ClassId);
	return Class ? CycleAppearanceOption(Class->FaceOptions, Current, Step) : Current;
}

int32 FVormekAppearanceCatalog::CycleHair(int32 ClassId, int32 Current, int32 Step) const
{
	const FVormekAppearanceClassDef* Class = FindClass(ClassId);
	return Class ? CycleAppearanceOption(Class->HairOptions, Current, Step) : Current;
}

const FVormekAppearanceCatalog& VormekCharacterCatalog::GetAppearanceCatalog()
{
	// The plus sign turns the captureless lambda into a plain function pointer.
	static TVormekProcessTable<FVormekAppearanceCatalog> Catalog(
		+[]
		{
			FVormekAppearanceCatalog Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/CharacterAppearance.json");
			std::string Text;
			// After a failure the empty catalog is still returned, so counts are 0 and defaults 1.
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParseAppearanceCatalog(Loaded, Text))
			{
				UE_LOG(LogTemp, Warning, "Vormek appearance: invalid or missing %s", Path);
			}
			return Loaded;
		});
	return Catalog.Get();
}

bool VormekCharacterCatalog::ParseAppearanceCatalog(FVormekAppearanceCatalog& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	const FJsonValueArray* Classes = nullptr;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root || !Root->TryGetArrayField("classes", Classes))
	{
		return false;
	}
	FVormekAppearanceCatalog Catalog;
	for (const std::shared_ptr<FJsonValue>& Value : *Classes)
	{
		const std::shared_ptr<FJsonObject>* Object = nullptr;
		// Starts outside the accepted range of 0 to 7, so an id that was never filled in cannot
		// pass for class 0.
		int32 ClassId = -1;
		// A bad class entry is skipped on its own; only a document without a "classes" list is
		// refused.
		if (!Value || !Value->TryGetObject(Object) || !*Object || !(*Object)->TryGetNumberField("class_id", ClassId) ||
			ClassId < 0 || ClassId > 7)
		{
			continue;
		}
		FVormekAppearanceClassDef Class;
		(*Object)->TryGetNumberField("face_default", Class.FaceDefault);
		(*Object)->TryGetNumberField("hair_default", Class.HairDefault);
		Class.FaceOptions = ReadOptions(**Object, "faces");
		Class.HairOptions = ReadOptions(**Object, "hair");
		// A later class with the same id replaces the earlier one.
		Catalog.Classes.insert_or_assign(ClassId, std::move(Class));
	}
	// Reached only after the whole list was read, so a refused document leaves the caller's
	// catalog as it was.
	Out = std::move(Catalog);
	return true;
}

int32 VormekCharacterCatalog::GetDefaultFaceForClass(int32 ClassId)
{
	return GetAppearanceCatalog().GetDefaultFace(ClassId);
}

int32 VormekCharacterCatalog::GetDefaultHairForClass(int32 ClassId)
{
	return GetAppearanceCatalog().GetDefaultHair(ClassId);
}
