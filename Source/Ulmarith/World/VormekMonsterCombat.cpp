// The monster in combat: hits it takes, its death and loot, aggro and the chase step, its swings
// with the built-in table of special attacks, and the ticks of the statuses that skills leave.
#include "World/VormekMonster.h"

#include "Backend/VormekGmMapRates.h"
#include "Character/VormekCharacter.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekSkillDefense.h"
#include "Combat/VormekStatus.h"
#include "Items/VormekDroppedItem.h"
#include "Items/VormekItems.h"
#include "Skills/VormekSkills.h"
#include "World/VormekDropSpawner.h"
#include "World/VormekZoneGround.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "GameFramework/World.h"

#include <algorithm>
#include <cmath>

namespace
{
// TakeAggro holds the first swing back at least this long after a new target is taken, so a
// monster hit at close range does not strike back at once.
constexpr double FirstSwingDelay = 0.8;
// TakeAggro also uses this as the earliest delay of the first special. With aggro at 100.0, the
// opening swing at about 101.0 is normal, and a special is possible from 101.8 on.
constexpr double SwingInterval = 1.8;
// Swings are tested only on the 0.25 s chase steps, so 1.8 s becomes about 2.0 s in practice.
// After a special, the swings at 2.0 and 4.0 are normal and the one at 6.0 may be special again,
// if they all land.
constexpr double SpecialInterval = 5.4;
constexpr float ChaseStepSeconds = 0.25f;
constexpr float StatusTickSeconds = 1.0f;
constexpr float PhysicalTickSeconds = 0.5f;
// Kept squared so that it compares directly with DistanceSquared2D. The reach of 220 must stay
// above ApproachStopDistance (150), or an approach leg would end where the monster still cannot
// swing.
constexpr double AttackReachSquared = 220.0 * 220.0;
// Lower bound for the rolled respawn delay: a spawn row asking for 2 to 5 seconds still waits 8.
constexpr float MinRespawnSeconds = 8.0f;
constexpr float SummonLifeSeconds = 8.0f;
constexpr int32 DropPlaceTries = 6;
// Full width of the square around the corpse, so each axis is offset by -80 to +80.
constexpr double DropScatter = 160.0;
constexpr double DropHeightTolerance = 150.0;
constexpr double DropFloorMargin = 300.0;
constexpr double DropLift = 20.0;

// Loot becomes dropped-item actors unless a test puts another spawner in.
void SpawnDroppedItemActor(UWorld* World, const FVector& Location, int32 ItemId, int32 Quantity)
{
	VormekItems::SpawnDroppedItem(World, Location, ItemId, Quantity);
}

// The one spawner that SpawnDrops calls. It may be set to null, in which case drops are still
// rolled and logged but nothing is placed.
VormekDrops::FDroppedItemSpawner GDroppedItemSpawner = &SpawnDroppedItemActor;

// Row is a template whose MonsterId stays 0 until GetSpecialAttacks fills it in. Its numbers
// follow the field order of FVormekMonsterSpecialAttack: {0, 3, 41404, 140, 160, 4441, 8000, 100,
// 1} is slot 3 with skill 41404, 140 to 160 damage, and a slow of value 1 for 8000 ms at 100
// percent.
struct FSpecialAttackGroup
{
	std::vector<int32> MonsterIds;
	FVormekMonsterSpecialAttack Row;
};

// Rows shared by several monsters are written once; GetSpecialAttacks gives one row per monster.
const FSpecialAttackGroup SpecialAttackGroups[] = {
	{{2018}, {0, 3, 41404, 140, 160, 4441, 8000, 100, 1}},
	{{2066}, {0, 2, 41971, 3000, 4000, 2010, 2000, 50, 0}},
	{{2071}, {0, 1, 41407, 2000, 3000, 2000, 8000, 80, 0}},
	{{2071}, {0, 2, 41407, 2000, 3000, 2000, 8000, 80, 0}},
	{{2071}, {0, 3, 41408, 2000, 3000, 4441, 5000, 100, 2}},
	{{2072}, {0, 3, 41411, 4000, 5000, 2010, 2000, 100, 0}},
	{{2083}, {0, 2, 41423, 339, 407, 4441, 30000, 100, 1}},
	{{2084}, {0, 2, 41424, 553, 608, 2010, 2000, 50, 0}},
	{{2085}, {0, 2, 41425, 618, 680, 2010, 2000, 50, 0}},
	{{2090}, {0, 2, 41430, 1990, 2388, 2010, 2000, 100, 0}},
	{{2091, 3752}, {0, 2, 41431, 3684, 4420, 2010, 2000, 100, 0}},
	{{2094}, {0, 2, 41436, 0, 0, 2000, 10000, 50, 0}},
	{{2112}, {0, 2, 41477, 0, 0, 2020, 15000, 100, 0}},
	{{2146}, {0, 3, 41466, 156, 170, 4441, 8000, 100, 1}},
	{{2171}, {0, 2, 41989, 5000, 6000, 2010, 2000, 60, 0}},
	{{2192, 2193, 2194, 2701, 2702, 2703}, {0, 3, 41048, 2200, 2300, 4441, 8000, 100, 2}},
	{{2225, 2226, 2270}, {0, 2, 41216, 1200, 1440, 2000, 6000, 80, 0}},
	{{2239}, {0, 2, 41225, 1897, 2276, 2000, 7000, 80, 0}},
	{{2240}, {0, 2, 41226, 2456, 2947, 2000, 7000, 80, 0}},
	{{2241}, {0, 2, 41227, 3840, 4608, 2000, 7000, 80, 0}},
	{{2247, 2272}, {0, 4, 41240, 0, 0, 4441, 300000, 100, 300}},
	{{2289}, {0, 0, 41082, 2000, 2300, 4441, 8000, 100, 2}},
	{{2291, 2314, 2318, 2322}, {0, 2, 41264, 1200, 1800, 4441, 10000, 100, 3}},
	{{2294, 2317, 2321, 2325, 2348, 2349, 2350}, {0, 2, 41270, 0, 0, 2020, 10000, 50, 0}},
	{{2330}, {0, 2, 41278, 6000, 8000, 2000, 6000, 50, 0}},
	{{2351}, {0, 2, 41284, 0, 0, 4441, 7000, 100, 70}},
	{{2353}, {0, 2, 41288, 6000, 8000, 2000, 6000, 50, 0}},
	{{2354}, {0, 3, 41290, 285, 314, 4441, 8000, 100, 3}},
	{{2355}, {0, 3, 41292, 352, 387, 4441, 8000, 100, 3}},
	{{2356, 2474}, {0, 2, 41294, 0, 0, 4441, 8000, 100, 3}},
	{{2356, 2474}, {0, 3, 41295, 0, 0, 2020, 5000, 100, 0}},
	{{2380}, {0, 3, 41502, 4000, 5000, 2010, 2000, 100, 0}},
	{{2389}, {0, 0, 41935, 0, 0, 2020, 3000, 100, 0}},
	{{2399}, {0, 0, 41943, 0, 0, 2020, 3000, 100, 0}},
	{{2403, 2404, 2479}, {0, 2, 41307, 600, 700, 4441, 3000, 100, 3}},
	{{2420, 2476}, {0, 2, 41323, 3800, 4200, 2000, 3500, 60, 0}},
	{{2425, 3704}, {0, 2, 41329, 3000, 3500, 4441, 5000, 100, 3}},
	{{2430}, {0, 2, 41389, 0, 0, 2010, 4000, 30, 0}},
	{{2432}, {0, 2, 41339, 0, 0, 2010, 4000, 60, 0}},
	{{2433}, {0, 2, 41342, 9000, 9500, 4441, 4000, 100, 1}},
	{{2434}, {0, 3, 41346, 1000, 1200, 2010, 2000, 100, 0}},
	{{2487}, {0, 0, 41937, 0, 0, 2020, 3000, 100, 0}},
	{{2490}, {0, 0, 41939, 0, 0, 2020, 3000, 100, 0}},
	{{2493}, {0, 0, 41941, 0, 0, 2020, 3000, 100, 0}},
	{{2495, 3714}, {0, 2, 42279, 2000, 2500, 2010, 2000, 1, 0}},
	{{2501, 2558, 2559, 2560, 3526, 3527, 3528}, {0, 3, 41390, 6000, 7000, 2010, 3000, 80, 0}},
	{{2504}, {0, 2, 41396, 5000, 8000, 2010, 4000, 70, 0}},
	{{2506}, {0, 2, 41542, 7000, 8000, 4441, 5000, 100, 3}},
	{{2509}, {0, 2, 41554, 3000, 3800, 4441, 3000, 100, 2}},
	{{2515, 2544, 2554, 2562, 2589, 2612}, {0, 2, 41519, 6000, 8000, 2010, 4000, 60, 0}},
	{{2516, 2545, 2555, 2563, 2590, 2613}, {0, 2, 41520, 3000, 4000, 2020, 6000, 80, 0}},
	{{2522, 2538}, {0, 2, 41532, 4000, 5000, 2000, 4000, 60, 0}},
	{{2551, 2566, 2592}, {0, 2, 41712, 5000, 7000, 2010, 3000, 60, 0}},
	{{2572, 2657}, {0, 2, 41680, 6000, 8000, 2010, 4000, 70, 0}},
	{{2573, 2658}, {0, 2, 41681, 0, 0, 4441, 6000, 100, 2}},
	{{2574, 2659}, {0, 2, 41682, 6000, 8000, 2010, 4000, 80, 0}},
	{{2575, 2660}, {0, 2, 41683, 0, 0, 2010, 4000, 60, 0}},
	{{2579, 2647}, {0, 2, 41687, 1800, 2900, 2010, 4000, 35, 0}},
	{{2581, 2639, 2649}, {0, 2, 41689, 2800, 3100, 2000, 4000, 25, 0}},
	{{2599}, {0, 2, 41625, 0, 0, 2010, 4000, 50, 0}},
	{{2640}, {0, 2, 41638, 3300, 4400, 2010, 4000, 60, 0}},
	{{2670}, {0, 2, 41726, 0, 0, 4441, 4000, 100, 3}},
	{{2677}, {0, 2, 41740, 20000, 24000, 2010, 3000, 70, 0}},
	{{2694, 2697}, {0, 2, 41908, 100, 100, 2020, 4000, 99, 0}},
	{{2695, 2698}, {0, 2, 41909, 300, 300, 2020, 4000, 99, 0}},
	{{2696, 2699}, {0, 2, 41910, 700, 700, 2020, 4000, 99, 0}},
	{{2705}, {0, 3, 41949, 8500, 9500, 2010, 3000, 80, 0}},
	{{2729}, {0, 2, 41760, 0, 0, 4441, 4000, 100, 3}},
	{{2736}, {0, 2, 41774, 25000, 29000, 2010, 3000, 80, 0}},
	{{2745, 2746, 2747, 2748, 2749}, {0, 0, 41783, 100, 100, 2020, 4000, 99, 0}},
	{{2751}, {0, 2, 41798, 2268, 2374, 2000, 1000, 100, 0}},
	{{2759}, {0, 2, 41810, 2575, 2678, 2000, 1000, 100, 0}},
	{{2762}, {0, 1, 41815, 2583, 3587, 2000, 8000, 80, 0}},
	{{2762}, {0, 2, 41815, 2583, 3587, 2000, 8000, 80, 0}},
	{{2762}, {0, 3, 41816, 2542, 3546, 4441, 5000, 100, 2}},
	{{2862}, {0, 0, 41552, 0, 0, 4441, 4000, 100, 6}},
	{{2863}, {0, 0, 41553, 0, 0, 4441, 4000, 100, 7}},
	{{2864}, {0, 0, 41551, 0, 0, 4441, 4000, 100, 5}},
	{{2958}, {0, 0, 41404, 140, 160, 4441, 8000, 100, 1}},
	{{2958}, {0, 1, 41404, 140, 160, 4441, 8000, 100, 1}},
	{{3520, 3523}, {0, 0, 41990, 5000, 6000, 2010, 3000, 40, 0}},
	{{3521, 3524}, {0, 0, 41992, 5000, 6000, 2020, 3000, 40, 0}},
	{{3522, 3525}, {0, 0, 41994, 5000, 6000, 2000, 3000, 40, 0}},
	{{3554}, {0, 2, 42026, 0, 0, 2010, 3000, 20, 0}},
	{{3555}, {0, 2, 42028, 0, 0, 2010, 3000, 25, 0}},
	{{3562}, {0, 2, 42044, 0, 0, 2010, 4000, 30, 0}},
	{{3563}, {0, 2, 42047, 0, 0, 2010, 4000, 65, 0}},
	{{3564}, {0, 2, 42050, 0, 0, 2000, 5000, 55, 0}},
	{{3565}, {0, 2, 42053, 0, 0, 2000, 10000, 75, 0}},
	{{3566}, {0, 2, 42056, 0, 0, 2020, 5000, 55, 0}},
	{{3567}, {0, 2, 42059, 0, 0, 2020, 10000, 75, 0}},
	{{3572}, {0, 2, 42072, 0, 0, 2010, 3000, 25, 0}},
	{{3573}, {0, 2, 42074, 0, 0, 2010, 3000, 30, 0}},
	{{3580}, {0, 2, 42090, 0, 0, 2010, 4000, 35, 0}},
	{{3581}, {0, 2, 42093, 0, 0, 2010, 4000, 70, 0}},
	{{3582}, {0, 2, 42096, 0, 0, 2000, 5000, 60, 0}},
	{{3583}, {0, 2, 42099, 0, 0, 2000, 10000, 80, 0}},
	{{3584}, {0, 2, 42102, 0, 0, 2020, 5000, 60, 0}},
	{{3585}, {0, 2, 42105, 0, 0, 2020, 10000, 80, 0}},
	{{3590}, {0, 2, 42118, 0, 0, 2010, 3000, 15, 0}},
	{{3591}, {0, 2, 42120, 0, 0, 2010, 3000, 20, 0}},
	{{3598}, {0, 2, 42136, 0, 0, 2010, 4000, 25, 0}},
	{{3599}, {0, 2, 42139, 0, 0, 2010, 4000, 60, 0}},
	{{3600}, {0, 2, 42142, 0, 0, 2000, 5000, 50, 0}},
	{{3601}, {0, 2, 42145, 0, 0, 2000, 10000, 70, 0}},
	{{3602}, {0, 2, 42148, 0, 0, 2020, 5000, 50, 0}},
	{{3603}, {0, 2, 42151, 0, 0, 2020, 10000, 70, 0}},
	{{3629}, {0, 1, 42194, 5000, 6000, 2020, 10000, 100, 0}},
	{{3629}, {0, 2, 42194, 5000, 6000, 2020, 10000, 100, 0}},
	{{3629}, {0, 3, 42195, 5000, 6000, 2010, 1000, 70, 0}},
	{{3630, 3656, 3749}, {0, 1, 42190, 0, 0, 4441, 1500, 100, 10}},
	{{3630, 3656, 3749}, {0, 2, 42190, 0, 0, 4441, 1500, 100, 10}},
	{{3679}, {0, 2, 42221, 17000, 18000, 2010, 1500, 30, 0}},
	{{3687}, {0, 2, 42234, 27000, 30000, 2010, 2000, 60, 0}},
	{{3702}, {0, 2, 42257, 0, 0, 4441, 4000, 100, 10}},
	{{3706}, {0, 2, 42270, 1500, 1800, 2010, 3000, 5, 0}},
	{{3706}, {0, 3, 42270, 1500, 1800, 2010, 3000, 5, 0}},
	{{3717}, {0, 3, 42288, 2500, 4000, 2010, 3000, 40, 0}},
	{{3720, 3721, 3722}, {0, 2, 42290, 0, 0, 2020, 10000, 100, 0}},
	{{3768}, {0, 2, 42314, 28000, 30000, 2010, 2000, 40, 0}},
	{{3769}, {0, 2, 42316, 5500, 7000, 2010, 1000, 20, 0}},
	{{3772}, {0, 2, 42322, 32000, 35000, 2010, 2000, 40, 0}},
	{{3773}, {0, 2, 42324, 6000, 7500, 2010, 2000, 20, 0}},
	{{3774}, {0, 2, 42307, 0, 0, 4441, 2000, 100, 10}},
};

// Height is ignored, so a target on a slope or step counts as in reach by its horizontal distance
// alone.
double DistanceSquared2D(const FVector& A, const FVector& B)
{
	const double X = A.X - B.X;
	const double Y = A.Y - B.Y;
	return X * X + Y * Y;
}

// The common test for a usable target or attacker. It accepts null, so the result of a weak
// pointer's Get() can be passed straight in.
bool IsLive(const AVormekCharacter* Character)
{
	return Character && !Character->IsActorBeingDestroyed() && Character->IsCombatReady();
}
} // namespace

