// The character's economy and social play: chat, messages, NPC trade, shops, trade, party, mail,
// Ashram and Union, and quest talk.
#include "Character/VormekCharacter.h"
#include "Social/VormekChat.h"

#include "Core/Format.h"
#include "Core/Str.h"

#include "Backend/VormekCharacterPersistence.h"
#include "Backend/VormekCharacterStateCodec.h"
#include "Character/VormekAttributes.h"
#include "Character/VormekProgression.h"
#include "Character/VormekVitals.h"
#include "Combat/VormekCombat.h"
#include "Combat/VormekStatus.h"
#include "Framework/VormekStrictJson.h"
#include "Framework/VormekTribes.h"
#include "Hud/VormekHUD.h"
#include "Items/VormekInventory.h"
#include "Items/VormekItemSets.h"
#include "Items/VormekItemState.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkillLearning.h"
#include "Skills/VormekSkills.h"
#include "World/VormekMonster.h"
#include "World/VormekPortals.h"
#include "World/VormekZoneGround.h"

#include "Assets/AssetTypes.h"
#include "Core/CommandLine.h"
#include "Core/DateTime.h"
#include "Core/Log.h"
#include "GameFramework/CameraComponents.h"
#include "GameFramework/CharacterMovementComponent.h"
#include "GameFramework/Controller.h"
#include "GameFramework/GameInstance.h"
#include "GameFramework/GameModeBase.h"
#include "GameFramework/MeshComponents.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/PrimitiveComponent.h"
#include "GameFramework/World.h"
#include "Json/JsonObject.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>

// Returns a speech bubble until its end time passes, and beside it handles party, chat, mail and
// Ashram requests on the server. Requests find their receivers by scanning the world for ready
// characters and comparing names, and answers return through client calls that write to the HUD. A
// party has no object of its own here: it is the set of characters holding the same
// PartyLeaderName. After that name changes, SyncPartyMembers must run to rebuild the lists the
// members see.
bool AVormekCharacter::GetChatBubbleText(std::string& OutText) const
{
	if (ChatBubbleText.empty() || !GetWorld() || GetWorldSeconds() > ChatBubbleUntil)
	{
		return false;
	}
	OutText = ChatBubbleText;
	return true;
}

// Server messages and chat lines become lines of the player's HUD message log; without the game's
// HUD they are dropped.
void AVormekCharacter::ClientChat_Implementation(
	uint8 Channel, AVormekCharacter* From, const std::string& Speaker, const std::string& Text, bool bSentByMe)
{
	// A normal line also floats over its speaker's name plate for six seconds.
	if (From != nullptr && Channel == uint8(EVormekChatChannel::Normal) && GetWorld() != nullptr)
	{
		// The text is stored on the speaker's character, where GetChatBubbleText reads it. A new
		// line replaces the old one and restarts the six seconds.
		From->ChatBubbleText = Text;
		From->ChatBubbleUntil = GetWorldSeconds() + 6.0;
	}
	const APlayerController* Controller = Cast<APlayerController>(GetController());
	if (AVormekHUD* Hud = Controller != nullptr ? Controller->GetHUD<AVormekHUD>() : nullptr)
	{
		// A channel number above System is shown as a System line, which keeps unknown values out
		// of the HUD.
		Hud->AddChatLine(std::min<uint8>(Channel, uint8(EVormekChatChannel::System)), Speaker, Text, bSentByMe);
	}
}

void AVormekCharacter::ClientShowMessage_Implementation(const std::string& Text)
{
	const APlayerController* Controller = Cast<APlayerController>(GetController());
	if (AVormekHUD* Hud = Controller != nullptr ? Controller->GetHUD<AVormekHUD>() : nullptr)
	{
		Hud->ShowNotice(Text, 2.0f);
	}
}

