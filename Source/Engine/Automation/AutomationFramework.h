#pragma once

#include "Automation/AutomationTest.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The registry and runner of automation cases. Cases run one at a time on the game thread. A
// case passes when RunTest returned true and no error was recorded; while it runs, a log line of
// error verbosity that it did not declare expected is an error of that case (a warning is not).
class FAutomationTestFramework
{
public:
	struct FTestInfo
	{
		FAutomationTestBase* Test = nullptr;
		// The name a filter matches: the case's path, with "." and the child name for a complex
		// case's tests.
		std::string FullPath;
		std::string Parameters;
	};

	struct FRunSummary
	{
		int32 Passed = 0;
		int32 Failed = 0;
		int32 Matched = 0;
	};

	static FAutomationTestFramework& Get();

	void RegisterAutomationTest(FAutomationTestBase* Test);
	void UnregisterAutomationTest(FAutomationTestBase* Test);
	const std::vector<FAutomationTestBase*>& GetRegisteredTests() const { return Tests; }
	FAutomationTestBase* FindTest(const std::string& BeautifiedName) const;

	// Every runnable (path, parameter) pair, in registration order, whose flags include all of
	// RequiredFlags.
	std::vector<FTestInfo> GetTestInfos(uint32 RequiredFlags = 0) const;

	// A filter matches a path equal to it or starting with it and a "." (ignoring case);
	// several filters may be joined with "+". An empty filter matches everything.
	static bool MatchesFilter(const std::string& FullPath, const std::string& Filter);

	// Runs every matching test, printing each failure, and ends with "N passed, N failed".
	FRunSummary RunTests(const std::string& Filter);
	// Runs one test to completion (including its latent commands); true when it passed.
	bool RunTest(const FTestInfo& Info);

	// Called once per frame while latent commands run: the engine loop ticks HTTP, worlds and the
	// core ticker through it. The default ticks the core ticker only.
	void SetFrameTicker(std::function<void(float DeltaSeconds)> Ticker);
	void EnqueueLatentCommand(std::shared_ptr<IAutomationLatentCommand> Command);
	FAutomationTestBase* GetCurrentTest() const { return CurrentTest; }

	// Registers the "Automation" console command (List, RunTests).
	static void RegisterConsoleCommands();
	// The result of the last "Automation RunTests": 0 none failed, 1 otherwise; -1 when none ran.
	int32 GetLastRunExitCode() const { return LastRunExitCode; }

private:
	FAutomationTestFramework() = default;

	std::vector<FAutomationTestBase*> Tests;
	std::vector<std::shared_ptr<IAutomationLatentCommand>> LatentCommands;
	std::function<void(float)> FrameTicker;
	FAutomationTestBase* CurrentTest = nullptr;
	int32 LastRunExitCode = -1;
};
