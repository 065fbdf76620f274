/*
 * Checks how text typed or passed to the program is read: switches and values on the command line,
 * options in a travel URL, and console input. It also checks that secrets are masked before such
 * text is logged. The command line and the console manager are shared by the whole process, so
 * tests that change them restore them or rely on scoped registrations.
 */
#include "Core/CommandLine.h"
#include "Core/Console.h"
#include "Core/Log.h"
#include "Core/LogCapture.h"

#include <gtest/gtest.h>

TEST(CoreCommandLine, ParamIsAWholeSwitch)
{
	const std::string Line = "-server -VormekZone=2 -VormekOfflineWorldX -Log";
	EXPECT_TRUE(FParse::Param(Line, "server"));
	EXPECT_TRUE(FParse::Param(Line, "SERVER"));
	EXPECT_TRUE(FParse::Param(Line, "log"));
	// The line holds only a longer switch with this beginning, so a prefix is no match; nor is a
	// name followed by '=', as VormekZone is.
	EXPECT_FALSE(FParse::Param(Line, "VormekOfflineWorld"));
	EXPECT_FALSE(FParse::Param(Line, "VormekZone"));
	EXPECT_FALSE(FParse::Param("x-server", "server"));
}

TEST(CoreCommandLine, ValueRules)
{
	const std::string Line = "-VormekZone=7 -Name=\"two words\" -List=1,2,3 -Endpoints=1=a:1,2=b:2 -Bad=abc "
							 "-F=2.5 -Neg=-4 -XVormekApiUrl=nope -Flag=Yes -Off=off -Word=maybe";
	int32 Zone = 0;
	EXPECT_TRUE(FParse::Value(Line, "VormekZone=", Zone));
	EXPECT_EQ(Zone, 7);
	std::string Text;
	EXPECT_TRUE(FParse::Value(Line, "Name=", Text));
	EXPECT_EQ(Text, "two words");
	EXPECT_TRUE(FParse::Value(Line, "List=", Text));
	// By default a value ends at a comma; passing false as the last argument keeps the whole list.
	EXPECT_EQ(Text, "1");
	EXPECT_TRUE(FParse::Value(Line, "List=", Text, false));
	EXPECT_EQ(Text, "1,2,3");
	EXPECT_TRUE(FParse::Value(Line, "Endpoints=", Text, false));
	EXPECT_EQ(Text, "1=a:1,2=b:2");
	// The key must start right after the dash, so finding it inside "-XVormekApiUrl=" does not
	// count.
	EXPECT_FALSE(FParse::Value(Line, "VormekApiUrl=", Text));

	int32 Kept = 5;
	// A value that is no number fails like a missing key, and the caller's default of 5 survives.
	EXPECT_FALSE(FParse::Value(Line, "Bad=", Kept));
	EXPECT_EQ(Kept, 5);
	EXPECT_FALSE(FParse::Value(Line, "Missing=", Kept));
	EXPECT_TRUE(FParse::Value(Line, "Neg=", Kept));
	EXPECT_EQ(Kept, -4);
	float F = 0;
	EXPECT_TRUE(FParse::Value(Line, "F=", F));
	EXPECT_FLOAT_EQ(F, 2.5f);

	bool bFlag = false;
	EXPECT_TRUE(FParse::Bool(Line, "Flag=", bFlag));
	EXPECT_TRUE(bFlag);
	EXPECT_TRUE(FParse::Bool(Line, "Off=", bFlag));
	EXPECT_FALSE(bFlag);
	bFlag = true;
	// A word that is neither a yes nor a no fails and leaves the flag alone.
	EXPECT_FALSE(FParse::Bool(Line, "Word=", bFlag));
	EXPECT_TRUE(bFlag);
}

TEST(CoreCommandLine, ArgvQuotesValuesWithBlanks)
{
	const char* Args[] = {"Ulmarith", "-ExecCmds=Automation RunTests Vormek", "-server", "plain word"};
	FCommandLine::SetFromArgv(4, Args);
	// The program name is dropped. Quotes go after the '=', around the value alone, which lets
	// FParse::Value read it back whole.
	EXPECT_EQ(FCommandLine::Get(), "-ExecCmds=\"Automation RunTests Vormek\" -server \"plain word\"");
	std::string Commands;
	EXPECT_TRUE(FParse::Value(FCommandLine::Get(), "ExecCmds=", Commands, false));
	EXPECT_EQ(Commands, "Automation RunTests Vormek");
	// Later tests in this process would otherwise see these arguments.
	FCommandLine::Set("");
}

