#include "Collision/BroadPhase.h"

#include "Collision/CollisionGeometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

FCollisionBroadPhase::FCollisionBroadPhase(double InCellSize, int32 InMaxCellsPerProxy)
	: CellSize(InCellSize > 1.0 ? InCellSize : 1.0)
	, MaxCellsPerProxy(InMaxCellsPerProxy > 0 ? InMaxCellsPerProxy : 1)
{
}

FCollisionBroadPhase::FLooseBox FCollisionBroadPhase::LooseBoxOf(const FBox& Bounds)
{
	// The nearest float, moved one step outwards when it fell on the wrong side (a value past the
	// float range rounds to an infinity, and one step in from there is the largest float).
	auto Step = [](float Value, bool bUp)
	{
		if (Value == 0.0f)
		{
			return bUp ? std::numeric_limits<float>::denorm_min() : -std::numeric_limits<float>::denorm_min();
		}
		const uint32 Bits = std::bit_cast<uint32>(Value);
		return std::bit_cast<float>((Value > 0.0f) == bUp ? Bits + 1 : Bits - 1);
	};
	auto Down = [&](double Value)
	{
		const float Near = float(Value);
		return double(Near) > Value ? Step(Near, false) : Near;
	};
	auto Up = [&](double Value)
	{
		const float Near = float(Value);
		return double(Near) < Value ? Step(Near, true) : Near;
	};
	FLooseBox Loose;
	for (int32 Axis = 0; Axis < 3; ++Axis)
	{
		Loose.Min[Axis] = Down(Bounds.Min[Axis]);
		Loose.Max[Axis] = Up(Bounds.Max[Axis]);
	}
	return Loose;
}

int32 FCollisionBroadPhase::CellOf(double Coordinate) const
{
	return FMath::FloorToInt(Coordinate / CellSize);
}

FCollisionBroadPhase::FProxyId FCollisionBroadPhase::AddProxy(const FBox& Bounds, uint64 UserData)
{
	FProxyId Id;
	if (!FreeIds.empty())
	{
		Id = FreeIds.back();
		FreeIds.pop_back();
	}
	else
	{
		Id = FProxyId(Proxies.size());
		Proxies.emplace_back();
	}
	FProxy& Proxy = Proxies[size_t(Id)];
	Proxy = FProxy{};
	Proxy.Bounds = Bounds;
	Proxy.UserData = UserData;
	Proxy.bLive = true;
	++LiveProxies;
	Link(Id);
	return Id;
}

void FCollisionBroadPhase::UpdateProxy(FProxyId Id, const FBox& Bounds)
{
	if (Id < 0 || size_t(Id) >= Proxies.size() || !Proxies[size_t(Id)].bLive)
	{
		return;
	}
	FProxy& Proxy = Proxies[size_t(Id)];
	const bool bSameCells = !Proxy.bLarge && Bounds.IsValid && CellOf(Bounds.Min.X) == Proxy.MinX &&
		CellOf(Bounds.Min.Y) == Proxy.MinY && CellOf(Bounds.Max.X) == Proxy.MaxX && CellOf(Bounds.Max.Y) == Proxy.MaxY;
	Proxy.Bounds = Bounds;
	if (!bSameCells)
	{
		Unlink(Id);
		Link(Id);
		return;
	}
	const FLooseBox Loose = LooseBoxOf(Bounds);
	if (Loose == Proxy.Loose)
	{
		return;
	}
	// Same cells: the entries there take the new box where they stand.
	Proxy.Loose = Loose;
	for (int32 X = Proxy.MinX; X <= Proxy.MaxX; ++X)
	{
		for (int32 Y = Proxy.MinY; Y <= Proxy.MaxY; ++Y)
		{
			const auto Cell = Cells.find(CellKey(X, Y));
			if (Cell == Cells.end())
			{
				continue;
			}
			for (FCellEntry& Entry : Cell->second)
			{
				if (Entry.Id == Id)
				{
					Entry.Loose = Loose;
					break;
				}
			}
		}
	}
}

