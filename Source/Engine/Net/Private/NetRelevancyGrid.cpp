/*
 * Sorts entries by layer and cell into flat arrays, so that the entries of a cell lie side by side
 * and are found by key. A round runs Reset, then Add for each entry, then Build, which orders what
 * Add gathered and calls BuildIndex. BuildGroups comes after Build, because it walks the sorted
 * entries, and EntryGroup must hold a group for each of them by then. Entries that fit no cell go
 * to Wide instead. CellOfSlot and LastOrder outlive Reset, which keeps a round cheap when few
 * slots moved.
 */
#include "Net/NetRelevancyGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// LayerIndex has to be cleared here: BuildIndex rewrites only the layers that have keys, so an old
// dense index would otherwise point into a table that is gone.
void FNetRelevancyGrid::Reset()
{
	Keys.clear();
	Entries.clear();
	EntrySlots.clear();
	Wide.clear();
	NumGroups = 0;
	Pending.clear();
	std::fill(std::begin(LayerReach), std::end(LayerReach), 0.0);
	std::fill(std::begin(LayerIndex), std::end(LayerIndex), FLayerIndex());
}

void FNetRelevancyGrid::Add(uint32 Slot, const FVector& Location, double CullDistanceSquared)
{
	// Not below a cull distance of zero or NaN, nor from a place that is NaN: never relevant.
	if (!(CullDistanceSquared > 0.0) || std::isnan(Location.X) || std::isnan(Location.Y) || std::isnan(Location.Z))
	{
		return;
	}
	FEntry Entry{Location, CullDistanceSquared, Slot};
	if (Slot < CellOfSlot.size())
	{
		const FSlotCell& Cell = CellOfSlot[Slot];
		// The key comes from X, Y and the layer alone, so a change of Z keeps the cached cell,
		// while the new Entry still carries the new Z.
		if (Cell.bValid && Cell.X == Location.X && Cell.Y == Location.Y &&
			Cell.CullDistanceSquared == CullDistanceSquared)
		{
			// Reset zeroed the reach, so the cached path must raise it again just as the full path
			// does.
			LayerReach[Cell.Layer] = std::max(LayerReach[Cell.Layer], Cell.Reach);
			Pending.push_back(FPending{Cell.Key, Entry});
			return;
		}
	}
	const double Reach = std::sqrt(CullDistanceSquared);
	if (Location.ContainsNaN() || !std::isfinite(Reach))
	{
		Wide.push_back(Entry);
		return;
	}
	uint32 Layer = 0;
	// Takes the first layer whose cells are large enough that the reach spans at most
	// CellsPerReach of them.
	while (Layer < LayerCount && Reach > CellsPerReach * CellSize(Layer))
	{
		++Layer;
	}
	if (Layer == LayerCount)
	{
		Wide.push_back(Entry);
		return;
	}
	const double Size = CellSize(Layer);
	// Rounding down keeps cells equal in size across zero: with a size of 100, -50 falls in cell
	// -1 and 50 in cell 0.
	const double CellX = std::floor(Location.X / Size);
	const double CellY = std::floor(Location.Y / Size);
	if (std::abs(CellX) >= CellLimit || std::abs(CellY) >= CellLimit)
	{
		Wide.push_back(Entry);
		return;
	}
	LayerReach[Layer] = std::max(LayerReach[Layer], Reach);
	const uint64 Key = MakeKey(Layer, int64(CellX), int64(CellY));
	Pending.push_back(FPending{Key, Entry});
	if (CellOfSlot.size() <= Slot)
	{
		CellOfSlot.resize(size_t(Slot) + 1);
	}
	CellOfSlot[Slot] = FSlotCell{Location.X, Location.Y, CullDistanceSquared, Reach, Key, Layer, true};
}