// The letter goes straight to the HUD and is not stored on the character.
void AVormekCharacter::ClientReceiveMail_Implementation(
	const std::string& FromName, const std::string& Subject, const std::string& Body)
{
	const APlayerController* Controller = Cast<APlayerController>(GetController());
	if (AVormekHUD* Hud = Controller != nullptr ? Controller->GetHUD<AVormekHUD>() : nullptr)
	{
		Hud->ReceiveMail(FromName, Subject, Body);
	}
}

// ---- Party, chat, mail, Ashram and Union ----

namespace
{
// Limits used by ServerSendMail: half a second between letters, and ten within any 60 seconds.
constexpr double MailGapSeconds = 0.5;
constexpr size_t MailsPerMinute = 10;

// Half-restored characters take part in nothing social until their state is there.
bool IsSociallyReady(const AVormekCharacter* Character)
{
	// Only a restore that has started and not finished blocks a character. One whose restore never
	// started counts as ready.
	return Character != nullptr && !Character->IsActorBeingDestroyed() &&
		!(Character->bRestoreStarted && !Character->bStateReady);
}

// Group and name matches fold A-Z only; an empty name matches nothing.
bool SameGroupName(const std::string& A, const std::string& B)
{
	// Without the empty checks, two characters who both have no group would match as members of
	// the same one.
	return !A.empty() && !B.empty() && Str::Equals(A, B, ESearchCase::IgnoreCase);
}

// The list follows the world iterator's order, and name searches take the first match. It holds
// plain pointers, so use it at once and do not keep it.
std::vector<AVormekCharacter*> ReadyCharacters(UWorld* World)
{
	std::vector<AVormekCharacter*> Result;
	for (TActorIterator<AVormekCharacter> It(World); It; ++It)
	{
		if (IsSociallyReady(*It))
		{
			Result.push_back(*It);
		}
	}
	return Result;
}

// Falls back from the character's name to the tribe name, and to a generic word when the class id
// is not valid either.
std::string PartyViewName(const AVormekCharacter* Member)
{
	if (!Member->CharacterName.empty())
	{
		return Member->CharacterName;
	}
	return IsValidClassId(Member->ClassId) ? GetTribeName(Member->ClassId) : std::string("Jogador");
}

// A null From keeps the line from becoming a speech bubble.
void SendSystemLine(AVormekCharacter* Speaker, const std::string& Text)
{
	Speaker->ClientChat(uint8(EVormekChatChannel::System), nullptr, std::string(), Text, true);
}
} // namespace

// Stores the inviter's name on the target and waits for ServerRespondPartyInvite. There is one
// pending name, so a later invite replaces an earlier one.
void AVormekCharacter::ServerInviteParty_Implementation(const std::string& TargetName)
{
	UWorld* World = GetWorld();
	if (!HasAuthority() || !World || TargetName.empty())
	{
		return;
	}
	AVormekCharacter* Target = nullptr;
	for (AVormekCharacter* Candidate : ReadyCharacters(World))
	{
		if (Candidate != this && Str::Equals(Candidate->GetDisplayName(), TargetName, ESearchCase::IgnoreCase))
		{
			Target = Candidate;
			break;
		}
	}
	if (!Target)
	{
		ClientShowMessage(Printf("%s nao esta conectado", TargetName));
		return;
	}
	if (!Target->PartyLeaderName.empty())
	{
		ClientShowMessage(Printf("%s ja esta em um grupo", Target->GetDisplayName()));
		return;
	}
	// An inviter without a party becomes leader of a new one right away. The answer needs this,
	// because it only accepts an inviter whose PartyLeaderName is set.
	if (PartyLeaderName.empty())
	{
		PartyLeaderName = GetDisplayName();
		SyncPartyMembers();
	}
	Target->PendingPartyInviteFrom = GetDisplayName();
	Target->ClientShowMessage(Printf("%s convidou voce para o grupo (abra Party para aceitar)", GetDisplayName()));
	ClientShowMessage(Printf("Convite de grupo enviado para %s", Target->GetDisplayName()));
	Target->ForceNetUpdate();
}

