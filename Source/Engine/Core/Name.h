#pragma once

#include "Core/CoreTypes.h"

#include <functional>
#include <string>
#include <string_view>

// An interned name that compares without regard to ASCII case. The first spelling interned for a
// name is the one ToString returns. NAME_None is the empty name.
class FName
{
public:
	FName() = default;
	FName(const char* Text);
	FName(std::string_view Text);
	FName(const std::string& Text) : FName(std::string_view(Text)) {}

	// The name when it was interned before; false (and Out none) otherwise. For text from outside
	// the process, which must not grow the table that lives as long as the process.
	static bool FindExisting(std::string_view Text, FName& Out);
	// How many names are interned.
	static size_t NumNames();

	bool operator==(const FName& Other) const { return Index == Other.Index; }
	bool operator!=(const FName& Other) const { return Index != Other.Index; }
	// An arbitrary but stable order, for sorted containers.
	bool operator<(const FName& Other) const { return Index < Other.Index; }

	bool IsNone() const { return Index == 0; }
	const std::string& ToString() const;
	uint32 GetComparisonIndex() const { return Index; }

private:
	uint32 Index = 0;
};

inline const FName NAME_None;

template <>
struct std::hash<FName>
{
	size_t operator()(const FName& Name) const noexcept { return Name.GetComparisonIndex(); }
};
