#pragma once

#include "CoreUObject/Object.h"

#include <functional>
#include <memory>
#include <vector>

// A handle that names one binding of a multicast delegate.
class FDelegateHandle
{
public:
	FDelegateHandle() = default;
	bool IsValid() const { return Id != 0; }
	void Reset() { Id = 0; }
	bool operator==(const FDelegateHandle& Other) const { return Id == Other.Id; }

private:
	template <typename...>
	friend class TMulticastDelegate;
	explicit FDelegateHandle(uint64 InId) : Id(InId) {}
	uint64 Id = 0;
};

// Several callbacks run in the order they were added. A callback bound to an object with
// AddUObject is skipped (and dropped) once that object is gone, and RemoveAll(Object) removes every
// binding of that object. Broadcasting while a callback adds or removes bindings is safe.
template <typename... ArgTypes>
class TMulticastDelegate
{
public:
	template <typename T>
	FDelegateHandle AddUObject(T* Object, void (T::*Method)(ArgTypes...))
	{
		TWeakObjectPtr<T> Weak(Object);
		return Add(
			Object,
			[Weak, Method](ArgTypes... Args)
			{
				if (T* Target = Weak.Get())
				{
					(Target->*Method)(Args...);
				}
			},
			true);
	}

	// A callable that runs only while Object lives; it receives the object first.
	template <typename T, typename FunctionType>
	FDelegateHandle AddWeakLambda(T* Object, FunctionType Function)
	{
		TWeakObjectPtr<T> Weak(Object);
		return Add(
			Object,
			[Weak, Function](ArgTypes... Args)
			{
				if (T* Target = Weak.Get())
				{
					Function(Target, Args...);
				}
			},
			true);
	}

	FDelegateHandle AddLambda(std::function<void(ArgTypes...)> Function)
	{
		return Add(nullptr, std::move(Function), false);
	}

	void Remove(FDelegateHandle Handle)
	{
		for (auto& Binding : *Bindings)
		{
			if (Binding.Id == Handle.Id)
			{
				Binding.bRemoved = true;
			}
		}
		Compact();
	}

	void RemoveAll(const void* Object)
	{
		for (auto& Binding : *Bindings)
		{
			if (Binding.Owner == Object)
			{
				Binding.bRemoved = true;
			}
		}
		Compact();
	}

	void Clear()
	{
		for (auto& Binding : *Bindings)
		{
			Binding.bRemoved = true;
		}
		Compact();
	}

	bool IsBound() const
	{
		for (const auto& Binding : *Bindings)
		{
			if (!Binding.bRemoved && (!Binding.bWeak || Binding.OwnerRef.IsValid()))
			{
				return true;
			}
		}
		return false;
	}

	bool IsBoundToObject(const void* Object) const
	{
		for (const auto& Binding : *Bindings)
		{
			if (!Binding.bRemoved && Binding.Owner == Object)
			{
				return true;
			}
		}
		return false;
	}

	void Broadcast(ArgTypes... Args) const
	{
		// Walk a snapshot: bindings added now wait for the next broadcast; removed ones are skipped.
		const auto Snapshot = Bindings;
		const size_t Count = Snapshot->size();
		for (size_t Index = 0; Index < Count; ++Index)
		{
			const FBinding& Binding = (*Snapshot)[Index];
			if (Binding.bRemoved || !IsStillBound(Binding.Id))
			{
				continue;
			}
			Binding.Function(Args...);
		}
	}

private:
	struct FBinding
	{
		uint64 Id = 0;
		const void* Owner = nullptr;
		FWeakObjectPtr OwnerRef;
		bool bWeak = false;
		bool bRemoved = false;
		std::function<void(ArgTypes...)> Function;
	};

	FDelegateHandle Add(const UObject* Object, std::function<void(ArgTypes...)> Function, bool bWeak)
	{
		static uint64 NextId = 1;
		auto Copy = std::make_shared<std::vector<FBinding>>(*Bindings);
		FBinding Binding;
		Binding.Id = NextId++;
		Binding.Owner = Object;
		Binding.OwnerRef = FWeakObjectPtr(Object);
		Binding.bWeak = bWeak;
		Binding.Function = std::move(Function);
		Copy->push_back(std::move(Binding));
		Bindings = Copy;
		return FDelegateHandle(Copy->back().Id);
	}

	bool IsStillBound(uint64 Id) const
	{
		for (const auto& Binding : *Bindings)
		{
			if (Binding.Id == Id)
			{
				return !Binding.bRemoved;
			}
		}
		return false;
	}

	void Compact()
	{
		auto Copy = std::make_shared<std::vector<FBinding>>();
		for (const auto& Binding : *Bindings)
		{
			if (!Binding.bRemoved)
			{
				Copy->push_back(Binding);
			}
		}
		Bindings = Copy;
	}

	std::shared_ptr<std::vector<FBinding>> Bindings = std::make_shared<std::vector<FBinding>>();
};
