#pragma once

#include "Core/CoreTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class IConsoleObject
{
public:
	virtual ~IConsoleObject() = default;
	const std::string& GetName() const { return Name; }
	const std::string& GetHelp() const { return Help; }

protected:
	IConsoleObject(std::string_view InName, std::string_view InHelp) : Name(InName), Help(InHelp) {}

private:
	std::string Name;
	std::string Help;
};

// A console variable holds an int32 or a float; setting it from text converts with C rules
// ("abc" sets 0, as the engine does).
class IConsoleVariable : public IConsoleObject
{
public:
	enum class EType : uint8
	{
		Int,
		Float
	};

	IConsoleVariable(std::string_view InName, std::string_view InHelp, int32 Default);
	IConsoleVariable(std::string_view InName, std::string_view InHelp, float Default);

	EType GetType() const { return Type; }
	int32 GetInt() const;
	float GetFloat() const;
	bool GetBool() const { return GetInt() != 0; }
	std::string GetString() const;
	void Set(std::string_view Text);
	void Set(int32 Value);
	void Set(float Value);

private:
	EType Type;
	int32 IntValue = 0;
	float FloatValue = 0.0f;
};

using FConsoleCommandWithArgsDelegate = std::function<void(const std::vector<std::string>& Args)>;

class IConsoleCommand : public IConsoleObject
{
public:
	IConsoleCommand(std::string_view InName, std::string_view InHelp, FConsoleCommandWithArgsDelegate InDelegate)
		: IConsoleObject(InName, InHelp)
		, Delegate(std::move(InDelegate))
	{
	}
	void Execute(const std::vector<std::string>& Args) const
	{
		if (Delegate)
		{
			Delegate(Args);
		}
	}

private:
	FConsoleCommandWithArgsDelegate Delegate;
};

class IConsoleManager
{
public:
	static IConsoleManager& Get();

	// Names are unique without regard to case; registering a taken name returns null.
	IConsoleVariable* RegisterConsoleVariable(std::string_view Name, int32 Default, std::string_view Help);
	IConsoleVariable* RegisterConsoleVariable(std::string_view Name, float Default, std::string_view Help);
	IConsoleCommand* RegisterConsoleCommand(
		std::string_view Name, std::string_view Help, FConsoleCommandWithArgsDelegate Delegate);
	void UnregisterConsoleObject(IConsoleObject* Object);

	IConsoleObject* FindConsoleObject(std::string_view Name) const;
	IConsoleVariable* FindConsoleVariable(std::string_view Name) const;
	std::vector<IConsoleObject*> GetObjectsWithPrefix(std::string_view Prefix) const;

	// Runs one line typed on the console: "name" shows a variable, "name value" sets it, a command
	// runs with the words after its name (quoted words keep their blanks). False when the first
	// word names nothing.
	bool ProcessUserConsoleInput(std::string_view Input);
	// A command that could not do what it was asked (a screenshot that saved nothing) says so
	// while it runs; WasLastCommandFailed tells the caller of the line it ran last.
	void ReportCommandFailure() { bLastCommandFailed = true; }
	bool WasLastCommandFailed() const { return bLastCommandFailed; }

private:
	IConsoleManager() = default;
	std::vector<std::unique_ptr<IConsoleObject>> Objects;
	bool bLastCommandFailed = false;
};

// A variable that lives as long as this static object.
template <typename T>
class TAutoConsoleVariable
{
public:
	TAutoConsoleVariable(std::string_view Name, T Default, std::string_view Help)
		: Variable(IConsoleManager::Get().RegisterConsoleVariable(Name, Default, Help))
	{
	}
	~TAutoConsoleVariable() { IConsoleManager::Get().UnregisterConsoleObject(Variable); }
	TAutoConsoleVariable(const TAutoConsoleVariable&) = delete;
	TAutoConsoleVariable& operator=(const TAutoConsoleVariable&) = delete;

	T GetValueOnGameThread() const
	{
		if constexpr (std::is_same_v<T, float>)
		{
			return Variable ? Variable->GetFloat() : 0.0f;
		}
		else
		{
			return Variable ? Variable->GetInt() : 0;
		}
	}
	IConsoleVariable* AsVariable() const { return Variable; }
	IConsoleVariable* operator->() const { return Variable; }

private:
	IConsoleVariable* Variable;
};

class FAutoConsoleCommand
{
public:
	FAutoConsoleCommand(std::string_view Name, std::string_view Help, FConsoleCommandWithArgsDelegate Delegate)
		: Command(IConsoleManager::Get().RegisterConsoleCommand(Name, Help, std::move(Delegate)))
	{
	}
	~FAutoConsoleCommand() { IConsoleManager::Get().UnregisterConsoleObject(Command); }
	FAutoConsoleCommand(const FAutoConsoleCommand&) = delete;
	FAutoConsoleCommand& operator=(const FAutoConsoleCommand&) = delete;

	IConsoleCommand* AsCommand() const { return Command; }

private:
	IConsoleCommand* Command;
};
