/*
 * Keeps the process-wide tables of objects and classes, and creates and frees objects along the
 * ownership tree. A UObject takes a slot in its constructor; StaticConstructObject then names it,
 * hands it to its outer and calls PostInitProperties. MarkAsGarbage only sets flags, and a later
 * collection releases the flagged children through DestroyTree, which calls BeginDestroy, frees
 * what the object owns and deletes it. The destructor gives the slot back and raises its serial,
 * which is how weak pointers notice that their object is gone.
 */
#include "CoreUObject/Object.h"

#include "Core/Check.h"
#include "Core/Format.h"
#include "Core/Str.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace
{
struct FObjectSlot
{
	UObject* Object = nullptr;
	// Raised each time the slot is vacated, so index and serial together name one object.
	uint32 Serial = 0;
};

// The registry lives for the whole process (never destroyed), so objects freed during static
// destruction still find it.
struct FRegistry
{
	std::vector<FObjectSlot> Slots;
	std::vector<int32> FreeSlots;
	// Ids grow with each object, while slot indexes are reused, so ids give the creation order.
	uint32 NextUniqueId = 1;
	int32 LiveObjects = 0;
	// A class may sit here under two keys, with and without its prefix letter.
	std::unordered_map<std::string, UClass*, Str::FCaseInsensitiveHash, Str::FCaseInsensitiveEqual> Classes;
	// Counts up per class and is not lowered when objects die, so freeing an object does not
	// release its number.
	std::unordered_map<const UClass*, uint32> NameCounters;
};

FRegistry& Registry()
{
	static FRegistry* Instance = new FRegistry();
	return *Instance;
}

// Frees an object after its owned objects, while it is still whole.
void DestroyTree(UObject* Object);
} // namespace

class FObjectRegistry
{
public:
	static void Register(UObject* Object)
	{
		FRegistry& R = Registry();
		int32 Index;
		if (!R.FreeSlots.empty())
		{
			// The slot keeps its raised serial, so weak pointers to the previous occupant do not
			// match the new one.
			Index = R.FreeSlots.back();
			R.FreeSlots.pop_back();
		}
		else
		{
			Index = int32(R.Slots.size());
			R.Slots.emplace_back();
		}
		R.Slots[size_t(Index)].Object = Object;
		Object->Index = Index;
		Object->UniqueId = R.NextUniqueId++;
		++R.LiveObjects;
	}

	static void Unregister(UObject* Object)
	{
		FRegistry& R = Registry();
		// A negative index means the slot was already given back; pushing it twice would let two
		// objects share it.
		if (Object->Index < 0)
		{
			return;
		}
		FObjectSlot& Slot = R.Slots[size_t(Object->Index)];
		Slot.Object = nullptr;
		// A weak pointer holding slot 5, serial 0 fails once this makes the serial 1, even after
		// slot 5 is filled again.
		++Slot.Serial;
		R.FreeSlots.push_back(Object->Index);
		Object->Index = -1;
		--R.LiveObjects;
	}

	static void DestroyOwned(UObject* Object)
	{
		// Newest first, so that later objects (which may point at earlier ones) go first.
		while (!Object->Owned.empty())
		{
			// The child leaves both lists before any callback runs, and the loop tests Owned
			// afresh, so objects added during teardown are freed too.
			std::unique_ptr<UObject> Child = std::move(Object->Owned.back());
			Object->Owned.pop_back();
			Object->OwnedView.pop_back();
			UObject* Raw = Child.release();
			Object->OnOwnedObjectRemoved(Raw);
			DestroyTree(Raw);
		}
	}

	// Counts one for each garbage child released; what that child owns goes with it uncounted. A
	// rooted child is kept, but garbage below it is still collected.
	static int32 Collect(UObject* Object)
	{
		int32 Freed = 0;
		for (size_t Index = 0; Index < Object->Owned.size();)
		{
			UObject* Child = Object->Owned[Index].get();
			if (Child->IsGarbage() && !Child->IsRooted())
			{
				Object->ReleaseOwned(Child);
				++Freed;
				// ReleaseOwned erased this entry, so the next child now sits at Index.
				continue;
			}
			Freed += Collect(Child);
			++Index;
		}
		return Freed;
	}

	static int32 GetIndex(const UObject* Object) { return Object->Index; }
};

namespace
{
void DestroyTree(UObject* Object)
{
	// Set before BeginDestroy, so weak pointers already read null during teardown, even through
	// GetEvenIfGarbage.
	Object->SetFlags(EObjectFlags::BeginDestroyed);
	Object->BeginDestroy();
	// Done before the delete because inside ~UObject the virtual OnOwnedObjectRemoved would no
	// longer reach the subclass.
	FObjectRegistry::DestroyOwned(Object);
	delete Object;
}
} // namespace

