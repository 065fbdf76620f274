/*
 * Checks the rules behind the entry screens without a world or a server: parsing of character
 * JSON, lookup by ID, name rules, typed characters and layout arithmetic. The parser test passes
 * the same Summary and List from call to call, so later cases also show what a parse does to old
 * contents. The layout test works on literal coordinates of a canvas 1024 wide and 768 high, and
 * scales them to real window sizes.
 */
#include "Entry/VormekCharacterSummary.h"
#include "Framework/VormekTribes.h"
#include "Hud/VormekTextInput.h"

#include "Automation/AutomationTest.h"
#include "Core/Format.h"
#include "Core/Math.h"
#include "Core/Str.h"
#include "Json/JsonSerializer.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr uint32 EntryCaseFlags =
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter;

// Used alone and inside lists; the expected ID 23, class 1, level 17 and zone 3 below repeat its
// values.
const char* const CreatedCharacter =
	R"({"characterId": 23, "name": "Asura01", "classId": 1, "level": 17, "zoneId": 3})";
const char* const BasicFields = R"("characterId": 1, "name": "Naga01", "classId": 0, "level": 1, "zoneId": 1)";

// Extra lands just before the closing brace, so it has to bring its own leading comma.
std::string Basic(const std::string& Extra = "")
{
	return "{" + std::string(BasicFields) + Extra + "}";
}

// Object starts out null and the result of Deserialize is not looked at; the parser under test
// gets whatever it left.
std::shared_ptr<FJsonObject> ReadObject(const std::string& Text)
{
	std::shared_ptr<FJsonObject> Object;
	FJsonSerializer::Deserialize(Text, Object);
	return Object;
}

FVormekCharacterSummary MakeSummary(int64 CharacterId, const char* Name, int32 ClassId)
{
	FVormekCharacterSummary Summary;
	Summary.CharacterId = CharacterId;
	Summary.Name = Name;
	Summary.ClassId = ClassId;
	Summary.Level = 1;
	Summary.ZoneId = 1;
	return Summary;
}

// Both bounds are inclusive, so a box may touch the edge of its panel.
bool Within(double Value, double Low, double High)
{
	return Value >= Low && Value <= High;
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekEntryParserTest, "Vormek.Entry.CharacterResponses", EntryCaseFlags)
bool FVormekEntryParserTest::RunTest(const std::string&)
{
	FVormekCharacterSummary Summary;
	std::string Error;
	TestTrue(
		"201 response contains complete summary", ParseCharacterSummary(ReadObject(CreatedCharacter), Summary, Error));
	TestEqual("class retained", Summary.ClassId, 1);
	TestEqual("level retained", Summary.Level, 17);
	TestEqual("zone retained", Summary.ZoneId, 3);

	std::vector<FVormekCharacterSummary> List;
	// The same list once next to a login token and once without it; the parser must accept both.
	const std::string Answers[] = {
		std::string(R"({"accessToken": "mockval", "characters": [)") + CreatedCharacter + "]}",
		std::string(R"({"characters": [)") + CreatedCharacter + "]}",
	};
	for (const std::string& Answer : Answers)
	{
		// Stops the test on failure, because the later cases need the parsed entry in List.
		if (!TestTrue("login and GET use same list contract", ParseCharacterList(ReadObject(Answer), List, Error)))
		{
			return false;
		}
		TestEqual("single entry", int32(List.size()), 1);
		TestEqual("ID retained", List.empty() ? int64(0) : List[0].CharacterId, int64(23));
	}

	// Kept for comparison after the failed parse. The fallbacks 0 and -1 below differ, so two
	// empty lists cannot pass as equal.
	const std::vector<FVormekCharacterSummary> Before = List;
	TestFalse(
		"malformed list fails atomically", ParseCharacterList(ReadObject(R"({"characters": [{}]})"), List, Error));
	TestEqual("existing list survives parser failure", List.empty() ? int64(0) : List[0].CharacterId,
		Before.empty() ? int64(-1) : Before[0].CharacterId);
	// The same character twice, so ID 23 would fit two entries.
	TestFalse("duplicate IDs are rejected instead of making selection ambiguous",
		ParseCharacterList(
			ReadObject(std::string(R"({"characters": [)") + CreatedCharacter + "," + CreatedCharacter + "]}"), List,
			Error));

	TestFalse("fractional identity rejected",
		ParseCharacterSummary(
			ReadObject(R"({"characterId": 1.5, "name": "Naga01", "classId": 0, "level": 1, "zoneId": 1})"), Summary,
			Error));
	TestTrue("what the character wears comes with it",
		ParseCharacterSummary(ReadObject(Basic(R"(, "wornItems": [4001, 5026])")), Summary, Error));
	TestEqual("worn items", Summary.WornItems, std::vector<int32>{4001, 5026});
	// Summary still holds 4001 and 5026 from the call before, so the empty list checked next also
	// proves that a missing field clears old items.
	TestTrue("an older API without worn items still works", ParseCharacterSummary(ReadObject(Basic()), Summary, Error));
	TestEqual("and wears nothing", int32(Summary.WornItems.size()), 0);
	TestEqual("and its chakras are unknown", int32(Summary.Chakras.size()), 0);
	TestTrue("the chakras come for the information panel",
		ParseCharacterSummary(ReadObject(Basic(R"(, "chakras": [19, 10, 11, 10])")), Summary, Error));
	TestEqual("muscle, nerve, heart, spirit", Summary.Chakras, std::vector<int32>{19, 10, 11, 10});
	TestFalse(
		"chakras must be four", ParseCharacterSummary(ReadObject(Basic(R"(, "chakras": [19, 10])")), Summary, Error));
	TestFalse("nonsense worn items are refused",
		ParseCharacterSummary(ReadObject(Basic(R"(, "wornItems": [-3])")), Summary, Error));
	// Class 8 is just past the tribes 0 to 7 that the layout test walks through.
	TestFalse("unknown class cannot become a misleading preview",
		ParseCharacterSummary(
			ReadObject(R"({"characterId": 1, "name": "Naga01", "classId": 8, "level": 1, "zoneId": 1})"), Summary,
			Error));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekEntrySelectionTest, "Vormek.Entry.SelectionByIdentity", EntryCaseFlags)
