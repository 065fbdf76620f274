/*
 * Builds the fixed table of keyboard shortcuts and derives the help window's text from it.
 * BuildShortcutTable fills the entries in display order, GetShortcutTable keeps one shared copy,
 * and BuildHelpLines walks that copy, folding each run of ten slot keys into one line. The slot
 * helpers and the two range functions at the end depend on the same action numbers, so these must
 * change together.
 */
#include "Hud/VormekShortcuts.h"

#include "Core/Format.h"

namespace
{
FVormekShortcut MakeShortcut(uint8 Action, const FKey& Key, std::string HelpText, bool bImplemented = true)
{
	FVormekShortcut Entry;
	Entry.Action = Action;
	Entry.Key = Key;
	Entry.HelpText = std::move(HelpText);
	Entry.bImplemented = bImplemented;
	return Entry;
}

// The place in the row sets the slot, so Zero stands last: place 9 is the key 0. Storing addresses
// means the keys themselves are read only when the table is built.
const FKey* const NumberKeys[10] = {&EKeys::One, &EKeys::Two, &EKeys::Three, &EKeys::Four, &EKeys::Five, &EKeys::Six,
	&EKeys::Seven, &EKeys::Eight, &EKeys::Nine, &EKeys::Zero};
const FKey* const FunctionKeys[10] = {&EKeys::F1, &EKeys::F2, &EKeys::F3, &EKeys::F4, &EKeys::F5, &EKeys::F6,
	&EKeys::F7, &EKeys::F8, &EKeys::F9, &EKeys::F10};

// A quick-slot entry: the key's place in its row (0..9) gives the action and the slot number.
FVormekShortcut MakeSlotShortcut(int32 Place, const FKey& Key, const char* HelpFormat, int32 QuickBar)
{
	// Place 0 gives action 18 and digit 1; place 9 gives action 27 and digit 0. HelpFormat needs
	// exactly one %d for that digit.
	FVormekShortcut Entry = MakeShortcut(static_cast<uint8>(18 + Place), Key, Printf(HelpFormat, (Place + 1) % 10));
	Entry.QuickBar = QuickBar;
	return Entry;
}
} // namespace

// The order of the calls is the order of the help lines. Slot actions 18 to 27 occur once per bar
// group, so an action alone does not identify an entry; QuickBar and the modifier flags tell them
// apart.
std::vector<FVormekShortcut> BuildShortcutTable()
{
	std::vector<FVormekShortcut> Table;
	// 13 single keys, 50 slot keys and 18 more single keys make 81.
	Table.reserve(81);
	Table.push_back(MakeShortcut(4, EKeys::Z, "Correr / andar"));
	Table.push_back(MakeShortcut(5, EKeys::X, "Sentar / levantar", false));
	Table.push_back(MakeShortcut(6, EKeys::F12, "Fixar a camera atras do personagem"));
	Table.push_back(MakeShortcut(8, EKeys::Insert, "Camera padrao"));
	Table.push_back(MakeShortcut(7, EKeys::F11, "Alternar primeira / terceira pessoa"));
	Table.push_back(MakeShortcut(9, EKeys::Subtract, "Aproximar (teclado numerico -, ou roda do mouse)"));
	Table.push_back(MakeShortcut(10, EKeys::Add, "Afastar (teclado numerico +, ou roda do mouse)"));
	Table.push_back(MakeShortcut(0, EKeys::E, "Selecionar o inimigo mais proximo"));
	Table.push_back(MakeShortcut(1, EKeys::R, "Atacar (ou clique esquerdo)"));
	Table.push_back(MakeShortcut(3, EKeys::T, "Selecionar o aliado mais proximo", false));
	Table.push_back(MakeShortcut(2, EKeys::F, "Pegar item do chao"));
	Table.push_back(MakeShortcut(11, EKeys::Hyphen, "Barra rapida anterior"));
	Table.push_back(MakeShortcut(12, EKeys::Equals, "Proxima barra rapida"));
	for (int32 Place = 0; Place < 10; ++Place)
	{
		// QuickBar 0 stands for whichever bar is active; the groups below carry a fixed bar number
		// counted from 1.
		Table.push_back(MakeSlotShortcut(Place, *NumberKeys[Place], "Usar o espaco %d da barra rapida", 0));
	}
	for (int32 Place = 0; Place < 10; ++Place)
	{
		Table.push_back(MakeSlotShortcut(Place, *FunctionKeys[Place], "Usar o espaco %d da barra rapida 2", 2));
	}
	for (int32 Place = 0; Place < 10; ++Place)
	{
		FVormekShortcut Entry =
			MakeSlotShortcut(Place, *NumberKeys[Place], "Usar o espaco %d da barra rapida 4 (Shift)", 4);
		Entry.bShift = true;
		Table.push_back(Entry);
	}
	// Ctrl and Alt entries alternate, so the first slots of bars 3 and 5 are neighbours and their
	// help lines come out one after the other.
	for (int32 Place = 0; Place < 10; ++Place)
	{
		FVormekShortcut Ctrl =
			MakeSlotShortcut(Place, *NumberKeys[Place], "Usar o espaco %d da barra rapida 3 (Ctrl)", 3);
		Ctrl.bCtrl = true;
		Table.push_back(Ctrl);
		FVormekShortcut Alt =
			MakeSlotShortcut(Place, *NumberKeys[Place], "Usar o espaco %d da barra rapida 5 (Alt)", 5);
		Alt.bAlt = true;
		Table.push_back(Alt);
	}
	Table.push_back(MakeShortcut(28, EKeys::Enter, "Abrir o chat (/all, /w, /party, /ashram, /union)"));
	Table.push_back(MakeShortcut(29, EKeys::V, "Responder sussurro"));
	Table.push_back(MakeShortcut(30, EKeys::Y, "Grupo (Party)"));
	Table.push_back(MakeShortcut(31, EKeys::L, "Personagem"));
	Table.push_back(MakeShortcut(32, EKeys::I, "Inventario"));
	Table.push_back(MakeShortcut(33, EKeys::U, "Missoes"));
	Table.push_back(MakeShortcut(34, EKeys::K, "Habilidades"));
	Table.push_back(MakeShortcut(36, EKeys::C, "Comandos"));
	Table.push_back(MakeShortcut(37, EKeys::G, "Ashram (cla)"));
	Table.push_back(MakeShortcut(38, EKeys::J, "Lista de amigos"));
	Table.push_back(MakeShortcut(39, EKeys::H, "Ajuda: esta lista"));
	Table.push_back(MakeShortcut(43, EKeys::M, "Mapa"));
	Table.push_back(MakeShortcut(40, EKeys::B, "Baloes de fala", false));
	Table.push_back(MakeShortcut(41, EKeys::N, "Esconder nomes", false));
	Table.push_back(MakeShortcut(42, EKeys::Tab, "Mostrar / esconder a interface"));
	Table.push_back(MakeShortcut(44, EKeys::ScrollLock, "Captura de tela (Prt Sc no original)"));
	// Action 35 has two keys, and a search by action meets Escape first.
	Table.push_back(MakeShortcut(35, EKeys::Escape, "Fechar a janela atual / opcoes e sair"));
	Table.push_back(MakeShortcut(35, EKeys::O, "Janela do sistema / opcoes"));
	return Table;
}

