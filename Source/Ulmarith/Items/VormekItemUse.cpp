/*
 * Decides whether an item works as a consumable and carries out one use of it. A use has two
 * phases: a chain of checks that writes nothing but the error text, then new vitals, buffs and
 * slots built as copies and assigned together at the end. A refused use therefore leaves the
 * caller's slots, vitals, cooldown and buffs as they were.
 */
#include "Items/VormekItemUse.h"

#include "Combat/VormekStatus.h"

#include "Items/VormekInventory.h"

#include "Core/Format.h"

#include <algorithm>
#include <initializer_list>

namespace
{
bool IsOneOf(int32 Code, std::initializer_list<int32> Codes)
{
	return std::find(Codes.begin(), Codes.end(), Code) != Codes.end();
}

bool IsVitalsCode(int32 Code)
{
	return Code == VormekItems::LifeCode || Code == VormekItems::TpCode;
}

int32 CappedAdd(int32 Value, int32 Gain, int32 Maximum)
{
	// The sum is made in 64 bits so that it cannot wrap before the cap: 90 + 30 with a maximum of
	// 100 gives 100.
	return int32(std::min<int64>(Maximum, int64(Value) + Gain));
}
} // namespace

// One unsupported row makes the whole item unusable, so a use never applies just part of an item's
// rows.
bool FVormekItemDef::IsUsableConsumable() const
{
	if (Codes.empty())
	{
		return false;
	}
	for (size_t Row = 0; Row < Codes.size(); ++Row)
	{
		const int32 Code = Codes[Row].Code;
		const bool bTimed = GetEffectMs(Row) >= 1;
		const int32 Function = GetEffectFunction(Row);
		// Life and TP rows pass without a duration. The others need at least 1 ms and the function
		// of their group: 4150 passes with function 0 and is refused with function 1.
		const bool bUsable = IsVitalsCode(Code) ||
			(bTimed && Function == 1 && IsOneOf(Code, {4010, 4100, 4110, 4120, 4130})) ||
			(bTimed && Function == 0 && IsOneOf(Code, {4150, 4160, 4170, 4330, 4440}));
		if (!bUsable)
		{
			return false;
		}
	}
	return true;
}

bool VormekItems::UseConsumable(std::vector<FVormekInventorySlot>& Slots, int32 BagSlot, int32 Level, double Now,
	double& CooldownEnd, FVormekVitals& Life, FVormekVitals& Tp, const FVormekItemCatalog& Catalog,
	std::string& OutError, std::vector<FVormekStatus>* Buffs)
{
	OutError.clear();
	const FVormekInventorySlot* Entry = FindSlotEntry(Slots, int32(EVormekItemContainer::Bag), BagSlot);
	const FVormekItemDef* Item = Entry ? Catalog.FindItem(Entry->ItemId) : nullptr;
	if (!Item)
	{
		OutError = "Este item nao se usa ou tem efeito ainda indisponivel";
		return false;
	}
	if (Entry->Quantity <= 0 || !Item->IsUsableConsumable())
	{
		OutError = Item->HasCode(GambleBagCode) ? "Este item precisa ser aberto pelo sistema de sorteio"
												: "Este item nao se usa ou tem efeito ainda indisponivel";
		return false;
	}
	if (Level < Item->Level)
	{
		OutError = Printf("Precisa do nivel %d", Item->Level);
		return false;
	}
	// A use at exactly CooldownEnd is allowed.
	if (Now < CooldownEnd)
	{
		OutError = "Aguarde para usar de novo";
		return false;
	}
	const int32 LifeGain = Item->SumCodeValue(LifeCode);
	const int32 TpGain = Item->SumCodeValue(TpCode);
	// IsUsableConsumable has passed by now, so any row that is not life or TP is a supported timed
	// one.
	const bool bHasTimedRows = std::any_of(
		Item->Codes.begin(), Item->Codes.end(), [](const FVormekEffectRow& Row) { return !IsVitalsCode(Row.Code); });
	// Tested before anything is applied, so a mixed potion never heals halfway.
	if (bHasTimedRows && !Buffs)
	{
		OutError = "O efeito temporario deste item precisa estar disponivel";
		return false;
	}
	if (Life.Health <= 0)
	{
		OutError = "Voce caiu";
		return false;
	}
	// Timed rows justify a use even at full life and TP; a pure potion must have something to
	// restore.
	const bool bUseful =
		(LifeGain > 0 && Life.Health < Life.MaxHealth) || (TpGain > 0 && Tp.Health < Tp.MaxHealth) || bHasTimedRows;
	if (!bUseful)
	{
		OutError = LifeGain >= 1 ? "Sua vida ja esta cheia" : "Seu TP ja esta cheio";
		return false;
	}

	FVormekVitals NewLife = Life;
	FVormekVitals NewTp = Tp;
	if (LifeGain > 0)
	{
		NewLife.Health = CappedAdd(NewLife.Health, LifeGain, NewLife.MaxHealth);
	}
	NewTp.Health = CappedAdd(NewTp.Health, TpGain, NewTp.MaxHealth);
	std::vector<FVormekStatus> NewBuffs;
	if (bHasTimedRows)
	{
		// Work starts from the running buffs, so the upsert sees them and can renew one instead of
		// only adding.
		NewBuffs = *Buffs;
		for (size_t Row = 0; Row < Item->Codes.size(); ++Row)
		{
			const FVormekEffectRow& Code = Item->Codes[Row];
			if (IsVitalsCode(Code.Code))
			{
				continue;
			}
			FVormekStatus Buff;
			Buff.SkillId = Entry->ItemId;
			Buff.Code = Code.Code;
			Buff.Value = Code.Value;
			Buff.Value2 = Code.Value2;
			Buff.Until = Now + Item->GetEffectMs(Row) / 1000.0;
			Buff.Function = Item->GetEffectFunction(Row);
			UpsertTimedEffect(NewBuffs, Buff);
		}
	}
	std::vector<FVormekInventorySlot> NewSlots = Slots;
	// The copy has the same order as Slots, so the offset of Entry finds the same entry in it.
	FVormekInventorySlot& Used = NewSlots[size_t(Entry - Slots.data())];
	if (--Used.Quantity <= 0)
	{
		NewSlots.erase(NewSlots.begin() + (&Used - NewSlots.data()));
	}

	// Entry points into the old list and must not be used after this move. Item lives in the
	// catalog and stays valid for the cooldown below.
	Slots = std::move(NewSlots);
	Life = NewLife;
	Tp = NewTp;
	// Milliseconds become world seconds, 1500 adding 1.5; a negative cooldown counts as none.
	CooldownEnd = Now + std::max(Item->Cooldown, 0) / 1000.0;
	if (bHasTimedRows)
	{
		*Buffs = std::move(NewBuffs);
	}
	return true;
}
