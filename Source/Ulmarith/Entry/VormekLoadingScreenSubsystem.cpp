/*
 * Runs the loading screen from the start of an entry until its state returns to Idle. An entry
 * resets the one LoadingState, loads the pictures and puts up the widget; from then on a core
 * ticker moves the stages, either by watching the network mode, zone and pawn or by a timed
 * preview. The same tick adds or removes the widget to match the stage, and the paint method draws
 * only from the state and the brushes. The state must therefore begin before art or widget are
 * touched, and textures outlive an entry so the next one can reuse them.
 */
#include "Entry/VormekLoadingScreenSubsystem.h"

#include "Character/VormekCharacter.h"
#include "Entry/VormekCharacterSummary.h"
#include "Entry/VormekLoadingScreenWidget.h"
#include "World/VormekGround.h"
#include "World/VormekZoneGround.h"
#include "World/VormekZones.h"

#include "Canvas/ImageUtils.h"
#include "Core/CommandLine.h"
#include "Core/Console.h"
#include "Core/DateTime.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Paths.h"
#include "GameFramework/GameViewportClient.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Slate/CoreStyle.h"
#include "Slate/DrawElements.h"
#include "Slate/SlateApplication.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace
{
constexpr const char* PreviewSwitch = "VormekLoadingPreview";
constexpr const char* ConnectionLostText = "A conexao com o servidor foi encerrada.";
// Above the HUD canvas and the viewport widgets of lower order.
constexpr int32 WidgetZOrder = 1000;
// Both preview times are seconds counted from Initialize, not from the previous step.
constexpr double PreviewConnectAfter = 1.2;
constexpr double PreviewMapAfter = 2.6;
const FVector2D ArtSize(1024.0, 768.0);
const FVector2D CaptionSize(256.0, 64.0);
const FVector2D PointImageSize(8.0, 8.0);
const FLinearColor StatusColour(1.0f, 0.816f, 0.447f, 1.0f);
const FLinearColor FailedStatusColour(1.0f, 0.42f, 0.3f, 1.0f);

bool IsLoadingScreenEnabled()
{
	// A variable that is not registered counts as switched on; only an explicit 0 turns the screen
	// off.
	IConsoleVariable* Variable = IConsoleManager::Get().FindConsoleVariable("vormek.LoadingScreen");
	return !Variable || Variable->GetInt() != 0;
}

// Stage moves the watcher and the preview make: the state's own order rules still apply.
void MoveToStage(FVormekLoadingState& State, EVormekLoadingStage Stage, double Now)
{
	switch (Stage)
	{
		case EVormekLoadingStage::Connect:
			State.AdvanceToConnect(Now);
			break;
		case EVormekLoadingStage::Map:
			State.AdvanceToMap(Now);
			break;
		case EVormekLoadingStage::Restore:
			State.AdvanceToRestore(Now);
			break;
		default:
			break;
	}
}
} // namespace

bool UVormekLoadingScreenSubsystem::ShouldCreateSubsystem(UObject* Outer) const
{
	// An Outer that is not a game instance is accepted as well.
	const UGameInstance* Instance = Cast<UGameInstance>(Outer);
	return !Instance || !Instance->IsDedicatedServerInstance();
}

void UVormekLoadingScreenSubsystem::Initialize()
{
	// The ticker holds only a weak pointer, so a call after the subsystem is gone returns false,
	// which also takes the delegate off the ticker.
	TWeakObjectPtr<UVormekLoadingScreenSubsystem> Weak(this);
	TickerHandle = FTSTicker::GetCoreTicker().AddTicker(
		[Weak](float)
		{
			UVormekLoadingScreenSubsystem* Self = Weak.Get();
			return Self && Self->TickLoadingScreen();
		});
	if (FParse::Param(FCommandLine::Get(), PreviewSwitch))
	{
		// Once set, the flag stays, and every later tick follows the timer instead of the
		// connection. BeginLoading is called directly here, so CanBegin and the console variable
		// have no say in the preview.
		bPreviewMode = true;
		PreviewSteps = 0;
		PreviewStartedAt = FPlatformTime::Seconds();
		BeginLoading(LoadingPreviewCharacterName, "Rovidez", 1, 0);
	}
}

