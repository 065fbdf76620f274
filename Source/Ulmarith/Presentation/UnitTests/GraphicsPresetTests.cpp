/*
 * Drives the graphics preset through every route the tests know (loading at start, stepping,
 * console command, direct apply) and checks the preset, the file on disk and the engine variables
 * after each. The fixture points the saved folder at a directory of this process and clears the
 * settings file before and after. GConfig keeps a loaded copy, so the helpers unload it whenever
 * the next read must come from disk. A separate test pins how the resolution button picks its next
 * entry and its label.
 */
#include "Presentation/VormekGraphics.h"

#include "Core/Config.h"
#include "Core/Console.h"
#include "Core/LogCapture.h"
#include "Core/Paths.h"
#include "GameFramework/Scalability.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace
{
class GraphicsPresetTest : public ::testing::Test
{
protected:
	// A Saved folder of this process: the whole-suite run may run this test beside its own run.
	void SetUp() override
	{
		FPaths::SetSavedDirOverride(
			(std::filesystem::temp_directory_path() / ("UlmarithGraphicsPreset-" + std::to_string(::getpid())))
				.string());
		Forget();
	}
	void TearDown() override
	{
		// Cleanup runs while the folder override still stands, so it works on this process's file.
		Forget();
		FPaths::SetSavedDirOverride("");
	}

	static void Forget()
	{
		std::error_code Ignored;
		// The error_code overload does not throw, so a file that was never written is fine here.
		std::filesystem::remove(GGameUserSettingsIni, Ignored);
		GConfig->Unload(GGameUserSettingsIni);
	}

	static void WriteSaved(int32 Value)
	{
		GConfig->SetInt(VormekGraphics::IniSection, VormekGraphics::IniKey, Value, GGameUserSettingsIni);
		// A failed ASSERT leaves only this helper: the unload is skipped and the calling test goes
		// on.
		ASSERT_TRUE(GConfig->Flush(GGameUserSettingsIni));
		GConfig->Unload(GGameUserSettingsIni);
	}

	static int32 SavedOnDisk()
	{
		GConfig->Unload(GGameUserSettingsIni);
		// No preset has this value, so a missing key cannot pass for a saved 0, 1 or 2.
		int32 Value = -100;
		GConfig->GetInt(VormekGraphics::IniSection, VormekGraphics::IniKey, Value, GGameUserSettingsIni);
		return Value;
	}
};
} // namespace

