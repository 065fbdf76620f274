#pragma once

// What the front end, the chat and the state reader share about characters of an account.

#include <string_view>

// 3 to 16 UTF-16 units, each an ASCII letter or digit; nothing is trimmed.
bool IsValidCharacterName(std::string_view Name);
