#include "Core/RandomStream.h"
#include "Net/NetChannelTable.h"

#include <gtest/gtest.h>

#include <map>

// Opening and closing at random, with slots that crowd the same places, against a plain map; at
// the end mostly closing, so that the lists give back their room as they go.
TEST(NetChannelTable, HoldsExactlyTheOpenChannelsThroughAddsAndRemovals)
{
	FNetChannelTable Table;
	Table.resize(5000);
	std::map<uint32, uint32> Open;
	FRandomStream Random(3);
	for (int32 Step = 0; Step < 30000; ++Step)
	{
		const uint32 Slot = uint32(Random.RandRange(0, Step < 10000 ? 300 : 4999));
		if (Random.FRand() < (Step < 20000 ? 0.55f : 0.1f))
		{
			FNetActorChannel& Channel = Table.Add(Slot);
			Channel.bOpen = true;
			Channel.SentVersion = uint32(Step);
			Open[Slot] = uint32(Step);
		}
		else
		{
			Table.Remove(Slot);
			Open.erase(Slot);
		}
		if (Step % 997 == 0)
		{
			FNetChannelTable::FCursor Cursor;
			for (uint32 Probe = 0; Probe < 5000; Probe += 1 + Probe % 3)
			{
				ASSERT_EQ(Table.FindForward(Probe, Cursor) != nullptr, Open.count(Probe) == 1) << Probe;
			}
			for (uint32 Probe = 0; Probe < 5000; ++Probe)
			{
				const auto Found = Open.find(Probe);
				ASSERT_EQ(Table[Probe].bOpen, Found != Open.end()) << Probe;
				if (Found != Open.end())
				{
					ASSERT_EQ(Table[Probe].SentVersion, Found->second);
				}
			}
		}
	}
	EXPECT_EQ(Table.NumOpen(), Open.size());
	EXPECT_EQ(Table.size(), 5000u);
	Table.clear();
	EXPECT_EQ(Table.NumOpen(), 0u);
	EXPECT_FALSE(Table[7].bOpen);
	EXPECT_EQ(Table.size(), 0u);
}