// Returns the spawner that was active before, so a caller can put it back when it is done.
VormekDrops::FDroppedItemSpawner VormekDrops::SetDroppedItemSpawner(FDroppedItemSpawner Spawner)
{
	const FDroppedItemSpawner Previous = GDroppedItemSpawner;
	GDroppedItemSpawner = Spawner;
	return Previous;
}

VormekDrops::FDroppedItemSpawner VormekDrops::GetDroppedItemSpawner()
{
	return GDroppedItemSpawner;
}

// Built once on the first call and never changed afterwards, so the row pointers handed out by
// FindSpecialAttack stay valid. The group {2091, 3752} becomes two rows that differ only in
// MonsterId.
const std::vector<FVormekMonsterSpecialAttack>& VormekMonster::GetSpecialAttacks()
{
	static const std::vector<FVormekMonsterSpecialAttack> Table = []
	{
		std::vector<FVormekMonsterSpecialAttack> Rows;
		for (const FSpecialAttackGroup& Group : SpecialAttackGroups)
		{
			for (const int32 Id : Group.MonsterIds)
			{
				FVormekMonsterSpecialAttack Row = Group.Row;
				Row.MonsterId = Id;
				Rows.push_back(Row);
			}
		}
		// The lookups below use a binary search on MonsterId and depend on this order. The sort is
		// stable, so if a monster and slot were listed twice, the row written first would be the
		// one found.
		std::stable_sort(Rows.begin(), Rows.end(),
			[](const FVormekMonsterSpecialAttack& A, const FVormekMonsterSpecialAttack& B)
			{ return A.MonsterId != B.MonsterId ? A.MonsterId < B.MonsterId : A.Slot < B.Slot; });
		return Rows;
	}();
	return Table;
}

