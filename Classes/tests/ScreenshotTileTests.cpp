// The tiles of super-sized screenshots through the player's own start-up on the OpenGL ES device
// (software rasteriser): each tile shifts every camera's projection by its sub-pixel offset, the capture
// lowers the mip bias of 2D textures with mips and raises anisotropic filtering, and the end restores
// cameras, textures, anisotropy and sRGB write, also for a camera destroyed during the capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/Torvo/ScreenshotTiles.h"
#include "engine/camera/Camera.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/opengles/GfxDeviceGLES.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureClasses.h"

namespace
{
std::string s_Scratch;
std::string s_DataFolder;

class PlayerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(forward_frame::StartPlayer(s_DataFolder)); }
    void TearDown() override { PlayerStop(true); }
};

Matrix4x4f ComputedProjection(Camera& camera)
{
    camera.ResetProjectionMatrix();
    return camera.GetProjectionMatrix();
}

class ScreenshotTiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        SetGfxDevice(m_Device.get());
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        m_Objects.clear();
        SetGfxDevice(nullptr);
        m_Device.reset();
    }
    Texture2D* MakeTexture(bool mips, float bias)
    {
        Texture2D* texture = CreateObjectOfClass<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(16, 16, Texture2D::kTexFormatARGB32Value, mips ? kTextureCreateMipMaps : 0));
        texture->GetSettings().m_MipBias = bias;
        m_Objects.push_back(texture);
        return texture;
    }

    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::vector<Object*> m_Objects;
};

