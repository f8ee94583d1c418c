// The OpenGL ES device tests' scene (software rasteriser) drawn three ways: on the device directly, through
// a serial client and through a threaded client whose render thread replays the command stream. The pixels
// and the GL calls must be the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesSceneSupport.h"
#include "engine/gfxdevices/opengles/tests/RecordingShimGLES.h"
#include "engine/gfxdevices/threaded/GfxDeviceClient.h"
#include "engine/gfxdevices/threaded/GfxDeviceWorker.h"
#include "engine/objects/tests/support/EngineTestMain.h"

namespace
{
struct SceneRun
{
    std::vector<uint8_t> pixels;
    std::vector<std::string> calls;
};

SceneRun DrawWith(int mode) // 0 direct, 1 serial, 2 threaded
{
    SceneRun run;
    GfxDevice* device =
        mode == 0 ? CreateRealGfxDevice(kGfxRendererOpenGLES3x)
                  : CreateClientDevice(kGfxRendererOpenGLES3x, mode == 2 ? (uint32_t)kGfxCreateThreaded : 0u);
    EXPECT_NE(device, nullptr);
    if (device == nullptr)
        return run;
    GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(device);
    GfxDeviceGLES* gles = dynamic_cast<GfxDeviceGLES*>(client != nullptr ? client->GetRealDevice() : device);
    EXPECT_NE(gles, nullptr);
    if (gles == nullptr)
        return run;
    SetGfxDevice(device);
    device->FinishRendering(); // the render thread is idle before the shim goes in
    {
        gles_test::RecordingShim shim(gles->Api());
        const gles_test::SceneResult scene = gles_test::DrawScene(*device);
        EXPECT_TRUE(scene.ok) << scene.error;
        run.pixels = scene.image.rgba;
        // Every command of the scene has reached the device before the shim goes.
        device->FinishRendering();
        run.calls = shim.Calls();
    }
    SetGfxDevice(nullptr);
    delete device;
    return run;
}

class ClientEquivalence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetGfxDeviceGlobalsForTests();
        InstallGfxDeviceGLES();
    }
    void TearDown() override { ResetGfxDeviceGlobalsForTests(); }
};

TEST_F(ClientEquivalence, DirectSerialAndThreadedGiveTheSamePixelsAndGlCalls)
{
    const SceneRun direct = DrawWith(0);
    const SceneRun serial = DrawWith(1);
    const SceneRun threaded = DrawWith(2);
    ASSERT_EQ(direct.pixels.size(), 64u * 64u * 4u);
    // The scene drew something: the middle of the cube is not the clear colour.
    const uint8_t* middle = &direct.pixels[(32 * 64 + 32) * 4];
    EXPECT_FALSE(middle[0] == 26 && middle[1] == 31 && middle[2] == 51);
    EXPECT_FALSE(direct.calls.empty());
    for (const SceneRun* other : {&serial, &threaded})
    {
        SCOPED_TRACE(other == &serial ? "serial" : "threaded");
        ASSERT_EQ(other->pixels.size(), direct.pixels.size());
        size_t different = 0;
        for (size_t i = 0; i < direct.pixels.size(); ++i)
            different += direct.pixels[i] != other->pixels[i] ? 1 : 0;
        EXPECT_EQ(different, 0u);
        EXPECT_EQ(other->calls, direct.calls);
    }
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.engineCore = false;
    startup.beforeStart = []
    {
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NATIVE_VECTOR_WIDTH", "128", 0);
    };
    return startup;
}
