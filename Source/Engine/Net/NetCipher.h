#pragma once

#include "Core/CoreTypes.h"

#include <array>
#include <string>
#include <vector>

// Authenticated encryption of a connection's datagrams with the pre-shared key and identifier
// that the encryption handshake produced. The connection key is derived from both and from the
// connection's own salt (BLAKE2b keyed by the pre-shared key over a label, the identifier and the
// salt: the handshake's nonces of both sides), so that datagrams of one connection mean nothing on
// another with the same key; each datagram is sealed with XChaCha20-Poly1305 under a fresh random
// nonce, so a forged, altered or truncated datagram is refused. Datagrams start with one byte that
// says whether they are sealed.
class FNetCipher
{
public:
	static constexpr uint8 PlainMarker = 0x00;
	static constexpr uint8 SealedMarker = 0x01;
	// Marker, nonce and tag.
	static constexpr size_t Overhead = 1 + 24 + 16;
	static constexpr size_t MinKeyBytes = 16;
	// The handshake's nonce of each side, and the client's proof that it holds the key.
	static constexpr size_t HandshakeNonceBytes = 24;
	static constexpr size_t ProofBytes = 32;
	using FHandshakeNonce = std::array<uint8, HandshakeNonceBytes>;
	using FProof = std::array<uint8, ProofBytes>;

	// False (and no key set) when the key is shorter than MinKeyBytes.
	bool SetKey(const std::vector<uint8>& PreSharedKey, const std::string& Identifier,
		const std::vector<uint8>& Salt = std::vector<uint8>());
	bool HasKey() const { return bHasKey; }
	void Clear();

	// A fresh random nonce.
	static FHandshakeNonce MakeHandshakeNonce();
	// What a client's first message carries to show that it holds the key of Identifier without
	// sending it: a keyed hash of the identifier, the client's nonce and the message's text. False
	// for a key shorter than MinKeyBytes.
	static bool MakeProof(const std::vector<uint8>& PreSharedKey, const std::string& Identifier,
		const FHandshakeNonce& Nonce, const std::string& Text, FProof& OutProof);
	// Compares in constant time.
	static bool CheckProof(const std::vector<uint8>& PreSharedKey, const std::string& Identifier,
		const FHandshakeNonce& Nonce, const std::string& Text, const FProof& Proof);
	// Marker + payload when no key is set, else marker + nonce + ciphertext and tag.
	std::vector<uint8> Seal(const std::vector<uint8>& Payload) const;
	// What a datagram holds ahead of its payload: the marker, and the nonce once a key is set.
	static constexpr size_t SealedFrontBytes = 1 + 24;
	size_t FrontBytes() const { return bHasKey ? SealedFrontBytes : 1; }
	// The same datagram, made in a buffer whose payload starts FrontBytes() in: the front and
	// the tag are written around the payload where it lies, so nothing is moved (no new buffer
	// when the capacity has room for the tag).
	void SealFront(std::vector<uint8>& Buffer) const;
	// False for a damaged datagram, for a sealed one without a key, or (once a key is set and
	// bRequireSealed) for a plain one; OutPayload is then left empty. The payload is written into
	// OutPayload's own buffer, so a caller that keeps it opens datagrams without allocating.
	bool Open(const uint8* Datagram, size_t Size, std::vector<uint8>& OutPayload, bool bRequireSealed) const;
	// The same where the datagram lies: a sealed one is opened over its own ciphertext (and is
	// spoilt when refused). OutPayload points into Datagram.
	bool OpenInPlace(
		uint8* Datagram, size_t Size, const uint8*& OutPayload, size_t& OutSize, bool bRequireSealed) const;
	static bool IsSealed(const uint8* Datagram, size_t Size) { return Size > 0 && Datagram[0] == SealedMarker; }

private:
	std::array<uint8, 32> Key{};
	bool bHasKey = false;
};