TEST_F(ScreenshotTiles, TilesShiftEveryCameraAndTheEndRestoresCamerasTexturesAndDeviceSettings)
{
    Camera* ortho = forward_frame::MakeOrthographicCamera(5.0f, m_Objects);
    Camera* perspective = forward_frame::MakeOrthographicCamera(5.0f, m_Objects);
    Camera* doomed = forward_frame::MakeOrthographicCamera(5.0f, m_Objects);
    ASSERT_NE(ortho, nullptr);
    ASSERT_NE(perspective, nullptr);
    ASSERT_NE(doomed, nullptr);
    // The cameras draw into a 64 x 48 target, which gives their pixel rectangles.
    RenderTexture* target = CreateObjectOfClass<RenderTexture>();
    target->SetWidth(64);
    target->SetHeight(48);
    ASSERT_TRUE(target->Create());
    m_Objects.insert(m_Objects.begin(), target);
    for (Camera* camera : {ortho, perspective, doomed})
        camera->SetTargetTextureID(target->GetInstanceID());
    perspective->SetOrthographic(false);
    Rectf viewport;
    viewport.x = 0.25f;
    viewport.y = 0.25f;
    viewport.width = 0.5f;
    viewport.height = 0.5f;
    perspective->SetNormalizedViewportRect(viewport);
    const Matrix4x4f orthoBase = ComputedProjection(*ortho);
    const Matrix4x4f perspectiveBase = ComputedProjection(*perspective);

    Texture2D* mipped = MakeTexture(true, 0.25f);
    Texture2D* single = MakeTexture(false, 0.5f);
    ASSERT_GT(mipped->CountMipmaps(), 1);
    ASSERT_EQ(single->CountMipmaps(), 1);
    int32_t anisoMin = 0, anisoMax = 0;
    GetUserAnisoLevels(&anisoMin, &anisoMax);
    // The context may have no sRGB-write switch; the setting is what the device answers.
    m_Device->SetSRGBWrite(true);
    const bool srgbWrite = m_Device->GetSRGBWrite();

    BeginScreenshotTiles(2);
    // Super size 2: 2D textures with mips get -1 - log2(2) = -2; the others keep theirs.
    EXPECT_FLOAT_EQ(mipped->GetSettings().m_MipBias, 0.25f - 2.0f);
    EXPECT_FLOAT_EQ(single->GetSettings().m_MipBias, 0.5f);
    int32_t tileMin = 0, tileMax = 0;
    GetUserAnisoLevels(&tileMin, &tileMax);
    EXPECT_EQ(tileMin, 16);
    EXPECT_EQ(tileMax, 16);

    // A camera that goes during the capture is skipped from then on.
    GameObject* doomedObject = doomed->GetGameObjectPtr();
    m_Objects.erase(std::remove(m_Objects.begin(), m_Objects.end(), doomedObject), m_Objects.end());
    DestroyObject(doomedObject);

    const struct
    {
        int column, row;
    } tiles[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& tile : tiles)
    {
        RenderScreenshotTile(tile.column, tile.row, 2);
        const Rectf orthoPixels = ortho->GetPixelRect();
        const Rectf perspectivePixels = perspective->GetPixelRect();
        const float ox = ((float)tile.column / 2.0f - 0.5f) / (orthoPixels.width * 0.5f);
        const float oy = ((float)tile.row / 2.0f - 0.5f) / (orthoPixels.height * 0.5f);
        const float px = ((float)tile.column / 2.0f - 0.5f) / (perspectivePixels.width * 0.5f);
        const float py = ((float)tile.row / 2.0f - 0.5f) / (perspectivePixels.height * 0.5f);
        const Matrix4x4f& o = ortho->GetProjectionMatrix();
        const Matrix4x4f& p = perspective->GetProjectionMatrix();
        EXPECT_FLOAT_EQ(o.Get(0, 3), orthoBase.Get(0, 3) - ox) << tile.column << ", " << tile.row;
        EXPECT_FLOAT_EQ(o.Get(1, 3), orthoBase.Get(1, 3) - oy) << tile.column << ", " << tile.row;
        EXPECT_FLOAT_EQ(o.Get(0, 2), orthoBase.Get(0, 2));
        EXPECT_FLOAT_EQ(p.Get(0, 2), perspectiveBase.Get(0, 2) + px) << tile.column << ", " << tile.row;
        EXPECT_FLOAT_EQ(p.Get(1, 2), perspectiveBase.Get(1, 2) + py) << tile.column << ", " << tile.row;
        EXPECT_FLOAT_EQ(p.Get(0, 3), perspectiveBase.Get(0, 3));
        // The overlay's sRGB switch is undone within the tile.
        EXPECT_EQ(m_Device->GetSRGBWrite(), srgbWrite);
        EXPECT_GT(orthoPixels.width, 0.0f);
    }

    m_Device->SetSRGBWrite(false); // the end restores what the beginning saw
    EndScreenshotTiles();
    EXPECT_EQ(m_Device->GetSRGBWrite(), srgbWrite);
    EXPECT_FLOAT_EQ(mipped->GetSettings().m_MipBias, 0.25f);
    EXPECT_FLOAT_EQ(single->GetSettings().m_MipBias, 0.5f);
    GetUserAnisoLevels(&tileMin, &tileMax);
    EXPECT_EQ(tileMin, anisoMin);
    EXPECT_EQ(tileMax, anisoMax);
    EXPECT_TRUE(perspective->GetNormalizedViewportRect() == viewport);
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(ortho->GetProjectionMatrix()[i], orthoBase[i]) << i;
        EXPECT_FLOAT_EQ(perspective->GetProjectionMatrix()[i], perspectiveBase[i]) << i;
    }
    // An end without a beginning changes nothing.
    EndScreenshotTiles();
    EXPECT_FLOAT_EQ(mipped->GetSettings().m_MipBias, 0.25f);
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        setenv("GALLIUM_DRIVER", "llvmpipe", 0);
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        setenv("LP_NUM_THREADS", "2", 0);
        char scratch[] = "/tmp/torvo-screenshot-tiles-XXXXXX";
        if (mkdtemp(scratch) == nullptr)
            return;
        s_Scratch = scratch;
        setenv("TORVO_APP_ROOT", scratch, 1);
        s_DataFolder = s_Scratch + "/Data";
        std::filesystem::create_directories(s_DataFolder);
        ::testing::AddGlobalTestEnvironment(new PlayerEnvironment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = []
    {
        GetStaticCallbackList().RunDestroy();
        if (!s_Scratch.empty())
            std::filesystem::remove_all(s_Scratch);
    };
    return startup;
}
