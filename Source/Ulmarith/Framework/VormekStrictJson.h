#pragma once

#include "Json/JsonObject.h"

#include <memory>
#include <string>
#include <string_view>

// Reads a text that must be exactly one JSON object (RFC 8259, no extensions: no comments, no
// trailing commas, no NaN literals, nothing but white space after the object, no embedded NUL,
// valid UTF-8). Numbers keep their tokens, so 64-bit identifiers and money survive. On false
// OutObject is untouched. Guards texts that come from outside the process or from stored data.
bool ParseStrictJsonObject(std::string_view Text, std::shared_ptr<FJsonObject>& OutObject);

// The same, and on false OutFault says why, as words that follow the text's name in a caller's
// error ("the body " + fault): "is not JSON: invalid value at offset 0", "is not a JSON object",
// "holds a number out of range at offset 7" or "nests deeper than 512 levels". The words quote
// nothing of the text.
bool ParseStrictJsonObject(std::string_view Text, std::shared_ptr<FJsonObject>& OutObject, std::string& OutFault);