// Jumps to the first row of the monster, then walks its few rows for the slot. Null is a normal
// answer: most callers' monsters need no row for slot 0, because PerformAttack then uses the
// monster's own damage.
const FVormekMonsterSpecialAttack* VormekMonster::FindSpecialAttack(int32 MonsterId, int32 Slot)
{
	const std::vector<FVormekMonsterSpecialAttack>& Table = GetSpecialAttacks();
	auto It = std::lower_bound(Table.begin(), Table.end(), MonsterId,
		[](const FVormekMonsterSpecialAttack& Row, int32 Id) { return Row.MonsterId < Id; });
	for (; It != Table.end() && It->MonsterId == MonsterId; ++It)
	{
		if (It->Slot == Slot)
		{
			return &*It;
		}
	}
	return nullptr;
}

// The slots come out in ascending order, which fixes the turn order in UpdateChase: 2071 gives 1,
// 2, 3. A monster with only a slot 0 row, such as 2289, gives an empty list.
std::vector<int32> VormekMonster::GetSpecialSlots(int32 MonsterId)
{
	std::vector<int32> Slots;
	const std::vector<FVormekMonsterSpecialAttack>& Table = GetSpecialAttacks();
	auto It = std::lower_bound(Table.begin(), Table.end(), MonsterId,
		[](const FVormekMonsterSpecialAttack& Row, int32 Id) { return Row.MonsterId < Id; });
	for (; It != Table.end() && It->MonsterId == MonsterId; ++It)
	{
		if (It->Slot > 0)
		{
			Slots.push_back(It->Slot);
		}
	}
	return Slots;
}

