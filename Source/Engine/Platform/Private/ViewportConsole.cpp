#include "Platform/ViewportConsole.h"

#include "Canvas/Canvas.h"
#include "Canvas/Font.h"
#include "Core/Console.h"
#include "Core/Format.h"
#include "Core/Log.h"
#include "Core/Str.h"
#include "GameFramework/Engine.h"

#include <algorithm>

DEFINE_LOG_CATEGORY(LogConsole, Log);

namespace
{
std::string Encode(std::u32string_view Text)
{
	std::string Result;
	for (const char32_t CodePoint : Text)
	{
		Str::AppendUtf8(CodePoint, Result);
	}
	return Result;
}
} // namespace

void FViewportConsole::Open()
{
	bOpen = true;
	Line.clear();
	Caret = 0;
	HistoryIndex = History.size();
}

void FViewportConsole::Close()
{
	bOpen = false;
}

std::string FViewportConsole::GetLine() const
{
	return Encode(Line);
}

bool FViewportConsole::InputKey(const FKey& Key, EInputEvent Event)
{
	if (Event != IE_Pressed && Event != IE_Repeat)
	{
		return false;
	}
	if (!bOpen)
	{
		if (Key == EKeys::Tilde && Event == IE_Pressed)
		{
			Open();
			return true;
		}
		return false;
	}
	if (Key.IsMouseButton())
	{
		return false;
	}
	if (Key == EKeys::Tilde || Key == EKeys::Escape)
	{
		Close();
	}
	else if (Key == EKeys::Enter)
	{
		Submit();
	}
	else if (Key == EKeys::BackSpace && Caret > 0)
	{
		Line.erase(--Caret, 1);
	}
	else if (Key == EKeys::Delete && Caret < Line.size())
	{
		Line.erase(Caret, 1);
	}
	else if (Key == EKeys::Left)
	{
		Caret = Caret > 0 ? Caret - 1 : 0;
	}
	else if (Key == EKeys::Right)
	{
		Caret = std::min(Caret + 1, Line.size());
	}
	else if (Key == EKeys::Home)
	{
		Caret = 0;
	}
	else if (Key == EKeys::End)
	{
		Caret = Line.size();
	}
	else if ((Key == EKeys::Up && HistoryIndex > 0) || (Key == EKeys::Down && HistoryIndex < History.size()))
	{
		HistoryIndex += Key == EKeys::Up ? size_t(-1) : 1;
		Line = HistoryIndex < History.size() ? DecodeUtf8(History[HistoryIndex]) : std::u32string();
		Caret = Line.size();
	}
	return true;
}

bool FViewportConsole::InputChar(char32_t Character)
{
	if (!bOpen)
	{
		return false;
	}
	// The toggle key's own characters never enter the line.
	if (Character >= 32 && Character != 127 && Character != U'`' && Character != U'~')
	{
		Line.insert(Caret++, 1, Character);
	}
	return true;
}

void FViewportConsole::Submit()
{
	const std::string Command = Str::Trim(Encode(Line));
	Close();
	if (Command.empty())
	{
		return;
	}
	std::erase(History, Command);
	History.push_back(Command);
	if (History.size() > MaxHistory)
	{
		History.erase(History.begin());
	}
	Entered.push_back(Command);
}

void FViewportConsole::RunEnteredCommands()
{
	for (const std::string& Command : std::vector<std::string>(std::move(Entered)))
	{
		if (!IConsoleManager::Get().ProcessUserConsoleInput(Command))
		{
			const std::string Text = Printf("Command not recognized: %s", RedactCommand(Command));
			UE_LOG(LogConsole, Warning, "%s", Text);
			if (GEngine)
			{
				GEngine->AddOnScreenDebugMessage(uint64(-1), 3.0f, FColor(255, 120, 80, 255), Text);
			}
		}
	}
	Entered.clear();
}

void FViewportConsole::Draw(UCanvas& Canvas) const
{
	const UFont* Font = FEngineFonts::GetMediumFont();
	if (!bOpen || !Font)
	{
		return;
	}
	const float Height = Font->GetMaxCharHeight() + 8.0f;
	Canvas.DrawItem(
		FCanvasTileItem(FVector2D(0.0, 0.0), FVector2D(Canvas.ClipX, Height), FLinearColor(0.0f, 0.0f, 0.0f, 0.8f)));
	const std::string Prompt = "> ";
	const std::string Before = Prompt + Encode(std::u32string_view(Line).substr(0, Caret));
	FCanvasTextItem Text(FVector2D(8.0, 4.0), Prompt + Encode(Line), Font, FLinearColor(0.9f, 0.9f, 0.9f, 1.0f));
	Canvas.DrawItem(Text);
	float CaretX = 0.0f;
	float TextHeight = 0.0f;
	Canvas.StrLen(Font, Before, CaretX, TextHeight);
	Canvas.DrawItem(FCanvasTileItem(FVector2D(8.0 + CaretX, 5.0), FVector2D(2.0, Font->GetMaxCharHeight() - 2.0),
		FLinearColor(1.0f, 0.85f, 0.4f, 1.0f)));
}
