// Inline icons: keywords become the text mesh's quad tags with the sprite's rectangle, icons that share a
// material share one extra material slot, a text without keywords leaves the renderer's materials alone,
// a keyword without a sprite stays text, and the renderer's enabled state comes back as it was.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/services/SharedLookupTable.h"
#include "game/sprites/IconRegistry.h"
#include "game/ui/InlineIconText.h"

namespace inline_icon_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

// Serves as both input and output: Mesh seeds it, the replaced getter reads it and the recorded
// setter writes the result back.
std::map<gametest::NativeObject*, std::string> g_texts;
std::map<gametest::NativeObject*, bool> g_enabled;
// The map holds handles rather than pointers, as the arrays are managed objects and the handle is
// what keeps them alive between calls.
std::map<gametest::NativeObject*, uint32_t> g_materials; // renderer -> GC handle of its shared materials
// Counts calls of the replaced setter only. Mesh seeds g_materials directly, so the starting
// material is not counted and 0 means that the icon code wrote nothing.
int g_materialWrites = 0;

// Replaces the text and renderer calls with maps, then fills a sprite table and an icon registry
// for the components to look in. Materials are compared by identity, so three separate ones are
// enough to tell the slots apart.
class InlineIcons : public testing::Test
{
protected:
    void SetUp() override
    {
        g_texts.clear();
        g_enabled.clear();
        g_materials.clear();
        g_materialWrites = 0;
        gametest::ReplaceBody<Id::TextMesh_get_text>([](TE::TextMesh* m) -> rt::String*
                                                     { return S(g_texts[gametest::NativeOf(m)]); });
        gametest::RecordTexts(g_texts);
        gametest::ReplaceBody<Id::TextMesh_get_font>([](TE::TextMesh*) -> TE::Font* { return nullptr; });
        gametest::ReplaceBody<Id::Renderer_get_enabled>([](TE::Renderer* r) -> bool
                                                        { return g_enabled[gametest::NativeOf(r)]; });
        gametest::ReplaceBody<Id::Renderer_set_enabled>([](TE::Renderer* r, bool on)
                                                        { g_enabled[gametest::NativeOf(r)] = on; });
        // A renderer without an entry gives null, not an empty array.
        gametest::ReplaceBody<Id::Renderer_get_sharedMaterials>(
            [](TE::Renderer* r) -> rt::Array<TE::Material*>*
            {
                auto found = g_materials.find(gametest::NativeOf(r));
                return found == g_materials.end()
                           ? nullptr
                           : static_cast<rt::Array<TE::Material*>*>(rt::GCHandleGetTarget(found->second));
            });
        gametest::ReplaceBody<Id::Renderer_set_sharedMaterials>(
            [](TE::Renderer* r, rt::Array<TE::Material*>* materials)
            {
                ++g_materialWrites;
                g_materials[gametest::NativeOf(r)] = rt::GCHandleNew(materials);
            });
        m_fontMaterial = NewMaterial();
        m_atlas = NewMaterial();
        m_other = NewMaterial();
        auto* sprites = gametest::Create<SharedLookupTable>();
        // The second table gives each sprite's x, y, width and height, which come back unchanged
        // in the quad tag: coin's 0.5, 0.25, 0.125 and 0.0625 are the numbers expected in the
        // first test.
        sprites->SetTables(
            S("coin\t'Coin'\thud\t0\t0\t0\t0\t0\t0\t0\t0\t16\t16\t0\n"
              "gem\t'Gem'\thud\t0\t0\t0\t0\t0\t0\t0\t0\t16\t16\t0\n"
              "star\t'Star'\thud\t0\t0\t0\t0\t0\t0\t0\t0\t16\t16\t0\n"),
            S("coin\t0.5\t0.25\t0.125\t0.0625\ngem\t0\t0.5\t0.25\t0.25\nstar\t0.75\t0\t0.25\t0.25\n"));
        Singleton<SharedLookupTable>::s_instance = sprites;
        m_registry = gametest::Create<IconRegistry>();
        m_registry->m_icons = rt::NewArray<InlineIcon*>(4);
        // Coin and gem share m_atlas so that they must share a slot, while star has a material of
        // its own. Ghost is a known keyword with a material, but its sprite is in neither table.
        // Gem's scale of 0.5 is what makes its quad 16 where the others are 32.
        const struct
        {
            const char* keyword;
            const char* sprite;
            float scale;
            TE::Material* material;
        } icons[] = {{"coin", "coin", 1.0f, m_atlas},
                     {"gem", "gem", 0.5f, m_atlas},
                     {"star", "star", 1.0f, m_other},
                     {"ghost", "no such sprite", 1.0f, m_atlas}};
        for (int32_t i = 0; i < 4; ++i)
        {
            auto* icon = rt::NewObject<InlineIcon>();
            icon->m_keyword = S(icons[i].keyword);
            icon->m_spriteName = S(icons[i].sprite);
            icon->m_scale = icons[i].scale;
            icon->m_material = icons[i].material;
            (*m_registry->m_icons)[i] = icon;
        }
        // Both singletons are set by hand and point at objects of this test, so TearDown has to
        // null them before the engine is reset.
        IconRegistry::s_instance = m_registry;
    }
    void TearDown() override
    {
        // The handles are freed before the map is cleared, because clearing alone would lose the
        // numbers and leave the arrays held.
        for (auto& [renderer, handle] : g_materials)
            rt::GCHandleFree(handle);
        g_materials.clear();
        IconRegistry::s_instance = nullptr;
        Singleton<SharedLookupTable>::s_instance = nullptr;
        gametest::ResetEngine();
    }
    static TE::Material* NewMaterial()
    {
        return rt::Cast<TE::Material>(
            static_cast<rt::Object*>(gametest::CreateComponent(rt::ClassOf<TE::Material>())));
    }
    // A text mesh with a renderer whose one material is the font's; `enabled` is the renderer's state.
    TE::TextMesh* Mesh(const std::string& text, bool enabled)
    {
        auto* mesh = gametest::Create<TE::TextMesh>();
        g_texts[gametest::NativeOf(mesh)] = text;
        auto* renderer = static_cast<TE::Renderer*>(gametest::AddSibling(mesh, rt::ClassOf<TE::Renderer>()));
        g_enabled[gametest::NativeOf(renderer)] = enabled;
        auto* materials = rt::NewArray<TE::Material*>(1);
        (*materials)[0] = m_fontMaterial;
        g_materials[gametest::NativeOf(renderer)] = rt::GCHandleNew(materials);
        // Remembers the renderer of the latest mesh only; Materials() and the enabled checks speak
        // of that one, so a test with two meshes must check the first before making the second.
        m_renderer = renderer;
        gametest::AddSibling(mesh, rt::ClassOf<InlineIconText>());
        return mesh;
    }
    // Reads the handle anew at each call, since the setter stores a new handle whenever the
    // materials are replaced.
    rt::Array<TE::Material*>* Materials()
    {
        return static_cast<rt::Array<TE::Material*>*>(
            rt::GCHandleGetTarget(g_materials[gametest::NativeOf(m_renderer)]));
    }
    TE::Material* m_fontMaterial = nullptr;
    TE::Material* m_atlas = nullptr;
    TE::Material* m_other = nullptr;
    IconRegistry* m_registry = nullptr;
    TE::Renderer* m_renderer = nullptr;
};

