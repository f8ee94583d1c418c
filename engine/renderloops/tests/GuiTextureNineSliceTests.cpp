// Camera frames: gUI textures through the camera's GUI layer: the screen rectangle, bordered textures drawn
// with unstretched borders, and the layer's hit test.
#include "engine/renderloops/tests/CameraFrameSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/camera/Camera.h"
#include "engine/core/utilities/Logging.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/renderloops/tests/TexelChecks.h"
#include "engine/shaders/Material.h"
#include "engine/text/GUILayer.h"
#include "engine/text/GUITexture.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureFormat.h"
#include "tools/imagediff/ImageDiff.h"

using namespace camera_frames;
using namespace forward_frame;

namespace
{
// A GUI texture element on its own game object at viewport position (x, y), depth z and scale.
GUITexture* MakeGUITexture(FrameObjects& scene, Texture* texture, float x, float y, float z, float scale,
                           const Rectf& inset)
{
    const char* const names[] = {"Transform", "GUITexture", nullptr};
    GameObject* object = CreateGameObject("Badge", names);
    scene.objects.push_back(object);
    object->GetTransform()->SetPosition(Vector3f(x, y, z));
    object->GetTransform()->SetLocalScale(Vector3f(scale, scale, 1.0f));
    GUITexture* element = object->QueryComponent<GUITexture>();
    element->SetTexture(texture);
    element->SetPixelInset(inset);
    return element;
}

// A 20 x 20 texture: a 4-texel red frame around a green middle.
Texture2D* MakeFramedTexture(FrameObjects& scene)
{
    Texture2D* texture = CreateObjectOfClass<Texture2D>();
    scene.targets.push_back(texture);
    EXPECT_TRUE(texture->InitTexture(20, 20, kTexFormatRGBA32));
    std::vector<ColorRGBA32> texels;
    for (int32_t y = 0; y < 20; ++y)
        for (int32_t x = 0; x < 20; ++x)
        {
            const bool frame = x < 4 || x >= 16 || y < 4 || y >= 16;
            texels.push_back(frame ? ColorRGBA32(255, 0, 0, 255) : ColorRGBA32(0, 255, 0, 255));
        }
    EXPECT_TRUE(texture->SetPixels32(0, texels.data(), (int32_t)texels.size()));
    texture->SetFilterMode(0);
    texture->Apply(false, false);
    return texture;
}
} // namespace

// The element's screen rectangle: viewport position and scale over the camera's pixel rectangle, moved
// and resized by the pixel inset.
TEST(GuiTextureNineSlice, TheScreenRectangleComesFromPositionScaleAndInset)
{
    FrameObjects scene;
    Texture2D* texture = MakeFramedTexture(scene);
    struct Case
    {
        float x, y, scale;
        Rectf inset;
        TextRenderingPrivate::TextRect expected;
    };
    const Case cases[] = {
        {0.5f, 0.5f, 0.0f, Rectf{-32, -32, 64, 64}, {288, 208, 64, 64}},
        {0.25f, 0.5f, 0.5f, Rectf{0, 0, 0, 0}, {0, 120, 320, 240}},
        {1.0f, 0.0f, 0.0f, Rectf{-70, 10, 60, 30}, {570, 10, 60, 30}},
    };
    for (const Case& c : cases)
    {
        GUITexture* element = MakeGUITexture(scene, texture, c.x, c.y, 0.0f, c.scale, c.inset);
        const TextRenderingPrivate::TextRect r = element->GetCameraScreenRect({0, 0, 640, 480});
        EXPECT_FLOAT_EQ(c.expected.x, r.x) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(c.expected.y, r.y) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(c.expected.width, r.width) << c.x << ", " << c.y;
        EXPECT_FLOAT_EQ(c.expected.height, r.height) << c.x << ", " << c.y;
    }
}

