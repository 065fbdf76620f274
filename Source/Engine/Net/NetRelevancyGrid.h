#pragma once

#include "Core/CoreMinimal.h"

#include <vector>

// Where a server's actors are, for relevancy by distance: so that a connection looks only at the
// actors near its view instead of at every actor. Rebuilt each replication pass from where the
// actors are then.
//
// Actors sit on a grid over the ground plane, in one of several layers by how far they are seen:
// a layer's cells are at least a quarter of its actors' cull distance, so a view searches a few
// cells of each layer. Actors seen from everywhere (or placed where no cell can hold them) are
// looked at for every view.
class FNetRelevancyGrid
{
public:
	void Reset();
	// An actor relevant to views closer than the square root of CullDistanceSquared.
	void Add(uint32 Slot, const FVector& Location, double CullDistanceSquared);
	// Sorts what was added; call once after the last Add and before any query.
	void Build();

	// Calls Visit(Slot) for each actor whose distance to View is below its cull distance (the same
	// test a full scan makes), in no particular order.
	template <typename FVisit>
	void ForEachRelevant(const FVector& View, FVisit&& Visit) const
	{
		for (const FEntry& Entry : Wide)
		{
			if (FVector::DistSquared(Entry.Location, View) < Entry.CullDistanceSquared)
			{
				Visit(Entry.Slot);
			}
		}
		if (View.ContainsNaN())
		{
			// No finite place is within a finite distance of it; the wide ones were tested above.
			return;
		}
		for (uint32 Layer = 0; Layer < LayerCount; ++Layer)
		{
			if (LayerReach[Layer] <= 0.0)
			{
				continue;
			}
			int64 MinX, MaxX, MinY, MaxY;
			CellRange(Layer, View.X, MinX, MaxX);
			CellRange(Layer, View.Y, MinY, MaxY);
			for (int64 CellX = MinX; CellX <= MaxX; ++CellX)
			{
				const uint64 First = MakeKey(Layer, CellX, MinY);
				const uint64 Last = MakeKey(Layer, CellX, MaxY);
				for (size_t Index = LowerBound(First); Index < Keys.size() && Keys[Index] <= Last; ++Index)
				{
					const FEntry& Entry = Entries[Index];
					if (FVector::DistSquared(Entry.Location, View) < Entry.CullDistanceSquared)
					{
						Visit(Entry.Slot);
					}
				}
			}
		}
	}

	size_t Num() const { return Entries.size() + Wide.size(); }

private:
	struct FEntry
	{
		FVector Location;
		double CullDistanceSquared = 0.0;
		uint32 Slot = 0;
	};
	static constexpr uint32 LayerCount = 24;
	static constexpr double SmallestCell = 256.0;
	// Cell coordinates are kept within +-2^27.
	static constexpr double CellLimit = double(1 << 27);

	static double CellSize(uint32 Layer) { return SmallestCell * double(uint64(1) << Layer); }
	static uint64 MakeKey(uint32 Layer, int64 CellX, int64 CellY)
	{
		const uint64 BiasedX = uint64(CellX + (int64(1) << 28)) & 0x1FFFFFFFull;
		const uint64 BiasedY = uint64(CellY + (int64(1) << 28)) & 0x1FFFFFFFull;
		return (uint64(Layer) << 58) | (BiasedX << 29) | BiasedY;
	}
	void CellRange(uint32 Layer, double Coordinate, int64& OutMin, int64& OutMax) const;
	size_t LowerBound(uint64 Key) const;

	// Layer of each added actor's cell, sorted by key, with the entries in the same order.
	std::vector<uint64> Keys;
	std::vector<FEntry> Entries;
	std::vector<FEntry> Wide;
	// How far the farthest-seeing actor of each layer is seen (0 for an empty layer).
	double LayerReach[LayerCount] = {};

	struct FPending
	{
		uint64 Key = 0;
		FEntry Entry;
	};
	std::vector<FPending> Pending;

	// Rebuilt every pass from actors that mostly stay in their cells: the cell of a slot's last
	// place is kept, and the last order is where the sort starts from.
	struct FSlotCell
	{
		double X = 0.0;
		double Y = 0.0;
		double CullDistanceSquared = 0.0;
		double Reach = 0.0;
		uint64 Key = 0;
		uint32 Layer = 0;
		bool bValid = false;
	};
	std::vector<FSlotCell> CellOfSlot;
	std::vector<uint32> LastOrder;
	std::vector<uint32> PendingOfSlot;
	std::vector<uint8> Taken;
	std::vector<FPending> Ordered;
};
