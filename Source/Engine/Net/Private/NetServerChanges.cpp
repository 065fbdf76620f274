// The server's change detection: which replicated properties of an actor changed since the last
// comparison, and their bytes. A property's bytes are what its Save writes; a value whose memory
// (or text) equals the copy its last bytes were written from is not serialised again, and a value
// that differs is serialised and counts as changed only when its bytes differ.
#include "Net/NetDriver.h"

#include "NetReplicationLayout.h"

#include <algorithm>
#include <cstring>

namespace
{
template <typename TWord>
bool SameWord(const uint8* A, const uint8* B)
{
	TWord X;
	TWord Y;
	std::memcpy(&X, A, sizeof(TWord));
	std::memcpy(&Y, B, sizeof(TWord));
	return X == Y;
}

// Small values compared without the library call.
bool SameMemory(const uint8* A, const uint8* B, size_t Size)
{
	// Compares bits, not numbers: 0.0 and -0.0 differ here. That costs a serialisation at most,
	// since CompareSerialised decides by the bytes written.
	switch (Size)
	{
		case 1:
			return *A == *B;
		case 4:
			return SameWord<uint32>(A, B);
		case 8:
			return SameWord<uint64>(A, B);
		default:
			return std::memcmp(A, B, Size) == 0;
	}
}
} // namespace

// Returns the plan for the actor's list of properties, shared by actors whose lists match in both
// property and target. It lays out the shadow, the copy of raw values that CompareActor checks
// against: validity bytes first, one per block, then the blocks, then the movement states. The map
// holds plans by unique_ptr, so the pointer stays good when other plans are added.
const UGameNetDriver::FComparePlan* UGameNetDriver::FindComparePlan(const FServerActor& Info)
{
	std::vector<uintptr_t> Key;
	Key.reserve(Info.Properties.size() * 2);
	for (const FRepProperty& Property : Info.Properties)
	{
		Key.push_back(reinterpret_cast<uintptr_t>(Property.Property));
		Key.push_back(Property.Target);
	}
	// Taken only in a parallel pass, and held until the plan is finished, so that no other thread
	// finds it half built.
	std::unique_lock<std::mutex> Lock(PlanMutex, std::defer_lock);
	if (bParallelPass)
	{
		Lock.lock();
	}
	std::unique_ptr<FComparePlan>& Found = ComparePlans[Key];
	if (Found)
	{
		return Found.get();
	}
	Found = std::make_unique<FComparePlan>();
	FComparePlan& Plan = *Found;
	Plan.Properties = Info.Properties;
	for (uint32 Index = 0; Index < Info.Properties.size(); ++Index)
	{
		(Info.Properties[Index].Property->ValueKind == ENetValueKind::Plain ? Plan.PlainOrder : Plan.OtherOrder)
			.push_back(Index);
	}
	// Plain values of one object whose members follow one another without a gap share a block.
	const auto Place = [&Info](uint32 Index)
	{
		const FRepProperty& Property = Info.Properties[Index];
		return std::pair<uint32, uint32>(Property.Target, Property.Property->ValueOffset);
	};
	// Sorted by target, then by place in the object, so that neighbouring members meet in the loop
	// below whatever order the class listed them in.
	std::stable_sort(
		Plan.PlainOrder.begin(), Plan.PlainOrder.end(), [&Place](uint32 A, uint32 B) { return Place(A) < Place(B); });
	Plan.ShadowOffsets.assign(Info.Properties.size(), 0);
	uint32 Bytes = 0;
	for (uint32 Order = 0; Order < Plan.PlainOrder.size(); ++Order)
	{
		const uint32 Index = Plan.PlainOrder[Order];
		const FRepProperty& Property = Info.Properties[Index];
		const uint32 Offset = Property.Property->ValueOffset;
		const uint32 Size = Property.Property->ValueSize;
		FShadowBlock* Block = Plan.Blocks.empty() ? nullptr : &Plan.Blocks.back();
		// A gap holds padding or a member that is not in the list, and comparing it would flag
		// differences that are not replicated, so it ends the block. With 4-byte members at 100
		// and 104 and an 8-byte one at 112, the first two share a block and the third starts its
		// own at shadow offset 8.
		if (!Block || Block->Target != Property.Target || Block->SourceOffset + Block->Size != Offset)
		{
			Bytes = (Bytes + 7u) & ~7u;
			Block = &Plan.Blocks.emplace_back();
			Block->SourceOffset = Offset;
			Block->ShadowOffset = Bytes;
			Block->Target = Property.Target;
			Block->First = Order;
		}
		Plan.ShadowOffsets[Index] = Block->ShadowOffset + Block->Size;
		Block->Size += Size;
		++Block->Count;
		Bytes += Size;
	}
	for (const uint32 Index : Plan.OtherOrder)
	{
		// Movement keeps its whole state as a copy. Serialised properties get no room, so their
		// entry in ShadowOffsets must not be used.
		if (Info.Properties[Index].Property->ValueKind == ENetValueKind::Movement)
		{
			Bytes = (Bytes + 7u) & ~7u;
			Plan.ShadowOffsets[Index] = Bytes;
			Bytes += uint32(sizeof(NetReplication::FMovementState));
		}
	}
	// Room for the validity bytes in front, keeping the copies 8-byte aligned.
	const uint32 Front = (uint32(Plan.Blocks.size()) + 7u) & ~7u;
	// Offsets were counted from 0, as the number of blocks was not known yet. In the example
	// above, two blocks need 2 validity bytes, rounded up to 8, and the copies move from 0, 4 and
	// 8 to 8, 12 and 16.
	for (FShadowBlock& Block : Plan.Blocks)
	{
		Block.ShadowOffset += Front;
	}
	for (uint32& Offset : Plan.ShadowOffsets)
	{
		Offset += Front;
	}
	Plan.ShadowBytes = Front + Bytes;
	return &Plan;
}