// A bordered GUI texture over the camera's image through the camera's GUI layer: the 4-texel frame stays
// 4 pixels wide on every side at two sizes (only the middle stretches); the element draws above the
// scene. Against a stored image.
TEST(GuiTextureNineSlice, ABorderedTextureDrawsOverTheSceneWithUnstretchedBorders)
{
    FilterScene filtered;
    ASSERT_NE(nullptr, AddComponent(*filtered.host, GUILayer::kClassID));
    Texture2D* texture = MakeFramedTexture(filtered.objects);
    // 40 x 24 pixels at the target's lower left, from pixel (8, 8).
    GUITexture* badge = MakeGUITexture(filtered.objects, texture, 0.0f, 0.0f, 1.0f, 0.0f, Rectf{8, 8, 40, 24});
    badge->SetBorders(4, 4, 4, 4);
    const imagediff::Image image = filtered.Frame();
    Compare(image, "GuiTextureNineSlice.png", 8, 0.5);
    // Rows of the read-back count from the top: pixel row y from the bottom is row 63 - y.
    auto at = [&](int32_t x, int32_t y) { return &image.rgba[((size_t)(63 - y) * 64 + (size_t)x) * 4]; };
    for (const auto& [x, y] : {std::pair{8, 20}, std::pair{11, 20}, std::pair{44, 20}, std::pair{47, 20},
                               std::pair{30, 8}, std::pair{30, 11}, std::pair{30, 28}, std::pair{30, 31}})
    {
        EXPECT_EQ(255, at(x, y)[0]) << "frame at " << x << ", " << y;
        EXPECT_EQ(0, at(x, y)[1]) << "frame at " << x << ", " << y;
    }
    for (const auto& [x, y] : {std::pair{12, 20}, std::pair{43, 20}, std::pair{30, 12}, std::pair{30, 27}})
    {
        EXPECT_EQ(0, at(x, y)[0]) << "middle at " << x << ", " << y;
        EXPECT_EQ(255, at(x, y)[1]) << "middle at " << x << ", " << y;
    }
    EXPECT_EQ(Channel(image, 0.0f, 4.0f, 2), 64) << "the background outside the badge";

    // Larger: the frame keeps its 4 pixels.
    badge->SetPixelInset(Rectf{8, 8, 20, 20});
    const imagediff::Image small = filtered.Frame();
    auto atSmall = [&](int32_t x, int32_t y) { return &small.rgba[((size_t)(63 - y) * 64 + (size_t)x) * 4]; };
    EXPECT_EQ(255, atSmall(11, 18)[0]);
    EXPECT_EQ(0, atSmall(12, 18)[0]) << "the middle of a 20 x 20 badge starts after 4 pixels";
    EXPECT_EQ(0, atSmall(23, 18)[0]);
    EXPECT_EQ(255, atSmall(24, 18)[0]);
}

// The GUI layer's registry and hit test: queued changes wait for the next render (added and removed
// before it: not registered; added twice: once); the highest z wins, at equal z the lower instance ID;
// an element on layer 2 is drawn but never hit; outside the viewport nothing is hit.
TEST(GuiTextureNineSlice, HitTestsPickTheHighestZThenTheLowerInstanceID)
{
    FrameObjects scene;
    const char* const names[] = {"Transform", "Camera", "GUILayer", nullptr};
    GameObject* cameraObject = CreateGameObject("GUI Camera", names);
    scene.objects.push_back(cameraObject);
    Camera* camera = cameraObject->QueryComponent<Camera>();
    // The camera's pixel rectangle is its 64 x 64 target's (the test player has no screen).
    camera->SetTargetTextureID(MakeTarget(scene, 64)->GetInstanceID());
    GUILayer* layer = cameraObject->QueryComponent<GUILayer>();
    ASSERT_NE(nullptr, layer);
    Texture2D* texture = MakeFramedTexture(scene);
    GUITexture* first = MakeGUITexture(scene, texture, 0.5f, 0.5f, 0.0f, 1.0f, Rectf{0, 0, 0, 0});
    GUITexture* second = MakeGUITexture(scene, texture, 0.5f, 0.5f, 0.0f, 1.0f, Rectf{0, 0, 0, 0});
    // `first` is the one with the lower instance ID.
    if (second->GetInstanceID() < first->GetInstanceID())
        std::swap(first, second);
    layer->Render(*camera);
    const Rectf pixels = camera->GetPixelRect();
    const Vector3f middle(pixels.x + pixels.width / 2, pixels.y + pixels.height / 2, 0);
    EXPECT_EQ(first, layer->HitTest(middle)) << "equal z: the lower instance ID";

    second->GetGameObjectPtr()->GetTransform()->SetPosition(Vector3f(0.5f, 0.5f, 2.0f));
    EXPECT_EQ(second, layer->HitTest(middle)) << "the higher z";
    second->GetGameObjectPtr()->SetLayer(2);
    EXPECT_EQ(first, layer->HitTest(middle)) << "layer 2 is never hit";
    EXPECT_EQ(nullptr, layer->HitTest(Vector3f(pixels.x + pixels.width, middle.y, 0))) << "outside the viewport";

    // Disabled and enabled again before a render: still registered once; disabled: gone after the render.
    first->SetEnabled(false);
    first->SetEnabled(true);
    const std::vector<int32_t> registered = gui_elements::ApplyChanges();
    EXPECT_EQ(1, std::count(registered.begin(), registered.end(), first->GetInstanceID()));
    first->SetEnabled(false);
    second->SetEnabled(false);
    second->SetEnabled(true);
    layer->Render(*camera);
    EXPECT_EQ(nullptr, layer->HitTest(middle)) << "the disabled element left; the other is on layer 2";
    const std::vector<int32_t> after = gui_elements::ApplyChanges();
    EXPECT_EQ(0, std::count(after.begin(), after.end(), first->GetInstanceID()));
    EXPECT_EQ(1, std::count(after.begin(), after.end(), second->GetInstanceID()));
}

// DrawGUITexture without a texture says so and draws nothing.
TEST(GuiTextureNineSlice, DrawingANullTextureIsReported)
{
    objects_test::LogCapture log;
    DrawGUITexture(Rectf{0, 0, 10, 10}, nullptr, ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(1u, log.Count("DrawGUITexture: texture is null"));
}
