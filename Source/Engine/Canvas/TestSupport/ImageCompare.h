#pragma once

// For tests that compare two frames of one size drawn by different back ends.

#include "Canvas/ImageUtils.h"

#include <cstdlib>

// Pixels of which a channel differs by more than Tolerance.
inline int32 CountDifferingPixels(const FRgbaImage& A, const FRgbaImage& B, int32 Tolerance)
{
	int32 Count = 0;
	for (size_t Index = 0; Index + 3 < A.Pixels.size() && Index + 3 < B.Pixels.size(); Index += 4)
	{
		for (size_t Channel = 0; Channel < 4; ++Channel)
		{
			if (std::abs(int32(A.Pixels[Index + Channel]) - int32(B.Pixels[Index + Channel])) > Tolerance)
			{
				++Count;
				break;
			}
		}
	}
	return Count;
}
