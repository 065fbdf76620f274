/*
 * Derives a session key from a pre-shared key, makes and checks handshake proofs under the same
 * pre-shared key, and seals and opens datagrams with XChaCha20-Poly1305. A sealed datagram is a
 * marker byte, a 24-byte nonce, the ciphertext and a 16-byte tag; without a key it is a marker
 * byte and the plain payload. SetKey has to succeed before anything is sealed, and both ends must
 * give it the same inputs. The key and the proofs come from one keyed hash, kept apart by their
 * labels.
 */
#include "Net/NetCipher.h"

#include <sodium.h>

#include <cstring>
#include <initializer_list>
#include <utility>

namespace
{
bool EnsureSodium()
{
	// The static runs sodium_init once, even when threads race to it. The library returns 1 when
	// it was already initialised, so only a negative result is a failure.
	static const bool bReady = sodium_init() >= 0;
	return bReady;
}

// Hashed first, so a key and a proof made from the same pre-shared key never share an input.
// sizeof counts the closing zero byte, which is thus hashed too. Both ends need identical labels.
constexpr char KeyLabel[] = "ulmarith-net-key-v1";
constexpr char ProofLabel[] = "ulmarith-hello-proof-v1";

// BLAKE2b takes keys of 16 to 64 bytes; a longer pre-shared key is hashed down first. Hashes Parts
// in order, each with its length before it, under that key into Out.
template <size_t N>
bool KeyedHash(const std::vector<uint8>& PreSharedKey, std::initializer_list<std::pair<const void*, size_t>> Parts,
	std::array<uint8, N>& Out)
{
	// A key that is too short is refused, and Out is left as it was.
	if (PreSharedKey.size() < FNetCipher::MinKeyBytes || !EnsureSodium())
	{
		return false;
	}
	std::array<uint8, 64> Short{};
	const uint8* KeyBytes = PreSharedKey.data();
	size_t KeyLength = PreSharedKey.size();
	// The limit is 64 bytes: a 100-byte key is replaced by its 64-byte hash, while a 64-byte key
	// is used as it is.
	if (KeyLength > crypto_generichash_KEYBYTES_MAX)
	{
		crypto_generichash(Short.data(), Short.size(), PreSharedKey.data(), PreSharedKey.size(), nullptr, 0);
		KeyBytes = Short.data();
		KeyLength = Short.size();
	}
	crypto_generichash_state State;
	crypto_generichash_init(&State, KeyBytes, KeyLength, Out.size());
	for (const auto& [Data, Size] : Parts)
	{
		// The length keeps the borders between parts: without it "ab" then "c" would hash the same
		// as "a" then "bc".
		const uint64 Length = Size;
		crypto_generichash_update(&State, reinterpret_cast<const uint8*>(&Length), sizeof(Length));
		crypto_generichash_update(&State, static_cast<const uint8*>(Data), Size);
	}
	crypto_generichash_final(&State, Out.data(), Out.size());
	// The copy stands for the key, so it is wiped with a call that the compiler may not optimise
	// away, as it could a plain memset.
	sodium_memzero(Short.data(), Short.size());
	return true;
}

// Fresh random nonces, drawn from the system's generator a few thousand bytes at a time: one
// system call per datagram costs more than sealing it.
void RandomNonce(uint8* Out)
{
	constexpr size_t NonceBytes = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
	// 24 * 170 = 4,080 bytes. The size must stay a multiple of the nonce size, since the refill
	// test waits for Used to equal it exactly.
	constexpr size_t PoolBytes = NonceBytes * 170;
	thread_local std::array<uint8, PoolBytes> Pool;
	// Starts as used up, so a thread's first call fills its pool. With a pool for each thread no
	// lock is needed, and no two threads hand out the same bytes.
	thread_local size_t Used = PoolBytes;
	if (Used == PoolBytes)
	{
		randombytes_buf(Pool.data(), Pool.size());
		Used = 0;
	}
	std::memcpy(Out, Pool.data() + Used, NonceBytes);
	// Moves past the nonce just given: one used twice under the same key would break the
	// encryption.
	Used += NonceBytes;
}
} // namespace

// The old key is wiped first, so after a failure there is no key at all and Seal writes plain
// datagrams: callers must look at the result. Another salt gives another key from the same
// pre-shared key.
bool FNetCipher::SetKey(
	const std::vector<uint8>& PreSharedKey, const std::string& Identifier, const std::vector<uint8>& Salt)
{
	Clear();
	bHasKey = KeyedHash(PreSharedKey,
		{{KeyLabel, sizeof(KeyLabel)}, {Identifier.data(), Identifier.size()}, {Salt.data(), Salt.size()}}, Key);
	return bHasKey;
}

FNetCipher::FHandshakeNonce FNetCipher::MakeHandshakeNonce()
{
	FHandshakeNonce Nonce{};
	if (EnsureSodium())
	{
		randombytes_buf(Nonce.data(), Nonce.size());
	}
	return Nonce;
}

// The nonce ties the proof to one handshake, and the text is covered as well: a change to either
// gives a different proof.
bool FNetCipher::MakeProof(const std::vector<uint8>& PreSharedKey, const std::string& Identifier,
	const FHandshakeNonce& Nonce, const std::string& Text, FProof& OutProof)
{
	return KeyedHash(PreSharedKey,
		{{ProofLabel, sizeof(ProofLabel)}, {Identifier.data(), Identifier.size()}, {Nonce.data(), Nonce.size()},
			{Text.data(), Text.size()}},
		OutProof);
}

