#pragma once

// The quick bar's slot store: five bars of ten slots, kept per character in "QuickBar_%lld.json".

#include "Core/CoreTypes.h"

#include <string>
#include <vector>

// A slot value is 0 (empty), an item id (1..999,999) or 1,000,000 + a skill id; never negative.
struct FVormekQuickBarSlots
{
	static constexpr int32 BarCount = 5;
	static constexpr int32 SlotsPerBar = 10;
	static constexpr int32 SlotCount = BarCount * SlotsPerBar;
	static constexpr int32 SkillBase = 1000000;

	// Empty (nothing loaded, or the file was missing or refused) or exactly 50 long, index
	// Bar * 10 + Slot.
	std::vector<int32> SlotValues;

	// 0 outside bars 0..4 and slots 0..9 (negatives included) and for an entry not stored.
	int32 GetSlot(int32 Bar, int32 Slot) const;
	// Ignores an address outside the bar; otherwise makes the store 50 long and keeps max(Value, 0).
	void SetSlot(int32 Bar, int32 Slot, int32 Value);
	// {"slots": [50 numbers]} in the engine's indented form; missing entries are written as 0.
	std::string ToJson() const;
	// Needs a JSON object with a "slots" array, else false and nothing changes. The store becomes
	// 50 long and takes the first 50 numbers, truncated to int32; negatives and numbers outside
	// int32 read as 0.
	bool FromJson(const std::string& Text);

	bool operator==(const FVormekQuickBarSlots&) const = default;
};
