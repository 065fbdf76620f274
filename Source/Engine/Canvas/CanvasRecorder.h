#pragma once

#include "Canvas/Canvas.h"
#include "Core/Math.h"

#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

using FCanvasDrawRecord = std::variant<FCanvasTileItem, FCanvasTextItem, FCanvasLineItem, FCanvasBoxItem>;

// A canvas back end that keeps every item it is given, in draw order, for layout tests:
//
//     FCanvasRecorder Recorder;
//     UCanvas Canvas;
//     Canvas.Init(1440, 900, &Recorder);
//     Hud.Draw(Canvas);
//     const FCanvasTextItem* Title = Recorder.Get<FCanvasTextItem>(3);
class FCanvasRecorder final : public ICanvasBackEnd
{
public:
	const std::vector<FCanvasDrawRecord>& GetItems() const { return Items; }
	int32 Num() const { return static_cast<int32>(Items.size()); }
	// Item Index when it is of that kind, else null.
	template <typename T>
	const T* Get(int32 Index) const
	{
		return Index >= 0 && Index < Num() ? std::get_if<T>(&Items[static_cast<size_t>(Index)]) : nullptr;
	}
	void Reset() { Items.clear(); }

	void DrawTile(const FCanvasTileItem& Item) override { Items.emplace_back(Item); }
	void DrawText(const FCanvasTextItem& Item) override { Items.emplace_back(Item); }
	void DrawLine(const FCanvasLineItem& Item) override { Items.emplace_back(Item); }
	void DrawBox(const FCanvasBoxItem& Item) override { Items.emplace_back(Item); }

private:
	std::vector<FCanvasDrawRecord> Items;
};

// A frame's canvas items kept until the next frame, so that a back end redraws a frame only when
// its items or its size changed: an idle screen then costs its game logic, not its pixels.
class FCanvasFrameCache
{
public:
	// The back end to start the frame's canvas with.
	ICanvasBackEnd* BeginFrame(int32 Width, int32 Height)
	{
		Recorder.Reset();
		Size = FIntPoint(Width, Height);
		return &Recorder;
	}
	// True when the frame differs from the last one (or the cache was invalidated); it then
	// becomes the last frame, which Replay draws.
	bool EndFrame()
	{
		if (bValid && Size == LastSize && Recorder.GetItems() == Last.GetItems())
		{
			return false;
		}
		std::swap(Recorder, Last);
		LastSize = Size;
		bValid = true;
		return true;
	}
	// Draws the last frame's items into a back end, in their order.
	void Replay(ICanvasBackEnd& BackEnd) const
	{
		for (const FCanvasDrawRecord& Record : Last.GetItems())
		{
			std::visit(
				[&BackEnd](const auto& Item)
				{
					using T = std::decay_t<decltype(Item)>;
					if constexpr (std::is_same_v<T, FCanvasTileItem>)
					{
						BackEnd.DrawTile(Item);
					}
					else if constexpr (std::is_same_v<T, FCanvasTextItem>)
					{
						BackEnd.DrawText(Item);
					}
					else if constexpr (std::is_same_v<T, FCanvasLineItem>)
					{
						BackEnd.DrawLine(Item);
					}
					else
					{
						BackEnd.DrawBox(Item);
					}
				},
				Record);
		}
	}
	// The last frame's size.
	FIntPoint GetSize() const { return LastSize; }
	// The next frame counts as changed whatever it holds.
	void Invalidate() { bValid = false; }

private:
	FCanvasRecorder Recorder;
	FCanvasRecorder Last;
	FIntPoint Size;
	FIntPoint LastSize;
	bool bValid = false;
};
