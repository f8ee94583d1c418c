// The native bodies of the script-side text classes, called through the internal-call list with
// wrappers whose first field holds the native object: every text call has a body, the 16-bit anchor
// and alignment, the colour conversion, the font queries, and the text generator's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector3.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/text/Font.h"
#include "engine/text/GUILayer.h"
#include "engine/text/GUITexture.h"
#include "engine/text/TextBindings.h"
#include "engine/text/TextMesh.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/textures/Texture2D.h"

using namespace TextRenderingPrivate;
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

namespace
{
// A stand-in for a script wrapper: the 16-byte header, then the native pointer.
struct Wrapper
{
    // The pointer takes bytes 16 to 23; the remaining 8 are spare.
    alignas(16) uint8_t bytes[32] = {};
    // Copied bytewise, since the buffer is raw storage and not a declared pointer. Without an
    // argument the field is null, the state of a generator before Init.
    explicit Wrapper(void* native = nullptr) { std::memcpy(bytes + 16, &native, sizeof(native)); }
    // A view of the same buffer, not a copy: what a call writes into the wrapper shows in Field.
    // The result is valid only as long as this Wrapper lives.
    template <class T> T* As() { return reinterpret_cast<T*>(bytes); }
    void* Field() const
    {
        void* p;
        std::memcpy(&p, bytes + 16, sizeof(p));
        return p;
    }
};

// Gives each test a label object whose text mesh uses the synthetic font. Objects a test makes
// beyond these it must destroy itself.
class TextBindingsTest : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite, so the calls have their bodies by the time a
    // test looks one up.
    static void SetUpTestSuite() { RegisterTextBindings(); }
    void SetUp() override
    {
        m_Font = CreateObjectOfClass<Font>();
        m_Font->Reset();
        text_test::MakeSyntheticFont(*m_Font);
        // The list carries no count; the closing nullptr ends it.
        const char* const names[] = {"Transform", "MeshRenderer", "TextMesh", nullptr};
        m_GameObject = CreateGameObject("Label", names);
        m_TextMesh = static_cast<TextMesh*>(m_GameObject->QueryComponentExactClass(TextMesh::kClassID));
        // The text mesh takes the font by instance ID, not by pointer.
        m_TextMesh->SetFont(m_Font->GetInstanceID());
    }
    // Users go before what they use: first the object with the text mesh, then the text mesh
    // generators, and the font last.
    void TearDown() override
    {
        DestroyObject(m_GameObject);
        DestroyAllTextMeshGenerators();
        DestroyObject(m_Font);
    }
    Font* m_Font = nullptr;
    GameObject* m_GameObject = nullptr;
    TextMesh* m_TextMesh = nullptr;
};

TEST_F(TextBindingsTest, EveryTextCallHasABody)
{
    const std::vector<const char*> missing = icall::ListUnregistered();
    for (const char* name : missing)
    {
        const std::string n(name);
        // rfind with position 0 can match only at the start of the name, so it returns 0 for a
        // name of that class and npos otherwise. Calls of other classes may lack a body without
        // failing this test.
        for (const char* prefix : {"TorvoEngine.GUIText::", "TorvoEngine.GUITexture::", "TorvoEngine.GUILayer::",
                                   "TorvoEngine.TextMesh::", "TorvoEngine.Font::", "TorvoEngine.TextGenerator::"})
            EXPECT_NE(n.rfind(prefix, 0), 0u) << n;
    }
}

