// The script-side text classes on the engine's fonts and text generator: the generator's cache (one
// generation per string and settings, the relative float tolerance, the flag that is not compared, a new
// font), the settings validation for fonts that are not dynamic, the lazily filled lists and their
// capacities, the visible character count, the texture-rebuilt handlers and the text mesh's values.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/objects/AddComponent.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/api/text/Text.h"
#include "engine/text/Font.h"
#include "engine/text/TextBindings.h"
#include "engine/text/TextMesh.h"
#include "engine/text/TextMeshGenerator.h"
#include "engine/text/tests/SyntheticFont.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "platform/runtime/ClassBuilder.h"

namespace text_script_tests
{
namespace TE = TorvoEngine;
using bindtest::Raised;

// Shared by the two points in one test that count it: 1 after the first generation with a size, 2
// after best fit forces another.
constexpr const char* kSizeWarning = "Font size and style overrides are only supported for dynamic fonts.";

// Each test gets one script-side generator and a default font. The fixture keeps both views of a
// font: m_Fonts holds the engine objects it must destroy, while m_Font and MakeFont's result are
// the script objects the settings take.
class TextScriptTest : public testing::Test
{
protected:
    // The default font is made first, so m_Fonts.front() is the engine object behind m_Font. The
    // texture-rebuilt test depends on that order.
    void SetUp() override
    {
        m_Font = MakeFont("Synthetic");
        m_Generator = rt::NewObject<TE::TextGenerator>();
    }
    // The generator is disposed while the fonts named by its last settings still exist. A test
    // that destroys a font itself must also take it out of m_Fonts, or it would be destroyed a
    // second time here.
    void TearDown() override
    {
        m_Generator->Dispose();
        for (::Object* font : m_Fonts)
            DestroyObject(font);
    }
    // Builds the font on the engine side, records that object for TearDown and hands back its
    // script wrapper. Two fonts made here carry the same synthetic data and differ only in name
    // and identity.
    TE::Font* MakeFont(const char* name)
    {
        auto* font = CreateObjectOfClass<TextRenderingPrivate::Font>();
        // Runs before the name and the glyph data are set, so it cannot undo either.
        font->Reset();
        font->SetName(name);
        text_test::MakeSyntheticFont(*font);
        m_Fonts.push_back(font);
        return reinterpret_cast<TE::Font*>(Scripting::GetOrCreateScriptingObject(font));
    }
    // Settings the synthetic font takes without a warning: size and style 0, no best fit.
    TE::TextGenerationSettings Settings() const
    {
        // Fields not assigned below keep their value-initialized state, and the cache cases count
        // on it: font size 1, pivot x 0.5 and both flags set to true must be real changes from
        // here.
        TE::TextGenerationSettings s{};
        s.font = m_Font;
        s.color = TE::Color{1, 1, 1, 1};
        s.lineSpacing = 1;
        s.scaleFactor = 1;
        s.horizontalOverflow = TE::HorizontalWrapMode::Overflow;
        s.verticalOverflow = TE::VerticalWrapMode::Overflow;
        // Wide enough for the short strings even with wrapping on: synthetic glyphs are 10 wide,
        // so "abcd" needs 40 of the 500.
        s.generationExtents = TE::Vector2{500, 100};
        return s;
    }
    // Whether the settings generated anew: a generation drops the lists read since the previous one.
    bool Generates(rt::String* text, const TE::TextGenerationSettings& s)
    {
        // Reading the vertices sets m_CachedVerts. Without this read the flag could already be
        // false, and a cache hit would then look like a generation.
        m_Generator->get_verts();
        m_Generator->Populate(text, s);
        // A cache hit leaves the flag set from the read above, while a generation clears it, so
        // the negated flag is the answer.
        return !m_Generator->m_CachedVerts;
    }

