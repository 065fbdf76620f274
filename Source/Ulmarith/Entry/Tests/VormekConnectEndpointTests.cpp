/*
 * Runs ValidateServerEndpoint over a table of typed addresses and compares its verdict, its
 * normalized text and its error text. An accepted row must leave the error empty, and a refused
 * one must fill it.
 */
#include "Entry/VormekConnectWidget.h"

#include "Automation/AutomationTest.h"
#include "Core/Format.h"

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekConnectEndpointTest, "Vormek.Client.ConnectionEndpoint",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::ServerContext |
		EAutomationTestFlags::EngineFilter)

bool FVormekConnectEndpointTest::RunTest(const std::string&)
{
	struct FRow
	{
		const char* Input;
		bool bValid;
		const char* Normalized;
	};
	// The port is required and its bounds are tested from both sides: 1 and 65535 pass, 0 and
	// 65536 fail. The other refused rows cover a non-numeric port, an octet above 255, an
	// underscore in the host and a trailing path.
	const FRow Rows[] = {
		{"127.0.0.1:7777", true, "127.0.0.1:7777"},
		{"play.vormek.net:65535", true, "play.vormek.net:65535"},
		{"localhost:1", true, "localhost:1"},
		{"127.0.0.1", false, ""},
		{"127.0.0.1:0", false, ""},
		{"127.0.0.1:65536", false, ""},
		{"127.0.0.1:abc", false, ""},
		{"999.0.0.1:7777", false, ""},
		{"bad_host.net:7777", false, ""},
		{"play.vormek.net:7777/path", false, ""},
	};
	for (const FRow& Row : Rows)
	{
		std::string Endpoint;
		std::string Error;
		const bool bValid = VormekConnectWidget::ValidateServerEndpoint(Row.Input, Endpoint, Error);
		TestEqual(Printf("Validity for %s", Row.Input), bValid, Row.bValid);
		if (Row.bValid)
		{
			TestEqual(Printf("Normalized endpoint for %s", Row.Input), Endpoint, Row.Normalized);
			TestTrue(Printf("No validation error for %s", Row.Input), Error.empty());
		}
		else
		{
			TestFalse(Printf("Error provided for %s", Row.Input), Error.empty());
		}
	}
	return true;
}
