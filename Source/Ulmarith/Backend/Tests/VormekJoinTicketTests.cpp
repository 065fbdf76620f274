/*
 * Checks which strings IsValidJoinTicket accepts: a 43-character sample passes, while an empty, a
 * short and a tampered one are refused.
 */
#include "Backend/VormekJoinTicket.h"

#include "Automation/AutomationTest.h"

IMPLEMENT_SIMPLE_AUTOMATION_TEST(FVormekJoinTicketFormatTest, "Vormek.Server.JoinTicketFormat",
	EAutomationTestFlags::EditorContext | EAutomationTestFlags::ClientContext | EAutomationTestFlags::ServerContext |
		EAutomationTestFlags::EngineFilter)

bool FVormekJoinTicketFormatTest::RunTest(const std::string&)
{
	const std::string Sample = "Qw7rTb3NcY8sHa2VkEu9DpLg5ZjRx4MfWn6CyBt1Aq0";
	TestTrue("43 url-safe characters are accepted", IsValidJoinTicket(Sample));
	TestFalse("empty ticket is rejected", IsValidJoinTicket(""));
	TestFalse("short ticket is rejected", IsValidJoinTicket("abc"));
	// The characters ? and = separate options in a URL, so a ticket must not contain them.
	TestFalse("option injection is rejected", IsValidJoinTicket(Sample.substr(0, 38) + "?x="));
	return true;
}
