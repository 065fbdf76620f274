#pragma once

#include "Core/CoreTypes.h"
#include "Core/Name.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

class UObject;
class UWorld;

// Run-time class information: a name, a parent and a factory. Classes declare themselves with
// DECLARE_CLASS in their body; the registry finds a class by name once it has been touched
// (StaticClass) or registered (UClass::Register).
class UClass
{
public:
	using FFactory = UObject* (*)();

	UClass(const char* InName, UClass* (*InSuperGetter)(), FFactory InFactory);

	const std::string& GetName() const { return Name; }
	UClass* GetSuperClass() const;
	bool IsChildOf(const UClass* Other) const;
	bool CanCreate() const { return Factory != nullptr; }
	// A new object of this class, or null for an abstract class.
	UObject* CreateInstance() const { return Factory ? Factory() : nullptr; }

	// Finds a class by its name ("VormekCharacter" or "AVormekCharacter", ignoring case).
	static UClass* FindClass(std::string_view Name);
	// Every registered class that is Base or derives from it, sorted by name.
	static std::vector<UClass*> GetDerivedClasses(const UClass* Base, bool bIncludeBase = false);
	// One instance kept for the life of the process, for questions asked of a class (abstract
	// classes have none).
	UObject* GetDefaultObject() const;
	static void Register(UClass* Class);

private:
	std::string Name;
	UClass* (*SuperGetter)();
	FFactory Factory;
	mutable UObject* DefaultObject = nullptr;
	// The parent, asked of SuperGetter once: casts walk this chain all the time.
	mutable std::atomic<UClass*> Super{nullptr};
	mutable std::atomic<bool> bSuperKnown{false};
};

namespace ObjectPrivate
{
template <typename T>
UObject* Factory()
{
	if constexpr (std::is_abstract_v<T> || !std::is_default_constructible_v<T>)
	{
		return nullptr;
	}
	else
	{
		return new T();
	}
}
} // namespace ObjectPrivate