bool FNetCipher::CheckProof(const std::vector<uint8>& PreSharedKey, const std::string& Identifier,
	const FHandshakeNonce& Nonce, const std::string& Text, const FProof& Proof)
{
	FProof Expected{};
	// sodium_memcmp takes the same time wherever the first difference lies, so timing does not
	// tell how much of a proof was right.
	return MakeProof(PreSharedKey, Identifier, Nonce, Text, Expected) &&
		sodium_memcmp(Expected.data(), Proof.data(), Proof.size()) == 0;
}

void FNetCipher::Clear()
{
	sodium_memzero(Key.data(), Key.size());
	bHasKey = false;
}

std::vector<uint8> FNetCipher::Seal(const std::vector<uint8>& Payload) const
{
	std::vector<uint8> Datagram;
	if (!bHasKey)
	{
		Datagram.reserve(Payload.size() + 1);
		Datagram.push_back(PlainMarker);
		Datagram.insert(Datagram.end(), Payload.begin(), Payload.end());
		return Datagram;
	}
	// A payload of 100 bytes becomes 1 + 24 + 100 + 16 = 141 bytes.
	Datagram.resize(Overhead + Payload.size());
	Datagram[0] = SealedMarker;
	uint8* Nonce = Datagram.data() + 1;
	RandomNonce(Nonce);
	unsigned long long CipherLength = 0;
	// The marker goes in as associated data: it stays readable, but the tag covers it, so a
	// changed marker fails to open.
	crypto_aead_xchacha20poly1305_ietf_encrypt(Datagram.data() + 1 + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES,
		&CipherLength, Payload.data(), Payload.size(), Datagram.data(), 1, nullptr, Nonce, Key.data());
	Datagram.resize(1 + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES + size_t(CipherLength));
	return Datagram;
}

// Seals in the caller's buffer, which must already have its front bytes free: SealedFrontBytes
// before the payload with a key, just the marker byte without one. With a key, a buffer shorter
// than that front would make Length wrap around.
void FNetCipher::SealFront(std::vector<uint8>& Buffer) const
{
	if (!bHasKey)
	{
		Buffer[0] = PlainMarker;
		return;
	}
	static_assert(SealedFrontBytes == 1 + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
	const size_t Length = Buffer.size() - SealedFrontBytes;
	// Makes room for the tag. This may move the buffer, so the pointers into it are taken only
	// afterwards.
	Buffer.resize(Buffer.size() + crypto_aead_xchacha20poly1305_ietf_ABYTES);
	uint8* Datagram = Buffer.data();
	Datagram[0] = SealedMarker;
	uint8* Nonce = Datagram + 1;
	RandomNonce(Nonce);
	unsigned long long CipherLength = 0;
	crypto_aead_xchacha20poly1305_ietf_encrypt(Datagram + SealedFrontBytes, &CipherLength, Datagram + SealedFrontBytes,
		Length, Datagram, 1, nullptr, Nonce, Key.data());
	Buffer.resize(SealedFrontBytes + size_t(CipherLength));
}

// The payload is a view into Datagram, valid as long as that buffer is. On failure the view is
// null with size zero.
bool FNetCipher::OpenInPlace(
	uint8* Datagram, size_t Size, const uint8*& OutPayload, size_t& OutSize, bool bRequireSealed) const
{
	OutPayload = nullptr;
	OutSize = 0;
	if (Size == 0)
	{
		return false;
	}
	if (Datagram[0] == PlainMarker)
	{
		// Once there is a key, a plain datagram passes only if the caller allows it.
		if (bHasKey && bRequireSealed)
		{
			return false;
		}
		OutPayload = Datagram + 1;
		OutSize = Size - 1;
		return true;
	}
	// The size check also keeps the subtraction below from wrapping. A datagram of exactly
	// Overhead bytes is valid and opens to an empty payload.
	if (Datagram[0] != SealedMarker || !bHasKey || Size < Overhead)
	{
		return false;
	}
	const uint8* Nonce = Datagram + 1;
	uint8* Cipher = Datagram + SealedFrontBytes;
	const size_t PlainLength = Size - Overhead;
	// The library checks the tag before it writes, and may write the message over its ciphertext.
	if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
			Cipher, nullptr, Cipher, PlainLength, Cipher + PlainLength, Datagram, 1, Nonce, Key.data()) != 0)
	{
		return false;
	}
	OutPayload = Cipher;
	OutSize = PlainLength;
	return true;
}

// Leaves Datagram untouched and writes the payload to a buffer of its own. The early refusals
// leave OutPayload as it was; a failed tag check empties it.
bool FNetCipher::Open(const uint8* Datagram, size_t Size, std::vector<uint8>& OutPayload, bool bRequireSealed) const
{
	if (Size == 0)
	{
		return false;
	}
	if (Datagram[0] == PlainMarker)
	{
		if (bHasKey && bRequireSealed)
		{
			return false;
		}
		OutPayload.assign(Datagram + 1, Datagram + Size);
		return true;
	}
	if (Datagram[0] != SealedMarker || !bHasKey || Size < Overhead)
	{
		return false;
	}
	const uint8* Nonce = Datagram + 1;
	const uint8* Cipher = Nonce + crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
	// For 141 bytes: 141 - 1 - 24 = 116 of ciphertext and tag, less the 16-byte tag leaves 100 of
	// payload.
	const size_t CipherLength = Size - 1 - crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
	const size_t PlainLength = CipherLength - crypto_aead_xchacha20poly1305_ietf_ABYTES;
	// Opened into the caller's buffer, whose room a caller that keeps it reuses. The library
	// checks the tag before it writes the message.
	OutPayload.resize(PlainLength);
	if (crypto_aead_xchacha20poly1305_ietf_decrypt_detached(
			OutPayload.data(), nullptr, Cipher, PlainLength, Cipher + PlainLength, Datagram, 1, Nonce, Key.data()) != 0)
	{
		OutPayload.clear();
		return false;
	}
	return true;
}
