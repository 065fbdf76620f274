/*
 * Loads a tribe's rig on demand and dresses, poses and scales it for the character screens.
 * ShowCharacter either updates the model already loaded or passes two gates, a pause per preview
 * and a record of failed files shared by the process, before it loads. Armor is applied when the
 * rig or the worn items change; face and hair go through RefreshAppearance, which compares the
 * wanted values with those last applied. The actor is visible only when the caller wants it and a
 * mesh is set, so visibility may be requested before the model exists.
 */
#include "Entry/VormekPreviewCharacter.h"

#include "Entry/VormekPreviewLook.h"
#include "Framework/VormekTribes.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "GameFramework/MeshComponents.h"

#include <algorithm>
#include <filesystem>
#include <map>

bool VormekPreview::CanAttemptLoad(int32 FailedTribe, double RetryAt, int32 Tribe, double Now)
{
	return Tribe != FailedTribe || Now >= RetryAt;
}

namespace
{
std::string& RigFolderOverride()
{
	static std::string Folder;
	return Folder;
}

const char* RigFolder()
{
	// The pointer belongs to the static override text and is good only until that text changes, so
	// callers format it into a path at once.
	return RigFolderOverride().empty() ? "/Game/Generated/CharacterRigs" : RigFolderOverride().c_str();
}

// What is on disk at a rig's file: whether it is there, its size and its last change.
struct FRigFileState
{
	bool bExists = false;
	uintmax_t Size = 0;
	std::filesystem::file_time_type Changed{};

	// Two missing files compare equal, so a rig that is still absent counts as unchanged and is
	// not loaded again.
	bool operator==(const FRigFileState&) const = default;
};

FRigFileState ReadRigFileState(const std::string& File)
{
	// The overloads taking an error code are used so that a file vanishing between these calls
	// does not throw.
	std::error_code Error;
	FRigFileState State;
	State.bExists = !File.empty() && std::filesystem::is_regular_file(File, Error);
	if (State.bExists)
	{
		State.Size = std::filesystem::file_size(File, Error);
		State.Changed = std::filesystem::last_write_time(File, Error);
	}
	return State;
}

// Rig files that did not load, with what was on disk then, for every preview of the process: a
// file is read again only once it has changed (restored or replaced), so a missing or damaged rig
// is named once however often and by however many previews it is asked for.
std::map<std::string, FRigFileState>& FailedRigFiles()
{
	static std::map<std::string, FRigFileState> Files;
	return Files;
}
} // namespace

void VormekPreview::OverrideRigFolder(const std::string& Folder)
{
	RigFolderOverride() = Folder;
}

std::string VormekPreview::GetRigPath(int32 Tribe)
{
	const std::string Name = GetTribeName(Tribe);
	return Printf("%s/%s/SK_PC_%s.SK_PC_%s", RigFolder(), Name.c_str(), Name.c_str(), Name.c_str());
}

std::string VormekPreview::GetStandingClipPath(int32 Tribe)
{
	const std::string Name = GetTribeName(Tribe);
	return Printf("%s/%s/SK_PC_%s%s.SK_PC_%s%s", RigFolder(), Name.c_str(), Name.c_str(), "STD", Name.c_str(), "STD");
}

double VormekPreview::GetFitScale(const FBox& Bounds)
{
	const FVector Extent = Bounds.GetExtent();
	// The lower bound of 1.0 keeps flat or empty bounds from dividing by zero. A rig 422 high and
	// 100 wide gives min(0.5, 1.76, 1.0) = 0.5.
	return std::min({211.0 / std::max(2.0 * Extent.Z, 1.0), 176.0 / std::max(2.0 * Extent.X, 1.0), 1.0});
}

AVormekCharacterPreview::AVormekCharacterPreview()
{
	PrimaryActorTick.bCanEverTick = false;
	SetReplicates(false);
	Root = CreateDefaultSubobject<USceneComponent>(FName("Root"));
	SetRootComponent(Root);
	Body = CreateDefaultSubobject<USkeletalMeshComponent>(FName("CharacterModel"));
	Body->SetupAttachment(Root);
	Body->SetMobility(EComponentMobility::Movable);
	Body->SetCollisionEnabled(ECollisionEnabled::NoCollision);
	Body->SetCastShadow(false);
	SetActorEnableCollision(false);
	// Nothing to show until a tribe loads.
	SetActorHiddenInGame(true);
}

void AVormekCharacterPreview::UpdateHidden()
{
	SetActorHiddenInGame(!(bWantVisible && Body && Body->GetSkeletalMeshAsset()));
}

void AVormekCharacterPreview::SetPreviewVisible(bool bVisible)
{
	bWantVisible = bVisible;
	UpdateHidden();
}

void AVormekCharacterPreview::SetPreviewYaw(double Yaw)
{
	if (Root)
	{
		Root->SetRelativeRotation(FRotator(0.0, Yaw, 0.0));
	}
}