void UVormekLoadingScreenSubsystem::Deinitialize()
{
	// The ticker goes first; a tick after RemoveWidget could put the widget back while an entry is
	// still running.
	if (!TickerHandle.expired())
	{
		FTSTicker::RemoveTicker(TickerHandle);
		TickerHandle.reset();
	}
	RemoveWidget();
}

UVormekLoadingScreenSubsystem* UVormekLoadingScreenSubsystem::Get(const UObject* WorldContextObject)
{
	UWorld* World = WorldContextObject ? WorldContextObject->GetWorld() : nullptr;
	UGameInstance* Instance = World ? World->GetGameInstance() : nullptr;
	return Instance ? Instance->GetSubsystem<UVormekLoadingScreenSubsystem>() : nullptr;
}

// The gate for both public ways to begin an entry. BeginLoading does not check it again, so a new
// caller has to.
bool UVormekLoadingScreenSubsystem::CanBegin() const
{
	const UGameInstance* Instance = GetGameInstance();
	return Instance && !Instance->IsDedicatedServerInstance() && IsLoadingScreenEnabled();
}

void UVormekLoadingScreenSubsystem::BeginLoadingForCharacter(const FVormekCharacterSummary& Summary)
{
	if (CanBegin())
	{
		BeginLoading(Summary.Name, GetZoneDisplayName(Summary.ZoneId), Summary.ZoneId, Summary.CharacterId);
	}
}

void UVormekLoadingScreenSubsystem::BeginLoadingForZone(
	const std::string& CharacterName, int32 ZoneId, int64 CharacterId)
{
	if (CanBegin())
	{
		BeginLoading(CharacterName, GetZoneDisplayName(ZoneId), ZoneId, CharacterId);
	}
}

void UVormekLoadingScreenSubsystem::BeginLoading(
	const std::string& CharacterName, const std::string& ZoneName, int32 ZoneId, int64 CharacterId)
{
	const double Now = FPlatformTime::Seconds();
	ExpectedCharacterId = CharacterId;
	// Forgets the client mode seen in an earlier entry; otherwise a standalone world at the start
	// of this one would be taken for a lost connection.
	bSawNetworkClient = false;
	// Has to run before the calls below: ArtIndex is read from the state, and ShowWidget does
	// nothing while the stage is Idle.
	LoadingState.Begin(CharacterName, ZoneName, ZoneId, CharacterId, Now);
	SetBackgroundArt(LoadingState.ArtIndex);
	EnsureCommonArt();
	ShowWidget();
	UE_LOG(LogTemp, Display, "Vormek loading: begin character '%s' zone %d art %d", QuoteForLog(CharacterName), ZoneId,
		LoadingState.ArtIndex);
}

void UVormekLoadingScreenSubsystem::SetBackgroundArt(int32 Index)
{
	// Brings any index into the range of the numbered pictures: 0 becomes 1, 12 becomes 10, and 3
	// reads load_type_03.png.
	const int32 Number = std::clamp(Index, 1, 10);
	if (Number == LoadedArtIndex && ArtTexture)
	{
		return;
	}
	const std::string FileName = Printf("load_type_%02d.png", Number);
	ArtTexture = LoadArtTexture(FileName);
	SetArtBrush(ArtBrush, ArtTexture, ArtSize);
	// Zero marks a failed load, so the early return above cannot match and the next entry tries
	// the picture again.
	LoadedArtIndex = ArtTexture ? Number : 0;
	UE_LOG(LogTemp, Display, "Vormek loading: arte %s", FileName);
}