UClass::UClass(const char* InName, UClass* (*InSuperGetter)(), FFactory InFactory)
	: Name(InName)
	, SuperGetter(InSuperGetter)
	, Factory(InFactory)
{
	// The table keeps this address, so a UClass must live as long as the process, as the statics
	// in StaticClass do.
	Register(this);
}

UClass* UClass::GetSuperClass() const
{
	// Threads that race here compute the same parent. The release store pairs with the acquire
	// load, so a reader that sees the flag also sees Super.
	if (!bSuperKnown.load(std::memory_order_acquire))
	{
		UClass* Parent = SuperGetter ? SuperGetter() : nullptr;
		Super.store(Parent == this ? nullptr : Parent, std::memory_order_relaxed);
		bSuperKnown.store(true, std::memory_order_release);
	}
	return Super.load(std::memory_order_relaxed);
}

bool UClass::IsChildOf(const UClass* Other) const
{
	// A class counts as a child of itself, and a null Other gives false.
	for (const UClass* Class = this; Class; Class = Class->GetSuperClass())
	{
		if (Class == Other)
		{
			return true;
		}
	}
	return false;
}

void UClass::Register(UClass* Class)
{
	FRegistry& R = Registry();
	R.Classes[Class->Name] = Class;
	// Classes are also found without their prefix letter ("VormekCharacter").
	if (Class->Name.size() > 1 && (Class->Name[0] == 'A' || Class->Name[0] == 'U') && Str::IsAlpha(Class->Name[1]) &&
		Class->Name[1] >= 'A' && Class->Name[1] <= 'Z')
	{
		// "AActor" is also found as "Actor". The second letter must be a capital, so a name like
		// "Apple" is not shortened.
		R.Classes[Class->Name.substr(1)] = Class;
	}
}

std::vector<UClass*> UClass::GetDerivedClasses(const UClass* Base, bool bIncludeBase)
{
	// Testing a class may construct its super class's record for the first time, which registers
	// it; so walk a copy of the table, never the table itself.
	std::vector<UClass*> Candidates;
	Candidates.reserve(Registry().Classes.size());
	for (const auto& Entry : Registry().Classes)
	{
		Candidates.push_back(Entry.second);
	}
	std::vector<UClass*> Result;
	for (UClass* Class : Candidates)
	{
		// The find drops the repeat of a class that is listed under both of its keys.
		if (Class->IsChildOf(Base) && (bIncludeBase || Class != Base) &&
			std::find(Result.begin(), Result.end(), Class) == Result.end())
		{
			Result.push_back(Class);
		}
	}
	std::sort(Result.begin(), Result.end(), [](UClass* A, UClass* B) { return A->GetName() < B->GetName(); });
	return Result;
}

UObject* UClass::GetDefaultObject() const
{
	if (!DefaultObject && Factory)
	{
		// Rooted so that collection keeps it. For an abstract class the factory returns null, so
		// DefaultObject stays null and the next call tries again.
		DefaultObject = StaticConstructObject(
			const_cast<UClass*>(this), GetTransientPackage(), FName("Default__" + Name), EObjectFlags::RootSet);
	}
	return DefaultObject;
}

UClass* UClass::FindClass(std::string_view Name)
{
	FRegistry& R = Registry();
	const auto Found = R.Classes.find(Name);
	return Found == R.Classes.end() ? nullptr : Found->second;
}

UClass* UObject::StaticClass()
{
	static UClass Class("UObject", nullptr, &ObjectPrivate::Factory<UObject>);
	return &Class;
}

UObject::UObject()
{
	// Done in the base constructor, so weak pointers to the object work while derived constructors
	// run. Name and Outer are not set until later.
	FObjectRegistry::Register(this);
}

UObject::~UObject()
{
	// Objects freed through their outer have no owned objects left here; a stray delete of an
	// object that still owns others frees them too.
	FObjectRegistry::DestroyOwned(this);
	FObjectRegistry::Unregister(this);
}

UWorld* UObject::GetWorld() const
{
	return Outer ? Outer->GetWorld() : nullptr;
}

bool UObject::IsA(const UClass* Class) const
{
	return GetClass()->IsChildOf(Class);
}

void UObject::MarkAsGarbage()
{
	SetFlags(EObjectFlags::Garbage);
	for (UObject* Child : OwnedView)
	{
		// A child already flagged is skipped along with everything below it.
		if (!Child->IsGarbage())
		{
			Child->MarkAsGarbage();
		}
	}
}

