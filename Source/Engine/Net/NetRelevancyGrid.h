#pragma once

#include "Core/CoreMinimal.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Where a server's actors are, for relevancy by distance: so that a connection looks only at the
// actors near its view instead of at every actor. Rebuilt each replication pass from where the
// actors are then.
//
// Actors sit on a grid over the ground plane, in one of several layers by how far they are seen:
// a layer's cells are a small fraction of its actors' cull distance, and a view searches the cells
// of each layer that the circle of that distance touches. Actors seen from everywhere (or placed where no cell can hold them) are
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
		ForEachColumn(View,
			[&](size_t First, size_t Last)
			{
				for (size_t Entry = First; Entry < Last; ++Entry)
				{
					if (FVector::DistSquared(Entries[Entry].Location, View) < Entries[Entry].CullDistanceSquared)
					{
						Visit(EntrySlots[Entry]);
					}
				}
			});
	}

	// Splits what was built into Count groups by GroupOf(Slot) (below Count), so that a query can
	// look at a few groups only (at most MaxGroups). Call after Build, which forgets the groups.
	template <typename FGroupOf>
	void Group(uint32 Count, FGroupOf&& GroupOf)
	{
		EntryGroup.resize(Entries.size());
		for (size_t Entry = 0; Entry < Entries.size(); ++Entry)
		{
			EntryGroup[Entry] = uint32(GroupOf(EntrySlots[Entry]));
		}
		WideGroup.resize(Wide.size());
		for (size_t Entry = 0; Entry < Wide.size(); ++Entry)
		{
			WideGroup[Entry] = uint32(GroupOf(Wide[Entry].Slot));
		}
		BuildGroups(Count);
	}
	// ForEachRelevant over the actors of groups First and Second only (one group when they are
	// the same).
	template <typename FWanted, typename FVisit>
	void ForEachRelevantIn(uint32 First, uint32 Second, const FVector& View, FWanted&& Wanted, FVisit&& Visit) const
	{
		if (NumGroups == 0)
		{
			return;
		}
		uint32 Sets[2];
		uint32 NumSets = 0;
		for (const uint32 Set : {First, Second})
		{
			if (Set < NumGroups && (NumSets == 0 || Sets[0] != Set))
			{
				Sets[NumSets++] = Set;
			}
		}
		for (size_t Entry = 0; Entry < Wide.size(); ++Entry)
		{
			const uint32 Group = WideGroup[Entry];
			const FEntry& Item = Wide[Entry];
			if ((Group == First || Group == Second) && Wanted(Item.Slot) &&
				FVector::DistSquared(Item.Location, View) < Item.CullDistanceSquared)
			{
				Visit(Item.Slot);
			}
		}
		if (NumSets == 0)
		{
			return;
		}
		ForEachColumn(View,
			[&](size_t ColumnFirst, size_t ColumnLast)
			{
				// How many of each group come before the range's ends: the group's part of it.
				const uint32* Before = GroupPrefix.data() + ColumnFirst * NumGroups;
				const uint32* Through = GroupPrefix.data() + ColumnLast * NumGroups;
				for (uint32 Set = 0; Set < NumSets; ++Set)
				{
					const uint32 Group = Sets[Set];
					const size_t Base = GroupStart[Group];
					const size_t Last = Base + Through[Group];
					for (size_t At = Base + Before[Group]; At < Last; ++At)
					{
						const uint32 Slot = GroupSlots[At];
						if (Wanted(Slot))
						{
							const FEntry& Item = Entries[GroupEntries[At]];
							if (FVector::DistSquared(Item.Location, View) < Item.CullDistanceSquared)
							{
								Visit(Slot);
							}
						}
					}
				}
			});
	}

	size_t Num() const { return Entries.size() + Wide.size(); }
	static constexpr uint32 MaxGroups = 8;

