// The achievement popup on the game's test engine, built as a scene holds it (the panel with its
// animation and the sprite renderer below it, the texture renderer, the localised title): a key with an
// icon sprite shows the sprite only, one without shows the loaded texture, which the release takes off
// and unloads once the animation ends; the sprites load once; an undefined key shows nothing; the test
// run shows every definition 3 s apart.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/level/AchievementPopup.h"
#include "game/level/goals/tests/GoalTestSupport.h"
#include "game/ui/tests/AchievementSetup.h"

namespace achievement_popup_tests
{
using namespace TorvoEngine;
using goal_tests::MeshOf;
using gametest::NativeObject;
using TorvoEngine::icall::Id;

// The engine's side of the popup's renderers, materials, sprites and animation.
struct PopupEngine
{
    // Each map is keyed by the native object, so whichever managed handle the popup passes in, the
    // state lands in the same entry. Reading with operator[] adds a false or null entry for a key
    // not seen yet.
    std::map<NativeObject*, bool> rendererOn;
    std::map<NativeObject*, Material*> materials;
    std::map<NativeObject*, Texture*> mainTextures;
    std::map<NativeObject*, Sprite*> sprites;
    // Set by the replaced Play and cleared only by a test, so an animation lasts exactly as long
    // as the test wants.
    std::map<NativeObject*, bool> playing;
    std::vector<std::string> played;
    std::vector<std::string> loadedTextures;
    std::vector<std::string> unloaded;
    // What the replaced Resources_LoadAll hands out. It is read at the time of the load, so it can
    // be filled after the bodies are replaced, as long as that is before the first show.
    std::vector<Sprite*> iconSprites;
    int spriteLoads = 0;
};
// At namespace scope because the replaced bodies are lambdas that capture nothing and still have
// to reach this state.
PopupEngine g;

// Fixture that builds the popup's hierarchy on the test engine and runs its Start before each
// test. Tests then drive it through Show or the coroutine, step time with Frames, and read the
// outcome from g and the component pointers.
class AchievementPopupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A managed exception thrown during the setup becomes a fatal failure that names its class
        // and message. After a fatal failure in SetUp, gtest skips the test body, so no test runs
        // on a half-built scene; TearDown still runs.
        try
        {
            Prepare();
        }
        catch (const rt::ManagedException& e)
        {
            FAIL() << rt::ClassGetFullName(e.GetClass()) << ": " << e.Message();
        }
    }
    // The order matters: the engine and g are emptied first, then the bodies are replaced, and
    // only then are the objects made and Start called, so that every call Start makes is recorded
    // from clean state.
    void Prepare()
    {
        gametest::ResetEngine();
        goal_tests::RegisterGoalBodies();
        goal_tests::g_meshes.clear();
        g = PopupEngine{};
        gametest::ReplaceBody<Id::Renderer_set_enabled>([](Renderer* r, bool on)
                                                        { g.rendererOn[gametest::NativeOf(r)] = on; });
        gametest::ReplaceBody<Id::Renderer_get_material>(
            [](Renderer* r) -> Material*
            {
                // A reference into the map, so the material made on the first request is stored
                // and returned by later ones. Without that, a texture set through one get_material
                // call could not be read back through the next.
                Material*& m = g.materials[gametest::NativeOf(r)];
                if (m == nullptr)
                    m = static_cast<Material*>(gametest::CreateAsset(rt::ClassOf<Material>(), "Icon"));
                return m;
            });
        // Every property name gets the same id, and the two texture bodies below ignore the id: a
        // material here holds one texture.
        gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) -> int32_t { return 1; });
        gametest::ReplaceBody<Id::Material_GetTexture>([](Material* m, int32_t) -> Texture*
                                                       { return g.mainTextures[gametest::NativeOf(m)]; });
        gametest::ReplaceBody<Id::Material_SetTexture>([](Material* m, int32_t, Texture* t)
                                                       { g.mainTextures[gametest::NativeOf(m)] = t; });
        gametest::ReplaceBody<Id::SpriteRenderer_GetSprite_INTERNAL>(
            [](SpriteRenderer* r) -> Sprite* { return g.sprites[gametest::NativeOf(r)]; });
        gametest::ReplaceBody<Id::SpriteRenderer_SetSprite_INTERNAL>(
            [](SpriteRenderer* r, Sprite* s) { g.sprites[gametest::NativeOf(r)] = s; });
        gametest::ReplaceBody<Id::Animation_Play>(
            [](Animation* a, rt::String* name, PlayMode) -> bool
            {
                g.played.push_back(rt::StringToUtf8(name));
                g.playing[gametest::NativeOf(a)] = true;
                return true;
            });
        gametest::ReplaceBody<Id::Animation_get_isPlaying>([](Animation* a) -> bool
                                                           { return g.playing[gametest::NativeOf(a)]; });
        // Counts each call, which is how a test can tell that a second show reuses the sprites
        // from the first.
        gametest::ReplaceBody<Id::Resources_LoadAll>(
            [](rt::String* path, rt::Object*) -> rt::Array<Object*>*
            {
                ++g.spriteLoads;
                EXPECT_EQ(rt::StringToUtf8(path), AchievementPopup::kSpritesPath);
                auto* out = rt::NewArray<Object*>(static_cast<int32_t>(g.iconSprites.size()));
                for (size_t i = 0; i < g.iconSprites.size(); ++i)
                    (*out)[static_cast<int32_t>(i)] = g.iconSprites[i];
                return out;
            });
        gametest::ReplaceBody<Id::Resources_Load>(
            [](rt::String* path, rt::Object*) -> Object*
            {
                const std::string p = rt::StringToUtf8(path);
                const std::string prefix = AchievementPopup::kTexturePrefix;
                // Only paths that begin with the texture prefix are logged, so other loads, such
                // as a font, do not disturb the check that a sprite show loads no texture.
                if (p.compare(0, prefix.size(), prefix) == 0)
                    g.loadedTextures.push_back(p);
                // Only the icon "trophy" has a texture (and no font is found).
                if (p != prefix + "trophy")
                    return nullptr;
                return gametest::CreateAsset(rt::ClassOf<Texture2D>(), "trophy");
            });
        // Records the name alone and destroys nothing, so a test can compare the exact list of
        // unloads.
        gametest::ReplaceBody<Id::Resources_UnloadAsset>(
            [](Object* o) { g.unloaded.push_back(gametest::NativeOf(o)->name); });

        m_achievements = gametest::InstallAchievements();
        m_achievements->table->set_FilePath(nullptr);
        // One definition per case: "medal" is among the icon sprites, "trophy" is only a texture,
        // and "nothing" is neither. The order counts too, since the test of the full run expects
        // the keys in this sequence.
        Define("first_win", "medal");
        Define("collector", "trophy");
        Define("roller", "nothing");
        m_localization = gametest::Create<LocalizationManager>();
        LocalizationManager::s_instance = m_localization;
        // Only this key gets an entry; "collector" and "roller" have none, which lets a test see
        // what the title shows without a translation.
        m_localization->SetEntry(rt::StringNew("first_win"),
                                 LocalizationEntry::Make(rt::StringNew("First win!"), 1.0f, 1.0f));

        m_popup = gametest::Create<AchievementPopup>();
        m_panel = static_cast<Animation*>(gametest::CreateComponent(rt::ClassOf<Animation>()));
        gametest::Place(m_panel, AchievementPopup::kPanelName, m_popup);
        m_sprite = static_cast<SpriteRenderer*>(gametest::CreateComponent(rt::ClassOf<SpriteRenderer>()));
        gametest::Place(m_sprite, "IconSprite", m_panel);
        m_texture = static_cast<Renderer*>(gametest::CreateComponent(rt::ClassOf<Renderer>()));
        gametest::Place(m_texture, "IconTexture", m_panel);
        m_title = static_cast<TextMesh*>(gametest::CreateComponent(rt::ClassOf<TextMesh>()));
        gametest::AddSibling(m_title, rt::ClassOf<TextMeshHelper>());
        gametest::Place(m_title, "Title", m_panel);
        // "star" comes before "medal" on purpose of the check: a popup that took the first sprite
        // instead of matching the name would show "star" for "first_win" and fail.
        g.iconSprites = {Icon("star"), Icon("medal")};
        gametest::Engine().timedWaits = true;
        // Called by hand once the children are in place, because Start looks them up and stores
        // them in the popup's fields.
        m_popup->Start();
    }
    void TearDown() override
    {
        // The static pointer outlives the fixture, so it is cleared before the engine reset;
        // otherwise it would still point at this test's object.
        LocalizationManager::s_instance = nullptr;
        gametest::RemoveAchievements();
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    // Adds the definition, then takes the last one in the table to set its icon: after the third
    // call the count is 3 and index 2 is changed. This relies on new definitions going to the end.
    void Define(const char* key, const char* icon)
    {
        m_achievements->Define(key, 1);
        AchievementDefinition* d = m_achievements->table->m_definitions->get_Item(
            m_achievements->table->m_definitions->get_Count() - 1);
        d->m_iconName = rt::StringNew(icon);
    }
    static Sprite* Icon(const char* name)
    {
        return static_cast<Sprite*>(gametest::CreateAsset(rt::ClassOf<Sprite>(), name));
    }
    // False means either switched off or never set, and the call itself adds the entry. To tell
    // the two apart, check rendererOn.count before calling this.
    bool On(Component* renderer) { return g.rendererOn[gametest::NativeOf(renderer)]; }
    // Goes through get_material, so it reads the same stored material that the popup writes to,
    // and creates it if nothing has asked for it yet.
    Texture* MainTexture() { return g.mainTextures[gametest::NativeOf(m_texture->get_material())]; }
    // One frame is 0.02 s, so 50 frames make a second and 30 frames make 0.6 s.
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            gametest::AdvanceFrame();
    }

    std::optional<gametest::AchievementSetup> m_achievements;
    LocalizationManager* m_localization = nullptr;
    AchievementPopup* m_popup = nullptr;
    Animation* m_panel = nullptr;
    SpriteRenderer* m_sprite = nullptr;
    Renderer* m_texture = nullptr;
    TextMesh* m_title = nullptr;
};