// Every damage path of the monster ends here, including both status ticks. It returns true only
// for the blow that takes the last life. Later calls stop at the health check, so loot, respawn
// and kill credit happen once per death.
bool AVormekMonster::ReceivePlayerDamage(int32 Damage, AVormekCharacter* Attacker)
{
	if (!HasAuthority() || Vitals.Health < 1)
	{
		return false;
	}
	// Any hit ends the current leg, and a chasing monster sets off again on a later chase step. On
	// a kill this also fixes the spot where the body lies and where the loot is scattered.
	StopMoving();
	++HitCount;
	const bool bDied = VormekCombat::ApplyDamage(Vitals.Health, Damage);
	if (!bDied && HitClip)
	{
		PlayOneShotClip(HitClip);
	}
	if (bDied)
	{
		const FVector Where = Leg.GetPositionAt(GetServerWorldSeconds(this));
		UE_LOG(LogTemp, Display, "Vormek combat: %s killed at %s", DisplayName.c_str(), Where.ToString().c_str());
		SpawnDrops();
		Target = nullptr;
		// Both status ticks can be the caller, so they must not rely on entries of this list after
		// the damage call returns.
		Statuses.clear();
		if (UWorld* World = GetWorld())
		{
			FTimerManager& Timers = World->GetTimerManager();
			// The ticks and the chase must not run on a corpse. With ChaseTimer left on, the next
			// UpdateChase would see health below 1 and send the dead monster into GiveUpChase.
			Timers.ClearTimer(PhysicalTimer);
			Timers.ClearTimer(StatusTimer);
			Timers.ClearTimer(ChaseTimer);
		}
		if (bSummoned)
		{
			// Its body stays for the life span; a pending wander step must not walk it.
			SetLifeSpan(SummonLifeSeconds);
			if (UWorld* World = GetWorld())
			{
				World->GetTimerManager().ClearTimer(WanderTimer);
			}
		}
		else
		{
			// A uniform delay between the two bounds, then raised to the minimum: 10 and 20 with a
			// fraction of 0.5 give 15 s. The respawn takes over WanderTimer, so a pending wander
			// step cannot run in the meantime.
			const float Delay = RespawnMin + (RespawnMax - RespawnMin) * RandomStream.GetFraction();
			ArmWanderTimer(&AVormekMonster::PlaceOnFloor, std::max(Delay, MinRespawnSeconds));
		}
	}
	else if (IsLive(Attacker))
	{
		// Damage from a status whose source has died or left still hurts, but it gives the monster
		// no one to chase.
		TakeAggro(Attacker);
	}
	ForceNetUpdate();
	return bDied;
}

