/*
 * Checks the shortcut table and the help text made for it. It first looks up the expected key of
 * single actions and the five key combinations that reach the third quick slot, then walks the
 * whole table for duplicate keys and empty descriptions. Last, it compares the help lines with the
 * table, where the ten keys of a quick bar share one line.
 */
#include "Hud/VormekShortcuts.h"

#include "Automation/AutomationTest.h"
#include "Core/Format.h"
#include "Core/Str.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace
{
// An action can have several entries, such as 20 with its five key combinations, so the table's
// order decides which one is returned. The plain number keys must come before the F keys for
// actions 18 and 27 to match below. The pointer refers into Table; it is null when no entry has
// the action.
const FVormekShortcut* FindFirst(const std::vector<FVormekShortcut>& Table, uint8 Action)
{
	for (const FVormekShortcut& Entry : Table)
	{
		if (Entry.Action == Action)
		{
			return &Entry;
		}
	}
	return nullptr;
}

// Matches is a plain function pointer, so only lambdas without captures can be passed.
bool AnyLine(const std::vector<std::string>& Lines, bool (*Matches)(const std::string&))
{
	return std::any_of(Lines.begin(), Lines.end(), Matches);
}
} // namespace

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekShortcutTableTest, "Vormek.Client.Shortcuts",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)
bool FVormekShortcutTableTest::RunTest(const std::string&)
{
	const std::vector<std::pair<uint8, FKey>> Expected = {
		{0, EKeys::E},
		{1, EKeys::R},
		{2, EKeys::F},
		{4, EKeys::Z},
		{5, EKeys::X},
		{6, EKeys::F12},
		{7, EKeys::F11},
		{8, EKeys::Insert},
		{9, EKeys::Subtract},
		{10, EKeys::Add},
		{31, EKeys::L},
		{32, EKeys::I},
		{33, EKeys::U},
		{34, EKeys::K},
		{36, EKeys::C},
		{37, EKeys::G},
		{38, EKeys::J},
		{39, EKeys::H},
		{43, EKeys::M},
		{42, EKeys::Tab},
		{35, EKeys::Escape},
		{44, EKeys::ScrollLock},
		{28, EKeys::Enter},
		{11, EKeys::Hyphen},
		{12, EKeys::Equals},
		{18, EKeys::One},
		{27, EKeys::Zero},
	};
	const std::vector<FVormekShortcut>& Table = GetShortcutTable();
	for (const auto& [Action, Key] : Expected)
	{
		const FVormekShortcut* Entry = FindFirst(Table, Action);
		if (!TestNotNull(Printf("action %d is in the table", int32(Action)), Entry))
		{
			// Going on to the next action avoids the null entry and still reports the other
			// mismatches in the same run.
			continue;
		}
		if (!(Entry->Key == Key))
		{
			AddError(
				Printf("%s: The two values are not equal.", Printf("action %d uses the original key", int32(Action))));
		}
	}

	struct FQuickSlotWay
	{
		FKey Key;
		bool bShift, bCtrl, bAlt;
		int32 Bar;
		const char* What;
	};
	// Each way leads to action 20, the third slot. Bar 0 stands for whichever bar is active, while
	// 2 to 5 name a fixed bar.
	const FQuickSlotWay Ways[] = {
		{EKeys::Three, false, false, false, 0, "3 uses the active bar"},
		{EKeys::F3, false, false, false, 2, "F3 uses bar 2"},
		{EKeys::Three, false, true, false, 3, "Ctrl + 3 uses bar 3"},
		{EKeys::Three, true, false, false, 4, "Shift + 3 uses bar 4"},
		{EKeys::Three, false, false, true, 5, "Alt + 3 uses bar 5"},
	};
	for (const FQuickSlotWay& Way : Ways)
	{
		const auto Found = std::find_if(Table.begin(), Table.end(),
			[&Way](const FVormekShortcut& Entry)
			{
				// Four of the five ways use the same key, so all three modifiers must match to
				// tell them apart.
				return Entry.Action == 20 && Entry.Key == Way.Key && Entry.bShift == Way.bShift &&
					Entry.bCtrl == Way.bCtrl && Entry.bAlt == Way.bAlt;
			});
		// The end test comes first, because Found must not be dereferenced when nothing matched.
		TestTrue(Way.What, Found != Table.end() && Found->QuickBar == Way.Bar);
	}

	std::vector<std::string> Seen;
	for (const FVormekShortcut& Entry : Table)
	{
		// The modifiers are appended in a fixed order, so equal combinations give equal text, for
		// example "Three+Ctrl".
		std::string KeyText = Entry.Key.GetFName().ToString();
		KeyText += Entry.bShift ? "+Shift" : "";
		KeyText += Entry.bCtrl ? "+Ctrl" : "";
		KeyText += Entry.bAlt ? "+Alt" : "";
		const bool bSeen = std::any_of(
			Seen.begin(), Seen.end(), [&KeyText](const std::string& Other) { return Str::Equals(Other, KeyText); });
		TestFalse("one action per key: " + KeyText, bSeen);
		// Added only after the search, or each combination would find itself.
		Seen.push_back(KeyText);
		TestFalse("every shortcut is described", Entry.HelpText.empty());
	}

	const std::vector<std::string> Lines = VormekHUD::BuildHelpLines();
	const int32 Listed = int32(std::count_if(Table.begin(), Table.end(),
		[](const FVormekShortcut& Entry)
		{
			// Only the first slot of each bar's ten keys is counted, as the help joins them into
			// one line; -1 marks actions that are not quick slots. The 2 added below covers help
			// lines without a table entry.
			const int32 Slot = VormekHUD::GetQuickSlotOfAction(Entry.Action);
			return Slot == -1 || Slot == 0;
		}));
	TestEqual("the help lists every shortcut", int32(Lines.size()), Listed + 2);
	for (const char* BarLine : {"1 a 0: Usar os espacos da barra rapida ativa",
			 "F1 a F10: Usar os espacos da barra rapida 2", "Ctrl + 1 a 0: Usar os espacos da barra rapida 3",
			 "Shift + 1 a 0: Usar os espacos da barra rapida 4", "Alt + 1 a 0: Usar os espacos da barra rapida 5"})
	{
		const bool bFound = std::any_of(
			Lines.begin(), Lines.end(), [BarLine](const std::string& Line) { return Str::Equals(Line, BarLine); });
		TestTrue(std::string("the help names each bar: ") + BarLine, bFound);
	}
	TestTrue("the help explains the mouse",
		AnyLine(Lines,
			[](const std::string& Line)
			{ return Str::Contains(Line, "Clique esquerdo") && Str::Contains(Line, "botao direito"); }));
	// The help must show the printed sign, so "=" has to appear and the key's internal name
	// "Hyphen" must not start a line.
	TestTrue("keys read as on the keyboard",
		AnyLine(Lines, [](const std::string& Line) { return Str::StartsWith(Line, "=: "); }) &&
			!AnyLine(Lines, [](const std::string& Line) { return Str::StartsWith(Line, "Hyphen"); }));
	TestTrue("unfinished systems are marked",
		AnyLine(Lines,
			[](const std::string& Line) { return Str::Contains(Line, "Sentar") && Str::Contains(Line, "em breve"); }));
	// Slots count from 0, so the tenth, on key 0, is 9.
	TestEqual("the quick bar has ten slots", VormekHUD::GetQuickSlotOfAction(27), 9);
	TestEqual("not a quick slot", VormekHUD::GetQuickSlotOfAction(39), -1);
	return true;
}
