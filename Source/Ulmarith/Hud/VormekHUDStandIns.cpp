// Stand-ins for the pieces of the HUD that the press dispatch and the viewport routing call into
// but that belong to their own windows: the chat line's keys, the social and NPC windows'
// contents, the front end's text fields and the resolution button. Each does the least the
// dispatch needs; the full versions replace them.
#include "Hud/VormekHUD.h"

#include "Character/VormekCharacter.h"
#include "Items/VormekItems.h"
#include "Presentation/VormekGraphics.h"
#include "Skills/VormekSkills.h"

#include "Core/CommandLine.h"
#include "Core/Format.h"
#include "Core/Paths.h"
#include "Core/Str.h"
#include "GameFramework/PlayerController.h"
#include "GameFramework/World.h"
#include "Input/InputCoreTypes.h"

#include <algorithm>

namespace
{
void RemoveLastCharacter(std::string& Text)
{
	if (Text.empty())
	{
		return;
	}
	size_t End = Text.size() - 1;
	while (End > 0 && (static_cast<unsigned char>(Text[End]) & 0xC0) == 0x80)
	{
		--End;
	}
	Text.erase(End);
}
} // namespace

bool AVormekHUD::HandleSocialWindowPress(const FVector2D& /*Point*/)
{
	return false;
}

bool AVormekHUD::IsPointOverSocialWindow(const FVector2D& /*Point*/) const
{
	return false;
}

void AVormekHUD::HandleNpcWindowContentPress(
	uint8 /*Window*/, const FVector2D& /*Point*/, AVormekCharacter* /*Character*/)
{
}

void AVormekHUD::PrepareOwnShopWindow(AVormekCharacter* /*Character*/) {}

std::string AVormekHUD::CycleResolution()
{
	ResolutionIndex = VormekGraphics::NextResolutionIndex(ResolutionIndex, nullptr);
	return VormekGraphics::GetResolutionText(ResolutionIndex, FIntPoint(0, 0), LastViewportSize);
}

bool AVormekHUD::HandleTextInputKey(const FKey& Key)
{
	if (bChatInputOpen)
	{
		if (Key == EKeys::Enter)
		{
			SubmitChatInput();
		}
		else if (Key == EKeys::Escape)
		{
			bChatInputOpen = false;
			ChatInputText.clear();
		}
		else if (Key == EKeys::BackSpace)
		{
			RemoveLastCharacter(ChatInputText);
		}
		return true;
	}
	if (SocialFocus != 0)
	{
		if (Key == EKeys::Enter || Key == EKeys::Escape)
		{
			SocialFocus = 0;
		}
		else if (std::string* Field = Key == EKeys::BackSpace ? GetFocusedSocialText() : nullptr)
		{
			RemoveLastCharacter(*Field);
		}
		return true;
	}
	return false;
}

std::string* AVormekHUD::GetFocusedSocialText()
{
	return nullptr;
}

int32 AVormekHUD::GetFocusedSocialTextLimit() const
{
	return SocialFocus == 8 ? 160 : 32;
}

bool AVormekHUD::IsTextFieldActive() const
{
	return false;
}

bool AVormekHUD::HandleTextFieldKey(const FKey& /*Key*/)
{
	return false;
}

bool AVormekHUD::HandleTextFieldChar(char32_t /*Character*/)
{
	return false;
}

void AVormekHUD::FocusTextFieldAt(const FVector2D& /*Point*/) {}

bool ShouldShowServerScreen()
{
	const std::string& CommandLine = FCommandLine::Get();
	std::string Auto;
	FParse::Value(CommandLine, "VormekAutoScreen=", Auto);
	if (Str::Equals(Auto, "char"))
	{
		return false;
	}
	int32 Count = 1;
	FParse::Value(CommandLine, "VormekServerCount=", Count);
	return FParse::Param(CommandLine, "VormekForceServerScreen") || Str::Equals(Auto, "server") || Count > 1;
}
