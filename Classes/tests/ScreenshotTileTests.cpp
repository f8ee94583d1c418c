// The tiles of super-sized screenshots through the player's own start-up on the OpenGL ES device
// (software rasteriser): each tile shifts every camera's projection by its sub-pixel offset, the capture
// lowers the mip bias of 2D textures with mips and raises anisotropic filtering, and the end restores
// cameras, textures, anisotropy and sRGB write, also for a camera destroyed during the capture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/ScreenManagerIPhone.h"
#include "Classes/Torvo/Screenshot.h"
#include "Classes/Torvo/ScreenshotTiles.h"
#include "engine/camera/Camera.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/textures/Texture2D.h"
#include "tools/imagediff/ImageDiff.h"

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

class ScreenshotTileRender : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Caps = GetGraphicsCaps();
        // The device's own back buffer stands for the screen: 32 x 32.
        m_Options = GetGfxDeviceGLESOptions();
        GfxDeviceGLESOptions options = m_Options;
        options.backBufferSize = [](int32_t* width, int32_t* height)
        {
            *width = 32;
            *height = 32;
        };
        SetGfxDeviceGLESOptions(options);
        m_Device = std::make_unique<GfxDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kContextLevelES30));
        SetGfxDevice(m_Device.get());
        ResolveStaticVertexFormats();
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObject(*it);
        m_Objects.clear();
        SetGfxDevice(nullptr);
        m_Device.reset();
        GetGraphicsCaps() = m_Caps;
        SetGfxDeviceGLESOptions(m_Options);
    }
    RenderTexture* MakeTarget(int32_t width, int32_t height)
    {
        RenderTexture* target = CreateObjectOfClass<RenderTexture>();
        target->SetWidth(width);
        target->SetHeight(height);
        EXPECT_TRUE(target->Create());
        m_Objects.insert(m_Objects.begin(), target);
        return target;
    }
    Texture2D* MakeTexture(bool mips, float bias)
    {
        Texture2D* texture = CreateObjectOfClass<Texture2D>();
        EXPECT_TRUE(texture->InitTexture(16, 16, Texture2D::kTexFormatARGB32Value, mips ? kTextureCreateMipMaps : 0));
        texture->GetSettings().m_MipBias = bias;
        m_Objects.push_back(texture);
        return texture;
    }

    GraphicsCaps m_Caps;
    GfxDeviceGLESOptions m_Options;
    std::unique_ptr<GfxDeviceGLES> m_Device;
    std::vector<Object*> m_Objects;
};

TEST_F(ScreenshotTileRender, TilesShiftEveryCameraAndTheEndRestoresCamerasTexturesAndDeviceSettings)
{
    Camera* ortho = forward_frame::MakeOrthographicCamera(5.0f, m_Objects);
    Camera* perspective = forward_frame::MakeOrthographicCamera(5.0f, m_Objects);
    Camera* doomed = forward_frame::MakeOrthographicCamera(5.0f, m_Objects);
    ASSERT_NE(ortho, nullptr);
    ASSERT_NE(perspective, nullptr);
    ASSERT_NE(doomed, nullptr);
    // The cameras draw into a 64 x 48 target, which gives their pixel rectangles.
    RenderTexture* target = MakeTarget(64, 48);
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
// The back buffer's rows, top first.
std::vector<uint8_t> ReadBackBuffer(int32_t size)
{
    RenderTexture::SetActive(nullptr);
    std::vector<uint8_t> bottomFirst((size_t)size * (size_t)size * 4), rows(bottomFirst.size());
    EXPECT_TRUE(GetGfxDevice().ReadbackImage(0, 0, size, size, bottomFirst.data()));
    const size_t row = (size_t)size * 4;
    for (int32_t y = 0; y < size; ++y)
        std::memcpy(&rows[(size_t)y * row], &bottomFirst[(size_t)(size - 1 - y) * row], row);
    return rows;
}

// Outside the tolerances (or without a stored image) the test fails and writes the actual and the
// difference image; with TORVO_UPDATE_GOLDENS=1 the stored image is written instead.
void CompareWithGolden(const imagediff::Image& actual, const std::string& name)
{
    gles_test::ExpectMatchesGolden(actual, TORVO_CLASSES_TEST_DATA, name, 2, 0.05, "screenshot-golden-failures");
}

TEST_F(ScreenshotTileRender, ASuperSizeTwoCaptureOfAForwardRenderedSceneInterleavesItsTilesIntoTheStoredImage)
{
    constexpr int32_t kSize = 32, kN = 2;
    // The screen is the device's back buffer, which the tiles are read from.
    GetScreenManager().ResetForTests();
    CreateScreenManagerIPhone();
    GetScreenManager().SetSystemScreenSize(kSize, kSize, 1);

    forward_frame::InstallSortingLayers();
    Material* opaque = forward_frame::MakeVertexColorMaterial(false, m_Objects);
    ASSERT_NE(opaque, nullptr);
    Camera* camera = forward_frame::MakeOrthographicCamera(3.0f, m_Objects);
    ASSERT_NE(camera, nullptr);
    camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.1f, 0.3f, 1.0f));
    // Edges off the pixel grid, so that each tile's sub-pixel offset shows at them.
    const uint8_t colors[3][4] = {{230, 60, 40, 255}, {40, 200, 80, 255}, {240, 220, 40, 255}};
    const Vector3f positions[3] = {Vector3f(-0.73f, 1.21f, 1.0f), Vector3f(0.58f, -0.37f, 1.0f),
                                   Vector3f(-0.12f, -1.9f, 1.0f)};
    for (int32_t i = 0; i < 3; ++i)
        forward_frame::AddQuadRenderer(*forward_frame::MakeQuadMesh(0.61f + 0.1f * (float)i, 0.43f, colors[i],
                                                                    m_Objects),
                                       *opaque, positions[i], false, 0, m_Objects);
    const Matrix4x4f before = ComputedProjection(*camera);

    imagediff::Image result;
    result.width = result.height = kSize * kN;
    result.rgba.assign((size_t)result.width * (size_t)result.height * 4, 0);
    std::vector<std::vector<uint8_t>> tiles;
    BeginScreenshotTiles(kN);
    for (int32_t row = 0; row < kN; ++row)
        for (int32_t column = 0; column < kN; ++column)
        {
            RenderScreenshotTile(column, row, kN);
            tiles.push_back(ReadBackBuffer(kSize));
            InterleaveScreenshotTile(tiles.back().data(), kSize, kSize, column, row, kN, result.rgba.data());
        }
    EndScreenshotTiles();

    GetScreenManager().ResetForTests();

    // The tiles differ where edges cross their sub-pixel offsets; result pixel (1, 0) is the column-1 tile's
    // pixel (0, 0).
    EXPECT_NE(tiles[0], tiles[1]);
    EXPECT_NE(tiles[0], tiles[2]);
    EXPECT_EQ(std::memcmp(&result.rgba[4], &tiles[1][0], 4), 0);
    CompareWithGolden(result, "ScreenshotSuperSize2.png");
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(camera->GetProjectionMatrix()[i], before[i]) << i;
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
