#include "Backend/VormekCharacterOperationQueue.h"

#include "Core/Check.h"

bool FVormekCharacterOperationQueue::EnqueueOperation(int64 CharacterId, FVormekCharacterOperation Operation)
{
	check(IsInGameThread());
	if (bShutDown || CharacterId < 1 || !Operation)
	{
		return false;
	}
	FCharacterRecord& Record = Records[CharacterId];
	Record.PendingOperations.push_back({++LastSerial, std::move(Operation)});
	if (Record.InFlightToken == 0)
	{
		ReadyCharacters.push_back(CharacterId);
	}
	PumpOperations();
	return true;
}

void FVormekCharacterOperationQueue::CompleteOperation(int64 CharacterId, int64 Token)
{
	check(IsInGameThread());
	if (bShutDown || Token == 0)
	{
		return;
	}
	const auto Found = Records.find(CharacterId);
	if (Found == Records.end() || Found->second.InFlightToken != Token)
	{
		return;
	}
	Found->second.InFlightToken = 0;
	if (Found->second.PendingOperations.empty())
	{
		Records.erase(Found);
	}
	else
	{
		ReadyCharacters.push_back(CharacterId);
	}
	PumpOperations();
}

void FVormekCharacterOperationQueue::ShutdownOperationQueue()
{
	check(IsInGameThread());
	bShutDown = true;
	// Moved out first, so that a destructor that calls back finds an empty queue.
	std::unordered_map<int64, FCharacterRecord> Dropped = std::move(Records);
	Records.clear();
	ReadyCharacters.clear();
}

void FVormekCharacterOperationQueue::PumpOperations()
{
	if (bPumping || bShutDown)
	{
		return;
	}
	bPumping = true;
	while (!ReadyCharacters.empty())
	{
		const int64 CharacterId = ReadyCharacters.front();
		ReadyCharacters.pop_front();
		const auto Found = Records.find(CharacterId);
		if (Found != Records.end() && Found->second.InFlightToken == 0 && !Found->second.PendingOperations.empty())
		{
			// Taken out of the table before the call: the operation may queue, complete or shut
			// down while it runs, which may change the table under it.
			FPendingOperation Next = std::move(Found->second.PendingOperations.front());
			Found->second.PendingOperations.pop_front();
			Found->second.InFlightToken = Next.Serial;
			Next.Operation(Next.Serial);
		}
		if (bShutDown)
		{
			break;
		}
	}
	bPumping = false;
}
