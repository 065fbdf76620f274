/*
 * Turns a typed line into a channel, a target and words, and builds the text shown for a received
 * line. ParseChatCommand cleans the whole line before splitting it, so the 80-unit limit also
 * covers the command word and the target. Nothing is sent from here and no state is kept: a fault
 * is returned as text in Error.
 */
#include "Social/VormekChat.h"

#include "Entry/VormekCharacterSummary.h"

#include "Core/Format.h"
#include "Core/Str.h"

namespace
{
constexpr int32 MaxChatUnits = 80;

// Drops 0 to 31 and 127 to 159. Both halves of a surrogate pair lie above 159, so such characters
// pass whole.
bool IsKeptUnit(char16_t Unit)
{
	return (Unit >= 32 && Unit <= 126) || Unit > 159;
}

// Splits at the first blank; without one the whole text is the head.
void SplitAtBlank(const std::string& Text, std::string& OutHead, std::string& OutRest)
{
	const size_t Blank = Text.find(' ');
	if (Blank == std::string::npos)
	{
		OutHead = Text;
		OutRest.clear();
		return;
	}
	OutHead = Text.substr(0, Blank);
	OutRest = Text.substr(Blank + 1);
}
} // namespace

std::string SanitizeChatText(const std::string& Text)
{
	std::u16string Kept;
	for (const char16_t Unit : Str::Utf8ToUtf16(Text))
	{
		if (IsKeptUnit(Unit))
		{
			Kept.push_back(Unit);
		}
	}
	// Left16 drops a surrogate pair that the cut would split, so the result stays valid UTF-8.
	return Str::Left16(Str::Trim(Str::Utf16ToUtf8(Kept)), MaxChatUnits);
}

FVormekChatCommand ParseChatCommand(const std::string& Typed)
{
	FVormekChatCommand Command;
	const std::string Line = SanitizeChatText(Typed);
	if (!Str::StartsWith(Line, "/", ESearchCase::CaseSensitive))
	{
		Command.Text = Line;
	}
	else
	{
		std::string Word;
		std::string Rest;
		SplitAtBlank(Line, Word, Rest);
		// Only the command word is lowered; target and text keep their case.
		Word = Str::ToLower(Word);
		Rest = Str::Trim(Rest);
		if (Word == "/all" || Word == "/a")
		{
			Command.Text = Rest;
		}
		else if (Word == "/w")
		{
			Command.Channel = EVormekChatChannel::Whisper;
			// "/w Ana oi" gives the target "Ana" and the text "oi"; "/w Ana" leaves the text empty
			// and is refused at the end.
			SplitAtBlank(Rest, Command.Target, Command.Text);
			Command.Text = Str::Trim(Command.Text);
			if (!IsValidCharacterName(Command.Target))
			{
				Command.Error = "Use /w Nome mensagem";
			}
		}
		else if (Word == "/party" || Word == "/p")
		{
			Command.Channel = EVormekChatChannel::Party;
			Command.Text = Rest;
		}
		else if (Word == "/ashram" || Word == "/g")
		{
			Command.Channel = EVormekChatChannel::Ashram;
			Command.Text = Rest;
		}
		else if (Word == "/union" || Word == "/u")
		{
			Command.Channel = EVormekChatChannel::Union;
			Command.Text = Rest;
		}
		else
		{
			Command.Error = Printf("Comando desconhecido: %s (use /all, /w, /party, /ashram, /union)", Word);
			return Command;
		}
	}
	// An earlier fault wins, so a bad whisper target gets the usage text.
	if (Command.Error.empty() && Command.Text.empty())
	{
		Command.Error = "Digite uma mensagem";
	}
	return Command;
}

std::string FormatChatLine(uint8 Channel, const std::string& Speaker, const std::string& Text, bool bSentByMe)
{
	switch (EVormekChatChannel(Channel))
	{
		case EVormekChatChannel::Whisper:
			return Printf(bSentByMe ? "[Para %s] %s" : "[De %s] %s", Speaker, Text);
		case EVormekChatChannel::Party:
			return Printf("[Party] %s: %s", Speaker, Text);
		case EVormekChatChannel::Ashram:
			return Printf("[Ashram] %s: %s", Speaker, Text);
		case EVormekChatChannel::Union:
			return Printf("[Union] %s: %s", Speaker, Text);
		case EVormekChatChannel::System:
			return Text;
		default:
			// Covers the normal channel and any number outside the enum, since the channel comes
			// as a plain uint8.
			return Printf("%s: %s", Speaker, Text);
	}
}
