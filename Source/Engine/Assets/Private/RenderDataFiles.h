#pragma once

#include "Assets/RenderData.h"
#include "Core/Log.h"

#include <string>
#include <vector>

DECLARE_LOG_CATEGORY_EXTERN(LogAssets, Log, All);

// Readers of the binary files beside the assets (docs/assets.md). Each fills Out only when the
// whole file is valid; otherwise it leaves Out alone and says what is wrong in OutError.
namespace RenderDataFiles
{
// A "UGEO" geometry file of version 1 (positions and triangles) or 2 (with sections, normals,
// texture coordinates and bone weights, each optional). A version 1 file, or a version 2 file
// without sections, gets one level with one section of every triangle in slot 0; missing normals
// are made smooth from the triangles and missing texture coordinates projected on the box axes.
bool ReadMeshGeometry(const std::vector<uint8>& Bytes, FMeshRenderData& Out, std::string& OutError);

// A "UANM" bone tracks file for a skeleton of NumBones bones.
bool ReadAnimTracks(const std::vector<uint8>& Bytes, int32 NumBones, FAnimTracks& Out, std::string& OutError);

// Flat-shaded render geometry of a triangle list: three vertices of its own for each triangle (in
// the list's order), with the triangle's normal and coordinates projected on the box axes, all in
// slot 0.
FMeshRenderData MakeFlatRenderData(const std::vector<FVector3f>& Positions, const std::vector<uint32>& Indices);
} // namespace RenderDataFiles
