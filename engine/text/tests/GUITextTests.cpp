// The GUI text over a camera rectangle: the pixel-correct placement of its block and the screen rectangle
// that agrees with it, the scaled placement, the font and material it falls back to, its stored record,
// and a draw that leaves no vertex-format request behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/gfx/GfxDeviceNull.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/StreamedBinaryReader.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/text/GUIText.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/text/tests/SyntheticFont.h"

using namespace TextRenderingPrivate;

namespace
{
class Screen1024 : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 1024; }
    int32_t GetHeight() const override { return 768; }
};

class GUITextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = GetScreenManagerPtr();
        SetScreenManager(&m_Screen);
        m_Font = CreateObjectOfClass<Font>();
        m_Font->Reset();
        text_test::MakeSyntheticFont(*m_Font);
        m_Font->m_PixelScale = 1;
        m_Material = CreateObjectOfClass<Material>();
        m_Material->Reset();
        m_Font->m_DefaultMaterial = PPtr<Material>(m_Material);
        const char* const names[] = {"Transform", "GUIText", nullptr};
        m_GameObject = CreateGameObject("Score", names);
        m_Text = static_cast<GUIText*>(m_GameObject->QueryComponentExactClass(GUIText::kClassID));
        m_Text->SetFont(m_Font->GetInstanceID());
        m_Text->SetText("ab\ncd", 5);
        m_GameObject->GetTransform()->SetPosition(Vector3f(0.5f, 0.5f, 0));
    }
    void TearDown() override
    {
        DestroyObject(m_GameObject);
        DestroyAllTextMeshGenerators();
        DestroyObject(m_Material);
        DestroyObject(m_Font);
        SetScreenManager(m_Previous);
    }
    Screen1024 m_Screen;
    ScreenManager* m_Previous = nullptr;
    Font* m_Font = nullptr;
    Material* m_Material = nullptr;
    GameObject* m_GameObject = nullptr;
    GUIText* m_Text = nullptr;
};

TEST_F(GUITextTest, PixelCorrectPlacesTheBlockTopLeftAtTheViewportPointAndTheScreenRectAgrees)
{
    ASSERT_NE(m_Text, nullptr);
    Matrix4x4f view, projection;
    ASSERT_TRUE(m_Text->GetDrawMatrices(TextRect{0, 0, 1024, 768}, view, projection));
    // Layout (0, 0) is the block's top-left; layout y grows down, pixel y up.
    const Vector3f topLeft = view.MultiplyPoint3(Vector3f(0, 0, 0));
    EXPECT_EQ(topLeft.x, 512.0f);
    EXPECT_EQ(topLeft.y, 384.0f);
    // Two lines on the pixel grid: 21 high (the descent -2 snaps to -1).
    const Vector3f bottomRight = view.MultiplyPoint3(Vector3f(20, 21, 0));
    EXPECT_EQ(bottomRight.x, 532.0f);
    EXPECT_EQ(bottomRight.y, 363.0f);
    const TextRect rect = m_Text->GetScreenRect();
    EXPECT_EQ(rect.x, 512.0f);
    EXPECT_EQ(rect.y, 363.0f);
    EXPECT_EQ(rect.width, 20.0f);
    EXPECT_EQ(rect.height, 21.0f);
    EXPECT_TRUE(m_Text->HitTest(Vector2f(512, 363)));
    EXPECT_FALSE(m_Text->HitTest(Vector2f(532, 370)));

    // The pixel offset moves both.
    m_Text->SetPixelOffset(Vector2f(3, -4));
    ASSERT_TRUE(m_Text->GetDrawMatrices(TextRect{0, 0, 1024, 768}, view, projection));
    EXPECT_EQ(view.MultiplyPoint3(Vector3f(0, 0, 0)).x, 515.0f);
    EXPECT_EQ(m_Text->GetScreenRect().y, 359.0f);
}

