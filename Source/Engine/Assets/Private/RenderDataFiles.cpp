/*
 * Parses the binary geometry and animation track formats, and builds flat-shaded render data from
 * plain triangles. Both readers follow one plan: check the header, bound the counts, compare the
 * remaining size with what the counts imply, and only then allocate and read the bulk data. They
 * fill a local object and move it to the output at the end, so a refused file leaves the output
 * untouched and a reason in OutError. Normals and texture coordinates that a geometry file lacks
 * are derived from its triangles.
 */
#include "Assets/Private/RenderDataFiles.h"

#include "Core/Format.h"

#include <cmath>
#include <cstring>
#include <set>

namespace
{
// Bounds on what a file may claim before anything is read.
constexpr uint64 MaxVertices = 1u << 24;
// Three indices for each of 33554432 triangles make 100663296, so index positions fit in 32 bits.
constexpr uint64 MaxTriangles = 1u << 25;
// Keeps the frame count within int32, in which NumFrames is stored.
constexpr uint64 MaxFrames = 1u << 20;

// Each bit says that an optional block follows the positions, one entry per vertex, in the order
// of the bits. GEO_All masks the known bits, so a new flag must be added to it or the reader
// refuses the file.
enum EGeometryFlags : uint32
{
	GEO_Normals = 1,
	GEO_UVs = 2,
	GEO_SkinWeights = 4,
	GEO_All = 7,
};

// Little-endian fields read in order; every read checks its bounds first.
struct FByteReader
{
	const std::vector<uint8>& Bytes;
	size_t Offset = 0;

	// Subtracts instead of adding to Offset, so a huge Count cannot wrap round. This relies on
	// Offset not passing the end: the field readers below only advance, and their callers must
	// have established that the bytes are there.
	bool Has(uint64 Count) const { return Count <= Bytes.size() - Offset; }
	uint32 U32()
	{
		const uint8* P = Bytes.data() + Offset;
		Offset += 4;
		return uint32(P[0]) | (uint32(P[1]) << 8) | (uint32(P[2]) << 16) | (uint32(P[3]) << 24);
	}
	uint16 U16()
	{
		const uint8* P = Bytes.data() + Offset;
		Offset += 2;
		return uint16(P[0] | (P[1] << 8));
	}
	uint8 U8() { return Bytes[Offset++]; }
	float F32()
	{
		const uint32 Raw = U32();
		float Value;
		std::memcpy(&Value, &Raw, sizeof(Value));
		return Value;
	}
	bool Vec3(FVector3f& Out)
	{
		// Braces evaluate left to right, which keeps X, Y, Z in file order; a call with
		// parentheses would not promise that. All 12 bytes are consumed even when a value is not
		// finite.
		Out = {F32(), F32(), F32()};
		return std::isfinite(Out.X) && std::isfinite(Out.Y) && std::isfinite(Out.Z);
	}
};

FVector3f Sub(const FVector3f& A, const FVector3f& B)
{
	return {A.X - B.X, A.Y - B.Y, A.Z - B.Z};
}

// The cross product (C - A) x (B - A): towards the viewer for corners that run clockwise.
FVector3f FrontNormal(const FVector3f& A, const FVector3f& B, const FVector3f& C)
{
	const FVector3f U = Sub(C, A), V = Sub(B, A);
	return {U.Y * V.Z - U.Z * V.Y, U.Z * V.X - U.X * V.Z, U.X * V.Y - U.Y * V.X};
}

// A vector too short to have a direction, as from a triangle with no area, becomes straight up
// instead of dividing by zero.
FVector3f Normalised(const FVector3f& N)
{
	const float Length = std::sqrt(N.X * N.X + N.Y * N.Y + N.Z * N.Z);
	return Length > 1e-12f ? FVector3f{N.X / Length, N.Y / Length, N.Z / Length} : FVector3f{0.0f, 0.0f, 1.0f};
}

// A metre of the box axis the normal leans to least is one unit of the texture.
FVector2f BoxProjection(const FVector3f& P, const FVector3f& N)
{
	const float AX = std::abs(N.X), AY = std::abs(N.Y), AZ = std::abs(N.Z);
	if (AZ >= AX && AZ >= AY)
	{
		return {P.X * 0.01f, -P.Y * 0.01f};
	}
	return AX >= AY ? FVector2f{P.Y * 0.01f, -P.Z * 0.01f} : FVector2f{P.X * 0.01f, -P.Z * 0.01f};
}

// Sums over the triangles of all levels of detail, so a vertex shared between levels is shaped by
// each of them. A vertex that no triangle uses keeps a zero sum and gets the upward normal. The
// indices must have been checked against the vertex count.
void MakeSmoothNormals(FMeshRenderData& Data)
{
	std::vector<FVector3f> Sums(Data.Positions.size());
	for (size_t Index = 0; Index + 2 < Data.Indices.size(); Index += 3)
	{
		const uint32 A = Data.Indices[Index], B = Data.Indices[Index + 1], C = Data.Indices[Index + 2];
		// Unnormalised, so each triangle counts by its area.
		const FVector3f N = FrontNormal(Data.Positions[A], Data.Positions[B], Data.Positions[C]);
		for (const uint32 Corner : {A, B, C})
		{
			Sums[Corner] = {Sums[Corner].X + N.X, Sums[Corner].Y + N.Y, Sums[Corner].Z + N.Z};
		}
	}
	Data.Normals.resize(Sums.size());
	for (size_t Index = 0; Index < Sums.size(); ++Index)
	{
		Data.Normals[Index] = Normalised(Sums[Index]);
	}
}

// Normals must be filled first, as they choose the axis for each vertex.
void MakeBoxUVs(FMeshRenderData& Data)
{
	Data.UVs.resize(Data.Positions.size());
	for (size_t Index = 0; Index < Data.Positions.size(); ++Index)
	{
		Data.UVs[Index] = BoxProjection(Data.Positions[Index], Data.Normals[Index]);
	}
}
} // namespace

