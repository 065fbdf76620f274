/*
 * Checks join tickets, reads the key document that belongs to one, builds the travel URLs that
 * carry it, and keeps a map of accepted joins by ticket. An entry can be looked up repeatedly
 * until it expires or is consumed. Consuming removes the key along with the character id, so any
 * key lookup has to come first. Time is passed in by the caller, and every call must use the same
 * clock.
 */
#include "Backend/VormekJoinTicket.h"

#include "Framework/VormekStrictJson.h"

#include "Core/Base64.h"
#include "Core/Format.h"
#include "GameFramework/GameInstance.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr size_t JoinTicketLength = 43;
constexpr size_t MinKeyBytes = 16;
// 2^63: the first value an int64 cannot hold.
constexpr double Int64Limit = 9223372036854775808.0;
} // namespace

bool IsValidJoinTicket(std::string_view Ticket)
{
	// Tests the form only, not whether the ticket is pending. The alphabet leaves out '?' and '=',
	// which separate options in the travel URLs.
	return Ticket.size() == JoinTicketLength &&
		std::all_of(Ticket.begin(), Ticket.end(), [](char C) { return Str::IsAlnum(C) || C == '-' || C == '_'; });
}

// Both outputs stay untouched on failure, since they are written after the last check. A null
// OutCharacterId means the document's characterId is not examined at all.
bool ParseJoinTicketKey(std::string_view Text, FEncryptionData& OutData, int64* OutCharacterId)
{
	std::shared_ptr<FJsonObject> Object;
	if (!ParseStrictJsonObject(Text, Object))
	{
		return false;
	}
	std::string Identifier;
	if (!Object->TryGetStringField("identifier", Identifier) || Identifier.empty())
	{
		return false;
	}
	std::string KeyText;
	std::vector<uint8> Key;
	// The minimum counts decoded bytes, not characters of the text.
	if (!Object->TryGetStringField("key", KeyText) || !FBase64::Decode(KeyText, Key) || Key.size() < MinKeyBytes)
	{
		return false;
	}
	int64 CharacterId = 0;
	if (OutCharacterId)
	{
		double Number = 0.0;
		// A value past int64 cannot be an id and must not reach the conversion.
		if (!Object->TryGetNumberField("characterId", Number) || !(Number >= 1.0) || !(Number < Int64Limit))
		{
			return false;
		}
		// Drops a fraction: 7.9 becomes 7, while 0.5 was already refused above.
		CharacterId = int64(std::trunc(Number));
	}
	OutData.Key = std::move(Key);
	OutData.Identifier = std::move(Identifier);
	if (OutCharacterId)
	{
		*OutCharacterId = CharacterId;
	}
	return true;
}

namespace VormekTravelUrl
{
std::string MakeEntryUrl(std::string_view Address, std::string_view Ticket)
{
	return Printf("%s?JoinTicket=%s?EncryptionToken=%s", Address, Ticket, Ticket);
}

std::string MakeZoneChangeUrl(std::string_view Address, std::string_view Ticket, int32 PortalId)
{
	return Printf("%s?JoinTicket=%s?EncryptionToken=%s?VormekPortal=%d", Address, Ticket, Ticket, PortalId);
}

std::string MakeAnonymousZoneChangeUrl(std::string_view Address, int32 PortalId)
{
	return Printf("%s?VormekPortal=%d", Address, PortalId);
}
} // namespace VormekTravelUrl

namespace VormekJoinTicket
{
void AddPendingJoin(FVormekPendingJoinMap& Joins, const std::string& Ticket, int64 CharacterId, double Now)
{
	// Adding a ticket again replaces its entry and restarts its lifetime. The empty key makes
	// FindPendingJoinKey refuse it, though FindPendingJoin still finds it.
	Joins[Ticket] = FVormekPendingJoin{CharacterId, Now, {}, {}};
}

void AddPendingJoin(
	FVormekPendingJoinMap& Joins, const std::string& Ticket, int64 CharacterId, double Now, const FEncryptionData& Key)
{
	Joins[Ticket] = FVormekPendingJoin{CharacterId, Now, Key.Key, Key.Identifier};
}

bool FindPendingJoinKey(FVormekPendingJoinMap& Joins, std::string_view Ticket, double Now, FEncryptionData& OutKey)
{
	PruneExpiredPendingJoins(Joins, Now);
	const auto Found = Joins.find(Ticket);
	if (Found == Joins.end() || Found->second.Key.empty())
	{
		return false;
	}
	OutKey.Key = Found->second.Key;
	OutKey.Identifier = Found->second.Identifier;
	return true;
}

void PruneExpiredPendingJoins(FVormekPendingJoinMap& Joins, double Now)
{
	// An entry exactly at the lifetime survives; only an older one goes.
	const size_t Removed = std::erase_if(
		Joins, [Now](const auto& Entry) { return Now - Entry.second.AcceptedAt > PendingJoinLifetimeSeconds; });
	if (Removed > 0)
	{
		// Erasing alone keeps the bucket count; this lets the table shrink. It can invalidate
		// iterators, so the lookups prune before they search.
		Joins.rehash(0);
	}
}

bool FindPendingJoin(FVormekPendingJoinMap& Joins, std::string_view Ticket, double Now, int64& OutCharacterId)
{
	PruneExpiredPendingJoins(Joins, Now);
	const auto Found = Joins.find(Ticket);
	if (Found == Joins.end())
	{
		return false;
	}
	// Reading leaves the entry in place and does not extend its lifetime.
	OutCharacterId = Found->second.CharacterId;
	return true;
}

bool ConsumePendingJoin(FVormekPendingJoinMap& Joins, std::string_view Ticket, double Now, FVormekPendingJoin& OutJoin)
{
	PruneExpiredPendingJoins(Joins, Now);
	const auto Found = Joins.find(Ticket);
	if (Found == Joins.end())
	{
		return false;
	}
	// Copied out before the erase, which invalidates Found. A second call with the same ticket
	// returns false.
	OutJoin = Found->second;
	Joins.erase(Found);
	return true;
}
} // namespace VormekJoinTicket
