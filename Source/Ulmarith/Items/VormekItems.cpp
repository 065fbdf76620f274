/*
 * Loads the item catalog from its JSON document, looks up items, rolls monster drops and totals
 * the bonuses of worn items. Parsing fills a local catalog and hands it over only at the end, so
 * one refused entry refuses the whole document. Field reading is lenient where a default will do
 * and strict where lists must stay parallel. Bonus totals share one saturating add, whether they
 * come from worn items or from further rows applied to the same totals afterwards.
 */
#include "Items/VormekItems.h"
#include "Framework/VormekProcessTables.h"

#include "Backend/VormekGmMapRates.h"
#include "Items/VormekInventory.h"

#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/MathUtility.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int32 WeaponPlace = int32(EVormekEquipSlot::Weapon);

// A JSON value read as a number and truncated toward zero; anything that does not read gives 0.
int32 TruncatedNumber(const std::shared_ptr<FJsonValue>& Value)
{
	double Number = 0.0;
	if (!Value || !Value->TryGetNumber(Number))
	{
		return 0;
	}
	return FMath::TruncToInt(Number);
}

// Totals may meet any catalog values; they saturate instead of overflowing.
void AddTo(int32& Total, int32 Value)
{
	// Widening first keeps the addition itself from overflowing: 2147483647 + 1 is clamped back to
	// 2147483647.
	Total = int32(
		std::clamp<int64>(int64(Total) + Value, std::numeric_limits<int32>::min(), std::numeric_limits<int32>::max()));
}

// "effect_ms" and "effect_functions": when given as an array, one whole int32 per accepted row.
bool ReadRowIntegers(const FJsonObject& Object, const char* Name, size_t RowCount, std::vector<int32>& Out)
{
	// Without the array each row still gets a 0, so the list stays as long as Codes.
	Out.assign(RowCount, 0);
	const FJsonValueArray* Values = nullptr;
	if (!Object.TryGetArrayField(Name, Values))
	{
		return true;
	}
	// RowCount counts accepted code rows. If one of three rows was skipped as malformed, a list of
	// three no longer matches and is refused, since its values could belong to the wrong rows.
	if (Values->size() != RowCount)
	{
		return false;
	}
	for (size_t Row = 0; Row < RowCount; ++Row)
	{
		const std::shared_ptr<FJsonValue>& Value = (*Values)[Row];
		double Number = 0.0;
		// The finite and range tests must precede the cast below, because converting a double that
		// does not fit int32 is undefined. A fraction such as 2.5 or a number given as text is
		// refused too.
		if (!Value || Value->Type != EJson::Number || !Value->TryGetNumber(Number) || !std::isfinite(Number) ||
			std::trunc(Number) != Number || Number < double(std::numeric_limits<int32>::min()) ||
			Number > double(std::numeric_limits<int32>::max()))
		{
			return false;
		}
		Out[Row] = int32(Number);
	}
	return true;
}