// A living target is kept, so a second attacker does not pull the monster away. The chase timer is
// ensured in either case, and a refused attacker changes nothing but still pushes a net update.
void AVormekMonster::TakeAggro(AVormekCharacter* Attacker)
{
	UWorld* World = GetWorld();
	if (HasAuthority() && Vitals.Health > 0 && IsLive(Attacker) && World)
	{
		if (!IsLive(Target.Get()))
		{
			const double Now = GetWorldSeconds();
			Target = Attacker;
			// Taking the later time keeps a running cooldown when the target changes. At 100.0, a
			// NextAttackAt of 101.5 stays, while an old 90.0 becomes 100.8.
			NextAttackAt = std::max(NextAttackAt, Now + FirstSwingDelay);
			NextSpecialAt = std::max(NextSpecialAt, Now + SwingInterval);
		}
		FTimerManager& Timers = World->GetTimerManager();
		// A wander step during the chase would start a leg that competes with the approach.
		Timers.ClearTimer(WanderTimer);
		// Restarting an active timer on each hit would put off the next step, and quick attackers
		// could keep the monster from ever acting.
		if (!Timers.IsTimerActive(ChaseTimer))
		{
			Timers.SetTimer(ChaseTimer, this, &AVormekMonster::UpdateChase, ChaseStepSeconds, true);
		}
	}
	ForceNetUpdate();
}

// Judged against the server clock, the one that statuses and legs are timed by, and not by the
// status merely being in the list.
bool AVormekMonster::IsControlled() const
{
	return HasActiveTimedEffectOfKind(Statuses, EVormekTimedEffectKind::Control, GetServerWorldSeconds(this));
}

