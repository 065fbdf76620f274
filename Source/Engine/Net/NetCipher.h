#pragma once

#include "Core/CoreTypes.h"

#include <array>
#include <string>
#include <vector>

// Authenticated encryption of a connection's datagrams with the pre-shared key and identifier
// that the encryption handshake produced. The connection key is derived from both (BLAKE2b keyed
// by the pre-shared key over a label and the identifier); each datagram is sealed with
// XChaCha20-Poly1305 under a fresh random nonce, so a forged, altered or truncated datagram is
// refused. Datagrams start with one byte that says whether they are sealed.
class FNetCipher
{
public:
	static constexpr uint8 PlainMarker = 0x00;
	static constexpr uint8 SealedMarker = 0x01;
	// Marker, nonce and tag.
	static constexpr size_t Overhead = 1 + 24 + 16;
	static constexpr size_t MinKeyBytes = 16;

	// False (and no key set) when the key is shorter than MinKeyBytes.
	bool SetKey(const std::vector<uint8>& PreSharedKey, const std::string& Identifier);
	bool HasKey() const { return bHasKey; }
	void Clear();

	// Marker + payload when no key is set, else marker + nonce + ciphertext and tag.
	std::vector<uint8> Seal(const std::vector<uint8>& Payload) const;
	// The same datagram, made from the payload in its own buffer (no new one when its capacity
	// has room for Overhead more bytes).
	void SealInPlace(std::vector<uint8>& Payload) const;
	// False for a damaged datagram, for a sealed one without a key, or (once a key is set and
	// bRequireSealed) for a plain one; OutPayload is then left empty. The payload is written into
	// OutPayload's own buffer, so a caller that keeps it opens datagrams without allocating.
	bool Open(const uint8* Datagram, size_t Size, std::vector<uint8>& OutPayload, bool bRequireSealed) const;
	static bool IsSealed(const uint8* Datagram, size_t Size) { return Size > 0 && Datagram[0] == SealedMarker; }

private:
	std::array<uint8, 32> Key{};
	bool bHasKey = false;
};
