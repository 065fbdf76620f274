/*
 * Holds what a case records while it runs: errors, warnings, infos and the log lines it expects. A
 * case adds itself to the framework when constructed and removes itself when destroyed. The checks
 * record a mismatch as an error instead of stopping, so later checks still run and the caller may
 * act on the returned bool. For a run the framework clears this state, feeds in log lines through
 * ConsumeExpectedLogLine, then calls FinishExpectedErrors before asking HasAnyErrors.
 */
#include "Automation/AutomationTest.h"
#include "Automation/AutomationFramework.h"

#include "Core/DateTime.h"
#include "Core/Str.h"

#include <regex>

// Stays at 0 until the framework stamps StartTime, which is negative before then.
double IAutomationLatentCommand::GetCurrentRunTime() const
{
	return StartTime < 0.0 ? 0.0 : FPlatformTime::Seconds() - StartTime;
}

FAutomationTestBase::FAutomationTestBase(std::string_view InName, bool bInComplexTask)
	: TestName(InName)
	, bComplexTask(bInComplexTask)
{
	// The derived part of the object is not built yet, so registration may keep the pointer but
	// must not call the case's virtual methods.
	FAutomationTestFramework::Get().RegisterAutomationTest(this);
}

FAutomationTestBase::~FAutomationTestBase()
{
	FAutomationTestFramework::Get().UnregisterAutomationTest(this);
}

void FAutomationTestBase::AddError(const std::string& Text)
{
	Errors.push_back(Text);
}

void FAutomationTestBase::AddWarning(const std::string& Text)
{
	Warnings.push_back(Text);
}

void FAutomationTestBase::AddInfo(const std::string& Text)
{
	Infos.push_back(Text);
}

void FAutomationTestBase::AddExpectedError(
	const std::string& Pattern, EAutomationExpectedErrorFlags Compare, int32 Occurrences)
{
	for (FExpectedError& Existing : ExpectedErrors)
	{
		// Adding a listed pattern again changes its match type and count in place and keeps the
		// number of lines already seen.
		if (Existing.Pattern == Pattern)
		{
			Existing.Compare = Compare;
			Existing.Expected = Occurrences;
			return;
		}
	}
	ExpectedErrors.push_back(FExpectedError{Pattern, Compare, Occurrences < 0 ? 0 : Occurrences, 0});
}

bool FAutomationTestBase::HasAnyErrors() const
{
	return !Errors.empty();
}

// Expected patterns go too, so a case has to add them within each run, before the lines they cover
// are logged.
void FAutomationTestBase::ClearRunState()
{
	Errors.clear();
	Warnings.clear();
	Infos.clear();
	ExpectedErrors.clear();
}

// Counts the line for the first matching pattern, in the order added, so one line never counts
// twice. With an expected count of 1, a second match is still swallowed here and then fails the
// count in FinishExpectedErrors.
bool FAutomationTestBase::ConsumeExpectedLogLine(const std::string& Message)
{
	for (FExpectedError& Expected : ExpectedErrors)
	{
		bool bMatch = false;
		try
		{
			const std::regex Pattern(Expected.Pattern, std::regex::ECMAScript | std::regex::icase);
			// Exact needs the pattern to cover the whole line; otherwise it may match anywhere in
			// it. Both ignore case.
			bMatch = Expected.Compare == EAutomationExpectedErrorFlags::Exact ? std::regex_match(Message, Pattern)
																			  : std::regex_search(Message, Pattern);
		}
		catch (const std::regex_error&)
		{
			// A pattern that is not a valid expression matches as plain text.
			bMatch = Expected.Compare == EAutomationExpectedErrorFlags::Exact
				? Str::Equals(Message, Expected.Pattern)
				: Str::Contains(Message, Expected.Pattern);
		}
		if (bMatch)
		{
			++Expected.Seen;
			return true;
		}
	}
	return false;
}

void FAutomationTestBase::FinishExpectedErrors()
{
	for (const FExpectedError& Expected : ExpectedErrors)
	{
		// An expected count of 0 means at least once, so it passes with 1 or 5 seen and fails with
		// none. Other counts must be met exactly: 2 expected fails with 3 seen.
		const bool bMet = Expected.Expected == 0 ? Expected.Seen > 0 : Expected.Seen == Expected.Expected;
		if (!bMet)
		{
			AddError(Printf("Expected Error or Warning matching '%s' to occur %d times with %s match type, but it was "
							"found %d time(s).",
				Expected.Pattern, Expected.Expected,
				Expected.Compare == EAutomationExpectedErrorFlags::Exact ? "Exact" : "Contains", Expected.Seen));
		}
	}
}

