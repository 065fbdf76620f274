#include "Backend/VormekCharacterStateCodec.h"

#include "Character/VormekAttributes.h"
#include "Entry/VormekCharacterSummary.h"
#include "Framework/VormekStrictJson.h"
#include "Items/VormekInventory.h"

#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace
{
constexpr int64 MaxInt32 = std::numeric_limits<int32>::max();
constexpr int64 MaxInt64 = std::numeric_limits<int64>::max();

const char* const IdentityError = "Invalid or incomplete character identity or transform.";
const char* const ClassError = "Invalid character class.";
const char* const ProgressionError = "Invalid level, prana, gold or health.";
const char* const StatsError = "Invalid stats object.";
const char* const InventoryError = "A complete inventory snapshot is required (maximum 200 entries).";
const char* const EntryError = "Invalid inventory entry.";
const char* const EntryFieldError = "Invalid inventory slot, quantity, item, or props object.";
const char* const BoundsError = "Character snapshot exceeds storage bounds or contains duplicate slots.";
const char* const BodyError = "Character snapshot cannot be safely saved within the API's 64 KiB limit.";

std::string Digits(int64 Value)
{
	return std::to_string(Value);
}

std::string NumberText(double Value)
{
	return FJsonSerializer::Serialize(FJsonValueNumber(Value));
}

// Nearly every item carries the empty object of a new stack; it needs no parse.
bool AppendProps(std::string& Body, const std::string& PropsJson)
{
	if (PropsJson == "{}")
	{
		Body += PropsJson;
		return true;
	}
	std::shared_ptr<FJsonObject> Props;
	if (!ParseStrictJsonObject(PropsJson, Props))
	{
		return false;
	}
	Body += FJsonSerializer::Serialize(*Props);
	return true;
}

bool IsStatsTextTooLong(const std::string& Text)
{
	// A text of at most 4096 bytes cannot hold more UTF-16 units; only longer ones are counted.
	return Text.size() > size_t(VormekCharacterState::MaxStatsJsonLength) &&
		Str::Len16(Text) > VormekCharacterState::MaxStatsJsonLength;
}

bool ReadFiniteNumber(const FJsonObject& Object, std::string_view Key, double& OutValue)
{
	const std::shared_ptr<FJsonValue> Value = Object.TryGetField(Key);
	double Number = 0.0;
	if (!Value || Value->Type != EJson::Number || !Value->TryGetNumber(Number) || !std::isfinite(Number))
	{
		return false;
	}
	OutValue = Number;
	return true;
}

// An optional exact member: absent is fine and leaves OutValue alone, present must pass.
template <typename IntType>
bool ReadOptionalInteger(const FJsonObject& Object, std::string_view Key, int64 Min, int64 Max, IntType& OutValue)
{
	if (!Object.HasField(Key))
	{
		return true;
	}
	int64 Value = 0;
	if (!ReadSnapshotInteger(Object, Key, Min, Max, Value))
	{
		return false;
	}
	OutValue = IntType(Value);
	return true;
}

bool ReadInventoryEntry(const FJsonValue& Value, FVormekInventorySlot& OutEntry, const char*& OutError)
{
	const std::shared_ptr<FJsonObject>* Object = nullptr;
	if (!Value.TryGetObject(Object) || !*Object)
	{
		OutError = EntryError;
		return false;
	}
	const FJsonObject& Entry = **Object;
	int64 Container = 0;
	int64 Slot = 0;
	int64 ItemId = 0;
	int64 Quantity = 0;
	const std::shared_ptr<FJsonObject>* Props = nullptr;
	if (!ReadSnapshotInteger(Entry, "container", 0, int64(EVormekItemContainer::Storage), Container) ||
		!ReadSnapshotInteger(Entry, "slot", 0, VormekItems::MaxSlotIndex, Slot) ||
		!ReadSnapshotInteger(Entry, "itemId", 1, MaxInt32, ItemId) ||
		!ReadSnapshotInteger(Entry, "quantity", 1, VormekItems::MaxSlotQuantity, Quantity) ||
		!Entry.TryGetObjectField("props", Props) || !*Props)
	{
		OutError = EntryFieldError;
		return false;
	}
	OutEntry.Container = int32(Container);
	OutEntry.Slot = int32(Slot);
	OutEntry.ItemId = int32(ItemId);
	OutEntry.Quantity = int32(Quantity);
	OutEntry.PropsJson = FJsonSerializer::Serialize(**Props);
	return true;
}

// OutParseFault: why the text is no JSON object at all, which says more than the identity error.
bool DecodeInto(int64 CharacterId, std::string_view Text, FVormekCharacterSaveRequest& State, const char*& OutError,
	std::string& OutParseFault)
{
	OutError = IdentityError;
	std::shared_ptr<FJsonObject> Root;
	if (CharacterId < 1 || !ParseStrictJsonObject(Text, Root, OutParseFault))
	{
		return false;
	}
	const FJsonObject& Document = *Root;
	int64 StoredId = 0;
	int64 ZoneId = 0;
	if (!ReadSnapshotInteger(Document, "characterId", 1, MaxInt64, StoredId) || StoredId != CharacterId ||
		!ReadSnapshotInteger(Document, "zoneId", 1, MaxInt32, ZoneId) || !ReadFiniteNumber(Document, "x", State.X) ||
		!ReadFiniteNumber(Document, "y", State.Y) || !ReadFiniteNumber(Document, "z", State.Z) ||
		!ReadFiniteNumber(Document, "yaw", State.Yaw))
	{
		return false;
	}
	State.ZoneId = int32(ZoneId);

	OutError = ClassError;
	if (!ReadOptionalInteger(Document, "classId", 0, 7, State.ClassId))
	{
		return false;
	}

	OutError = ProgressionError;
	const std::shared_ptr<FJsonValue> Health = Document.TryGetField("health");
	const bool bHealthGiven = Health && Health->Type != EJson::Null;
	if (!ReadOptionalInteger(Document, "level", 1, VormekCharacterState::MaxLevel, State.Level) ||
		!ReadOptionalInteger(Document, "prana", 0, MaxInt64, State.Prana) ||
		!ReadOptionalInteger(Document, "gold", 0, MaxInt64, State.Gold) ||
		(bHealthGiven && !ReadOptionalInteger(Document, "health", 0, VormekCharacterState::MaxHealth, State.Health)))
	{
		return false;
	}

	OutError = StatsError;
	if (Document.HasField("stats"))
	{
		const std::shared_ptr<FJsonObject>* Stats = nullptr;
		if (!Document.TryGetObjectField("stats", Stats) || !*Stats)
		{
			return false;
		}
		State.StatsJson = FJsonSerializer::Serialize(**Stats);
		if (IsStatsTextTooLong(State.StatsJson))
		{
			return false;
		}
	}

	std::string Name;
	if (Document.HasTypedField("name", EJson::String) && Document.TryGetStringField("name", Name) &&
		IsValidCharacterName(Name))
	{
		State.Name = std::move(Name);
	}

	OutError = InventoryError;
	const FJsonValueArray* Inventory = nullptr;
	if (!Document.TryGetArrayField("inventory", Inventory) ||
		Inventory->size() > size_t(VormekItems::MaxInventoryEntries))
	{
		return false;
	}
	State.Inventory.reserve(Inventory->size());
	for (const std::shared_ptr<FJsonValue>& Value : *Inventory)
	{
		FVormekInventorySlot Entry;
		if (!Value)
		{
			OutError = EntryError;
			return false;
		}
		if (!ReadInventoryEntry(*Value, Entry, OutError))
		{
			return false;
		}
		State.Inventory.push_back(std::move(Entry));
	}

	OutError = BoundsError;
	if (!ValidateCharacterSnapshot(State))
	{
		return false;
	}
	OutError = BodyError;
	std::string Body;
	return EncodeCharacterSnapshot(State, Body);
}
} // namespace