// Results of the plain field reads are ignored, so a missing field does not refuse the item; only
// a bad duration or function list does.
bool ReadItem(const FJsonObject& Object, FVormekItemDef& Item)
{
	Object.TryGetStringField("name", Item.Name);
	Object.TryGetNumberField("stack", Item.Stack);
	Object.TryGetStringField("icon", Item.Icon);
	Object.TryGetStringField("category", Item.Category);
	Object.TryGetStringField("kind", Item.Kind);
	Object.TryGetNumberField("legacy_type", Item.LegacyType);
	Object.TryGetNumberField("range", Item.Range);
	Object.TryGetNumberField("tribes", Item.Tribes);
	Object.TryGetNumberField("level", Item.Level);
	Object.TryGetNumberField("limit_level", Item.LimitLevel);
	Object.TryGetNumberField("durability", Item.Durability);

	const FJsonValueArray* Chakras = nullptr;
	// Any length other than four leaves the list empty, which keeps the rule that ReqChakras has
	// no entries or exactly four.
	if (Object.TryGetArrayField("req_chakras", Chakras) && Chakras->size() == 4)
	{
		for (const std::shared_ptr<FJsonValue>& Value : *Chakras)
		{
			Item.ReqChakras.push_back(TruncatedNumber(Value));
		}
	}

	Object.TryGetNumberField("price", Item.Price);
	Object.TryGetNumberField("sell", Item.Sell);

	const FJsonValueArray* Effects = nullptr;
	if (Object.TryGetArrayField("effects", Effects))
	{
		for (const std::shared_ptr<FJsonValue>& Value : *Effects)
		{
			std::string Line;
			if (Value && Value->TryGetString(Line))
			{
				Item.Effects.push_back(std::move(Line));
			}
		}
	}

	Object.TryGetStringField("slot", Item.Slot);
	Object.TryGetNumberField("cooldown", Item.Cooldown);

	const FJsonValueArray* Codes = nullptr;
	if (Object.TryGetArrayField("codes", Codes))
	{
		for (const std::shared_ptr<FJsonValue>& Value : *Codes)
		{
			const FJsonValueArray* Row = nullptr;
			// A row that is not a triple is skipped without failing the item.
			if (Value && Value->TryGetArray(Row) && Row->size() == 3)
			{
				Item.Codes.push_back(
					{TruncatedNumber((*Row)[0]), TruncatedNumber((*Row)[1]), TruncatedNumber((*Row)[2])});
			}
		}
	}
	// This has to follow the reading of the codes, whose accepted count is the length required of
	// both lists.
	if (!ReadRowIntegers(Object, "effect_ms", Item.Codes.size(), Item.EffectMs) ||
		!ReadRowIntegers(Object, "effect_functions", Item.Codes.size(), Item.EffectFunctions))
	{
		return false;
	}

	// The result lies between 1 and MaxSlotQuantity: 0 or a negative stack becomes 1, and a larger
	// one is cut to the limit.
	Item.Stack = std::min(Item.Stack, VormekItems::MaxSlotQuantity);
	if (Item.Stack < 2)
	{
		Item.Stack = 1;
	}
	return true;
}

// Strict about shape, lenient about content: an entry that is not a pair fails the document, while
// an unreadable chance becomes 0 and the item keeps its place in the list.
bool ReadDrops(const FJsonValueArray& Entries, std::vector<FVormekItemDrop>& Out)
{
	for (const std::shared_ptr<FJsonValue>& Value : Entries)
	{
		const FJsonValueArray* Pair = nullptr;
		if (!Value || !Value->TryGetArray(Pair) || Pair->size() != 2)
		{
			return false;
		}
		double Chance = 0.0;
		if (!(*Pair)[1] || !(*Pair)[1]->TryGetNumber(Chance))
		{
			Chance = 0.0;
		}
		// Chances outside the range are pulled in: 1.7 is stored as 1 and -0.2 as 0.
		Out.push_back({TruncatedNumber((*Pair)[0]), std::max(std::min(Chance, 1.0), 0.0)});
	}
	return true;
}
} // namespace

bool FVormekItemDef::HasCode(int32 Code) const
{
	return std::any_of(Codes.begin(), Codes.end(), [Code](const FVormekEffectRow& Row) { return Row.Code == Code; });
}

// Repeated rows add up: two life rows of 50 and 30 give 80.
int32 FVormekItemDef::SumCodeValue(int32 Code) const
{
	int32 Sum = 0;
	for (const FVormekEffectRow& Row : Codes)
	{
		if (Row.Code == Code)
		{
			AddTo(Sum, Row.Value);
		}
	}
	return Sum;
}

// The pointer leads into the map, so it holds only while the catalog lives and that item is not
// erased.
const FVormekItemDef* FVormekItemCatalog::FindItem(int32 ItemId) const
{
	const auto Found = Items.find(ItemId);
	return Found == Items.end() ? nullptr : &Found->second;
}

