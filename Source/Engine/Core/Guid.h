#pragma once

#include "Core/CoreTypes.h"

#include <string>
#include <string_view>

struct FGuid
{
	uint32 A = 0;
	uint32 B = 0;
	uint32 C = 0;
	uint32 D = 0;

	FGuid() = default;
	FGuid(uint32 InA, uint32 InB, uint32 InC, uint32 InD) : A(InA), B(InB), C(InC), D(InD) {}

	static FGuid NewGuid();
	// 32 hex digits, optionally with hyphens (8-4-4-4-12), braces or parentheses. False and
	// OutGuid untouched for anything else.
	static bool Parse(std::string_view Text, FGuid& OutGuid);

	bool IsValid() const { return (A | B | C | D) != 0; }
	void Invalidate() { A = B = C = D = 0; }
	bool operator==(const FGuid& O) const { return A == O.A && B == O.B && C == O.C && D == O.D; }
	bool operator!=(const FGuid& O) const { return !(*this == O); }
	// 32 upper-case hex digits.
	std::string ToString() const;
	// "XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX"
	std::string ToStringWithHyphens() const;
};