TEST_F(GUITextTest, ScaledPlacementFollowsTheObjectScaleAndAZeroScaleCoversNothing)
{
    m_Text->SetPixelCorrect(false);
    m_GameObject->GetTransform()->SetLocalScale(Vector3f(2, 2, 1));
    Matrix4x4f view, projection;
    ASSERT_TRUE(m_Text->GetDrawMatrices(TextRect{0, 0, 1024, 768}, view, projection));
    // k = 2 x pixel scale 1 x 0.05 = 0.1 viewport units per font pixel.
    const Vector3f corner = view.MultiplyPoint3(Vector3f(20, 22, 0));
    EXPECT_FLOAT_EQ(corner.x, 0.5f + 2.0f);
    EXPECT_FLOAT_EQ(corner.y, 0.5f - 2.2f);
    const TextRect rect = m_Text->GetScreenRect();
    EXPECT_FLOAT_EQ(rect.width, 20 * 0.1f * 1024);
    EXPECT_FLOAT_EQ(rect.height, 22 * 0.1f * 768);

    m_GameObject->GetTransform()->SetLocalScale(Vector3f(0, 0, 1));
    const TextRect none = m_Text->GetScreenRect();
    EXPECT_EQ(none.width, 0.0f);
    EXPECT_EQ(none.height, 0.0f);
}

TEST_F(GUITextTest, AMaterialWithoutAFontTakesTheBuiltinFontAndAFontWithoutOneItsOwn)
{
    Font* font = nullptr;
    Material* material = nullptr;
    m_Text->GetFontAndMaterial(font, material);
    EXPECT_EQ(font, m_Font);
    EXPECT_EQ(material, m_Material);
    // Without a built-in font (none is installed here) a text without a font draws nothing.
    objects_test::LogCapture log;
    m_Text->SetFont(0);
    m_Text->GetFontAndMaterial(font, material);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(material, nullptr);
    const TextRect rect = m_Text->GetScreenRect();
    EXPECT_EQ(rect.width, 0.0f);
}

TEST_F(GUITextTest, TheStoredRecordRoundTrips)
{
    m_Text->SetAnchor(4);
    m_Text->SetAlignment(2);
    m_Text->SetPixelOffset(Vector2f(1.5f, -2));
    dynamic_array<uint8_t> bytes;
    MemoryCacheWriter cache(bytes);
    StreamedBinaryWriter writer(0);
    writer.GetCachedWriter().BeginWriting(&cache);
    m_Text->TransferStreamWrite(writer);
    ASSERT_TRUE(writer.GetCachedWriter().EndWriting());
    GUIText* copy = CreateObjectOfClass<GUIText>();
    MemoryCacheReader reader(bytes);
    StreamedBinaryReader in(0, kMemDefault);
    in.GetCachedReader().BeginReading(&reader, 0, bytes.size());
    copy->TransferStreamRead(in);
    EXPECT_EQ(in.GetCachedReader().EndReading(), bytes.size());
    EXPECT_EQ(std::string(copy->GetText().c_str()), "ab\ncd");
    EXPECT_EQ(copy->GetAnchor(), 4);
    EXPECT_EQ(copy->GetAlignment(), 2);
    EXPECT_EQ(copy->GetPixelOffset().x, 1.5f);
    EXPECT_EQ(copy->GetPixelOffset().y, -2.0f);
    EXPECT_EQ(copy->GetColor(), ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(copy->GetPixelCorrect());
    DestroyObject(copy);
}

// Draws the text once from a frame of its own, so whatever the draw leaves on the stack lies below this
// frame's caller.
[[gnu::noinline]] void DrawOnce(GUIText& text)
{
    text.RenderGUIElement(TextRect{0, 0, 1024, 768});
}

// Resolves the start-up vertex formats while a zeroed block covers the stack the draw above used (both
// helpers are called from the same place, so their frames start at one address); true when the block is
// still zero afterwards.
[[gnu::noinline]] bool ResolveKeepsTheStackBlockZero()
{
    uint8_t block[32768];
    std::memset(block, 0, sizeof(block));
    asm volatile("" : : "r"(block) : "memory");
    ResolveStaticVertexFormats();
    asm volatile("" : : "r"(block) : "memory");
    for (uint8_t byte : block)
        if (byte != 0)
            return false;
    return true;
}

// Drawing a text leaves nothing behind in the start-up list of vertex formats: a later resolve of that
// list writes only into formats that still exist, not into the stack the draw once used.
TEST_F(GUITextTest, DrawingLeavesNoFormatRequestBehindForALaterResolve)
{
    GfxDeviceNull device;
    SetGfxDevice(&device);
    ResolveStaticVertexFormats();
    Matrix4x4f view, projection;
    ASSERT_TRUE(m_Text->GetDrawMatrices(TextRect{0, 0, 1024, 768}, view, projection));
    DrawOnce(*m_Text);
    EXPECT_TRUE(ResolveKeepsTheStackBlockZero());
    SetGfxDevice(nullptr);
}
} // namespace