TEST_F(GraphicsPresetTest, StartStepsCommandAndSettingsFollowThePreset)
{
	// Starts from Quality so that Balanced below can only come from the load. The false means the
	// change is not saved, which the missing file confirms.
	ApplyGraphicsPreset(EVormekGraphicsPreset::Quality, false);
	LoadGraphicsPreset();
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Balanced);
	EXPECT_FALSE(std::filesystem::exists(GGameUserSettingsIni));
	// A damaged file: Balanced, and one line naming the file and what could not be read (a
	// value out of range is named once, however often it is read).
	const std::string Unusable =
		"Config: " + GGameUserSettingsIni + ": [Vormek.Graphics] Preset cannot be used; its default is used";
	// An empty Line means no warning is expected. The order counts: Preset=7 comes first and uses
	// up the single out-of-range warning, so -1 and "two" stay silent. Texts with zero bytes need
	// an explicit length, since a plain literal would end at the first one: 18 bytes of section
	// line, 8 of "Preset=2", 3 zeros and a newline make 30.
	const struct
	{
		std::string Text;
		std::string Line;
	} Damaged[] = {
		{"[Vormek.Graphics]\nPreset=7\n", Unusable},
		{"[Vormek.Graphics]\nPreset=-1\n", ""},
		{"[Vormek.Graphics]\nPreset=two\n", ""},
		{std::string("[Vormek.Graphics]\nPreset=2\0\0\0\n", 30),
			"Config: " + GGameUserSettingsIni +
				": 1 damaged line skipped (the first is line 2, key Preset); what they held takes its default"},
		{std::string("\x8f\xe2\x01\x00[Vo\xff\nPr\x02eset=1\n\x7f\x10\x00\x00", 23),
			"Config: " + GGameUserSettingsIni +
				": 3 damaged lines skipped (the first is line 1); what they held takes its default"},
		// A megabyte of key in a damaged line: the warning quotes its start only.
		{"[Vormek.Graphics]\n" + std::string(1 << 20, 'K') + std::string("=1\0\n", 4),
			"Config: " + GGameUserSettingsIni + ": 1 damaged line skipped (the first is line 2, key " +
				std::string(120, 'K') + "... (cut; 1048576 bytes in all)); what they held takes its default"},
	};
	for (const auto& Case : Damaged)
	{
		ASSERT_TRUE(FFileHelper::SaveStringToFile(Case.Text, GGameUserSettingsIni));
		// Without this the load would see the previous case's values instead of the new bytes.
		GConfig->Unload(GGameUserSettingsIni);
		FScopedLogCapture Log(ELogVerbosity::Warning);
		ApplyGraphicsPreset(EVormekGraphicsPreset::Quality, false);
		LoadGraphicsPreset();
		EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Balanced) << Case.Text;
		EXPECT_EQ(Log.Messages(), Case.Line.empty() ? std::vector<std::string>() : std::vector<std::string>{Case.Line})
			<< Case.Text;
	}
	// Zero is a valid preset and must not be taken for a missing value.
	WriteSaved(0);
	LoadGraphicsPreset();
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Performance);
	EXPECT_EQ(VormekGraphics::GetAppliedQualityLevels(),
		VormekGraphics::GetPresetQualityLevels(EVormekGraphicsPreset::Performance));

	// Steps wrap and every change is saved.
	ApplyGraphicsPreset(EVormekGraphicsPreset::Performance, false);
	// Performance is 0, so one step back goes to -1 and wraps to 2, Quality; the next step forward
	// reaches 3 and wraps to 0.
	EXPECT_EQ(CycleGraphicsPreset(-1), "Grafico: Qualidade (100%)");
	EXPECT_EQ(SavedOnDisk(), 2);
	CycleGraphicsPreset(1);
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Performance);
	EXPECT_EQ(SavedOnDisk(), 0);

	ApplyGraphicsPreset(EVormekGraphicsPreset::Balanced, false);
	HandleGraphicsCommand({"prev"});
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Performance);
	// Both numbers must be refused, and each catches a different slip from Performance: clamping
	// would turn 3 into Quality, wrapping would turn -1 into Quality.
	for (const char* Usage : {"3", "-1"})
	{
		HandleGraphicsCommand({Usage});
		EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Performance) << Usage;
	}
	// Command words match in any case.
	HandleGraphicsCommand({"NEXT"});
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Balanced);
	HandleGraphicsCommand({"2"});
	EXPECT_EQ(SavedOnDisk(), 2);
	// Without arguments the command leaves the preset as it is.
	HandleGraphicsCommand({});
	EXPECT_EQ(GetGraphicsPreset(), EVormekGraphicsPreset::Quality);

	// The engine's rendering variables take the preset's values.
	IConsoleVariable* Method = IConsoleManager::Get().FindConsoleVariable("r.AntiAliasingMethod");
	ASSERT_NE(Method, nullptr);
	EXPECT_EQ(ApplyGraphicsPreset(EVormekGraphicsPreset::Performance, false), "Grafico: Performance (67%)");
	EXPECT_EQ(Method->GetInt(), 1);
	EXPECT_NEAR(Scalability::GetRenderSettings().ScreenPercentage, 66.662f, 0.001f);
	EXPECT_FLOAT_EQ(Scalability::GetRenderSettings().ViewDistanceScale, 0.6f);
	// Going back up shows that the values set by Performance are overwritten, not kept.
	ApplyGraphicsPreset(EVormekGraphicsPreset::Quality, false);
	EXPECT_EQ(Method->GetInt(), 2);
	EXPECT_FLOAT_EQ(Scalability::GetRenderSettings().ScreenPercentage, 100.0f);
	EXPECT_EQ(Scalability::GetRenderSettings().ShadowMaxResolution, 2048);
}

TEST(Resolutions, TheButtonStepsThroughTheListFromTheCurrentScreen)
{
	const FIntPoint Laptop(1366, 768);
	const FIntPoint Wide(2560, 1440);
	// Index -1 means no entry is chosen yet, so the search starts from the screen size: 1366x768
	// leads to entry 3, 1600x900. With no larger entry to go to, or no screen known, it starts at
	// 0. A chosen index outranks the screen, and 4 wraps to 0.
	EXPECT_EQ(VormekGraphics::NextResolutionIndex(-1, &Laptop), 3);
	EXPECT_EQ(VormekGraphics::NextResolutionIndex(-1, &Wide), 0);
	EXPECT_EQ(VormekGraphics::NextResolutionIndex(-1, nullptr), 0);
	EXPECT_EQ(VormekGraphics::NextResolutionIndex(4, &Laptop), 0);
	EXPECT_EQ(VormekGraphics::GetResolutionText(3, Wide, FVector2D(800, 600)), "1600x900");
	// With no entry chosen the label falls back in order: the screen, then the window in whole
	// pixels, then 1280x720 when both are zero.
	EXPECT_EQ(VormekGraphics::GetResolutionText(-1, Wide, FVector2D(800, 600)), "2560x1440");
	EXPECT_EQ(VormekGraphics::GetResolutionText(-1, FIntPoint(0, 0), FVector2D(800.4, 600)), "800x600");
	EXPECT_EQ(VormekGraphics::GetResolutionText(-1, FIntPoint(0, 0), FVector2D(0, 0)), "1280x720");
}
