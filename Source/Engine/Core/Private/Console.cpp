/*
 * Keeps a registry of named console variables and commands and applies typed lines to them.
 * IConsoleManager owns the objects and hands out plain pointers to them. ProcessUserConsoleInput
 * splits a line with FParse::Token, finds the object by the first word, then runs the command or
 * shows, explains or sets the variable. A variable holds its value both as int and as float, and
 * its Type says which one is authoritative.
 */
#include "Core/Console.h"

#include "Core/CommandLine.h"
#include "Core/Log.h"
#include "Core/Str.h"

#include <algorithm>

IConsoleVariable::IConsoleVariable(std::string_view InName, std::string_view InHelp, int32 Default)
	: IConsoleObject(InName, InHelp)
	, Type(EType::Int)
	, IntValue(Default)
	, FloatValue(float(Default))
{
}

IConsoleVariable::IConsoleVariable(std::string_view InName, std::string_view InHelp, float Default)
	: IConsoleObject(InName, InHelp)
	, Type(EType::Float)
	, IntValue(int32(Default))
	, FloatValue(Default)
{
}

int32 IConsoleVariable::GetInt() const
{
	// The cast cuts towards zero: 2.7 reads as 2 and -2.7 as -2.
	return Type == EType::Int ? IntValue : int32(FloatValue);
}

float IConsoleVariable::GetFloat() const
{
	return Type == EType::Float ? FloatValue : float(IntValue);
}

std::string IConsoleVariable::GetString() const
{
	return Type == EType::Int ? Printf("%d", IntValue) : Str::SanitizeFloat(FloatValue, 0);
}

// Reads the text according to Type and hands the number to a numeric overload, which updates both
// stored forms. An integer variable given "2.9" becomes 2.
void IConsoleVariable::Set(std::string_view Text)
{
	const std::string Trimmed = Str::Trim(Text);
	if (Type == EType::Int)
	{
		// A float text sets its truncated value, as the engine's integer variables do.
		Set(Str::IsNumeric(Trimmed) && Trimmed.find('.') != std::string::npos ? int32(Str::Atod(Trimmed))
																			  : Str::Atoi(Trimmed));
	}
	else
	{
		Set(float(Str::Atod(Trimmed)));
	}
}

void IConsoleVariable::Set(int32 Value)
{
	IntValue = Value;
	FloatValue = float(Value);
}

void IConsoleVariable::Set(float Value)
{
	FloatValue = Value;
	IntValue = int32(Value);
}

IConsoleManager& IConsoleManager::Get()
{
	static IConsoleManager Instance;
	return Instance;
}

// Variables and commands share one set of names. A second registration returns null and leaves the
// first object in place, so callers must check the result.
IConsoleVariable* IConsoleManager::RegisterConsoleVariable(std::string_view Name, int32 Default, std::string_view Help)
{
	if (FindConsoleObject(Name))
	{
		UE_LOG(LogCore, Warning, "Console object %s is already registered", std::string(Name));
		return nullptr;
	}
	auto Variable = std::make_unique<IConsoleVariable>(Name, Help, Default);
	// Taken before the move, which leaves Variable empty. The pointer stays good when Objects
	// grows, because only the unique_ptrs move.
	IConsoleVariable* Result = Variable.get();
	Objects.push_back(std::move(Variable));
	return Result;
}

IConsoleVariable* IConsoleManager::RegisterConsoleVariable(std::string_view Name, float Default, std::string_view Help)
{
	if (FindConsoleObject(Name))
	{
		UE_LOG(LogCore, Warning, "Console object %s is already registered", std::string(Name));
		return nullptr;
	}
	auto Variable = std::make_unique<IConsoleVariable>(Name, Help, Default);
	IConsoleVariable* Result = Variable.get();
	Objects.push_back(std::move(Variable));
	return Result;
}

IConsoleCommand* IConsoleManager::RegisterConsoleCommand(
	std::string_view Name, std::string_view Help, FConsoleCommandWithArgsDelegate Delegate)
{
	if (FindConsoleObject(Name))
	{
		UE_LOG(LogCore, Warning, "Console object %s is already registered", std::string(Name));
		return nullptr;
	}
	auto Command = std::make_unique<IConsoleCommand>(Name, Help, std::move(Delegate));
	IConsoleCommand* Result = Command.get();
	Objects.push_back(std::move(Command));
	return Result;
}

void IConsoleManager::UnregisterConsoleObject(IConsoleObject* Object)
{
	if (!Object)
	{
		return;
	}
	// Erasing the entry destroys the object, so pointers handed out earlier must not be used
	// afterwards. An object that is not in the list is left alone.
	std::erase_if(Objects, [Object](const std::unique_ptr<IConsoleObject>& Entry) { return Entry.get() == Object; });
}

IConsoleObject* IConsoleManager::FindConsoleObject(std::string_view Name) const
{
	for (const std::unique_ptr<IConsoleObject>& Object : Objects)
	{
		if (Str::Equals(Object->GetName(), Name))
		{
			return Object.get();
		}
	}
	return nullptr;
}

IConsoleVariable* IConsoleManager::FindConsoleVariable(std::string_view Name) const
{
	// The cast gives null both for an unknown name and for the name of a command.
	return dynamic_cast<IConsoleVariable*>(FindConsoleObject(Name));
}

std::vector<IConsoleObject*> IConsoleManager::GetObjectsWithPrefix(std::string_view Prefix) const
{
	std::vector<IConsoleObject*> Result;
	for (const std::unique_ptr<IConsoleObject>& Object : Objects)
	{
		if (Str::StartsWith(Object->GetName(), Prefix))
		{
			Result.push_back(Object.get());
		}
	}
	return Result;
}

// Returns whether the line named a registered object, not whether a command succeeded.
bool IConsoleManager::ProcessUserConsoleInput(std::string_view Input)
{
	// Cleared first so that a failure from an earlier line is not taken for one of this line.
	bLastCommandFailed = false;
	std::string_view Stream = Input;
	std::string Name;
	if (!FParse::Token(Stream, Name))
	{
		return false;
	}
	IConsoleObject* Object = FindConsoleObject(Name);
	if (!Object)
	{
		return false;
	}
	std::vector<std::string> Args;
	std::string Word;
	while (FParse::Token(Stream, Word))
	{
		Args.push_back(Word);
	}
	if (IConsoleCommand* Command = dynamic_cast<IConsoleCommand*>(Object))
	{
		Command->Execute(Args);
		return true;
	}
	// With commands ruled out, only variables are left among what the manager registers. A third
	// kind of object would need its own test before this cast.
	IConsoleVariable* Variable = static_cast<IConsoleVariable*>(Object);
	// The value of a variable that holds a secret is never echoed.
	const auto Shown = [Variable]
	{
		return IsSecretName(Variable->GetName()) ? std::string("***") : QuoteForLog(Variable->GetString());
	};
	// "Name" prints the value, "Name ?" prints the help, and "Name 5" sets it; words after the new
	// value are ignored.
	if (Args.empty())
	{
		UE_LOG(LogCore, Display, "%s = \"%s\"", Variable->GetName(), Shown());
	}
	else if (Args.size() == 1 && Args[0] == "?")
	{
		UE_LOG(LogCore, Display, "%s: %s", Variable->GetName(), Variable->GetHelp());
	}
	else
	{
		Variable->Set(Args[0]);
		UE_LOG(LogCore, Display, "%s = \"%s\"", Variable->GetName(), Shown());
	}
	return true;
}
