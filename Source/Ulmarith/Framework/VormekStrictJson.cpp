#include "Framework/VormekStrictJson.h"

#include "Core/Format.h"
#include "Json/JsonSerializer.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cctype>

namespace
{
// Validates without building a tree; notes whether the root is an object and stops a text that
// nests deeper than the object model would read, so that the refusal can say so.
struct FValidator : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, FValidator>
{
	bool Default()
	{
		bRootSeen = true;
		return true;
	}
	bool StartObject()
	{
		bRootIsObject = bRootIsObject || !bRootSeen;
		return Enter();
	}
	bool StartArray() { return Enter(); }
	bool EndObject(rapidjson::SizeType)
	{
		--Depth;
		return true;
	}
	bool EndArray(rapidjson::SizeType)
	{
		--Depth;
		return true;
	}
	bool Enter()
	{
		bRootSeen = true;
		if (++Depth > FJsonSerializer::MaxDepth)
		{
			bTooDeep = true;
			return false;
		}
		return true;
	}

	size_t Depth = 0;
	bool bRootSeen = false;
	bool bRootIsObject = false;
	bool bTooDeep = false;
};

// RapidJSON's sentence as words inside a fault: "Invalid value." gives "invalid value".
std::string SyntaxWords(rapidjson::ParseErrorCode Code)
{
	std::string Words = rapidjson::GetParseError_En(Code);
	if (!Words.empty() && Words.back() == '.')
	{
		Words.pop_back();
	}
	if (!Words.empty())
	{
		Words[0] = char(std::tolower(uint8(Words[0])));
	}
	return Words;
}
} // namespace

bool ParseStrictJsonObject(std::string_view Text, std::shared_ptr<FJsonObject>& OutObject, std::string& OutFault)
{
	if (const size_t Nul = Text.find('\0'); Nul != std::string_view::npos)
	{
		OutFault = Printf("is not JSON: a NUL byte at offset %d", int32(Nul));
		return false;
	}

	// Validation: one strict value, read through a stream that skips a UTF-8 byte-order mark.
	{
		rapidjson::MemoryStream Memory(Text.data(), Text.size());
		rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> Stream(Memory);
		FValidator Validator;
		rapidjson::Reader Reader;
		const rapidjson::ParseResult Result =
			Reader.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(Stream, Validator);
		if (Validator.bTooDeep)
		{
			OutFault = Printf("nests deeper than %d levels", int32(FJsonSerializer::MaxDepth));
			return false;
		}
		if (Result.Code() == rapidjson::kParseErrorNumberTooBig)
		{
			OutFault = Printf("holds a number out of range at offset %d", int32(Result.Offset()));
			return false;
		}
		if (Result.IsError())
		{
			OutFault = Printf("is not JSON: %s at offset %d", SyntaxWords(Result.Code()), int32(Result.Offset()));
			return false;
		}
		if (!Validator.bRootIsObject)
		{
			OutFault = "is not a JSON object";
			return false;
		}
	}

	// The object model reads the caller's own text, so a byte-order mark refused there fails the call.
	std::shared_ptr<FJsonObject> Object;
	std::string Error;
	if (!FJsonSerializer::Deserialize(Text, Object, EJsonReadFlags::StoreNumbersAsStrings, &Error) || !Object)
	{
		OutFault = "is not JSON: " + Error;
		return false;
	}
	OutObject = std::move(Object);
	return true;
}

bool ParseStrictJsonObject(std::string_view Text, std::shared_ptr<FJsonObject>& OutObject)
{
	std::string Fault;
	return ParseStrictJsonObject(Text, OutObject, Fault);
}