// The checks run in a fixed order: lost target, leash, control, swing, approach. Two clocks are in
// use: ServerNow for legs, stealth and statuses, and GetWorldSeconds for the swing cooldowns,
// which TakeAggro sets on that same clock. Comparing a time from one with the other would break
// the timing.
void AVormekMonster::UpdateChase()
{
	const double ServerNow = GetServerWorldSeconds(this);
	AVormekCharacter* Victim = Target.Get();
	const FVector Position = Leg.GetPositionAt(ServerNow);
	if (Vitals.Health < 1 || !IsLive(Victim) || Victim->IsStealthed(ServerNow))
	{
		GiveUpChase();
		return;
	}
	const FVector VictimAt = Victim->GetActorLocation();
	// Tested before the control check, so even a rooted or stunned monster gives up once its
	// target has run too far.
	if (VormekMonster::IsBeyondLeash(FVector2D(SpawnPoint.X, SpawnPoint.Y), SpawnPoint.Radius,
			FVector2D(Position.X, Position.Y), FVector2D(VictimAt.X, VictimAt.Y)))
	{
		GiveUpChase();
		return;
	}
	// Target, timer and cooldowns are left alone, so the chase goes on by itself when the effect
	// ends, and a swing that came due meanwhile can follow at once.
	if (IsControlled())
	{
		if (Leg.IsMovingAt(ServerNow))
		{
			StopMoving();
			ForceNetUpdate();
		}
		return;
	}
	if (DistanceSquared2D(Position, VictimAt) <= AttackReachSquared)
	{
		if (Leg.IsMovingAt(ServerNow))
		{
			StopMoving();
		}
		FacingYaw = float((VictimAt - Position).Rotation().Yaw);
		const double Now = GetWorldSeconds();
		// The swing is counted and its cooldown started before the hit is judged, so a miss costs
		// the monster its turn.
		if (Now >= NextAttackAt)
		{
			++AttackCount;
			NextAttackAt = Now + SwingInterval;
			if (Vitals.Health > 0)
			{
				PlayOneShotClip(AttackClip);
			}
			FVormekCombatRatings Ratings;
			if (!GetCombatRatings(Ratings))
			{
				return;
			}
			if (Victim->JudgeMonsterAttack(Ratings) != uint8(EVormekJudgmentOutcome::Miss))
			{
				int32 Slot = 0;
				// Reached only by a swing that did not miss, so a missed swing does not use up a
				// due special; it comes with the next one that lands.
				if (Now >= NextSpecialAt)
				{
					const std::vector<int32> Slots = VormekMonster::GetSpecialSlots(MonsterId);
					if (!Slots.empty())
					{
						// The cursor only grows, and the remainder picks the slot: with slots 1,
						// 2, 3 the cursors 0, 1, 2, 3 give 1, 2, 3, 1. A new target does not
						// restart the turn.
						Slot = Slots[size_t(SpecialCursor % int32(Slots.size()))];
						++SpecialCursor;
						NextSpecialAt = Now + SpecialInterval;
					}
				}
				PerformAttack(Victim, Slot);
			}
		}
		ForceNetUpdate();
		return;
	}
	// The running leg already ends in reach of the target, so it is left to finish without new
	// floor and path probes. A leg that ends 150 short allows the target to back off another 70
	// before a new one is needed.
	if (Leg.IsMovingAt(ServerNow) && DistanceSquared2D(FVector(Leg.To), VictimAt) <= AttackReachSquared)
	{
		return;
	}
	const UWorld* World = GetWorld();
	const FVector2D Approach =
		VormekMonster::ComputeApproachPoint(FVector2D(Position.X, Position.Y), FVector2D(VictimAt.X, VictimAt.Y));
	double Z = 0.0;
	// ProbeFloor must come first because it supplies the height Z that the path check and the leg
	// use.
	if (VormekMonster::ProbeFloor(World, Approach, BlockedMask, Z, MonsterId) &&
		VormekMonster::IsPathClear(World, Position, FVector(Approach.X, Approach.Y, Z), BlockedMask, MonsterId))
	{
		// With a slow factor of 1 and Run 2 the speed is 2 * 175 = 350 units per second, so the
		// longest leg of 400 takes about 1.1 s and is looked at again several times on the way.
		const double Speed =
			double(GetSlowSpeedFactor(Statuses, ServerNow, Run)) * double(Run) * VormekMonster::ChaseSpeedPerRun;
		StartLeg(Position, FVector(Approach.X, Approach.Y, Z), Speed);
		return;
	}
	// There is no search for a way around: a blocked approach ends the chase.
	GiveUpChase();
}

// Returns true once the blow has been handed to the victim, even with 0 damage, and false when a
// guard fails or a special slot has no row. A missing slot 0 row is fine and means the normal
// attack.
bool AVormekMonster::PerformAttack(AVormekCharacter* Victim, int32 Slot)
{
	if (!HasAuthority() || Vitals.Health < 1 || !IsLive(Victim))
	{
		return false;
	}
	const FVormekMonsterSpecialAttack* Row = VormekMonster::FindSpecialAttack(MonsterId, Slot);
	if (!Row && Slot > 0)
	{
		return false;
	}
	int32 Low = Row ? Row->DamageMin : DamageMin;
	int32 High = Row ? Row->DamageMax : DamageMax;
	int32 Damage = 0;
	// Rows with 0 to 0 damage, such as 2094 slot 2, carry only an effect and skip the roll.
	// Otherwise the monster's own statuses adjust both bounds before the damage is drawn between
	// them.
	if (High >= 1)
	{
		ApplyDamageReductionEffects(Statuses, GetServerWorldSeconds(this), Low, High);
		Damage = RandomStream.RandRange(Low, High);
	}
	int32 Code = 0;
	int32 Duration = 0;
	int32 Value = 0;
	if (Row)
	{
		// The chance decides only the effect's duration, never the damage. For 2066 slot 2 at 50
		// percent, a roll of 50 passes 2000 ms and a roll of 51 passes 0 ms, with the same code
		// and value.
		const int32 Roll = RandomStream.RandRange(1, 100);
		Code = Row->EffectCode;
		Duration = Roll <= Row->Chance ? Row->EffectMs : 0;
		Value = Row->Value;
		if (Slot > 0)
		{
			UE_LOG(LogTemp, Display, "Vormek combat: monster %d special slot %d skill %d dmg %d code %d %dms val %d",
				MonsterId, Slot, Row->SkillId, Damage, Code, Duration, Value);
		}
	}
	Victim->ReceiveDamage(Damage, Code, Duration, Value, this);
	return true;
}

