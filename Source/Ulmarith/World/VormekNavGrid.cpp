/*
 * Decodes a navigation grid from raw bytes and answers whether a square, or a straight walk, is
 * free of given flags. The walk test splits its line into samples and hands each to the area test,
 * which reads the cells the parser filled. Refused input leaves the width at 0, and on such a grid
 * both queries answer false.
 */
#include "World/VormekNavGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
uint32 ReadUint32(const std::vector<uint8>& Data, size_t Offset)
{
	return uint32(Data[Offset]) | (uint32(Data[Offset + 1]) << 8) | (uint32(Data[Offset + 2]) << 16) |
		(uint32(Data[Offset + 3]) << 24);
}

constexpr uint32 MaxSide = 4096;
constexpr size_t HeaderSize = 16;
} // namespace

bool FVormekNavGrid::IsAreaFree(const FVector2D& Point, uint32 BlockedMask, double Radius) const
{
	// A grid whose cells do not match its size (only a hand-built one) answers as no grid.
	if (Width <= 0 || Cells.size() != size_t(Width) * size_t(std::max(Height, 0)) || !std::isfinite(Point.X) ||
		!std::isfinite(Point.Y) || !std::isfinite(Radius) || Radius < 0.0)
	{
		return false;
	}
	// Far edges are exclusive: at Width 4 a square reaching X = 400 would need column 4, one past
	// the last.
	if (Point.X - Radius < 0.0 || Point.X + Radius >= Width * CellSize || Point.Y - Radius < -Height * CellSize ||
		Point.Y + Radius >= 0.0)
	{
		return false;
	}
	const int32 FirstColumn = int32(std::floor((Point.X - Radius) / CellSize));
	const int32 LastColumn = int32(std::floor((Point.X + Radius) / CellSize));
	// Adding Height turns the negative quotient into a row. With Height 4, Y -250 and Radius 30,
	// -2.8 and -2.2 become 1.2 and 1.8, so only row 1 is read.
	const int32 FirstRow = int32(std::floor((Point.Y - Radius) / CellSize + Height));
	const int32 LastRow = int32(std::floor((Point.Y + Radius) / CellSize + Height));
	const uint16 Mask = uint16(BlockedMask & 0xFFFFu);
	for (int32 Row = FirstRow; Row <= LastRow; ++Row)
	{
		for (int32 Column = FirstColumn; Column <= LastColumn; ++Column)
		{
			if ((Cells[size_t(Column) + size_t(Row) * size_t(Width)] & Mask) != 0)
			{
				return false;
			}
		}
	}
	return true;
}

bool FVormekNavGrid::IsStraightPathFree(const FVector2D& Start, const FVector2D& End, uint32 BlockedMask) const
{
	const double Distance = std::hypot(End.X - Start.X, End.Y - Start.Y);
	if (!std::isfinite(Distance) || Distance > MaxStraightPath)
	{
		return false;
	}
	// A walk of 60 units gives 3 steps of 20, hence 4 samples. The minimum of one step keeps equal
	// ends from dividing by zero below.
	const int32 Steps = std::max(1, int32(std::ceil(Distance / 25.0)));
	for (int32 Step = 0; Step <= Steps; ++Step)
	{
		const double Alpha = double(Step) / Steps;
		const FVector2D Sample(Start.X + (End.X - Start.X) * Alpha, Start.Y + (End.Y - Start.Y) * Alpha);
		if (!IsAreaFree(Sample, BlockedMask, FootprintRadius))
		{
			return false;
		}
	}
	return true;
}

bool VormekGround::ParseNavGrid(FVormekNavGrid& Out, const std::vector<uint8>& Data)
{
	Out.Width = 0;
	Out.Height = 0;
	Out.Cells.clear();
	if (Data.size() < HeaderSize || std::memcmp(Data.data(), "VNAV", 4) != 0)
	{
		return false;
	}
	const uint32 Version = ReadUint32(Data, 4);
	const uint32 Width = ReadUint32(Data, 8);
	const uint32 Height = ReadUint32(Data, 12);
	// The size must match exactly, so trailing bytes are refused too: 3 by 2 cells need 12 + 16 =
	// 28 bytes.
	if (Version != 1 || Width < 1 || Width > MaxSide || Height < 1 || Height > MaxSide ||
		uint64(Data.size()) != uint64(Width) * uint64(Height) * 2 + HeaderSize)
	{
		return false;
	}
	Out.Cells.resize(size_t(Width) * size_t(Height));
	for (size_t Index = 0; Index < Out.Cells.size(); ++Index)
	{
		const size_t At = HeaderSize + Index * 2;
		Out.Cells[Index] = uint16(Data[At] | (Data[At + 1] << 8));
	}
	Out.Width = int32(Width);
	Out.Height = int32(Height);
	return true;
}
