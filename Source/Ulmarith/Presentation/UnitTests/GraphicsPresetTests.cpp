#include "Presentation/VormekGraphics.h"

#include "Core/Config.h"
#include "Core/Console.h"
#include "GameFramework/Scalability.h"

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

	// The engine's rendering variables take the preset's values.
	IConsoleVariable* Method = IConsoleManager::Get().FindConsoleVariable("r.AntiAliasingMethod");
	ASSERT_NE(Method, nullptr);
	EXPECT_EQ(ApplyGraphicsPreset(EVormekGraphicsPreset::Performance, false), "Grafico: Performance (67%)");
	EXPECT_EQ(Method->GetInt(), 1);
	EXPECT_NEAR(Scalability::GetRenderSettings().ScreenPercentage, 66.662f, 0.001f);
	EXPECT_FLOAT_EQ(Scalability::GetRenderSettings().ViewDistanceScale, 0.6f);
	ApplyGraphicsPreset(EVormekGraphicsPreset::Quality, false);
	EXPECT_EQ(Method->GetInt(), 2);
	EXPECT_FLOAT_EQ(Scalability::GetRenderSettings().ScreenPercentage, 100.0f);
	EXPECT_EQ(Scalability::GetRenderSettings().ShadowMaxResolution, 2048);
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
