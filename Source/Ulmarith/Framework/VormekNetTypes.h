#pragma once

// How the shared game structs travel in replicated properties and remote procedure arguments.
// Free overloads keep VormekTypes.h free of the net layer; the net archive finds them by
// argument-dependent lookup wherever this header is included before a class registers them.

#include "Framework/VormekTypes.h"

#include "Net/NetArchive.h"

void NetSerializeValue(FNetArchive& Ar, FVormekVitals& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekAttributes& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekJob& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekLearnedSkill& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekSkillBook& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekSkillCooldown& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekStatus& Value);
// The bag expansion and the buffs; the server-only ready time of consumables stays behind.
void NetSerializeValue(FNetArchive& Ar, FVormekItemState& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekQuestProgress& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekQuestLog& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekInventorySlot& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekTradeOfferItem& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekPersonalShopEntry& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekNpcShopEntry& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekPartyMemberView& Value);
void NetSerializeValue(FNetArchive& Ar, FVormekMonsterLeg& Value);
