#include "Framework/VormekStrictJson.h"

#include "Json/JsonSerializer.h"

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/memorystream.h>

bool ParseStrictJsonObject(std::string_view Text, std::shared_ptr<FJsonObject>& OutObject)
{
	if (Text.find('\0') != std::string_view::npos)
	{
		return false;
	}

	// Validation: one strict value, read through a stream that skips a UTF-8 byte-order mark.
	{
		rapidjson::MemoryStream Memory(Text.data(), Text.size());
		rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> Stream(Memory);
		rapidjson::Document Document;
		Document.ParseStream<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(Stream);
		if (Document.HasParseError() || !Document.IsObject())
		{
			return false;
		}
	}

	// The object model reads the caller's own text, so a byte-order mark refused there fails the call.
	std::shared_ptr<FJsonObject> Object;
	if (!FJsonSerializer::Deserialize(Text, Object, EJsonReadFlags::StoreNumbersAsStrings) || !Object)
	{
		return false;
	}
	OutObject = std::move(Object);
	return true;
}