void UVormekLoadingScreenSubsystem::EnsureCommonArt()
{
	// A picture that failed stays empty and is tried again at the next entry.
	if (!LoadingTextTexture)
	{
		LoadingTextTexture = LoadArtTexture("load_text.png");
		SetArtBrush(LoadingTextBrush, LoadingTextTexture, CaptionSize);
	}
	if (!MarkTexture)
	{
		MarkTexture = LoadArtTexture("load_mark.png");
		SetArtBrush(MarkBrush, MarkTexture, CaptionSize);
	}
	if (!PointTexture)
	{
		PointTexture = LoadArtTexture("load_point.png");
		SetArtBrush(PointBrush, PointTexture, PointImageSize);
	}
}

std::string UVormekLoadingScreenSubsystem::GetLoadingArtPath(const std::string& FileName)
{
	return FPaths::Combine(FPaths::ProjectContentDir(), "UI", "Loading", FileName);
}

std::shared_ptr<UTexture2D> UVormekLoadingScreenSubsystem::LoadArtTexture(const std::string& FileName)
{
	const std::string Path = GetLoadingArtPath(FileName);
	// Counts attempts, so a missing file raises it too.
	++ArtReadCount;
	// With an error code the file test reports trouble as false instead of throwing. A missing and
	// an unreadable picture are logged differently, but both give null.
	std::error_code Error;
	if (!std::filesystem::is_regular_file(Path, Error))
	{
		UE_LOG(LogTemp, Warning, "Vormek loading: arte ausente: %s", Path);
		return nullptr;
	}
	std::shared_ptr<UTexture2D> Texture = FImageUtils::ImportFileAsTexture2D(Path);
	if (!Texture)
	{
		UE_LOG(LogTemp, Warning, "Vormek loading: nao foi possivel ler %s", Path);
	}
	return Texture;
}

void UVormekLoadingScreenSubsystem::SetArtBrush(
	FSlateBrush& Brush, const std::shared_ptr<UTexture2D>& Texture, const FVector2D& Size)
{
	// Cleared even without a texture: DrawDesignBox skips a brush that has no resource, so a
	// failed load leaves a gap rather than the previous picture.
	Brush = FSlateBrush();
	if (Texture)
	{
		Brush.SetResourceObject(Texture);
		Brush.DrawAs = ESlateBrushDrawType::Image;
		Brush.SetImageSize(Size);
	}
}

void UVormekLoadingScreenSubsystem::AdvanceToConnect()
{
	// Acts only while waiting for the ticket, so a late or repeated call cannot disturb a further
	// stage.
	if (LoadingState.Stage == EVormekLoadingStage::Ticket)
	{
		LoadingState.AdvanceToConnect(FPlatformTime::Seconds());
	}
}

void UVormekLoadingScreenSubsystem::FailLoading(const std::string& Message)
{
	if (LoadingState.Stage == EVormekLoadingStage::Idle)
	{
		return;
	}
	LoadingState.Fail(Message, FPlatformTime::Seconds());
	// The widget may not be up yet if there was no viewport when the entry began.
	ShowWidget();
	UE_LOG(LogTemp, Display, "Vormek loading: %s", LoadingState.GetStatusText());
}

// Moves the stage, lets the state advance its own timing, then matches the widget to the outcome.
// It returns true even when idle, because false would end the ticker and no later entry would be
// followed.
bool UVormekLoadingScreenSubsystem::TickLoadingScreen()
{
	if (LoadingState.Stage != EVormekLoadingStage::Idle)
	{
		const double Now = FPlatformTime::Seconds();
		if (bPreviewMode)
		{
			StepPreview(Now);
		}
		else
		{
			WatchEntryProgress(Now);
		}
		LoadingState.Tick(Now);
		// Tested again because Tick may have just brought the state back to Idle.
		if (LoadingState.Stage != EVormekLoadingStage::Idle)
		{
			// Called each frame as a retry; it returns at once when the widget is already up.
			ShowWidget();
		}
		else
		{
			RemoveWidget();
		}
	}
	else if (Widget)
	{
		RemoveWidget();
	}
	return true;
}

