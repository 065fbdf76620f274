/*
 * Exercises chat text handling and the character snapshot codec by comparing their results with
 * fixed expectations. Typed lines go through the parser, which yields a channel, a text, a whisper
 * target and an error; the formatter then gets its own table of rows, not the parser's output. The
 * last test decodes small JSON states and encodes one of them again, to pin down how the
 * character's name travels. The tests share no mutable state, so they can run in any order.
 */
#include "Backend/VormekCharacterStateCodec.h"
#include "Hud/VormekHUD.h"
#include "Social/VormekChat.h"

#include "Automation/AutomationTest.h"
#include "Core/Str.h"

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekChatParseTest, "Vormek.Chat.Parse",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)

bool FVormekChatParseTest::RunTest(const std::string&)
{
	const FVormekChatCommand Plain = ParseChatCommand("  ola a todos  ");
	TestTrue("plain text goes to All", Plain.Channel == EVormekChatChannel::Normal && Plain.Error.empty());
	TestEqual("trimmed", Plain.Text, "ola a todos");

	const FVormekChatCommand All = ParseChatCommand("/all bom dia");
	TestTrue("/all is All", All.Channel == EVormekChatChannel::Normal && Str::Equals(All.Text, "bom dia"));

	const FVormekChatCommand Whisper = ParseChatCommand("/W Naga01 vem para a vila");
	TestTrue("/w is a whisper (any case)", Whisper.Channel == EVormekChatChannel::Whisper && Whisper.Error.empty());
	TestEqual("to whom", Whisper.Target, "Naga01");
	TestEqual("what", Whisper.Text, "vem para a vila");

	// A refusal shows as a non-empty Error, so TestFalse on Error.empty() passes when the line is
	// rejected.
	TestFalse("a whisper needs a text", ParseChatCommand("/w Naga01").Error.empty());
	TestFalse("and a valid name", ParseChatCommand("/w N@ga oi").Error.empty());

	const FVormekChatCommand Party = ParseChatCommand("/party oi grupo");
	TestTrue("/party parses as Party",
		Party.Channel == EVormekChatChannel::Party && Party.Error.empty() && Str::Equals(Party.Text, "oi grupo"));
	const FVormekChatCommand Ashram = ParseChatCommand("/ashram salve cla");
	TestTrue("/ashram parses as Ashram",
		Ashram.Channel == EVormekChatChannel::Ashram && Ashram.Error.empty() && Str::Equals(Ashram.Text, "salve cla"));
	const FVormekChatCommand Union = ParseChatCommand("/union todos juntos");
	TestTrue("/union parses as Union",
		Union.Channel == EVormekChatChannel::Union && Union.Error.empty() && Str::Equals(Union.Text, "todos juntos"));

	// The spaces after the command do not count as text, so this fails like a bare /party.
	TestFalse("empty /party fails", ParseChatCommand("/party   ").Error.empty());
	TestFalse("unknown commands are refused", ParseChatCommand("/kick fulano").Error.empty());
	TestFalse("nothing to say", ParseChatCommand("   ").Error.empty());

	// The input is pure ASCII, so 200 characters go in and 80 must remain whether bytes or
	// characters are counted.
	TestEqual("a line is cut to the original's length", Str::Len16(ParseChatCommand(std::string(200, 'a')).Text), 80);

	// Removed characters leave no space behind: the tab, CR and LF vanish and b ends up next to c.
	TestEqual("control characters are removed, accents kept", SanitizeChatText("a\tb\r\ncação"), "abcação");
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekChatFormatTest, "Vormek.Chat.Format",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)

bool FVormekChatFormatTest::RunTest(const std::string&)
{
	struct FRow
	{
		uint8 Channel;
		const char* Speaker;
		const char* Text;
		// Picks "Para" over "De" for a whisper; the system row sets it too and still expects no
		// prefix.
		bool bSentByMe;
		const char* Expected;
		const char* Description;
	};
	const FRow Rows[] = {
		{0, "Naga01", "oi", false, "Naga01: oi", "All"},
		{1, "Deva02", "oi", false, "[De Deva02] oi", "whisper received"},
		{1, "Deva02", "oi", true, "[Para Deva02] oi", "whisper sent"},
		{5, "", "aviso", true, "aviso", "system"},
	};
	for (const FRow& Row : Rows)
	{
		TestEqual(Row.Description, FormatChatLine(Row.Channel, Row.Speaker, Row.Text, Row.bSentByMe), Row.Expected);
	}
	// Colours within the 1e-4 tolerance count as equal, so a barely different shade fails too.
	TestFalse(
		"whispers stand out from All", VormekHUD::GetChannelColor(1).Equals(VormekHUD::GetChannelColor(0), 1e-4f));
	return true;
}

namespace
{
// A character state of character 5 at the zone's origin with an empty bag, and the given extra members.
std::string StateNameDocument(const char* Extra)
{
	// Extra lands between the inventory array and the closing brace, so it must be empty or start
	// with its own comma to keep the JSON valid.
	return std::string(R"({"characterId":5,"zoneId":1,"x":0,"y":0,"z":0,"yaw":0,"inventory":[])") + Extra + "}";
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekStateNameTest, "Vormek.Persistence.StateName",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)

bool FVormekStateNameTest::RunTest(const std::string&)
{
	std::string Error;
	FVormekCharacterSaveRequest Named;
	TestTrue("the name is read", DecodeCharacterSnapshot(5, StateNameDocument(R"(,"name":"Naga01")"), Named, Error));
	TestEqual("name", Named.Name, std::string("Naga01"));

	std::string Body;
	// Relies on Named still holding the decoded name. The search is for the value, so the name
	// fails the test under whatever key it is written.
	TestTrue("it is never saved back", EncodeCharacterSnapshot(Named, Body) && !Str::Contains(Body, "Naga01"));

	// A fresh request keeps the earlier name from showing up in the empty-name check.
	FVormekCharacterSaveRequest Unnamed;
	TestTrue("an API without the name still loads", DecodeCharacterSnapshot(5, StateNameDocument(""), Unnamed, Error));
	TestTrue("with no name", Unnamed.Name.empty());

	FVormekCharacterSaveRequest Markup;
	TestTrue("a name the game would not accept does not block the load",
		DecodeCharacterSnapshot(5, StateNameDocument(R"(,"name":"<b>x</b>")"), Markup, Error));
	TestTrue("and is left out", Markup.Name.empty());
	return true;
}
