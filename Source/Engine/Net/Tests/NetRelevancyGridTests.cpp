/*
 * Checks the relevancy grid against a brute-force scan over the same set of things. Each pass
 * changes a seeded random population, refills one grid through Reset, Add, Build and Group in that
 * order, then queries it from forty places: once for all slots and three times for a pair of
 * groups. Hits are gathered in multisets, so a slot reported twice fails the size check even when
 * the sets agree.
 */
#include "Core/RandomStream.h"
#include "Net/NetRelevancyGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

// Pass after pass of actors that move (mostly a little, some across the world), come and go,
// with reaches of every layer and the odd unusable place or distance: each view gets exactly the
// actors that the plain distance test picks.
TEST(NetRelevancyGrid, FindsWhatTheDistanceTestFinds)
{
	struct FThing
	{
		FVector Location;
		double CullDistanceSquared = 0.0;
		bool bPresent = true;
	};
	// Squared distances: 2.5e7 is a reach of 5,000 units, listed twice so it is drawn more often.
	// Zero and NaN match nothing, because the test is a strict less-than.
	const double Culls[] = {0.0, 1.0e4, 2.5e7, 2.5e7, 1.0e8, 4.0e6, 9.0e10, 1.0e30,
		std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
	FRandomStream Random(11);
	std::vector<FThing> Things(600);
	const auto Place = [&Random]
	{
		return FVector(
			(Random.FRand() - 0.5) * 60000.0, (Random.FRand() - 0.5) * 60000.0, (Random.FRand() - 0.5) * 4000.0);
	};
	for (FThing& Thing : Things)
	{
		Thing.Location = Place();
		Thing.CullDistanceSquared = Culls[Random.RandRange(0, 9)];
	}
	// The pass loop starts at index 7, so these odd places stay for the whole test.
	Things[3].Location = FVector(std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0);
	Things[4].Location = FVector(1.0e40, 5.0, 0.0);
	Things[5].Location = FVector(0.0, 0.0, std::numeric_limits<double>::infinity());
	Things[6].CullDistanceSquared = 2.5e7;
	FNetRelevancyGrid Grid;
	for (int32 Pass = 0; Pass < 12; ++Pass)
	{
		for (size_t Index = 7; Index < Things.size(); ++Index)
		{
			FThing& Thing = Things[Index];
			const float Roll = Random.FRand();
			if (Roll < 0.05f)
			{
				Thing.bPresent = !Thing.bPresent;
			}
			else if (Roll < 0.1f)
			{
				Thing.Location = Place();
			}
			else if (Roll < 0.5f)
			{
				Thing.Location += FVector(Random.FRandRange(-700.0f, 700.0f), Random.FRandRange(-700.0f, 700.0f), 0.0);
			}
		}
		// Right on cell edges too.
		Things[6].Location = FVector(512.0 * Pass, -1024.0 * Pass, 0.0);
		Grid.Reset();
		for (size_t Index = 0; Index < Things.size(); ++Index)
		{
			if (Things[Index].bPresent)
			{
				Grid.Add(uint32(Index), Things[Index].Location, Things[Index].CullDistanceSquared);
			}
		}
		Grid.Build();
		// Groups that change from pass to pass, as the due actors do.
		const auto GroupOf = [Pass](uint32 Slot)
		{
			// Slot 3 is in group 21 % 5 = 1 in pass 0 and in 22 % 5 = 2 in pass 1.
			return (Slot * 7 + uint32(Pass)) % 5;
		};
		Grid.Group(5, GroupOf);
		for (int32 View = 0; View < 40; ++View)
		{
			// View 0 stands exactly 5,000 units from thing 6, whose squared reach is 2.5e7, so
			// that thing must be left out.
			FVector Where = View == 0 ? FVector(512.0 * Pass + 5000.0, -1024.0 * Pass, 0.0) : Place();
			if (View == 1)
			{
				Where = Things[20].Location + FVector(4999.99, 0.0, 0.0);
			}
			std::set<uint32> Expected;
			for (size_t Index = 0; Index < Things.size(); ++Index)
			{
				const FThing& Thing = Things[Index];
				if (Thing.bPresent && FVector::DistSquared(Thing.Location, Where) < Thing.CullDistanceSquared)
				{
					Expected.insert(uint32(Index));
				}
			}
			std::multiset<uint32> Found;
			Grid.ForEachRelevant(Where, [&Found](uint32 Slot) { Found.insert(Slot); });
			ASSERT_EQ(std::set<uint32>(Found.begin(), Found.end()), Expected) << "pass " << Pass << " view " << View;
			ASSERT_EQ(Found.size(), Expected.size()) << "each once";
			// Two different groups, the same group twice (which must not double its slots), and
			// group 5, which is past the last one and must add nothing.
			const uint32 Pairs[][2] = {{4, uint32(Pass) % 4}, {uint32(View) % 5, uint32(View) % 5}, {1, 5}};
			for (const auto& Pair : Pairs)
			{
				std::set<uint32> InGroups;
				for (const uint32 Slot : Expected)
				{
					if (GroupOf(Slot) == Pair[0] || GroupOf(Slot) == Pair[1])
					{
						InGroups.insert(Slot);
					}
				}
				std::multiset<uint32> FoundIn;
				Grid.ForEachRelevantIn(
					Pair[0], Pair[1], Where, [](uint32) { return true; },
					[&FoundIn](uint32 Slot) { FoundIn.insert(Slot); });
				ASSERT_EQ(std::set<uint32>(FoundIn.begin(), FoundIn.end()), InGroups)
					<< "pass " << Pass << " view " << View << " groups " << Pair[0] << "," << Pair[1];
				ASSERT_EQ(FoundIn.size(), InGroups.size()) << "each once";
			}
		}
	}
}