void AVormekCharacter::ServerRespondPartyInvite_Implementation(bool bAccept)
{
	UWorld* World = GetWorld();
	if (!HasAuthority() || !World || PendingPartyInviteFrom.empty())
	{
		return;
	}
	// Copied before clearing because the search below still needs the name. Clearing first means
	// an invite can be answered only once, whichever way the answer goes.
	const std::string Inviter = PendingPartyInviteFrom;
	PendingPartyInviteFrom.clear();
	if (!bAccept)
	{
		ForceNetUpdate();
		return;
	}
	// Joins through the inviter's present leader name, not the inviter's own. If the inviter is a
	// plain member, or the leader has changed since, the newcomer still lands in the right party.
	for (AVormekCharacter* Candidate : ReadyCharacters(World))
	{
		if (Str::Equals(Candidate->GetDisplayName(), Inviter, ESearchCase::IgnoreCase) &&
			!Candidate->PartyLeaderName.empty())
		{
			PartyLeaderName = Candidate->PartyLeaderName;
			SyncPartyMembers();
			ClientShowMessage(Printf("Voce entrou no grupo de %s", PartyLeaderName));
			return;
		}
	}
	// Reached when the inviter is no longer ready in the world or no longer has a party.
	ClientShowMessage("O grupo nao existe mais");
	ForceNetUpdate();
}

void AVormekCharacter::ServerLeaveParty_Implementation()
{
	if (!HasAuthority())
	{
		return;
	}
	LeaveParty();
	ClientShowMessage("Voce saiu do grupo");
}

// Removes this character and repairs what is left: two or more members carry on, a single one is
// released. With no party it does nothing.
void AVormekCharacter::LeaveParty()
{
	if (!HasAuthority() || PartyLeaderName.empty())
	{
		return;
	}
	// Both names are taken before the fields are cleared, since finding the others and choosing a
	// new leader depend on them.
	const std::string OldLeader = PartyLeaderName;
	const std::string Leaver = GetDisplayName();
	PartyLeaderName.clear();
	PartyMembers.clear();
	ForceNetUpdate();
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	std::vector<AVormekCharacter*> Remaining;
	for (AVormekCharacter* Candidate : ReadyCharacters(World))
	{
		if (Candidate != this && SameGroupName(Candidate->PartyLeaderName, OldLeader))
		{
			Remaining.push_back(Candidate);
		}
	}
	// If the leader of three leaves, two remain and the first found becomes leader. If a plain
	// member leaves, the old leader's name is kept.
	if (Remaining.size() >= 2)
	{
		const std::string NewLeader =
			Str::Equals(Leaver, OldLeader, ESearchCase::IgnoreCase) ? Remaining.front()->GetDisplayName() : OldLeader;
		for (AVormekCharacter* Member : Remaining)
		{
			Member->PartyLeaderName = NewLeader;
			Member->ClientShowMessage(Printf("%s saiu do grupo", Leaver));
		}
		// One call is enough, because SyncPartyMembers writes the new list to each member. It must
		// follow the loop above so that they already share the new leader name.
		Remaining.front()->SyncPartyMembers();
		return;
	}
	// A party of one is not kept, so the last member's fields are cleared too.
	if (!Remaining.empty())
	{
		AVormekCharacter* Last = Remaining.front();
		Last->PartyLeaderName.clear();
		Last->PartyMembers.clear();
		Last->ClientShowMessage("Grupo desfeito");
		Last->ForceNetUpdate();
	}
}