std::string FVormekItemCatalog::GetItemName(int32 ItemId) const
{
	const FVormekItemDef* Item = FindItem(ItemId);
	if (!Item || Item->Name.empty())
	{
		return Printf("Item %d", ItemId);
	}
	return Item->Name;
}

std::vector<int32> FVormekItemCatalog::GetDropItemIds(int32 MonsterId) const
{
	std::vector<int32> Ids;
	const auto Found = Drops.find(MonsterId);
	if (Found != Drops.end())
	{
		for (const FVormekItemDrop& Drop : Found->second)
		{
			Ids.push_back(Drop.ItemId);
		}
	}
	return Ids;
}

// Entries are rolled independently, so one call may return several items or none.
std::vector<int32> FVormekItemCatalog::RollDrops(int32 MonsterId, FRandomStream& Stream, double DropRate) const
{
	std::vector<int32> Dropped;
	const auto Found = Drops.find(MonsterId);
	// A monster without a drop list takes no draw from the stream.
	if (Found == Drops.end())
	{
		return Dropped;
	}
	for (const FVormekItemDrop& Drop : Found->second)
	{
		const double Chance = ScaleDropChanceByRate(Drop.Chance, DropRate);
		// One draw per entry, whatever its chance, so later entries see the same stream.
		const double Fraction = Stream.GetFraction();
		// The comparison is strict, so a scaled chance of 0 fails even on a draw of 0. A scaled
		// chance of 0.25 drops on a draw of 0.2 and not on 0.25.
		if (Chance > Fraction)
		{
			Dropped.push_back(Drop.ItemId);
		}
	}
	return Dropped;
}

void FVormekEquipmentStats::ApplyEffect(const FVormekEffectRow& Row)
{
	switch (Row.Code)
	{
		case 1:
		case 4140:
			// Once armed stays armed; a row with value 0 does not arm by itself.
			bArmed = bArmed || Row.Value > 0;
			// Damage rows raise the bounds instead of adding to them: 10-15 met by a row of 12 and
			// 20 becomes 12-20, and a weaker row changes nothing.
			DamageMin = std::max(DamageMin, Row.Value);
			DamageMax = std::max({DamageMax, Row.Value, Row.Value2});
			break;
		case 3160:
		case 4250:
		case 4260:
			AddTo(DamageMin, Row.Value);
			AddTo(DamageMax, Row.Value);
			break;
		case 4270:
		case 4320:
			AddTo(Defense, Row.Value);
			break;
		case 4300:
			AddTo(AttackRate, Row.Value);
			break;
		case 4400:
			AddTo(MaxHpBonus, Row.Value);
			break;
		case 4420:
			AddTo(MaxTpBonus, Row.Value);
			break;
		case 4470:
			AddTo(WeaponRefine, Row.Value);
			break;
		case 4510:
			AddTo(CastSpeedPercent, Row.Value);
			break;
		case 4800:
			AddTo(StunResist, Row.Value);
			break;
		case 4810:
			AddTo(SleepResist, Row.Value);
			break;
		case 4820:
			AddTo(BlindResist, Row.Value);
			break;
		case 4830:
			AddTo(ChayaResist, Row.Value);
			break;
		default:
			break;
	}
}

void FVormekEquipmentStats::ApplyEffects(const std::vector<FVormekEffectRow>& Rows)
{
	for (const FVormekEffectRow& Row : Rows)
	{
		ApplyEffect(Row);
	}
}

const FVormekItemCatalog& VormekItems::GetItemCatalog()
{
	// The unary plus turns the captureless lambda into a plain function pointer for the table.
	static TVormekProcessTable<FVormekItemCatalog> Catalog(
		+[]
		{
			FVormekItemCatalog Loaded;
			const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), "Rules/Items.json");
			std::string Text;
			// The parse runs only if the file was read. Either failure returns Loaded still empty,
			// because a failed parse does not touch it.
			if (!FFileHelper::LoadFileToString(Text, Path) || !ParseItemCatalog(Loaded, Text))
			{
				UE_LOG(LogTemp, Error, "Vormek items: invalid or missing %s; monsters drop nothing", Path);
			}
			return Loaded;
		});
	return Catalog.Get();
}

