/*
 * Checks that two filled nodes agree, going from the plain fields through the material lists to
 * the mesh data behind `nodeData`. A mismatch in a plain field is reported and the comparison goes
 * on, while a different material count or a null `nodeData` ends it early. Shared data is compared
 * by address, not by content.
 */
#pragma once
// Comparing two render nodes field by field, for tests that fill the same renderer's node in two ways.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/camera/RenderNode.h"
#include "engine/meshes/SharedMeshData.h"

namespace render_node_test
{
// The fields a node fill writes, compared one by one.
inline void ExpectSameNode(const RenderNode& expected, const RenderNode& actual)
{
    EXPECT_EQ(expected.renderer, actual.renderer);
    EXPECT_EQ(expected.instanceID, actual.instanceID);
    EXPECT_EQ(expected.meshValue, actual.meshValue);
    EXPECT_EQ(expected.combinedMeshID, actual.combinedMeshID);
    EXPECT_EQ(expected.nodeFlags, actual.nodeFlags);
    EXPECT_EQ(expected.layer, actual.layer);
    EXPECT_EQ(expected.rendererKind, actual.rendererKind);
    EXPECT_EQ(expected.sortIndex, actual.sortIndex);
    EXPECT_EQ(expected.lodFade, actual.lodFade);
    EXPECT_EQ(expected.transformType, actual.transformType);
    // Compared as raw bytes, so the two fills must give bit-identical matrices: 0.0 and -0.0 count
    // as different here.
    EXPECT_EQ(0, std::memcmp(&expected.worldMatrix, &actual.worldMatrix, sizeof(Matrix4x4f)));
    EXPECT_EQ(expected.rendererData.m_SortingKey, actual.rendererData.m_SortingKey);
    EXPECT_EQ(expected.rendererData.m_RendererFlags, actual.rendererData.m_RendererFlags);
    EXPECT_EQ(expected.drawOne, actual.drawOne);
    EXPECT_EQ(expected.drawMany, actual.drawMany);
    EXPECT_EQ(expected.release, actual.release);
    // Fatal, because the loop below indexes both nodes' lists with the expected node's count.
    ASSERT_EQ(expected.materialCount, actual.materialCount);
    for (int32_t m = 0; m < expected.materialCount; ++m)
    {
        EXPECT_EQ(expected.materials[m].sharedMaterialData, actual.materials[m].sharedMaterialData);
        EXPECT_EQ(expected.materials[m].customRenderQueue, actual.materials[m].customRenderQueue);
        EXPECT_EQ(expected.subMeshIndices[m], actual.subMeshIndices[m]);
    }
    // The cast is unchecked, so call this only for nodes whose `nodeData` points to a
    // MeshRenderData.
    const auto* a = static_cast<const MeshRenderData*>(expected.nodeData);
    const auto* b = static_cast<const MeshRenderData*>(actual.nodeData);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(a->sharedMesh, b->sharedMesh);
    EXPECT_EQ(a->renderingData, b->renderingData);
    EXPECT_EQ(a->rendererInstanceID, b->rendererInstanceID);
}

} // namespace render_node_test
