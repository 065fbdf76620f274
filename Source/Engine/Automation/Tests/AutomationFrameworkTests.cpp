/*
 * Checks the framework by running small cases through it. The cases register on construction; the
 * gtest tests at the end look them up by path, run them and compare the verdict and the stored
 * errors. Several cases fail on purpose, and that failure is what the gtest test expects. Two
 * globals steer the latent and complex cases and must be set before a run.
 */
#include "Automation/AutomationFramework.h"

#include "Core/Log.h"

#include <gtest/gtest.h>

namespace
{
// Cases for the framework's own rules; each stores what it saw.
IMPLEMENT_SIMPLE_AUTOMATION_TEST(FFrameworkTextCaseTest, "Framework.Checks.Text",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FFrameworkTextCaseTest::RunTest(const std::string&)
{
	TestEqual("ascii case", std::string("Vormek"), std::string("VORMEK"));
	// Fails on purpose: letter case is ignored for ASCII only, and ç and Ç lie outside it.
	TestEqual("accent case", std::string("Cabeça"), std::string("CABEÇA"));
	TestEqual("null text", static_cast<const char*>(nullptr), "x");
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FFrameworkToleranceCaseTest, "Framework.Checks.Tolerance",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::EngineFilter)
bool FFrameworkToleranceCaseTest::RunTest(const std::string&)
{
	TestEqual("within", 1.00009, 1.0);
	// In double precision the difference is just under 0.0001, so this fails only because the
	// default tolerance is slightly smaller still, although it prints as 0.000100.
	TestEqual("outside", 1.0001, 1.0);
	TestEqual("byte", uint8(3), uint8(4));
	TestEqual("int", 7, 8);
	TestNotNull("object", static_cast<int*>(nullptr));
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FFrameworkLogCaseTest, "Framework.Log.Expected",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FFrameworkLogCaseTest::RunTest(const std::string&)
{
	// The ".*" spans "Rules/" in the line below, which is counted once and so does not become an
	// error.
	AddExpectedError("invalid or missing .*Items\\.json", EAutomationExpectedErrorFlags::Contains, 1);
	UE_LOG(LogTemp, Error, "Vormek items: invalid or missing Rules/Items.json; monsters drop nothing");
	UE_LOG(LogTemp, Warning, "a warning is not a failure");
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FFrameworkUnexpectedCaseTest, "Framework.Log.Unexpected",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FFrameworkUnexpectedCaseTest::RunTest(const std::string&)
{
	// Leaves two errors: the unexpected line, then this pattern seen 0 times instead of 2.
	AddExpectedError("never logged", EAutomationExpectedErrorFlags::Contains, 2);
	UE_LOG(LogTemp, Error, "something broke");
	return true;
}

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FFrameworkFalseCaseTest, "Framework.Result.False",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
bool FFrameworkFalseCaseTest::RunTest(const std::string&)
{
	return false;
}

int32 GLatentUpdates = 0;
DEFINE_LATENT_AUTOMATION_COMMAND_ONE_PARAMETER(FCountToCommand, int32, Target);
bool FCountToCommand::Update()
{
	// With Target 3 this returns false, false, then true, so the command takes three frames,
	// provided the counter starts at 0.
	return ++GLatentUpdates >= Target;
}

std::string GComplexParameter;
IMPLEMENT_COMPLEX_AUTOMATION_TEST(FFrameworkComplexCaseTest, "Framework.Complex",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::EngineFilter)
void FFrameworkComplexCaseTest::GetTests(std::vector<std::string>& Names, std::vector<std::string>& Commands) const
{
	// While the parameter is empty the case offers no tests, which keeps it out of runs started by
	// other tests.
	if (!GComplexParameter.empty())
	{
		Names.push_back("Child");
		Commands.push_back(GComplexParameter);
	}
}
bool FFrameworkComplexCaseTest::RunTest(const std::string& Parameters)
{
	ADD_LATENT_AUTOMATION_COMMAND(FCountToCommand(3));
	return TestEqual("parameter", Parameters, std::string("fixture"));
}

// Compares the path exactly, letter case included. When nothing matches, the returned info has a
// null Test, which must not be passed to the framework's RunTest.
FAutomationTestFramework::FTestInfo InfoFor(const std::string& Path)
{
	for (const auto& Info : FAutomationTestFramework::Get().GetTestInfos())
	{
		if (Info.FullPath == Path)
		{
			return Info;
		}
	}
	return {};
}

// Path has to name a registered case, not a child of a complex one, since FindTest returns null
// otherwise. The errors are those of the latest run.
std::vector<std::string> ErrorsOf(const char* Path)
{
	return FAutomationTestFramework::Get().FindTest(Path)->GetErrors();
}
} // namespace

TEST(AutomationFramework, TextChecksFoldAsciiOnly)
{
	EXPECT_FALSE(FAutomationTestFramework::Get().RunTest(InfoFor("Framework.Checks.Text")));
	EXPECT_EQ(ErrorsOf("Framework.Checks.Text"),
		(std::vector<std::string>{"Expected 'accent case' to be \"CABEÇA\", but it was \"Cabeça\".",
			"Expected 'null text' to be \"x\", but it was nullptr."}));
}

TEST(AutomationFramework, ToleranceAndLaterChecksStillRun)
{
	EXPECT_FALSE(FAutomationTestFramework::Get().RunTest(InfoFor("Framework.Checks.Tolerance")));
	EXPECT_EQ(ErrorsOf("Framework.Checks.Tolerance"),
		(std::vector<std::string>{
			"Expected 'outside' to be 1.000000, but it was 1.000100 and outside tolerance 0.000100.",
			"byte: The two values are not equal.", "Expected 'int' to be 8, but it was 7.",
			"Expected 'object' to be not null."}));
}

TEST(AutomationFramework, ExpectedAndUnexpectedLogLines)
{
	EXPECT_TRUE(FAutomationTestFramework::Get().RunTest(InfoFor("Framework.Log.Expected")));
	EXPECT_FALSE(FAutomationTestFramework::Get().RunTest(InfoFor("Framework.Log.Unexpected")));
	const auto Errors = ErrorsOf("Framework.Log.Unexpected");
	ASSERT_EQ(Errors.size(), 2u);
	EXPECT_EQ(Errors[0], "something broke");
	EXPECT_NE(Errors[1].find("found 0 time(s)"), std::string::npos);
}

TEST(AutomationFramework, ResultNeedsTrueAndNoErrors)
{
	EXPECT_FALSE(FAutomationTestFramework::Get().RunTest(InfoFor("Framework.Result.False")));
}

// The framework asks the case for its tests on each lookup, so changing the global between two
// calls makes the child appear. It is cleared at the end so that later tests do not see the child.
TEST(AutomationFramework, ComplexCaseOffersTestsOnlyWithItsValue)
{
	GComplexParameter.clear();
	EXPECT_EQ(InfoFor("Framework.Complex.Child").Test, nullptr);
	GComplexParameter = "fixture";
	const auto Info = InfoFor("Framework.Complex.Child");
	ASSERT_NE(Info.Test, nullptr);
	GLatentUpdates = 0;
	EXPECT_TRUE(FAutomationTestFramework::Get().RunTest(Info));
	EXPECT_EQ(GLatentUpdates, 3);
	GComplexParameter.clear();
}

TEST(AutomationFramework, FiltersAndSummary)
{
	EXPECT_TRUE(FAutomationTestFramework::MatchesFilter("Vormek.Items.Equip", "vormek.items"));
	EXPECT_TRUE(FAutomationTestFramework::MatchesFilter("Vormek.Items.Equip", "Vormek.Skills+Vormek.Items.Equip"));
	EXPECT_FALSE(FAutomationTestFramework::MatchesFilter("Vormek.Items.EquipStats", "Vormek.Items.Equip"));
	// Runs the two Framework.Log cases: Expected passes and Unexpected fails, and one failure
	// makes the exit code 1.
	const auto Summary = FAutomationTestFramework::Get().RunTests("Framework.Log");
	EXPECT_EQ(Summary.Passed, 1);
	EXPECT_EQ(Summary.Failed, 1);
	EXPECT_EQ(FAutomationTestFramework::Get().GetLastRunExitCode(), 1);
	EXPECT_EQ(FAutomationTestFramework::Get().RunTests("Nothing.Here").Matched, 0);
	// Relies on the tolerance case being the only registered one with ClientContext; another such
	// case in the same program changes the count.
	EXPECT_EQ(FAutomationTestFramework::Get().GetTestInfos(EAutomationTestFlags::ClientContext).size(), 1u);
}
