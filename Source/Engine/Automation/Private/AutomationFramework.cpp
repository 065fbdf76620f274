/*
 * Keeps one process-wide list of automation cases and runs the tests they offer, one after
 * another. The console command leads to RunTests, which expands the cases into test infos, filters
 * them by dotted path and hands the matches to RunTest. There the case body runs first, then the
 * latent commands it queued are pumped frame by frame, while a log device turns unexpected error
 * lines into errors of the case. The command queue and the current case are shared members, so one
 * run must finish before another starts.
 */
#include "Automation/AutomationFramework.h"

#include "Core/Console.h"
#include "Core/DateTime.h"
#include "Core/Log.h"
#include "Core/Str.h"
#include "Core/Ticker.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

DEFINE_LOG_CATEGORY(LogAutomation, Log);

namespace
{
// Latent commands that run longer than this (real time) fail the case.
constexpr double LatentCommandTimeoutSeconds = 300.0;

// Sees every log line while a case runs: errors it did not expect become its errors.
class FAutomationLogCapture : public FOutputDevice
{
public:
	explicit FAutomationLogCapture(FAutomationTestBase& InTest) : Test(InTest) {}

	void Serialize(const std::string& Message, ELogVerbosity Verbosity, const std::string& Category) override
	{
		// The framework's own category is skipped, so an error logged under LogAutomation during a
		// run does not fail the case.
		if (Category == "LogAutomation")
		{
			return;
		}
		if (Verbosity == ELogVerbosity::Error || Verbosity == ELogVerbosity::Fatal)
		{
			if (!Consume(Message))
			{
				Test.AddError(Message);
			}
		}
		else if (Verbosity == ELogVerbosity::Warning)
		{
			if (!Consume(Message))
			{
				Test.AddWarning(Message);
			}
		}
	}

	bool Consume(const std::string& Message) { return Test.ConsumeExpectedLogLine(Message); }

private:
	FAutomationTestBase& Test;
};
} // namespace

FAutomationTestFramework& FAutomationTestFramework::Get()
{
	// Built on first use, so cases constructed during static initialisation can register whichever
	// source file comes first.
	static FAutomationTestFramework Instance;
	return Instance;
}

void FAutomationTestFramework::RegisterAutomationTest(FAutomationTestBase* Test)
{
	if (Test && std::find(Tests.begin(), Tests.end(), Test) == Tests.end())
	{
		Tests.push_back(Test);
	}
}

void FAutomationTestFramework::UnregisterAutomationTest(FAutomationTestBase* Test)
{
	std::erase(Tests, Test);
}

FAutomationTestBase* FAutomationTestFramework::FindTest(const std::string& BeautifiedName) const
{
	for (FAutomationTestBase* Test : Tests)
	{
		if (Str::Equals(Test->GetBeautifiedTestName(), BeautifiedName))
		{
			return Test;
		}
	}
	return nullptr;
}

// A case needs all bits of RequiredFlags; 0 lets every case through. Tests are asked for afresh on
// each call, so a complex case can offer different ones over time.
std::vector<FAutomationTestFramework::FTestInfo> FAutomationTestFramework::GetTestInfos(uint32 RequiredFlags) const
{
	std::vector<FTestInfo> Infos;
	for (FAutomationTestBase* Test : Tests)
	{
		if ((Test->GetTestFlags() & RequiredFlags) != RequiredFlags)
		{
			continue;
		}
		std::vector<std::string> Names;
		std::vector<std::string> Commands;
		Test->GetTests(Names, Commands);
		for (size_t Index = 0; Index < Names.size(); ++Index)
		{
			FTestInfo Info;
			Info.Test = Test;
			// A complex case offers child names: "Framework.Complex" with "Child" gives
			// "Framework.Complex.Child". A simple case's name is already the full path.
			Info.FullPath = Test->IsComplexTask() ? Test->GetBeautifiedTestName() + "." + Names[Index] : Names[Index];
			Info.Parameters = Index < Commands.size() ? Commands[Index] : std::string();
			Infos.push_back(std::move(Info));
		}
	}
	std::stable_sort(Infos.begin(), Infos.end(),
		[](const FTestInfo& A, const FTestInfo& B) { return Str::Compare(A.FullPath, B.FullPath) < 0; });
	return Infos;
}

// True when one of the '+'-separated parts is the whole path or a prefix ending at a dot. A blank
// filter matches everything, but one made only of '+' signs matches nothing.
bool FAutomationTestFramework::MatchesFilter(const std::string& FullPath, const std::string& Filter)
{
	if (Str::Trim(Filter).empty())
	{
		return true;
	}
	for (const std::string& Piece : Str::ParseIntoArray(Filter, "+", true))
	{
		const std::string Part = Str::Trim(Piece);
		if (Part.empty())
		{
			continue;
		}
		// "Vormek.Items" is 12 characters long and "Vormek.Items.Equip" has a dot at index 12, so
		// it matches; "Vormek.Items.Equip" does not match "Vormek.Items.EquipStats", where an 'S'
		// follows.
		if (Str::Equals(FullPath, Part) ||
			(Str::StartsWith(FullPath, Part) && FullPath.size() > Part.size() && FullPath[Part.size()] == '.'))
		{
			return true;
		}
	}
	return false;
}

