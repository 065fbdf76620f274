#pragma once

// One character model on the front end's character screens: a tribe's rig dressed in worn items,
// with a face and hair, playing its standing clip, scaled to fit. Hidden while it has nothing to
// show; a rig that fails to load is not asked for again for two seconds, is read again only once
// its file has changed, and is named once.

#include "Core/CoreTypes.h"
#include "GameFramework/Actor.h"

#include <string>
#include <vector>

class USkeletalMeshComponent;

class AVormekCharacterPreview : public AActor
{
	DECLARE_CLASS(AVormekCharacterPreview, AActor)

public:
	AVormekCharacterPreview();

	// True when a model is shown (or kept) for the tribe.
	bool ShowCharacter(int32 Tribe, const std::vector<int32>& WornItems);
	void SetFaceHair(int32 NewFace, int32 NewHair);
	void SetPreviewVisible(bool bVisible);
	void SetPreviewYaw(double Yaw);
	void RefreshAppearance();

	USceneComponent* Root = nullptr;
	USkeletalMeshComponent* Body = nullptr;

	int32 LoadedTribe = -1;
	int32 Face = 1;
	int32 Hair = 1;
	int32 AppliedFace = -1;
	int32 AppliedHair = -1;
	int32 AppliedTribe = -1;
	std::vector<int32> WornItems;
	int32 FailedTribe = -1;
	double RetryAt = 0.0;
	bool bWantVisible = false;

private:
	void UpdateHidden();
};

namespace VormekPreview
{
inline constexpr double RetryPauseSeconds = 2.0;

// The load gate: a tribe whose rig failed is not tried again before RetryAt; any other tribe is.
bool CanAttemptLoad(int32 FailedTribe, double RetryAt, int32 Tribe, double Now);
// "/Game/Generated/CharacterRigs/<N>/SK_PC_<N>.SK_PC_<N>" and its standing clip "...SK_PC_<N>STD".
std::string GetRigPath(int32 Tribe);
// Tests put their rigs under a folder of their own ("/Game/..."), as loaded assets stay for the
// process; an empty text gives the shipped folder back.
void OverrideRigFolder(const std::string& Folder);
std::string GetStandingClipPath(int32 Tribe);
// The uniform scale that fits a rig's bounds into 211 units of height and 176 of width, never
// enlarging it.
double GetFitScale(const FBox& Bounds);
} // namespace VormekPreview
