/*
 * Routes a preview's armor and appearance requests to functions installed at run time. Two
 * process-wide slots hold them, shared by the callers of this namespace, so a temporary
 * replacement has to save the old function and put it back. An empty armor slot falls back to the
 * catalog, whose per-slot decisions are spread over the mesh's sections; an empty appearance slot
 * does nothing.
 */
#include "Entry/VormekPreviewLook.h"

#include "Presentation/VormekArmor.h"

#include "Assets/AssetTypes.h"
#include "GameFramework/MeshComponents.h"

namespace
{
VormekPreviewLook::FArmorFunction& ArmorFunction()
{
	// Built on first use, so a function can be installed during static initialisation too.
	static VormekPreviewLook::FArmorFunction Function;
	return Function;
}

VormekPreviewLook::FAppearanceFunction& AppearanceFunction()
{
	static VormekPreviewLook::FAppearanceFunction Function;
	return Function;
}
} // namespace

void VormekPreviewLook::SetArmorFunction(FArmorFunction Function)
{
	ArmorFunction() = std::move(Function);
}

void VormekPreviewLook::SetAppearanceFunction(FAppearanceFunction Function)
{
	AppearanceFunction() = std::move(Function);
}

VormekPreviewLook::FArmorFunction VormekPreviewLook::GetArmorFunction()
{
	return ArmorFunction();
}

VormekPreviewLook::FAppearanceFunction VormekPreviewLook::GetAppearanceFunction()
{
	return AppearanceFunction();
}

void VormekPreviewLook::ApplyArmor(
	USkeletalMeshComponent* Mesh, const std::string& TribeName, const std::vector<int32>& WornItems)
{
	if (!Mesh)
	{
		return;
	}
	// An installed function replaces the catalog step rather than adding to it.
	if (ArmorFunction())
	{
		ArmorFunction()(Mesh, TribeName, WornItems);
		return;
	}
	ApplyCatalogArmor(Mesh, TribeName, WornItems);
}

void VormekPreviewLook::ApplyAppearance(USkeletalMeshComponent* Mesh, int32 Tribe, int32 Face, int32 Hair)
{
	if (Mesh && AppearanceFunction())
	{
		AppearanceFunction()(Mesh, Tribe, Face, Hair);
	}
}

void VormekPreviewLook::ApplyCatalogArmor(
	USkeletalMeshComponent* Mesh, const std::string& TribeName, const std::vector<int32>& WornItems)
{
	const USkeletalMesh* Asset = Mesh ? Mesh->GetSkeletalMeshAsset() : nullptr;
	if (!Asset)
	{
		return;
	}
	const std::vector<FVormekArmorSlotState> Slots = VormekArmor::ResolveArmorMaterials(
		VormekArmor::GetArmorCatalog(), TribeName, WornItems, Asset->MaterialSlotNames);
	// Visibility is set per detail level and section, as several sections can share one material
	// slot.
	for (size_t Lod = 0; Lod < Asset->LodSections.size(); ++Lod)
	{
		const std::vector<FSkeletalMeshSection>& Sections = Asset->LodSections[Lod];
		for (size_t Section = 0; Section < Sections.size(); ++Section)
		{
			// As an unsigned value a negative index becomes huge, so the range check below skips
			// it along with slots that have no decision.
			const size_t Slot = size_t(Sections[Section].MaterialIndex);
			if (Slot < Slots.size())
			{
				Mesh->ShowMaterialSection(int32(Slot), int32(Section), Slots[Slot].bShow, int32(Lod));
			}
		}
	}
}