// A GUI texture's texture goes through the script call to the native element and back out as null when
// cleared; a GUI layer without registered elements hits nothing.
TEST_F(TextBindingsTest, TheGUITextureTakesItsTextureAndAnEmptyLayerHitsNothing)
{
    const char* const names[] = {"Transform", "GUITexture", nullptr};
    GameObject* badge = CreateGameObject("Badge", names);
    auto* element = badge->QueryComponent<GUITexture>();
    ASSERT_NE(nullptr, element);
    Texture2D* picture = CreateObjectOfClass<Texture2D>();
    // Both wrappers hold plain native pointers; wrapping an object does not keep it alive.
    Wrapper self(element), texture(picture);
    icall::Call<Id::GUITexture_set_texture>(self.As<TE::GUITexture>(), texture.As<TE::Texture>());
    EXPECT_EQ(picture, element->GetTexture());
    // Here the script reference itself is null, which differs from a wrapper whose native field is
    // null.
    icall::Call<Id::GUITexture_set_texture>(self.As<TE::GUITexture>(), nullptr);
    EXPECT_EQ(nullptr, element->GetTexture());
    EXPECT_EQ(nullptr, icall::Call<Id::GUITexture_get_texture>(self.As<TE::GUITexture>()));

    const char* const cameraNames[] = {"Transform", "Camera", "GUILayer", nullptr};
    GameObject* cameraObject = CreateGameObject("GUI Camera", cameraNames);
    Wrapper layer(cameraObject->QueryComponent<GUILayer>());
    // Calls of this kind take a structure by address, so the point has to be a named variable.
    TE::Vector3 point{1, 1, 0};
    EXPECT_EQ(nullptr, icall::Call<Id::GUILayer_INTERNAL_CALL_HitTest>(layer.As<TE::GUILayer>(), &point));
    // The badge goes before the picture it once showed; its texture was cleared above.
    DestroyObject(cameraObject);
    DestroyObject(badge);
    DestroyObject(picture);
}

// Scripts' Graphics.DrawTexture (the immediate-mode GUI's texture drawing) reaches the GUI texture
// drawing: the record's texture is read where the script layout has it, and a null one is reported.
TEST_F(TextBindingsTest, GraphicsDrawTextureReachesTheGUITextureDrawing)
{
    objects_test::LogCapture log;
    // The braces zero the whole record, so its texture stays null while both rectangles are filled
    // in. That null is what the expected message reports.
    TE::InternalDrawTextureArguments record{};
    record.destRect = TE::Rect{0, 0, 10, 10};
    record.uvRect = TE::Rect{0, 0, 1, 1};
    icall::Call<Id::Graphics_DrawTexture>(&record);
    EXPECT_EQ(1u, log.Count("DrawGUITexture: texture is null"));
}

TEST_F(TextBindingsTest, TextMeshSettersTakeSixteenBitsAndTheColourConvertsItsChannels)
{
    Wrapper self(m_TextMesh);
    // 65537 is 0x10001, whose low 16 bits are 1. A setter that kept the full value, or clamped it,
    // would not give 1.
    icall::Call<Id::TextMesh_set_alignment>(self.As<TE::TextMesh>(), 65537);
    EXPECT_EQ(m_TextMesh->GetAlignment(), 1);
    // 65540 is 0x10004, so 4 remains.
    icall::Call<Id::TextMesh_set_anchor>(self.As<TE::TextMesh>(), 65540);
    EXPECT_EQ(m_TextMesh->GetAnchor(), 4);
    icall::Call<Id::TextMesh_set_characterSize>(self.As<TE::TextMesh>(), 0.5f);
    EXPECT_EQ(icall::Call<Id::TextMesh_get_characterSize>(self.As<TE::TextMesh>()), 0.5f);
    icall::Call<Id::TextMesh_set_lineSpacing>(self.As<TE::TextMesh>(), 1.25f);
    EXPECT_EQ(icall::Call<Id::TextMesh_get_lineSpacing>(self.As<TE::TextMesh>()), 1.25f);
    // Red lies above the range and blue below it: 1.5 is clamped to 255 and -1 to 0 when the
    // channels become bytes.
    TE::Color red{1.5f, 0.0f, -1.0f, 1.0f};
    icall::Call<Id::TextMesh_INTERNAL_set_color>(self.As<TE::TextMesh>(), &red);
    EXPECT_EQ(m_TextMesh->GetColor(), ColorRGBA32(255, 0, 0, 255));
    // Reading back starts from the stored bytes, so red returns as 255 / 255 = 1 and not as the
    // 1.5 that was set.
    TE::Color back{};
    icall::Call<Id::TextMesh_INTERNAL_get_color>(self.As<TE::TextMesh>(), &back);
    EXPECT_EQ(back.r, 1.0f);
    EXPECT_EQ(back.b, 0.0f);
    Wrapper font(m_Font);
    icall::Call<Id::TextMesh_set_font>(self.As<TE::TextMesh>(), font.As<TE::Font>());
    EXPECT_EQ(m_TextMesh->GetFontInstanceID(), m_Font->GetInstanceID());
}

