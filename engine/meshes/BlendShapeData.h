#pragma once
// A mesh's blend shapes: per-vertex deltas grouped into shapes (one per frame), channels naming runs of
// frames, and the weight at which each frame applies fully.
#include <cstdint>

#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/SharedConstantStrings.h"

struct BlendShapeVertex
{
    Vector3f vertex{0, 0, 0};
    Vector3f normal{0, 0, 0};
    Vector3f tangent{0, 0, 0};
    uint32_t index = 0; // the vertex it moves
};

struct MeshBlendShape
{
    uint32_t firstVertex = 0; // into BlendShapeData::vertices
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;
};

struct MeshBlendShapeChannel
{
    RefCountedString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0; // into shapes and fullWeights
    int32_t frameCount = 0;
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kMemDynamicArray};
    dynamic_array<MeshBlendShape> shapes{kMemDynamicArray};
    dynamic_array<MeshBlendShapeChannel> channels{kMemDynamicArray};
    dynamic_array<float> fullWeights = dynamic_array<float>(kMemDynamicArray);

    // Empties vertices, shapes, channels (releasing their names) and full weights.
    void Clear();
    // The channel's name, or the empty string for an index outside the channels.
    const char* GetChannelName(int32_t index) const;
    // The first channel with that name hash, or -1.
    int32_t GetChannelIndex(uint32_t nameHash) const;
};