const std::vector<FVormekShortcut>& GetShortcutTable()
{
	// A function-local static is initialised once, even with several threads, and the returned
	// reference stays valid until the program shuts down.
	static const std::vector<FVormekShortcut> Table = BuildShortcutTable();
	return Table;
}

std::vector<std::string> VormekHUD::BuildHelpLines()
{
	std::vector<std::string> Lines;
	Lines.push_back("W A S D: andar   Setas: girar   Espaco: pular");
	Lines.push_back(
		"Clique esquerdo: andar ate o ponto, atacar o monstro, pegar o item; botao direito segurado: girar a "
		"camera");
	// Of the 50 slot entries only five give a line, so 81 entries become 36 lines, or 38 with the
	// two fixed ones.
	for (const FVormekShortcut& Entry : GetShortcutTable())
	{
		// The ten slots of one bar share the line of the first.
		const int32 QuickSlot = GetQuickSlotOfAction(Entry.Action);
		// Slot 0 goes on to become the group's line, and -1 marks an ordinary entry.
		if (QuickSlot > 0)
		{
			continue;
		}
		std::string KeyText;
		if (Entry.Key == EKeys::Hyphen)
		{
			KeyText = "-";
		}
		else if (Entry.Key == EKeys::Equals)
		{
			KeyText = "=";
		}
		else if (Entry.Key == EKeys::Escape)
		{
			KeyText = "Esc";
		}
		else
		{
			KeyText = Entry.Key.GetDisplayName();
		}
		std::string HelpText = Entry.HelpText;
		if (QuickSlot == 0)
		{
			// Only the first key of a group gets here, either F1 or One, so one comparison picks
			// the range text.
			KeyText = Entry.Key == EKeys::F1 ? "F1 a F10" : "1 a 0";
			HelpText = Entry.QuickBar != 0 ? Printf("Usar os espacos da barra rapida %d", Entry.QuickBar)
										   : std::string("Usar os espacos da barra rapida ativa");
		}
		// Modifiers are put in front in a fixed order, giving for example "Ctrl + 1 a 0: Usar os
		// espacos da barra rapida 3".
		std::string Modifiers;
		if (Entry.bCtrl)
		{
			Modifiers += "Ctrl + ";
		}
		if (Entry.bShift)
		{
			Modifiers += "Shift + ";
		}
		if (Entry.bAlt)
		{
			Modifiers += "Alt + ";
		}
		const char* Suffix = Entry.bImplemented ? "" : " (em breve)";
		Lines.push_back(Printf("%s%s: %s%s", Modifiers, KeyText, HelpText, Suffix));
	}
	return Lines;
}

int32 VormekHUD::GetQuickSlotOfAction(uint8 Action)
{
	return Action >= 18 && Action <= 27 ? int32(Action) - 18 : -1;
}

int32 VormekHUD::GetBarOfAction(uint8 Action)
{
	// The result counts from 0 (13 gives 0, 17 gives 4), unlike an entry's QuickBar, which counts
	// from 1.
	return Action >= 13 && Action <= 17 ? int32(Action) - 13 : -1;
}
