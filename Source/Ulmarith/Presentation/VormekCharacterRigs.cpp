/*
 * Builds the object paths of rigs and clips from a class id, picks a movement clip by speed and
 * keeps one placeholder mesh per tribe. An invalid id or an empty clip name gives an empty path.
 */
#include "Presentation/VormekCharacterRigs.h"

#include "Framework/VormekTribes.h"

#include "Assets/AssetTypes.h"
#include "Core/Format.h"

#include <array>

namespace
{
// Indexed by the numeric value of EVormekCharacterClip, so both lists must change together.
constexpr const char* ClipCodes[10] = {"STD", "WLK", "RUN", "ATK", "HIT", "DIE", "A1H", "A2H", "AAX", "ASP"};

std::string MakeClipPath(int32 Tribe, std::string_view Prefix, std::string_view Clip)
{
	if (!IsValidClassId(Tribe) || Clip.empty())
	{
		return std::string();
	}
	const std::string TribeName = GetTribeName(Tribe);
	// No separator stands between the parts: tribe T, prefix "S" and clip "C1" give SK_PC_TSC1.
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
	// A number from 10 up yields an empty code, which MakeClipPath answers with an empty path.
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

USkeletalMesh* GetPlaceholderRig(int32 Tribe)
{
	// The empty path doubles as the range check for the array index below.
	if (MakeCharacterMeshPath(Tribe).empty())
	{
		return nullptr;
	}
	static std::array<USkeletalMesh*, 8> Placeholders{};
	USkeletalMesh*& Placeholder = Placeholders[size_t(Tribe)];
	if (!Placeholder)
	{
		const std::string Name = Printf("SK_PC_%s", GetTribeName(Tribe));
		Placeholder = NewObject<USkeletalMesh>(nullptr, nullptr, FName(Name));
		// The shipped rigs stand about this high and wide, feet at the origin.
		Placeholder->Bounds = FBox(FVector(-40.0, -25.0, 0.0), FVector(40.0, 25.0, 180.0));
		// The static array does not keep the mesh from garbage collection; the root does.
		Placeholder->AddToRoot();
	}
	return Placeholder;
}
