// libFuzzer entry for what a peer's datagrams reach first: the datagram framing, the reliable
// channel's packet reader and the wire archive. Any input must be refused or accepted without a
// crash, a sanitizer report or unbounded memory.
#include "Net/NetCipher.h"
#include "Net/NetReliableChannel.h"
#include "Net/NetSerialization.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
	FNetCipher Cipher;
	std::vector<uint8> Payload;
	if (Cipher.Open(Data, Size, Payload, false))
	{
		FNetReliableChannel Channel;
		std::vector<std::vector<uint8>> Messages;
		std::string Error;
		// Twice, so that duplicates and reassembly across packets run too.
		Channel.ReceivePayload(Payload.data(), Payload.size(), Messages, Error);
		Channel.ReceivePayload(Payload.data(), Payload.size(), Messages, Error);
	}

	// The archive's readers, driven by the input itself.
	FNetReader Reader(Data, Size);
	while (!Reader.AtEnd())
	{
		switch (Reader.ReadUInt8() % 6)
		{
			case 0:
				Reader.ReadString(1024);
				break;
			case 1:
				Reader.ReadCount(64, 4);
				break;
			case 2:
				Reader.ReadVarUInt();
				break;
			case 3:
				Reader.ReadVector();
				break;
			case 4:
				Reader.ReadBool();
				break;
			default:
				Reader.ReadName();
				break;
		}
	}
	return 0;
}
