#include "Hud/VormekQuickBar.h"

#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <memory>

int32 FVormekQuickBarSlots::GetSlot(int32 Bar, int32 Slot) const
{
	if (uint32(Bar) >= uint32(BarCount) || uint32(Slot) >= uint32(SlotsPerBar))
	{
		return 0;
	}
	const size_t Index = size_t(Bar * SlotsPerBar + Slot);
	return Index < SlotValues.size() ? SlotValues[Index] : 0;
}

void FVormekQuickBarSlots::SetSlot(int32 Bar, int32 Slot, int32 Value)
{
	if (uint32(Bar) >= uint32(BarCount) || uint32(Slot) >= uint32(SlotsPerBar))
	{
		return;
	}
	SlotValues.resize(SlotCount, 0);
	SlotValues[size_t(Bar * SlotsPerBar + Slot)] = std::max(Value, 0);
}

std::string FVormekQuickBarSlots::ToJson() const
{
	FJsonValueArray Slots;
	Slots.reserve(SlotCount);
	for (int32 Index = 0; Index < SlotCount; ++Index)
	{
		const int32 Value = size_t(Index) < SlotValues.size() ? SlotValues[size_t(Index)] : 0;
		Slots.push_back(std::make_shared<FJsonValueNumber>(double(Value)));
	}
	FJsonObject Root;
	Root.SetArrayField("slots", std::move(Slots));
	return FJsonSerializer::SerializePretty(Root);
}

bool FVormekQuickBarSlots::FromJson(const std::string& Text)
{
	std::shared_ptr<FJsonObject> Root;
	const FJsonValueArray* Slots = nullptr;
	if (!FJsonSerializer::Deserialize(Text, Root) || !Root || !Root->TryGetArrayField("slots", Slots) || !Slots)
	{
		return false;
	}
	SlotValues.resize(SlotCount, 0);
	const size_t Count = std::min(Slots->size(), size_t(SlotCount));
	for (size_t Index = 0; Index < Count; ++Index)
	{
		double Number = 0.0;
		const std::shared_ptr<FJsonValue>& Value = (*Slots)[Index];
		if (!Value || !Value->TryGetNumber(Number) || !std::isfinite(Number))
		{
			Number = 0.0;
		}
		const double Whole = std::trunc(Number);
		SlotValues[Index] = Whole < 0.0 || Whole > 2147483647.0 ? 0 : int32(Whole);
	}
	return true;
}