bool VormekItems::ParseItemCatalog(FVormekItemCatalog& Out, const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(Json, Root) || !Root)
	{
		return false;
	}
	const std::shared_ptr<FJsonObject>* ItemsObject = nullptr;
	const std::shared_ptr<FJsonObject>* DropsObject = nullptr;
	// Both objects must be present, even if one of them is empty.
	if (!Root->TryGetObjectField("items", ItemsObject) || !*ItemsObject ||
		!Root->TryGetObjectField("drops", DropsObject) || !*DropsObject)
	{
		return false;
	}

	// All reading goes into this local catalog, so the early returns below leave Out untouched.
	FVormekItemCatalog Catalog;
	Catalog.Items.reserve(size_t((*ItemsObject)->Num()));
	for (const auto& [Key, Value] : (*ItemsObject)->GetValues())
	{
		const std::shared_ptr<FJsonObject>* ItemObject = nullptr;
		if (!Value || !Value->TryGetObject(ItemObject) || !*ItemObject)
		{
			return false;
		}
		FVormekItemDef Item;
		if (!ReadItem(**ItemObject, Item))
		{
			return false;
		}
		// Keys are text and become integer ids here; if two keys give the same number, the one
		// visited later wins.
		Catalog.Items.insert_or_assign(Str::Atoi(Key), std::move(Item));
	}
	for (const auto& [Key, Value] : (*DropsObject)->GetValues())
	{
		const FJsonValueArray* Entries = nullptr;
		if (!Value || !Value->TryGetArray(Entries))
		{
			return false;
		}
		std::vector<FVormekItemDrop> List;
		if (!ReadDrops(*Entries, List))
		{
			return false;
		}
		Catalog.Drops.insert_or_assign(Str::Atoi(Key), std::move(List));
	}
	// Nothing can refuse the document from here on, so both maps are replaced together.
	Out.Items = std::move(Catalog.Items);
	Out.Drops = std::move(Catalog.Drops);
	return true;
}

// Starts from zero on each call and fills armed state, damage, defense, life and TP alone. Rows
// for ApplyEffect belong on the returned totals, since a weapon row here assigns damage and would
// overwrite them.
FVormekEquipmentStats VormekItems::ComputeEquipmentStats(
	const std::vector<FVormekInventorySlot>& Slots, const FVormekItemCatalog& Catalog)
{
	FVormekEquipmentStats Stats;
	for (const FVormekInventorySlot& Entry : Slots)
	{
		// Items carried in other containers give no bonus.
		if (Entry.Container != int32(EVormekItemContainer::Equipment))
		{
			continue;
		}
		const FVormekItemDef* Item = Catalog.FindItem(Entry.ItemId);
		// A worn item whose id the catalog does not know is passed over, and the rest still count.
		if (!Item)
		{
			continue;
		}
		for (const FVormekEffectRow& Row : Item->Codes)
		{
			switch (Row.Code)
			{
				case 1:
					// Only the held weapon gives damage; a later row replaces an earlier one.
					if (Entry.Slot == WeaponPlace)
					{
						Stats.bArmed = true;
						Stats.DamageMin = Row.Value;
						// A row of 4 and 5 gives 4-5; a row of 4 and 0 gives 4-4, so the maximum
						// never lies below the minimum.
						Stats.DamageMax = std::max(Row.Value, Row.Value2);
					}
					break;
				case 4320:
					AddTo(Stats.Defense, Row.Value);
					break;
				case 4400:
					AddTo(Stats.MaxHpBonus, Row.Value);
					break;
				case 4420:
					AddTo(Stats.MaxTpBonus, Row.Value);
					break;
				default:
					break;
			}
		}
	}
	return Stats;
}