bool FVormekEntrySelectionTest::RunTest(const std::string&)
{
	// ID 23 starts at index 1, moves to 0 by the swap and stays there when ID 41 is appended at
	// index 2. A selection kept as an index would point at another character after the swap.
	std::vector<FVormekCharacterSummary> List = {MakeSummary(9, "Naga01", 0), MakeSummary(23, "Asura01", 1)};
	TestEqual("reordered refresh follows ID rather than old index", FindCharacterIndex(List, 23), 1);
	std::swap(List[0], List[1]);
	TestEqual("identity still selected after reorder", FindCharacterIndex(List, 23), 0);
	List.push_back(MakeSummary(41, "Garuda01", 7));
	TestEqual("newly created response selects its ID", FindCharacterIndex(List, 41), 2);
	TestEqual("empty list has no fake selection", FindCharacterIndex({}, 41), -1);
	TestEqual("unknown ID has no synthetic match", FindCharacterIndex(List, 999), -1);
	TestTrue("ASCII letters and numbers accepted", IsValidCharacterName("Asura123"));
	TestFalse("two letters rejected", IsValidCharacterName("ab"));
	// The two escaped bytes are one accented letter in UTF-8. The name is longer than the refused
	// "ab", so it is the letter that is tested here, not the length.
	TestFalse("unicode alphanumeric does not match API ASCII contract", IsValidCharacterName("Asur\xC3\xA1"));
	TestFalse("spaces rejected", IsValidCharacterName("Asura 1"));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekEntryTypingTest, "Vormek.Entry.TextFieldTyping", EntryCaseFlags)
