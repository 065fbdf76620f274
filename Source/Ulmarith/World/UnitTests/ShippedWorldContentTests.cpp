// The world's shipped catalogs (Rules/Portals.json, Rules/Npcs.json) read as play reads them:
// they must load without a warning, keep every entry they write, and name only portals, zones,
// NPCs and items that exist.

#include "Items/VormekItems.h"
#include "Skills/VormekSkillJobs.h"
#include "Social/VormekQuests.h"
#include "World/VormekNpcs.h"
#include "World/VormekPortals.h"
#include "World/VormekZones.h"

#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
// Counts the entries straight from the JSON text, past the catalog readers, so that an entry a
// reader drops shows up as a difference in counts. The checks in here don't end the helper: when
// the file can't be read or parsed, or Member is no array, Entries stays null and the count is 0.
size_t RawCount(const char* File, const char* Member)
{
	std::string Text;
	EXPECT_TRUE(FFileHelper::LoadFileToString(Text, FPaths::Combine(FPaths::ProjectContentDir(), "Rules", File)));
	std::shared_ptr<FJsonObject> Root;
	const FJsonValueArray* Entries = nullptr;
	EXPECT_TRUE(FJsonSerializer::Deserialize(Text, Root) && Root && Root->TryGetArrayField(Member, Entries)) << File;
	return Entries ? Entries->size() : 0;
}
} // namespace

TEST(ShippedContent, WorldCatalogsLoadCleanlyAndNameOnlyWhatExists)
{
	// The capture has to be open before the catalogs are fetched, because a warning logged earlier
	// would not be in it.
	FScopedLogCapture Log(ELogVerbosity::Warning);
	const FVormekPortalCatalog& Portals = VormekPortals::GetPortalCatalog();
	const FVormekNpcCatalog& Npcs = VormekNpcs::GetNpcCatalog();
	const FVormekItemCatalog& Items = VormekItems::GetItemCatalog();
	EXPECT_EQ(Log.Messages(), std::vector<std::string>());

	EXPECT_EQ(Portals.Portals.size(), RawCount("Portals.json", "portals")) << "portals kept";
	std::set<int32> PortalIds;
	for (const FVormekPortalDef& Portal : Portals.Portals)
	{
		// A lookup by id stops at the first match, so a second portal with the same id could never
		// be reached.
		EXPECT_TRUE(PortalIds.insert(Portal.Id).second) << "portal " << Portal.Id << " is shadowed";
		EXPECT_FALSE(VormekZones::GetZoneMapName(Portal.Zone).empty()) << "portal " << Portal.Id << " has no map";
		// Both comparisons are strict: swapped corners and an area without width or depth fail
		// alike.
		EXPECT_TRUE(Portal.Area.Min.X < Portal.Area.Max.X && Portal.Area.Min.Y < Portal.Area.Max.Y)
			<< "portal " << Portal.Id << " holds no point";
		EXPECT_FALSE(Portal.Name.empty()) << "portal " << Portal.Id;
		for (const FVormekPortalLink& Link : Portal.Links)
		{
			EXPECT_TRUE(Portals.FindPortal(Link.Id)) << "portal " << Portal.Id << " leads to missing " << Link.Id;
		}
	}

	EXPECT_EQ(Npcs.Npcs.size(), RawCount("Npcs.json", "npcs")) << "NPCs kept";
	std::set<int32> NpcIds;
	for (const FVormekNpcDef& Npc : Npcs.Npcs)
	{
		EXPECT_TRUE(NpcIds.insert(Npc.Id).second) << "NPC " << Npc.Id << " is shadowed";
		EXPECT_FALSE(VormekZones::GetZoneMapName(Npc.Zone).empty()) << "NPC " << Npc.Id << " has no map";
		for (const int32 ItemId : Npc.Items)
		{
			// The reader turns an item that is no number into 0 instead of dropping it, so a
			// mistyped entry is looked up here as item 0.
			EXPECT_TRUE(Items.FindItem(ItemId)) << "NPC " << Npc.Id << " offers missing item " << ItemId;
		}
	}
	// Every NPC that the exchanges, dialogs and job quests name stands in the world.
	std::set<int32> Named;
	for (const FVormekQuestDef& Exchange : VormekQuests::GetQuestCatalog().Quests)
	{
		Named.insert(Exchange.Npcs.begin(), Exchange.Npcs.end());
	}
	for (const auto& [NpcId, Text] : VormekQuests::GetNpcDialogCatalog().Texts)
	{
		Named.insert(NpcId);
	}
	for (const FVormekJobQuestDef& Quest : VormekSkillJobs::GetSkillJobCatalog().Quests)
	{
		Named.insert(Quest.Giver);
		for (const FVormekJobQuestStep& Step : Quest.Steps)
		{
			// Npc 0 stands for a step without an NPC; inserting it would demand an NPC 0, and the
			// reader drops that id.
			if (Step.Npc != 0)
			{
				Named.insert(Step.Npc);
			}
		}
	}
	for (const int32 NpcId : Named)
	{
		EXPECT_TRUE(Npcs.FindNpc(NpcId)) << "NPC " << NpcId << " is named but not in Npcs.json";
	}
}