void AVormekCharacterPreview::SetFaceHair(int32 NewFace, int32 NewHair)
{
	// Face and hair numbers start at 1; lower values are raised to it.
	Face = std::max(NewFace, 1);
	Hair = std::max(NewHair, 1);
	RefreshAppearance();
}

void AVormekCharacterPreview::RefreshAppearance()
{
	// Applying materials is skipped when tribe, face and hair all match the last application. Code
	// that swaps the mesh must reset AppliedTribe, or the new mesh keeps its own look.
	if (!Body || (LoadedTribe == AppliedTribe && Face == AppliedFace && Hair == AppliedHair))
	{
		return;
	}
	VormekPreviewLook::ApplyAppearance(Body, LoadedTribe, Face, Hair);
	AppliedTribe = LoadedTribe;
	AppliedFace = Face;
	AppliedHair = Hair;
}

bool AVormekCharacterPreview::ShowCharacter(int32 Tribe, const std::vector<int32>& NewWornItems)
{
	if (!IsValidClassId(Tribe))
	{
		// An invalid class never shows a stale model.
		LoadedTribe = -1;
		AppliedTribe = -1;
		Body->SetSkeletalMesh(nullptr);
		SetActorHiddenInGame(true);
		return false;
	}
	// The mesh is checked as well as the number, so a tribe whose mesh was cleared is loaded
	// again.
	if (Tribe == LoadedTribe && Body->GetSkeletalMeshAsset())
	{
		if (NewWornItems != WornItems)
		{
			WornItems = NewWornItems;
			VormekPreviewLook::ApplyArmor(Body, GetTribeName(Tribe), WornItems);
		}
		RefreshAppearance();
		return true;
	}
	const double Now = FPlatformTime::Seconds();
	// Refusing here needs no clean-up: the failure that closed the gate already cleared the mesh
	// and hid the actor, and a successful load since would have reset FailedTribe.
	if (!VormekPreview::CanAttemptLoad(FailedTribe, RetryAt, Tribe, Now))
	{
		return false;
	}

	const std::string RigPath = VormekPreview::GetRigPath(Tribe);
	const std::string RigFile = AssetLoading::GetAssetFilePath(RigPath);
	// Read before the load, so the record describes the file as it was when the attempt began; a
	// change during the attempt allows another.
	const FRigFileState OnDisk = ReadRigFileState(RigFile);
	const auto Failed = FailedRigFiles().find(RigFile);
	const bool bUnchanged = Failed != FailedRigFiles().end() && Failed->second == OnDisk;
	USkeletalMesh* Rig = bUnchanged ? nullptr : LoadObject<USkeletalMesh>(nullptr, RigPath, nullptr, LOAD_NoWarn);
	// Also runs with null, so a failed load removes the previous tribe's model.
	Body->SetSkeletalMesh(Rig);
	if (!Rig)
	{
		LoadedTribe = -1;
		FailedTribe = Tribe;
		RetryAt = Now + VormekPreview::RetryPauseSeconds;
		SetActorHiddenInGame(true);
		// Warns only when the file has no record yet. A changed file that fails again just updates
		// its record.
		if (Failed == FailedRigFiles().end())
		{
			UE_LOG(LogTemp, Warning, "Character preview unavailable: %s", RigPath.c_str());
		}
		FailedRigFiles()[RigFile] = OnDisk;
		return false;
	}
	// Forgetting the record lets a later failure of this file be logged again.
	FailedRigFiles().erase(RigFile);

	LoadedTribe = Tribe;
	FailedTribe = -1;
	WornItems = NewWornItems;
	VormekPreviewLook::ApplyArmor(Body, GetTribeName(Tribe), WornItems);
	if (UAnimSequence* Standing =
			LoadObject<UAnimSequence>(nullptr, VormekPreview::GetStandingClipPath(Tribe), nullptr, LOAD_NoWarn))
	{
		Body->PlayAnimation(Standing, true);
	}
	const FBox& Bounds = Rig->Bounds;
	const double Scale = VormekPreview::GetFitScale(Bounds);
	const FVector Centre = Bounds.GetCenter();
	const FVector Extent = Bounds.GetExtent();
	Body->SetRelativeScale3D(FVector(Scale));
	Body->SetRelativeRotation(FRotator(0.0, 0.0, 0.0));
	// The height term lifts the lowest point of the bounds to the root. With heights from -10 to
	// 190 and scale 1, extent 100 minus centre 90 gives 10, which puts the bottom at 0.
	Body->SetRelativeLocation(FVector(Centre.X * Scale, Centre.Y * Scale, (Extent.Z - Centre.Z) * Scale));
	// Forces the look onto the new mesh even when the tribe, face and hair equal those last
	// applied, as when a tribe returns after a failed load.
	AppliedTribe = -1;
	RefreshAppearance();
	UpdateHidden();
	return true;
}
