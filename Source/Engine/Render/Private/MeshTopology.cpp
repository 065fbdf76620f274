#include "Render/MeshTopology.h"

#include <cmath>
#include <unordered_map>

namespace
{
struct FCornerKey
{
	int64 X, Y, Z;
	bool operator==(const FCornerKey& Other) const { return X == Other.X && Y == Other.Y && Z == Other.Z; }
};

struct FCornerHash
{
	size_t operator()(const FCornerKey& Key) const
	{
		return size_t(Key.X * 73856093) ^ size_t(Key.Y * 19349663) ^ size_t(Key.Z * 83492791);
	}
};
} // namespace

int32 MeshTopology::ClosedFrontSide(const std::vector<FVector3f>& Positions, const std::vector<FVector3f>& Normals,
	const std::vector<uint32>& Indices, size_t First, size_t Count, bool* OutFrontsOutside)
{
	if (Count < 12 || First + Count > Indices.size() || Normals.size() != Positions.size())
	{
		return 0;
	}
	// Corners within a thousandth of a unit are one.
	std::unordered_map<FCornerKey, uint32, FCornerHash> Corners;
	std::vector<uint32> CornerOf(Positions.size(), ~0u);
	const auto Corner = [&](uint32 Vertex)
	{
		if (CornerOf[Vertex] == ~0u)
		{
			const FVector3f& P = Positions[Vertex];
			const FCornerKey Key{std::llround(double(P.X) * 1000.0), std::llround(double(P.Y) * 1000.0),
				std::llround(double(P.Z) * 1000.0)};
			CornerOf[Vertex] = Corners.emplace(Key, uint32(Corners.size())).first->second;
		}
		return CornerOf[Vertex];
	};
	// Each directed edge adds one, its reverse takes one away: a closed, evenly turned surface
	// leaves every edge at zero.
	std::unordered_map<uint64, int32> Edges;
	double Volume = 0.0;
	// How many triangles face the way (b - a) x (c - a) points, and how many the other way.
	size_t Along = 0, Against = 0;
	for (size_t Index = First; Index + 2 < First + Count; Index += 3)
	{
		const uint32 V[3] = {Indices[Index], Indices[Index + 1], Indices[Index + 2]};
		if (V[0] >= Positions.size() || V[1] >= Positions.size() || V[2] >= Positions.size())
		{
			return 0;
		}
		const uint32 C[3] = {Corner(V[0]), Corner(V[1]), Corner(V[2])};
		if (C[0] == C[1] || C[1] == C[2] || C[2] == C[0])
		{
			continue;
		}
		for (int32 Edge = 0; Edge < 3; ++Edge)
		{
			const uint32 From = C[Edge], To = C[(Edge + 1) % 3];
			if (From < To)
			{
				++Edges[(uint64(From) << 32) | To];
			}
			else
			{
				--Edges[(uint64(To) << 32) | From];
			}
		}
		const FVector3f& A = Positions[V[0]];
		const FVector3f& B = Positions[V[1]];
		const FVector3f& D = Positions[V[2]];
		const double E1[3] = {double(B.X) - A.X, double(B.Y) - A.Y, double(B.Z) - A.Z};
		const double E2[3] = {double(D.X) - A.X, double(D.Y) - A.Y, double(D.Z) - A.Z};
		const double Cross[3] = {
			E1[1] * E2[2] - E1[2] * E2[1], E1[2] * E2[0] - E1[0] * E2[2], E1[0] * E2[1] - E1[1] * E2[0]};
		double Facing = 0.0;
		for (const uint32 Vertex : V)
		{
			const FVector3f& N = Normals[Vertex];
			Facing += Cross[0] * N.X + Cross[1] * N.Y + Cross[2] * N.Z;
		}
		(Facing > 0.0 ? Along : Against) += 1;
		Volume += double(A.X) * (double(B.Y) * D.Z - double(B.Z) * D.Y) -
			double(A.Y) * (double(B.X) * D.Z - double(B.Z) * D.X) +
			double(A.Z) * (double(B.X) * D.Y - double(B.Y) * D.X);
	}
	for (const auto& [Key, Balance] : Edges)
	{
		if (Balance != 0)
		{
			return 0;
		}
	}
	if (Edges.empty() || std::abs(Volume) < 1e-9 || (Along != 0 && Against != 0))
	{
		return 0;
	}
	const int32 Side = Along != 0 ? 1 : -1;
	if (OutFrontsOutside != nullptr)
	{
		// The volume is positive when (b - a) x (c - a) points out.
		*OutFrontsOutside = (Volume > 0.0) == (Side > 0);
	}
	return Side;
}