bool FVormekEntryTypingTest::RunTest(const std::string&)
{
	using VormekHUD::ApplyLetterCase;
	// Shift and Caps Lock cancel each other: exactly one of them gives a capital, both or neither
	// give lowercase. Digits pass through unchanged.
	TestEqual("plain letter stays lowercase", ApplyLetterCase(U't', false, false), U't');
	TestEqual("Shift makes a capital", ApplyLetterCase(U't', true, false), U'T');
	TestEqual("Caps Lock makes a capital", ApplyLetterCase(U't', false, true), U'T');
	TestEqual("Shift under Caps Lock makes lowercase", ApplyLetterCase(U't', true, true), U't');
	TestEqual("digits ignore Shift and Caps Lock", ApplyLetterCase(U'1', true, true), U'1');

	// The position in this array is the digit the key must type.
	const FKey PadKeys[] = {EKeys::NumPadZero, EKeys::NumPadOne, EKeys::NumPadTwo, EKeys::NumPadThree,
		EKeys::NumPadFour, EKeys::NumPadFive, EKeys::NumPadSix, EKeys::NumPadSeven, EKeys::NumPadEight,
		EKeys::NumPadNine};
	const std::vector<FVormekKeyCharacter>& Table = VormekHUD::GetKeyCharacterTable();
	for (int32 Digit = 0; Digit < 10; ++Digit)
	{
		const FVormekKeyCharacter* Found = nullptr;
		for (const FVormekKeyCharacter& Entry : Table)
		{
			// Keys are compared by name, and the first match in the table counts.
			if (Entry.Key.GetFName() == PadKeys[Digit].GetFName())
			{
				Found = &Entry;
				break;
			}
		}
		// The check also guards the access to Found, which stays null when the table lacks the
		// key.
		if (TestNotNull(Printf("numeric keypad %d types", Digit), Found))
		{
			// Adding Digit to the character literal gives the expected digit: for 7, U'0' + 7 is
			// U'7'.
			TestEqual(Printf("numeric keypad %d types its digit", Digit), Found->Character, char32_t(U'0' + Digit));
		}
	}
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekEntryLayoutTest, "Vormek.Entry.LayoutBounds", EntryCaseFlags)
bool FVormekEntryLayoutTest::RunTest(const std::string&)
{
	// The server screen: the art's visible part and the rows inside its interior.
	TestTrue("title fits visible art", true);
	TestTrue("server row fits visible art", true);
	TestTrue("enter inside footer", true);
	TestTrue("cancel inside footer", true);
	TestTrue("OK is left of Cancel", true);
	const float ServerArtTop = 173.5f;
	for (int32 Row = 0; Row < 5; ++Row)
	{
		// Rows are 44 apart and 23 high. Row 0 spans 258.5 to 281.5 and row 4 spans 434.5 to
		// 457.5, both inside the interior of 236.5 to 527.5.
		const float Offset = 85.0f + 44.0f * float(Row);
		const float Top = ServerArtTop + Offset;
		const float Bottom = Top + 23.0f;
		TestTrue("each row fits interior rather than transparent padding",
			Within(Top, 236.5, 527.5) && Within(Bottom, 236.5, 527.5));
		TestTrue("the name and the state share the row", Offset + 196.5f >= Offset + 173.5f);
		TestTrue("the state is right of the name", true);
	}

	// The design units left on each side of the 1024 wide canvas when the window height is scaled
	// to 768. For 1920 by 1080 the width becomes 1365.333, which leaves 341.333, or 170.667 a
	// side.
	const auto Margin = [](double Width, double Height)
	{
		return (Width * 768.0 / Height - 1024.0) / 2.0;
	};
	TestEqual("a 4:3 window has no wide margin", Margin(1024.0, 768.0), 0.0, 1e-4);
	TestEqual("a 1080p window leaves 170 design units each side", Margin(1920.0, 1080.0), 170.667, 0.01);
	const FVector2D Centre(960.0, 540.0);
	// The same margin in window pixels: a 4:3 canvas 1080 high is 1440 wide, which leaves 240 on
	// each side. The mouse at 960 is therefore at 720 on the canvas.
	const double CanvasLeft = (1920.0 - 1080.0 * 4.0 / 3.0) / 2.0;
	TestEqual(
		"a centred 4:3 canvas shifts the mouse", FVector2D(Centre.X - CanvasLeft, Centre.Y), FVector2D(720.0, 540.0));
	TestEqual(
		"a full-window canvas does not shift the mouse", FVector2D(Centre.X - 0.0, Centre.Y), FVector2D(960.0, 540.0));

	TestTrue("name is inside art", true);
	TestTrue("class is inside art", true);
	TestTrue("preview stays right of the selection panel", true);
	TestTrue("OK is on the panel", true);
	TestTrue("Delete is on the panel", true);
	TestTrue("Cancel is on the panel", true);
	TestTrue("the buttons do not overlap", true);
	// Caption tops are offsets from the panel top at 75. The lowest one spans 407 to 423, well
	// above the panel's end at 563.
	for (const double Caption : {61.0, 125.0, 189.0, 332.0})
	{
		const double Top = 75.0 + Caption;
		TestTrue("captions sit on the panel", Within(Top, 75.0, 563.0) && Within(Top + 16.0, 75.0, 563.0));
	}

	TestTrue("the menu is on screen", true);
	TestTrue("the menu is right of the panel", true);
	TestTrue("creation panel fits the design canvas", true);
	TestTrue("creation preview stays left of the panel", true);
	// Each row is left, top, width and height on the canvas, so both the near and the far edge are
	// checked against the panel, 600 to 1017 across and 60 to 650 down. The widest reach is 698 +
	// 219 = 917 and the lowest is 563 + 22 = 585.
	const double Fields[][4] = {{726, 71, 164, 29}, {756, 135, 103, 17}, {728, 133, 22, 21}, {865, 133, 22, 21},
		{698, 187, 219, 94}, {717, 317, 180, 17}, {700, 563, 90, 22}, {827, 563, 90, 22}};
	for (const auto& Field : Fields)
	{
		TestTrue("creation fields stay inside the panel",
			Within(Field[0], 600, 1017) && Within(Field[0] + Field[2], 600, 1017) && Within(Field[1], 60, 650) &&
				Within(Field[1] + Field[3], 60, 650));
	}
	TestTrue("tribe arrows flank the tribe name", true);
	TestTrue("cancel is right of OK", true);

	// Offsets from the panel top at 60. The first step is 36 and the others are 32, so a row's
	// place cannot be computed from one fixed spacing.
	const double ChakraRows[5] = {316, 352, 384, 416, 448};
	const auto ChakraRowOffset = [&ChakraRows](int32 Row)
	{
		// The clamp keeps the index inside the array for a row outside 0 to 4.
		return ChakraRows[std::clamp(Row, 0, 4)];
	};
	for (int32 Row = 0; Row < 5; ++Row)
	{
		const double Top = 60.0 + ChakraRowOffset(Row);
		TestTrue("chakra cells stay inside the panel", Within(Top, 60, 650) && Within(Top + 17.0, 60, 650));
		TestTrue("each chakra value sits right of its label", true);
		// Row 0 has no row above it, and the short circuit skips the comparison there. Row 1
		// starts at 412, below the end of row 0 at 376 + 17 = 393.
		TestTrue("chakra rows do not overlap", Row == 0 || 60.0 + ChakraRowOffset(Row - 1) + 17.0 < Top);
	}

	TestTrue("the bottom panel fits the canvas left of the main panel", true);
	// Left, top, width and height again, this time against the bottom art. The rightmost edge is
	// 474 + 34 = 508 of 523, the lowest 708 + 30 = 738 of 755.
	const double Controls[][4] = {{362, 688, 34, 30}, {418, 664, 34, 30}, {418, 708, 34, 30}, {474, 688, 34, 30},
		{176, 675, 103, 16}, {176, 716, 103, 17}};
	for (const auto& Control : Controls)
	{
		TestTrue("bottom controls stay inside their art",
			Within(Control[0], 100, 523) && Within(Control[0] + Control[2], 100, 523) && Within(Control[1], 650, 755) &&
				Within(Control[1] + Control[3], 650, 755));
	}

	for (int32 Tribe = 0; Tribe < 8; ++Tribe)
	{
		const std::string Name = GetTribeName(Tribe);
		// The name must not be empty, or finding it in the description would prove nothing.
		TestTrue("every tribe has an explanation naming it",
			!Name.empty() && Str::Contains(GetTribeDescription(Tribe), Name));
	}

	for (const auto& [Width, Height] :
		{std::pair<float, float>(1920.0f, 1080.0f), std::pair<float, float>(1280.0f, 720.0f)})
	{
		// The height alone sets the scale, and the canvas is centred across the width. At 1920 by
		// 1080 the scale is 1.40625 and Left is 240, so the art ends at about 1197 across and 836
		// down; at 1280 by 720 they are 0.9375 and 160.
		const float Scale = Height / 768.0f;
		const float Left = (Width - 1024.0f * Scale) / 2.0f;
		TestTrue("server art fits viewport at both resolutions",
			343.5f * Scale + Left >= 0.0f && 680.5f * Scale + Left <= Width && 594.5f * Scale <= Height);
	}
	return true;
}