// The material number in a tag is an index into the renderer's array: 0 is the font's, coin and
// gem both get 1, star gets 2. A keyword matches before a comma and at the end of the text, and
// the text comes back with a space added at each end.
TEST_F(InlineIcons, IconsSharingAMaterialShareItsSlot)
{
    TE::TextMesh* mesh = Mesh("Pay 5 coin or 2 gem, win a star", true);
    mesh->GetComponent<InlineIconText>()->ApplyIcons();
    EXPECT_EQ(g_texts[gametest::NativeOf(mesh)],
              " Pay 5 <quad material=1 size=32 x=0.5 y=0.25 width=0.125 height=0.0625> or 2 "
              "<quad material=1 size=16 x=0 y=0.5 width=0.25 height=0.25>, win a "
              "<quad material=2 size=32 x=0.75 y=0 width=0.25 height=0.25> ");
    rt::Array<TE::Material*>* materials = Materials();
    // An ASSERT, because a shorter array would make the indexing below run past its end.
    ASSERT_EQ(materials->Length(), 3) << "the font's material, the shared atlas, the other atlas";
    EXPECT_EQ((*materials)[0], m_fontMaterial);
    EXPECT_EQ((*materials)[1], m_atlas);
    EXPECT_EQ((*materials)[2], m_other);
    EXPECT_TRUE(g_enabled[gametest::NativeOf(m_renderer)]);
}

