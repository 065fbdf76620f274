#pragma once

// The loading screen of the process: it owns the one loading state, lays its widget over the game
// viewport while an entry runs and moves the stages on by itself, once per frame, by watching the
// connection, the zone's ground and the player's character. Clients and standalone play only.

#include "Entry/VormekLoadingState.h"

#include "Core/Ticker.h"
#include "GameFramework/GameInstance.h"
#include "Slate/SlateTypes.h"

#include <memory>
#include <string>

class SVormekLoadingScreen;
class UTexture2D;
struct FVormekCharacterSummary;
class FGeometry;
class FSlateWindowElementList;

class UVormekLoadingScreenSubsystem : public UGameInstanceSubsystem
{
	DECLARE_CLASS(UVormekLoadingScreenSubsystem, UGameInstanceSubsystem)

public:
	// Every process but a dedicated server.
	bool ShouldCreateSubsystem(UObject* Outer) const override;
	void Initialize() override;
	void Deinitialize() override;

	// The loading screen of the context object's game instance; null without a world or instance.
	static UVormekLoadingScreenSubsystem* Get(const UObject* WorldContextObject);

	// The player entered the game from character select.
	void BeginLoadingForCharacter(const FVormekCharacterSummary& Summary);
	// A portal sends the character to another zone server.
	void BeginLoadingForZone(const std::string& CharacterName, int32 ZoneId, int64 CharacterId);
	// The join ticket arrived (or none is needed).
	void AdvanceToConnect();
	// Ignored outside an entry.
	void FailLoading(const std::string& Message);

	bool TickLoadingScreen();
	// Draws the screen into the widget's geometry.
	void PaintLoadingScreen(
		const FGeometry& AllottedGeometry, FSlateWindowElementList& OutDrawElements, int32 LayerId) const;

	const FVormekLoadingState& GetLoadingState() const { return LoadingState; }
	FVormekLoadingState& GetMutableLoadingState() { return LoadingState; }
	bool IsWidgetShown() const { return Widget != nullptr; }
	const std::shared_ptr<SVormekLoadingScreen>& GetWidget() const { return Widget; }
	int32 GetLoadedArtIndex() const { return LoadedArtIndex; }
	// How many pictures were read from disk (tried), for the once-per-process rule.
	int32 GetArtReadCount() const { return ArtReadCount; }

	static std::string GetLoadingArtPath(const std::string& FileName);

private:
	void BeginLoading(const std::string& CharacterName, const std::string& ZoneName, int32 ZoneId, int64 CharacterId);
	bool CanBegin() const;
	void StepPreview(double Now);
	void WatchEntryProgress(double Now);
	void ShowWidget();
	void RemoveWidget();
	std::shared_ptr<UTexture2D> LoadArtTexture(const std::string& FileName);
	void SetBackgroundArt(int32 Index);
	void EnsureCommonArt();
	static void SetArtBrush(FSlateBrush& Brush, const std::shared_ptr<UTexture2D>& Texture, const FVector2D& Size);
	void DrawDesignBox(FSlateWindowElementList& OutDrawElements, int32 LayerId, const FGeometry& Geometry,
		const FSlateBrush& Brush, float Left, float Top, float Width, float Height, const FLinearColor& Colour) const;

	FVormekLoadingState LoadingState;
	std::shared_ptr<SVormekLoadingScreen> Widget;
	FTSTicker::FDelegateHandle TickerHandle;
	// The brushes hold the textures too; these keep them for the next entry.
	std::shared_ptr<UTexture2D> ArtTexture;
	std::shared_ptr<UTexture2D> LoadingTextTexture;
	std::shared_ptr<UTexture2D> MarkTexture;
	std::shared_ptr<UTexture2D> PointTexture;
	FSlateBrush ArtBrush;
	FSlateBrush LoadingTextBrush;
	FSlateBrush MarkBrush;
	FSlateBrush PointBrush;
	int32 LoadedArtIndex = 0;
	int64 ExpectedCharacterId = 0;
	bool bSawNetworkClient = false;
	bool bPreviewMode = false;
	double PreviewStartedAt = 0.0;
	int32 PreviewSteps = 0;
	int32 ArtReadCount = 0;
};
