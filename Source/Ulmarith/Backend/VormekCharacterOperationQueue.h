#pragma once

// Serialises the zone server's asynchronous work for one character at the persistence API: at
// most one operation per character is in flight, a character's operations start in the order
// they were queued, and different characters never wait for each other. A reconnect load queued
// behind a save therefore never reads a state older than that save. Game thread only.

#include "Core/CoreTypes.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>

// A move-only callable that receives its operation token when it starts. It is empty when made
// from nothing, from a null function pointer or from an empty function object.
class FVormekCharacterOperation
{
public:
	FVormekCharacterOperation() = default;
	FVormekCharacterOperation(std::nullptr_t) {}

	template <typename FunctionType,
		typename = std::enable_if_t<!std::is_same_v<std::decay_t<FunctionType>, FVormekCharacterOperation> &&
			std::is_invocable_v<std::decay_t<FunctionType>&, int64>>>
	FVormekCharacterOperation(FunctionType&& Function)
	{
		using FStored = std::decay_t<FunctionType>;
		if constexpr (std::is_constructible_v<bool, const FStored&>)
		{
			if (!static_cast<bool>(Function))
			{
				return;
			}
		}
		Callable = std::make_unique<TCallable<FStored>>(std::forward<FunctionType>(Function));
	}

	FVormekCharacterOperation(FVormekCharacterOperation&&) = default;
	FVormekCharacterOperation& operator=(FVormekCharacterOperation&&) = default;

	explicit operator bool() const { return Callable != nullptr; }
	void operator()(int64 Token) { Callable->Call(Token); }

private:
	struct ICallable
	{
		virtual ~ICallable() = default;
		virtual void Call(int64 Token) = 0;
	};
	template <typename FunctionType>
	struct TCallable final : ICallable
	{
		template <typename ArgType>
		explicit TCallable(ArgType&& InFunction) : Function(std::forward<ArgType>(InFunction))
		{
		}
		void Call(int64 Token) override { Function(Token); }
		FunctionType Function;
	};

	std::unique_ptr<ICallable> Callable;
};

class FVormekCharacterOperationQueue
{
public:
	// Queues the operation behind the character's earlier ones and starts it at once when nothing
	// of that character is in flight (it may even have completed when this returns). False, and
	// the operation destroyed without a call, after shutdown, for an id below 1 or for an empty
	// operation.
	bool EnqueueOperation(int64 CharacterId, FVormekCharacterOperation Operation);
	// Ends the character's operation in flight and starts its next one. Ignored after shutdown,
	// for a character with nothing in flight and for any token but the one in flight (a stale
	// or foreign completion). May be called from inside a running operation.
	void CompleteOperation(int64 CharacterId, int64 Token);
	// Drops every queued operation without calling it and refuses all later work. Operations in
	// flight are forgotten; their owner cancels their requests.
	void ShutdownOperationQueue();

private:
	struct FPendingOperation
	{
		int64 Serial = 0;
		FVormekCharacterOperation Operation;
	};
	struct FCharacterRecord
	{
		// Serial of the operation started and not yet completed; 0 when none.
		int64 InFlightToken = 0;
		std::deque<FPendingOperation> PendingOperations;
	};

	void PumpOperations();

	// A record exists while its character has an operation in flight or queued.
	std::unordered_map<int64, FCharacterRecord> Records;
	// Characters whose next operation may start, first in first out; repeats are harmless.
	std::deque<int64> ReadyCharacters;
	// Serials are unique for the queue's life and start at 1, so token 0 never matches.
	int64 LastSerial = 0;
	bool bPumping = false;
	bool bShutDown = false;
};