bool FAutomationTestBase::TestTrue(std::string_view What, bool bValue)
{
	if (!bValue)
	{
		AddError(Printf("Expected '%s' to be true.", std::string(What)));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestFalse(std::string_view What, bool bValue)
{
	if (bValue)
	{
		AddError(Printf("Expected '%s' to be false.", std::string(What)));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(std::string_view What, int32 Actual, int32 Expected)
{
	if (Actual != Expected)
	{
		AddError(Printf("Expected '%s' to be %d, but it was %d.", std::string(What), Expected, Actual));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(std::string_view What, int64 Actual, int64 Expected)
{
	if (Actual != Expected)
	{
		AddError(Printf("Expected '%s' to be %lld, but it was %lld.", std::string(What), Expected, Actual));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(std::string_view What, uint64 Actual, uint64 Expected)
{
	if (Actual != Expected)
	{
		AddError(Printf("Expected '%s' to be %llu, but it was %llu.", std::string(What), Expected, Actual));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(std::string_view What, float Actual, float Expected, float Tolerance)
{
	return TestEqual(What, double(Actual), double(Expected), double(Tolerance));
}

bool FAutomationTestBase::TestEqual(std::string_view What, double Actual, double Expected, double Tolerance)
{
	// Written as a negated <= so that a NaN difference fails; a difference equal to the tolerance
	// passes.
	if (!(FMath::Abs(Actual - Expected) <= Tolerance))
	{
		AddError(Printf("Expected '%s' to be %f, but it was %f and outside tolerance %f.", std::string(What), Expected,
			Actual, Tolerance));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(
	std::string_view What, const FVector& Actual, const FVector& Expected, double Tolerance)
{
	if (!Expected.Equals(Actual, Tolerance))
	{
		AddError(Printf("Expected '%s' to be %s, but it was %s and outside tolerance %f.", std::string(What),
			Expected.ToString(), Actual.ToString(), Tolerance));
		return false;
	}
	return true;
}

namespace
{
std::string QuoteText(const char* Text)
{
	if (!Text)
	{
		return "nullptr";
	}
	const std::string Value(Text);
	return Printf("\"%.*s\"", int32(Value.size()), Value);
}
} // namespace

bool FAutomationTestBase::TestEqual(std::string_view What, const char* Actual, const char* Expected)
{
	// A null pointer equals only another null, so null against "" fails; the text comparison is
	// reached only with two real strings.
	const bool bEqual = (!Actual || !Expected) ? Actual == Expected : Str::Equals(Actual, Expected);
	if (!bEqual)
	{
		AddError(Printf(
			"Expected '%s' to be %s, but it was %s.", std::string(What), QuoteText(Expected), QuoteText(Actual)));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(std::string_view What, const std::string& Actual, const std::string& Expected)
{
	if (!Str::Equals(Actual, Expected))
	{
		AddError(Printf("Expected '%s' to be %s, but it was %s.", std::string(What), QuoteText(Expected.c_str()),
			QuoteText(Actual.c_str())));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestEqual(std::string_view What, const std::string& Actual, const char* Expected)
{
	// Goes through the pointer overload so that a null Expected becomes a failed check instead of
	// a std::string built from null.
	return TestEqual(What, Actual.c_str(), Expected);
}

bool FAutomationTestBase::TestEqual(std::string_view What, const char* Actual, const std::string& Expected)
{
	return TestEqual(What, Actual, Expected.c_str());
}

bool FAutomationTestBase::TestEqual(std::string_view What, const FName& Actual, const FName& Expected)
{
	if (Actual != Expected)
	{
		AddError(Printf(
			"Expected '%s' to be %s, but it was %s.", std::string(What), Expected.ToString(), Actual.ToString()));
		return false;
	}
	return true;
}

bool FAutomationTestBase::TestNotEqual(std::string_view What, const std::string& Actual, const std::string& Expected)
{
	// Uses the same comparison as TestEqual, so texts that differ only in ASCII case count as
	// equal and fail here.
	if (Str::Equals(Actual, Expected))
	{
		AddError(Printf("Expected '%s' to differ from %s, but it was %s.", std::string(What),
			QuoteText(Expected.c_str()), QuoteText(Actual.c_str())));
		return false;
	}
	return true;
}

// Cuts a path down to the part from its last "Source/": "/work/Source/Engine/A.cpp" becomes
// "Source/Engine/A.cpp". A path without that text is returned whole, and null gives an empty
// string.
std::string AutomationSourcePath(const char* File)
{
	const std::string Path = File ? File : "";
	const int32 At = Str::Find(Path, "Source/", ESearchCase::CaseSensitive, ESearchDir::FromEnd);
	return At == INDEX_NONE ? Path : Path.substr(size_t(At));
}
