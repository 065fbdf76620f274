/*
 * Reads three JSON rule files into tables: exchanges offered by NPCs, rewards by quest id and
 * dialog texts by NPC id. Each Get function names a file and hands the matching Parse function to
 * LoadRulesCatalog. The parsers share one pattern: find the top member, fill a local catalog and
 * move it into Out as the last step, so a refused document leaves Out as it was. They part ways on
 * faulty entries, which the exchange and dialog readers skip and the reward reader answers by
 * refusing everything.
 */
#include "Social/VormekQuests.h"
#include "Framework/VormekProcessTables.h"

#include "Core/Log.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Toward zero, saturated at the limits of the target type.
template <typename IntType>
IntType TruncateNumber(double Number)
{
	constexpr double Low = double(std::numeric_limits<IntType>::min());
	constexpr double High = double(std::numeric_limits<IntType>::max());
	const double Whole = std::trunc(Number);
	if (Whole <= Low)
	{
		return std::numeric_limits<IntType>::min();
	}
	// The largest int64 has no exact double and High becomes 2^63, one above it. Comparing with >=
	// keeps that value away from the cast below, where it would be undefined. For int32,
	// 3000000000 gives 2147483647.
	if (Whole >= High)
	{
		return std::numeric_limits<IntType>::max();
	}
	return IntType(Whole);
}

// A JSON number (text holding digits does not count).
bool GetNumber(const std::shared_ptr<FJsonValue>& Value, double& Out)
{
	// NaN is turned away here because it fails both limit comparisons in TruncateNumber and would
	// reach the cast.
	return Value && Value->Type == EJson::Number && Value->TryGetNumber(Out) && !std::isnan(Out);
}

// The exchange file is lenient: a member that is missing or not a number reads as 0.
int32 ReadLenientInt32(const FJsonObject& Object, std::string_view Name)
{
	double Number = 0.0;
	return GetNumber(Object.TryGetField(Name), Number) ? TruncateNumber<int32>(Number) : 0;
}

// Null stands for a missing value, another type or an empty pointer, so callers can pass the
// result of TryGetField straight in. The result points into the parsed document and is valid only
// while that lives; the parsers hold Root for this reason.
const FJsonObject* AsObject(const std::shared_ptr<FJsonValue>& Value)
{
	const std::shared_ptr<FJsonObject>* Object = nullptr;
	return Value && Value->Type == EJson::Object && Value->TryGetObject(Object) && *Object ? Object->get() : nullptr;
}

const FJsonValueArray* AsArray(const std::shared_ptr<FJsonValue>& Value)
{
	const FJsonValueArray* Array = nullptr;
	return Value && Value->Type == EJson::Array && Value->TryGetArray(Array) ? Array : nullptr;
}

std::shared_ptr<FJsonObject> ParseRoot(const std::string& Json)
{
	std::shared_ptr<FJsonObject> Root;
	if (!FJsonSerializer::Deserialize(Json, Root))
	{
		return nullptr;
	}
	return Root;
}

// Has no failure result: whatever cannot be read keeps its default or becomes 0, and
// ParseQuestCatalog decides from the id and the NPC list whether the record stays.
FVormekQuestDef ReadExchange(const FJsonObject& Object)
{
	FVormekQuestDef Quest;
	Quest.Id = ReadLenientInt32(Object, "id");
	const std::shared_ptr<FJsonValue> Explanation = Object.TryGetField("explanation");
	if (Explanation && Explanation->Type == EJson::String)
	{
		Explanation->TryGetString(Quest.Explanation);
	}
	if (const FJsonValueArray* Npcs = AsArray(Object.TryGetField("npcs")))
	{
		for (const std::shared_ptr<FJsonValue>& Npc : *Npcs)
		{
			double Number = 0.0;
			// Entries that are not numbers are skipped; numbers are kept without a range or
			// duplicate check, so [11,"x"] gives 11 and [10,11,10] stays as it is.
			if (GetNumber(Npc, Number))
			{
				Quest.Npcs.push_back(TruncateNumber<int32>(Number));
			}
		}
	}
	// Only the first thing needed counts.
	const FJsonValueArray* Need = AsArray(Object.TryGetField("need"));
	// The first element decides even when it is unusable: [3,{"itemId":1,"count":1}] leaves the
	// quest without a need instead of moving on to the second.
	if (const FJsonObject* First = Need && !Need->empty() ? AsObject(Need->front()) : nullptr)
	{
		Quest.NeedItemId = ReadLenientInt32(*First, "itemId");
		Quest.NeedCount = ReadLenientInt32(*First, "count");
	}
	if (const FJsonValueArray* Rewards = AsArray(Object.TryGetField("reward")))
	{
		for (const std::shared_ptr<FJsonValue>& Value : *Rewards)
		{
			const FJsonObject* Reward = AsObject(Value);
			if (!Reward)
			{
				continue;
			}
			// Type 2 is Rupiah; any other entry with an item is the granted item. A later entry of
			// the same kind replaces an earlier one.
			const int32 ItemId = ReadLenientInt32(*Reward, "itemId");
			// The type is tested before the item, so an entry of type 2 that also names an item
			// sets the gold and its item is ignored.
			if (ReadLenientInt32(*Reward, "type") == 2)
			{
				Quest.RewardGold = ReadLenientInt32(*Reward, "count");
			}
			else if (ItemId > 0)
			{
				// Item and count are set together, so a later item without a count gets 0 and not
				// the count of the one it replaces.
				Quest.RewardItemId = ItemId;
				Quest.RewardCount = ReadLenientInt32(*Reward, "count");
			}
		}
	}
	return Quest;
}

