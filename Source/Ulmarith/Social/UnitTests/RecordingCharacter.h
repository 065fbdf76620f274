#pragma once

// A player character of the server world in tests that records what its owning client would be
// told: notices, chat lines and letters.

#include "Character/VormekCharacter.h"

#include <string>
#include <vector>

class ARecordingCharacter : public AVormekCharacter
{
	DECLARE_CLASS(ARecordingCharacter, AVormekCharacter)

public:
	void ClientShowMessage_Implementation(const std::string& Text) override { Notices.push_back(Text); }
	void ClientChat_Implementation(uint8 Channel, AVormekCharacter* From, const std::string& Speaker,
		const std::string& Text, bool bSentByMe) override
	{
		Chat.push_back({Channel, From, Speaker, Text, bSentByMe});
	}
	void ClientReceiveMail_Implementation(
		const std::string& FromName, const std::string& Subject, const std::string& Body) override
	{
		Mail.push_back(FromName + "|" + Subject + "|" + Body);
	}

	struct FLine
	{
		uint8 Channel;
		AVormekCharacter* From;
		std::string Speaker;
		std::string Text;
		bool bSentByMe;
	};
	std::vector<std::string> Notices;
	std::vector<FLine> Chat;
	std::vector<std::string> Mail;
};
