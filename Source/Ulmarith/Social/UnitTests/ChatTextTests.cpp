#include "Entry/VormekCharacterSummary.h"
#include "Social/VormekChat.h"

#include <gtest/gtest.h>

namespace
{
std::string Repeat(const std::string& Piece, int32 Count)
{
	std::string Text;
	for (int32 Index = 0; Index < Count; ++Index)
	{
		Text += Piece;
	}
	return Text;
}

const std::string Emoji = "\xF0\x9F\x98\x80"; // U+1F600, two UTF-16 units
} // namespace

TEST(ChatText, SanitizeKeepsPrintableTextAndCutsWholeCharacters)
{
	struct FCase
	{
		std::string Typed;
		std::string Expected;
	};
	const FCase Cases[] = {
		// DEL and the C1 controls U+0085 and U+009F go like the C0 ones.
		{"o\x7Fi\xC2\x85!\xC2\x9F", "oi!"},
		// Blanks left at the ends once the controls are gone are trimmed.
		{"\t  oi \n", "oi"},
		{std::string(85, 'a') + "   ", std::string(80, 'a')},
		{"   " + std::string(85, 'a'), std::string(80, 'a')},
		// The limit counts UTF-16 units, not bytes.
		{Repeat("ç", 100), Repeat("ç", 80)},
		{std::string(78, 'a') + Emoji, std::string(78, 'a') + Emoji},
		// A pair that the cut would split is dropped, not left half.
		{std::string(79, 'a') + Emoji, std::string(79, 'a')},
		// Bytes that are not UTF-8 come out as the replacement character.
		{"a\xFF", "a\xEF\xBF\xBD"},
	};
	for (const FCase& Case : Cases)
	{
		EXPECT_EQ(SanitizeChatText(Case.Typed), Case.Expected) << Case.Typed;
	}
}

TEST(ChatText, ParseChatCommand)
{
	const std::string Unknown = " (use /all, /w, /party, /ashram, /union)";
	struct FCase
	{
		std::string Typed;
		EVormekChatChannel Channel;
		std::string Target;
		std::string Text;
		std::string Error;
	};
	const FCase Cases[] = {
		{"/a oi", EVormekChatChannel::Normal, "", "oi", ""},
		{"/P oi", EVormekChatChannel::Party, "", "oi", ""},
		{"/g oi", EVormekChatChannel::Ashram, "", "oi", ""},
		{"/u oi", EVormekChatChannel::Union, "", "oi", ""},
		{"oi /w Naga01 x", EVormekChatChannel::Normal, "", "oi /w Naga01 x", ""},
		{"/w   Naga01   vem  aqui  ", EVormekChatChannel::Whisper, "Naga01", "vem  aqui", ""},
		{"/w abc oi", EVormekChatChannel::Whisper, "abc", "oi", ""},
		{"/w Abcdefghijklmnop oi", EVormekChatChannel::Whisper, "Abcdefghijklmnop", "oi", ""},
		// The target is checked before the text.
		{"/w Naga01", EVormekChatChannel::Whisper, "Naga01", "", "Digite uma mensagem"},
		{"/w N@ga", EVormekChatChannel::Whisper, "N@ga", "", "Use /w Nome mensagem"},
		{"/w", EVormekChatChannel::Whisper, "", "", "Use /w Nome mensagem"},
		{"/w ab oi", EVormekChatChannel::Whisper, "ab", "oi", "Use /w Nome mensagem"},
		{"/w Abcdefghijklmnopq oi", EVormekChatChannel::Whisper, "Abcdefghijklmnopq", "oi", "Use /w Nome mensagem"},
		{"/w Naga_01 oi", EVormekChatChannel::Whisper, "Naga_01", "oi", "Use /w Nome mensagem"},
		{"/w Nagá oi", EVormekChatChannel::Whisper, "Nagá", "oi", "Use /w Nome mensagem"},
		{"/party   ", EVormekChatChannel::Party, "", "", "Digite uma mensagem"},
		{"   ", EVormekChatChannel::Normal, "", "", "Digite uma mensagem"},
		// The unknown word is named lower-cased; no text is needed for that refusal.
		{"/KICK fulano", EVormekChatChannel::Normal, "", "", "Comando desconhecido: /kick" + Unknown},
		{"/allbom dia", EVormekChatChannel::Normal, "", "", "Comando desconhecido: /allbom" + Unknown},
		{"/", EVormekChatChannel::Normal, "", "", "Comando desconhecido: /" + Unknown},
	};
	for (const FCase& Case : Cases)
	{
		const FVormekChatCommand Command = ParseChatCommand(Case.Typed);
		EXPECT_EQ(Command.Channel, Case.Channel) << Case.Typed;
		EXPECT_EQ(Command.Target, Case.Target) << Case.Typed;
		EXPECT_EQ(Command.Text, Case.Text) << Case.Typed;
		EXPECT_EQ(Command.Error, Case.Error) << Case.Typed;
	}
}

TEST(ChatText, FormatGroupAndUnknownChannels)
{
	EXPECT_EQ(FormatChatLine(2, "Naga01", "oi", false), "[Party] Naga01: oi");
	EXPECT_EQ(FormatChatLine(3, "Naga01", "oi", true), "[Ashram] Naga01: oi");
	EXPECT_EQ(FormatChatLine(4, "Naga01", "oi", false), "[Union] Naga01: oi");
	EXPECT_EQ(FormatChatLine(5, "Naga01", "100%", false), "100%");
	EXPECT_EQ(FormatChatLine(200, "Naga01", "oi", false), "Naga01: oi");
}

TEST(CharacterName, ThreeToSixteenAsciiLettersAndDigits)
{
	for (const char* Name : {"abc", "Asura123", "ABCDEFGHIJKLMNOP", "0123456789"})
	{
		EXPECT_TRUE(IsValidCharacterName(Name)) << Name;
	}
	for (const char* Name : {"", "ab", "ABCDEFGHIJKLMNOPQ", "Asura 1", " Asura", "Naga_01", "Asurá", "Asurá12"})
	{
		EXPECT_FALSE(IsValidCharacterName(Name)) << Name;
	}
}
