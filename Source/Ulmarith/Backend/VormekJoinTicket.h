#pragma once

// Join tickets: their form, the key answer of the services, the travel URLs that carry a ticket
// and the zone server's table of consumed tickets waiting for their login.

#include "Core/CoreTypes.h"
#include "Core/Str.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct FEncryptionData;

// Exactly 43 characters, each an ASCII letter, a digit, "-" or "_": the form keeps "?" and "="
// (travel-URL options) out of a ticket.
bool IsValidJoinTicket(std::string_view Ticket);

// Reads a key answer {"identifier", "key" (standard Base64, at least 16 bytes), "characterId"}.
// With OutCharacterId the id is required (a number of at least 1 that fits int64; its fraction is
// dropped); without it "characterId" is not read. On success only, Key and Identifier of OutData
// are replaced. Never logs: the key is a secret.
bool ParseJoinTicketKey(std::string_view Text, FEncryptionData& OutData, int64* OutCharacterId = nullptr);

// The three travel URLs to a zone server at Address ("host:port"); the ticket rides twice, as
// "JoinTicket" for the admission and as "EncryptionToken" for the key exchange.
namespace VormekTravelUrl
{
// First entry from the front end or the connect panel.
std::string MakeEntryUrl(std::string_view Address, std::string_view Ticket);
// Zone change of a character with a ticket.
std::string MakeZoneChangeUrl(std::string_view Address, std::string_view Ticket, int32 PortalId);
// Zone change without a ticket (anonymous character, or no account credentials on the client).
std::string MakeAnonymousZoneChangeUrl(std::string_view Address, int32 PortalId);
} // namespace VormekTravelUrl

// A ticket the zone server consumed, waiting for its login.
struct FVormekPendingJoin
{
	int64 CharacterId = 0;
	// Seconds of the platform's monotonic clock when the consumption succeeded.
	double AcceptedAt = 0.0;
	// The key and identifier the consumption gave: a later hello with the ticket (its owner's,
	// after a copy spent it first) is checked against them without consuming it again.
	std::vector<uint8> Key;
	std::string Identifier;
};

// Consumed tickets by ticket text, compared without regard to ASCII case.
using FVormekPendingJoinMap =
	std::unordered_map<std::string, FVormekPendingJoin, Str::FCaseInsensitiveHash, Str::FCaseInsensitiveEqual>;

// The rules of the pending-join table; the game instance keeps the map and passes its clock.
namespace VormekJoinTicket
{
// How long a consumed ticket waits for its login.
constexpr double PendingJoinLifetimeSeconds = 60.0;

// A second consumption of the same ticket replaces the entry.
void AddPendingJoin(FVormekPendingJoinMap& Joins, const std::string& Ticket, int64 CharacterId, double Now);
void AddPendingJoin(
	FVormekPendingJoinMap& Joins, const std::string& Ticket, int64 CharacterId, double Now, const FEncryptionData& Key);
// Prunes, then gives the key a pending ticket's consumption gave; false when it has none.
bool FindPendingJoinKey(FVormekPendingJoinMap& Joins, std::string_view Ticket, double Now, FEncryptionData& OutKey);
// Drops entries older than the lifetime (one exactly 60 s old stays) and then gives back storage.
void PruneExpiredPendingJoins(FVormekPendingJoinMap& Joins, double Now);
// Prunes, then looks the ticket up; OutCharacterId is untouched when it is not found.
bool FindPendingJoin(FVormekPendingJoinMap& Joins, std::string_view Ticket, double Now, int64& OutCharacterId);
// Prunes, then takes the entry out; OutJoin is untouched when it is not found.
bool ConsumePendingJoin(FVormekPendingJoinMap& Joins, std::string_view Ticket, double Now, FVormekPendingJoin& OutJoin);
} // namespace VormekJoinTicket
