// The drawer's matrices: drawer units to clip space with y downwards, the third row for graphics APIs
// whose depth runs from 0 to 1 (the near and far planes at 0 and 1), and the projection narrowed to
// the visible panel (its edges at the viewport's edges).
#include <gtest/gtest.h>

#include "engine/scripting/api/math/Vector4.h"
#include "game/services/CrossPromoProjection.h"

namespace
{
namespace TE = TorvoEngine;

TE::Vector4 Clip(const TE::Matrix4x4& m, float x, float y, float z)
{
    return m * TE::Vector4{x, y, z, 1.0f};
}

TEST(CrossPromoProjection, DrawerUnitsMapToClipSpaceWithEitherDepthRange)
{
    // 1334 x 750 pixels at 2 pixels a unit: 667 x 375 units, the top-left corner first.
    const TE::Matrix4x4 p = promo::DrawerProjection(1334, 750, 2, false);
    TE::Vector4 c = Clip(p, 0, 0, -1);
    EXPECT_FLOAT_EQ(c.x, -1.0f);
    EXPECT_FLOAT_EQ(c.y, 1.0f);
    c = Clip(p, 667, 375, -1);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, -1.0f);

    const TE::Matrix4x4 z = promo::DrawerProjection(1334, 750, 2, true);
    EXPECT_NEAR(z.e22, -0.1001001f, 1e-7f); // -1 / (far - near)
    EXPECT_NEAR(z.e23, -0.001001f, 1e-7f);  // -near / (far - near)
    EXPECT_NEAR(Clip(z, 0, 0, -0.01f).z, 0.0f, 1e-6f);
    EXPECT_NEAR(Clip(z, 0, 0, -10.0f).z, 1.0f, 1e-5f);
    // The same layout: x and y as with the other depth range.
    EXPECT_FLOAT_EQ(Clip(z, 100, 50, -0.8f).x, Clip(p, 100, 50, -0.8f).x);
    EXPECT_FLOAT_EQ(Clip(z, 100, 50, -0.8f).y, Clip(p, 100, 50, -0.8f).y);

    struct Case
    {
        const char* version;
        bool zeroToOne;
    } cases[] = {{"OpenGL ES 3.2 Mesa 22.3.6", false},
                 {"Metal", true},
                 {"Direct3D 11.0 [level 11.0]", true},
                 {"", false}};
    for (const Case& k : cases)
        EXPECT_EQ(promo::UsesZeroToOneDepth(k.version), k.zeroToOne) << k.version;
}

TEST(CrossPromoProjection, TheClipProjectionPutsThePanelsEdgesAtTheViewportsEdges)
{
    // A 1000 x 500 screen at 1 pixel a unit; the visible panel from x = 600 to the right edge.
    const TE::Matrix4x4 p = promo::DrawerProjection(1000, 500, 1, false);
    const TE::Matrix4x4 clip = promo::ClipProjection(600, 0, 400, 500, 1000, 500, p);
    EXPECT_NEAR(Clip(clip, 600, 250, -1).x, -1.0f, 1e-5f);
    EXPECT_NEAR(Clip(clip, 1000, 250, -1).x, 1.0f, 1e-5f);
    EXPECT_NEAR(Clip(clip, 800, 250, -1).x, 0.0f, 1e-5f);
    EXPECT_NEAR(Clip(clip, 800, 0, -1).y, 1.0f, 1e-5f);
    EXPECT_NEAR(Clip(clip, 800, 500, -1).y, -1.0f, 1e-5f);
    EXPECT_LT(Clip(clip, 500, 250, -1).x, -1.0f) << "left of the panel: cut by the viewport";
}
} // namespace
