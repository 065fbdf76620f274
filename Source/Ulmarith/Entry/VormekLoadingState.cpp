/*
 * Moves one entry through its stages and works out, from stored times, what the screen shows.
 * Begin stamps the start, the Advance calls and MarkReady carry the entry forward as reports
 * arrive, and Fail ends it with a reason. Tick compares the stamps with Now: it fails a stage that
 * overran, sets Elapsed and Alpha, and returns to Idle once a ready or failed entry has faded out.
 * Holds and fades therefore progress only while Tick is called. The free functions turn a zone,
 * stage or progress value into a picture number, a limit or a point's place.
 */
#include "Entry/VormekLoadingState.h"

#include "Core/Format.h"

#include <algorithm>
#include <cmath>

namespace
{
const char* const ClosedReason = "A conexao com o servidor foi encerrada.";

// The fades run at the single-precision reciprocals of their lengths, and the hold thresholds are
// single-precision values widened to double: the exact boundaries follow these.
constexpr float FadeInRate = 1.0f / 0.3f;
constexpr float FadeOutRate = 1.0f / 0.6f;
constexpr float FailureHoldSeconds = 1.6f;
constexpr float ReadyHoldSeconds = 0.45f;
constexpr float MinimumShowSeconds = 2.2f;

const char* GetTimeoutReason(EVormekLoadingStage Stage)
{
	switch (Stage)
	{
		case EVormekLoadingStage::Ticket:
			return "O servico de login nao respondeu. Tente entrar de novo.";
		case EVormekLoadingStage::Connect:
			return "O servidor do jogo nao respondeu. Tente entrar de novo.";
		case EVormekLoadingStage::Map:
			return "O mapa demorou para carregar. Tente entrar de novo.";
		case EVormekLoadingStage::Restore:
			return "O personagem demorou para carregar. Tente entrar de novo.";
		default:
			return ClosedReason;
	}
}

// Relies on the enum's order. A stage inserted between Ticket and Restore is timed too, and
// without its own case in GetLoadingStageTimeout its limit of 0 would fail it on the first later
// Tick.
bool IsRunning(EVormekLoadingStage Stage)
{
	return Stage >= EVormekLoadingStage::Ticket && Stage <= EVormekLoadingStage::Restore;
}

float ClampUnit(double Value)
{
	return float(std::clamp(Value, 0.0, 1.0));
}
} // namespace

void FVormekLoadingState::Begin(
	const std::string& InCharacterName, const std::string& InZoneName, int32 InZoneId, int64 InCharacterId, double Now)
{
	CharacterName = InCharacterName;
	ZoneName = InZoneName;
	Message.clear();
	ZoneId = InZoneId;
	CharacterId = InCharacterId;
	ArtIndex = LoadingArtIndexForZone(InZoneId);
	StartedAt = Now;
	StageStartedAt = Now;
	ReadyAt = 0.0;
	FailedAt = 0.0;
	Alpha = 0.0f;
	Progress = GetLoadingStageProgress(EVormekLoadingStage::Ticket);
	Elapsed = 0.0f;
	bFadingOut = false;
	Stage = EVormekLoadingStage::Ticket;
}

// Restarts the stage clock, so a stage gets its whole limit however long the earlier ones took.
// Alpha is left alone, which lets the fade-in run on across stages.
void FVormekLoadingState::MoveTo(EVormekLoadingStage NewStage, double Now)
{
	StageStartedAt = Now;
	Stage = NewStage;
	Progress = GetLoadingStageProgress(NewStage);
}

void FVormekLoadingState::AdvanceToConnect(double Now)
{
	if (Stage == EVormekLoadingStage::Ticket)
	{
		MoveTo(EVormekLoadingStage::Connect, Now);
	}
}

void FVormekLoadingState::AdvanceToMap(double Now)
{
	if (Stage == EVormekLoadingStage::Connect)
	{
		MoveTo(EVormekLoadingStage::Map, Now);
	}
}

void FVormekLoadingState::AdvanceToRestore(double Now)
{
	if (Stage == EVormekLoadingStage::Map)
	{
		MoveTo(EVormekLoadingStage::Restore, Now);
	}
}

void FVormekLoadingState::MarkReady(double Now)
{
	if (Stage == EVormekLoadingStage::Connect || Stage == EVormekLoadingStage::Map ||
		Stage == EVormekLoadingStage::Restore)
	{
		SetStage(EVormekLoadingStage::Ready, Now);
	}
}

void FVormekLoadingState::SetStage(EVormekLoadingStage NewStage, double Now)
{
	MoveTo(NewStage, Now);
	if (NewStage == EVormekLoadingStage::Ready)
	{
		ReadyAt = Now;
		// Cuts a fade-in short, so the hold starts from a fully opaque screen.
		Alpha = 1.0f;
		bFadingOut = false;
	}
}

void FVormekLoadingState::Fail(const std::string& InMessage, double Now)
{
	// A report after the character is ready does not undo the entry.
	if (Stage == EVormekLoadingStage::Idle || Stage == EVormekLoadingStage::Ready)
	{
		return;
	}
	Message = InMessage.empty() ? ClosedReason : InMessage;
	// The stage is set here without MoveTo, which would drop Progress to 0: the row keeps the fill
	// of the stage that failed.
	StageStartedAt = Now;
	FailedAt = Now;
	Stage = EVormekLoadingStage::Failed;
	Alpha = 1.0f;
	bFadingOut = false;
}