TEST(CoreCommandLine, UrlOptions)
{
	const std::string Url = "10.0.0.1:7777?JoinTicket=abc?EncryptionToken=abc?VormekPortal=3?Flag";
	EXPECT_EQ(FUrlOptions::ParseOption(Url, "jointicket"), "abc");
	EXPECT_EQ(FUrlOptions::ParseOption(Url, "VormekPortal"), "3");
	EXPECT_EQ(FUrlOptions::ParseOption(Url, "Missing"), "");
	EXPECT_TRUE(FUrlOptions::HasOption(Url, "Flag"));
	// What precedes the first '?' is the address, not an option.
	EXPECT_FALSE(FUrlOptions::HasOption(Url, "10.0.0.1:7777"));
	EXPECT_EQ(FUrlOptions::GetOptionsPart(Url).substr(0, 12), "?JoinTicket=");
	// Each value is masked, even the harmless portal number; a bare flag has nothing to mask.
	EXPECT_EQ(RedactUrlOptions(Url), "10.0.0.1:7777?JoinTicket=***?EncryptionToken=***?VormekPortal=***?Flag");
}

// A mistyped command is echoed in the log: what it carries of tickets, tokens and passwords is not.
TEST(CoreCommandLine, RedactedCommands)
{
	const std::pair<const char*, const char*> Cases[] = {
		{"opne 10.0.0.1:7777?JoinTicket=abc?VormekPortal=3", "opne 10.0.0.1:7777?JoinTicket=***?VormekPortal=***"},
		{"login -Password=hunter2 -User=ana", "login -Password=*** -User=ana"},
		{"Vormek.AccessToken  abc def", "Vormek.AccessToken  *** def"},
		{"set VORMEK_PERSISTENCE_TOKEN=xyz", "set VORMEK_PERSISTENCE_TOKEN=***"},
		{"stat fps", "stat fps"},
		{"", ""},
	};
	for (const auto& [Command, Logged] : Cases)
	{
		// Only what follows a telling name is masked: "-User=ana" stays readable, and after
		// "Vormek.AccessToken" just the next word is hidden.
		EXPECT_EQ(RedactCommand(Command), Logged) << Command;
	}

	TAutoConsoleVariable<int32> Secret("test.SessionToken", 0, "a secret");
	FScopedLogCapture Log;
	EXPECT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("test.SessionToken 424242"));
	for (const std::string& Line : Log.Messages())
	{
		EXPECT_EQ(Line.find("424242"), std::string::npos) << Line;
	}
	// The variable still receives the real number; masking affects the log alone.
	EXPECT_EQ(Secret.GetValueOnGameThread(), 424242);
}

TEST(CoreConsole, VariablesAndCommands)
{
	TAutoConsoleVariable<int32> Variable("test.Value", 3, "help text");
	IConsoleVariable* Found = IConsoleManager::Get().FindConsoleVariable("TEST.value");
	ASSERT_NE(Found, nullptr);
	EXPECT_EQ(Found->GetHelp(), "help text");
	EXPECT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("test.Value 9"));
	EXPECT_EQ(Variable.GetValueOnGameThread(), 9);
	// Text without digits sets an integer variable to 0 instead of keeping 9.
	Found->Set("abc");
	EXPECT_EQ(Variable.GetValueOnGameThread(), 0);

	std::vector<std::string> Seen;
	{
		// The command stays registered as long as this object lives, so the same input is refused
		// after the block.
		FAutoConsoleCommand Command("test.Cmd", "", [&](const std::vector<std::string>& Args) { Seen = Args; });
		EXPECT_TRUE(IConsoleManager::Get().ProcessUserConsoleInput("test.cmd next \"two words\""));
		EXPECT_EQ(Seen, (std::vector<std::string>{"next", "two words"}));
	}
	EXPECT_FALSE(IConsoleManager::Get().ProcessUserConsoleInput("test.cmd again"));
	EXPECT_FALSE(IConsoleManager::Get().ProcessUserConsoleInput(""));
}