void UVormekLoadingScreenSubsystem::StepPreview(double Now)
{
	if (PreviewSteps < 1 && Now - PreviewStartedAt > PreviewConnectAfter)
	{
		MoveToStage(LoadingState, EVormekLoadingStage::Connect, Now);
		++PreviewSteps;
	}
	if (PreviewSteps < 2 && Now - PreviewStartedAt > PreviewMapAfter)
	{
		MoveToStage(LoadingState, EVormekLoadingStage::Map, Now);
		++PreviewSteps;
	}
}

// Compares the world with the current stage and moves on as conditions are met. The tests follow
// one another without else, so a single frame can pass through several stages.
void UVormekLoadingScreenSubsystem::WatchEntryProgress(double Now)
{
	UGameInstance* Instance = GetGameInstance();
	UWorld* World = Instance ? Instance->GetWorld() : nullptr;
	if (!World)
	{
		return;
	}
	const ENetMode NetMode = World->GetNetMode();
	if (NetMode == NM_Client)
	{
		bSawNetworkClient = true;
	}
	else if (bSawNetworkClient && NetMode == NM_Standalone)
	{
		// The client fell back to its local entry map: the connection is gone. A reason the game
		// instance reported for it already (the server's own, say) stays: this one says less.
		if (LoadingState.Stage != EVormekLoadingStage::Failed)
		{
			LoadingState.Fail(ConnectionLostText, Now);
		}
		// Cleared so that the loss is reported once and not on every following tick.
		bSawNetworkClient = false;
		return;
	}
	// Past this point only a connected client counts; standalone play that never was a client
	// makes no progress here.
	if (NetMode != NM_Client)
	{
		return;
	}
	// The ground counts only if the world names a zone and its map is loaded, and it moves the
	// stage on from Connect alone.
	if (VormekGround::GetWorldZoneId(World) > 0 && VormekGround::IsZoneMapLoaded(World) &&
		LoadingState.Stage == EVormekLoadingStage::Connect)
	{
		LoadingState.AdvanceToMap(Now);
	}
	APlayerController* Controller = World->GetFirstPlayerController();
	const AVormekCharacter* Character = Controller ? Cast<AVormekCharacter>(Controller->GetPawn()) : nullptr;
	if (!Character)
	{
		return;
	}
	// With a known id, the pawn of another character does not move the stages. An id of 0 accepts
	// whichever character the player controls.
	if (ExpectedCharacterId >= 1 && Character->CharacterId != ExpectedCharacterId)
	{
		return;
	}
	if (LoadingState.Stage == EVormekLoadingStage::Map)
	{
		LoadingState.AdvanceToRestore(Now);
	}
	// A known character must also report its state ready, while an entry without an id finishes as
	// soon as there is a pawn. This can be reached on several ticks in a row, so MarkReady has to
	// tolerate repeated calls.
	if (ExpectedCharacterId <= 0 || Character->bStateReady)
	{
		LoadingState.MarkReady(Now);
	}
}

// Can be called at any time: it does nothing if the widget exists, the stage is Idle or there is
// no viewport yet, and the ticker calls it again.
void UVormekLoadingScreenSubsystem::ShowWidget()
{
	if (Widget || LoadingState.Stage == EVormekLoadingStage::Idle)
	{
		return;
	}
	UGameInstance* Instance = GetGameInstance();
	UGameViewportClient* Viewport = Instance ? Instance->GetGameViewportClient() : nullptr;
	if (!Viewport)
	{
		return;
	}
	// The widget gets a weak owner, so it does not depend on the subsystem still being there.
	Widget = SNew(SVormekLoadingScreen).Owner(TWeakObjectPtr<UVormekLoadingScreenSubsystem>(this));
	Viewport->AddViewportWidgetContent(Widget, WidgetZOrder);
}