TEST_F(AchievementPopupTest, StartFindsTheChildrenLiftsThePanelAndKeepsThePopupAcrossScenes)
{
    EXPECT_EQ(m_popup->m_panel, m_panel->get_gameObject());
    EXPECT_EQ(m_popup->m_iconSprite, m_sprite);
    EXPECT_EQ(m_popup->m_iconTextureRenderer, m_texture);
    EXPECT_EQ(m_popup->m_titleText, m_title);
    EXPECT_NE(m_popup->m_titleLocalizer, nullptr);
    EXPECT_TRUE(gametest::NativeOf(m_popup->get_gameObject())->persistent);
    // Neither icon renderer draws before a show (the waiting panel is in a tall window's view).
    for (Component* renderer : {static_cast<Component*>(m_sprite), static_cast<Component*>(m_texture)})
    {
        // The count proves that Start set the renderer explicitly. It has to come before On, which
        // would add the entry and make this check pass regardless.
        EXPECT_EQ(g.rendererOn.count(gametest::NativeOf(renderer)), 1u);
        EXPECT_FALSE(On(renderer));
    }
}

// The waiting panel stays below the popup, in its camera's slice, where its show starts and ends: set at that
// height in the world (beside the scenes, at depth 0) a scene camera of a 4:3 window saw its lower edge.
TEST_F(AchievementPopupTest, ThePanelWaitsInThePopupsOwnSliceAboveItsView)
{
    // Static so that the captureless lambdas can use them, and reset below because their values
    // would survive a repeated run of the test in the same process.
    static std::optional<Vector3> s_local;
    static bool s_world = false;
    s_local.reset();
    s_world = false;
    gametest::ReplaceBody<TorvoEngine::icall::Id::Transform_INTERNAL_set_localPosition>(
        [](Transform*, Vector3* v) { s_local = *v; });
    gametest::ReplaceBody<TorvoEngine::icall::Id::Transform_INTERNAL_set_position>(
        [](Transform*, Vector3*) { s_world = true; });
    // Start already ran during the setup, before these two bodies were replaced; running it again
    // lets them record where the panel is put.
    m_popup->Start();
    ASSERT_TRUE(s_local.has_value()) << "the panel is placed below the popup";
    EXPECT_FALSE(s_world) << "not in the world's coordinates";
    EXPECT_EQ(s_local->x, 0.0f);
    EXPECT_EQ(s_local->y, AchievementPopup::kPanelHeight);
    // With the two checks after it, this bounds the depth: 10 + z must lie between 4.3 and 5.7, so
    // z must lie between -5.7 and -4.3.
    EXPECT_EQ(s_local->z, AchievementPopup::kPanelDepth);
    // The popup's camera stands 10 units before it and sees 4.3 to 5.7 units ahead: the panel's depth.
    EXPECT_GT(10.0f + s_local->z, 4.3f);
    EXPECT_LT(10.0f + s_local->z, 5.7f);
}

