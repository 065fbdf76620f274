#pragma once

#include <cstddef>
#include <cstdint>

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

// The tolerance that the engine's nearly-equal helpers and the automation checks use by default.
inline constexpr float KINDA_SMALL_NUMBER = 1.e-4f;
inline constexpr float SMALL_NUMBER = 1.e-8f;
inline constexpr double UE_DOUBLE_PI = 3.141592653589793238462643383279502884197169399;
inline constexpr float UE_PI = 3.1415926535897932f;

inline constexpr int32 INDEX_NONE = -1;

enum class ESearchCase : uint8
{
	CaseSensitive,
	IgnoreCase
};

enum class ESearchDir : uint8
{
	FromStart,
	FromEnd
};