private:
	struct FEntry
	{
		FVector Location;
		double CullDistanceSquared = 0.0;
		uint32 Slot = 0;
	};
	static constexpr uint32 LayerCount = 24;
	static constexpr double SmallestCell = 256.0;
	// A layer's cells are no smaller than its actors' reach over this: a view looks at the cells
	// within about CellsPerReach of it, those that the circle of the reach touches.
	static constexpr double CellsPerReach = 16.0;
	// Cell coordinates are kept within +-2^27.
	static constexpr double CellLimit = double(1 << 27);

	static double CellSize(uint32 Layer) { return SmallestCell * double(uint64(1) << Layer); }
	// Where a layer's cells start in Entries: a table over the box of its occupied cells when that
	// is small enough, else a search of the keys.
	struct FLayerIndex
	{
		bool bDense = false;
		int64 MinX = 0;
		int64 MinY = 0;
		int64 Width = 0;
		int64 Height = 0;
		size_t Offset = 0;
	};
	static uint64 MakeKey(uint32 Layer, int64 CellX, int64 CellY)
	{
		const uint64 BiasedX = uint64(CellX + (int64(1) << 28)) & 0x1FFFFFFFull;
		const uint64 BiasedY = uint64(CellY + (int64(1) << 28)) & 0x1FFFFFFFull;
		return (uint64(Layer) << 58) | (BiasedX << 29) | BiasedY;
	}
	// The cells of a layer along one axis within Reach of Coordinate, a little wider so that
	// rounding at a cell's edge loses no actor.
	static void CellRange(uint32 Layer, double Coordinate, double Reach, int64& OutMin, int64& OutMax)
	{
		// Cell sizes are powers of two: multiplying by the inverse is the exact division.
		const double Inverse = 1.0 / CellSize(Layer);
		OutMin = FloorWithin((Coordinate - Reach) * Inverse - 1e-3);
		OutMax = FloorWithin((Coordinate + Reach) * Inverse + 1e-3);
	}
	// floor(Value) clamped to the cell limits.
	static int64 FloorWithin(double Value)
	{
		const double Clamped = Value < -CellLimit ? -CellLimit : (Value > CellLimit ? CellLimit : Value);
		const int64 Whole = int64(Clamped);
		return double(Whole) > Clamped ? Whole - 1 : Whole;
	}
	// Calls Column(First, Last) with the entries of each column's cells that the circles of the
	// layers' reaches around View touch.
	template <typename FColumn>
	void ForEachColumn(const FVector& View, FColumn&& Column) const
	{
		if (View.ContainsNaN())
		{
			// No finite place is within a finite distance of it.
			return;
		}
		for (uint32 Layer = 0; Layer < LayerCount; ++Layer)
		{
			if (LayerReach[Layer] <= 0.0)
			{
				continue;
			}
			const double Size = CellSize(Layer);
			const double Reach = LayerReach[Layer];
			const FLayerIndex& Index = LayerIndex[Layer];
			int64 MinX, MaxX;
			CellRange(Layer, View.X, Reach, MinX, MaxX);
			for (int64 CellX = MinX; CellX <= MaxX; ++CellX)
			{
				// Only the cells of this column that the circle of the reach touches, with a
				// little to spare so that rounding at a cell's edge loses no actor.
				const double Near =
					std::max({0.0, double(CellX) * Size - View.X, View.X - double(CellX + 1) * Size}) - Size * 1e-3;
				if (Near >= Reach)
				{
					continue;
				}
				const double Half = Near > 0.0 ? std::sqrt(Reach * Reach - Near * Near) : Reach;
				int64 MinY, MaxY;
				CellRange(Layer, View.Y, Half, MinY, MaxY);
				size_t First, Last;
				ColumnRange(Layer, Index, CellX, MinY, MaxY, First, Last);
				if (First < Last)
				{
					Column(First, Last);
				}
			}
		}
	}
	size_t LowerBound(uint64 Key) const;
	// The entries of cells MinY..MaxY of column CellX: [OutFirst, OutLast).
	void ColumnRange(uint32 Layer, const FLayerIndex& Index, int64 CellX, int64 MinY, int64 MaxY, size_t& OutFirst,
		size_t& OutLast) const
	{
		if (Index.bDense)
		{
			const int64 Column = CellX - Index.MinX;
			const int64 Low = std::max(MinY - Index.MinY, int64(0));
			const int64 High = std::min(MaxY - Index.MinY, Index.Height - 1);
			if (Column < 0 || Column >= Index.Width || Low > High)
			{
				OutFirst = OutLast = 0;
				return;
			}
			const size_t Base = Index.Offset + size_t(Column * Index.Height);
			OutFirst = CellStart[Base + size_t(Low)];
			OutLast = CellStart[Base + size_t(High) + 1];
			return;
		}
		OutFirst = LowerBound(MakeKey(Layer, CellX, MinY));
		OutLast = LowerBound(MakeKey(Layer, CellX, MaxY) + 1);
	}
	void BuildIndex();

	// Layer of each added actor's cell, sorted by key, with the entries in the same order.
	std::vector<uint64> Keys;
	std::vector<FEntry> Entries;
	// The slots of Entries again, side by side: most entries that a search meets are not wanted.
	std::vector<uint32> EntrySlots;
	std::vector<FEntry> Wide;
	// Groups: the group of each entry and each wide one; the entries of each group side by side
	// (in the order of all), from GroupStart; and how many of each group come before each place
	// of all (NumGroups counts a place).
	uint32 NumGroups = 0;
	std::vector<uint32> EntryGroup;
	std::vector<uint32> WideGroup;
	std::vector<size_t> GroupStart;
	std::vector<uint32> GroupPrefix;
	std::vector<size_t> GroupNext;
	std::vector<uint32> GroupSlots;
	std::vector<uint32> GroupEntries;
	void BuildGroups(uint32 Count);
	// How far the farthest-seeing actor of each layer is seen (0 for an empty layer).
	double LayerReach[LayerCount] = {};
	FLayerIndex LayerIndex[LayerCount];
	std::vector<size_t> CellStart;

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