TEST_F(InlineIcons, TextsWithoutIconsKeepTheirMaterialsAndTheRendererKeepsItsState)
{
    TE::TextMesh* plain = Mesh("Nothing to see", true);
    plain->GetComponent<InlineIconText>()->ApplyIcons();
    // No keyword was found, so not even the spaces at the ends are added.
    EXPECT_EQ(g_texts[gametest::NativeOf(plain)], "Nothing to see");
    EXPECT_EQ(g_materialWrites, 0);

    // A keyword without a sprite stays text; the renderer that was off is off again.
    TE::TextMesh* ghost = Mesh("a ghost", false);
    ghost->GetComponent<InlineIconText>()->ApplyIcons();
    // The added spaces show that the keyword was found and the text rewritten, though the word
    // itself stayed because its sprite is missing.
    EXPECT_EQ(g_texts[gametest::NativeOf(ghost)], " a ghost ");
    // Ghost's icon does name m_atlas, so a slot is added for an icon that is placed, not for a
    // keyword that merely matches.
    EXPECT_EQ(g_materialWrites, 0) << "no icon was placed";
    EXPECT_FALSE(g_enabled[gametest::NativeOf(m_renderer)]);
}

// The shader override: the text-changed message for its own object puts its shader and the text's colour
// (read the first time only) on the renderer's material; a message for another object or with none
// changes nothing.
TEST(TextShaderOverrideTest, OnlyItsOwnObjectsTextChangeSetsTheShaderAndTheColourReadOnce)
{
    // These are static because the replacement bodies are lambdas without captures, which can
    // reach static locals but not ordinary ones.
    static std::map<TE::Material*, TE::Shader*> s_shaders;
    static std::map<TE::Material*, TE::Color> s_colors;
    static TE::Material* s_material = nullptr;
    static TE::Color s_textColor{0.25f, 0.5f, 0.75f, 1.0f};
    s_shaders.clear();
    s_colors.clear();
    s_material = rt::Cast<TE::Material>(
        static_cast<rt::Object*>(gametest::CreateComponent(rt::ClassOf<TE::Material>())));
    // Every renderer gives the same material, so a message wrongly acted on would show in the maps
    // whichever renderer it used.
    gametest::ReplaceBody<Id::Renderer_get_material>([](TE::Renderer*) -> TE::Material* { return s_material; });
    gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) -> int32_t { return 7; });
    gametest::ReplaceBody<Id::Material_set_shader>([](TE::Material* m, TE::Shader* s) { s_shaders[m] = s; });
    gametest::ReplaceBody<Id::Material_INTERNAL_CALL_SetColor>([](TE::Material* m, int32_t, TE::Color* c)
                                                               { s_colors[m] = *c; });
    // Reads s_textColor at the moment of the call, so a second read after the change below would
    // return the new colour.
    gametest::ReplaceBody<Id::TextMesh_INTERNAL_get_color>([](TE::TextMesh*, TE::Color* c) { *c = s_textColor; });

    auto* mesh = gametest::Create<TE::TextMesh>();
    gametest::AddSibling(mesh, rt::ClassOf<TE::Renderer>());
    auto* textOverride =
        static_cast<TextShaderOverride*>(gametest::AddSibling(mesh, rt::ClassOf<TextShaderOverride>()));
    auto* shader = rt::NewObject<TE::Shader>();
    textOverride->m_shader = shader;
    auto* other = gametest::Create<TE::TextMesh>();

    // These two must come before the object's own message: the empty maps and the null m_renderer
    // prove something only while nothing has been applied yet.
    textOverride->OnTextChanged(nullptr);
    textOverride->OnTextChanged(other->get_gameObject());
    EXPECT_TRUE(s_shaders.empty() && s_colors.empty()) << "another object's text, or none";
    EXPECT_EQ(textOverride->m_renderer, nullptr);

    textOverride->OnTextChanged(mesh->get_gameObject());
    EXPECT_EQ(s_shaders[s_material], shader);
    EXPECT_FLOAT_EQ(s_colors[s_material].b, 0.75f) << "the text's colour";
    // The new colour has blue 0, so 0.75 after the second message can only be the value kept from
    // the first.
    s_textColor = TE::Color{1.0f, 0.0f, 0.0f, 1.0f};
    textOverride->OnTextChanged(mesh->get_gameObject());
    EXPECT_FLOAT_EQ(s_colors[s_material].b, 0.75f) << "read the first time only";
    gametest::ResetEngine();
}
} // namespace inline_icon_tests