namespace RenderDataFiles
{
// Version 1 holds positions and indices only; version 2 adds flags and a table of levels and
// sections before them. Data from either comes out with normals, texture coordinates and at least
// one level.
bool ReadMeshGeometry(const std::vector<uint8>& Bytes, FMeshRenderData& Out, std::string& OutError)
{
	FByteReader Reader{Bytes};
	// 16 bytes cover the tag, the version and the two counts, so the three reads below need no
	// test of their own.
	if (!Reader.Has(16) || std::memcmp(Bytes.data(), "UGEO", 4) != 0)
	{
		OutError = "not a \"UGEO\" geometry file";
		return false;
	}
	Reader.Offset = 4;
	const uint32 Version = Reader.U32();
	const uint64 VertexCount = Reader.U32();
	const uint64 TriangleCount = Reader.U32();
	if (Version != 1 && Version != 2)
	{
		OutError = Printf("version %u is not 1 or 2", Version);
		return false;
	}
	if (VertexCount > MaxVertices || TriangleCount > MaxTriangles)
	{
		OutError = "more vertices or triangles than a mesh may have";
		return false;
	}
	FMeshRenderData Data;
	uint32 Flags = 0;
	if (Version == 2)
	{
		if (!Reader.Has(8))
		{
			OutError = "the header is cut short";
			return false;
		}
		Flags = Reader.U32();
		const uint32 LodCount = Reader.U32();
		if ((Flags & ~uint32(GEO_All)) != 0)
		{
			OutError = Printf("unknown flags %u", Flags);
			return false;
		}
		// Checked before the vector is sized, so a false count cannot cause a large allocation.
		if (LodCount > 64 || !Reader.Has(uint64(LodCount) * 4))
		{
			OutError = "the level count is out of range";
			return false;
		}
		std::vector<uint32> SectionCounts(LodCount);
		uint64 SectionTotal = 0;
		for (uint32& Count : SectionCounts)
		{
			Count = Reader.U32();
			// Summed in 64 bits, as up to 64 counts of 32 bits would overflow a uint32.
			SectionTotal += Count;
		}
		if (SectionTotal > 65536 || !Reader.Has(SectionTotal * 12))
		{
			OutError = "the section count is out of range";
			return false;
		}
		for (const uint32 Count : SectionCounts)
		{
			std::vector<FMeshSection>& Sections = Data.LodSections.emplace_back();
			for (uint32 Index = 0; Index < Count; ++Index)
			{
				FMeshSection Section;
				Section.MaterialIndex = Reader.U32();
				const uint64 First = Reader.U32();
				Section.NumTriangles = Reader.U32();
				// First is 64 bits wide so that the sum cannot wrap: in 32 bits, 4294967295 + 2
				// would give 1 and pass.
				if (First + Section.NumTriangles > TriangleCount)
				{
					OutError = "a section runs past the last triangle";
					return false;
				}
				// The file counts in triangles, the section in indices: first triangle 5 becomes
				// index 15.
				Section.FirstIndex = uint32(First * 3);
				Sections.push_back(Section);
			}
		}
	}
	const uint64 VertexBytes =
		12 + ((Flags & GEO_Normals) ? 12 : 0) + ((Flags & GEO_UVs) ? 8 : 0) + ((Flags & GEO_SkinWeights) ? 12 : 0);
	// An exact match is required, so trailing bytes are refused too, and this one test covers all
	// the reads below. With all flags a vertex takes 44 bytes; 3 vertices and 1 triangle need 3 *
	// 44 + 12 = 144.
	if (Bytes.size() - Reader.Offset != VertexCount * VertexBytes + TriangleCount * 12)
	{
		OutError = Printf("%d bytes do not match the counts", int64(Bytes.size()));
		return false;
	}
	Data.Positions.resize(size_t(VertexCount));
	for (FVector3f& Position : Data.Positions)
	{
		if (!Reader.Vec3(Position))
		{
			OutError = "a position is not a finite number";
			return false;
		}
	}
	if (Flags & GEO_Normals)
	{
		Data.Normals.resize(size_t(VertexCount));
		for (FVector3f& Normal : Data.Normals)
		{
			if (!Reader.Vec3(Normal))
			{
				OutError = "a normal is not a finite number";
				return false;
			}
			// Stored normals need not have unit length; a zero one becomes the upward normal.
			Normal = Normalised(Normal);
		}
	}
	if (Flags & GEO_UVs)
	{
		Data.UVs.resize(size_t(VertexCount));
		for (FVector2f& UV : Data.UVs)
		{
			UV = {Reader.F32(), Reader.F32()};
			if (!std::isfinite(UV.X) || !std::isfinite(UV.Y))
			{
				OutError = "a texture coordinate is not a finite number";
				return false;
			}
		}
	}
	if (Flags & GEO_SkinWeights)
	{
		Data.SkinWeights.resize(size_t(VertexCount));
		for (FSkinWeight& Weight : Data.SkinWeights)
		{
			uint32 Sum = 0;
			for (uint16& Bone : Weight.Bones)
			{
				Bone = Reader.U16();
			}
			for (uint8& Part : Weight.Weights)
			{
				Part = Reader.U8();
				Sum += Part;
			}
			// The parts are bytes where 255 stands for the whole, as in 128 + 64 + 63 + 0. The
			// bone numbers are not judged here, since the reader does not know the skeleton.
			if (Sum != 255)
			{
				OutError = "a vertex's bone weights do not add up to 255";
				return false;
			}
		}
	}
	Data.Indices.resize(size_t(TriangleCount * 3));
	for (uint32& Index : Data.Indices)
	{
		Index = Reader.U32();
		// The functions that index Positions by these values, MakeSmoothNormals among them, depend
		// on this check.
		if (Index >= VertexCount)
		{
			OutError = Printf("triangle index %u is not below the vertex count %d", Index, int64(VertexCount));
			return false;
		}
	}
	// Reached by version 1 and by a version 2 file that lists no levels.
	if (Data.LodSections.empty())
	{
		Data.LodSections.push_back({FMeshSection{0, 0, uint32(TriangleCount)}});
	}
	if (Data.Normals.empty())
	{
		MakeSmoothNormals(Data);
	}
	if (Data.UVs.empty())
	{
		MakeBoxUVs(Data);
	}
	Out = std::move(Data);
	return true;
}

// Each track has a bone number and three key counts; all the keys follow after the last of these
// records. The tracks are checked against NumBones, and bones without a track are accepted.
bool ReadAnimTracks(const std::vector<uint8>& Bytes, int32 NumBones, FAnimTracks& Out, std::string& OutError)
{
	FByteReader Reader{Bytes};
	if (!Reader.Has(20) || std::memcmp(Bytes.data(), "UANM", 4) != 0)
	{
		OutError = "not a \"UANM\" tracks file";
		return false;
	}
	Reader.Offset = 4;
	const uint32 Version = Reader.U32();
	const uint64 FrameCount = Reader.U32();
	FAnimTracks Tracks;
	Tracks.SampleRate = Reader.F32();
	const uint64 TrackCount = Reader.U32();
	if (Version != 1)
	{
		OutError = Printf("version %u is not 1", Version);
		return false;
	}
	if (FrameCount < 1 || FrameCount > MaxFrames || !std::isfinite(Tracks.SampleRate) || Tracks.SampleRate <= 0.0f)
	{
		OutError = "the frame count or the sample rate is out of range";
		return false;
	}
	// A negative bone count is taken as 0, so the cast of NumBones in the loop below is reached
	// only when it is positive. Each record is 16 bytes: the bone and three counts.
	if (TrackCount > uint64(std::max(NumBones, 0)) || !Reader.Has(TrackCount * 16))
	{
		OutError = "more tracks than the skeleton has bones";
		return false;
	}
	Tracks.NumFrames = int32(FrameCount);
	Tracks.Tracks.resize(size_t(TrackCount));
	std::set<int32> Bones;
	uint64 KeyBytes = 0;
	std::vector<uint32> Counts(size_t(TrackCount * 3));
	for (size_t Index = 0; Index < Tracks.Tracks.size(); ++Index)
	{
		FBoneTrack& Track = Tracks.Tracks[Index];
		const uint32 Bone = Reader.U32();
		// The insert fails on a bone seen before, which keeps it to one track per bone.
		if (Bone >= uint32(NumBones) || !Bones.insert(int32(Bone)).second)
		{
			OutError = Printf("track %d names bone %u, which is missing or has a track already", int32(Index), Bone);
			return false;
		}
		Track.BoneIndex = int32(Bone);
		for (size_t Kind = 0; Kind < 3; ++Kind)
		{
			const uint32 Count = Reader.U32();
			// No keys, one key for the whole sequence, or one per frame; nothing between is
			// stored.
			if (Count != 0 && Count != 1 && Count != FrameCount)
			{
				OutError = Printf("track %d has %u keys, neither 0, 1 nor the frame count", int32(Index), Count);
				return false;
			}
			Counts[Index * 3 + Kind] = Count;
			// Kind 1 is rotation with four floats, the others have three. In a 10-frame file, 1
			// translation, 10 rotations and no scale add 12 + 160 = 172 bytes.
			KeyBytes += uint64(Count) * (Kind == 1 ? 16 : 12);
		}
	}
	// Must come before the key arrays are sized: it ties their total to bytes that are really in
	// the file.
	if (Bytes.size() - Reader.Offset != KeyBytes)
	{
		OutError = Printf("%d bytes do not match the key counts", int64(Bytes.size()));
		return false;
	}
	for (size_t Index = 0; Index < Tracks.Tracks.size(); ++Index)
	{
		FBoneTrack& Track = Tracks.Tracks[Index];
		Track.Translations.resize(Counts[Index * 3]);
		Track.Rotations.resize(Counts[Index * 3 + 1]);
		Track.Scales.resize(Counts[Index * 3 + 2]);
		bool bFinite = true;
		for (FVector3f& Key : Track.Translations)
		{
			// Vec3 stands first so that it runs, and advances the reader, even after an earlier
			// key has failed.
			bFinite = Reader.Vec3(Key) && bFinite;
		}
		for (FQuat4f& Key : Track.Rotations)
		{
			Key = {Reader.F32(), Reader.F32(), Reader.F32(), Reader.F32()};
			// A NaN or infinite component makes the length non-finite as well, so this one test
			// covers all four and guards the division below.
			const float Length = std::sqrt(Key.X * Key.X + Key.Y * Key.Y + Key.Z * Key.Z + Key.W * Key.W);
			if (!std::isfinite(Length) || Length < 1e-6f)
			{
				OutError = Printf("track %d has a rotation without a length", int32(Index));
				return false;
			}
			Key = {Key.X / Length, Key.Y / Length, Key.Z / Length, Key.W / Length};
		}
		for (FVector3f& Key : Track.Scales)
		{
			bFinite = Reader.Vec3(Key) && bFinite;
		}
		if (!bFinite)
		{
			OutError = Printf("track %d has a key that is not a finite number", int32(Index));
			return false;
		}
	}
	Out = std::move(Tracks);
	return true;
}

// Gives each triangle three vertices of its own, so that corners shared in the input do not blend
// their normals. Indices must be valid for Positions, as nothing is checked here; one or two left
// over at the end are ignored.
FMeshRenderData MakeFlatRenderData(const std::vector<FVector3f>& Positions, const std::vector<uint32>& Indices)
{
	FMeshRenderData Data;
	const size_t Triangles = Indices.size() / 3;
	Data.Positions.reserve(Triangles * 3);
	Data.Normals.reserve(Triangles * 3);
	Data.UVs.reserve(Triangles * 3);
	Data.Indices.reserve(Triangles * 3);
	for (size_t Triangle = 0; Triangle < Triangles; ++Triangle)
	{
		const FVector3f& A = Positions[Indices[Triangle * 3]];
		const FVector3f& B = Positions[Indices[Triangle * 3 + 1]];
		const FVector3f& C = Positions[Indices[Triangle * 3 + 2]];
		const FVector3f Normal = Normalised(FrontNormal(A, B, C));
		for (const FVector3f* Corner : {&A, &B, &C})
		{
			// Taken before the position is added, so it is that vertex's own index and the list
			// runs 0, 1, 2 and on.
			Data.Indices.push_back(uint32(Data.Positions.size()));
			Data.Positions.push_back(*Corner);
			Data.Normals.push_back(Normal);
			Data.UVs.push_back(BoxProjection(*Corner, Normal));
		}
	}
	Data.LodSections.push_back({FMeshSection{0, 0, uint32(Triangles)}});
	return Data;
}
} // namespace RenderDataFiles
