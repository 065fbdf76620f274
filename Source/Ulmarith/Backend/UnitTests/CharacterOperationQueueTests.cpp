/*
 * Pins down how operations are queued per character: one whose character is idle starts inside
 * EnqueueOperation itself, unless another callback is running, and receives a serial as its token.
 * The character stays busy until CompleteOperation brings back that id with that token, which lets
 * its next operation start. Shutdown drops what is waiting and refuses anything new.
 */
#include "Backend/VormekCharacterOperationQueue.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

TEST(CharacterOperationQueue, RefusedOperationsAreDestroyedWithoutACall)
{
	FVormekCharacterOperationQueue Queue;
	// The reference count shows who still holds the callback: one for Witness and one for the
	// capture in Counting, so a copy kept by the queue would raise it above 2.
	auto Witness = std::make_shared<int32>(0);
	auto Counting = [Witness](int64)
	{
		++*Witness;
	};
	EXPECT_FALSE(Queue.EnqueueOperation(0, Counting));
	EXPECT_FALSE(Queue.EnqueueOperation(-1, Counting));
	EXPECT_FALSE(Queue.EnqueueOperation(1, std::function<void(int64)>()));
	EXPECT_FALSE(Queue.EnqueueOperation(1, static_cast<void (*)(int64)>(nullptr)));
	EXPECT_FALSE(Queue.EnqueueOperation(1, nullptr));
	EXPECT_EQ(*Witness, 0);
	EXPECT_EQ(Witness.use_count(), 2) << "only the local copy still holds the witness";

	// A queued operation that shutdown drops is destroyed, never called.
	EXPECT_TRUE(Queue.EnqueueOperation(1, [](int64) {}));
	// The operation before it was never completed, so character 1 is busy and this one waits,
	// holding the third reference.
	EXPECT_TRUE(Queue.EnqueueOperation(1, Counting));
	EXPECT_EQ(Witness.use_count(), 3);
	Queue.ShutdownOperationQueue();
	EXPECT_EQ(Witness.use_count(), 2);
	EXPECT_FALSE(Queue.EnqueueOperation(7, Counting)) << "also for a character never seen";
	EXPECT_EQ(*Witness, 0);
}

TEST(CharacterOperationQueue, StartsCharactersInTheOrderTheyBecameReady)
{
	FVormekCharacterOperationQueue Queue;
	std::vector<std::string> Log;
	std::vector<int64> Tokens;
	auto Record = [&](const char* Name)
	{
		// Name is captured by value because the parameter is gone once Record returns, while Log
		// and Tokens outlive the queued callbacks.
		return [&Log, &Tokens, Name](int64 Token)
		{
			Log.push_back(Name);
			Tokens.push_back(Token);
		};
	};

	// From inside one operation: queue behind itself, queue for two other characters, then finish.
	ASSERT_TRUE(Queue.EnqueueOperation(1,
		[&](int64 Token)
		{
			Log.push_back("a1");
			Tokens.push_back(Token);
			Queue.EnqueueOperation(1, Record("a2"));
			Queue.EnqueueOperation(3, Record("c1"));
			Queue.EnqueueOperation(2, Record("b1"));
			EXPECT_EQ(Log.size(), 1u) << "nothing starts while an operation runs";
			Queue.CompleteOperation(1, Token);
		}));
	// Serials follow queueing: a1 is 1, a2 is 2, c1 is 3, b1 is 4. Characters 3 and 2 became ready
	// while a1 ran, and character 1 only on its completion, so a2 starts last despite its lower
	// serial.
	EXPECT_EQ(Log, (std::vector<std::string>{"a1", "c1", "b1", "a2"}));
	EXPECT_EQ(Tokens, (std::vector<int64>{1, 3, 4, 2})) << "each runs with the serial it was given when queued";

	// A character's next operation waits for its own completion only.
	Queue.CompleteOperation(3, Tokens[1]);
	// Tokens[1] is 3, the serial of c1, while b1 runs under 4. The mismatch leaves character 2
	// busy, so b2 waits and c2 overtakes it.
	Queue.CompleteOperation(2, Tokens[1]);
	EXPECT_TRUE(Queue.EnqueueOperation(2, Record("b2")));
	EXPECT_TRUE(Queue.EnqueueOperation(3, Record("c2")));
	EXPECT_EQ(Log.back(), "c2");
	Queue.CompleteOperation(2, 0);
	Queue.CompleteOperation(2, Tokens[2]);
	EXPECT_EQ(Log.back(), "b2");
}

TEST(CharacterOperationQueue, ShutdownFromInsideAnOperationStopsEverythingElse)
{
	FVormekCharacterOperationQueue Queue;
	std::vector<std::string> Log;
	// Two characters become ready while character 5 runs; the first of them shuts the queue down.
	Queue.EnqueueOperation(5,
		[&](int64)
		{
			Queue.EnqueueOperation(1,
				[&](int64)
				{
					Log.push_back("shutdown");
					Queue.ShutdownOperationQueue();
				});
			Queue.EnqueueOperation(2, [&](int64) { Log.push_back("never"); });
		});
	// Character 5 never completes, yet character 1 starts once the callback of 5 returns. Its
	// shutdown then discards character 2, which was already ready.
	EXPECT_EQ(Log, (std::vector<std::string>{"shutdown"}));
}