void FCollisionBroadPhase::RemoveProxy(FProxyId Id)
{
	if (Id < 0 || size_t(Id) >= Proxies.size() || !Proxies[size_t(Id)].bLive)
	{
		return;
	}
	Unlink(Id);
	Proxies[size_t(Id)].bLive = false;
	FreeIds.push_back(Id);
	--LiveProxies;
}

void FCollisionBroadPhase::Link(FProxyId Id)
{
	FProxy& Proxy = Proxies[size_t(Id)];
	if (!Proxy.Bounds.IsValid)
	{
		Proxy.bLarge = false;
		Proxy.MaxX = Proxy.MinX - 1;
		return;
	}
	Proxy.Loose = LooseBoxOf(Proxy.Bounds);
	Proxy.MinX = CellOf(Proxy.Bounds.Min.X);
	Proxy.MinY = CellOf(Proxy.Bounds.Min.Y);
	Proxy.MaxX = CellOf(Proxy.Bounds.Max.X);
	Proxy.MaxY = CellOf(Proxy.Bounds.Max.Y);
	const int64 CellCount = int64(Proxy.MaxX - Proxy.MinX + 1) * int64(Proxy.MaxY - Proxy.MinY + 1);
	Proxy.bLarge = CellCount > MaxCellsPerProxy;
	if (Proxy.bLarge)
	{
		Large.push_back(Id);
		return;
	}
	for (int32 X = Proxy.MinX; X <= Proxy.MaxX; ++X)
	{
		for (int32 Y = Proxy.MinY; Y <= Proxy.MaxY; ++Y)
		{
			Cells[CellKey(X, Y)].push_back({Proxy.Loose, Id});
		}
	}
}

void FCollisionBroadPhase::Unlink(FProxyId Id)
{
	FProxy& Proxy = Proxies[size_t(Id)];
	if (Proxy.bLarge)
	{
		std::erase(Large, Id);
		return;
	}
	for (int32 X = Proxy.MinX; X <= Proxy.MaxX; ++X)
	{
		for (int32 Y = Proxy.MinY; Y <= Proxy.MaxY; ++Y)
		{
			const auto Cell = Cells.find(CellKey(X, Y));
			if (Cell == Cells.end())
			{
				continue;
			}
			auto& Entries = Cell->second;
			const auto Found =
				std::find_if(Entries.begin(), Entries.end(), [Id](const FCellEntry& Entry) { return Entry.Id == Id; });
			if (Found != Entries.end())
			{
				*Found = Entries.back();
				Entries.pop_back();
			}
			if (Entries.empty())
			{
				Cells.erase(Cell);
			}
		}
	}
}

uint32 FCollisionBroadPhase::NextStamp() const
{
	if (++QueryStamp == 0)
	{
		// After four billion queries the stamps wrap: forget the old ones.
		for (const FProxy& Proxy : Proxies)
		{
			Proxy.Stamp = 0;
		}
		QueryStamp = 1;
	}
	return QueryStamp;
}