// "prana" and "gold": absent is 0, a negative amount is 0, anything but a number refuses.
bool ReadRewardAmount(const FJsonObject& Object, std::string_view Name, int64& Out)
{
	const std::shared_ptr<FJsonValue> Value = Object.TryGetField(Name);
	// Only an absent member defaults to 0; one that is present as null goes on to the number check
	// and refuses.
	if (!Value)
	{
		Out = 0;
		return true;
	}
	double Number = 0.0;
	if (!GetNumber(Value, Number))
	{
		return false;
	}
	Out = std::max<int64>(TruncateNumber<int64>(Number), 0);
	return true;
}

// An element of "items": exactly [item id, quantity], both numbers that truncate to 1 or more and
// fit an int32.
bool ReadRewardItem(const std::shared_ptr<FJsonValue>& Value, FVormekQuestRewardItem& Out)
{
	const FJsonValueArray* Pair = AsArray(Value);
	if (!Pair || Pair->size() != 2)
	{
		return false;
	}
	double Numbers[2] = {};
	for (size_t Index = 0; Index < 2; ++Index)
	{
		// The range is tested before converting, because TruncateNumber would turn 3000000000 into
		// a valid-looking 2147483647. A value of 2.7 passes as 2, and 0.5 truncates to 0 and
		// refuses.
		if (!GetNumber((*Pair)[Index], Numbers[Index]) || std::trunc(Numbers[Index]) < 1.0 ||
			std::trunc(Numbers[Index]) > double(std::numeric_limits<int32>::max()))
		{
			return false;
		}
	}
	Out.ItemId = TruncateNumber<int32>(Numbers[0]);
	Out.Quantity = TruncateNumber<int32>(Numbers[1]);
	return true;
}

// On false Out may be partly filled, for instance with the amounts and the first items, so the
// caller has to discard it.
bool ReadReward(const FJsonObject& Object, FVormekQuestRewardDef& Out)
{
	if (!ReadRewardAmount(Object, "prana", Out.Prana) || !ReadRewardAmount(Object, "gold", Out.Gold))
	{
		return false;
	}
	const std::shared_ptr<FJsonValue> ItemsValue = Object.TryGetField("items");
	// A reward without "items" is complete with its amounts alone; "items" of another type than an
	// array refuses.
	if (!ItemsValue)
	{
		return true;
	}
	const FJsonValueArray* Items = AsArray(ItemsValue);
	if (!Items)
	{
		return false;
	}
	Out.Items.reserve(Items->size());
	for (const std::shared_ptr<FJsonValue>& Value : *Items)
	{
		FVormekQuestRewardItem Item;
		if (!ReadRewardItem(Value, Item))
		{
			return false;
		}
		Out.Items.push_back(Item);
	}
	return true;
}

// Reads RelativePath under the content folder once; a refused file logs LogFormat with the full
// path and leaves the table empty.
template <typename CatalogType, typename ParseType>
CatalogType LoadRulesCatalog(const char* RelativePath, const char* LogFormat, ParseType Parse)
{
	CatalogType Loaded;
	const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), RelativePath);
	std::string Text;
	// Parsing is not tried when the file cannot be read. In both failures Loaded is still empty,
	// because a parser writes to it only on success, so callers get a usable table without
	// entries.
	if (!FFileHelper::LoadFileToString(Text, Path) || !Parse(Loaded, Text))
	{
		UE_LOG(LogTemp, Warning, LogFormat, Path);
	}
	return Loaded;
}
} // namespace

// Scans all quests and returns copies in document order, so the result does not depend on the
// catalog afterwards. An unknown NPC gives an empty list.
std::vector<FVormekQuestDef> FVormekQuestCatalog::FindQuestsForNpc(int32 NpcId) const
{
	std::vector<FVormekQuestDef> Found;
	for (const FVormekQuestDef& Quest : Quests)
	{
		if (std::find(Quest.Npcs.begin(), Quest.Npcs.end(), NpcId) != Quest.Npcs.end())
		{
			Found.push_back(Quest);
		}
	}
	return Found;
}

// The pointer leads into the table itself and must not be kept across a new parse into the same
// catalog, which replaces the map.
const FVormekQuestRewardDef* FVormekQuestRewardCatalog::FindQuestReward(int32 QuestId) const
{
	const auto Found = Quests.find(QuestId);
	return Found == Quests.end() ? nullptr : &Found->second;
}

// An empty result clearly means no entry, since the parser does not store empty texts.
std::string FVormekNpcDialogCatalog::FindDialogText(int32 NpcId) const
{
	const auto Found = Texts.find(NpcId);
	return Found == Texts.end() ? std::string() : Found->second;
}

