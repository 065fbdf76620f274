// Party, chat routing, mail and the Ashram and Union names between characters of one server
// world. Each character records what its owning client would be told.

#include "Character/VormekCharacter.h"
#include "Social/UnitTests/RecordingCharacter.h"
#include "Social/VormekChat.h"

#include "GameFramework/World.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Gives every test its own world and tears it down afterwards. Tests call the server functions
// directly and then read the outcome from the characters' members and from the lists the recording
// class fills. The world is never ticked here: time moves just where a test changes TimeSeconds,
// which makes the throttling checks exact.
struct FSocialFixture : ::testing::Test
{
	void SetUp() override
	{
		World = UWorld::CreateWorld(EWorldType::Game, false);
		World->BeginPlay();
	}
	void TearDown() override { World->DestroyWorld(false); }

	// The name is set after spawning and is what invitations, whispers and letters look up.
	// Characters start at the origin unless told otherwise, so position matters only to tests that
	// pass one.
	ARecordingCharacter* Add(const std::string& Name, const FVector& At = FVector::ZeroVector)
	{
		ARecordingCharacter* Character = World->SpawnActor<ARecordingCharacter>(At, FRotator::ZeroRotator);
		Character->CharacterName = Name;
		return Character;
	}

	// Chat lines are throttled per speaker: each line here is said later than the one before.
	void Say(ARecordingCharacter* Speaker, const std::string& Typed)
	{
		// One second is longer than the gap between lines, so a line sent through here is not
		// refused for haste.
		World->TimeSeconds += 1.0;
		Speaker->ServerSay_Implementation(Typed);
	}

	UWorld* World = nullptr;
};

TEST_F(FSocialFixture, PartyFormsByNameAndPassesLeadershipOn)
{
	ARecordingCharacter* Naga = Add("Naga01");
	ARecordingCharacter* Deva = Add("Deva02");
	ARecordingCharacter* Third = Add("Yaksa03");

	// Typed in lower case on purpose: the lookup ignores case, while the notices below show the
	// name as the character spells it.
	Naga->ServerInviteParty_Implementation("deva02");
	// Inviting forms a party of one at once, before any answer, with the inviter as its leader.
	EXPECT_EQ(Naga->PartyLeaderName, "Naga01");
	ASSERT_EQ(Naga->PartyMembers.size(), 1u);
	EXPECT_EQ(Deva->PendingPartyInviteFrom, "Naga01");
	EXPECT_EQ(Deva->Notices.back(), "Naga01 convidou voce para o grupo (abra Party para aceitar)");
	EXPECT_EQ(Naga->Notices.back(), "Convite de grupo enviado para Deva02");

	Deva->ServerRespondPartyInvite_Implementation(true);
	EXPECT_EQ(Deva->PartyLeaderName, "Naga01");
	EXPECT_TRUE(Deva->PendingPartyInviteFrom.empty());
	ASSERT_EQ(Naga->PartyMembers.size(), 2u);
	// Each member holds its own copy of the member list, so a join has to update both; the leader
	// stands first.
	EXPECT_EQ(Naga->PartyMembers, Deva->PartyMembers);
	EXPECT_TRUE(Naga->PartyMembers[0].bLeader);
	EXPECT_FALSE(Naga->PartyMembers[1].bLeader);
	EXPECT_EQ(Deva->Notices.back(), "Voce entrou no grupo de Naga01");

	// Any member invites; a character in a party cannot be invited.
	Deva->ServerInviteParty_Implementation("Yaksa03");
	Third->ServerRespondPartyInvite_Implementation(true);
	ASSERT_EQ(Third->PartyMembers.size(), 3u);
	// The refusal goes to the one who invites, and Naga01 receives no new invitation.
	Deva->ServerInviteParty_Implementation("Naga01");
	EXPECT_EQ(Deva->Notices.back(), "Naga01 ja esta em um grupo");

	// The leader leaves a party of three: the first remaining member leads.
	Naga->ServerLeaveParty_Implementation();
	EXPECT_EQ(Naga->Notices.back(), "Voce saiu do grupo");
	EXPECT_TRUE(Naga->PartyLeaderName.empty());
	EXPECT_TRUE(Naga->PartyMembers.empty());
	EXPECT_EQ(Deva->Notices.back(), "Naga01 saiu do grupo");
	EXPECT_EQ(Third->Notices.back(), "Naga01 saiu do grupo");
	// The leader is stored by name on each member, so both remaining characters must be rewritten,
	// Deva02 included, who now leads.
	EXPECT_EQ(Deva->PartyLeaderName, "Deva02");
	EXPECT_EQ(Third->PartyLeaderName, "Deva02");
	ASSERT_EQ(Third->PartyMembers.size(), 2u);
	EXPECT_TRUE(Third->PartyMembers[0].bLeader);

	// A party of two ends when either leaves.
	Third->ServerLeaveParty_Implementation();
	// The one left behind is told that the party ended, as the last notice, and loses the leader
	// name and the list as well.
	EXPECT_EQ(Deva->Notices.back(), "Grupo desfeito");
	EXPECT_TRUE(Deva->PartyLeaderName.empty());
	EXPECT_TRUE(Deva->PartyMembers.empty());
}

