// The renderer base: its initial settings and the refresh of transform information on the first
// bounds query after a change.
#include <gtest/gtest.h>

#include "engine/camera/BaseRenderer.h"

namespace
{
// Stands in for a real renderer and counts the calls to its override, so a test can tell a fresh
// computation from a stored answer.
class CountingRenderer : public BaseRenderer
{
public:
    explicit CountingRenderer(uint32_t type) : BaseRenderer(type) {}
    int updates = 0;

protected:
    void UpdateTransformInfo() override
    {
        ++updates;
        // The centre's y of 2 is what the bounds query below reads back, which shows that the
        // query returns the box written here.
        m_WorldAABB = AABB(Vector3f(1, 2, 3), Vector3f(0.5f, 0.5f, 0.5f));
    }
};
} // namespace

TEST(BaseRenderer, InitialSettings)
{
    // The extra 0x40 bit is passed on top of the type, and the expected type of 9 shows that it is
    // not reported back.
    CountingRenderer renderer(kRendererCanvasBatchIntermediate | 0x40);
    EXPECT_EQ(9u, renderer.GetRendererType());
    EXPECT_EQ(1u, renderer.GetCastShadows());
    EXPECT_TRUE(renderer.GetReceiveShadows());
    EXPECT_TRUE(renderer.GetMotionVectors());
    EXPECT_EQ(0u, renderer.GetReflectionProbeUsage());
    EXPECT_EQ(0u, renderer.GetLightProbeUsage());
    EXPECT_EQ(0u, renderer.GetFlags() & ((1u << 9) | (1u << 11) | (1u << 12)));
    // Layer value and order both read 0 below, yet each 16-bit half of the key holds 0x8000.
    EXPECT_EQ(0x80008000u, renderer.GetSortingKey());
    EXPECT_EQ(0, renderer.GetSortingLayerValue());
    EXPECT_EQ(0, renderer.GetSortingOrder());
    EXPECT_EQ(0xFFFF, renderer.m_LightmapIndex);
    EXPECT_EQ(0xFFFF, renderer.m_LightmapIndexDynamic);
    EXPECT_EQ(-1, renderer.GetLastLightProbeTetIndex());
    EXPECT_EQ(1.0f, renderer.m_LightmapTilingOffset.x);
    EXPECT_EQ(0.0f, renderer.m_LightmapTilingOffsetDynamic.z);
    EXPECT_EQ(nullptr, renderer.GetCustomProperties());
    EXPECT_EQ(0, renderer.m_ProbeAnchor);
}

TEST(BaseRenderer, BoundsQueryRefreshesOnlyWhenStale)
{
    CountingRenderer renderer(0);
    EXPECT_TRUE(renderer.IsTransformInfoStale());
    EXPECT_EQ(2.0f, renderer.GetWorldAABB().GetCenter().y);
    renderer.GetWorldAABB();
    EXPECT_EQ(1, renderer.updates);
    // The first query made one update and the second none. This mark and the transform mark below
    // add one each, and the last is taken by the matrix query, hence 3.
    renderer.MarkBoundsChanged();
    renderer.GetWorldAABB();
    renderer.MarkTransformChanged();
    renderer.GetWorldMatrix();
    EXPECT_EQ(3, renderer.updates);
    EXPECT_FALSE(renderer.IsTransformInfoStale());
}
