#pragma once

#include "Core/Math.h"

#include <functional>
#include <unordered_map>
#include <vector>

// Finds the few shapes a query may touch among many. Proxies (a box and a caller's number) live
// in a uniform grid of square cells in the horizontal plane; proxies that would span more than
// MaxCellsPerProxy cells (a whole terrain, a huge wall) sit in a list that every query checks.
// A segment query walks the cells along the segment in order and stops once the nearest hit so
// far lies before the next cell, so a trace costs what lies along it, not the size of the world.
class FCollisionBroadPhase
{
public:
	using FProxyId = int32;
	// Returns the time of the nearest hit found so far (1 or more when none), which lets the walk stop early.
	using FSegmentVisitor = std::function<double(uint64 UserData, double EnterTime)>;
	// Returns false to stop the query.
	using FBoxVisitor = std::function<bool(uint64 UserData)>;

	explicit FCollisionBroadPhase(double InCellSize = 2000.0, int32 InMaxCellsPerProxy = 256);

	FProxyId AddProxy(const FBox& Bounds, uint64 UserData);
	void UpdateProxy(FProxyId Proxy, const FBox& Bounds);
	void RemoveProxy(FProxyId Proxy);
	int32 NumProxies() const { return LiveProxies; }

	// Every proxy whose box, grown by Inflate, the segment crosses, visited at most once.
	void QuerySegment(const FVector& Start, const FVector& End, double Inflate, const FSegmentVisitor& Visit) const;
	// Every proxy whose box overlaps Box.
	void QueryBox(const FBox& Box, const FBoxVisitor& Visit) const;

private:
	// A box in single precision, rounded outwards: it holds the exact box, so a query clear of it
	// is clear of the proxy.
	struct FLooseBox
	{
		float Min[3] = {0, 0, 0};
		float Max[3] = {0, 0, 0};
		bool operator==(const FLooseBox&) const = default;
	};
	struct FProxy
	{
		FBox Bounds;
		FLooseBox Loose;
		uint64 UserData = 0;
		bool bLive = false;
		bool bLarge = false;
		int32 MinX = 0, MinY = 0, MaxX = -1, MaxY = -1;
		mutable uint32 Stamp = 0;
	};
	// A proxy as a cell files it: its loose box beside its number, so that a query passes over
	// the many proxies of a cell that lie clear of it without reading their records.
	struct FCellEntry
	{
		FLooseBox Loose;
		FProxyId Id = 0;
		// Pads an entry to 32 bytes, so that a run of entries falls evenly on cache lines.
		int32 Unused = 0;
	};
	static_assert(sizeof(FCellEntry) == 32);
	static FLooseBox LooseBoxOf(const FBox& Bounds);

	static uint64 CellKey(int32 X, int32 Y) { return (uint64(uint32(X)) << 32) | uint32(Y); }
	// QuerySegment for a query whose box lies in the few cells MinX..MaxX x MinY..MaxY.
	void QueryShortSegment(const FVector& Start, const FVector& End, double Inflate, int32 MinX, int32 MaxX, int32 MinY,
		int32 MaxY, const FSegmentVisitor& Visit) const;
	int32 CellOf(double Coordinate) const;
	// Each entry filed in the cells MinX..MaxX x MinY..MaxY, cell by cell (a proxy in several is
	// given once per cell: callers stamp).
	template <typename FEach>
	void ForEachInCells(int32 MinX, int32 MaxX, int32 MinY, int32 MaxY, FEach&& Each) const
	{
		for (int32 X = MinX; X <= MaxX; ++X)
		{
			for (int32 Y = MinY; Y <= MaxY; ++Y)
			{
				const auto Cell = Cells.find(CellKey(X, Y));
				if (Cell != Cells.end())
				{
					for (const FCellEntry& Entry : Cell->second)
					{
						Each(Entry);
					}
				}
			}
		}
	}
	uint32 NextStamp() const;
	void Link(FProxyId Id);
	void Unlink(FProxyId Id);

	double CellSize;
	int32 MaxCellsPerProxy;
	std::vector<FProxy> Proxies;
	std::vector<FProxyId> FreeIds;
	std::unordered_map<uint64, std::vector<FCellEntry>> Cells;
	std::vector<FProxyId> Large;
	int32 LiveProxies = 0;
	mutable uint32 QueryStamp = 0;
};
