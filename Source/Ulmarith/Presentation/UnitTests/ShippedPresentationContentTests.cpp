/*
 * Walks the shipped presentation catalogs and checks that every name in them leads to something
 * real: effects, sounds, textures, models, rig slots and materials. Skills lead to phases, phases
 * to effects and effects to their parts; armor and appearance are then matched against the rig of
 * each tribe. A log capture spans the whole walk, so a warning from any load along the way fails
 * the test too.
 */
#include "Framework/VormekTribes.h"
#include "Presentation/VormekArmor.h"
#include "Presentation/VormekCharacterCatalog.h"
#include "Presentation/VormekCharacterRigs.h"
#include "Presentation/VormekSkillEffects.h"
#include "Presentation/VormekSkillFxModels.h"
#include "Skills/VormekSkills.h"

#include "Assets/AssetLoading.h"
#include "Assets/AssetTypes.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "Core/Str.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

// The game forgives a missing texture, sound, model or slot without a word; this guard does not.
namespace
{
// A folder of that name does not count, and a missing path gives false.
bool ContentFileExists(const std::string& Relative)
{
	return std::filesystem::is_regular_file(FPaths::Combine(FPaths::ProjectContentDir(), Relative));
}

// Returns an empty set when the rig does not load, which the caller must treat as a failure.
std::set<std::string> RigSlots(int32 Tribe)
{
	std::set<std::string> Slots;
	if (const USkeletalMesh* Rig = LoadObject<USkeletalMesh>(nullptr, MakeCharacterMeshPath(Tribe)))
	{
		for (const FName& Slot : Rig->MaterialSlotNames)
		{
			Slots.insert(Slot.ToString());
		}
	}
	return Slots;
}
} // namespace

TEST(ShippedContent, PresentationCatalogsLoadCleanlyAndNameOnlyWhatExists)
{
	// Opened before the first getter, since the catalogs are read on first use and would log their
	// warnings then.
	FScopedLogCapture Log(ELogVerbosity::Warning);
	const FVormekSkillEffectCatalog& Effects = VormekSkillFx::GetSkillEffectCatalog();
	const FVormekArmorCatalog& Armor = VormekArmor::GetArmorCatalog();
	const FVormekAppearanceCatalog& Appearance = VormekCharacterCatalog::GetAppearanceCatalog();

	// Every castable skill shows something, and everything it shows is there.
	for (const auto& [SkillId, Skill] : VormekSkills::GetSkillCatalog().Skills)
	{
		// Passive skills are never cast, so they may go without effects.
		if (!Skill.bPassive)
		{
			EXPECT_TRUE(Effects.SkillPhases.contains(SkillId)) << "skill " << SkillId;
		}
	}
	for (const auto& [SkillId, Phases] : Effects.SkillPhases)
	{
		for (const auto& [Phase, Effect] : Phases)
		{
			EXPECT_NE(Effects.FindEffect(Effect), nullptr) << SkillId << " " << Phase << " " << Effect;
		}
	}
	for (const auto& [SkillId, Voices] : Effects.Voices)
	{
		for (const std::string& Voice : Voices)
		{
			// Catalog names may have capitals while the files are lower case, which matters on a
			// case-sensitive file system.
			EXPECT_TRUE(ContentFileExists("Characters/Fx/Audio/voices/" + Str::ToLower(Voice) + ".wav")) << Voice;
		}
	}
	for (const auto& [Name, Effect] : Effects.Effects)
	{
		for (const FVormekFxPart& Part : Effect.Parts)
		{
			if (!Part.Sound.empty())
			{
				EXPECT_TRUE(ContentFileExists("Characters/Fx/Audio/effects/" + Str::ToLower(Part.Sound) + ".wav"))
					<< Name << " " << Part.Sound;
				// A part with a sound has no picture to check, so the texture and model checks are
				// skipped.
				continue;
			}
			EXPECT_TRUE(ContentFileExists("Characters/Fx/" + Part.Texture + ".png")) << Name << " " << Part.Texture;
			// Model 0 means a part without a model. For others the chain stops at the first
			// failure: the file must load, then parse, then hold the named animation.
			if (Part.Model != 0)
			{
				std::string Text;
				FVormekFxModel Model;
				EXPECT_TRUE(FFileHelper::LoadFileToString(Text,
								FPaths::Combine(FPaths::ProjectContentDir(), "Characters/Fx/Models",
									std::to_string(Part.Model) + ".json")) &&
					VormekSkillFx::ParseFxModel(Model, Text) && Model.Animations.contains(Part.Anim))
					<< Name << " model " << Part.Model << " animation " << Part.Anim;
			}
		}
	}

	// Every armor part worn by a tribe has its slot on that tribe's rig and its texture; every
	// face and hair option dresses slots the rig has.
	EXPECT_FALSE(Armor.ItemLooks.empty());
	for (int32 Tribe = 0; Tribe < 8; ++Tribe)
	{
		const std::string Name = GetTribeName(Tribe);
		const std::set<std::string> Slots = RigSlots(Tribe);
		// Stops here, since without slots every check below would fail for this tribe.
		ASSERT_FALSE(Slots.empty()) << Name;
		for (const auto& [LookId, Look] : Armor.Looks)
		{
			for (const FVormekArmorPart& Part : Armor.FindLookParts(LookId, Name))
			{
				// Armor slots start with "A_" and end with the mesh name after an underscore: mesh
				// "Chest" fits "A_Rig_7_Chest" but not "A_Rig_7_OldChest".
				const bool bSlot = std::any_of(Slots.begin(), Slots.end(),
					[&](const std::string& Slot) { return Slot.starts_with("A_") && Slot.ends_with("_" + Part.Mesh); });
				EXPECT_TRUE(bSlot) << Name << " " << Part.Mesh;
				EXPECT_TRUE(ContentFileExists("Characters/Armor/" + Part.Texture)) << Name << " " << Part.Texture;
			}
		}
		const FVormekAppearanceClassDef* Class = Appearance.FindClass(Tribe);
		ASSERT_NE(Class, nullptr) << Name;
		// Takes the two lists by pointer so that one loop serves both without copying them.
		for (const auto* Options : {&Class->FaceOptions, &Class->HairOptions})
		{
			for (const FVormekAppearanceOption& Option : *Options)
			{
				for (const std::string& Slot : Option.Slots)
				{
					EXPECT_TRUE(Slots.contains(Slot)) << Name << " " << Slot;
				}
				for (const std::string& Material : Option.Materials)
				{
					// An empty name is allowed and is never passed to the loader.
					EXPECT_TRUE(Material.empty() || LoadObject<UMaterialInterface>(nullptr, Material) != nullptr)
						<< Material;
				}
			}
		}
	}
	// Also covers the rigs and materials loaded above, not just the catalogs.
	EXPECT_EQ(Log.Messages(), std::vector<std::string>());
}
