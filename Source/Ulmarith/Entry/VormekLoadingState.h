#pragma once

// The loading screen's stage machine, a plain value that never reads a clock: every operation
// that depends on time takes Now (seconds of a monotonic clock), so fixed times drive it exactly.

#include "Core/CoreTypes.h"

#include <string>

enum class EVormekLoadingStage : uint8
{
	Idle = 0,
	Ticket = 1,
	Connect = 2,
	Map = 3,
	Restore = 4,
	Ready = 5,
	Failed = 6
};

struct FVormekLoadingState
{
	EVormekLoadingStage Stage = EVormekLoadingStage::Idle;
	std::string CharacterName;
	// May be empty.
	std::string ZoneName;
	// The failure reason.
	std::string Message;
	int32 ZoneId = 0;
	// 0 for an anonymous zone change or the preview.
	int64 CharacterId = 0;
	// Background picture, 1 to 10.
	int32 ArtIndex = 1;
	double StartedAt = 0.0;
	// Stage time-outs count from here.
	double StageStartedAt = 0.0;
	double ReadyAt = 0.0;
	double FailedAt = 0.0;
	// Opacity of the whole screen.
	float Alpha = 0.0f;
	// Fill of the progress row.
	float Progress = 0.0f;
	// Now - StartedAt, never negative; moves the highlight along the progress row.
	float Elapsed = 0.0f;
	bool bFadingOut = false;

	// Starts an entry in Ticket from any stage.
	void Begin(const std::string& InCharacterName, const std::string& InZoneName, int32 InZoneId, int64 InCharacterId,
		double Now);
	// Each acts only from the stage before it; any other report is ignored.
	void AdvanceToConnect(double Now);
	void AdvanceToMap(double Now);
	void AdvanceToRestore(double Now);
	// From Connect, Map or Restore (an entry whose map report never came still completes).
	void MarkReady(double Now);
	// Forces a stage without checking the order (tools and built-in cases).
	void SetStage(EVormekLoadingStage NewStage, double Now);
	// Ignored while Idle or Ready; an empty text becomes the generic reason.
	void Fail(const std::string& InMessage, double Now);
	// Once per frame: stage time-outs, fade-in, the minimum show, the hold and the fade-out.
	void Tick(double Now);
	// The line under the picture.
	std::string GetStatusText() const;

private:
	void MoveTo(EVormekLoadingStage NewStage, double Now);
};

// The character name that the loading preview (and the cases) show.
inline constexpr const char* LoadingPreviewCharacterName = "Previa";

// Background number of a zone: 1 -> 1, 2 -> 9, 7 -> 5, below 1 -> 1, else ((id - 1) mod 10) + 1.
int32 LoadingArtIndexForZone(int32 ZoneId);
// The stage's progress: 0.08, 0.3, 0.62, 0.88, 1.0 for Ticket to Ready; 0 for anything else.
float GetLoadingStageProgress(EVormekLoadingStage Stage);
// Seconds a stage may take: Ticket 25, Connect 60, Map 40, Restore 40; 0 (none) for the others.
float GetLoadingStageTimeout(EVormekLoadingStage Stage);
// Lit points of the 30-point row: progress clamped to 0..1, times 30, rounded half up.
int32 GetLoadingProgressDots(float Progress);
// Index modulo 30 in 0..29, also for negative indexes.
int32 WrapLoadingDotIndex(int32 Index);

// Where the loading screen's pieces sit on its 1024 x 768 design canvas.
namespace VormekLoadingLayout
{
constexpr float DesignWidth = 1024.0f;
constexpr float DesignHeight = 768.0f;
// The "loading" caption.
constexpr float CaptionLeft = 8.0f;
constexpr float CaptionTop = 704.0f;
constexpr float CaptionWidth = 256.0f;
constexpr float CaptionHeight = 64.0f;
// The corner mark.
constexpr float MarkLeft = 755.0f;
constexpr float MarkTop = 696.0f;
constexpr float MarkWidth = 256.0f;
constexpr float MarkHeight = 64.0f;
// The progress row.
constexpr int32 PointCount = 30;
constexpr float FirstPointLeft = 147.0f;
constexpr float PointSpacing = 12.0f;
constexpr float PointTop = 745.0f;
constexpr float PointSize = 8.0f;
// The status line's top: above the row, on whose centre it is centred.
constexpr float StatusTop = 706.0f;

// Left edge of point Index; an index outside the row takes the nearest end's place.
float GetPointLeft(int32 Index);
// Halfway between the first and the last point's left edges.
float GetRowCentreX();
} // namespace VormekLoadingLayout