    // As the first member it is constructed before SetUp makes any script object and destroyed
    // after TearDown has run.
    rt::Frame m_Frame;
    // Engine objects in creation order, destroyed by TearDown. Tests use front() for the default
    // font and back() for the one made last.
    std::vector<::Object*> m_Fonts;
    TE::Font* m_Font = nullptr;
    TE::TextGenerator* m_Generator = nullptr;
};

// The capacities follow from a character count n: (n + 1) x 4 vertices and n + 1 characters. For n
// = 3 that gives 16 vertices, and the default's 204 and 51 fit n = 50.
TEST_F(TextScriptTest, ANewGeneratorHasTheListCapacitiesAndANativeGenerator)
{
    EXPECT_NE(m_Generator->m_Ptr, nullptr);
    EXPECT_EQ(m_Generator->m_Verts->get_Capacity(), 204);
    EXPECT_EQ(m_Generator->m_Characters->get_Capacity(), 51);
    EXPECT_EQ(m_Generator->m_Lines->get_Capacity(), 20);
    auto* small = rt::NewObject<TE::TextGenerator>(int32_t{3});
    EXPECT_EQ(small->m_Verts->get_Capacity(), 16);
    // Disposed through the class library's disposable interface, as the finalizer does.
    reinterpret_cast<rt::IDisposable*>(small)->Dispose();
    // Dispose clears the native pointer, and this is what turns the next call into a script
    // exception instead of a use of a freed generator.
    EXPECT_EQ(small->m_Ptr, nullptr);
    EXPECT_EQ(Raised([&] { small->get_vertexCount(); }), "NullReferenceException: GetRef");
}

// Each step changes one thing against the previous generation and asks whether the cache noticed
// it. The text is compared by content, the font by identity, and the settings field by field.
TEST_F(TextScriptTest, PopulateGeneratesOncePerStringAndSettings)
{
    rt::String* text = rt::StringNew("abc");
    const TE::TextGenerationSettings base = Settings();
    ASSERT_TRUE(Generates(text, base));
    EXPECT_TRUE(m_Generator->m_LastValid);
    // Three quads of four vertices plus four closing ones: 3 x 4 + 4 = 16.
    EXPECT_EQ(m_Generator->get_vertexCount(), 16);
    EXPECT_EQ(m_Generator->get_verts()->get_Count(), 16);
    // An equal string in another object is the same text.
    EXPECT_FALSE(Generates(rt::StringNew("abc"), base));

    // One row is one edit to the settings and whether it must cause a new generation. The lambdas
    // capture nothing, so they convert to plain function pointers.
    struct Case
    {
        const char* change;
        void (*apply)(TE::TextGenerationSettings&);
        bool generates;
    } cases[] = {
        {"red 1.0 to 1.0000001 (relative tolerance)", [](TE::TextGenerationSettings& s) { s.color.r = 1.0000001f; },
         false},
        {"red 0 to 1e-9 from 0", [](TE::TextGenerationSettings& s) { s.color.r = 1e-9f; }, true},
        {"font size by one", [](TE::TextGenerationSettings& s) { s.fontSize = 1; }, true},
        {"generatorFlagA only", [](TE::TextGenerationSettings& s) { s.generatorFlagA = true; }, false},
        {"generatorFlagB", [](TE::TextGenerationSettings& s) { s.generatorFlagB = true; }, true},
        {"pivot x", [](TE::TextGenerationSettings& s) { s.pivot.x = 0.5f; }, true},
        {"anchor", [](TE::TextGenerationSettings& s) { s.textAnchor = TE::TextAnchor::LowerRight; }, true},
    };
    // Every row starts from its own generation, so the outcome of one row cannot influence the
    // next.
    for (const Case& c : cases)
    {
        // From a fresh generation of the base settings (red 0 for the absolute case).
        TE::TextGenerationSettings from = base;
        // The label is also a switch: the row whose text contains "from 0" starts with red 0.
        // Reworded, that row would go from 1 to 1e-9, still generate, and no longer show that a
        // tiny step away from zero counts as a change.
        if (std::string(c.change).find("from 0") != std::string::npos)
            from.color.r = 0;
        // Forces the next Populate to generate. In the first row the generator already holds this
        // text with the base settings, so without this the assertion below would meet a cache hit
        // and stop the test.
        m_Generator->Invalidate();
        ASSERT_TRUE(Generates(text, from));
        TE::TextGenerationSettings to = from;
        c.apply(to);
        // Holds the log while the row runs, since the font size row draws the size warning from a
        // font that is not dynamic.
        objects_test::LogCapture quiet;
        EXPECT_EQ(Generates(text, to), c.generates) << c.change;
    }

    // The last row left other settings in the cache, so the base is generated again and the font
    // becomes the only difference in the next step.
    m_Generator->Invalidate();
    ASSERT_TRUE(Generates(text, base));
    TE::TextGenerationSettings other = base;
    // The second font has the same glyph data as the first, so a new generation here can only come
    // from comparing which font it is.
    other.font = MakeFont("Other");
    EXPECT_TRUE(Generates(text, other)) << "another font";
    EXPECT_TRUE(Generates(rt::StringNew("abd"), other)) << "another string";
}

// The settings stored by the generator refer to a script font whose engine object is then
// destroyed. Such a reference compares equal to null, so a request with no font matches the cached
// one.
TEST_F(TextScriptTest, ADestroyedFontEqualsNullInTheCache)
{
    TE::TextGenerationSettings s = Settings();
    s.font = MakeFont("Doomed");
    rt::String* text = rt::StringNew("ab");
    ASSERT_TRUE(Generates(text, s));
    // back() is the font made just above, so the default font stays alive for TearDown.
    DestroyObject(m_Fonts.back());
    // TearDown walks this list, so the destroyed font has to leave it.
    m_Fonts.pop_back();
    TE::TextGenerationSettings none = s;
    none.font = nullptr;
    EXPECT_FALSE(Generates(text, none));
}

// Validation replaces what a font of fixed size cannot honour and logs it, but only when a
// generation takes place. The number of warnings therefore also shows how often the generator
// worked.
TEST_F(TextScriptTest, ANonDynamicFontWithASizeWarnsOnceAndGeneratesWithSizeZero)
{
    objects_test::LogCapture log;
    TE::TextGenerationSettings s = Settings();
    s.fontSize = 14;
    rt::String* text = rt::StringNew("abc");
    EXPECT_TRUE(Generates(text, s));
    EXPECT_EQ(log.Count(kSizeWarning), 1u);
    EXPECT_EQ(log.Count("Font: 'Synthetic'"), 1u);
    // The synthetic font's own size (10): the first quad is 10 wide, not 14.
    rt::List<TE::UIVertex>* verts = m_Generator->get_verts();
    ASSERT_GE(verts->get_Count(), 4);
    // Seeded far outside any real position, so the first vertex replaces both bounds.
    float left = 1e9f, right = -1e9f;
    // The first four vertices form the quad of the first character, and their horizontal spread is
    // its width.
    for (int32_t i = 0; i < 4; ++i)
    {
        left = std::min(left, verts->get_Item(i).position.x);
        right = std::max(right, verts->get_Item(i).position.x);
    }
    EXPECT_FLOAT_EQ(right - left, 10.0f);
    // The same unvalidated settings hit the cache, so validation does not run and the warning
    // count stays at 1.
    EXPECT_FALSE(Generates(text, s));
    EXPECT_EQ(log.Count(kSizeWarning), 1u);
    // The stored settings are those passed in, not the validated ones.
    EXPECT_EQ(m_Generator->m_LastSettings.fontSize, 14);
    // Best fit differs from the stored settings, so the text is generated again. The size of 14 is
    // still in them, which brings the size warning to 2 beside the first one about best fit.
    s.resizeTextForBestFit = true;
    EXPECT_TRUE(Generates(text, s));
    EXPECT_EQ(log.Count(kSizeWarning), 2u);
    EXPECT_EQ(log.Count("Best fit is only supported for dynamic fonts."), 1u);
}

// Measuring goes through the same cache as Populate, so a repeated measure with equal text and
// settings must not generate again.
TEST_F(TextScriptTest, PreferredSizesShareTheCache)
{
    rt::String* text = rt::StringNew("abcd");
    TE::TextGenerationSettings s = Settings();
    s.horizontalOverflow = TE::HorizontalWrapMode::Wrap;
    // Four glyphs, each 10 wide.
    EXPECT_FLOAT_EQ(m_Generator->GetPreferredWidth(text, s), 40.0f);
    // Sets the cached flag, so the assertion after the second measure can tell a cache hit from a
    // generation.
    m_Generator->get_verts();
    EXPECT_FLOAT_EQ(m_Generator->GetPreferredWidth(text, s), 40.0f);
    EXPECT_TRUE(m_Generator->m_CachedVerts) << "the second measure generated again";
    EXPECT_GT(m_Generator->GetPreferredHeight(text, s), 0.0f);
    // The stored settings keep the caller's own wrap mode after both width and height were
    // measured.
    EXPECT_EQ(m_Generator->m_LastSettings.horizontalOverflow, TE::HorizontalWrapMode::Wrap);
}

// Counts come straight from the generator, while the managed lists stay empty until a getter asks
// for them. The test therefore looks at the list field before it calls any getter.
TEST_F(TextScriptTest, ListsFillOnDemandAndTheVisibleCountFollowsTheQuads)
{
    // Ten characters in a box of one 62-wide line: "abcdef" fits, "ghi" wraps onto a second line that
    // is cut, so six quads and the closing four vertices.
    rt::String* text = rt::StringNew("abcdef ghi");
    TE::TextGenerationSettings s = Settings();
    s.horizontalOverflow = TE::HorizontalWrapMode::Wrap;
    s.verticalOverflow = TE::VerticalWrapMode::Truncate;
    // Six glyphs take 60 of the 62, a seventh would need 70, and a height of 12 leaves room for
    // one line.
    s.generationExtents = TE::Vector2{62, 12};
    ASSERT_TRUE(m_Generator->Populate(text, s));
    EXPECT_EQ(m_Generator->m_Verts->get_Count(), 0) << "filled before it was read";
    // Six quads and the closing vertices: 6 x 4 + 4 = 28. Taking the four off again and dividing
    // by 4 gives the visible count of 6.
    EXPECT_EQ(m_Generator->get_vertexCount(), 28);
    EXPECT_EQ(m_Generator->get_characterCountVisible(), 6);
    EXPECT_EQ(m_Generator->get_verts()->get_Count(), 28);
    EXPECT_EQ(m_Generator->get_characters()->get_Count(), m_Generator->get_characterCount());
    // The wrapped second line was cut, so it gets no entry.
    EXPECT_EQ(m_Generator->get_lines()->get_Count(), 1);
    EXPECT_EQ(m_Generator->get_lines()->get_Item(0).startCharIdx, 0);

    EXPECT_EQ(Raised([&] { m_Generator->GetCharacters(nullptr); }),
              "ArgumentException: The results list cannot be null");
    // With no quads there is nothing to take the closing vertices from, and the count must be 0,
    // not negative.
    m_Generator->Populate(rt::StringNew(""), Settings());
    EXPECT_EQ(m_Generator->get_characterCountVisible(), 0);
}

// A script class made only for this fixture's handlers. The counters are static, so they outlast a
// test run and have to be zeroed before use; one counts the shared event, the other the font's own
// callback.
struct RebuildSeen : rt::Object
{
    static inline int calls = 0;
    static inline int own = 0;
    void OnRebuilt(TE::Font*) { ++calls; }
    void OnOwn() { ++own; }
};

// A rebuild reaches two kinds of listener: the static event, shared by all fonts, and the callback
// stored on the one font. Both are tried first by a direct script call and then by the engine's
// notification.
TEST_F(TextScriptTest, TextureRebuiltHandlersAndTheFontsOwnCallback)
{
    // The class must be registered once per process, and the test body can run more than once in
    // it when tests are repeated.
    static bool registered = false;
    if (!registered)
    {
        registered = true;
        rt::Image* image = rt::ImageGetOrCreate("Assembly-TextTests.dll");
        rt::ClassBuilder<RebuildSeen>(image, "TextTests", "RebuildSeen")
            .TORVO_RT_METHOD(RebuildSeen, OnRebuilt)
            .TORVO_RT_METHOD(RebuildSeen, OnOwn);
        // The image is set up after both methods are listed and before the first object of the
        // class is made.
        rt::ImageSetupAll(image);
    }
    RebuildSeen::calls = RebuildSeen::own = 0;
    auto* seen = rt::NewObject<RebuildSeen>();
    auto* handler = rt::NewDelegate<TE::EngineActionOf<TE::Font*>, &RebuildSeen::OnRebuilt>(seen);
    TE::Font::add_textureRebuilt(handler);
    // Adding the same handler again does not merge it with the first: one rebuild calls it twice.
    TE::Font::add_textureRebuilt(handler);
    m_Font->m_FontTextureRebuildCallback = rt::NewDelegate<TE::FontTextureRebuildCallback, &RebuildSeen::OnOwn>(seen);
    TE::Font::InvokeTextureRebuilt_Internal(m_Font);
    EXPECT_EQ(RebuildSeen::calls, 2);
    EXPECT_EQ(RebuildSeen::own, 1);
    // Removes one of the two entries, so the next rebuild adds 1 to the event's count and makes it
    // 3.
    TE::Font::remove_textureRebuilt(handler);
    // The font system's notification reaches the script method by name.
    TextRenderingPrivate::Font* native = static_cast<TextRenderingPrivate::Font*>(m_Fonts.front());
    native->NotifyTextureRebuilt();
    EXPECT_EQ(RebuildSeen::calls, 3);
    EXPECT_EQ(RebuildSeen::own, 2);
    // Takes out the last entry, which leaves the static event null and no handler behind for later
    // tests.
    TE::Font::remove_textureRebuilt(handler);
    EXPECT_EQ(TE::Font::textureRebuilt, nullptr);
    EXPECT_THAT(Raised([] { TE::Font::InvokeTextureRebuilt_Internal(nullptr); }),
                testing::StartsWith("NullReferenceException"));
}

// The script classes and the method the text bodies use come from one table, made on first use, freed
// when the runtime drops its class tables and made again at the next use.
TEST_F(TextScriptTest, TheScriptTableHoldsTheRecordClassesAndTheRebuildMethodAndIsMadeAgain)
{
    // Copied by value, because the clear callbacks below free the table and a reference would
    // dangle.
    const TextRenderingScriptClasses first = GetTextRenderingScriptClasses();
    auto scriptClass = [](rt::Class* klass) { return reinterpret_cast<ScriptingClassPtr>(klass); };
    EXPECT_EQ(first.uiVertex, scriptClass(rt::ClassOf<TE::UIVertex>()));
    EXPECT_EQ(first.uiCharInfo, scriptClass(rt::ClassOf<TE::UICharInfo>()));
    EXPECT_EQ(first.uiLineInfo, scriptClass(rt::ClassOf<TE::UILineInfo>()));
    EXPECT_EQ(first.textGenerator, scriptClass(rt::ClassOf<TE::TextGenerator>()));
    ASSERT_NE(first.fontInvokeTextureRebuilt.method, nullptr);
    EXPECT_STREQ(Scripting::MethodGetName(first.fontInvokeTextureRebuilt.method), "InvokeTextureRebuilt_Internal");
    // Clear and then fill, the order in which the runtime drops its class tables and offers them
    // again. The next lookup has to build a new table with the same classes and method.
    RunScriptingClassCacheClearCallbacks();
    RunScriptingClassCacheFillCallbacks();
    const TextRenderingScriptClasses& again = GetTextRenderingScriptClasses();
    EXPECT_EQ(again.uiVertex, scriptClass(rt::ClassOf<TE::UIVertex>()));
    EXPECT_EQ(again.fontInvokeTextureRebuilt.method, first.fontInvokeTextureRebuilt.method);
}

// Values are set through the script object and read back through it, and the anchor is also read
// from the engine component, where LowerRight arrives as 8.
TEST_F(TextScriptTest, TextMeshValuesReachTheComponent)
{
    // The list of component names ends at the null entry.
    static const char* const kComponents[] = {"Transform", "MeshRenderer", "TextMesh", nullptr};
    ::GameObject* go = CreateGameObject("Label", kComponents);
    auto* native = go->QueryComponent<TextRenderingPrivate::TextMesh>();
    ASSERT_NE(native, nullptr);
    auto* mesh = reinterpret_cast<TE::TextMesh*>(Scripting::GetOrCreateScriptingObject(native));
    // The cast above proves nothing about the type, so the wrapper's class is compared before any
    // member is used.
    ASSERT_EQ(rt::ObjectGetClass(mesh), rt::ClassOf<TE::TextMesh>());
    mesh->set_font(m_Font);
    EXPECT_EQ(mesh->get_font(), m_Font);
    mesh->set_text(rt::StringNew("Score 12"));
    EXPECT_EQ(rt::StringToUtf8(mesh->get_text()), "Score 12");
    mesh->set_characterSize(2.5f);
    EXPECT_EQ(mesh->get_characterSize(), 2.5f);
    mesh->set_color(TE::Color{1, 0, 0, 1});
    EXPECT_EQ(mesh->get_color().r, 1.0f);
    EXPECT_EQ(mesh->get_color().g, 0.0f);
    mesh->set_anchor(TE::TextAnchor::LowerRight);
    EXPECT_EQ(native->GetAnchor(), 8);
    // Destroys the text mesh along with its game object. The script object outlives it, and its
    // getter must then raise.
    DestroyObject(go);
    TextRenderingPrivate::DestroyAllTextMeshGenerators();
    EXPECT_EQ(Raised([&] { mesh->get_text(); }), "NullReferenceException: ");
}
} // namespace text_script_tests
