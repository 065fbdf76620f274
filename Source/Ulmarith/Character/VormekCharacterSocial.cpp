// The character's economy and social play: chat, messages, NPC trade, shops, trade, party, mail,
// Ashram and Union, and quest talk.
#include "Character/VormekCharacter.h"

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

void AVormekCharacter::TickTradeDistance()
{
	if (!TradePartner.IsValid() && !TradePartner.IsStale())
	{
		return;
	}
	const AVormekCharacter* Partner = TradePartner.Get();
	bool bTooFar = !Partner || Partner->IsActorBeingDestroyed() || Partner->ZoneId != ZoneId;
	if (!bTooFar)
	{
		const FVector Delta = Partner->GetActorLocation() - GetActorLocation();
		bTooFar = Delta.X * Delta.X + Delta.Y * Delta.Y > 2250000.0;
	}
	if (bTooFar)
	{
		CancelTrade("Troca cancelada: distancia excedida");
	}
}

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
	uint8 Channel, AVormekCharacter* /*From*/, const std::string& Speaker, const std::string& Text, bool bSentByMe)
{
	const APlayerController* Controller = Cast<APlayerController>(GetController());
	if (AVormekHUD* Hud = Controller != nullptr ? Controller->GetHUD<AVormekHUD>() : nullptr)
	{
		Hud->AddChatLine(Channel, Speaker, Text, bSentByMe);
	}
}

// The item, economy and social rules handle the requests below, and the world work handles
// portals and zone travel; until then each changes nothing.

void AVormekCharacter::ServerSay_Implementation(const std::string& /*Typed*/) {}

void AVormekCharacter::ClientShowMessage_Implementation(const std::string& Text)
{
	const APlayerController* Controller = Cast<APlayerController>(GetController());
	if (AVormekHUD* Hud = Controller != nullptr ? Controller->GetHUD<AVormekHUD>() : nullptr)
	{
		Hud->ShowNotice(Text, 2.0f);
	}
}

void AVormekCharacter::ServerQuestTalk_Implementation(int32 /*NpcId*/, int32 /*QuestId*/, int32 /*Choice*/) {}

void AVormekCharacter::ServerTradeWithNpc_Implementation(int32 /*NpcId*/, int32 /*TradeId*/) {}

void AVormekCharacter::ServerSellToNpc_Implementation(int32 /*NpcId*/, int32 /*BagSlot*/) {}

void AVormekCharacter::ClientReceiveMail_Implementation(
	const std::string& /*FromName*/, const std::string& /*Subject*/, const std::string& /*Body*/)
{
}

void AVormekCharacter::ServerSendMail_Implementation(
	const std::string& /*ToName*/, const std::string& /*Subject*/, const std::string& /*Body*/)
{
}

void AVormekCharacter::ServerSetAshram_Implementation(const std::string& /*NewAshram*/, const std::string& /*NewUnion*/)
{
}

void AVormekCharacter::ServerLeaveParty_Implementation() {}

void AVormekCharacter::ServerRespondPartyInvite_Implementation(bool /*bAccept*/) {}

void AVormekCharacter::ServerInviteParty_Implementation(const std::string& /*TargetName*/) {}

void AVormekCharacter::ServerCancelTrade_Implementation() {}

void AVormekCharacter::ServerConfirmTrade_Implementation() {}

void AVormekCharacter::ServerSetTradeLock_Implementation(bool /*bLocked*/) {}

void AVormekCharacter::ServerSetTradeOffer_Implementation(
	const std::vector<FVormekTradeOfferItem>& /*Items*/, int64 /*OfferGold*/)
{
}

void AVormekCharacter::ServerRespondTrade_Implementation(bool /*bAccept*/) {}

void AVormekCharacter::ServerRequestTrade_Implementation(AVormekCharacter* /*Target*/) {}

void AVormekCharacter::ServerBuyFromPersonalShop_Implementation(AVormekCharacter* /*Seller*/, int32 /*BagSlot*/) {}

void AVormekCharacter::ServerClosePersonalShop_Implementation() {}

void AVormekCharacter::ServerOpenPersonalShop_Implementation(
	const std::string& /*Title*/, const std::vector<FVormekPersonalShopEntry>& /*Entries*/)
{
}

void AVormekCharacter::ServerStorageGold_Implementation(int64 /*Delta*/) {}

void AVormekCharacter::ServerBuyFromNpc_Implementation(int32 /*NpcId*/, int32 /*ItemId*/) {}
