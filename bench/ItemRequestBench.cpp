// One item request round trip on the loopback network with a full inventory of 200 entries: the
// owning client asks (equip, or a move between two bag places), the server runs the request and
// replicates the whole list to the owner, and the owner sees the change. Measured (manual time):
// the server's ticks of the round trip, that is receiving the call, the request body and sending
// the list. Reported beside it: bytes the server sent to the owner per round trip, and frames.
// A third measure times the equip and take-off bodies alone on the server.
#include "Items/UnitTests/ItemNetWorlds.h"

#include "Items/VormekInventory.h"
#include "Items/VormekInventoryComponent.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
constexpr int32 Bag = int32(EVormekItemContainer::Bag);
constexpr int32 Worn = int32(EVormekItemContainer::Equipment);
constexpr int32 Storage = int32(EVormekItemContainer::Storage);
constexpr int32 Sword = 4001;
constexpr int32 Horn = 7101;
constexpr int32 Potion = 7001;
constexpr float TickSeconds = 1.0f / 30.0f;

// The test content for one benchmark, and the project's own again after it (the benchmarks that
// follow read the shipped content).
struct FTestContentScope
{
	explicit FTestContentScope(const std::string& Name) { ItemNet::UseTestContent(Name); }
	~FTestContentScope()
	{
		FPaths::SetProjectDirOverride("");
		VormekProcessTables::ResetAll();
	}
};

// Bag 0 the sword, bag 1..23 horns and potions (item properties of some weight), storage 0..47,
// and further bag entries beyond the capacity up to 200 in all.
std::vector<FVormekInventorySlot> MakeFullList()
{
	std::vector<FVormekInventorySlot> Slots;
	Slots.push_back(ItemNet::Entry(Bag, 0, Sword));
	for (int32 Slot = 1; int32(Slots.size()) < VormekItems::MaxInventoryEntries; ++Slot)
	{
		const bool bStorage = Slot >= 24 && Slot < 72;
		FVormekInventorySlot Entry =
			ItemNet::Entry(bStorage ? Storage : Bag, bStorage ? Slot - 24 : Slot, Slot % 2 ? Horn : Potion, 5);
		Entry.PropsJson = R"({"upgrade":3,"bound":false})";
		Slots.push_back(Entry);
	}
	return Slots;
}

struct FRoundTrips
{
	ItemNet::FWorlds Worlds;
	UGameInstance* Owner = nullptr;
	AVormekCharacter* Character = nullptr;
	AVormekCharacter* Own = nullptr;
	UGameNetConnection* Connection = nullptr;
	bool bReady = false;

	FRoundTrips()
	{
		Owner = Worlds.AddClient();
		if (!Worlds.StepUntil([&] { return Worlds.ServerCharacter(Owner) != nullptr; }))
		{
			return;
		}
		Character = Worlds.ServerCharacter(Owner);
		Own = ItemNet::FWorlds::OwnCharacter(Owner);
		Connection = Worlds.ConnectionOf(Character);
		bReady = Connection && Character->Inventory && Character->Inventory->ReplaceSlots(MakeFullList()) &&
			Worlds.StepUntil([&] { return Own->GetInventorySlots().size() == 200; });
		Worlds.Step(30);
	}

	// Steps until the owner sees Done; returns the seconds the server's ticks took.
	double RunUntil(const std::function<bool()>& Done, int32& OutFrames)
	{
		double ServerSeconds = 0.0;
		OutFrames = 0;
		while (!Done() && OutFrames < 300)
		{
			const auto Start = std::chrono::steady_clock::now();
			Worlds.ServerWorld->Tick(TickSeconds);
			ServerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
			Owner->GetWorld()->Tick(TickSeconds);
			FTSTicker::GetCoreTicker().Tick(TickSeconds);
			Worlds.Network->Advance(TickSeconds);
			++OutFrames;
		}
		return ServerSeconds;
	}
};

void RunRoundTrips(benchmark::State& State, bool bEquip)
{
	const FTestContentScope Content("Bench");
	FRoundTrips Trips;
	if (!Trips.bReady)
	{
		State.SkipWithError("the owner never saw its 200 entries");
		return;
	}
	uint64 Bytes = 0;
	int64 Frames = 0;
	bool bForth = true;
	for (auto _ : State)
	{
		const uint64 BytesBefore = Trips.Connection->GetBytesSent();
		const std::vector<FVormekInventorySlot>& Seen = Trips.Own->GetInventorySlots();
		std::function<bool()> Done;
		if (bEquip)
		{
			// Equip the sword, then take it off again (it returns to bag place 0).
			if (bForth)
			{
				Trips.Own->ServerEquip(0);
			}
			else
			{
				Trips.Own->ServerUnequip(6);
			}
			const bool bWorn = bForth;
			Done = [&Seen, bWorn]
			{
				return (VormekItems::FindSlotEntry(Seen, Worn, 6) != nullptr) == bWorn;
			};
		}
		else
		{
			// Swap bag places 1 and 2 (a horn and a potion) back and forth.
			Trips.Own->ServerMoveItem(Bag, 1, Bag, 2);
			const int32 Expected = bForth ? Potion : Horn;
			Done = [&Seen, Expected]
			{
				const FVormekInventorySlot* First = VormekItems::FindSlotEntry(Seen, Bag, 1);
				return First && First->ItemId == Expected;
			};
		}
		int32 TripFrames = 0;
		const double Seconds = Trips.RunUntil(Done, TripFrames);
		if (!Done())
		{
			State.SkipWithError("the owner never saw the change");
			return;
		}
		State.SetIterationTime(Seconds);
		Bytes += Trips.Connection->GetBytesSent() - BytesBefore;
		Frames += TripFrames;
		bForth = !bForth;
	}
	const double Iterations = double(std::max<int64>(State.iterations(), 1));
	State.counters["BytesToOwner"] = double(Bytes) / Iterations;
	State.counters["Frames"] = double(Frames) / Iterations;
}

// The request bodies alone on the server, with the same list: equip and take off in turn.
void BM_EquipBodyFullInventory(benchmark::State& State)
{
	const FTestContentScope Content("BenchBody");
	FRoundTrips Trips;
	if (!Trips.bReady)
	{
		State.SkipWithError("the owner never saw its 200 entries");
		return;
	}
	bool bForth = true;
	for (auto _ : State)
	{
		if (bForth)
		{
			Trips.Character->ServerEquip_Implementation(0);
		}
		else
		{
			Trips.Character->ServerUnequip_Implementation(6);
		}
		bForth = !bForth;
	}
	if (Trips.Character->GetInventorySlots().size() != 200)
	{
		State.SkipWithError("the list changed size");
	}
}

void BM_EquipRoundTripFullInventory(benchmark::State& State)
{
	RunRoundTrips(State, true);
}
void BM_MoveRoundTripFullInventory(benchmark::State& State)
{
	RunRoundTrips(State, false);
}
} // namespace

BENCHMARK(BM_EquipBodyFullInventory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EquipRoundTripFullInventory)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveRoundTripFullInventory)->UseManualTime()->Unit(benchmark::kMicrosecond);

static void BM_ValidateRequestList(benchmark::State& State)
{
	const std::vector<FVormekInventorySlot> Slots = MakeFullList();
	for (auto _ : State)
	{
		benchmark::DoNotOptimize(VormekItems::IsValidInventory(Slots));
	}
}
BENCHMARK(BM_ValidateRequestList)->Unit(benchmark::kMicrosecond);