TEST_F(FSocialFixture, PartyInvitationRefusalsAndStaleAnswers)
{
	ARecordingCharacter* Naga = Add("Naga01");
	ARecordingCharacter* Deva = Add("Deva02");
	Naga->ServerInviteParty_Implementation("Nobody");
	EXPECT_EQ(Naga->Notices.back(), "Nobody nao esta conectado");
	// A name that is not found must not leave the inviter in a party of one, as a successful
	// invitation does.
	EXPECT_TRUE(Naga->PartyLeaderName.empty());

	// Declining tells the inviter nothing; the inviter keeps a party of one.
	Naga->ServerInviteParty_Implementation("Deva02");
	// Counted after the invitation, because sending it adds a notice of its own.
	const size_t InviterNotices = Naga->Notices.size();
	Deva->ServerRespondPartyInvite_Implementation(false);
	EXPECT_EQ(Naga->Notices.size(), InviterNotices);
	EXPECT_EQ(Naga->PartyLeaderName, "Naga01");
	EXPECT_TRUE(Deva->PartyLeaderName.empty());

	// The inviter leaves before the answer.
	Naga->ServerInviteParty_Implementation("Deva02");
	// The invitation is kept as the inviter's name and so outlives the character; accepting it
	// must find the party gone and leave Deva02 without a leader.
	Naga->Destroy();
	Deva->ServerRespondPartyInvite_Implementation(true);
	EXPECT_EQ(Deva->Notices.back(), "O grupo nao existe mais");
	EXPECT_TRUE(Deva->PartyLeaderName.empty());
}