// The first comparison: takes the copies and bytes of everything and always reports a change. It
// relies on CompareActor having resolved the targets, and leaves Version and ChangedAt alone.
bool UGameNetDriver::CaptureActor(FServerActor& Info, FCompareScratch& C)
{
	const std::vector<UObject*>& ResolvedTargets = C.ResolvedTargets;
	Info.Plan = FindComparePlan(Info);
	const FComparePlan& Plan = *Info.Plan;
	Info.Shadow.assign(Plan.ShadowBytes, 0);
	for (size_t Block = 0; Block < Plan.Blocks.size(); ++Block)
	{
		const FShadowBlock& Place = Plan.Blocks[Block];
		if (const UObject* Target = ResolvedTargets[Place.Target])
		{
			std::memcpy(Info.Shadow.data() + Place.ShadowOffset,
				reinterpret_cast<const uint8*>(Target) + Place.SourceOffset, Place.Size);
			Info.Shadow[Block] = 1;
		}
	}
	// The bytes of every property, in order.
	Info.Offsets.resize(Info.Properties.size() + 1);
	FNetWriter& Writer = C.Writer;
	Writer.Reset();
	FNetArchive Ar(Writer, this);
	for (size_t Index = 0; Index < Info.Properties.size(); ++Index)
	{
		// Noted before the target check, so a missing target gets an empty range. The extra last
		// entry lets a size be read as the next offset minus this one.
		Info.Offsets[Index] = uint32(Writer.Num());
		const FRepProperty& Property = Info.Properties[Index];
		UObject* Target = ResolvedTargets[Property.Target];
		if (!Target)
		{
			continue;
		}
		if (Property.Property->ValueKind == ENetValueKind::Movement)
		{
			NetReplication::FMovementState State;
			NetReplication::ReadMovementState(static_cast<const AActor*>(Target), State);
			std::memcpy(Info.Shadow.data() + Plan.ShadowOffsets[Index], &State, sizeof(State));
			NetReplication::WriteMovementState(Writer, State);
			continue;
		}
		Property.Property->Save(Target, Ar);
	}
	Info.Offsets.back() = uint32(Writer.Num());
	Info.Values = Writer.GetBytes();
	Info.bHasValues = true;
	return true;
}