void UVormekLoadingScreenSubsystem::RemoveWidget()
{
	if (!Widget)
	{
		return;
	}
	UGameInstance* Instance = GetGameInstance();
	if (UGameViewportClient* Viewport = Instance ? Instance->GetGameViewportClient() : nullptr)
	{
		Viewport->RemoveViewportWidgetContent(Widget);
	}
	// Dropped even when the viewport has already gone, so IsWidgetShown does not stay true at
	// shutdown.
	Widget.reset();
}

// Places a box given in design units. The scale comes from the height alone and the design is
// centred across, so a wider screen leaves strips at the sides, while on a narrower one OffsetX
// turns negative and the edges are cut off.
void UVormekLoadingScreenSubsystem::DrawDesignBox(FSlateWindowElementList& OutDrawElements, int32 LayerId,
	const FGeometry& Geometry, const FSlateBrush& Brush, float Left, float Top, float Width, float Height,
	const FLinearColor& Colour) const
{
	if (!Brush.GetResourceObject())
	{
		return;
	}
	const FVector2D Size = Geometry.GetLocalSize();
	const double Scale = Size.Y / VormekLoadingLayout::DesignHeight;
	const double OffsetX = (Size.X - VormekLoadingLayout::DesignWidth * Scale) / 2.0;
	FLinearColor Tint = Colour;
	// Multiplied by the state's alpha so that every picture fades together with the backdrop and
	// the text.
	Tint.A *= LoadingState.Alpha;
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId,
		Geometry.ToPaintGeometry(
			FVector2D(OffsetX + Left * Scale, Top * Scale), FVector2D(Width * Scale, Height * Scale)),
		&Brush, ESlateDrawEffect::None, Tint);
}

