#pragma once

#include "Canvas/Canvas.h"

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