TEST_F(TextBindingsTest, FontQueries)
{
    Wrapper self(m_Font);
    EXPECT_FALSE(icall::Call<Id::Font_get_dynamic>(self.As<TE::Font>()));
    EXPECT_EQ(icall::Call<Id::Font_get_fontSize>(self.As<TE::Font>()), 10);
    EXPECT_TRUE(icall::Call<Id::Font_HasCharacter>(self.As<TE::Font>(), (uint16_t)'a'));
    // The synthetic font covers codes 0 to 127 only, and 0x4f60 lies far above them.
    EXPECT_FALSE(icall::Call<Id::Font_HasCharacter>(self.As<TE::Font>(), (uint16_t)0x4f60));
}

TEST_F(TextBindingsTest, TheTextGeneratorLivesFromInitToDisposeAndDisposeTwiceDoesNothing)
{
    Wrapper self;
    // The pointer leads into the buffer of self, so self.Field() shows what Init and Dispose store
    // there.
    TE::TextGenerator* generator = self.As<TE::TextGenerator>();
    icall::Call<Id::TextGenerator_Init>(generator);
    ASSERT_NE(self.Field(), nullptr);
    // No font: the run fails and every count reads 0.
    TE::Color white{1, 1, 1, 1};
    // The first null is the text, the second the font. The generator object exists already, so the
    // counts below are read from a live generator after a failed run.
    EXPECT_FALSE(icall::Call<Id::TextGenerator_INTERNAL_CALL_Populate_Internal_cpp>(
        generator, nullptr, nullptr, &white, 0, 1.0f, 1.0f, 0, true, false, 10, 40, 0, 0, false, 0, 100.0f,
        50.0f, 0.5f, 0.5f, false, false));
    EXPECT_EQ(icall::Call<Id::TextGenerator_get_vertexCount>(generator), 0);
    EXPECT_EQ(icall::Call<Id::TextGenerator_get_characterCount>(generator), 0);
    EXPECT_EQ(icall::Call<Id::TextGenerator_get_lineCount>(generator), 0);
    // An empty text with a font: the closing line feed's quad, one character and one line.
    Wrapper font(m_Font);
    // The same generator is filled again after its failure. A null text counts as an empty one, so
    // only the font decides between failure and success here.
    EXPECT_TRUE(icall::Call<Id::TextGenerator_INTERNAL_CALL_Populate_Internal_cpp>(
        generator, nullptr, font.As<TE::Font>(), &white, 0, 1.0f, 1.0f, 0, true, false, 10, 40, 0, 0, false,
        0, 100.0f, 50.0f, 0.5f, 0.5f, false, false));
    EXPECT_EQ(icall::Call<Id::TextGenerator_get_vertexCount>(generator), 4);
    EXPECT_EQ(icall::Call<Id::TextGenerator_get_characterCount>(generator), 1);
    EXPECT_EQ(icall::Call<Id::TextGenerator_get_lineCount>(generator), 1);
    TE::Rect extents{};
    icall::Call<Id::TextGenerator_INTERNAL_get_rectExtents>(generator, &extents);
    // The extents passed in were 100 and 50; the generator reports them with 0.0001 added to each.
    EXPECT_FLOAT_EQ(extents.width, 100.0001f);
    EXPECT_FLOAT_EQ(extents.height, 50.0001f);
    // The first call clears the field. The second then finds null there, so the native object is
    // not destroyed twice.
    icall::Call<Id::TextGenerator_Dispose_cpp>(generator);
    EXPECT_EQ(self.Field(), nullptr);
    icall::Call<Id::TextGenerator_Dispose_cpp>(generator);
    EXPECT_EQ(self.Field(), nullptr);
}
} // namespace