TEST_F(FSocialFixture, ChatReachesTheChannelsReceiversOnly)
{
	ARecordingCharacter* Naga = Add("Naga01");
	// Height counts in the hearing range. With 3000 along X, a height of 3999 gives a distance of
	// about 4999.2, which hears the line, and 4001 gives about 5000.8, which does not.
	ARecordingCharacter* Near = Add("Deva02", FVector(3000.0, 0.0, 3999.0));
	ARecordingCharacter* Far = Add("Yaksa03", FVector(3000.0, 0.0, 4001.0));
	ARecordingCharacter* Elsewhere = Add("Garu04", FVector(10.0, 0.0, 0.0));
	// Only 10 units from the speaker, but in another zone, so distance alone would let this
	// character hear.
	Elsewhere->ZoneId = 2;

	Say(Naga, "  ola a todos  ");
	ASSERT_EQ(Near->Chat.size(), 1u);
	EXPECT_EQ(Near->Chat[0].Text, "ola a todos");
	EXPECT_EQ(Near->Chat[0].From, Naga);
	EXPECT_FALSE(Near->Chat[0].bSentByMe);
	ASSERT_EQ(Naga->Chat.size(), 1u);
	// The speaker gets the line back too, marked as sent by itself.
	EXPECT_TRUE(Naga->Chat[0].bSentByMe);
	EXPECT_TRUE(Far->Chat.empty());
	EXPECT_TRUE(Elsewhere->Chat.empty());

	// A whisper goes to the name's owner and back to the speaker with the receiver's name.
	Say(Naga, "/W yaksa03 vem para a vila");
	ASSERT_EQ(Far->Chat.size(), 1u);
	EXPECT_EQ(Far->Chat[0].Channel, uint8(EVormekChatChannel::Whisper));
	EXPECT_EQ(Far->Chat[0].Speaker, "Naga01");
	// A whisper carries the speaker's name but no character pointer, unlike the normal line above.
	EXPECT_EQ(Far->Chat[0].From, nullptr);
	// The echo names the receiver in its own spelling, not as typed.
	EXPECT_EQ(Naga->Chat.back().Speaker, "Yaksa03");
	EXPECT_TRUE(Naga->Chat.back().bSentByMe);

	// Refusals are system lines to the speaker.
	const struct
	{
		const char* Typed;
		const char* Answer;
	} Refusals[] = {
		{"/w Naga01 oi", "Naga01 nao esta conectado"},
		{"/party oi grupo", "Voce nao esta em um grupo (Party)"},
		{"/ashram salve cla", "Voce nao pertence a um Ashram"},
		{"/union todos juntos", "Voce nao pertence a uma Union"},
		{"/kick fulano", "Comando desconhecido: /kick (use /all, /w, /party, /ashram, /union)"},
	};
	// Naga01 is in the world, yet a whisper to oneself is answered as if the name were not
	// connected. The group lines are well formed and fail for lack of a group; "/kick" already
	// fails in ParseChatCommand.
	for (const auto& Refusal : Refusals)
	{
		Say(Naga, Refusal.Typed);
		EXPECT_EQ(Naga->Chat.back().Channel, uint8(EVormekChatChannel::System));
		EXPECT_EQ(Naga->Chat.back().Text, Refusal.Answer);
	}

	// Group channels reach members anywhere; names match without regard to ASCII case.
	Naga->AshramName = "Lotus";
	Far->AshramName = "LOTUS";
	Elsewhere->AshramName = "lotus";
	// One receiver is out of hearing range and the other in another zone, so neither limit may
	// apply to a group channel.
	Say(Naga, "/g salve cla");
	EXPECT_EQ(Far->Chat.back().Text, "salve cla");
	EXPECT_EQ(Elsewhere->Chat.back().Channel, uint8(EVormekChatChannel::Ashram));
	// Near has no Ashram and still holds just the first line.
	EXPECT_EQ(Near->Chat.size(), 1u);
}

TEST_F(FSocialFixture, ChatGapLongLinesAndRefusedLines)
{
	ARecordingCharacter* Naga = Add("Naga01");
	Say(Naga, "primeira");
	// 0.4 seconds after an accepted line is still inside the gap, and the speaker is told so.
	World->TimeSeconds += 0.4;
	Naga->ServerSay_Implementation("segunda");
	EXPECT_EQ(Naga->Chat.back().Text, "Espere um pouco para falar de novo");

	// A refused line does not start the gap.
	Say(Naga, "/kick fulano");
	// This is 0.1 seconds after the refused command but 1.5 after "primeira", the last accepted
	// line, so it passes.
	World->TimeSeconds += 0.1;
	Naga->ServerSay_Implementation("terceira");
	EXPECT_EQ(Naga->Chat.back().Text, "terceira");

	const size_t Lines = Naga->Chat.size();
	// A line of 321 characters is dropped without any answer, while one of 200 is accepted and cut
	// to 80 by the cleaner.
	Say(Naga, std::string(321, 'a'));
	EXPECT_EQ(Naga->Chat.size(), Lines);
	Say(Naga, std::string(200, 'a'));
	EXPECT_EQ(Naga->Chat.back().Text, std::string(80, 'a'));

	// A half-restored character says nothing.
	Naga->bRestoreStarted = true;
	Say(Naga, "oi");
	// The one added line is the 200-character one; the restoring character gets no refusal either.
	EXPECT_EQ(Naga->Chat.size(), Lines + 1);
}

