// The clip texture's zero ring and the transform that puts the clip rectangle on its inner pixels; an
// empty clip has no transform, so nothing is drawn through it.
#include <gtest/gtest.h>

#include "engine/imgui/GUIResources.h"

#include <cmath>

namespace imgui_test
{
TEST(GUIResourcesTest, TheClipTextureIsOpaqueInsideAZeroRing)
{
    uint8_t pixels[kGUIClipTextureSize * kGUIClipTextureSize];
    FillGUIClipTexturePixels(pixels);
    const struct
    {
        int x, y;
        uint8_t value;
    } probes[] = {{0, 0, 0}, {15, 15, 0}, {0, 7, 0}, {7, 15, 0}, {1, 1, 255}, {14, 14, 255}, {8, 3, 255}};
    for (const auto& p : probes)
        EXPECT_EQ(p.value, pixels[p.y * kGUIClipTextureSize + p.x]) << p.x << ", " << p.y;
}

TEST(GUIResourcesTest, TheClipRectangleCoversTheInnerPixels)
{
    Matrix4x4f matrix;
    ASSERT_TRUE(ComputeGUIClipTextureMatrix({10, 20, 100, 50}, matrix));
    const Vector3f topLeft = matrix.MultiplyPoint3(Vector3f(10, 20, 0));
    const Vector3f bottomRight = matrix.MultiplyPoint3(Vector3f(110, 70, 0));
    EXPECT_FLOAT_EQ(0.0625f, topLeft.x);
    EXPECT_FLOAT_EQ(0.0625f, topLeft.y);
    EXPECT_FLOAT_EQ(0.9375f, bottomRight.x);
    EXPECT_FLOAT_EQ(0.9375f, bottomRight.y);
    EXPECT_FLOAT_EQ(1.0f, topLeft.z);
}

TEST(GUIResourcesTest, AnEmptyOrBrokenClipHasNoTransform)
{
    const GUIClipRect rects[] = {
        {0, 0, 0, 10}, {0, 0, 10, 0}, {0, 0, -5, 10}, {0, 0, NAN, 10}, {0, 0, 10, NAN}};
    for (const GUIClipRect& r : rects)
    {
        Matrix4x4f matrix(Matrix4x4f::kIdentity);
        EXPECT_FALSE(ComputeGUIClipTextureMatrix(r, matrix)) << r.width << " x " << r.height;
    }
}
} // namespace imgui_test
