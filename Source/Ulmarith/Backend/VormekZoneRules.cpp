/*
 * Decides whether the rule and terrain files on disk are usable, without keeping what it loads.
 * CheckZoneRuleCatalogs walks a fixed table of files, trial-parses each one and collects faults;
 * ReportZoneRuleCatalogs logs that list and turns it into a yes or no. CheckZoneTerrain is
 * independent of both and does its own logging.
 */
#include "Backend/VormekZoneRules.h"

#include "Character/VormekProgression.h"
#include "Combat/VormekAccuracy.h"
#include "Combat/VormekSkillDefense.h"
#include "Items/VormekItemSets.h"
#include "Items/VormekItems.h"
#include "Skills/VormekSkillJobs.h"
#include "Skills/VormekSkills.h"
#include "World/VormekPortals.h"
#include "World/VormekTerrain.h"
#include "World/VormekZones.h"

#include "Core/Log.h"
#include "Core/Paths.h"
#include "Json/JsonSerializer.h"

namespace
{
struct FRequiredCatalog
{
	const char* File;
	// What the file should hold, for the reason text.
	const char* What;
	// A plain function pointer, so the lambdas below must stay free of captures. Each one fills a
	// local table that is dropped on return; only the verdict gets out.
	bool (*Parse)(const std::string& Text);
};

// Faults come out in the order of these rows. A new required catalog needs only a row here.
const FRequiredCatalog RequiredCatalogs[] = {
	{"Rules/LevelUp.json", "level table",
		[](const std::string& Text)
		{
			FVormekLevelTable Table;
			return Table.ParseJson(Text);
		}},
	{"Rules/Skills.json", "skill catalog",
		[](const std::string& Text)
		{
			FVormekSkillCatalog Catalog;
			return VormekSkills::ParseSkillCatalog(Catalog, Text);
		}},
	{"Rules/SkillJobs.json", "job catalog",
		[](const std::string& Text)
		{
			FVormekSkillJobCatalog Catalog;
			return VormekSkillJobs::ParseSkillJobCatalog(Catalog, Text);
		}},
	{"Rules/Items.json", "item catalog",
		[](const std::string& Text)
		{
			FVormekItemCatalog Catalog;
			return VormekItems::ParseItemCatalog(Catalog, Text);
		}},
	{"Rules/ItemSets.json", "item set catalog",
		[](const std::string& Text)
		{
			FVormekItemSetCatalog Catalog;
			return VormekItemSets::ParseItemSetCatalog(Catalog, Text);
		}},
	{"Rules/Portals.json", "portal catalog",
		[](const std::string& Text)
		{
			FVormekPortalCatalog Catalog;
			return VormekPortals::ParsePortalCatalog(Catalog, Text);
		}},
	{"Rules/SkillDefense.json", "skill defense table",
		[](const std::string& Text)
		{
			FVormekSkillDefenseTable Table;
			return VormekSkillDefense::ParseSkillDefenseTable(Table, Text);
		}},
	{"Rules/CombatJudgment.json", "combat judgment catalog",
		[](const std::string& Text)
		{
			FVormekCombatJudgmentCatalog Catalog;
			return VormekAccuracy::ParseCombatJudgment(Catalog, Text);
		}},
};
} // namespace

std::vector<FVormekRuleCatalogFault> CheckZoneRuleCatalogs()
{
	std::vector<FVormekRuleCatalogFault> Faults;
	for (const FRequiredCatalog& Catalog : RequiredCatalogs)
	{
		const std::string Path = FPaths::Combine(FPaths::ProjectContentDir(), Catalog.File);
		std::string Text;
		std::shared_ptr<FJsonObject> Root;
		// The tests run from general to specific and stop at the first that fails, so a file
		// yields at most one fault. The loop still goes on to the next file, and one start shows
		// every bad catalog.
		if (!FFileHelper::LoadFileToString(Text, Path))
		{
			Faults.push_back({Path, "the file is missing or cannot be read"});
		}
		else if (!FJsonSerializer::Deserialize(Text, Root) || !Root)
		{
			// Also covers a parse that reports success but leaves Root null.
			Faults.push_back({Path, "the file is not a JSON object"});
		}
		else if (!Catalog.Parse(Text))
		{
			Faults.push_back({Path, std::string("the file is not a valid ") + Catalog.What});
		}
	}
	return Faults;
}

bool ReportZoneRuleCatalogs(const std::vector<FVormekRuleCatalogFault>& Faults)
{
	for (const FVormekRuleCatalogFault& Fault : Faults)
	{
		UE_LOG(LogTemp, Error, "Vormek zone server: rule catalog %s cannot be used: %s.", Fault.Path, Fault.Reason);
	}
	return Faults.empty();
}

bool CheckZoneTerrain(int32 ZoneId)
{
	FVormekTerrainMeta Terrain;
	FVormekTerrainFault Fault;
	// Only the result matters here: Terrain is discarded, and Fault is read only after a failure.
	if (VormekGround::LoadTerrainFiles(VormekZones::GetZoneMapName(ZoneId), Terrain, Fault))
	{
		return true;
	}
	UE_LOG(LogTemp, Error, "Vormek zone server: terrain file %s of zone %d cannot be used: %s.", Fault.Path, ZoneId,
		Fault.Reason);
	return false;
}
