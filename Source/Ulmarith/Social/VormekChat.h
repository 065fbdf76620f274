#pragma once

// The text rules of chat: the cleaner of every player-typed text, the reading of a typed chat
// line into its channel, target and words, and the way a received line is shown.

#include "Core/CoreTypes.h"

#include <string>

enum class EVormekChatChannel : uint8
{
	Normal = 0,
	Whisper = 1,
	Party = 2,
	Ashram = 3,
	Union = 4,
	System = 5
};

// A typed line as read; the line is refused when Error is not empty.
struct FVormekChatCommand
{
	EVormekChatChannel Channel = EVormekChatChannel::Normal;
	// Whisper only: the character name as typed.
	std::string Target;
	std::string Text;
	std::string Error;
};

// Keeps the characters 32..126 and above 159 (accents stay, control characters go), trims blanks
// at both ends and keeps the first 80 UTF-16 units. Used for chat lines, shop titles, mail and the
// Ashram and Union names.
std::string SanitizeChatText(const std::string& Text);

// Cleans the line, then reads a leading "/all", "/a", "/w", "/party", "/p", "/ashram", "/g",
// "/union" or "/u" (any case); a line without "/" is said to the normal channel.
FVormekChatCommand ParseChatCommand(const std::string& Typed);

// The line as the message log shows it; for a whisper sent by me Speaker is the recipient.
std::string FormatChatLine(uint8 Channel, const std::string& Speaker, const std::string& Text, bool bSentByMe);