void FAutomationTestFramework::SetFrameTicker(std::function<void(float)> Ticker)
{
	FrameTicker = std::move(Ticker);
}

void FAutomationTestFramework::EnqueueLatentCommand(std::shared_ptr<IAutomationLatentCommand> Command)
{
	LatentCommands.push_back(std::move(Command));
}

// Runs one test to its end and returns whether it passed. Info.Test must not be null, since it is
// dereferenced at once. Earlier results and leftover commands are dropped first; the new results
// stay in the case for callers to read.
bool FAutomationTestFramework::RunTest(const FTestInfo& Info)
{
	FAutomationTestBase& Test = *Info.Test;
	Test.ClearRunState();
	LatentCommands.clear();
	CurrentTest = &Test;

	UE_LOG(LogAutomation, Display, "Test Started. Name={%s}", Info.FullPath);
	FAutomationLogCapture Capture(Test);
	// The log is given the address of a local object, so the object must be removed again before
	// this function returns.
	GLog->AddOutputDevice(&Capture);

	bool bResult = false;
	try
	{
		bResult = Test.RunTest(Info.Parameters);
	}
	catch (const std::exception& Error)
	{
		// bResult is still false here, so the exception fails the run; commands queued before the
		// throw still run below.
		Test.AddError(Printf("Unhandled exception: %s", Error.what()));
	}

	double LastFrame = FPlatformTime::Seconds();
	while (!LatentCommands.empty())
	{
		const double Now = FPlatformTime::Seconds();
		// Real time, held between 0.001 and 0.1 seconds: a 2 second stall is passed on as 0.1.
		const float DeltaSeconds = float(std::clamp(Now - LastFrame, 0.001, 0.1));
		LastFrame = Now;
		if (FrameTicker)
		{
			FrameTicker(DeltaSeconds);
		}
		else
		{
			FTSTicker::GetCoreTicker().Tick(DeltaSeconds);
		}
		// Run queued commands in order; stop at the first that is not done yet.
		while (!LatentCommands.empty())
		{
			const std::shared_ptr<IAutomationLatentCommand> Command = LatentCommands.front();
			// A negative start time marks a command not reached yet, so time spent waiting behind
			// others does not count towards its timeout.
			if (Command->StartTime < 0.0)
			{
				Command->StartTime = FPlatformTime::Seconds();
			}
			bool bDone = false;
			try
			{
				bDone = Command->Update();
			}
			catch (const std::exception& Error)
			{
				Test.AddError(Printf("Unhandled exception in a latent command: %s", Error.what()));
				bDone = true;
			}
			if (!bDone)
			{
				if (Command->GetCurrentRunTime() > LatentCommandTimeoutSeconds)
				{
					Test.AddError(
						Printf("A latent command did not finish within %.0f seconds.", LatentCommandTimeoutSeconds));
					// A timeout drops the whole queue, so commands behind the stuck one never run
					// and the outer loop ends.
					LatentCommands.clear();
				}
				break;
			}
			// Update may have changed the queue, so the front is removed only if it is still this
			// command.
			if (!LatentCommands.empty() && LatentCommands.front() == Command)
			{
				LatentCommands.erase(LatentCommands.begin());
			}
		}
		if (!LatentCommands.empty())
		{
			std::this_thread::sleep_for(std::chrono::milliseconds(2));
		}
	}

	// Comes after the latent commands, whose log lines can still meet an expectation, and before
	// the verdict, because an unmet expectation adds an error.
	Test.FinishExpectedErrors();
	GLog->RemoveOutputDevice(&Capture);
	CurrentTest = nullptr;

	const bool bPassed = bResult && !Test.HasAnyErrors();
	for (const std::string& Info2 : Test.GetInfos())
	{
		UE_LOG(LogAutomation, Display, "  Info: %s", Info2);
	}
	for (const std::string& Error : Test.GetErrors())
	{
		UE_LOG(LogAutomation, Error, "  Error: %s", Error);
	}
	if (!bResult && !Test.HasAnyErrors())
	{
		UE_LOG(LogAutomation, Error, "  Error: RunTest returned false");
	}
	UE_LOG(
		LogAutomation, Display, "Test Completed. Result={%s} Name={%s}", bPassed ? "Passed" : "Failed", Info.FullPath);
	return bPassed;
}