// In each class body: DECLARE_CLASS(AVormekGround, AActor)
#define DECLARE_CLASS(TClass, TSuperClass)                                                                             \
public:                                                                                                                \
	using Super = TSuperClass;                                                                                         \
	using ThisClass = TClass;                                                                                          \
	static UClass* StaticClass()                                                                                       \
	{                                                                                                                  \
		static UClass Class(#TClass, &TSuperClass::StaticClass, &ObjectPrivate::Factory<TClass>);                      \
		return &Class;                                                                                                 \
	}                                                                                                                  \
	UClass* GetClass() const override                                                                                  \
	{                                                                                                                  \
		return StaticClass();                                                                                          \
	}                                                                                                                  \
	/* Registers the class at load, so that it can be found by name and among subclasses. */                           \
	static inline UClass* const StaticClassAtLoad = TClass::StaticClass();                                             \
                                                                                                                       \
private:

enum class EObjectFlags : uint32
{
	None = 0,
	Transient = 1 << 0,
	// Kept alive by the engine until explicitly released (RemoveFromRoot).
	RootSet = 1 << 1,
	// Marked for destruction; the memory stays valid until the next collection or the outer's end.
	Garbage = 1 << 2,
	// Set while the object's destructor runs.
	BeginDestroyed = 1 << 3,
};

// The base of every engine and game object. An object is owned by its outer (the object it was
// created in: a world owns its actors, an actor its components); objects created without an outer
// belong to the transient package until the process ends or they are released. Destruction is
// two-phase: MarkAsGarbage flags the object (IsValid turns false, weak pointers go null) and the
// memory is freed when its outer goes or the next CollectGarbage pass runs, so a call on a
// just-destroyed object sees the flag instead of freed memory.
class UObject
{
public:
	UObject();
	virtual ~UObject();
	UObject(const UObject&) = delete;
	UObject& operator=(const UObject&) = delete;

	static UClass* StaticClass();
	virtual UClass* GetClass() const { return StaticClass(); }

	// An object named after its class ("Pawn_3") keeps the number apart from the interned name;
	// GetFName interns the whole name only when asked.
	FName GetFName() const { return NameNumber ? FName(GetName()) : Name; }
	std::string GetName() const
	{
		return NameNumber ? Name.ToString() + "_" + std::to_string(NameNumber - 1) : Name.ToString();
	}
	UObject* GetOuter() const { return Outer; }
	// The world this object lives in, through its outer chain; null when there is none.
	virtual UWorld* GetWorld() const;
	uint32 GetUniqueID() const { return UniqueId; }

	bool IsA(const UClass* Class) const;
	template <typename T>
	bool IsA() const
	{
		return IsA(T::StaticClass());
	}

	bool HasAnyFlags(EObjectFlags Flags) const { return (uint32(ObjectFlags) & uint32(Flags)) != 0; }
	void SetFlags(EObjectFlags Flags) { ObjectFlags = EObjectFlags(uint32(ObjectFlags) | uint32(Flags)); }
	void ClearFlags(EObjectFlags Flags) { ObjectFlags = EObjectFlags(uint32(ObjectFlags) & ~uint32(Flags)); }
	void AddToRoot() { SetFlags(EObjectFlags::RootSet); }
	void RemoveFromRoot() { ClearFlags(EObjectFlags::RootSet); }
	bool IsRooted() const { return HasAnyFlags(EObjectFlags::RootSet); }

	// Flags the object (and the objects it owns) for destruction.
	void MarkAsGarbage();
	bool IsGarbage() const { return HasAnyFlags(EObjectFlags::Garbage); }

	// Called once the object has its name and outer, right after construction.
	virtual void PostInitProperties() {}
	// Called once when the object is being torn down, before its owned objects go.
	virtual void BeginDestroy() {}

	// Objects owned by this one (created with it as outer), in creation order.
	const std::vector<UObject*>& GetOwnedObjects() const { return OwnedView; }

	// Creates a component or other subobject with this object as outer during construction.
	template <typename T>
	T* CreateDefaultSubobject(FName SubobjectName);

	// Frees owned objects that are marked as garbage (recursively).
	void CollectOwnedGarbage();

protected:
	// Hook for subclasses that keep their own lists of owned objects (a world's actors).
	virtual void OnOwnedObjectRemoved(UObject*) {}

private:
	friend class FObjectRegistry;
	friend UObject* StaticConstructObject(UClass*, UObject*, FName, EObjectFlags);

	void AdoptOwned(UObject* Object);
	void ReleaseOwned(UObject* Object);

	FName Name;
	// 0 for a given name, else the class's counter + 1.
	uint32 NameNumber = 0;
	UObject* Outer = nullptr;
	EObjectFlags ObjectFlags = EObjectFlags::None;
	uint32 UniqueId = 0;
	int32 Index = -1;
	std::vector<std::unique_ptr<UObject>> Owned;
	std::vector<UObject*> OwnedView;
};

// The object that owns every object created without an outer.
UObject* GetTransientPackage();

// Creates an object of Class (a subclass of T) in Outer (the transient package when null), with a
// unique name made from the class name when Name is none. Null when the class is abstract or not
// a T.
UObject* StaticConstructObject(UClass* Class, UObject* Outer, FName Name, EObjectFlags Flags);

template <typename T>
T* NewObject(
	UObject* Outer = nullptr, UClass* Class = nullptr, FName Name = NAME_None, EObjectFlags Flags = EObjectFlags::None)
{
	UClass* ObjectClass = Class ? Class : T::StaticClass();
	if (!ObjectClass->IsChildOf(T::StaticClass()))
	{
		return nullptr;
	}
	return static_cast<T*>(StaticConstructObject(ObjectClass, Outer, Name, Flags));
}

template <typename T>
T* UObject::CreateDefaultSubobject(FName SubobjectName)
{
	return NewObject<T>(this, T::StaticClass(), SubobjectName);
}

// Frees every object marked as garbage, everywhere. Returns how many were freed.
int32 CollectGarbage();

// True when the object exists and is not marked for destruction.
inline bool IsValid(const UObject* Object)
{
	return Object && !Object->IsGarbage();
}

template <typename To, typename From>
To* Cast(From* Object)
{
	if constexpr (std::is_base_of_v<To, From>)
	{
		return Object;
	}
	else
	{
		return Object && Object->IsA(To::StaticClass()) ? static_cast<To*>(Object) : nullptr;
	}
}

template <typename To, typename From>
const To* Cast(const From* Object)
{
	return Cast<To>(const_cast<From*>(Object));
}

template <typename To, typename From>
To* CastChecked(From* Object);

// A reference that turns null once its object is destroyed (marked as garbage or freed). It
// never dangles: it holds the object's slot and serial number, not only its address.
class FWeakObjectPtr
{
public:
	FWeakObjectPtr() = default;
	FWeakObjectPtr(const UObject* Object) { Set(Object); }

	void Set(const UObject* Object);
	void Reset()
	{
		Index = -1;
		Serial = 0;
	}
	// The object, or null when it is gone or marked for destruction.
	UObject* Get() const;
	// The object even while it is marked for destruction (until its memory is freed).
	UObject* GetEvenIfGarbage() const;
	bool IsValid() const { return Get() != nullptr; }
	bool IsStale() const { return Index >= 0 && GetEvenIfGarbage() == nullptr; }
	bool operator==(const FWeakObjectPtr& Other) const { return Index == Other.Index && Serial == Other.Serial; }
	bool operator!=(const FWeakObjectPtr& Other) const { return !(*this == Other); }
	size_t GetHash() const { return std::hash<uint64>()((uint64(uint32(Index)) << 32) | Serial); }

private:
	int32 Index = -1;
	uint32 Serial = 0;
};

template <typename T>
class TWeakObjectPtr
{
public:
	TWeakObjectPtr() = default;
	TWeakObjectPtr(std::nullptr_t) {}
	TWeakObjectPtr(const T* Object) : Weak(Object) {}
	template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
	TWeakObjectPtr(const TWeakObjectPtr<U>& Other) : Weak(Other.Get())
	{
	}

	T* Get() const { return static_cast<T*>(Weak.Get()); }
	T* operator->() const { return Get(); }
	T& operator*() const { return *Get(); }
	bool IsValid() const { return Weak.IsValid(); }
	bool IsStale() const { return Weak.IsStale(); }
	explicit operator bool() const { return IsValid(); }
	void Reset() { Weak.Reset(); }
	bool operator==(const TWeakObjectPtr& Other) const { return Weak == Other.Weak; }
	bool operator!=(const TWeakObjectPtr& Other) const { return Weak != Other.Weak; }
	bool operator==(const T* Object) const { return Get() == Object; }
	size_t GetHash() const { return Weak.GetHash(); }

private:
	FWeakObjectPtr Weak;
};

template <typename T>
struct std::hash<TWeakObjectPtr<T>>
{
	size_t operator()(const TWeakObjectPtr<T>& Pointer) const noexcept { return Pointer.GetHash(); }
};

template <>
struct std::hash<FWeakObjectPtr>
{
	size_t operator()(const FWeakObjectPtr& Pointer) const noexcept { return Pointer.GetHash(); }
};

// Objects of a class, in creation order (for tools and tests).
std::vector<UObject*> GetObjectsOfClass(const UClass* Class, bool bIncludeGarbage = false);
int32 GetNumLiveObjects();
