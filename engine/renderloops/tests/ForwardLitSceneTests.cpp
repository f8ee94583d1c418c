// Camera frames: the forward path with lights on the lit scene: base, additive and vertex lights.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include "engine/gfx/GfxDevice.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

// The forward path with lights: the directional light and the ambient harmonics in the base pass, the
// four unimportant lights as vertex lights, and the important point light in one additive pass per
// object it reaches, which lights a warm pool on the floor under it. The picture is the same with 0, 1
// and 7 job workers; turning the point light off takes its additive draws away, as the draw and SetPass
// counts show.
TEST(ForwardLitScene, LightsTheFloorAndCubesWithBaseAdditiveAndVertexLights)
{
    const WorkerCountScope workers;

    LitScene scene;
    UseWorkers(0);
    const LitScene::Frame lit = scene.Render();
    Compare(lit.image, "ForwardLitScene.png", 8, 0.5);
    for (int32_t count : {1, 7})
    {
        UseWorkers(count);
        const LitScene::Frame again = scene.Render();
        EXPECT_EQ(lit.image.rgba, again.image.rgba) << count << " workers";
        EXPECT_EQ(lit.draws, again.draws) << count << " workers";
    }
    UseWorkers(0);

    // The pool: the floor under the lamp is much redder than the floor away from it.
    const Vector3f under(0.5f, 0.0f, -1.5f), away(-3.0f, 0.0f, -2.5f);
    const int32_t pool = scene.RedAt(lit.image, under);
    EXPECT_GT(pool, scene.RedAt(lit.image, away) + 60) << "the point light's pool of light";

    scene.lamp->SetEnabled(false);
    const LitScene::Frame dark = scene.Render();
    EXPECT_LT(scene.RedAt(dark.image, under) + 60, pool) << "no pool without the lamp";
    // The lamp reaches all three objects: one additive draw each, over their three base draws.
    EXPECT_EQ(6, lit.draws) << "three base draws and three additive ones";
    EXPECT_EQ(3, dark.draws);
    EXPECT_LT(dark.setPassCalls, lit.setPassCalls);
    scene.lamp->SetEnabled(true);
}
