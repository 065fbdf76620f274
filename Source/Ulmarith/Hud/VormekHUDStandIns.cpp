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

int32 AVormekHUD::GetFocusedSocialTextLimit() const
{
	return SocialFocus == 8 ? 160 : 32;
}