void FCollisionBroadPhase::QueryShortSegment(const FVector& Start, const FVector& End, double Inflate, int32 MinX,
	int32 MaxX, int32 MinY, int32 MaxY, const FSegmentVisitor& Visit) const
{
	const uint32 Stamp = NextStamp();
	double Best = 2.0;
	const FVector Grow(Inflate);
	// Most proxies in the cells lie clear of the query's small box, which is much cheaper to see
	// than the segment's interval through theirs. The slack leaves touching boxes to that test.
	const double Slack = 1e-3 + 1e-9 * (Start.GetAbs().GetMax() + End.GetAbs().GetMax() + Inflate);
	const FVector Low(FMath::Min(Start.X, End.X) - Inflate - Slack, FMath::Min(Start.Y, End.Y) - Inflate - Slack,
		FMath::Min(Start.Z, End.Z) - Inflate - Slack);
	const FVector High(FMath::Max(Start.X, End.X) + Inflate + Slack, FMath::Max(Start.Y, End.Y) + Inflate + Slack,
		FMath::Max(Start.Z, End.Z) + Inflate + Slack);
	// The loose box first: it holds the exact one, so what it rules out the exact one would.
	auto Clear = [&](const FLooseBox& Box)
	{
		return double(Box.Min[0]) > High.X || double(Box.Max[0]) < Low.X || double(Box.Min[1]) > High.Y ||
			double(Box.Max[1]) < Low.Y || double(Box.Min[2]) > High.Z || double(Box.Max[2]) < Low.Z;
	};
	auto Consider = [&](FProxyId Id)
	{
		const FProxy& Proxy = Proxies[size_t(Id)];
		if (Proxy.Stamp == Stamp)
		{
			return;
		}
		Proxy.Stamp = Stamp;
		const FBox& Bounds = Proxy.Bounds;
		if (Bounds.Min.X > High.X || Bounds.Max.X < Low.X || Bounds.Min.Y > High.Y || Bounds.Max.Y < Low.Y ||
			Bounds.Min.Z > High.Z || Bounds.Max.Z < Low.Z)
		{
			return;
		}
		double Enter, Exit;
		if (CollisionGeometry::SegmentBoxInterval(
				Start, End, Proxy.Bounds.Min - Grow, Proxy.Bounds.Max + Grow, Enter, Exit) &&
			Enter <= Best)
		{
			Best = FMath::Min(Best, Visit(Proxy.UserData, FMath::Max(Enter, 0.0)));
		}
	};
	for (const FProxyId Id : Large)
	{
		Consider(Id);
	}
	ForEachInCells(MinX, MaxX, MinY, MaxY,
		[&](const FCellEntry& Entry)
		{
			if (!Clear(Entry.Loose))
			{
				Consider(Entry.Id);
			}
		});
}

void FCollisionBroadPhase::QuerySegment(
	const FVector& Start, const FVector& End, double Inflate, const FSegmentVisitor& Visit) const
{
	// A query much smaller than a cell (a move, a floor probe) looks at the few cells under it,
	// passing over the proxies clear of its box.
	if (std::fabs(End.X - Start.X) + 2.0 * Inflate < 0.5 * CellSize &&
		std::fabs(End.Y - Start.Y) + 2.0 * Inflate < 0.5 * CellSize)
	{
		QueryShortSegment(Start, End, Inflate, CellOf(FMath::Min(Start.X, End.X) - Inflate),
			CellOf(FMath::Max(Start.X, End.X) + Inflate), CellOf(FMath::Min(Start.Y, End.Y) - Inflate),
			CellOf(FMath::Max(Start.Y, End.Y) + Inflate), Visit);
		return;
	}
	const uint32 Stamp = NextStamp();
	double Best = 2.0;
	const FVector Grow(Inflate);
	auto Consider = [&](FProxyId Id)
	{
		const FProxy& Proxy = Proxies[size_t(Id)];
		if (Proxy.Stamp == Stamp)
		{
			return;
		}
		Proxy.Stamp = Stamp;
		double Enter, Exit;
		if (CollisionGeometry::SegmentBoxInterval(
				Start, End, Proxy.Bounds.Min - Grow, Proxy.Bounds.Max + Grow, Enter, Exit) &&
			Enter <= Best)
		{
			Best = FMath::Min(Best, Visit(Proxy.UserData, FMath::Max(Enter, 0.0)));
		}
	};
	for (const FProxyId Id : Large)
	{
		Consider(Id);
	}

	// A short query (a move, a floor probe) visits the few cells under its box and is done.
	const int32 BoxMinX = CellOf(FMath::Min(Start.X, End.X) - Inflate);
	const int32 BoxMaxX = CellOf(FMath::Max(Start.X, End.X) + Inflate);
	const int32 BoxMinY = CellOf(FMath::Min(Start.Y, End.Y) - Inflate);
	const int32 BoxMaxY = CellOf(FMath::Max(Start.Y, End.Y) + Inflate);
	if (int64(BoxMaxX - BoxMinX + 1) * int64(BoxMaxY - BoxMinY + 1) <= 4)
	{
		ForEachInCells(BoxMinX, BoxMaxX, BoxMinY, BoxMaxY, [&](const FCellEntry& Entry) { Consider(Entry.Id); });
		return;
	}

	// Cells within reach of the swept radius around each cell the segment's path enters.
	const int32 Reach = Inflate > 0.0 ? int32(std::ceil(Inflate / CellSize)) : 0;
	auto VisitCell = [&](int32 X, int32 Y)
	{
		for (int32 DX = -Reach; DX <= Reach; ++DX)
		{
			for (int32 DY = -Reach; DY <= Reach; ++DY)
			{
				const auto Cell = Cells.find(CellKey(X + DX, Y + DY));
				if (Cell != Cells.end())
				{
					for (const FCellEntry& Entry : Cell->second)
					{
						Consider(Entry.Id);
					}
				}
			}
		}
	};

	// Walk the grid along the segment's horizontal path (a 2D digital differential analyser).
	const double DX = End.X - Start.X;
	const double DY = End.Y - Start.Y;
	int32 X = CellOf(Start.X);
	int32 Y = CellOf(Start.Y);
	const int32 EndX = CellOf(End.X);
	const int32 EndY = CellOf(End.Y);
	const int32 StepX = DX > 0 ? 1 : (DX < 0 ? -1 : 0);
	const int32 StepY = DY > 0 ? 1 : (DY < 0 ? -1 : 0);
	const double Infinity = std::numeric_limits<double>::infinity();
	const double DeltaX = StepX ? CellSize / std::fabs(DX) : Infinity;
	const double DeltaY = StepY ? CellSize / std::fabs(DY) : Infinity;
	double NextX =
		StepX > 0 ? ((X + 1) * CellSize - Start.X) / DX : (StepX < 0 ? (X * CellSize - Start.X) / DX : Infinity);
	double NextY =
		StepY > 0 ? ((Y + 1) * CellSize - Start.Y) / DY : (StepY < 0 ? (Y * CellSize - Start.Y) / DY : Infinity);
	const int64 MaxSteps = int64(std::abs(int64(EndX) - X)) + int64(std::abs(int64(EndY) - Y)) + 1;
	for (int64 Step = 0; Step < MaxSteps; ++Step)
	{
		VisitCell(X, Y);
		const double CellExit = FMath::Min(NextX, NextY);
		// Anything nearer than the best hit lies in a cell already visited (or within reach of one).
		if (Best <= CellExit || (X == EndX && Y == EndY))
		{
			break;
		}
		if (NextX < NextY)
		{
			X += StepX;
			NextX += DeltaX;
		}
		else
		{
			Y += StepY;
			NextY += DeltaY;
		}
	}
}