// Builds the list once and copies it to each ready member. Health and level are a snapshot from
// this moment and stay as they are until the next sync.
void AVormekCharacter::SyncPartyMembers()
{
	UWorld* World = GetWorld();
	if (!HasAuthority() || !World)
	{
		return;
	}
	if (PartyLeaderName.empty())
	{
		PartyMembers.clear();
		ForceNetUpdate();
		return;
	}
	std::vector<AVormekCharacter*> Members;
	std::vector<FVormekPartyMemberView> Views;
	for (AVormekCharacter* Candidate : ReadyCharacters(World))
	{
		if (SameGroupName(Candidate->PartyLeaderName, PartyLeaderName))
		{
			FVormekPartyMemberView View;
			View.Name = PartyViewName(Candidate);
			View.Level = Candidate->Level;
			View.Health = Candidate->Vitals.Health;
			View.MaxHealth = Candidate->Vitals.MaxHealth;
			View.bLeader = Str::Equals(View.Name, PartyLeaderName, ESearchCase::IgnoreCase);
			Views.push_back(View);
			Members.push_back(Candidate);
		}
	}
	// A second pass is needed because the list is complete only after the whole world has been
	// scanned.
	for (AVormekCharacter* Member : Members)
	{
		Member->PartyMembers = Views;
		Member->ForceNetUpdate();
	}
}

// Checks, parses and paces a typed line, then routes it by channel. Lines over the length limit
// are dropped without an answer.
void AVormekCharacter::ServerSay_Implementation(const std::string& Typed)
{
	if (bRestoreStarted && !bStateReady)
	{
		return;
	}
	if (Str::Len16(Typed) > 320)
	{
		return;
	}
	const FVormekChatCommand Command = ParseChatCommand(Typed);
	// Parse errors are answered before the pacing check, so a mistyped command does not use up the
	// player's turn to speak.
	if (!Command.Error.empty())
	{
		SendSystemLine(this, Command.Error);
		return;
	}
	const double Now = GetWorldSeconds();
	// A refused line leaves LastChatTime alone, so repeated tries do not extend the wait.
	if (Now - LastChatTime < 0.5)
	{
		SendSystemLine(this, "Espere um pouco para falar de novo");
		return;
	}
	LastChatTime = Now;
	UWorld* World = GetWorld();
	if (!World)
	{
		return;
	}
	const std::string Speaker = GetDisplayName();
	const uint8 Channel = uint8(Command.Channel);
	// Taking a pointer to the name field lets one routine serve Party, Ashram and Union. The
	// sender matches their own group name and so gets their own copy, marked as sent by them.
	const auto SendToGroup = [&](const std::string AVormekCharacter::*Name, const char* Refusal)
	{
		if ((this->*Name).empty())
		{
			SendSystemLine(this, Refusal);
			return;
		}
		for (AVormekCharacter* Receiver : ReadyCharacters(World))
		{
			if (SameGroupName(Receiver->*Name, this->*Name))
			{
				Receiver->ClientChat(Channel, nullptr, Speaker, Command.Text, Receiver == this);
			}
		}
	};
	switch (Command.Channel)
	{
		case EVormekChatChannel::Normal:
		{
			const FVector Here = GetActorLocation();
			for (AVormekCharacter* Receiver : ReadyCharacters(World))
			{
				// Normal chat reaches 5000 cm, the root of 25000000, within the same zone. Height
				// counts here.
				if (Receiver->ZoneId == ZoneId &&
					FVector::DistSquared(Receiver->GetActorLocation(), Here) <= 25000000.0)
				{
					// Passing this character as From is what lets the receiver show the bubble;
					// the other channels pass null.
					Receiver->ClientChat(Channel, this, Speaker, Command.Text, Receiver == this);
				}
			}
			break;
		}
		case EVormekChatChannel::Whisper:
		{
			for (AVormekCharacter* Receiver : ReadyCharacters(World))
			{
				// Whispers match CharacterName, and the sender cannot whisper to themselves. The
				// sender's echo carries the receiver's name as speaker, so it shows whom the line
				// went to.
				if (Receiver != this && Str::Equals(Receiver->CharacterName, Command.Target, ESearchCase::IgnoreCase))
				{
					Receiver->ClientChat(Channel, nullptr, Speaker, Command.Text, false);
					ClientChat(Channel, nullptr, Receiver->CharacterName, Command.Text, true);
					return;
				}
			}
			SendSystemLine(this, Printf("%s nao esta conectado", Command.Target));
			break;
		}
		case EVormekChatChannel::Party:
			SendToGroup(&AVormekCharacter::PartyLeaderName, "Voce nao esta em um grupo (Party)");
			break;
		case EVormekChatChannel::Ashram:
			SendToGroup(&AVormekCharacter::AshramName, "Voce nao pertence a um Ashram");
			break;
		case EVormekChatChannel::Union:
			SendToGroup(&AVormekCharacter::UnionName, "Voce nao pertence a uma Union");
			break;
		default:
			break;
	}
}

