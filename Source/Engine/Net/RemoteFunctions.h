#pragma once

#include "GameFramework/Actor.h"
#include "Net/NetArchive.h"

#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

class UGameNetConnection;

// Remote procedures of an actor. Every call is reliable and ordered with the other calls and
// updates of its connection. A server function runs on the server and is accepted only from the
// connection that owns the actor; a client function runs on the owning client and is sent only to
// the owning connection. A call made on the machine that runs the body (a server function on the
// server, a client function on the owning client, anything in a standalone world) runs at once,
// inside the call.
//
// Declaring one (no code generator): the stub is an ordinary member function that hands its
// arguments to the engine, the body is a virtual `_Implementation` with the same parameters, and
// the class lists its functions in GetRemoteFunctions:
//
//   void ServerBuyFromNpc(int32 NpcId, int32 ItemId);
//   virtual void ServerBuyFromNpc_Implementation(int32 NpcId, int32 ItemId);
//
//   void AVormekCharacter::GetRemoteFunctions(FRemoteFunctionList& OutFunctions) const
//   {
//       Super::GetRemoteFunctions(OutFunctions);
//       REGISTER_SERVER_RPC(AVormekCharacter, ServerBuyFromNpc);
//       REGISTER_CLIENT_RPC(AVormekCharacter, ClientShowMessage);
//   }
//   void AVormekCharacter::ServerBuyFromNpc(int32 NpcId, int32 ItemId) { CALL_RPC(ServerBuyFromNpc, NpcId, ItemId); }
//
// Arguments serialise with the property archive (NetSerializeValue); actor pointers travel as
// network ids and arrive null when the receiver does not have the actor.
enum class ERemoteFunctionKind : uint8
{
	Server,
	Client
};

struct FRemoteFunction
{
	std::string Name;
	ERemoteFunctionKind Kind = ERemoteFunctionKind::Server;
	// Reads the arguments and runs the body; false (nothing run) when they do not decode exactly.
	bool (*Invoke)(AActor* Target, FNetArchive& Ar) = nullptr;
};

namespace RemoteFunctionsPrivate
{
template <typename>
struct TBodyTraits;
template <typename C, typename... Params>
struct TBodyTraits<void (C::*)(Params...)>
{
	using Class = C;
	using Arguments = std::tuple<std::decay_t<Params>...>;
};

// About what an argument takes in the archive (a length and the elements for containers and
// texts), so that a call's buffer is sized once.
template <typename T>
size_t ArgumentBytesHint(const T& Value)
{
	if constexpr (requires {
					  Value.size();
					  typename T::value_type;
				  })
	{
		return 5 + Value.size() * sizeof(typename T::value_type);
	}
	else
	{
		return sizeof(T);
	}
}

template <auto Body>
bool Invoke(AActor* Target, FNetArchive& Ar)
{
	using Traits = TBodyTraits<decltype(Body)>;
	typename Traits::Arguments Values{};
	std::apply([&Ar](auto&... Value) { (NetSerializeValue(Ar, Value), ...); }, Values);
	if (Ar.IsError() || !Ar.GetReader().AtEnd())
	{
		return false;
	}
	std::apply([Target](auto&... Value) { (static_cast<typename Traits::Class*>(Target)->*Body)(Value...); }, Values);
	return true;
}
} // namespace RemoteFunctionsPrivate

class FRemoteFunctionList
{
public:
	template <auto Body>
	void AddServer(const char* Name)
	{
		Add(Name, ERemoteFunctionKind::Server, &RemoteFunctionsPrivate::Invoke<Body>);
	}
	template <auto Body>
	void AddClient(const char* Name)
	{
		Add(Name, ERemoteFunctionKind::Client, &RemoteFunctionsPrivate::Invoke<Body>);
	}
	const FRemoteFunction* Find(std::string_view Name) const;
	const std::vector<FRemoteFunction>& GetFunctions() const { return Functions; }

private:
	void Add(const char* Name, ERemoteFunctionKind Kind, bool (*Invoke)(AActor*, FNetArchive&));
	std::vector<FRemoteFunction> Functions;
};

// The list of the actor's class, built from the actor the first time the class is seen.
const FRemoteFunctionList& GetRemoteFunctionList(const AActor* Actor);

enum class ERemoteCallRoute : uint8
{
	Local,
	Remote,
	Drop
};

struct FRemoteCallTarget
{
	ERemoteCallRoute Route = ERemoteCallRoute::Drop;
	UGameNetConnection* Connection = nullptr;
	INetObjectMap* ObjectMap = nullptr;
};

// Where a call of Function on Actor goes from this machine.
FRemoteCallTarget RouteRemoteCall(AActor* Actor, const FRemoteFunction& Function);
// Room ahead of a call's arguments for the header the driver writes there (the message type, the
// actor's network id and the function's name), so that the call is sent from the buffer its
// arguments were written into.
inline size_t RemoteCallHeaderRoom(const FRemoteFunction& Function)
{
	return 1 + 5 + 5 + Function.Name.size();
}
// Message holds RemoteCallHeaderRoom bytes of room, then the arguments.
void SendRemoteCall(
	const FRemoteCallTarget& Target, AActor* Actor, const FRemoteFunction& Function, std::vector<uint8>&& Message);
// Null (with an error line) when the actor's class does not list Name.
const FRemoteFunction* FindRemoteFunction(const AActor* Actor, const char* Name);

template <typename TObject, typename TOwner, typename... TParams, typename... TArgs>
void CallRemoteFunction(TObject* Object, const char* Name, void (TOwner::*Body)(TParams...), TArgs&&... Args)
{
	static_assert(std::is_base_of_v<AActor, TObject> && std::is_base_of_v<TOwner, TObject>,
		"remote functions are members of actors");
	const FRemoteFunction* Function = FindRemoteFunction(Object, Name);
	if (!Function)
	{
		return;
	}
	const FRemoteCallTarget Target = RouteRemoteCall(Object, *Function);
	if (Target.Route == ERemoteCallRoute::Local)
	{
		(Object->*Body)(std::forward<TArgs>(Args)...);
		return;
	}
	if (Target.Route != ERemoteCallRoute::Remote)
	{
		return;
	}
	std::tuple<std::decay_t<TParams>...> Values{std::forward<TArgs>(Args)...};
	FNetWriter Writer;
	const size_t Room = RemoteCallHeaderRoom(*Function);
	const size_t Hint = std::apply([](const auto&... Value)
		{ return (size_t(16) + ... + RemoteFunctionsPrivate::ArgumentBytesHint(Value)); },
		Values);
	Writer.GetMutableBytes().reserve(Room + Hint);
	Writer.GetMutableBytes().resize(Room);
	FNetArchive Ar(Writer, Target.ObjectMap);
	std::apply([&Ar](auto&... Value) { (NetSerializeValue(Ar, Value), ...); }, Values);
	SendRemoteCall(Target, Object, *Function, std::move(Writer.GetMutableBytes()));
}

// In GetRemoteFunctions (its parameter is named OutFunctions).
#define REGISTER_SERVER_RPC(Class, Name) OutFunctions.AddServer<&Class::Name##_Implementation>(#Name)
#define REGISTER_CLIENT_RPC(Class, Name) OutFunctions.AddClient<&Class::Name##_Implementation>(#Name)
// The body of a stub: hands the arguments to the engine with the function's name.
#define CALL_RPC(Name, ...) CallRemoteFunction(this, #Name, &ThisClass::Name##_Implementation, ##__VA_ARGS__)
