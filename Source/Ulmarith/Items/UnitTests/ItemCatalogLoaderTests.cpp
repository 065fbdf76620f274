#include "Items/VormekGamble.h"
#include "Items/VormekItemSets.h"
#include "Items/VormekItems.h"

#include "Core/LogCapture.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <filesystem>

// The process-wide tables are read once; this test runs in a process of its own under ctest,
// against a project directory of its own. The item document is good but its gamble section is
// not, and there is no set file: each table is read on its own and says so on its own.
TEST(ItemCatalogLoader, EachTableReadsTheFileByItself)
{
	const std::filesystem::path Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" / "ItemLoader";
	std::filesystem::create_directories(Project / "Content" / "Rules");
	ASSERT_TRUE(FFileHelper::SaveStringToFile(R"({"items":{"5":{"name":"Box"}},"drops":{},"gamble":{"1":[[5,999]]}})",
		(Project / "Content" / "Rules" / "Items.json").string()));
	std::filesystem::remove(Project / "Content" / "Rules" / "ItemSets.json");
	FPaths::SetProjectDirOverride(Project.string());

	FScopedLogCapture Log;
	const FVormekItemCatalog& Items = VormekItems::GetItemCatalog();
	FVormekGambleRules& Gamble = GetGambleRules();
	const FVormekItemSetCatalog& Sets = VormekItemSets::GetItemSetCatalog();
	EXPECT_EQ(&Items, &VormekItems::GetItemCatalog());
	EXPECT_EQ(&Gamble, &GetGambleRules());
	EXPECT_EQ(&Sets, &VormekItemSets::GetItemSetCatalog());
	FPaths::SetProjectDirOverride("");

	EXPECT_EQ(Items.GetItemName(5), "Box");
	EXPECT_TRUE(Gamble.Groups.empty());
	EXPECT_TRUE(Sets.Sets.empty());
	const std::string Rules = FPaths::Combine(Project.string() + "/", "Content/Rules/");
	const std::vector<std::pair<ELogVerbosity, std::string>> Expected = {
		{ELogVerbosity::Error,
			"Vormek gamble: invalid or missing groups in " + Rules + "Items.json; boxes cannot be opened"},
		{ELogVerbosity::Warning, "Vormek item sets: invalid or missing " + Rules + "ItemSets.json; sets give no bonus"},
	};
	EXPECT_EQ(Log.Lines, Expected);
}
