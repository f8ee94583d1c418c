// Blend-shape channels for test meshes: each channel has one frame, full at weight 100.
#pragma once

#include "engine/meshes/BlendShapeData.h"
#include "engine/meshes/BlendShapeBinding.h"

#include <initializer_list>

namespace meshes_test
{
// Appends a channel named `name` whose one frame moves each of `vertices` by `delta`.
inline void AddOneFrameChannel(BlendShapeData& shapes, const char* name, std::initializer_list<uint32_t> vertices,
                               const Vector3f& delta)
{
    MeshBlendShape frame;
    frame.firstVertex = static_cast<uint32_t>(shapes.vertices.size());
    frame.vertexCount = static_cast<uint32_t>(vertices.size());
    for (uint32_t v : vertices)
    {
        BlendShapeVertex moved;
        moved.index = v;
        moved.vertex = delta;
        shapes.vertices.push_back(moved);
    }
    MeshBlendShapeChannel channel;
    channel.name.Assign(name, kMemDynamicArray);
    channel.nameHash = BlendShapeNameHash(name);
    channel.frameIndex = static_cast<int32_t>(shapes.shapes.size());
    channel.frameCount = 1;
    shapes.shapes.push_back(frame);
    shapes.fullWeights.push_back(100);
    shapes.channels.push_back(channel);
}
} // namespace meshes_test
