#pragma once

// Dressing a tribe rig on a skeletal mesh component: the face and hair options of the appearance
// catalog and the armor parts of the armor look catalog. Both work on any component that shows a
// tribe rig (the player character, the character previews of the front end).

#include "Core/CoreTypes.h"

#include <string>
#include <vector>

class USkeletalMeshComponent;

// Sets the face and hair materials (a number below 1 is the class's default); nothing without a
// component, a mesh asset or the class in the catalog.
void ApplyCharacterAppearance(USkeletalMeshComponent* Mesh, int32 ClassId, int32 Face, int32 Hair);
// Shows and hides the sections of every material slot for the worn items and sets the armor
// textures; nothing without a component or a mesh asset.
void ApplyArmorToMesh(USkeletalMeshComponent* Mesh, const std::string& TribeName, const std::vector<int32>& WornItems);