void UObject::CollectOwnedGarbage()
{
	FObjectRegistry::Collect(this);
}

void UObject::AdoptOwned(UObject* Object)
{
	// Owned and OwnedView match index for index, so every change must be made to both.
	Owned.emplace_back(Object);
	OwnedView.push_back(Object);
}

void UObject::ReleaseOwned(UObject* Object)
{
	for (size_t Index = 0; Index < Owned.size(); ++Index)
	{
		if (Owned[Index].get() == Object)
		{
			// Released first so that the erase frees nothing; DestroyTree does the delete once
			// both lists are consistent.
			UObject* Raw = Owned[Index].release();
			Owned.erase(Owned.begin() + Index);
			OwnedView.erase(OwnedView.begin() + Index);
			OnOwnedObjectRemoved(Raw);
			DestroyTree(Raw);
			return;
		}
	}
}

UObject* GetTransientPackage()
{
	// Never destroyed: what it owns stays reachable until the process ends.
	static UObject* Package = []
	{
		// Built directly, since StaticConstructObject would ask for this same package while it is
		// still being initialised.
		UObject* Object = new UObject();
		Object->AddToRoot();
		return Object;
	}();
	return Package;
}

UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags)
{
	if (!Class)
	{
		return nullptr;
	}
	UObject* Object = Class->CreateInstance();
	if (!Object)
	{
		return nullptr;
	}
	if (Name.IsNone())
	{
		std::string Base = Class->GetName();
		if (Base.size() > 1 && (Base[0] == 'A' || Base[0] == 'U') && Base[1] >= 'A' && Base[1] <= 'Z')
		{
			Base = Base.substr(1);
		}
		// The class's name is interned once and the number kept beside it: a name per object
		// would grow the name table with every object a long-running server ever made.
		Name = FName(Base);
		// The first object gets 1, which GetName prints as "_0"; 0 is reserved for names given by
		// the caller.
		Object->NameNumber = Registry().NameCounters[Class]++ + 1;
	}
	Object->Name = Name;
	Object->Outer = Outer ? Outer : GetTransientPackage();
	Object->SetFlags(Flags);
	Object->Outer->AdoptOwned(Object);
	// Comes last, so the hook sees the name, flags and outer in place.
	Object->PostInitProperties();
	return Object;
}

int32 CollectGarbage()
{
	// The walk starts below the package, so the package itself is never freed.
	return FObjectRegistry::Collect(GetTransientPackage());
}

void FWeakObjectPtr::Set(const UObject* Object)
{
	if (!Object || FObjectRegistry::GetIndex(Object) < 0)
	{
		Reset();
		return;
	}
	Index = FObjectRegistry::GetIndex(Object);
	Serial = Registry().Slots[size_t(Index)].Serial;
}

UObject* FWeakObjectPtr::GetEvenIfGarbage() const
{
	if (Index < 0)
	{
		return nullptr;
	}
	const FRegistry& R = Registry();
	if (size_t(Index) >= R.Slots.size())
	{
		return nullptr;
	}
	const FObjectSlot& Slot = R.Slots[size_t(Index)];
	// The serial catches a freed or reused slot, the flag an object whose teardown has begun.
	if (Slot.Serial != Serial || !Slot.Object || Slot.Object->HasAnyFlags(EObjectFlags::BeginDestroyed))
	{
		return nullptr;
	}
	return Slot.Object;
}

UObject* FWeakObjectPtr::Get() const
{
	UObject* Object = GetEvenIfGarbage();
	return Object && !Object->IsGarbage() ? Object : nullptr;
}

std::vector<UObject*> GetObjectsOfClass(const UClass* Class, bool bIncludeGarbage)
{
	std::vector<std::pair<uint32, UObject*>> Found;
	for (const FObjectSlot& Slot : Registry().Slots)
	{
		if (Slot.Object && Slot.Object->IsA(Class) && (bIncludeGarbage || !Slot.Object->IsGarbage()) &&
			!Slot.Object->HasAnyFlags(EObjectFlags::BeginDestroyed))
		{
			Found.emplace_back(Slot.Object->GetUniqueID(), Slot.Object);
		}
	}
	// Slot order says nothing about age because slots are reused, so sorting by id restores
	// creation order.
	std::sort(Found.begin(), Found.end());
	std::vector<UObject*> Result;
	for (const auto& [Id, Object] : Found)
	{
		Result.push_back(Object);
	}
	return Result;
}

int32 GetNumLiveObjects()
{
	// Includes the transient package, default objects and garbage not yet freed.
	return Registry().LiveObjects;
}