bool ValidateCharacterSnapshot(const FVormekCharacterSaveRequest& State)
{
	using namespace VormekCharacterState;
	auto IsCoordinate = [](double Value)
	{
		return std::isfinite(Value) && std::fabs(Value) <= MaxCoordinate;
	};
	return State.ZoneId >= 1 && State.Level >= 1 && State.Level <= MaxLevel && State.Prana >= 0 && State.Gold >= 0 &&
		State.Health <= MaxHealth && IsCoordinate(State.X) && IsCoordinate(State.Y) && IsCoordinate(State.Z) &&
		std::isfinite(State.Yaw) && VormekItems::IsValidInventory(State.Inventory);
}

bool EncodeCharacterSnapshot(const FVormekCharacterSaveRequest& State, std::string& OutBody)
{
	if (!ValidateCharacterSnapshot(State))
	{
		return false;
	}
	// The document has a fixed shape, so it is written directly; only "stats" and each "props"
	// go through the object model, which keeps their number tokens and drops their blanks.
	std::string Body;
	Body.reserve(256 + State.StatsJson.size() + State.Inventory.size() * 80);
	Body += "{\"zoneId\":" + Digits(State.ZoneId);
	Body += ",\"x\":" + NumberText(State.X);
	Body += ",\"y\":" + NumberText(State.Y);
	Body += ",\"z\":" + NumberText(State.Z);
	Body += ",\"yaw\":" + NumberText(State.Yaw);
	Body += ",\"level\":" + Digits(State.Level);
	Body += ",\"prana\":" + Digits(State.Prana);
	Body += ",\"gold\":" + Digits(State.Gold);
	if (!State.StatsJson.empty())
	{
		std::shared_ptr<FJsonObject> Stats;
		if (!ParseStrictJsonObject(State.StatsJson, Stats))
		{
			return false;
		}
		const std::string StatsText = FJsonSerializer::Serialize(*Stats);
		// A longer object would be refused by the next load: the character could never enter again.
		if (IsStatsTextTooLong(StatsText))
		{
			return false;
		}
		Body += ",\"stats\":" + StatsText;
	}
	if (State.Health >= 0)
	{
		Body += ",\"health\":" + Digits(State.Health);
	}
	Body += ",\"inventory\":[";
	for (size_t Index = 0; Index < State.Inventory.size(); ++Index)
	{
		const FVormekInventorySlot& Slot = State.Inventory[Index];
		Body += Index > 0 ? ",{\"container\":" : "{\"container\":";
		Body += Digits(Slot.Container);
		Body += ",\"slot\":" + Digits(Slot.Slot);
		Body += ",\"itemId\":" + Digits(Slot.ItemId);
		Body += ",\"quantity\":" + Digits(Slot.Quantity);
		Body += ",\"props\":";
		if (!AppendProps(Body, Slot.PropsJson))
		{
			return false;
		}
		Body += '}';
	}
	Body += "]}";

	if (Body.size() > VormekCharacterState::MaxBodyBytes)
	{
		return false;
	}
	OutBody = std::move(Body);
	return true;
}