void UVormekLoadingScreenSubsystem::PaintLoadingScreen(
	const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements, int32 LayerId) const
{
	const FVector2D Size = AllottedGeometry.GetLocalSize();
	const float Alpha = LoadingState.Alpha;
	// Nothing is drawn when idle, when fully faded, or in a geometry under 4 units either way,
	// where the scale would be of no use.
	if (LoadingState.Stage == EVormekLoadingStage::Idle || Alpha <= 0.001f || Size.X < 4.0 || Size.Y < 4.0)
	{
		return;
	}
	namespace Layout = VormekLoadingLayout;
	// The same scale and offset as in DrawDesignBox. The two must change together, or the status
	// line drifts away from the pictures.
	const double Scale = Size.Y / Layout::DesignHeight;
	const double OffsetX = (Size.X - Layout::DesignWidth * Scale) / 2.0;

	// Black over the whole area, so the strips beside the art hide the game as well.
	FSlateDrawElement::MakeBox(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(),
		FCoreStyle::Get().GetBrush(FName("WhiteBrush")), ESlateDrawEffect::None, FLinearColor(0.0f, 0.0f, 0.0f, Alpha));

	const FLinearColor White = FLinearColor::White;
	DrawDesignBox(OutDrawElements, LayerId, AllottedGeometry, ArtBrush, 0.0f, 0.0f, Layout::DesignWidth,
		Layout::DesignHeight, White);
	DrawDesignBox(OutDrawElements, LayerId, AllottedGeometry, LoadingTextBrush, Layout::CaptionLeft, Layout::CaptionTop,
		Layout::CaptionWidth, Layout::CaptionHeight, White);
	DrawDesignBox(OutDrawElements, LayerId, AllottedGeometry, MarkBrush, Layout::MarkLeft, Layout::MarkTop,
		Layout::MarkWidth, Layout::MarkHeight, White);

	if (PointBrush.GetResourceObject())
	{
		const int32 Lit = GetLoadingProgressDots(LoadingState.Progress);
		// The pulse moves six dots a second: at 1.5 seconds the count is 9, which is then wrapped
		// into the row.
		const int32 Pulse = WrapLoadingDotIndex(int32(std::floor(LoadingState.Elapsed * 6.0f)));
		for (int32 Index = 0; Index < Layout::PointCount; ++Index)
		{
			const float Base = Index < Lit ? 0.95f : 0.16f;
			// Measured along the row and not around its ends, so a pulse on the first dot does not
			// brighten the last ones.
			const int32 Distance = std::abs(Index - Pulse);
			float Opacity = Base;
			if (Distance == 0)
			{
				Opacity = 1.0f;
			}
			else if (Distance <= 2)
			{
				// Neighbours of the pulse glow at 0.43 and 0.31 for distances 1 and 2. The maximum
				// keeps a lit dot at 0.95, so the pulse never dims one.
				Opacity = std::max(0.55f - 0.12f * float(Distance), Base);
			}
			DrawDesignBox(OutDrawElements, LayerId, AllottedGeometry, PointBrush, Layout::GetPointLeft(Index),
				Layout::PointTop, Layout::PointSize, Layout::PointSize, FLinearColor(1.0f, 1.0f, 1.0f, Opacity));
		}
	}

	const std::string Text = LoadingState.GetStatusText();
	const auto Measure = [&Text, Scale](const FSlateFontInfo& Font)
	{
		FVector2D Measured;
		if (FSlateRenderer* Renderer = FSlateApplication::Get().GetRenderer())
		{
			Measured = Renderer->GetFontMeasureService()->Measure(Text, Font, 1.0f);
		}
		// No renderer yet: a likely size keeps the line near its place.
		return Measured.X > 0.0 ? Measured : FVector2D(300.0 * Scale, 20.0 * Scale);
	};
	// Fifteen at design scale, rounded to a whole size and kept within 8 to 72. A scale of 1.5
	// gives 22.5, which becomes 23.
	float FontSize = std::clamp(std::floor(15.0f * float(Scale) + 0.5f), 8.0f, 72.0f);
	FSlateFontInfo Font = FCoreStyle::GetDefaultFontStyle(FName("Regular"), FontSize);
	FVector2D TextSize = Measure(Font);
	// A line too long to stay centred on the row keeps its start on the screen: it moves right as
	// far as it must, and one wider than the screen is set smaller until it fits.
	const double Margin = Layout::CaptionLeft * Scale;
	const double Room = Size.X - 2.0 * Margin;
	while (TextSize.X > Room && FontSize > 8.0f)
	{
		// Jumps to the size the measured width suggests, but shrinks by at least one so the loop
		// must end. Size 20 with text 900 wide and room for 600 goes straight to 13. At 8 it stops
		// even if the line is still too wide.
		FontSize = std::max(8.0f, std::min(FontSize - 1.0f, std::floor(FontSize * float(Room / TextSize.X))));
		Font = FCoreStyle::GetDefaultFontStyle(FName("Regular"), FontSize);
		TextSize = Measure(Font);
	}
	const FVector2D Position(
		std::max(OffsetX + Layout::GetRowCentreX() * Scale - TextSize.X / 2.0, Margin), Layout::StatusTop * Scale);
	// The dark copy, one unit right and down, is drawn before the coloured text so that it lies
	// beneath as a shadow.
	FSlateDrawElement::MakeText(OutDrawElements, LayerId,
		AllottedGeometry.ToPaintGeometry(Position + FVector2D(1.0, 1.0), TextSize), Text, Font, ESlateDrawEffect::None,
		FLinearColor(0.0f, 0.0f, 0.0f, 0.9f * Alpha));
	FLinearColor Colour = LoadingState.Stage == EVormekLoadingStage::Failed ? FailedStatusColour : StatusColour;
	Colour.A = Alpha;
	FSlateDrawElement::MakeText(OutDrawElements, LayerId, AllottedGeometry.ToPaintGeometry(Position, TextSize), Text,
		Font, ESlateDrawEffect::None, Colour);
}