TEST_F(AchievementPopupTest, AKeyWithAnIconSpriteShowsTheSpriteAndItsLocalisedNameAndPlaysThePanel)
{
    m_popup->Show(rt::StringNew("first_win"));
    EXPECT_EQ(gametest::NativeOf(m_sprite->get_sprite())->name, "medal");
    EXPECT_TRUE(On(m_sprite));
    EXPECT_FALSE(On(m_texture));
    EXPECT_TRUE(g.loadedTextures.empty()) << "a sprite needs no texture";
    EXPECT_EQ(MeshOf(m_title).text, "First win!");
    EXPECT_EQ(g.played, std::vector<std::string>{AchievementPopup::kClipName});
    // The release still clears and unloads whatever texture the texture renderer's material holds.
    Texture* stale = static_cast<Texture*>(gametest::CreateAsset(rt::ClassOf<Texture2D>(), "stale"));
    // The sprite path never touches this material, so the texture is planted by hand to make the
    // release visible.
    m_texture->get_material()->set_mainTexture(stale);
    // 1.2 s pass with the playing flag still set, which shows that the release waits for the
    // animation and not for a short fixed delay.
    Frames(60);
    EXPECT_EQ(MainTexture(), stale) << "the animation still plays";
    EXPECT_TRUE(g.unloaded.empty());
    g.playing[gametest::NativeOf(m_panel)] = false;
    Frames(30);
    EXPECT_EQ(MainTexture(), nullptr);
    EXPECT_EQ(g.unloaded, std::vector<std::string>{"stale"});
}

