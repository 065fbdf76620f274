#include "Entry/VormekConnectWidget.h"

#include <gtest/gtest.h>

TEST(ConnectEndpoint, ReasonsAndNormalisation)
{
	const char* const HostPort = "Enter a host and port, for example 127.0.0.1:7777.";
	const char* const TooLong = "The server host name is too long.";
	const char* const Characters = "The server host may contain only letters, numbers, dots, and hyphens.";
	const char* const Label = "Enter a valid DNS host name or IPv4 address.";
	const char* const IPv4 = "Enter a valid IPv4 address.";
	const char* const Port = "The server port must be a number from 1 to 65535.";
	const std::string Label63 = std::string(63, 'a');
	struct FCase
	{
		std::string Input;
		std::string Expected;
		const char* Error;
	};
	const FCase Cases[] = {
		{"  localhost:007777 \t", "localhost:7777", nullptr},
		{Label63 + "." + Label63 + ".com:1", Label63 + "." + Label63 + ".com:1", nullptr},
		{"a-b.c:1", "a-b.c:1", nullptr},
		{":7777", "", HostPort},
		{"host:", "", HostPort},
		{"host:77:77", "", HostPort},
		{std::string(254, 'a') + ":1", "", TooLong},
		{"h\xC3\xA9st:1", "", Characters},
		{"host name:1", "", Characters},
		{std::string(64, 'a') + ".com:1", "", Label},
		{"a..b:1", "", Label},
		{"host.:1", "", Label},
		{"-host:1", "", Label},
		{"host-.com:1", "", Label},
		{"1.2.3:1", "", Label},
		{"1.2.3.4.5:1", "", Label},
		{"1.2.3.0256:1", "", IPv4},
		{"1.2.3.4:99999999999", "", Port},
		{"1.2.3.4:-1", "", Port},
		{"1.2.3.4:0000", "", Port},
	};
	for (const FCase& Case : Cases)
	{
		std::string Endpoint = "kept";
		std::string Error = "old";
		const bool bValid = VormekConnectWidget::ValidateServerEndpoint(Case.Input, Endpoint, Error);
		EXPECT_EQ(bValid, Case.Error == nullptr) << Case.Input;
		EXPECT_EQ(Endpoint, Case.Error ? "kept" : Case.Expected) << Case.Input;
		EXPECT_EQ(Error, Case.Error ? Case.Error : "") << Case.Input;
	}
}