void FVormekLoadingState::Tick(double Now)
{
	if (Stage == EVormekLoadingStage::Idle)
	{
		return;
	}
	Elapsed = float(std::max(Now - StartedAt, 0.0));

	// The comparison is strict: at exactly 25 seconds Ticket still runs. Fail changes Stage, so
	// the branch below starts the failure's hold in this same call.
	if (IsRunning(Stage) && Now - StageStartedAt > double(GetLoadingStageTimeout(Stage)))
	{
		Fail(GetTimeoutReason(Stage), Now);
	}

	if (Stage == EVormekLoadingStage::Failed || Stage == EVormekLoadingStage::Ready)
	{
		// A failure holds 1.6 seconds from its own time. A ready entry waits for the later of two
		// times: started at 10.0 and ready at 11.0, it fades from max(11.45, 12.2) = 12.2; ready
		// at 15.0, it fades from 15.45.
		const double FadeStart = Stage == EVormekLoadingStage::Failed
			? FailedAt + double(FailureHoldSeconds)
			: std::max(ReadyAt + double(ReadyHoldSeconds), StartedAt + double(MinimumShowSeconds));
		if (Now < FadeStart)
		{
			Alpha = 1.0f;
			bFadingOut = false;
			return;
		}
		bFadingOut = true;
		Alpha = ClampUnit(1.0 - (Now - FadeStart) * double(FadeOutRate));
		// The fade-out lasts 0.6 seconds. Idle then makes further Ticks return at once until Begin
		// is called.
		if (!(Alpha > 0.0f))
		{
			Stage = EVormekLoadingStage::Idle;
			Alpha = 0.0f;
		}
		return;
	}

	// Counted from the entry's start, not the stage's: 0.15 seconds in, Alpha is about 0.5.
	Alpha = ClampUnit((Now - StartedAt) * double(FadeInRate));
	bFadingOut = false;
}

std::string FVormekLoadingState::GetStatusText() const
{
	switch (Stage)
	{
		case EVormekLoadingStage::Ticket:
			return "Solicitando ticket de entrada...";
		case EVormekLoadingStage::Connect:
			return "Conectando ao servidor...";
		case EVormekLoadingStage::Map:
			return ZoneName.empty() ? std::string("Carregando o mapa...") : Printf("Carregando %s...", ZoneName);
		case EVormekLoadingStage::Restore:
			return "Restaurando personagem...";
		case EVormekLoadingStage::Ready:
			return "Pronto.";
		case EVormekLoadingStage::Failed:
			return Message.empty() ? std::string(ClosedReason) : Message;
		default:
			return std::string();
	}
}

int32 LoadingArtIndexForZone(int32 ZoneId)
{
	switch (ZoneId)
	{
		case 1:
			return 1;
		case 2:
			return 9;
		case 7:
			return 5;
		default:
			// Zone 25 gives 24 % 10 + 1 = 5. Without the guard, zone 0 would give 0, outside the
			// range 1 to 10.
			return ZoneId < 1 ? 1 : (ZoneId - 1) % 10 + 1;
	}
}

float GetLoadingStageProgress(EVormekLoadingStage Stage)
{
	switch (Stage)
	{
		case EVormekLoadingStage::Ticket:
			return 0.08f;
		case EVormekLoadingStage::Connect:
			return 0.3f;
		case EVormekLoadingStage::Map:
			return 0.62f;
		case EVormekLoadingStage::Restore:
			return 0.88f;
		case EVormekLoadingStage::Ready:
			return 1.0f;
		default:
			return 0.0f;
	}
}

float GetLoadingStageTimeout(EVormekLoadingStage Stage)
{
	switch (Stage)
	{
		case EVormekLoadingStage::Ticket:
			return 25.0f;
		case EVormekLoadingStage::Connect:
			return 60.0f;
		case EVormekLoadingStage::Map:
		case EVormekLoadingStage::Restore:
			return 40.0f;
		default:
			return 0.0f;
	}
}

int32 GetLoadingProgressDots(float Progress)
{
	// NaN counts as no progress.
	const float Clamped = Progress > 0.0f ? std::min(Progress, 1.0f) : 0.0f;
	// Progress 0.62 gives 18.6 + 0.5 = 19.1, so 19 points; 0.08 gives 2.9, so 2.
	return int32(std::floor(double(Clamped) * VormekLoadingLayout::PointCount + 0.5));
}

int32 WrapLoadingDotIndex(int32 Index)
{
	// The remainder keeps the sign of Index: -1 stays -1 and becomes 29, while -30 gives 0.
	const int32 Wrapped = Index % VormekLoadingLayout::PointCount;
	return Wrapped < 0 ? Wrapped + VormekLoadingLayout::PointCount : Wrapped;
}

namespace VormekLoadingLayout
{
float GetPointLeft(int32 Index)
{
	// The last point, index 29, starts at 147 + 12 * 29 = 495.
	return FirstPointLeft + PointSpacing * float(std::clamp(Index, 0, PointCount - 1));
}

float GetRowCentreX()
{
	return 0.5f * (GetPointLeft(0) + GetPointLeft(PointCount - 1));
}
} // namespace VormekLoadingLayout