// Appends the property's present bytes to the scratch writer and compares them with the stored
// ones. Equal bytes are cut off again; others stay there and are recorded by position, for
// CompareActor to merge. A missing target gives 0 bytes, which is a change once and equal from
// then on.
void UGameNetDriver::CompareSerialised(
	FServerActor& Info, uint32 Index, UObject* Target, FNetArchive& Ar, FCompareScratch& C)
{
	FNetWriter& Scratch = C.Writer;
	const uint32 OldStart = Info.Offsets[Index];
	const uint32 OldSize = Info.Offsets[Index + 1] - OldStart;
	const uint32 Start = uint32(Scratch.Num());
	const FRepProperty& Property = Info.Plan->Properties[Index];
	if (Target)
	{
		if (Property.Property->ValueKind == ENetValueKind::Movement)
		{
			// Written from the shadow, so CompareActor must have copied the new state there before
			// the call.
			NetReplication::WriteMovementState(Scratch,
				*reinterpret_cast<const NetReplication::FMovementState*>(
					Info.Shadow.data() + Info.Plan->ShadowOffsets[Index]));
		}
		else
		{
			Property.Property->Save(Target, Ar);
		}
	}
	// A target that is gone writes nothing.
	const uint32 NewSize = uint32(Scratch.Num()) - Start;
	if (NewSize == OldSize &&
		(NewSize == 0 || SameMemory(Scratch.GetBytes().data() + Start, Info.Values.data() + OldStart, NewSize)))
	{
		// Serialised again to the same bytes.
		Scratch.GetMutableBytes().resize(Start);
		return;
	}
	C.ChangedProperties.push_back(FChangedProperty{Index, Start, NewSize});
}