void FNetRelevancyGrid::Build()
{
	const auto Less = [](const FPending& A, const FPending& B)
	{
		return A.Key < B.Key || (A.Key == B.Key && A.Entry.Slot < B.Entry.Slot);
	};
	// The last build's order first, then the newcomers: nearly sorted when few changed cells.
	constexpr uint32 None = ~0u;
	uint32 MaxSlot = 0;
	for (const FPending& Item : Pending)
	{
		MaxSlot = std::max(MaxSlot, Item.Entry.Slot);
	}
	PendingOfSlot.assign(Pending.empty() ? 0 : size_t(MaxSlot) + 1, None);
	for (size_t Index = 0; Index < Pending.size(); ++Index)
	{
		// If a slot was added twice, the later entry wins here and the earlier one is picked up by
		// the second pass below.
		PendingOfSlot[Pending[Index].Entry.Slot] = uint32(Index);
	}
	Taken.assign(Pending.size(), 0);
	Ordered.clear();
	for (const uint32 Slot : LastOrder)
	{
		const uint32 Index = Slot < PendingOfSlot.size() ? PendingOfSlot[Slot] : None;
		// LastOrder can name a slot that was not added this round, or name one twice; neither may
		// put an entry in Ordered a second time.
		if (Index != None && !Taken[Index])
		{
			Taken[Index] = 1;
			Ordered.push_back(Pending[Index]);
		}
	}
	for (size_t Index = 0; Index < Pending.size(); ++Index)
	{
		if (!Taken[Index])
		{
			Ordered.push_back(Pending[Index]);
		}
	}
	// An insertion sort while it stays cheap; a full sort when too much moved.
	const size_t Budget = 8 * Ordered.size() + 64;
	size_t Moves = 0;
	bool bSorted = true;
	for (size_t Index = 1; Index < Ordered.size() && bSorted; ++Index)
	{
		if (!Less(Ordered[Index], Ordered[Index - 1]))
		{
			continue;
		}
		const FPending Item = Ordered[Index];
		size_t Place = Index;
		while (Place > 0 && Less(Item, Ordered[Place - 1]))
		{
			Ordered[Place] = Ordered[Place - 1];
			--Place;
			if (++Moves > Budget)
			{
				// Item is still written to Place after this break, so Ordered loses no entry
				// before the full sort.
				bSorted = false;
				break;
			}
		}
		Ordered[Place] = Item;
	}
	if (!bSorted)
	{
		std::sort(Ordered.begin(), Ordered.end(), Less);
	}
	Keys.resize(Ordered.size());
	Entries.resize(Ordered.size());
	EntrySlots.resize(Ordered.size());
	LastOrder.resize(Ordered.size());
	for (size_t Index = 0; Index < Ordered.size(); ++Index)
	{
		Keys[Index] = Ordered[Index].Key;
		Entries[Index] = Ordered[Index].Entry;
		EntrySlots[Index] = Ordered[Index].Entry.Slot;
		LastOrder[Index] = Ordered[Index].Entry.Slot;
	}
	Pending.clear();
	NumGroups = 0;
	BuildIndex();
}

// A counting sort of the entries by group, stable, so key order survives inside each group. With
// Count 2 and entry groups 1, 0, 1, GroupStart becomes 0, 1 and GroupEntries 1, 0, 2. Groups past
// the last one are folded into it.
void FNetRelevancyGrid::BuildGroups(uint32 Count)
{
	Count = std::min(Count, MaxGroups);
	NumGroups = Count;
	if (Count == 0)
	{
		return;
	}
	GroupStart.assign(Count, 0);
	for (uint32& Group : WideGroup)
	{
		Group = std::min(Group, Count - 1);
	}
	// How many of each group come before each entry: the counts are copied whole (MaxGroups of
	// them, the rest overwritten by the next entry's).
	uint32 Counts[MaxGroups] = {};
	// One row of Count numbers per entry plus a final row of totals; the extra MaxGroups give the
	// last full-width copy room to spill. Subtracting two rows gives the number of each group
	// between two entries.
	GroupPrefix.resize((Entries.size() + 1) * Count + MaxGroups);
	for (size_t Entry = 0; Entry < Entries.size(); ++Entry)
	{
		std::memcpy(GroupPrefix.data() + Entry * Count, Counts, sizeof(Counts));
		++Counts[std::min(EntryGroup[Entry], Count - 1)];
	}
	std::memcpy(GroupPrefix.data() + Entries.size() * Count, Counts, sizeof(Counts));
	size_t Start = 0;
	for (uint32 Group = 0; Group < Count; ++Group)
	{
		GroupStart[Group] = Start;
		Start += Counts[Group];
	}
	GroupSlots.resize(Entries.size());
	GroupEntries.resize(Entries.size());
	std::vector<size_t>& Next = GroupNext;
	Next.assign(GroupStart.begin(), GroupStart.end());
	for (size_t Entry = 0; Entry < Entries.size(); ++Entry)
	{
		const size_t At = Next[std::min(EntryGroup[Entry], Count - 1)]++;
		GroupSlots[At] = EntrySlots[Entry];
		GroupEntries[At] = uint32(Entry);
	}
}

