/*
 * Dresses a rig by writing materials into a mesh component's slots. The appearance pass maps slot
 * names to indices, hides the slots that face and hair options name, then fills those of the two
 * chosen options. The armor pass resolves one state per slot, switches that slot's sections on or
 * off and puts the texture on a dynamic instance of the slot's current material. An appearance
 * pass that writes the same slot later replaces that instance.
 */
#include "Presentation/VormekCharacterLook.h"

#include "Presentation/VormekArmor.h"
#include "Presentation/VormekCharacterCatalog.h"

#include "Assets/AssetLoading.h"
#include "Canvas/ImageUtils.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/MeshComponents.h"

#include <algorithm>
#include <map>

namespace
{
// Armor textures by file name, imported once and kept for the life of the process; a failed
// import is tried again on the next use.
UTexture* GetArmorTexture(const std::string& Name)
{
	static std::map<std::string, UTexture*, Str::FCaseInsensitiveLess> Cache;
	const auto Found = Cache.find(Name);
	if (Found != Cache.end())
	{
		return Found->second;
	}
	const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Characters/Armor", Name);
	if (!FImageUtils::ImportFileAsTexture2D(Path))
	{
		return nullptr;
	}
	// The static map is invisible to the garbage collector; the root flag is what keeps the cached
	// pointers valid.
	UTexture* Texture = NewObject<UTexture>(nullptr, UTexture::StaticClass(), FName(Name), EObjectFlags::RootSet);
	Texture->SourcePath = Path;
	Cache.emplace(Name, Texture);
	return Texture;
}

void SetSlotMaterial(USkeletalMeshComponent* Mesh, const std::map<std::string, int32, Str::FCaseInsensitiveLess>& Slots,
	const std::string& Slot, UMaterialInterface* Material)
{
	const auto Found = Slots.find(Slot);
	if (Found != Slots.end())
	{
		Mesh->SetMaterial(Found->second, Material);
	}
}

const FVormekAppearanceOption* FindOption(const std::vector<FVormekAppearanceOption>& Options, int32 Number)
{
	// When a number occurs twice the first entry wins. The result points into Options and lives
	// only as long as that list.
	const auto Found = std::find_if(Options.begin(), Options.end(),
		[Number](const FVormekAppearanceOption& Option) { return Option.Option == Number; });
	return Found == Options.end() ? nullptr : &*Found;
}
} // namespace

void ApplyCharacterAppearance(USkeletalMeshComponent* Mesh, int32 ClassId, int32 Face, int32 Hair)
{
	USkeletalMesh* Asset = Mesh ? Mesh->GetSkeletalMeshAsset() : nullptr;
	const FVormekAppearanceClassDef* Class =
		Asset ? VormekCharacterCatalog::GetAppearanceCatalog().FindClass(ClassId) : nullptr;
	if (!Class)
	{
		return;
	}
	// Only numbers below 1 are replaced. A positive number that the class does not list finds no
	// option further down, so that part gets no material.
	Face = Face < 1 ? VormekCharacterCatalog::GetDefaultFaceForClass(ClassId) : Face;
	Hair = Hair < 1 ? VormekCharacterCatalog::GetDefaultHairForClass(ClassId) : Hair;
	std::map<std::string, int32, Str::FCaseInsensitiveLess> Slots;
	// The smaller count keeps each index valid for both the asset and the component. Where two
	// slots share a name, emplace keeps the first index.
	const int32 Count = std::min(int32(Asset->MaterialSlotNames.size()), Mesh->GetNumMaterials());
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Slots.emplace(Asset->MaterialSlotNames[size_t(Index)].ToString(), Index);
	}
	// Clearing comes first so that nothing of an earlier choice stays visible: after changing from
	// hair with two slots to hair with one, the second slot stays hidden. If this material does
	// not load, the slots keep what they show.
	if (UMaterialInterface* Hidden = LoadObject<UMaterialInterface>(
			nullptr, "/Game/Generated/CharacterRigs/Materials/MI_AppearanceHidden", nullptr, LOAD_NoWarn))
	{
		for (const std::vector<FVormekAppearanceOption>* Options : {&Class->FaceOptions, &Class->HairOptions})
		{
			for (const FVormekAppearanceOption& Option : *Options)
			{
				for (const std::string& Slot : Option.Slots)
				{
					SetSlotMaterial(Mesh, Slots, Slot, Hidden);
				}
			}
		}
	}
	// Hair is written after face, so it wins a slot that both name.
	for (const FVormekAppearanceOption* Option :
		{FindOption(Class->FaceOptions, Face), FindOption(Class->HairOptions, Hair)})
	{
		if (!Option)
		{
			continue;
		}
		for (size_t Index = 0; Index < Option->Materials.size() && Index < Option->Slots.size(); ++Index)
		{
			// Skipping leaves the slot as the hiding pass set it.
			if (Option->Materials[Index].empty())
			{
				continue;
			}
			if (UMaterialInterface* Material =
					LoadObject<UMaterialInterface>(nullptr, Option->Materials[Index], nullptr, LOAD_NoWarn))
			{
				SetSlotMaterial(Mesh, Slots, Option->Slots[Index], Material);
			}
		}
	}
}

void ApplyArmorToMesh(USkeletalMeshComponent* Mesh, const std::string& TribeName, const std::vector<int32>& WornItems)
{
	USkeletalMesh* Asset = Mesh ? Mesh->GetSkeletalMeshAsset() : nullptr;
	if (!Asset)
	{
		return;
	}
	const std::vector<FName> SlotNames = Mesh->GetMaterialSlotNames();
	const std::vector<FVormekArmorSlotState> States =
		VormekArmor::ResolveArmorMaterials(VormekArmor::GetArmorCatalog(), TribeName, WornItems, SlotNames);
	for (size_t Slot = 0; Slot < States.size(); ++Slot)
	{
		const FVormekArmorSlotState& State = States[Slot];
		for (size_t Lod = 0; Lod < Asset->LodSections.size(); ++Lod)
		{
			const std::vector<FSkeletalMeshSection>& Sections = Asset->LodSections[Lod];
			for (size_t Section = 0; Section < Sections.size(); ++Section)
			{
				// Sections point to their slot by MaterialIndex, and every LOD has its own section
				// list; a part hidden in one LOD only would reappear when the mesh switches to
				// another.
				if (Sections[Section].MaterialIndex == int32(Slot))
				{
					Mesh->ShowMaterialSection(int32(Slot), int32(Section), State.bShow, int32(Lod));
				}
			}
		}
		if (!State.bShow || State.Texture.empty())
		{
			continue;
		}
		UTexture* Texture = GetArmorTexture(State.Texture);
		if (!Texture)
		{
			continue;
		}
		UMaterialInterface* Current = Mesh->GetMaterial(int32(Slot));
		UMaterialInstanceDynamic* Dynamic = Cast<UMaterialInstanceDynamic>(Current);
		// A repeated call finds the instance made earlier and just changes its texture, so
		// instances do not stack up on each other.
		if (!Dynamic)
		{
			Dynamic = UMaterialInstanceDynamic::Create(Current, Mesh);
			Mesh->SetMaterial(int32(Slot), Dynamic);
		}
		Dynamic->SetTextureParameterValue(FName("BaseColorTexture"), Texture);
	}
}
