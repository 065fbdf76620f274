#pragma once

#include "Core/CoreTypes.h"

#include <vector>

// What the renderer draws of a mesh and how a clip moves a skeleton, in the single-precision
// form a GPU takes. The files are in docs/assets.md; the game's rules never read these, and a
// dedicated server never loads them (each is read on its first use).

struct FVector3f
{
	float X = 0.0f;
	float Y = 0.0f;
	float Z = 0.0f;
};

struct FVector2f
{
	float X = 0.0f;
	float Y = 0.0f;
};

struct FQuat4f
{
	float X = 0.0f;
	float Y = 0.0f;
	float Z = 0.0f;
	float W = 1.0f;
};

// Up to four bones that move a vertex: indices into the skeleton's bones, and weights out of 255
// that add up to 255 (unused entries have weight 0).
struct FSkinWeight
{
	uint16 Bones[4] = {0, 0, 0, 0};
	uint8 Weights[4] = {255, 0, 0, 0};
};

// A run of triangles drawn with one material slot: indices FirstIndex .. FirstIndex + 3 *
// NumTriangles - 1 of the index list.
struct FMeshSection
{
	uint32 MaterialIndex = 0;
	uint32 FirstIndex = 0;
	uint32 NumTriangles = 0;
};

// A mesh's render geometry: one vertex list and one index list shared by its levels of detail,
// whose sections pick runs of triangles. Positions are in the mesh's frame (a skeletal mesh's
// in its reference pose); triangles run clockwise seen from their front.
struct FMeshRenderData
{
	std::vector<FVector3f> Positions;
	// One unit normal per vertex.
	std::vector<FVector3f> Normals;
	// One texture coordinate per vertex (0..1 across an image, repeating outside).
	std::vector<FVector2f> UVs;
	// One per vertex for a skeletal mesh; empty for a static mesh.
	std::vector<FSkinWeight> SkinWeights;
	std::vector<uint32> Indices;
	// The sections of each level of detail, level 0 first. A skeletal mesh's section s of level l
	// is its asset's section s of that level (the one its visibility switches).
	std::vector<std::vector<FMeshSection>> LodSections;

	int32 GetNumVertices() const { return int32(Positions.size()); }
	int32 GetNumTriangles() const { return int32(Indices.size() / 3); }
};

// A 3x4 affine matrix in rows: a point p goes to (Row[0] . (p, 1), Row[1] . (p, 1), Row[2] . (p, 1)).
// The skinning matrix of a bone takes a vertex from the mesh's reference pose to the bone's
// current place, both in the component's frame.
struct FMatrix3x4f
{
	float M[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
};

// The keys of one bone: each list holds no key (the bone keeps its reference pose's value), one
// key (held for the whole clip) or one per frame of the clip. Values are relative to the parent
// bone, like the skeleton's reference pose.
struct FBoneTrack
{
	int32 BoneIndex = 0;
	std::vector<FVector3f> Translations;
	std::vector<FQuat4f> Rotations;
	std::vector<FVector3f> Scales;
};

// A clip's bone tracks: frame k lies at k / SampleRate seconds; between frames the keys are
// blended linearly (rotations along the shorter arc); past the last frame the last one holds.
struct FAnimTracks
{
	float SampleRate = 30.0f;
	int32 NumFrames = 1;
	std::vector<FBoneTrack> Tracks;
};