void FCollisionBroadPhase::QueryBox(const FBox& Box, const FBoxVisitor& Visit) const
{
	if (!Box.IsValid)
	{
		return;
	}
	const uint32 Stamp = NextStamp();
	auto Consider = [&](FProxyId Id)
	{
		const FProxy& Proxy = Proxies[size_t(Id)];
		if (Proxy.Stamp == Stamp)
		{
			return true;
		}
		Proxy.Stamp = Stamp;
		return !Proxy.Bounds.Intersect(Box) || Visit(Proxy.UserData);
	};
	for (const FProxyId Id : Large)
	{
		if (!Consider(Id))
		{
			return;
		}
	}
	const int32 MinX = CellOf(Box.Min.X), MaxX = CellOf(Box.Max.X);
	const int32 MinY = CellOf(Box.Min.Y), MaxY = CellOf(Box.Max.Y);
	if (int64(MaxX - MinX + 1) * int64(MaxY - MinY + 1) > int64(Cells.size()))
	{
		// A query larger than the populated grid: walk the cells instead of the area.
		for (const auto& [Key, Entries] : Cells)
		{
			for (const FCellEntry& Entry : Entries)
			{
				if (!Consider(Entry.Id))
				{
					return;
				}
			}
		}
		return;
	}
	for (int32 X = MinX; X <= MaxX; ++X)
	{
		for (int32 Y = MinY; Y <= MaxY; ++Y)
		{
			const auto Cell = Cells.find(CellKey(X, Y));
			if (Cell == Cells.end())
			{
				continue;
			}
			for (const FCellEntry& Entry : Cell->second)
			{
				if (!Consider(Entry.Id))
				{
					return;
				}
			}
		}
	}
}
