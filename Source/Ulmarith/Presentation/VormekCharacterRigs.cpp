#include "Presentation/VormekCharacterRigs.h"

#include "Framework/VormekTribes.h"

#include "Core/Format.h"

namespace
{
constexpr const char* ClipCodes[10] = {"STD", "WLK", "RUN", "ATK", "HIT", "DIE", "A1H", "A2H", "AAX", "ASP"};

std::string MakeClipPath(int32 Tribe, std::string_view Prefix, std::string_view Clip)
{
	if (!IsValidClassId(Tribe) || Clip.empty())
	{
		return std::string();
	}
	const std::string TribeName = GetTribeName(Tribe);
	const std::string Asset = "SK_PC_" + TribeName + std::string(Prefix) + std::string(Clip);
	return "/Game/Generated/CharacterRigs/" + TribeName + "/" + Asset + "." + Asset;
}
} // namespace

const char* GetCharacterClipCode(uint8 Clip)
{
	return Clip < 10 ? ClipCodes[Clip] : "";
}

std::string MakeCharacterMeshPath(int32 Tribe)
{
	if (!IsValidClassId(Tribe))
	{
		return std::string();
	}
	const std::string TribeName = GetTribeName(Tribe);
	return Printf("/Game/Generated/CharacterRigs/%s/SK_PC_%s.SK_PC_%s", TribeName, TribeName, TribeName);
}

std::string MakeCharacterClipPath(int32 Tribe, uint8 Clip)
{
	return MakeClipPath(Tribe, "", GetCharacterClipCode(Clip));
}

std::string MakeCharacterClipPathFromName(int32 Tribe, std::string_view Clip)
{
	return MakeClipPath(Tribe, "", Clip);
}

std::string MakeCharacterSkillClipPath(int32 Tribe, std::string_view Clip)
{
	return MakeClipPath(Tribe, "S", Clip);
}

uint8 ChooseLocomotionClip(double Speed)
{
	if (Speed < 10.0)
	{
		return uint8(EVormekCharacterClip::STD);
	}
	return Speed < 350.0 ? uint8(EVormekCharacterClip::WLK) : uint8(EVormekCharacterClip::RUN);
}
