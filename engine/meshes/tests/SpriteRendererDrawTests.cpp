// Sprite renderers drawn by a camera frame on the OpenGL ES device (software rasteriser) through the
// player's own start-up: forty atlas sprites on two sorting layers batched into dynamic chunks and
// compared with a stored PNG, and two overlapping sprites whose sorting orders decide which one shows.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/meshes/SpriteRenderer.h"
#include "engine/meshes/tests/GlesFrameFixture.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/transform/Transform.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/tests/ForwardFrameSupport.h"
#include "engine/shaders/Material.h"
#include "engine/textures/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "tools/imagediff/ImageDiff.h"

using namespace forward_frame;

namespace
{
const char* ScratchPrefix()
{
    return "torvo-sprites";
}

class SpriteBatchScene : public mesh_frames::GlesFrameTest
{
protected:
    void SetUp() override
    {
        SetUpFrame(true);
        InstallSortingLayers();
        m_Sprite = MakeAtlasSprite();
        m_OtherPage = MakeAtlasSprite();
    }

    // A sprite on a page of its own atlas: a 100 x 100 pixel square at 100 pixels per unit, pivot in the
    // middle.
    Sprite* MakeAtlasSprite()
    {
        Texture2D* page = CreateObjectOfClass<Texture2D>();
        page->Reset();
        EXPECT_TRUE(page->InitTexture(4, 4, kTexFormatRGBA32));
        m_Objects.insert(m_Objects.begin(), page);
        Sprite* sprite = CreateObjectOfClass<Sprite>();
        m_Objects.insert(m_Objects.begin(), sprite);
        sprite->m_Rect = {0, 0, 100, 100};
        sprite->m_Pivot = Vector2f(0.5f, 0.5f);
        sprite->GetRenderData().texture = page;
        SharedSpriteRenderData& data = sprite->GetRenderData().UnshareData();
        for (const Vector3f& c : {Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0),
                                  Vector3f(0.5f, 0.5f, 0), Vector3f(-0.5f, 0.5f, 0)})
            data.vertices.push_back(SpriteVertex{c, Vector2f(c.x + 0.5f, c.y + 0.5f)});
        for (uint16_t i : {0, 1, 2, 0, 2, 3})
            data.indices.push_back(i);
        return sprite;
    }

    SpriteRenderer* AddSprite(const Vector3f& position, const ColorRGBAf& color, bool front, int32_t order,
                              Sprite* sprite = nullptr)
    {
        const char* const components[] = {"Transform", "SpriteRenderer", nullptr};
        GameObject* go = CreateGameObject("Sprite", components);
        m_Objects.push_back(go);
        go->GetTransform()->SetPosition(position);
        SpriteRenderer* renderer = go->QueryComponent<SpriteRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m_Material->GetInstanceID(), 0);
        renderer->SetSprite((sprite != nullptr ? sprite : m_Sprite)->GetInstanceID());
        renderer->SetColor(color);
        renderer->SetSortingLayerID(front ? kFrontLayerID : 0);
        renderer->SetSortingOrder(order);
        return renderer;
    }

    Sprite* m_Sprite = nullptr;
    Sprite* m_OtherPage = nullptr;
};
} // namespace

TEST_F(SpriteBatchScene, FortyAtlasSpritesOnTwoLayersDrawInTwoChunks)
{
    // An 8 x 5 grid: the left half on the default layer in warm colours from one atlas page, the right
    // half on the front layer in cool ones from another; each page's sprites make one chunk.
    for (int32_t row = 0; row < 5; ++row)
        for (int32_t column = 0; column < 8; ++column)
        {
            const bool front = column >= 4;
            const float t = row / 4.0f;
            const ColorRGBAf color =
                front ? ColorRGBAf(0.1f, 0.4f + 0.5f * t, 1, 1) : ColorRGBAf(1, 0.8f * t, 0.1f, 1);
            AddSprite(Vector3f(-4.2f + column * 1.2f, -3.0f + row * 1.5f, 0), color, front, row,
                      front ? m_OtherPage : m_Sprite);
        }
    UseWorkers(0);
    FrameCounts counts;
    const imagediff::Image image = Render(&counts);
    EXPECT_EQ(counts.transparent, 40u);
    EXPECT_EQ(counts.draws, 2) << "one chunk per atlas page";
    gles_test::ExpectMatchesGolden(image, TORVO_MESHES_TEST_DATA, "SpriteBatchScene.png", 8, 0.5,
                                   "mesh-golden-failures");
    const uint8_t* warm = Probe(image, -4.2f, -3.0f);
    EXPECT_GT(warm[0], 200);
    EXPECT_LT(warm[2], 60);
    const uint8_t* cool = Probe(image, 0.6f + 1.2f * 3, 3.0f);
    EXPECT_GT(cool[2], 200);
    // The batches written on job workers give the same picture.
    UseWorkers(3);
    EXPECT_TRUE(Render().rgba == image.rgba);
    UseWorkers(0);
}

TEST_F(SpriteBatchScene, SwappingTwoSpritesOrdersFlipsWhichShows)
{
    SpriteRenderer* red = AddSprite(Vector3f(0, 0, 0), ColorRGBAf(1, 0, 0, 1), false, 1);
    SpriteRenderer* green = AddSprite(Vector3f(0.3f, 0, 0), ColorRGBAf(0, 1, 0, 1), false, 2);
    const imagediff::Image first = Render();
    const uint8_t* a = Probe(first, 0.1f, 0.0f);
    EXPECT_GT(a[1], 200) << "green is drawn last";
    EXPECT_LT(a[0], 60);
    red->SetSortingOrder(2);
    green->SetSortingOrder(1);
    const imagediff::Image second = Render();
    const uint8_t* b = Probe(second, 0.1f, 0.0f);
    EXPECT_GT(b[0], 200) << "red is drawn last";
    EXPECT_LT(b[1], 60);
    // A flipped sprite keeps its face culling: it is still drawn.
    red->SetFlipX(true);
    const imagediff::Image flipped = Render();
    const uint8_t* c = Probe(flipped, -0.3f, 0.0f);
    EXPECT_GT(c[0], 200);
}

// A tint of 0.5 goes into the vertex colours through the linear conversion when the player renders in
// linear colour space: the frame (an 8-bit target without conversion) reads back 55; in gamma space 128.
TEST_F(SpriteBatchScene, AHalfTintReadsBackFiftyFiveInALinearFrame)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    ASSERT_NE(nullptr, settings);
    const int32_t kept = settings->m_ActiveColorSpace;
    AddSprite(Vector3f(0, 0, 0), ColorRGBAf(0.5f, 0.5f, 0.5f, 1), false, 0);
    const struct
    {
        int32_t colorSpace;
        int expected;
    } cases[] = {{1, 55}, {0, 128}};
    for (const auto& c : cases)
    {
        settings->m_ActiveColorSpace = c.colorSpace;
        const imagediff::Image image = Render();
        const uint8_t* middle = Probe(image, 0.0f, 0.0f);
        for (int channel = 0; channel < 3; ++channel)
        {
            EXPECT_NEAR(middle[channel], c.expected, 1) << "colour space " << c.colorSpace << ", channel "
                                                        << channel;
        }
    }
    settings->m_ActiveColorSpace = kept;
}

TORVO_ENGINE_TEST_STARTUP()
{
    return mesh_frames::GlesFrameStartup<&ScratchPrefix>();
}
