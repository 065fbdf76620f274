#pragma once

#include "Core/CoreTypes.h"
#include "Input/InputCoreTypes.h"

#include <string>
#include <vector>

class UCanvas;

// The engine console of a window: the key left of 1 (Tilde) opens one line drawn over the frame;
// Enter runs it (after the frame) as a console command (open, quit, shot, disconnect, a console variable...) and
// closes it, Escape or the same key closes it. Up and Down walk back through the lines run
// before (the newest first), Left, Right, Home and End move the caret, BackSpace and Delete edit.
// While it is open it takes every key and typed character, so nothing reaches the game.
class FViewportConsole
{
public:
	static constexpr size_t MaxHistory = 32;

	bool IsOpen() const { return bOpen; }
	void Open();
	void Close();
	// A pressed or repeated key; true when the console took it (every key while open, and the
	// toggle key). Releases are never taken.
	bool InputKey(const FKey& Key, EInputEvent Event);
	// A typed character; true while open.
	bool InputChar(char32_t Character);
	// The line over the top of the frame, while open.
	void Draw(UCanvas& Canvas) const;
	// Runs the lines entered since the last call. The frame loop calls it after a frame was drawn,
	// so a "shot" typed here saves that frame, without the console on it.
	void RunEnteredCommands();

	std::string GetLine() const;
	const std::vector<std::string>& GetHistory() const { return History; }

private:
	void Submit();

	bool bOpen = false;
	std::u32string Line;
	size_t Caret = 0;
	std::vector<std::string> History;
	std::vector<std::string> Entered;
	// The history entry shown by Up and Down; History.size() is the line being typed.
	size_t HistoryIndex = 0;
};