// Cleans the text, applies the pacing and delivers to a ready character in this world. A letter to
// someone who is absent is not kept for later.
void AVormekCharacter::ServerSendMail_Implementation(
	const std::string& ToName, const std::string& Subject, const std::string& Body)
{
	UWorld* World = GetWorld();
	if (!HasAuthority() || !World)
	{
		return;
	}
	const std::string Recipient = Str::Trim(ToName);
	const std::string CleanSubject = Str::Left16(SanitizeChatText(Subject), 40);
	const std::string CleanBody = SanitizeChatText(Body);
	// Checked after cleaning, so a body that cleaning leaves empty is refused as well.
	if (Recipient.empty() || CleanBody.empty())
	{
		ClientShowMessage("Informe destinatario e mensagem");
		return;
	}
	// Letters are paced like chat lines, and a sender gets a few a minute: each one is a search of
	// the world and a notice on another player's screen.
	const double Now = GetWorldSeconds();
	// Drops sending times of 60 seconds or more, which also keeps the list at ten entries at most.
	// After ten letters the next is refused until the oldest reaches that age.
	std::erase_if(RecentMailTimes, [Now](double SentAt) { return Now - SentAt >= 60.0; });
	// New times are added at the end, so back() is the latest letter.
	if (!RecentMailTimes.empty() && Now - RecentMailTimes.back() < MailGapSeconds)
	{
		ClientShowMessage("Espere um pouco para enviar outra carta");
		return;
	}
	if (RecentMailTimes.size() >= MailsPerMinute)
	{
		ClientShowMessage(Printf("Limite de %d cartas por minuto; espere um pouco", int32(MailsPerMinute)));
		return;
	}
	// Recorded before the recipient is looked up, so a letter to an absent player also counts
	// toward the limits.
	RecentMailTimes.push_back(Now);
	for (AVormekCharacter* Receiver : ReadyCharacters(World))
	{
		if (Str::Equals(Receiver->GetDisplayName(), Recipient, ESearchCase::IgnoreCase))
		{
			// An empty subject is allowed and gets a default title, unlike an empty body.
			Receiver->ClientReceiveMail(
				GetDisplayName(), CleanSubject.empty() ? std::string("Carta") : CleanSubject, CleanBody);
			ClientShowMessage(Printf("Carta enviada para %s", Receiver->GetDisplayName()));
			return;
		}
	}
	ClientShowMessage(Printf("%s nao esta online para receber carta", Recipient));
}

// Replaces both names together, so an empty argument clears that membership. Group chat compares
// these same strings, which makes the cleaned and shortened form the one that has to match.
void AVormekCharacter::ServerSetAshram_Implementation(const std::string& NewAshram, const std::string& NewUnion)
{
	if (!HasAuthority())
	{
		return;
	}
	AshramName = Str::Left16(SanitizeChatText(NewAshram), 24);
	UnionName = Str::Left16(SanitizeChatText(NewUnion), 24);
	if (AshramName.empty())
	{
		ClientShowMessage("Voce saiu do Ashram");
	}
	else
	{
		ClientShowMessage(
			Printf("Ashram: %s%s", AshramName, UnionName.empty() ? std::string() : Printf(" | Union: %s", UnionName)));
	}
	ForceNetUpdate();
	RequestCharacterSave();
}
