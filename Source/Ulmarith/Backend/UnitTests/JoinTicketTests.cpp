#include "Backend/VormekJoinTicket.h"

#include "GameFramework/GameInstance.h"

#include <gtest/gtest.h>

namespace
{
const std::string Ticket = "Qw7rTb3NcY8sHa2VkEu9DpLg5ZjRx4MfWn6CyBt1Aq0";
// 16 and 15 bytes.
const std::string Key16 = "AAECAwQFBgcICQoLDA0ODw==";
const std::string Key15 = "AAECAwQFBgcICQoLDA0O";

std::string Answer(const std::string& Key, const std::string& Tail = ",\"characterId\":5")
{
	return "{\"identifier\":\"" + Ticket + "\",\"key\":\"" + Key + "\"" + Tail + "}";
}
} // namespace

TEST(JoinTicket, FormIsExactlyUrlSafe)
{
	EXPECT_TRUE(IsValidJoinTicket(std::string(41, 'a') + "-_"));
	EXPECT_FALSE(IsValidJoinTicket(std::string(42, 'a')));
	EXPECT_FALSE(IsValidJoinTicket(std::string(44, 'a')));
	EXPECT_FALSE(IsValidJoinTicket(std::string(40, 'a') + "?x="));
	EXPECT_FALSE(IsValidJoinTicket(std::string(42, 'a') + "+"));
	// "é" is two bytes: 43 bytes but 42 characters, and not ASCII anyway.
	EXPECT_FALSE(IsValidJoinTicket(std::string(41, 'a') + "\xC3\xA9"));
}

TEST(JoinTicket, KeyAnswer)
{
	FEncryptionData Data;
	int64 CharacterId = 0;
	ASSERT_TRUE(ParseJoinTicketKey(Answer(Key16, ",\"characterId\":5.9"), Data, &CharacterId));
	EXPECT_EQ(CharacterId, 5);
	EXPECT_EQ(Data.Identifier, Ticket);
	ASSERT_EQ(Data.Key.size(), 16u);
	EXPECT_EQ(Data.Key[15], 15);

	// The key fetch does not read the id.
	FEncryptionData Fetched;
	EXPECT_TRUE(ParseJoinTicketKey(Answer(Key16, ""), Fetched));

	const std::string Refused[] = {
		Answer(Key15),
		Answer("AAECAwQFBgcICQoLDA0ODw"),
		Answer(Key15 + "-_=="),
		Answer(Key16, ""),
		Answer(Key16, ",\"characterId\":0.5"),
		Answer(Key16, ",\"characterId\":\"x\""),
		Answer(Key16, ",\"characterId\":1e300"),
		"{\"identifier\":\"\",\"key\":\"" + Key16 + "\",\"characterId\":5}",
		"{\"key\":\"" + Key16 + "\",\"characterId\":5}",
		Answer(Key16) + " x",
		"[]",
	};
	for (const std::string& Text : Refused)
	{
		FEncryptionData Kept;
		Kept.Identifier = "kept";
		int64 KeptId = 3;
		EXPECT_FALSE(ParseJoinTicketKey(Text, Kept, &KeptId)) << Text;
		EXPECT_EQ(Kept.Identifier, "kept");
		EXPECT_TRUE(Kept.Key.empty());
		EXPECT_EQ(KeptId, 3);
	}
}

TEST(JoinTicket, PendingJoinsWaitSixtySecondsAndIgnoreCase)
{
	FVormekPendingJoinMap Joins;
	VormekJoinTicket::AddPendingJoin(Joins, Ticket, 5, 100.0);
	VormekJoinTicket::AddPendingJoin(Joins, std::string(43, 'b'), 6, 50.0);

	int64 CharacterId = 0;
	// Exactly 60 s old still counts; the older one is pruned by the look-up.
	ASSERT_TRUE(VormekJoinTicket::FindPendingJoin(Joins, Str::ToLower(Ticket), 160.0, CharacterId));
	EXPECT_EQ(CharacterId, 5);
	EXPECT_EQ(Joins.size(), 1u);

	// A second consumption replaces the entry.
	VormekJoinTicket::AddPendingJoin(Joins, Str::ToUpper(Ticket), 7, 150.0);
	EXPECT_EQ(Joins.size(), 1u);
	FVormekPendingJoin Join;
	ASSERT_TRUE(VormekJoinTicket::ConsumePendingJoin(Joins, Ticket, 210.0, Join));
	EXPECT_EQ(Join.CharacterId, 7);
	EXPECT_DOUBLE_EQ(Join.AcceptedAt, 150.0);
	EXPECT_FALSE(VormekJoinTicket::ConsumePendingJoin(Joins, Ticket, 210.0, Join));

	VormekJoinTicket::AddPendingJoin(Joins, Ticket, 8, 0.0);
	EXPECT_FALSE(VormekJoinTicket::FindPendingJoin(Joins, Ticket, 60.001, CharacterId));
	EXPECT_EQ(CharacterId, 5);
	EXPECT_TRUE(Joins.empty());
}

TEST(JoinTicket, TravelUrls)
{
	EXPECT_EQ(VormekTravelUrl::MakeEntryUrl("127.0.0.1:7777", Ticket),
		"127.0.0.1:7777?JoinTicket=" + Ticket + "?EncryptionToken=" + Ticket);
	EXPECT_EQ(VormekTravelUrl::MakeZoneChangeUrl("10.0.0.2:7778", Ticket, 12),
		"10.0.0.2:7778?JoinTicket=" + Ticket + "?EncryptionToken=" + Ticket + "?VormekPortal=12");
	EXPECT_EQ(VormekTravelUrl::MakeAnonymousZoneChangeUrl("10.0.0.2:7778", 12), "10.0.0.2:7778?VormekPortal=12");
}