TEST_F(AchievementPopupTest, AKeyWithoutASpriteShowsItsTextureWhichIsReleasedWhenTheAnimationEnds)
{
    m_popup->Show(rt::StringNew("collector"));
    // "trophy" matches neither "star" nor "medal", so the popup falls back to the texture.
    EXPECT_EQ(m_sprite->get_sprite(), nullptr);
    EXPECT_FALSE(On(m_sprite));
    EXPECT_TRUE(On(m_texture));
    ASSERT_NE(MainTexture(), nullptr);
    EXPECT_EQ(gametest::NativeOf(MainTexture())->name, "trophy");
    // No translation: the key stands.
    EXPECT_EQ(MeshOf(m_title).text, "collector");
    g.playing[gametest::NativeOf(m_panel)] = false;
    Frames(30);
    EXPECT_EQ(MainTexture(), nullptr);
    EXPECT_EQ(g.unloaded, std::vector<std::string>{"trophy"});

    // Neither sprite nor texture: the texture renderer shows, with no texture.
    m_popup->Show(rt::StringNew("roller"));
    EXPECT_TRUE(On(m_texture));
    EXPECT_FALSE(On(m_sprite));
    EXPECT_EQ(MainTexture(), nullptr);
    // The sprites were loaded once, at the first show.
    EXPECT_EQ(g.spriteLoads, 1);
}

TEST_F(AchievementPopupTest, AnUndefinedKeyRaisesAndShowsNothing)
{
    EXPECT_THROW(m_popup->Show(rt::StringNew("unknown")), rt::ManagedException);
    EXPECT_TRUE(g.played.empty());
    EXPECT_EQ(MeshOf(m_title).text, "");
    EXPECT_EQ(m_popup->get_ShowCount(), 0);
}

TEST_F(AchievementPopupTest, ShowingEveryAchievementShowsEachDefinitionThreeSecondsApart)
{
    // The first show happens inside this call, before any frame is advanced, so the count is
    // already 1 on the next line.
    m_popup->StartCoroutine(m_popup->ShowAllAchievements());
    EXPECT_EQ(m_popup->get_ShowCount(), 1);
    EXPECT_EQ(rt::StringToUtf8(m_popup->get_ShownId()), "first_win");
    Frames(140); // 2.8 s
    EXPECT_EQ(m_popup->get_ShowCount(), 1);
    // 160 frames in all, or 3.2 s: the second show fell between 2.8 s and 3.2 s.
    Frames(20);
    EXPECT_EQ(m_popup->get_ShowCount(), 2);
    EXPECT_EQ(rt::StringToUtf8(m_popup->get_ShownId()), "collector");
    // Now 290 frames, 5.8 s, just short of the third show; the 20 frames after it reach 6.2 s and
    // pass it.
    Frames(130);
    EXPECT_EQ(m_popup->get_ShowCount(), 2);
    Frames(20);
    EXPECT_EQ(m_popup->get_ShowCount(), 3);
    EXPECT_EQ(rt::StringToUtf8(m_popup->get_ShownId()), "roller");
    // Another 6 s, room for two more shows, proves that the run stops after the last definition.
    // The playing flag is never cleared in this test, so the shows follow the clock and do not
    // wait for an animation to end.
    Frames(300);
    EXPECT_EQ(m_popup->get_ShowCount(), 3);
    EXPECT_EQ(g.played.size(), 3u);
}
} // namespace achievement_popup_tests
