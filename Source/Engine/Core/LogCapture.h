#pragma once

#include "Core/Log.h"

#include <string>
#include <utility>
#include <vector>

// Collects the log lines written while it lives, those at AtMost verbosity or more severe (for
// tests and tools that check what was logged).
class FScopedLogCapture : public FOutputDevice
{
public:
	explicit FScopedLogCapture(ELogVerbosity InAtMost = ELogVerbosity::All) : AtMost(InAtMost)
	{
		GLog->AddOutputDevice(this);
	}
	~FScopedLogCapture() override { GLog->RemoveOutputDevice(this); }
	FScopedLogCapture(const FScopedLogCapture&) = delete;
	FScopedLogCapture& operator=(const FScopedLogCapture&) = delete;

	void Serialize(const std::string& Message, ELogVerbosity Verbosity, const std::string&) override
	{
		if (Verbosity <= AtMost)
		{
			Lines.emplace_back(Verbosity, Message);
		}
	}

	// The messages alone, in order.
	std::vector<std::string> Messages() const
	{
		std::vector<std::string> Result;
		for (const auto& Line : Lines)
		{
			Result.push_back(Line.second);
		}
		return Result;
	}

	std::vector<std::pair<ELogVerbosity, std::string>> Lines;

private:
	ELogVerbosity AtMost;
};