const FVormekQuestCatalog& VormekQuests::GetQuestCatalog()
{
	// A static local, so the holder is set up on the first call and shared by later ones. The
	// unary plus turns the lambda, which captures nothing, into a plain function pointer.
	static TVormekProcessTable<FVormekQuestCatalog> Catalog(
		+[]
		{
			return LoadRulesCatalog<FVormekQuestCatalog>(
				"Rules/Quests.json", "Vormek quests: invalid or missing %s", &ParseQuestCatalog);
		});
	return Catalog.Get();
}

const FVormekQuestRewardCatalog& VormekQuests::GetQuestRewardCatalog()
{
	static TVormekProcessTable<FVormekQuestRewardCatalog> Catalog(
		+[]
		{
			return LoadRulesCatalog<FVormekQuestRewardCatalog>(
				"Rules/QuestRewards.json", "Vormek quest rewards: invalid or missing %s", &ParseQuestRewardCatalog);
		});
	return Catalog.Get();
}

const FVormekNpcDialogCatalog& VormekQuests::GetNpcDialogCatalog()
{
	static TVormekProcessTable<FVormekNpcDialogCatalog> Catalog(
		+[]
		{
			return LoadRulesCatalog<FVormekNpcDialogCatalog>(
				"Rules/NpcDialogs.json", "Vormek npc dialogs: invalid or missing %s", &ParseNpcDialogCatalog);
		});
	return Catalog.Get();
}

bool VormekQuests::ParseQuestCatalog(FVormekQuestCatalog& Out, const std::string& Json)
{
	const std::shared_ptr<FJsonObject> Root = ParseRoot(Json);
	// Unreadable JSON, a missing "quests" and one of the wrong type all arrive here as null and
	// refuse.
	const FJsonValueArray* Elements = Root ? AsArray(Root->TryGetField("quests")) : nullptr;
	if (!Elements)
	{
		return false;
	}
	FVormekQuestCatalog Catalog;
	for (const std::shared_ptr<FJsonValue>& Element : *Elements)
	{
		// Elements that are not objects, and records without an id or an NPC, are left out.
		const FJsonObject* Object = AsObject(Element);
		if (!Object)
		{
			continue;
		}
		FVormekQuestDef Quest = ReadExchange(*Object);
		if (Quest.Id > 0 && !Quest.Npcs.empty())
		{
			Catalog.Quests.push_back(std::move(Quest));
		}
	}
	// Replaces the earlier records and does not merge with them; an empty array therefore clears
	// the table.
	Out.Quests = std::move(Catalog.Quests);
	return true;
}

bool VormekQuests::ParseQuestRewardCatalog(FVormekQuestRewardCatalog& Out, const std::string& Json)
{
	const std::shared_ptr<FJsonObject> Root = ParseRoot(Json);
	const FJsonObject* Quests = Root ? AsObject(Root->TryGetField("quests")) : nullptr;
	if (!Quests)
	{
		return false;
	}
	FVormekQuestRewardCatalog Catalog;
	Catalog.Quests.reserve(Quests->GetValues().size());
	for (const auto& [Key, Value] : Quests->GetValues())
	{
		// Keys convert as C's decimal conversion does: " 6" and "6x" are 6, letters give 0.
		const int32 QuestId = Str::Atoi(Key);
		const FJsonObject* Object = AsObject(Value);
		FVormekQuestRewardDef Reward;
		// One bad key, value or reward ends the reading. The rewards gathered so far sit in the
		// local catalog and are dropped with it.
		if (QuestId <= 0 || !Object || !ReadReward(*Object, Reward))
		{
			return false;
		}
		// Different keys can read as the same id, such as "6" and "6x"; the one visited last
		// stays.
		Catalog.Quests.insert_or_assign(QuestId, std::move(Reward));
	}
	Out.Quests = std::move(Catalog.Quests);
	return true;
}

bool VormekQuests::ParseNpcDialogCatalog(FVormekNpcDialogCatalog& Out, const std::string& Json)
{
	const std::shared_ptr<FJsonObject> Root = ParseRoot(Json);
	const FJsonObject* Npcs = Root ? AsObject(Root->TryGetField("npcs")) : nullptr;
	if (!Npcs)
	{
		return false;
	}
	FVormekNpcDialogCatalog Catalog;
	for (const auto& [Key, Value] : Npcs->GetValues())
	{
		// Entries without a text are left out; any key is an id, letters reading as NPC 0.
		const FJsonObject* Object = AsObject(Value);
		const std::shared_ptr<FJsonValue> TextValue = Object ? Object->TryGetField("text") : nullptr;
		std::string Text;
		if (!TextValue || TextValue->Type != EJson::String || !TextValue->TryGetString(Text) || Text.empty())
		{
			continue;
		}
		// The id has no range check here, so "-3" is stored as -3. Keys that read alike replace
		// each other, as "abc" and "0" both do under 0.
		Catalog.Texts.insert_or_assign(Str::Atoi(Key), std::move(Text));
	}
	Out.Texts = std::move(Catalog.Texts);
	return true;
}
