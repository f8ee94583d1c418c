// The deferred loops' light shapes and the stencil states of their volume marks and light passes.
#include <gtest/gtest.h>

#include "engine/renderloops/DeferredLoopShare.h"

using namespace deferred_share;

// How each light is drawn: directional lights and lights crossing both planes as their screen rectangle;
// spot and point lights clear of both planes as their mesh after marking their volume, unless mixed (the
// mixed light's stencil reference already uses bit 6 of the pass); from inside (crossing the near plane
// only) as their far faces; and a light whose mesh is missing as its rectangle.
TEST(DeferredLighting, LightShapes)
{
    struct Case
    {
        const char* what;
        LightType type;
        bool nearPlane, farPlane, mixed, mesh;
        bool rectangle, marks, inside;
    };
    const Case cases[] = {
        {"directional", kLightDirectional, false, false, false, false, true, false, false},
        {"directional crossing both planes", kLightDirectional, true, true, false, true, true, false, false},
        {"point between the planes", kLightPoint, false, false, false, true, false, true, false},
        {"spot between the planes", kLightSpot, false, false, false, true, false, true, false},
        {"mixed point between the planes", kLightPoint, false, false, true, true, false, false, false},
        {"point around the camera", kLightPoint, true, false, false, true, false, false, true},
        {"spot across the far plane", kLightSpot, false, true, false, true, false, false, false},
        {"point crossing both planes", kLightPoint, true, true, false, true, true, false, false},
        {"point without its mesh", kLightPoint, false, false, false, false, true, false, false},
        {"spot without its mesh, around the camera", kLightSpot, true, false, false, false, true, false,
         false},
        {"area light", kLightArea, false, false, false, true, true, false, false},
    };
    for (const Case& c : cases)
    {
        const LightShapeKind kind = ChooseLightShape(c.type, c.nearPlane, c.farPlane, c.mixed, c.mesh);
        EXPECT_EQ(c.rectangle, kind.asRectangle) << c.what;
        EXPECT_EQ(c.marks, kind.marksVolume) << c.what;
        EXPECT_EQ(c.inside, kind.insideVolume) << c.what;
    }
}

// The volume mark inverts bit 16 alone where a face fails the depth test, compared against the light's
// layer bits when it has some; the light's pass compares its reference (and with a mark bit 16 too, which
// it clears as it draws).
TEST(DeferredLighting, VolumeMarkAndLightPassStencils)
{
    const GfxStencilState mark = LightVolumeMarkStencil(0);
    EXPECT_EQ(1, mark.stencilEnable);
    EXPECT_EQ(255, mark.readMask);
    EXPECT_EQ(16, mark.writeMask);
    EXPECT_EQ(8, mark.stencilFuncFront) << "always";
    EXPECT_EQ(8, mark.stencilFuncBack);
    EXPECT_EQ(5, mark.stencilZFailOpFront) << "invert";
    EXPECT_EQ(5, mark.stencilZFailOpBack);
    EXPECT_EQ(0, mark.stencilPassOpFront);
    EXPECT_EQ(0, mark.stencilFailOpBack);
    EXPECT_EQ(6, LightVolumeMarkStencil(4).stencilFuncFront) << "not equal";
    EXPECT_EQ(6, LightVolumeMarkStencil(4).stencilFuncBack);

    const GfxStencilState plain = LightPassStencil(128 | 4, false);
    EXPECT_EQ(132, plain.readMask);
    EXPECT_EQ(255, plain.writeMask);
    EXPECT_EQ(3, plain.stencilFuncFront) << "equal";
    EXPECT_EQ(0, plain.stencilPassOpFront);
    EXPECT_EQ(0, plain.stencilZFailOpBack);
    const GfxStencilState marked = LightPassStencil(128, true);
    EXPECT_EQ(128 | 16, marked.readMask);
    EXPECT_EQ(16, marked.writeMask);
    for (uint8_t op : {marked.stencilPassOpFront, marked.stencilFailOpFront, marked.stencilZFailOpFront,
                       marked.stencilPassOpBack, marked.stencilFailOpBack, marked.stencilZFailOpBack})
        EXPECT_EQ(1, op) << "zero";
}
