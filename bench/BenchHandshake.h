// The hello of a bench client and, for a sealed one, its half of the key handshake: the hello
// proves that the client holds the bench's key, and the server's acknowledgement carries the nonce
// that makes the connection's own key.
#pragma once

#include "Net/NetArchive.h"
#include "Net/NetCipher.h"
#include "Net/NetDriver.h"

#include <string>
#include <vector>

struct FBenchHandshake
{
	static constexpr const char* Identifier = "bench";
	static std::vector<uint8> Key() { return std::vector<uint8>(32, 9); }

	FNetCipher::FHandshakeNonce Nonce = FNetCipher::MakeHandshakeNonce();

	std::vector<uint8> MakeHello(bool bSealed) const
	{
		const std::string Options = bSealed ? "?EncryptionToken=bench" : "";
		FNetWriter Hello;
		Hello.WriteUInt8(NetMessage::Hello);
		Hello.WriteUInt16(NetMessage::ProtocolVersion);
		Hello.WriteString(Options);
		if (bSealed)
		{
			FNetCipher::FProof Proof{};
			FNetCipher::MakeProof(Key(), Identifier, Nonce, Options, Proof);
			Hello.WriteBytes(Nonce.data(), Nonce.size());
			Hello.WriteBytes(Proof.data(), Proof.size());
		}
		return Hello.GetBytes();
	}

	// Keys the cipher from the server's acknowledgement; false for any other message.
	bool KeyFromAcknowledgement(const std::vector<uint8>& Message, FNetCipher& Cipher) const
	{
		if (Message.size() != 1 + FNetCipher::HandshakeNonceBytes || Message[0] != NetMessage::EncryptionAck)
		{
			return false;
		}
		std::vector<uint8> Salt(Nonce.begin(), Nonce.end());
		Salt.insert(Salt.end(), Message.begin() + 1, Message.end());
		return Cipher.SetKey(Key(), Identifier, Salt);
	}
};