// Matched counts cases while Passed and Failed count tests. A matching complex case that offers no
// tests gives Matched 1, 0 passed, 0 failed and exit code 0.
FAutomationTestFramework::FRunSummary FAutomationTestFramework::RunTests(const std::string& Filter)
{
	FRunSummary Summary;
	for (FAutomationTestBase* Test : Tests)
	{
		const std::string Path = Test->GetBeautifiedTestName();
		bool bMatch = MatchesFilter(Path, Filter);
		if (!bMatch)
		{
			// A filter may also name one test of a complex case.
			for (const FTestInfo& Info : GetTestInfos())
			{
				if (Info.Test == Test && MatchesFilter(Info.FullPath, Filter))
				{
					bMatch = true;
					break;
				}
			}
		}
		Summary.Matched += bMatch ? 1 : 0;
	}
	for (const FTestInfo& Info : GetTestInfos())
	{
		if (!MatchesFilter(Info.FullPath, Filter) && !MatchesFilter(Info.Test->GetBeautifiedTestName(), Filter))
		{
			continue;
		}
		if (RunTest(Info))
		{
			++Summary.Passed;
		}
		else
		{
			++Summary.Failed;
		}
	}
	if (Summary.Matched == 0)
	{
		UE_LOG(LogAutomation, Error, "No automation case matches '%s'.", QuoteForLog(Filter));
	}
	const std::string Line = Printf("%d passed, %d failed", Summary.Passed, Summary.Failed);
	UE_LOG(LogAutomation, Display, "%s", Line);
	std::printf("%s\n", Line.c_str());
	std::fflush(stdout);
	LastRunExitCode = (Summary.Failed > 0 || Summary.Matched == 0) ? 1 : 0;
	return Summary;
}

namespace
{
// Splits the arguments into context flags, which a case must all have, and path filters, joined
// with '+' so that one match is enough. The filter is compared with the path of the case, not of
// its tests, and a case without tests is still listed with tests=0.
void ListTests(const std::vector<std::string>& Args)
{
	uint32 RequiredFlags = 0;
	std::string Filter;
	for (const std::string& Arg : Args)
	{
		if (Str::Equals(Arg, "EditorContext"))
		{
			RequiredFlags |= EAutomationTestFlags::EditorContext;
		}
		else if (Str::Equals(Arg, "ClientContext"))
		{
			RequiredFlags |= EAutomationTestFlags::ClientContext;
		}
		else if (Str::Equals(Arg, "ServerContext"))
		{
			RequiredFlags |= EAutomationTestFlags::ServerContext;
		}
		else
		{
			Filter = Filter.empty() ? Arg : Filter + "+" + Arg;
		}
	}
	FAutomationTestFramework& Framework = FAutomationTestFramework::Get();
	std::vector<FAutomationTestBase*> Sorted = Framework.GetRegisteredTests();
	std::stable_sort(Sorted.begin(), Sorted.end(),
		[](FAutomationTestBase* A, FAutomationTestBase* B)
		{ return Str::Compare(A->GetBeautifiedTestName(), B->GetBeautifiedTestName()) < 0; });
	int32 Count = 0;
	for (FAutomationTestBase* Test : Sorted)
	{
		const std::string Path = Test->GetBeautifiedTestName();
		if ((Test->GetTestFlags() & RequiredFlags) != RequiredFlags ||
			(!Filter.empty() && !FAutomationTestFramework::MatchesFilter(Path, Filter)))
		{
			continue;
		}
		std::vector<std::string> Names;
		std::vector<std::string> Commands;
		Test->GetTests(Names, Commands);
		std::printf("Automation case: %s flags=0x%07X %s:%d tests=%d\n", Path.c_str(), Test->GetTestFlags(),
			Test->GetTestSourceFileName().c_str(), Test->GetTestSourceFileLine(), int(Names.size()));
		++Count;
	}
	std::printf("%d automation cases\n", Count);
	std::fflush(stdout);
}

void AutomationCommand(const std::vector<std::string>& Args)
{
	FAutomationTestFramework& Framework = FAutomationTestFramework::Get();
	if (Args.empty())
	{
		UE_LOG(LogAutomation, Display,
			"Usage: Automation List [filter] [ClientContext|ServerContext] | Automation "
			"RunTests <filter>[+<filter>...] | Automation RunAll");
		return;
	}
	const std::vector<std::string> Rest(Args.begin() + 1, Args.end());
	if (Str::Equals(Args[0], "List"))
	{
		ListTests(Rest);
	}
	else if (Str::Equals(Args[0], "RunTests") || Str::Equals(Args[0], "RunTest"))
	{
		// Refused because an empty filter would match everything; RunAll is the explicit way to
		// ask for that.
		if (Rest.empty())
		{
			UE_LOG(LogAutomation, Error, "Automation RunTests needs a filter (a dotted path prefix); RunAll runs all");
			return;
		}
		Framework.RunTests(Str::Join(Rest, "+"));
	}
	else if (Str::Equals(Args[0], "RunAll"))
	{
		Framework.RunTests(std::string());
	}
	else
	{
		UE_LOG(LogAutomation, Error, "Unknown automation command '%s'", QuoteForLog(Args[0]));
	}
}
} // namespace

void FAutomationTestFramework::RegisterConsoleCommands()
{
	static bool bRegistered = false;
	if (bRegistered)
	{
		return;
	}
	bRegistered = true;
	IConsoleManager::Get().RegisterConsoleCommand(
		"Automation", "Lists or runs automation cases: List, RunTests <filter>", &AutomationCommand);
}
