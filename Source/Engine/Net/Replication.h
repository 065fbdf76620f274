#pragma once

#include "Net/NetArchive.h"

#include <concepts>
#include <memory>
#include <utility>
#include <vector>

// Who a replicated property goes to. A connection owns an actor when the actor's owner chain
// ends at that connection's player controller; it sees the actor as an autonomous proxy when it
// owns it and the actor's remote role is autonomous (the player's pawn and controller), else as
// a simulated proxy.
enum ELifetimeCondition : uint8
{
	// Every connection that has the actor.
	COND_None,
	// Only with the actor's first replication to a connection, never afterwards.
	COND_InitialOnly,
	COND_OwnerOnly,
	COND_SkipOwner,
	COND_SimulatedOnly,
	COND_AutonomousOnly,
	COND_Max
};

// A received value waiting to be applied; Apply stores it and tells whether the value changed.
class FRepStagedValue
{
public:
	virtual ~FRepStagedValue() = default;
	virtual bool Apply(UObject* Object) = 0;
};

// One entry of a class's replicated-property list, filled by the DOREPLIFETIME macros in
// GetLifetimeReplicatedProps:
//
//   void AVormekGround::GetLifetimeReplicatedProps(std::vector<FLifetimeProperty>& OutLifetimeProps) const
//   {
//       Super::GetLifetimeReplicatedProps(OutLifetimeProps);
//       DOREPLIFETIME_NOTIFY(AVormekGround, ZoneId, OnRep_ZoneId);
//       DOREPLIFETIME_CONDITION(AVormekCharacter, Gold, COND_OwnerOnly);
//   }
//
// The server sends a property to a connection when its value changed since the value that
// connection last received; a client applies every property of one update and then runs each
// RepNotify handler (void OnRep_X(), once per update even when it serves several properties) of
// the properties whose value differs from the one it had. The type needs operator== and a
// NetSerializeValue overload (structs: NetSerialize).
struct FLifetimeProperty
{
	const char* Name = "";
	ELifetimeCondition Condition = COND_None;
	void (*Save)(const UObject* Object, FNetArchive& Ar) = nullptr;
	// Reads a value into a copy of the object's current one; nothing changes until Apply.
	std::unique_ptr<FRepStagedValue> (*Stage)(const UObject* Object, FNetArchive& Ar) = nullptr;
	void (*Notify)(UObject* Object) = nullptr;
	// How the server tells that the value changed, the member's size and its place in the object
	// (the class's property list fills that in).
	ENetValueKind ValueKind = ENetValueKind::Serialised;
	uint16 ValueSize = 0;
	uint32 ValueOffset = 0;
	const void* (*Value)(const UObject* Object) = nullptr;
	// True only when saving the value would write exactly these bytes; null when that takes
	// serialising.
	bool (*WritesBytes)(const UObject* Object, const uint8* Bytes, size_t Size) = nullptr;

	template <auto Member>
	static FLifetimeProperty Make(const char* InName, ELifetimeCondition InCondition, void (*InNotify)(UObject*));
	template <auto Handler>
	static void NotifyThunk(UObject* Object);
};

namespace ReplicationPrivate
{
template <typename>
struct TMemberTraits;
template <typename C, typename T>
struct TMemberTraits<T C::*>
{
	using Class = C;
	using Type = T;
};
template <typename>
struct THandlerTraits;
template <typename C>
struct THandlerTraits<void (C::*)()>
{
	using Class = C;
};

template <auto Member>
class TStagedMember final : public FRepStagedValue
{
public:
	using Class = typename TMemberTraits<decltype(Member)>::Class;
	using Type = typename TMemberTraits<decltype(Member)>::Type;
	Type Value{};
	bool Apply(UObject* Object) override
	{
		Type& Field = static_cast<Class*>(Object)->*Member;
		const bool bChanged = !(Field == Value);
		Field = std::move(Value);
		return bChanged;
	}
};

template <auto Member>
void SaveMember(const UObject* Object, FNetArchive& Ar)
{
	using Traits = TMemberTraits<decltype(Member)>;
	auto& Field = const_cast<typename Traits::Type&>(static_cast<const typename Traits::Class*>(Object)->*Member);
	NetSerializeValue(Ar, Field);
}

template <auto Member>
const void* MemberValue(const UObject* Object)
{
	return &(static_cast<const typename TMemberTraits<decltype(Member)>::Class*>(Object)->*Member);
}

template <auto Member>
bool MemberWritesBytes(const UObject* Object, const uint8* Bytes, size_t Size)
{
	return NetWritesBytes(
		static_cast<const typename TMemberTraits<decltype(Member)>::Class*>(Object)->*Member, Bytes, Size);
}

template <auto Member>
std::unique_ptr<FRepStagedValue> StageMember(const UObject* Object, FNetArchive& Ar)
{
	using Traits = TMemberTraits<decltype(Member)>;
	auto Staged = std::make_unique<TStagedMember<Member>>();
	Staged->Value = static_cast<const typename Traits::Class*>(Object)->*Member;
	NetSerializeValue(Ar, Staged->Value);
	return Staged;
}
} // namespace ReplicationPrivate

template <auto Member>
FLifetimeProperty FLifetimeProperty::Make(
	const char* InName, ELifetimeCondition InCondition, void (*InNotify)(UObject*))
{
	using Type = typename ReplicationPrivate::TMemberTraits<decltype(Member)>::Type;
	static_assert(std::equality_comparable<Type>, "a replicated property's type needs operator==");
	FLifetimeProperty Property;
	Property.Name = InName;
	Property.Condition = InCondition;
	Property.Save = &ReplicationPrivate::SaveMember<Member>;
	Property.Stage = &ReplicationPrivate::StageMember<Member>;
	Property.Notify = InNotify;
	Property.ValueKind = NetValueKind<Type>();
	Property.ValueSize = uint16(sizeof(Type) <= 0xFFFF ? sizeof(Type) : 0);
	Property.Value = &ReplicationPrivate::MemberValue<Member>;
	if constexpr (TCanTellNetBytes<Type>)
	{
		Property.WritesBytes = &ReplicationPrivate::MemberWritesBytes<Member>;
	}
	return Property;
}

template <auto Handler>
void FLifetimeProperty::NotifyThunk(UObject* Object)
{
	using Class = typename ReplicationPrivate::THandlerTraits<decltype(Handler)>::Class;
	(static_cast<Class*>(Object)->*Handler)();
}

// In GetLifetimeReplicatedProps (its parameter is named OutLifetimeProps).
#define DOREPLIFETIME(Class, Member)                                                                                   \
	OutLifetimeProps.push_back(FLifetimeProperty::Make<&Class::Member>(#Member, COND_None, nullptr))
#define DOREPLIFETIME_CONDITION(Class, Member, Condition)                                                              \
	OutLifetimeProps.push_back(FLifetimeProperty::Make<&Class::Member>(#Member, Condition, nullptr))
#define DOREPLIFETIME_NOTIFY(Class, Member, Handler)                                                                   \
	OutLifetimeProps.push_back(                                                                                        \
		FLifetimeProperty::Make<&Class::Member>(#Member, COND_None, &FLifetimeProperty::NotifyThunk<&Class::Handler>))
#define DOREPLIFETIME_CONDITION_NOTIFY(Class, Member, Condition, Handler)                                              \
	OutLifetimeProps.push_back(                                                                                        \
		FLifetimeProperty::Make<&Class::Member>(#Member, Condition, &FLifetimeProperty::NotifyThunk<&Class::Handler>))
