#pragma once
// The stored form of a mesh at compression levels 1 to 3: quantised positions, texture coordinates,
// normals and tangents as x, y and signs, colours, skin weights in 31 parts with their bone indices, and
// the indices, each in a packed bit vector.
#include <cstdint>

#include "engine/meshes/PackedBitVector.h"

class Mesh;

// Bits per value of one compression level.
struct MeshCompressionBits
{
    int32_t positions;
    int32_t normals; // normals and tangents
    int32_t uvs;
    int32_t colors;
};

// The bit sizes of levels 0 to 3 (level 0 stores raw data and never uses its row).
extern const MeshCompressionBits kMeshCompressionBits[4];

class CompressedMesh
{
public:
    PackedBitVector m_Vertices;
    PackedBitVector m_UV;
    PackedBitVector m_Normals;
    PackedBitVector m_NormalSigns;
    PackedBitVector m_Tangents;
    PackedBitVector m_TangentSigns;
    PackedBitVector m_FloatColors;
    PackedBitVector m_Weights;
    PackedBitVector m_BoneIndices;
    PackedBitVector m_Triangles;
    uint32_t m_UVInfo = 0;

    void Compress(const Mesh& mesh, const MeshCompressionBits& bits);
    // Replaces the mesh's vertices, indices and skin. Data that fails the checks logs "Corrupt compressed
    // mesh", changes nothing and answers false.
    bool Decompress(Mesh& mesh) const;
};
