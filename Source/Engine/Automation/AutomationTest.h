#pragma once

#include "Core/CoreTypes.h"
#include "Core/Format.h"
#include "Core/Math.h"
#include "Core/Name.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace EAutomationTestFlags
{
enum Type : uint32
{
	EditorContext = 0x00000001,
	ClientContext = 0x00000002,
	ServerContext = 0x00000004,
	CommandletContext = 0x00000008,
	ApplicationContextMask = EditorContext | ClientContext | ServerContext | CommandletContext,
	SmokeFilter = 0x01000000,
	EngineFilter = 0x02000000,
	ProductFilter = 0x04000000,
	PerfFilter = 0x08000000,
	StressFilter = 0x10000000,
	NegativeFilter = 0x20000000,
	FilterMask = SmokeFilter | EngineFilter | ProductFilter | PerfFilter | StressFilter | NegativeFilter
};
}

enum class EAutomationExpectedErrorFlags : uint8
{
	// The log line contains a match of the pattern.
	Contains,
	// The whole log line matches the pattern.
	Exact
};

// A step that a case queues to run over several engine frames: Update runs once per frame
// until it returns true.
class IAutomationLatentCommand
{
public:
	virtual ~IAutomationLatentCommand() = default;
	virtual bool Update() = 0;

protected:
	// Seconds since this command first ran (real time).
	double GetCurrentRunTime() const;

private:
	friend class FAutomationTestFramework;
	mutable double StartTime = -1.0;
};

class FAutomationTestBase
{
public:
	// Registers the case with the framework under InName; the destructor unregisters it.
	FAutomationTestBase(std::string_view InName, bool bInComplexTask);
	virtual ~FAutomationTestBase();
	FAutomationTestBase(const FAutomationTestBase&) = delete;
	FAutomationTestBase& operator=(const FAutomationTestBase&) = delete;

	virtual uint32 GetTestFlags() const = 0;
	virtual std::string GetBeautifiedTestName() const = 0;
	virtual uint32 GetRequiredDeviceNum() const = 0;
	virtual std::string GetTestSourceFileName() const = 0;
	virtual int32 GetTestSourceFileLine() const = 0;
	virtual void GetTests(
		std::vector<std::string>& OutBeautifiedNames, std::vector<std::string>& OutTestCommands) const = 0;
	virtual bool RunTest(const std::string& Parameters) = 0;
	virtual bool IsStressTest() const { return false; }

	const std::string& GetTestName() const { return TestName; }
	bool IsComplexTask() const { return bComplexTask; }

	// Records an error of the running case: the case fails.
	void AddError(const std::string& Text);
	void AddWarning(const std::string& Text);
	// Records an information line of the case (never a failure).
	void AddInfo(const std::string& Text);
	// A free-form line of the case's log, as AddInfo.
	void AddLogItem(const std::string& Text) { AddInfo(Text); }
	// Declares that a log line of error or warning verbosity matching Pattern (a regular
	// expression) is expected Occurrences times (0: at least once). Matching lines are not errors;
	// a different count fails the case.
	void AddExpectedError(const std::string& Pattern,
		EAutomationExpectedErrorFlags Compare = EAutomationExpectedErrorFlags::Contains, int32 Occurrences = 1);

	bool HasAnyErrors() const;
	// For the framework's log capture: true when the log line was declared expected (and counts it).
	bool ConsumeExpectedLogLine(const std::string& Message);
	const std::vector<std::string>& GetErrors() const { return Errors; }
	const std::vector<std::string>& GetWarnings() const { return Warnings; }
	const std::vector<std::string>& GetInfos() const { return Infos; }

	bool TestTrue(std::string_view What, bool bValue);
	bool TestFalse(std::string_view What, bool bValue);

	bool TestEqual(std::string_view What, int32 Actual, int32 Expected);
	bool TestEqual(std::string_view What, int64 Actual, int64 Expected);
	bool TestEqual(std::string_view What, uint64 Actual, uint64 Expected);
	bool TestEqual(std::string_view What, float Actual, float Expected, float Tolerance = KINDA_SMALL_NUMBER);
	bool TestEqual(std::string_view What, double Actual, double Expected, double Tolerance = KINDA_SMALL_NUMBER);
	bool TestEqual(
		std::string_view What, const FVector& Actual, const FVector& Expected, double Tolerance = KINDA_SMALL_NUMBER);
	// Texts: equal when they differ at most in the case of A-Z. A null text equals only a null text.
	bool TestEqual(std::string_view What, const std::string& Actual, const std::string& Expected);
	bool TestEqual(std::string_view What, const char* Actual, const char* Expected);
	bool TestEqual(std::string_view What, const std::string& Actual, const char* Expected);
	bool TestEqual(std::string_view What, const char* Actual, const std::string& Expected);
	bool TestEqual(std::string_view What, const FName& Actual, const FName& Expected);
	bool TestNotEqual(std::string_view What, const std::string& Actual, const std::string& Expected);

	// Any other value of one type (a byte, an enumeration value, a 2D vector, a pointer, an
	// array): exact equality, reported without the values. The typed overloads above win where
	// they match exactly, as in the engine.
	template <typename ValueType>
	bool TestEqual(std::string_view What, const ValueType& Actual, const ValueType& Expected)
	{
		if (Actual == Expected)
		{
			return true;
		}
		AddError(Printf("%s: The two values are not equal.", std::string(What)));
		return false;
	}

	template <typename ValueType>
	bool TestNotEqual(std::string_view What, const ValueType& Actual, const ValueType& Expected)
	{
		if (!(Actual == Expected))
		{
			return true;
		}
		AddError(Printf("%s: The two values are equal.", std::string(What)));
		return false;
	}