bool DecodeCharacterSnapshot(
	int64 CharacterId, std::string_view Text, FVormekCharacterSaveRequest& OutState, std::string& OutError)
{
	OutError.clear();
	FVormekCharacterSaveRequest State;
	const char* Error = nullptr;
	std::string ParseFault;
	if (!DecodeInto(CharacterId, Text, State, Error, ParseFault))
	{
		OutError = ParseFault.empty() ? std::string(Error) : "The character state " + ParseFault + ".";
		return false;
	}
	OutState = std::move(State);
	return true;
}

bool ReadSnapshotInteger(const FJsonObject& Object, std::string_view Key, int64 Min, int64 Max, int64& OutValue)
{
	const std::shared_ptr<FJsonValue> Value = Object.TryGetField(Key);
	if (!Value || Value->Type != EJson::Number)
	{
		return false;
	}
	const std::string_view Token = static_cast<const FJsonValueNumber&>(*Value).GetToken();
	if (Token.empty())
	{
		return false;
	}
	int64 Result = 0;
	for (const char C : Token)
	{
		if (!Str::IsDigit(C))
		{
			return false;
		}
		const int64 Digit = C - '0';
		if (Result > (Max - Digit) / 10)
		{
			return false;
		}
		Result = Result * 10 + Digit;
	}
	if (Result < Min || Result > Max)
	{
		return false;
	}
	OutValue = Result;
	return true;
}

bool ReadSnapshotStats(FVormekAttributes& Out, const std::string& Text, int32 ClassId)
{
	std::shared_ptr<FJsonObject> Stats;
	if (!ParseStrictJsonObject(Text, Stats))
	{
		return false;
	}
	FVormekAttributes Sheet = MakeBaseAttributes(ClassId);
	const std::pair<const char*, int32*> Fields[] = {{"m", &Sheet.Muscle}, {"n", &Sheet.Nerve}, {"h", &Sheet.Heart},
		{"s", &Sheet.Spirit}, {"p", &Sheet.FreePoints}, {"face", &Sheet.Face}, {"hair", &Sheet.Hair}};
	for (const auto& [Key, Field] : Fields)
	{
		const std::shared_ptr<FJsonValue> Value = Stats->TryGetField(Key);
		if (!Value || Value->Type != EJson::Number)
		{
			continue;
		}
		if (!Value->TryGetNumber(*Field) || *Field < 0)
		{
			return false;
		}
	}
	Out = Sheet;
	return true;
}

std::string WriteSnapshotStats(const FVormekAttributes& Attributes)
{
	FJsonObject Stats;
	Stats.SetNumberTokenField("m", Digits(Attributes.Muscle));
	Stats.SetNumberTokenField("n", Digits(Attributes.Nerve));
	Stats.SetNumberTokenField("h", Digits(Attributes.Heart));
	Stats.SetNumberTokenField("s", Digits(Attributes.Spirit));
	Stats.SetNumberTokenField("p", Digits(Attributes.FreePoints));
	if (Attributes.Face > 0)
	{
		Stats.SetNumberTokenField("face", Digits(Attributes.Face));
	}
	if (Attributes.Hair > 0)
	{
		Stats.SetNumberTokenField("hair", Digits(Attributes.Hair));
	}
	return FJsonSerializer::Serialize(Stats);
}
