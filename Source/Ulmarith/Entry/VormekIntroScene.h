#pragma once

// The 3D scene behind the canvas front end: the intro hall assembled from converted meshes, its
// light rig and fog, the scene camera with its idle drift and glides, the four views that follow
// the front end's screens, and the character previews on the pads and at the creation spot.

#include "Core/CoreTypes.h"
#include "Core/Math.h"
#include "GameFramework/Actor.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

class AVormekCharacterPreview;
class UCameraComponent;
class UDirectionalLightComponent;
class UExponentialHeightFogComponent;
class UMaterialInterface;
class UMeshComponent;
class UPointLightComponent;
class UProceduralMeshComponent;
class USkyLightComponent;
class UStaticMeshComponent;
class UTextureCube;

class AVormekIntroScene : public AActor
{
	DECLARE_CLASS(AVormekIntroScene, AActor)

public:
	AVormekIntroScene();

	void Tick(float DeltaSeconds) override;
	void EndPlay(EEndPlayReason::Type Reason) override;

	// Hides everything and leaves every view.
	void HideScene();
	// Creates the light rig and the fog once (each light only while its member is empty).
	void BuildSceneLights();
	// Direction names where the light comes from.
	UDirectionalLightComponent* CreateDirectionalLight(
		const FVector& Direction, float Intensity, const FLinearColor& Color, int32 ForwardShadingPriority);
	void ApplyLightTuning();
	// Re-reads the file named by VORMEK_INTRO_TUNE every half second.
	void ApplyIntroTuning(float DeltaSeconds);

	// Tools for showing one converted mesh; the front end's flow does not use them.
	void ShowSceneMesh(const std::string& MeshName, float Scale);
	void BuildLavaDisc(float Height, float Radius);
	void FrameBounds(const FBox& Box, bool bUseDefault);

	// The stages the front end switches to when its screen changes.
	void BuildHall(float Scale);
	void EnterServerStage();
	// The hall seen from above, as the server list shows it.
	void EnterLoginStage();
	void EnterCharacterStage(bool bCreation);
	// Every frame: the camera of the character views.
	void UpdateCamera(double YawOffset, bool bCloseUp);
	void SetAuraLightVisible(bool bOn);

	// Character previews, asked every frame on the character screens.
	void UpdateCharacterPreview(int32 Tribe, bool bVisible, const std::vector<int32>& WornItems);
	void SetCreationAppearance(int32 Face, int32 Hair);
	void UpdatePadPreviews(const std::vector<int32>& Tribes, const std::vector<std::vector<int32>>& WornItemLists);
	void SetPadAppearance(int32 Pad, int32 Face, int32 Hair);
	AVormekCharacterPreview* GetPreviewForPad(int32 Pad) const;
	AVormekCharacterPreview* SpawnCharacterPreview();
	void ApplyPreviewLighting(AVormekCharacterPreview* Preview);

	USceneComponent* Root = nullptr;
	UStaticMeshComponent* Mesh = nullptr;
	std::vector<UStaticMeshComponent*> HallParts;
	UProceduralMeshComponent* LavaMesh = nullptr;
	UMeshComponent* SkyTerrainMesh = nullptr;
	UMeshComponent* SkyDomeMesh = nullptr;
	UCameraComponent* Camera = nullptr;
	UDirectionalLightComponent* SunLight = nullptr;
	UDirectionalLightComponent* LavaLight = nullptr;
	USkyLightComponent* CavernSky = nullptr;
	UTextureCube* AmbientCubemap = nullptr;
	UPointLightComponent* AuraLight = nullptr;
	UDirectionalLightComponent* CharacterLight = nullptr;
	UDirectionalLightComponent* LavaGlow = nullptr;
	UPointLightComponent* StatueGlow = nullptr;
	std::vector<UStaticMeshComponent*> LavaParts;
	UMaterialInterface* LavaFlowMaterial = nullptr;
	UMaterialInterface* LavaCrustMaterial = nullptr;
	std::vector<UStaticMeshComponent*> StatueParts;
	UExponentialHeightFogComponent* CavernFog = nullptr;
	TWeakObjectPtr<AVormekCharacterPreview> CharacterPreview;
	std::vector<TWeakObjectPtr<AVormekCharacterPreview>> PadPreviews;

	bool bCreationStage = false;
	bool bStaticCamera = false;
	int32 FocusedPad = -1;
	std::array<float, 3> PadYaw{0.0f, 0.0f, 0.0f};
	std::array<float, 3> PadTargetYaw{0.0f, 0.0f, 0.0f};
	FLinearColor NightTint = FLinearColor(0.365f, 0.427f, 0.478f, 1.0f);
	float SunIntensity = 3.4f;
	float SkyIntensity = 0.9f;
	float UpLightIntensity = 0.15f;
	float CharacterLightIntensity = 1.85f;
	float LavaGlowIntensity = 6.0f;
	float StatueGlowIntensity = 2000.0f;
	FVector StatueGlowOffset = FVector(0.0, -30.0, 0.0);
	float StatueGlowRadius = 120.0f;
	float TuneTimer = 0.0f;
	bool bCameraTuned = false;
	FVector CameraTargetLocation;
	FVector CameraTargetLookAt;
	bool bSnapCamera = true;
	FVector CameraBaseLocation;
	FVector CameraBaseLookAt;
	float IdleTime = 0.0f;
	float LavaPhase = 0.0f;
	bool bSceneActive = false;
	bool bHallBuilt = false;
	bool bCharacterStage = false;
	double CameraSideOffset = 0.0;
	FVector PreviewLocation;
	double PreviewBaseYaw = 0.0;
	double PreviewScale = 1.0;
	float HallScale = 1.0f;

private:
	// Puts the camera at Location facing LookAt (roll 0).
	void PlaceCamera(const FVector& Location, const FVector& LookAt);
	void ShowHallLights();
	AVormekCharacterPreview* GetOrSpawnPadPreview(int32 Pad);
};

namespace VormekIntroScene
{
// Horizontal fields of view in degrees for a viewport aspect (width / height); never narrower
// than at 4:3, widening with the window so that the canvas height stays in view.
double GetHallFov(double Aspect);
double GetCreationFov(double Aspect);
// Width / height of the game viewport of the context's world; 4/3 without one.
double GetViewportAspect(const UObject* WorldContext);
// The three selection pads, relative to the scene: left, middle (farthest), right as seen from
// the selection camera.
std::vector<FVector> GetSelectionPadPositions();
// The list indices that stand on the pads: the selected one in the middle when it can be.
std::vector<int32> GetVisiblePadIndices(int32 Count, int32 Selected);
// Reads "x,y,z" from an environment variable; false unless it holds exactly three numbers.
bool ReadEnvironmentVector(const char* Name, FVector& OutValue);
// Tests name the tuning file here instead of VORMEK_INTRO_TUNE (which is read once per process);
// an empty optional gives the environment's path back.
void OverrideTuneFilePath(std::optional<std::string> Path);
} // namespace VormekIntroScene
