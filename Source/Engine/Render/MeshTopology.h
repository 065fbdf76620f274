#pragma once

#include "Assets/RenderData.h"

#include <vector>

namespace MeshTopology
{
// Whether the triangles Indices[First .. First + Count) enclose a volume with every triangle
// turned the same way, so that only one side of each can ever be seen (the outside of a box,
// the inside of a room) and the other need not be drawn, and which side that is, as the
// vertices' normals say: +1 when (b - a) x (c - a) of each triangle (a, b, c) points to the
// side its normals face, -1 when it points away from it, 0 when the run is open, unevenly turned,
// flat (a quad drawn both ways) or its normals disagree with its turn. Corners at one place count
// as one, so boxes whose faces keep vertices of their own (for flat normals) still count as
// closed. OutFrontsOutside, when given, says whether the seen side is the volume's outside (a
// solid) rather than its inside (a room).
int32 ClosedFrontSide(const std::vector<FVector3f>& Positions, const std::vector<FVector3f>& Normals,
	const std::vector<uint32>& Indices, size_t First, size_t Count, bool* OutFrontsOutside = nullptr);
} // namespace MeshTopology