// The damage roll and the purge both finish before the damage is dealt, because a killing tick
// empties Statuses inside ReceivePlayerDamage.
void AVormekMonster::TickStatuses()
{
	UWorld* World = GetWorld();
	if (Vitals.Health < 1)
	{
		Statuses.clear();
		if (World)
		{
			World->GetTimerManager().ClearTimer(StatusTimer);
		}
		return;
	}
	const double Now = GetServerWorldSeconds(this);
	const int32 Damage = RollDamageOverTimeTick(Statuses, Now, RandomStream);
	const bool bPurged = PurgeExpiredTimedEffects(Statuses, Now);
	if (Damage > 0)
	{
		AVormekCharacter* Source = StatusSource.Get();
		// ReceivePlayerDamage has to stay first in this condition, so the damage is dealt even
		// when the source is gone. Only the kill notice needs a source.
		if (ReceivePlayerDamage(Damage, Source) && Source && !Source->IsActorBeingDestroyed())
		{
			Source->OnMonsterKilled(this);
		}
	}
	// Physical states sit in the same list, so this timer also keeps running while one of them is
	// left.
	if (Statuses.empty() && World)
	{
		World->GetTimerManager().ClearTimer(StatusTimer);
	}
	if (Damage > 0 || bPurged)
	{
		ForceNetUpdate();
	}
}

int32 AVormekMonster::GetPranaReward() const
{
	return GetWorldKillPrana(GetWorld(), ZoneId, Prana);
}

// Callers must handle false: UpdateChase ends its step without a blow, and JudgePlayerAttack
// reports a miss.
bool AVormekMonster::GetCombatRatings(FVormekCombatRatings& Out) const
{
	return VormekAccuracy::GetMonsterCombatRatings(
		VormekAccuracy::GetCombatJudgmentCatalog(), MonsterId, Statuses, GetServerWorldSeconds(this), Out);
}

// JudgmentState belongs to the monster and is handed in on each call, so it carries over from one
// blow to the next, whoever the attacker is.
uint8 AVormekMonster::JudgePlayerAttack(const FVormekCombatRatings& Attacker, bool bFirstEntry)
{
	FVormekCombatRatings Own;
	if (!HasAuthority() || !GetCombatRatings(Own))
	{
		return uint8(EVormekJudgmentOutcome::Miss);
	}
	return VormekAccuracy::JudgePlayerAttack(VormekAccuracy::GetCombatJudgmentCatalog(), JudgmentState, Attacker, &Own,
		bFirstEntry, MonsterId, GetServerWorldSeconds(this), RandomStream);
}

int32 AVormekMonster::ApplySkillStatuses(
	int32 SkillId, const FVormekSkillLevelDef& SkillLevel, AVormekCharacter* Caster)
{
	UWorld* World = GetWorld();
	if (!HasAuthority() || Vitals.Health < 1)
	{
		return 0;
	}
	const double Now = GetServerWorldSeconds(this);
	const int32 Kept = VormekStatus::AddSkillStatuses(
		Statuses, VormekSkillDefense::GetSkillDefenseTable(), MonsterId, SkillId, SkillLevel, Now, RandomStream);
	if (Kept < 1)
	{
		return 0;
	}
	// Only the latest caster is remembered, so a kill by damage over time is credited to that
	// caster, even if an earlier cast's status did the damage.
	StatusSource = Caster;
	// Stops the leg right away instead of at the next chase step, and also catches a monster that
	// is wandering and has no chase step.
	if (HasActiveTimedEffectOfKind(Statuses, EVormekTimedEffectKind::Control, Now))
	{
		StopMoving();
	}
	// A running timer is left as it is, so a second cast does not delay the ticks of the first.
	if (World && !World->GetTimerManager().IsTimerActive(StatusTimer))
	{
		World->GetTimerManager().SetTimer(StatusTimer, this, &AVormekMonster::TickStatuses, StatusTickSeconds, true);
	}
	ForceNetUpdate();
	return Kept;
}

