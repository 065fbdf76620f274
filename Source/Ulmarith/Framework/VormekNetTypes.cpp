/*
 * Passes each shared struct through the net archive field by field, with structs that hold lists
 * handing the whole list to the archive. No field names or version are written here, so the order
 * of the fields is the format: sender and receiver must agree on it, and a field added, removed or
 * moved on one side shifts the values read after it.
 */
#include "Framework/VormekNetTypes.h"

void NetSerializeValue(FNetArchive& Ar, FVormekVitals& Value)
{
	Ar << Value.Health << Value.MaxHealth;
}

void NetSerializeValue(FNetArchive& Ar, FVormekAttributes& Value)
{
	Ar << Value.Muscle << Value.Nerve << Value.Heart << Value.Spirit << Value.FreePoints << Value.Face << Value.Hair;
}

void NetSerializeValue(FNetArchive& Ar, FVormekJob& Value)
{
	Ar << Value.Class1 << Value.Class2;
}

void NetSerializeValue(FNetArchive& Ar, FVormekLearnedSkill& Value)
{
	Ar << Value.Id << Value.Level;
}

void NetSerializeValue(FNetArchive& Ar, FVormekSkillBook& Value)
{
	Ar << Value.Learned;
}

void NetSerializeValue(FNetArchive& Ar, FVormekSkillCooldown& Value)
{
	Ar << Value.Id << Value.ReadyAt;
}

void NetSerializeValue(FNetArchive& Ar, FVormekStatus& Value)
{
	Ar << Value.SkillId << Value.Code << Value.Value << Value.Value2 << Value.Until << Value.Function
	   << Value.PhysicalDurationMs << Value.LastPhysicalTickMs;
}

void NetSerializeValue(FNetArchive& Ar, FVormekItemState& Value)
{
	// A field left out here is not touched on the receiving side and keeps the value it had there.
	Ar << Value.BagUntilUnix << Value.Buffs;
}

void NetSerializeValue(FNetArchive& Ar, FVormekQuestProgress& Value)
{
	Ar << Value.Id << Value.Step << Value.Count;
}

void NetSerializeValue(FNetArchive& Ar, FVormekQuestLog& Value)
{
	Ar << Value.Quests;
}

void NetSerializeValue(FNetArchive& Ar, FVormekInventorySlot& Value)
{
	// PropsJson travels as it stands; nothing here parses or checks it.
	Ar << Value.Container << Value.Slot << Value.ItemId << Value.Quantity << Value.PropsJson;
}

void NetSerializeValue(FNetArchive& Ar, FVormekTradeOfferItem& Value)
{
	Ar << Value.BagSlot << Value.ItemId << Value.Quantity;
}

void NetSerializeValue(FNetArchive& Ar, FVormekPersonalShopEntry& Value)
{
	Ar << Value.BagSlot << Value.ItemId << Value.Quantity << Value.Price;
}

void NetSerializeValue(FNetArchive& Ar, FVormekNpcShopEntry& Value)
{
	Ar << Value.ItemId << Value.Price;
}

void NetSerializeValue(FNetArchive& Ar, FVormekPartyMemberView& Value)
{
	Ar << Value.Name << Value.Level << Value.Health << Value.MaxHealth << Value.bLeader;
}

void NetSerializeValue(FNetArchive& Ar, FVormekMonsterLeg& Value)
{
	// The endpoints travel with their timing, so one leg describes a whole move rather than a
	// single position.
	Ar << Value.From << Value.To << Value.StartSeconds << Value.MoveSeconds;
}
