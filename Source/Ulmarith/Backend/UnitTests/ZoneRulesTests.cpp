// A zone server refuses to start when a rule catalog that restore or combat reads does not load,
// naming the file and the reason; other roles go on.

#include "Backend/VormekZoneRules.h"
#include "Framework/VormekGameInstance.h"

#include "Core/LogCapture.h"
#include "Core/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace
{
class ZoneRulesTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		const std::filesystem::path Shipped = std::filesystem::path(FPaths::ProjectContentDir()) / "Rules";
		// One folder per test and process: ctest runs them side by side, and beside the whole suite.
		Project = std::filesystem::path(ULMARITH_BINARY_DIR) / "TestSaved" /
			(std::string("ZoneRules-") + std::to_string(::getpid()) + "-" +
				::testing::UnitTest::GetInstance()->current_test_info()->name());
		std::filesystem::remove_all(Project);
		std::filesystem::create_directories(Project / "Content");
		std::filesystem::copy(Shipped, Project / "Content" / "Rules", std::filesystem::copy_options::recursive);
		FPaths::SetProjectDirOverride(Project.string());
	}

	void TearDown() override { FPaths::SetProjectDirOverride(""); }

	std::string RulePath(const char* File) const
	{
		return FPaths::Combine(FPaths::ProjectContentDir(), std::string("Rules/") + File);
	}

	std::filesystem::path Project;
};
} // namespace

TEST_F(ZoneRulesTest, EveryBrokenCatalogIsNamedWithItsReason)
{
	EXPECT_TRUE(CheckZoneRuleCatalogs().empty()) << "the shipped rules load";

	std::filesystem::remove(Project / "Content" / "Rules" / "LevelUp.json");
	ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"skills\":", RulePath("Skills.json")));
	ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"sets\":7}", RulePath("ItemSets.json")));
	const std::vector<FVormekRuleCatalogFault> Faults = CheckZoneRuleCatalogs();
	ASSERT_EQ(Faults.size(), 3U);
	EXPECT_EQ(Faults[0].Path, RulePath("LevelUp.json"));
	EXPECT_EQ(Faults[0].Reason, "the file is missing or cannot be read");
	EXPECT_EQ(Faults[1].Path, RulePath("Skills.json"));
	EXPECT_EQ(Faults[1].Reason, "the file is not a JSON object");
	EXPECT_EQ(Faults[2].Path, RulePath("ItemSets.json"));
	EXPECT_EQ(Faults[2].Reason, "the file is not a valid item set catalog");

	FScopedLogCapture Log;
	EXPECT_FALSE(ReportZoneRuleCatalogs(Faults));
	ASSERT_EQ(Log.Lines.size(), 3U);
	EXPECT_EQ(Log.Lines[0],
		std::make_pair(ELogVerbosity::Error,
			"Vormek zone server: rule catalog " + RulePath("LevelUp.json") +
				" cannot be used: the file is missing or cannot be read."));
}

TEST_F(ZoneRulesTest, OnlyADedicatedServerRefusesToStart)
{
	ASSERT_TRUE(FFileHelper::SaveStringToFile("{\"prana\":[]}", RulePath("LevelUp.json")));
	for (const bool bDedicated : {true, false})
	{
		FScopedLogCapture Log;
		UGameInstance* Instance =
			NewObject<UGameInstance>(nullptr, UVormekGameInstance::StaticClass(), NAME_None, EObjectFlags::RootSet);
		Instance->SetDedicatedServer(bDedicated);
		Instance->InitializeStandalone(FName("ZoneRulesWorld"));
		EXPECT_EQ(Instance->IsStartRefused(), bDedicated);
		const std::string Line = "Vormek zone server: rule catalog " + RulePath("LevelUp.json") +
			" cannot be used: the file is not a valid level table.";
		const std::vector<std::string> Messages = Log.Messages();
		EXPECT_EQ(std::count(Messages.begin(), Messages.end(), Line), bDedicated ? 1 : 0);
		Instance->Shutdown();
		Instance->RemoveFromRoot();
		Instance->MarkAsGarbage();
	}
	CollectGarbage();
}
