#pragma once

#include "Json/JsonObject.h"

#include <memory>
#include <string>
#include <string_view>

enum class EJsonReadFlags : uint8
{
	None = 0,
	// Every number keeps its source token (64-bit identifiers and money read back exactly).
	StoreNumbersAsStrings = 1
};

struct FJsonSerializer
{
	// The deepest nesting of objects and arrays a text may have (the root counts as one); deeper
	// texts are refused: nothing the game reads nests this far, and the limit keeps a hostile text
	// from exhausting the stack when the tree is released.
	static constexpr size_t MaxDepth = 512;

	// Reads UTF-8 text holding one JSON value (an object for the first form). Numbers that do
	// not fit a double read as infinity. Nothing but white space may follow the value. A
	// byte-order mark is not white space. On failure the output is untouched and OutError (when
	// given) tells why.
	static bool Deserialize(std::string_view Text, std::shared_ptr<FJsonObject>& OutObject,
		EJsonReadFlags Flags = EJsonReadFlags::None, std::string* OutError = nullptr);
	static bool Deserialize(std::string_view Text, std::shared_ptr<FJsonValue>& OutValue,
		EJsonReadFlags Flags = EJsonReadFlags::None, std::string* OutError = nullptr);
	static bool Deserialize(std::string_view Text, FJsonValueArray& OutArray,
		EJsonReadFlags Flags = EJsonReadFlags::None, std::string* OutError = nullptr);

	// Condensed: no blanks, members in insertion order, integral numbers as plain digits, numbers
	// with a token written as that token. NaN and infinity have no JSON form and write null.
	static std::string Serialize(const FJsonObject& Object);
	static std::string Serialize(const FJsonValue& Value);
	static std::string Serialize(const FJsonValueArray& Array);
	// Pretty: tab indents, one member or array element per line, CRLF line ends, ": " after names.
	static std::string SerializePretty(const FJsonObject& Object);
	static std::string SerializePretty(const FJsonValue& Value);
};
