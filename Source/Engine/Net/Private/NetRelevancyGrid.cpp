#include "Net/NetRelevancyGrid.h"

#include <algorithm>
#include <cmath>

void FNetRelevancyGrid::Reset()
{
	Keys.clear();
	Entries.clear();
	Wide.clear();
	Pending.clear();
	std::fill(std::begin(LayerReach), std::end(LayerReach), 0.0);
}

void FNetRelevancyGrid::Add(uint32 Slot, const FVector& Location, double CullDistanceSquared)
{
	// Not below a cull distance of zero or NaN, nor from a place that is NaN: never relevant.
	if (!(CullDistanceSquared > 0.0) || std::isnan(Location.X) || std::isnan(Location.Y) || std::isnan(Location.Z))
	{
		return;
	}
	FEntry Entry{Location, CullDistanceSquared, Slot};
	const double Reach = std::sqrt(CullDistanceSquared);
	if (Location.ContainsNaN() || !std::isfinite(Reach))
	{
		Wide.push_back(Entry);
		return;
	}
	uint32 Layer = 0;
	while (Layer < LayerCount && Reach > 4.0 * CellSize(Layer))
	{
		++Layer;
	}
	if (Layer == LayerCount)
	{
		Wide.push_back(Entry);
		return;
	}
	const double Size = CellSize(Layer);
	const double CellX = std::floor(Location.X / Size);
	const double CellY = std::floor(Location.Y / Size);
	if (std::abs(CellX) >= CellLimit || std::abs(CellY) >= CellLimit)
	{
		Wide.push_back(Entry);
		return;
	}
	LayerReach[Layer] = std::max(LayerReach[Layer], Reach);
	Pending.push_back(FPending{MakeKey(Layer, int64(CellX), int64(CellY)), Entry});
}

void FNetRelevancyGrid::Build()
{
	std::sort(Pending.begin(), Pending.end(),
		[](const FPending& A, const FPending& B)
		{ return A.Key < B.Key || (A.Key == B.Key && A.Entry.Slot < B.Entry.Slot); });
	Keys.resize(Pending.size());
	Entries.resize(Pending.size());
	for (size_t Index = 0; Index < Pending.size(); ++Index)
	{
		Keys[Index] = Pending[Index].Key;
		Entries[Index] = Pending[Index].Entry;
	}
	Pending.clear();
}

void FNetRelevancyGrid::CellRange(uint32 Layer, double Coordinate, int64& OutMin, int64& OutMax) const
{
	// A little wider than the reach, so that rounding at a cell's edge loses no actor.
	const double Size = CellSize(Layer);
	const double Low = std::floor((Coordinate - LayerReach[Layer]) / Size - 1e-3);
	const double High = std::floor((Coordinate + LayerReach[Layer]) / Size + 1e-3);
	OutMin = int64(std::clamp(Low, -CellLimit, CellLimit));
	OutMax = int64(std::clamp(High, -CellLimit, CellLimit));
}

size_t FNetRelevancyGrid::LowerBound(uint64 Key) const
{
	return size_t(std::lower_bound(Keys.begin(), Keys.end(), Key) - Keys.begin());
}