bool AVormekMonster::ApplyPhysicalState(const FVormekStatus& Status, AVormekCharacter* Caster)
{
	UWorld* World = GetWorld();
	// AddPhysicalState stands last because it changes the list, which must not happen on a client
	// or on a dead monster.
	if (!HasAuthority() || Vitals.Health <= 0 ||
		!VormekStatus::AddPhysicalState(Statuses, VormekSkillDefense::GetSkillDefenseTable(), MonsterId, Status))
	{
		return false;
	}
	// Source and timer are separate from those of the skill statuses, so the 0.5 s and 1 s ticks
	// can credit different casters and stop independently.
	PhysicalSource = Caster;
	if (World && !World->GetTimerManager().IsTimerActive(PhysicalTimer))
	{
		World->GetTimerManager().SetTimer(
			PhysicalTimer, this, &AVormekMonster::TickPhysicalStates, PhysicalTickSeconds, true);
	}
	UE_LOG(LogTemp, Display, "Vormek SPURA: physical state %d-%d, duration %dms, target %d", Status.Value,
		Status.Value2, Status.PhysicalDurationMs, MonsterId);
	ForceNetUpdate();
	return true;
}

void AVormekMonster::TickPhysicalStates()
{
	UWorld* World = GetWorld();
	if (Vitals.Health <= 0)
	{
		if (World)
		{
			World->GetTimerManager().ClearTimer(PhysicalTimer);
		}
		return;
	}
	const FVormekPhysicalTickResult Tick = VormekStatus::TickPhysicalStates(
		Statuses, VormekSkillDefense::GetSkillDefenseTable(), MonsterId, GetServerWorldSeconds(this), RandomStream);
	if (!Tick.bHasDefense)
	{
		return;
	}
	// Tick is a copy of the result, so it can still be read below after a killing blow has emptied
	// Statuses.
	if (Tick.Damage > 0)
	{
		UE_LOG(LogTemp, Display, "Vormek SPURA: physical tick %d, target %d, armor %d", Tick.Damage, MonsterId,
			Tick.Armor);
		AVormekCharacter* Source = PhysicalSource.Get();
		if (ReceivePlayerDamage(Tick.Damage, Source) && Source && !Source->IsActorBeingDestroyed())
		{
			Source->OnMonsterKilled(this);
		}
	}
	if (!Tick.bPhysicalLeft && World)
	{
		World->GetTimerManager().ClearTimer(PhysicalTimer);
	}
	if (Tick.Removed > 0 || Tick.Damage > 0)
	{
		ForceNetUpdate();
	}
}

// Runs while the leg still stands at the place of death, which becomes the centre for all drops.
// Each drop then looks for its own floor point nearby.
void AVormekMonster::SpawnDrops()
{
	UWorld* World = GetWorld();
	const FVector Origin = Leg.GetPositionAt(GetServerWorldSeconds(this));
	const FVormekItemCatalog& Catalog = VormekItems::GetItemCatalog();
	std::vector<FVormekGmSummonDrop> Drops;
	static const bool bDropAll = FParse::Param(FCommandLine::Get(), "VormekQaDropAll");
	// The list itself decides, not bSummoned: a summoned monster without drops of its own rolls
	// the normal table of its id. The command-line switch replaces only that roll, and gives every
	// drop item of the monster.
	if (!SummonDrops.empty())
	{
		Drops = SummonDrops;
	}
	else
	{
		const std::vector<int32> Items = bDropAll
			? Catalog.GetDropItemIds(MonsterId)
			: RollWorldMonsterDrops(World, ZoneId, Catalog, MonsterId, RandomStream);
		for (const int32 ItemId : Items)
		{
			Drops.push_back(FVormekGmSummonDrop{ItemId, 1});
		}
	}
	for (const FVormekGmSummonDrop& Drop : Drops)
	{
		FVector Place = Origin;
		bool bPlaced = false;
		for (int32 Try = 0; Try < DropPlaceTries && !bPlaced; ++Try)
		{
			// A fraction of 0.25 gives 40 - 80 = -40. Y is drawn before X, and swapping the two
			// would change where drops land for a given random seed.
			const double Y = Origin.Y + (double(RandomStream.GetFraction()) * DropScatter - DropScatter * 0.5);
			const double X = Origin.X + (double(RandomStream.GetFraction()) * DropScatter - DropScatter * 0.5);
			double Z = 0.0;
			// The height limit keeps loot off another level above or below the body: with the body
			// at 100, a floor at 250 is accepted and one at 251 is not.
			if (VormekMonster::ProbeFloor(World, FVector2D(X, Y), BlockedMask, Z, MonsterId) &&
				std::abs(Z - Origin.Z) <= DropHeightTolerance)
			{
				Place = FVector(X, Y, Z);
				bPlaced = true;
			}
		}
		// After six failed tries the drop goes to the body's own position, so no item is lost for
		// want of room. Z starts at the body's height before the floor lookup.
		if (!bPlaced)
		{
			double Z = Origin.Z;
			VormekGround::FindFloorHeight(World, FVector2D(Origin.X, Origin.Y), DropFloorMargin, Z);
			Place = FVector(Origin.X, Origin.Y, Z);
		}
		if (GDroppedItemSpawner)
		{
			// The lift keeps the item from starting level with the floor, and a quantity of 0 or
			// less is raised to 1.
			GDroppedItemSpawner(World, Place + FVector(0.0, 0.0, DropLift), Drop.ItemId, std::max(Drop.Quantity, 1));
		}
		UE_LOG(LogTemp, Display, "Vormek items: %s dropped %s", DisplayName.c_str(),
			Catalog.GetItemName(Drop.ItemId).c_str());
	}
}
