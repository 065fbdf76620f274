#pragma once

// Where a character preview hands its model to the look rules: which armor parts show for the
// worn items and which face and hair materials the model wears. The intro scene installs the
// presentation's look functions here at start; without them a plain default shows the armor parts
// the armor catalog chooses and leaves the rig's own face and hair.

#include "Core/CoreTypes.h"

#include <functional>
#include <string>
#include <vector>

class USkeletalMeshComponent;

namespace VormekPreviewLook
{
using FArmorFunction = std::function<void(USkeletalMeshComponent*, const std::string&, const std::vector<int32>&)>;
using FAppearanceFunction = std::function<void(USkeletalMeshComponent*, int32, int32, int32)>;

// An empty function gives the default back.
void SetArmorFunction(FArmorFunction Function);
void SetAppearanceFunction(FAppearanceFunction Function);
// The functions installed now (empty for the default), so a caller can put them back.
FArmorFunction GetArmorFunction();
FAppearanceFunction GetAppearanceFunction();

// Shows and hides the mesh's armor sections for the items worn by a tribe (by name).
void ApplyArmor(USkeletalMeshComponent* Mesh, const std::string& TribeName, const std::vector<int32>& WornItems);
// Puts the chosen face and hair on the mesh of a tribe.
void ApplyAppearance(USkeletalMeshComponent* Mesh, int32 Tribe, int32 Face, int32 Hair);

// The default armor step: section visibility from the armor catalog's decision for every slot.
void ApplyCatalogArmor(USkeletalMeshComponent* Mesh, const std::string& TribeName, const std::vector<int32>& WornItems);
} // namespace VormekPreviewLook