// Returns whether anything changed since the last comparison. Plain values go from cheap to dear:
// whole blocks of memory, then single values, then the bytes. Changes are collected first and
// merged into Values at the end, so the old bytes stay readable until then.
bool UGameNetDriver::CompareActor(FServerActor& Info, FCompareScratch& C)
{
	Info.ComparedInPass = PassCounter;
	FNetWriter& Scratch = C.Writer;
	std::vector<FChangedProperty>& ChangedProperties = C.ChangedProperties;
	std::vector<UObject*>& ResolvedTargets = C.ResolvedTargets;
	std::vector<uint8>& MergedValues = C.MergedValues;
	std::vector<uint32>& NewOffsets = C.NewOffsets;
	// Each target once, not once per property. The first is the actor, whose handle is at hand.
	ResolvedTargets.resize(Info.Targets.size());
	ResolvedTargets[0] = Info.Actor.Get();
	for (size_t Index = 1; Index < Info.Targets.size(); ++Index)
	{
		ResolvedTargets[Index] = Info.Targets[Index].Get();
	}
	if (!Info.bHasValues)
	{
		return CaptureActor(Info, C);
	}
	const FComparePlan& Plan = *Info.Plan;
	Scratch.Reset();
	ChangedProperties.clear();
	FNetArchive Ar(Scratch, this);
	uint8* Shadow = Info.Shadow.data();
	for (size_t BlockIndex = 0; BlockIndex < Plan.Blocks.size(); ++BlockIndex)
	{
		const FShadowBlock& Block = Plan.Blocks[BlockIndex];
		UObject* Target = ResolvedTargets[Block.Target];
		const uint8* Source = reinterpret_cast<const uint8*>(Target);
		const bool bValid = Shadow[BlockIndex] != 0;
		if (Source && bValid && SameMemory(Source + Block.SourceOffset, Shadow + Block.ShadowOffset, Block.Size))
		{
			continue;
		}
		// Which of the block's values changed.
		for (uint32 Order = Block.First; Order < Block.First + Block.Count; ++Order)
		{
			const uint32 Index = Plan.PlainOrder[Order];
			const FLifetimeProperty& Lifetime = *Plan.Properties[Index].Property;
			const uint32 Size = Lifetime.ValueSize;
			if (Source)
			{
				const uint8* Value = Source + Lifetime.ValueOffset;
				uint8* Copy = Shadow + Plan.ShadowOffsets[Index];
				// Without the validity test, a target that appears with a value of 0 would match
				// the zeroed copy, although its stored bytes are empty.
				if (bValid && SameMemory(Value, Copy, Size))
				{
					continue;
				}
				std::memcpy(Copy, Value, Size);
			}
			CompareSerialised(Info, Index, Target, Ar, C);
		}
		Shadow[BlockIndex] = Source ? 1 : 0;
	}
	// OtherOrder runs in index order, but PlainOrder follows memory; only changes from the blocks
	// call for the sort, which the merge depends on.
	const bool bSortChanges = !ChangedProperties.empty();
	const uint8* Old = Info.Values.data();
	for (const uint32 Index : Plan.OtherOrder)
	{
		const FRepProperty& Property = Plan.Properties[Index];
		const FLifetimeProperty& Lifetime = *Property.Property;
		UObject* Target = ResolvedTargets[Property.Target];
		if (Target && Lifetime.WritesBytes)
		{
			const uint32 OldStart = Info.Offsets[Index];
			if (Lifetime.WritesBytes(Target, Old + OldStart, Info.Offsets[Index + 1] - OldStart))
			{
				continue;
			}
		}
		else if (Target && Lifetime.ValueKind == ENetValueKind::Movement)
		{
			NetReplication::FMovementState State;
			NetReplication::ReadMovementState(static_cast<const AActor*>(Target), State);
			uint8* Copy = Shadow + Plan.ShadowOffsets[Index];
			// Equality of the whole memory, padding included, works because ReadMovementState
			// clears it first.
			if (std::memcmp(Copy, &State, sizeof(State)) == 0)
			{
				continue;
			}
			std::memcpy(Copy, &State, sizeof(State));
		}
		CompareSerialised(Info, Index, Target, Ar, C);
	}
	// Copies may have been refreshed even so, when a value changed in memory but not in its bytes.
	if (ChangedProperties.empty())
	{
		return false;
	}
	if (bSortChanges)
	{
		std::sort(ChangedProperties.begin(), ChangedProperties.end());
	}
	++Info.Version;
	const std::vector<uint8>& New = Scratch.GetBytes();
	bool bSameSizes = true;
	for (const FChangedProperty& Change : ChangedProperties)
	{
		bSameSizes = bSameSizes && Change.Size == Info.Offsets[Change.Index + 1] - Info.Offsets[Change.Index];
		Info.ChangedAt[Change.Index] = Info.Version;
	}
	if (bSameSizes)
	{
		// Every changed value kept its size: written over its old bytes.
		for (const FChangedProperty& Change : ChangedProperties)
		{
			std::memcpy(Info.Values.data() + Info.Offsets[Change.Index], New.data() + Change.Start, Change.Size);
		}
		return true;
	}
	// Else the values again: the unchanged runs copied from the old bytes, the changed ones new.
	MergedValues.clear();
	NewOffsets.resize(Plan.Properties.size() + 1);
	uint32 Next = 0;
	// Copies the properties from Next up to Until as one run and moves their offsets by the same
	// amount, which is negative when earlier values shrank. With offsets 0, 4, 6, 10 and the
	// middle value growing from 2 bytes to 3, the new offsets are 0, 4, 7, 11.
	const auto CopyUnchanged = [&](uint32 Until)
	{
		const int64 Shift = int64(MergedValues.size()) - int64(Info.Offsets[Next]);
		for (uint32 Same = Next; Same < Until; ++Same)
		{
			NewOffsets[Same] = uint32(int64(Info.Offsets[Same]) + Shift);
		}
		MergedValues.insert(MergedValues.end(), Old + Info.Offsets[Next], Old + Info.Offsets[Until]);
	};
	for (const FChangedProperty& Change : ChangedProperties)
	{
		CopyUnchanged(Change.Index);
		NewOffsets[Change.Index] = uint32(MergedValues.size());
		MergedValues.insert(MergedValues.end(), New.data() + Change.Start, New.data() + Change.Start + Change.Size);
		Next = Change.Index + 1;
	}
	const uint32 Count = uint32(Plan.Properties.size());
	CopyUnchanged(Count);
	NewOffsets[Count] = uint32(MergedValues.size());
	// Old points into Values, so this waits until the last run is copied.
	Info.Values.assign(MergedValues.begin(), MergedValues.end());
	Info.Offsets.swap(NewOffsets);
	return true;
}