// Needs Keys sorted: the layer sits in the top bits, so each layer is one unbroken run, handled by
// one turn of the outer loop.
void FNetRelevancyGrid::BuildIndex()
{
	CellStart.clear();
	const auto CellOf = [](uint64 Key, int64& OutX, int64& OutY)
	{
		// Cells are stored with 2^28 added, so that negative ones stay positive in 29 bits and
		// sort before the others.
		OutX = int64((Key >> 29) & 0x1FFFFFFFull) - (int64(1) << 28);
		OutY = int64(Key & 0x1FFFFFFFull) - (int64(1) << 28);
	};
	size_t Begin = 0;
	while (Begin < Keys.size())
	{
		const uint32 Layer = uint32(Keys[Begin] >> 58);
		size_t End = Begin;
		int64 MinX = 0, MaxX = 0, MinY = 0, MaxY = 0;
		for (; End < Keys.size() && uint32(Keys[End] >> 58) == Layer; ++End)
		{
			int64 X, Y;
			CellOf(Keys[End], X, Y);
			MinX = End == Begin ? X : std::min(MinX, X);
			MaxX = End == Begin ? X : std::max(MaxX, X);
			MinY = End == Begin ? Y : std::min(MinY, Y);
			MaxY = End == Begin ? Y : std::max(MaxY, Y);
		}
		FLayerIndex& Index = LayerIndex[Layer];
		Index = FLayerIndex();
		const uint64 Width = uint64(MaxX - MinX) + 1;
		const uint64 Height = uint64(MaxY - MinY) + 1;
		// A table only where it stays near the size of the layer's entries.
		if (Width <= (uint64(1) << 20) && Height <= (uint64(1) << 20) && Width * Height <= 4 * (End - Begin) + 4096)
		{
			Index.bDense = true;
			Index.MinX = MinX;
			Index.MinY = MinY;
			Index.Width = int64(Width);
			Index.Height = int64(Height);
			Index.Offset = CellStart.size();
			const size_t Cells = size_t(Width * Height);
			// One slot more than there are cells, so that the end of the last cell can be read as
			// the start of the next, like that of the others.
			CellStart.resize(Index.Offset + Cells + 1, End);
			// Entries come in key order, which is column by column and upwards in each: a cell
			// starts at the first entry of a cell not below it.
			size_t* Starts = CellStart.data() + Index.Offset;
			size_t Cell = 0;
			for (size_t Entry = Begin; Entry < End; ++Entry)
			{
				int64 X, Y;
				CellOf(Keys[Entry], X, Y);
				const size_t Own = size_t((X - MinX) * int64(Height) + (Y - MinY));
				// Further entries of the same cell are skipped. For a 2 by 2 table with entries in
				// cells 1, 1 and 2, the starts become 0, 0, 2, 3, 3: cell 1 holds entries 0 and 1,
				// and cells 0 and 3 are empty.
				if (Own >= Cell)
				{
					std::fill(Starts + Cell, Starts + Own + 1, Entry);
					Cell = Own + 1;
				}
			}
			std::fill(Starts + Cell, Starts + Cells + 1, End);
		}
		Begin = End;
	}
}

// Gives Keys.size() when every key is smaller.
size_t FNetRelevancyGrid::LowerBound(uint64 Key) const
{
	return size_t(std::lower_bound(Keys.begin(), Keys.end(), Key) - Keys.begin());
}
