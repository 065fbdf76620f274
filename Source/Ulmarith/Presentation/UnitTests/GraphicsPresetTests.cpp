#include "Presentation/VormekGraphics.h"

#include "Core/Config.h"
#include "Core/Console.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{
class GraphicsPresetTest : public ::testing::Test
{
protected:
	void SetUp() override { Forget(); }
	void TearDown() override { Forget(); }

	static void Forget()
	{
		std::error_code Ignored;
		std::filesystem::remove(GGameUserSettingsIni, Ignored);
		GConfig->Unload(GGameUserSettingsIni);
	}

	static void WriteSaved(int32 Value)
	{
		GConfig->SetInt(VormekGraphics::IniSection, VormekGraphics::IniKey, Value, GGameUserSettingsIni);
		ASSERT_TRUE(GConfig->Flush(GGameUserSettingsIni));
		GConfig->Unload(GGameUserSettingsIni);
	}

	static int32 SavedOnDisk()
	{
		GConfig->Unload(GGameUserSettingsIni);
		int32 Value = -100;
		GConfig->GetInt(VormekGraphics::IniSection, VormekGraphics::IniKey, Value, GGameUserSettingsIni);
		return Value;
	}
};
} // namespace

// One test: the processes of ctest -j share the user-settings file.
TEST_F(GraphicsPresetTest, StartStepsCommandAndSettingsFollowThePreset)
{
	ApplyGraphicsPreset(EVormekGraphicsPreset::Quality, false);
	LoadGraphicsPreset();
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Balanced);
	EXPECT_FALSE(std::filesystem::exists(GGameUserSettingsIni));
	for (const int32 Bad : {7, -1})
	{
		WriteSaved(Bad);
		ApplyGraphicsPreset(EVormekGraphicsPreset::Quality, false);
		LoadGraphicsPreset();
		EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Balanced) << Bad;
	}
	WriteSaved(0);
	LoadGraphicsPreset();
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Performance);
	EXPECT_EQ(VormekGraphics::GetAppliedQualityLevels(),
		VormekGraphics::GetPresetQualityLevels(EVormekGraphicsPreset::Performance));

	// Steps wrap and every change is saved.
	ApplyGraphicsPreset(EVormekGraphicsPreset::Performance, false);
	EXPECT_EQ(CycleGraphicsPreset(-1), "Grafico: Qualidade (100%)");
	EXPECT_EQ(SavedOnDisk(), 2);
	CycleGraphicsPreset(1);
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Performance);
	EXPECT_EQ(SavedOnDisk(), 0);

	ApplyGraphicsPreset(EVormekGraphicsPreset::Balanced, false);
	HandleGraphicsCommand({"prev"});
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Performance);
	for (const char* Usage : {"3", "-1"})
	{
		HandleGraphicsCommand({Usage});
		EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Performance) << Usage;
	}
	HandleGraphicsCommand({"NEXT"});
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Balanced);
	HandleGraphicsCommand({"2"});
	EXPECT_EQ(SavedOnDisk(), 2);
	HandleGraphicsCommand({});
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Quality);

	IConsoleVariable* Method = IConsoleManager::Get().RegisterConsoleVariable("r.AntiAliasingMethod", 4, "test");
	ApplyGraphicsPreset(EVormekGraphicsPreset::Performance, false);
	EXPECT_EQ(Method->GetInt(), 1);
	ApplyGraphicsPreset(EVormekGraphicsPreset::Quality, false);
	EXPECT_EQ(Method->GetInt(), 2);
	IConsoleManager::Get().UnregisterConsoleObject(Method);
}

TEST(Resolutions, TheButtonStepsThroughTheListFromTheCurrentScreen)
{
	const FIntPoint Laptop(1366, 768);
	const FIntPoint Wide(2560, 1440);
	EXPECT_EQ(VormekGraphics::NextResolutionIndex(-1, &Laptop), 3);
	EXPECT_EQ(VormekGraphics::NextResolutionIndex(-1, &Wide), 0);
	EXPECT_EQ(VormekGraphics::NextResolutionIndex(-1, nullptr), 0);
	EXPECT_EQ(VormekGraphics::NextResolutionIndex(4, &Laptop), 0);
	EXPECT_EQ(VormekGraphics::GetResolutionText(3, Wide, FVector2D(800, 600)), "1600x900");
	EXPECT_EQ(VormekGraphics::GetResolutionText(-1, Wide, FVector2D(800, 600)), "2560x1440");
	EXPECT_EQ(VormekGraphics::GetResolutionText(-1, FIntPoint(0, 0), FVector2D(800.4, 600)), "800x600");
	EXPECT_EQ(VormekGraphics::GetResolutionText(-1, FIntPoint(0, 0), FVector2D(0, 0)), "1280x720");
}