TEST_F(FSocialFixture, MailGoesToAnOnlineCharacterOnly)
{
	ARecordingCharacter* Naga = Add("Naga01");
	ARecordingCharacter* Deva = Add("Deva02");
	// The receiver's name is trimmed and matched without case; the subject is cut to 40 and the
	// body to 80.
	Naga->ServerSendMail_Implementation("  deva02 ", std::string(50, 's'), std::string(100, 'b'));
	ASSERT_EQ(Deva->Mail.size(), 1u);
	EXPECT_EQ(Deva->Mail[0], "Naga01|" + std::string(40, 's') + "|" + std::string(80, 'b'));
	EXPECT_EQ(Naga->Notices.back(), "Carta enviada para Deva02");

	World->TimeSeconds += 1.0;
	// A letter to oneself is delivered, unlike a whisper, and an empty subject becomes "Carta".
	Naga->ServerSendMail_Implementation("Naga01", "", "para mim");
	ASSERT_EQ(Naga->Mail.size(), 1u);
	EXPECT_EQ(Naga->Mail[0], "Naga01|Carta|para mim");

	World->TimeSeconds += 1.0;
	Naga->ServerSendMail_Implementation("Ninguem", "oi", "corpo");
	EXPECT_EQ(Naga->Notices.back(), "Ninguem nao esta online para receber carta");
	// The tab is removed and the blank trimmed, which leaves no body. The clock has not moved
	// since the previous attempt, yet the answer is about the missing text and not about waiting.
	Naga->ServerSendMail_Implementation("Deva02", "oi", "\t ");
	EXPECT_EQ(Naga->Notices.back(), "Informe destinatario e mensagem");
	EXPECT_EQ(Deva->Mail.size(), 1u);
}

TEST_F(FSocialFixture, LettersArePacedAndCappedPerMinute)
{
	ARecordingCharacter* Naga = Add("Naga01");
	ARecordingCharacter* Deva = Add("Deva02");
	Naga->ServerSendMail_Implementation("Deva02", "", "1");
	World->TimeSeconds += 0.4;
	Naga->ServerSendMail_Implementation("Deva02", "", "2");
	EXPECT_EQ(Naga->Notices.back(), "Espere um pouco para enviar outra carta");
	// Letters 2 to 10 leave between 1.0 and 5.8 seconds after the first. Steps of 0.6 clear the
	// gap that 0.4 did not, and the refused "2" takes no place among the ten.
	for (int32 Letter = 2; Letter <= 10; ++Letter)
	{
		World->TimeSeconds += 0.6;
		Naga->ServerSendMail_Implementation("Deva02", "", std::to_string(Letter));
	}
	EXPECT_EQ(Deva->Mail.size(), 10u);
	// Five seconds clear the gap between letters, so only the limit per minute can refuse this
	// one.
	World->TimeSeconds += 5.0;
	Naga->ServerSendMail_Implementation("Deva02", "", "11");
	EXPECT_EQ(Naga->Notices.back(), "Limite de 10 cartas por minuto; espere um pouco");
	// A minute after the first letter its place is free again.
	World->TimeSeconds = 60.0;
	// The window slides: the other nine letters still count, and one freed place is enough.
	Naga->ServerSendMail_Implementation("Deva02", "", "11");
	EXPECT_EQ(Naga->Notices.back(), "Carta enviada para Deva02");
	EXPECT_EQ(Deva->Mail.size(), 11u);
}

TEST_F(FSocialFixture, AshramAndUnionNamesAreCleanedAndCut)
{
	ARecordingCharacter* Naga = Add("Naga01");
	// These names are cut at 24, well below the 80 of chat text, and the notice leaves out a Union
	// that is empty.
	Naga->ServerSetAshram_Implementation(std::string(30, 'L'), "");
	EXPECT_EQ(Naga->AshramName, std::string(24, 'L'));
	EXPECT_EQ(Naga->Notices.back(), "Ashram: " + std::string(24, 'L'));
	Naga->ServerSetAshram_Implementation("Lotus\t", "Uniao");
	EXPECT_EQ(Naga->Notices.back(), "Ashram: Lotus | Union: Uniao");
	// An empty Ashram name means leaving it. The Union is still set in the same call, though the
	// notice speaks only of the leaving.
	Naga->ServerSetAshram_Implementation("", "UnionX");
	EXPECT_TRUE(Naga->AshramName.empty());
	EXPECT_EQ(Naga->UnionName, "UnionX");
	EXPECT_EQ(Naga->Notices.back(), "Voce saiu do Ashram");
}
} // namespace