	template <typename PointerType>
	bool TestNotNull(std::string_view What, const PointerType& Pointer)
	{
		if (Pointer != nullptr)
		{
			return true;
		}
		AddError(Printf("Expected '%s' to be not null.", std::string(What)));
		return false;
	}
	template <typename PointerType>
	bool TestNull(std::string_view What, const PointerType& Pointer)
	{
		if (Pointer == nullptr)
		{
			return true;
		}
		AddError(Printf("Expected '%s' to be null.", std::string(What)));
		return false;
	}
	template <typename PointerType>
	bool TestValid(std::string_view What, const PointerType& Pointer)
	{
		return TestNotNull(What, Pointer);
	}

private:
	friend class FAutomationTestFramework;
	struct FExpectedError
	{
		std::string Pattern;
		EAutomationExpectedErrorFlags Compare;
		int32 Expected;
		int32 Seen = 0;
	};
	void ClearRunState();
	void FinishExpectedErrors();

	std::string TestName;
	bool bComplexTask;
	std::vector<std::string> Errors;
	std::vector<std::string> Warnings;
	std::vector<std::string> Infos;
	std::vector<FExpectedError> ExpectedErrors;
};

// Where a case is declared: the path relative to the project root, for listings.
std::string AutomationSourcePath(const char* File);

// A simple case: one run, no parameter, listed once under PrettyName. The body follows:
//   IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekAccuracyBagTest, "Vormek.Combat.AccuracyBags", Flags)
//   bool FVormekAccuracyBagTest::RunTest(const std::string& Parameters) { ... }
#define IMPLEMENT_SIMPLE_AUTOMATION_TEST(TClass, PrettyName, TFlags)                                                   \
	class TClass : public FAutomationTestBase                                                                          \
	{                                                                                                                  \
	public:                                                                                                            \
		explicit TClass(std::string_view InName) : FAutomationTestBase(InName, false) {}                               \
		uint32 GetTestFlags() const override { return uint32(TFlags); }                                                \
		std::string GetBeautifiedTestName() const override { return PrettyName; }                                      \
		uint32 GetRequiredDeviceNum() const override { return 1; }                                                     \
		std::string GetTestSourceFileName() const override { return AutomationSourcePath(__FILE__); }                  \
		int32 GetTestSourceFileLine() const override { return __LINE__; }                                              \
		void GetTests(                                                                                                 \
			std::vector<std::string>& OutBeautifiedNames, std::vector<std::string>& OutTestCommands) const override    \
		{                                                                                                              \
			OutBeautifiedNames.push_back(GetBeautifiedTestName());                                                     \
			OutTestCommands.push_back(std::string());                                                                  \
		}                                                                                                              \
		bool RunTest(const std::string& Parameters) override;                                                          \
	};                                                                                                                 \
	namespace                                                                                                          \
	{                                                                                                                  \
	TClass TClass##AutomationTestInstance(#TClass);                                                                    \
	}

// A complex case: its own GetTests builds the list of (name, parameter) pairs; the framework
// runs RunTest once per pair. Define GetTests and RunTest after the macro.
#define IMPLEMENT_COMPLEX_AUTOMATION_TEST(TClass, PrettyName, TFlags)                                                  \
	class TClass : public FAutomationTestBase                                                                          \
	{                                                                                                                  \
	public:                                                                                                            \
		explicit TClass(std::string_view InName) : FAutomationTestBase(InName, true) {}                                \
		uint32 GetTestFlags() const override { return uint32(TFlags); }                                                \
		std::string GetBeautifiedTestName() const override { return PrettyName; }                                      \
		uint32 GetRequiredDeviceNum() const override { return 1; }                                                     \
		std::string GetTestSourceFileName() const override { return AutomationSourcePath(__FILE__); }                  \
		int32 GetTestSourceFileLine() const override { return __LINE__; }                                              \
		bool IsStressTest() const override { return true; }                                                            \
		void GetTests(                                                                                                 \
			std::vector<std::string>& OutBeautifiedNames, std::vector<std::string>& OutTestCommands) const override;   \
		bool RunTest(const std::string& Parameters) override;                                                          \
	};                                                                                                                 \
	namespace                                                                                                          \
	{                                                                                                                  \
	TClass TClass##AutomationTestInstance(#TClass);                                                                    \
	}

// Queues a latent command on the running case; the framework updates it once per frame after
// RunTest returns, in queue order.
#define ADD_LATENT_AUTOMATION_COMMAND(ClassDeclaration)                                                                \
	FAutomationTestFramework::Get().EnqueueLatentCommand(                                                              \
		std::shared_ptr<IAutomationLatentCommand>(new ClassDeclaration))

#define DEFINE_LATENT_AUTOMATION_COMMAND(CommandName)                                                                  \
	class CommandName : public IAutomationLatentCommand                                                                \
	{                                                                                                                  \
	public:                                                                                                            \
		bool Update() override;                                                                                        \
	}

#define DEFINE_LATENT_AUTOMATION_COMMAND_ONE_PARAMETER(CommandName, ParamType, ParamName)                              \
	class CommandName : public IAutomationLatentCommand                                                                \
	{                                                                                                                  \
	public:                                                                                                            \
		explicit CommandName(ParamType InParam) : ParamName(std::move(InParam)) {}                                     \
		bool Update() override;                                                                                        \
                                                                                                                       \
	private:                                                                                                           \
		ParamType ParamName;                                                                                           \
	}
