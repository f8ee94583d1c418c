// The episode button (star totals, bundle looks, badge, material) and its overlay, the connectivity
// checker and the online reward object that follows its answers, the text wrap, the timed message
// dialog, the rewarded offer prop and the frame-rate display.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/InternetReachability.h"
#include "game/audio/OfferPrompt.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/core/tests/TextRecorder.h"
#include "game/core/tests/ProgressTestSetup.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/EpisodeButton.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/FrameRateDisplay.h"
#include "game/flow/OnlineRewardObject.h"
#include "game/flow/PressButton.h"
#include "game/flow/RewardedOfferProp.h"
#include "game/flow/TimedMessageDialog.h"
#include "game/level/EventTimer.h"
#include "game/level/PropStateSwitch.h"
#include "game/level/ResourceIndexer.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/liveops/RewardReveal.h"
#include "game/render/level/LevelReference.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/RewardUnlock.h"
#include "game/ui/GameConfiguration.h"
#include "game/ui/GameData.h"
#include "game/ui/TextMeshHelper.h"
#include "game/ui/tests/AchievementSetup.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/screens/EpisodeView.h"

namespace episode_reward_tests
{
namespace fs = std::filesystem;
namespace TE = TorvoEngine;
using TE::icall::Id;

// The text goes through c_str(), so one with an embedded zero character would be cut there.
rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

// Read with operator[] in Counter(), which adds an empty entry for an object that never had a
// text. A check that nothing was written must use count() instead.
std::map<gametest::NativeObject*, std::string> g_texts; // text meshes' objects
std::map<TE::Renderer*, TE::Material*> g_materials;     // each renderer's own material
// Keyed by the managed material rather than a native object, so the tint of one button's own copy
// can be looked up through its m_material.
std::map<TE::Material*, TE::Color> g_colors;
std::map<gametest::NativeObject*, TE::Vector3> g_localPositions; // game objects

// Clones keep the overlay component of their original (the one script component these prefabs carry).
TE::Object* Clone(TE::Object* original)
{
    // The copy is built from scratch: it takes the name and, if there is one, a new overlay
    // component. Children, field values and other components of the original are not carried over,
    // so a test that needs them on a clone has to extend this function.
    auto* source = rt::As<TE::GameObject>(original);
    // The suffix is what the tests search for: a prefab named "Badge" is found again as
    // "Badge(Clone)".
    const std::string name = gametest::NativeOf(source)->name + "(Clone)";
    // op_Implicit is the engine's own null test. It also turns false for an object that has been
    // destroyed while the C++ pointer is still set, which a plain comparison with nullptr would
    // miss.
    if (auto* overlay = source->GetComponent<EpisodeOverlay>(); TE::Object::op_Implicit(overlay))
    {
        auto* copy = gametest::Create<EpisodeOverlay>();
        gametest::NativeOf(copy->get_gameObject())->name = name;
        return copy->get_gameObject();
    }
    return rt::NewObject<TE::GameObject>(S(name));
}

// Empties the recording maps and then redirects the engine calls to them. The maps are keyed by
// raw pointers, so an entry left from an earlier test could be taken for that of a new object at
// the same address. TearDown undoes the redirection with PutBackBodies.
void InstallBodies()
{
    g_texts.clear();
    g_materials.clear();
    g_colors.clear();
    g_localPositions.clear();
    gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(&Clone);
    gametest::ReplaceBody<Id::Object_DestroyImmediate>([](TE::Object* o, bool) { gametest::Destroy(o); });
    gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                    { gametest::NativeOf(g)->active = on; });
    // Positions are filed under the game object, not the transform, so a test can look them up
    // with the NativeObject that ChildNamed returns.
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](TE::Transform* t, TE::Vector3* v)
        { g_localPositions[gametest::NativeOf(t->get_gameObject())] = *v; });
    gametest::RecordTexts(g_texts, gametest::TextKey::GameObject);
    // Creating a material leaves its native pointer as it was. The test of the bundle on the
    // device replaces this body with one that sets the pointer.
    gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>([](TE::Material*, TE::Shader*) {});
    // Every property name gets the same id, and the SetColor body below ignores the id. A material
    // therefore keeps the last colour set on it, whichever property was meant.
    gametest::ReplaceBody<Id::Shader_PropertyToID>([](rt::String*) { return 7; });
    gametest::ReplaceBody<Id::Material_INTERNAL_CALL_SetColor>([](TE::Material* m, int32_t, TE::Color* c)
                                                               { g_colors[m] = *c; });
    gametest::ReplaceBody<Id::Renderer_get_material>(
        [](TE::Renderer* r) -> TE::Material*
        {
            // A reference into the map: the first request stores a new material in the renderer's
            // slot and later requests return that same one. Without this, each call would hand out
            // a different material and a tint could not be traced to its renderer.
            TE::Material*& own = g_materials[r];
            if (own == nullptr)
                own = rt::NewObject<TE::Material>(static_cast<TE::Shader*>(nullptr));
            return own;
        });
}

// Gives each test an empty progress store in its own folder, a device with a network, and cleared
// static state. Tests build their data and buttons with the helpers below and then call Start,
// Update or OnDestroy themselves in place of the engine's frame loop.
class EpisodeRewardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder has to exist as a path before the store is made, because the store's file
        // p.dat is placed in it. TearDown deletes the folder with everything in it.
        m_dir = gametest::FreshProgressFolder();
        GameProgress::s_store =
            rt::NewObject<SecureKeyValueStore>(S((m_dir / "p.dat").string()), false, S("k"));
        InstallBodies();
        // From here on these are static members that outlive a test. What one test leaves in them
        // would be seen by the next, so SetUp and TearDown both clear them; a new static used by
        // these tests belongs in both lists.
        GameBehaviour::s_gameData = nullptr;
        GameAssetBundleManager::s_entries = nullptr;
        ResourceIndexer::s_instance = nullptr;
        InternetReachability::s_instance = nullptr;
        InternetReachability::s_changed = nullptr;
        gametest::RemoveAchievements();
        RewardReveal::s_shown = nullptr;
        OnlineRewardObject::s_collected = nullptr;
        // The tests use 0 for a device without a network and 2 for one with a network.
        gametest::Engine().reachability = 2;
        gametest::Engine().realtime = 100.0f;
    }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        GameAssetBundleManager::s_entries = nullptr;
        ResourceIndexer::s_instance = nullptr;
        InternetReachability::s_instance = nullptr;
        InternetReachability::s_changed = nullptr;
        gametest::RemoveAchievements();
        RewardReveal::s_shown = nullptr;
        OnlineRewardObject::s_collected = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail a test that has otherwise passed.
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    // The name must be the one the star totals look up: "E0" for the path "Levels/E0_level", and
    // for a set's record its second constructor argument, such as "A1".
    static void SetStars(const std::string& level, int32_t stars)
    {
        GameProgress::SetInt(S(level + game::kStarsKeySuffix), stars, 1);
    }
    // Game data with one episode of the given levels, set A of two levels and set B of records with
    // star values 3 and 2.
    static GameData* MakeData(int levelCount)
    {
        // With three stars to a level, 30 levels offer 90 stars and the two levels of set A offer
        // 6. Set B instead adds up the star values of its records, 3 + 2 = 5.
        auto* data = gametest::Create<GameData>();
        auto* episode = gametest::Create<EpisodeRecord>();
        // Level names run from E0 to E followed by levelCount - 1, so with 30 levels the last is
        // E29 and stars set on E30 would not count.
        for (int i = 0; i < levelCount; ++i)
            episode->m_levels->Add(
                rt::NewObject<LevelReference>(S("Levels/E" + std::to_string(i) + "_level")));
        data->m_episodes->Add(episode);
        data->m_setA = rt::NewObject<LevelSetCollection>();
        data->m_setA->m_records->Add(rt::NewObject<LevelSetRecord>(S("a0"), S("A0")));
        data->m_setA->m_records->Add(rt::NewObject<LevelSetRecord>(S("a1"), S("A1")));
        data->m_setB = rt::NewObject<LevelSetCollection>();
        data->m_setB->m_records->Add(rt::NewObject<LevelSetRecord>(S("b0"), S("B0")));
        // Just this record has its star value set; the first keeps the 3 it is constructed with.
        auto* two = rt::NewObject<LevelSetRecord>(S("b1"), S("B1"));
        two->m_starValue = 2;
        data->m_setB->m_records->Add(two);
        // Publishing the data in the static field is what lets buttons and overlays find it, so a
        // test calls MakeData before it starts them.
        GameBehaviour::s_gameData = data;
        return data;
    }
    // Marks the bundle as having a local copy on the device.
    static void HaveLocalCopy(const char* bundle)
    {
        // The catalogue is made on the first call and kept on later ones, so several bundles can
        // be marked in one test. Without any call it stays null, which the tests use for content
        // that is missing.
        if (GameAssetBundleManager::s_entries == nullptr)
            GameAssetBundleManager::s_entries = rt::NewObject<BundleCatalogue>();
        auto* entry = rt::NewObject<BundleEntry>();
        // For "content" the path becomes "/data/content.bundle". No file is created there; the
        // entry in the catalogue is all that marks the bundle as local.
        entry->Ctor(S(bundle), S("bundle"), 0, S(std::string("/data/") + bundle + ".bundle"));
        GameAssetBundleManager::s_entries->set_Item(S(bundle), entry);
    }
    // Creates a component on a new object of its own and hangs that object under the parent, so
    // the result is a child and not a second component on the parent's object. AddSibling is used
    // where the latter is wanted.
    template <class T> static T* Child(TE::Component* parent, const char* name)
    {
        auto* child = gametest::Create<T>();
        gametest::Place(child, name, parent);
        return child;
    }
    static TE::GameObject* Prefab(const char* name) { return rt::NewObject<TE::GameObject>(S(name)); }
    // Returns null when there is no such child, which the tests read as "this prefab was not
    // instantiated here".
    static gametest::NativeObject* ChildNamed(TE::Component* parent, const std::string& name)
    {
        TE::Transform* found = parent->get_transform()->Find(S(name));
        return found != nullptr ? gametest::NativeOf(found->get_gameObject()) : nullptr;
    }
    // A button of `kind` with a star counter, a body and a badge anchor.
    EpisodeButton* MakeButton(int32_t kind, const char* bundle)
    {
        // Nothing is started yet, so the caller can still set flags, prefabs and the tint before
        // calling Start.
        auto* button = gametest::Create<EpisodeButton>();
        gametest::Place(button, "Episode 1 Button", nullptr);
        button->m_kind = kind;
        button->m_bundleName = S(bundle);
        // The three children are kept in the fixture's members and each call overwrites them.
        // After a second button is made, Counter() and m_anchor speak of that one, so checks on an
        // earlier button's children must come first.
        m_counter = Child<TE::TextMesh>(button, EpisodeButton::kCounterName);
        m_body = Child<TE::Renderer>(button, EpisodeButton::kBodyName);
        m_anchor = Child<TE::TextMesh>(button, EpisodeButton::kBadgeAnchorName);
        return button;
    }
    std::string Counter() { return g_texts[gametest::NativeOf(m_counter->get_gameObject())]; }

    fs::path m_dir;
    TE::TextMesh* m_counter = nullptr;
    TE::Renderer* m_body = nullptr;
    TE::TextMesh* m_anchor = nullptr;
};

// Three stars a level, less 45 for each cut. With 45 levels and one flag that is 135 - 45 = 90,
// with both flags 135 - 90 = 45. With 60 levels and both flags it is 180 - 90 = 90. At 30 levels
// the second flag adds nothing, because two cuts need a total of 135.
TEST_F(EpisodeRewardTest, TheEpisodeStarTotalFollowsTheBonusFlags)
{
    const struct
    {
        int32_t levels;
        bool first, second;
        int32_t available;
    } cases[] = {
        {29, true, true, 87},                         // below 90: no adjustment
        {30, false, false, 90},                       // no flag
        {30, true, false, 45},  {30, true, true, 45}, // 90 < 135: one cut of 45
        {30, false, true, 45},  {45, true, true, 45}, // 135 with both flags: two cuts
        {45, true, false, 90},  {45, false, true, 90}, {60, true, true, 90},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EpisodeButton::AdjustedEpisodeStars(c.levels, c.first, c.second), c.available)
            << c.levels << " levels, flags " << c.first << c.second;
}

// No bundle is marked as local here, so this also holds the counter to being filled when the
// content is missing.
TEST_F(EpisodeRewardTest, TheCounterShowsTheStarsCollectedOfTheSetOrEpisode)
{
    MakeData(30);
    // E0 and E29 are the first and last of the 30 levels, so their 3 + 2 = 5 stars also show that
    // the sum covers both ends of the list.
    SetStars("E0", 3);
    SetStars("E29", 2);
    SetStars("A1", 1);
    SetStars("B0", 3);
    SetStars("B1", 2);
    const struct
    {
        int32_t kind;
        bool first;
        std::string counter;
    } cases[] = {
        {EpisodeButton::kKindEpisode, false, "5/90"},
        {EpisodeButton::kKindEpisode, true, "5/45"},
        {EpisodeButton::kKindSetA, false, "1/6"},
        {EpisodeButton::kKindSetB, false, "5/5"}, // the records' star values 3 + 2
    };
    for (const auto& c : cases)
    {
        EpisodeButton* button = MakeButton(c.kind, "content");
        // Lowers just the available part: 90 - 45 gives "5/45", while the five collected stars
        // stay as they are.
        button->m_firstBonusFlag = c.first;
        button->Start();
        EXPECT_EQ(Counter(), c.counter) << "kind " << c.kind;
    }
}

TEST_F(EpisodeRewardTest, AnEmptyBundleNameFillsByKindAndAnUnknownKindStaysUntouched)
{
    MakeData(5);
    // Both set kinds have a fixed bundle name to fall back on, and Start writes it into the button
    // when the field is empty.
    for (auto [kind, bundle] : {std::pair{EpisodeButton::kKindSetB, EpisodeButton::kSetBBundle},
                                {EpisodeButton::kKindSetA, EpisodeButton::kSetABundle}})
    {
        EpisodeButton* button = MakeButton(kind, "");
        button->Start();
        EXPECT_EQ(rt::StringToUtf8(button->m_bundleName), bundle);
    }
    // A button of unknown kind gets an overlay prefab and a tint on purpose: the checks below show
    // that Start leaves both unused, along with the name and the counter.
    EpisodeButton* odd = MakeButton(4, "");
    odd->m_overlayPrefab = Prefab("Overlay");
    odd->m_tint = TE::Color{1, 0, 0, 1};
    odd->Start();
    EXPECT_EQ(rt::StringToUtf8(odd->m_bundleName), "");
    EXPECT_EQ(ChildNamed(odd, "Overlay(Clone)"), nullptr);
    EXPECT_EQ(odd->m_material, nullptr);
    // count() tells a text that was never written from one written as empty; Counter() would
    // return an empty string for both.
    EXPECT_EQ(g_texts.count(gametest::NativeOf(m_counter->get_gameObject())), 0u);
}

TEST_F(EpisodeRewardTest, ABundleOnTheDeviceShowsTheBadgeTintAndOverlay)
{
    MakeData(5);
    // The entry must be in the catalogue before Start, which decides there between the available
    // and the missing look.
    HaveLocalCopy("content");
    EpisodeButton* button = MakeButton(EpisodeButton::kKindEpisode, "content");
    button->m_tint = TE::Color{0.5f, 0.25f, 1.0f, 1.0f};
    button->m_badgePrefab = Prefab("Badge");
    button->m_missingPrefab = Prefab("Missing");
    // This prefab needs a real EpisodeOverlay, because Clone carries the component over only if
    // the original has one. A plain object from Prefab() would give a clone without it.
    auto* overlayPrefab = gametest::Create<EpisodeOverlay>();
    gametest::NativeOf(overlayPrefab->get_gameObject())->name = "Overlay";
    button->m_overlayPrefab = overlayPrefab->get_gameObject();
    // The buttons' materials show the episodes' atlas, texture index 0 of the indexer.
    static int nativeStandIn = 0;
    // These are static because the bodies below are lambdas without captures, which can use static
    // locals but not ordinary ones.
    static TE::Texture* atlas = nullptr;
    static TE::Material* slot = nullptr;
    atlas = rt::New<TE::Texture2D>();
    atlas->m_NativePtr = &nativeStandIn;
    slot = rt::New<TE::Material>();
    slot->m_NativePtr = &nativeStandIn;
    // Replaces the empty body from InstallBodies, so that a material made by the button has a
    // native pointer. All materials share one address here, and the test tells them apart by their
    // managed pointers.
    gametest::ReplaceBody<Id::Material_Internal_CreateWithShader>([](TE::Material* m, TE::Shader*)
                                                                  { m->m_NativePtr = &nativeStandIn; });
    // Every material reports the same atlas, so the button's tinted copy leads to the same texture
    // index as the slot it is compared with.
    gametest::ReplaceBody<Id::Material_GetTexture>([](TE::Material*, int32_t) -> TE::Texture*
                                                   { return atlas; });
    // The atlas and the slot were not made through the test engine's Create, so they are answered
    // by hand before the general case reads the name from a NativeObject.
    gametest::ReplaceBody<Id::Object_get_name>(
        [](TE::Object* o) -> rt::String*
        {
            if (o == atlas || o == slot)
                return rt::StringNew(o == atlas ? "Episodes_atlas" : "Episodes");
            return rt::StringNew(gametest::NativeOf(o)->name.c_str());
        });
    // SetUp cleared the instance, so this first request creates it, and the helper below may then
    // use s_instance directly. Being the first entry in the list is what gives the slot index 0.
    ResourceIndexer::get_Instance()->m_baseMaterials->Add(slot);
    // Counts the materials registered under texture index 0. It gives 0 both when there is no
    // registry yet and when the index has no list.
    auto listed = []
    {
        rt::List<TE::Material*>* copies = nullptr;
        rt::Dictionary<int32_t, rt::List<TE::Material*>*>* registered =
            ResourceIndexer::s_instance->m_registered;
        return registered != nullptr && registered->TryGetValue(0, &copies) ? copies->get_Count() : 0;
    };
    button->Start();

    gametest::NativeObject* overlay = ChildNamed(button, "Overlay(Clone)");
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->active) << "episode 0 is in the game data";
    EXPECT_EQ(g_localPositions[overlay].y, EpisodeButton::kOverlayOffsetY);
    EXPECT_EQ(ChildNamed(button, "Missing(Clone)"), nullptr);
    // Start has replaced the prefab in this field with the instance made from it, so the field no
    // longer refers to the object the test assigned.
    ASSERT_TRUE(TE::Object::op_Implicit(button->m_badgePrefab));
    EXPECT_EQ(gametest::NativeOf(button->m_badgePrefab)->name, "Badge(Clone)");
    EXPECT_NE(ChildNamed(m_anchor, "Badge(Clone)"), nullptr) << "the badge sits under its anchor";
    ASSERT_NE(button->m_material, nullptr);
    // Blue is 1.0 in the tint set above, so the colour reached the button's own material and not
    // merely the shared slot.
    EXPECT_EQ(g_colors[button->m_material].b, 1.0f);
    EXPECT_EQ(listed(), 1) << "recorded under its texture index";

    // The badge's flag cleared: no badge on the next visit; destroying releases the material.
    GameProgress::SetBool(S(std::string("content") + EpisodeButton::kBadgeSuffix), false, 1);
    // This button differs from the first in that the badge flag for "content" is now cleared,
    // while the bundle is still local. MakeButton also moves m_anchor on to it.
    EpisodeButton* again = MakeButton(EpisodeButton::kKindEpisode, "content");
    again->m_badgePrefab = Prefab("Badge");
    again->Start();
    // Without a badge to show, Start empties the field, so code that uses it later must be ready
    // for null.
    EXPECT_EQ(again->m_badgePrefab, nullptr);
    EXPECT_EQ(listed(), 2);
    // Releases just this button's copy, taking the list from two entries to one. If it removed the
    // whole index, the first button's material would no longer resolve, which the last check would
    // show.
    again->OnDestroy();
    EXPECT_EQ(listed(), 1) << "the other button's copy is kept";
    EXPECT_EQ(ResourceIndexer::GetIndex(button->m_material), 0) << "its texture index";
}

TEST_F(EpisodeRewardTest, AMissingBundleShowsTheMissingLookAndNoBadge)
{
    MakeData(5);
    EpisodeButton* button = MakeButton(EpisodeButton::kKindEpisode, "content");
    // The press component sits on the button's own object, not on a child, as that is where Start
    // has to find and remove it.
    auto* press = static_cast<PressButton*>(gametest::AddSibling(button, rt::ClassOf<PressButton>()));
    auto* hidden = Child<TE::TextMesh>(button, "Lock");
    // One of the two slots is filled, so Start has to pass over null entries in this array.
    button->m_hideWhenMissing = rt::NewArray<TE::GameObject*>(2);
    (*button->m_hideWhenMissing)[0] = hidden->get_gameObject(); // the second slot stays empty
    button->m_badgePrefab = Prefab("Badge");
    button->m_missingPrefab = Prefab("Missing");
    button->Start();
    EXPECT_NE(ChildNamed(button, "Missing(Clone)"), nullptr);
    // The C++ pointer is still set after the component is destroyed; op_Implicit is what shows
    // that it is gone.
    EXPECT_FALSE(TE::Object::op_Implicit(press)) << "missing content cannot be pressed";
    EXPECT_FALSE(gametest::NativeOf(hidden->get_gameObject())->active);
    EXPECT_EQ(button->m_badgePrefab, nullptr);
    EXPECT_EQ(ChildNamed(m_anchor, "Badge(Clone)"), nullptr);
}

TEST_F(EpisodeRewardTest, TheOverlayShowsOnlyForAnAvailableEpisodeOrWhenForced)
{
    // One episode exists, so index 0 is the only valid one. Index 1 lies just past the end and -1
    // just before the start, and forcing shows the overlay even for index 1.
    MakeData(5);
    const struct
    {
        int32_t index;
        bool force, shown;
    } cases[] = {{0, false, true}, {1, false, false}, {-1, false, false}, {1, true, true}};
    for (const auto& c : cases)
    {
        EpisodeButton* button = MakeButton(EpisodeButton::kKindEpisode, "content");
        button->m_episodeIndex = c.index;
        // The index is set on the button while Refresh is called on the overlay, so the overlay
        // must be placed under its button to find it.
        auto* overlay = Child<EpisodeOverlay>(button, "Overlay");
        overlay->Refresh(c.force);
        EXPECT_EQ(gametest::NativeOf(overlay->get_gameObject())->active, c.shown) << c.index << c.force;
    }
}

// The answers a callback of the checker received, in order.
std::vector<bool> g_answers;
// Filled both by the change event and by the second callback further down, so an entry here does
// not by itself say which of the two called.
std::vector<bool> g_changes;
void Answer(bool online)
{
    g_answers.push_back(online);
}
void Changed(bool online)
{
    g_changes.push_back(online);
}

TEST_F(EpisodeRewardTest, TheCheckerAnswersAtOnceOfflineReusesARecentAnswerAndCanTakeACallbackBack)
{
    // The fixture does not clear these two lists, so the test that uses them has to.
    g_answers.clear();
    g_changes.clear();
    // Kept in a variable because RemoveCallback must later be given the same delegate that was
    // passed to CheckConnection.
    auto* callback = rt::NewDelegate<ConnectivityCallback, &Answer>();
    InternetReachability::add_Changed(rt::NewDelegate<ConnectivityCallback, &Changed>());

    // The offline path calls back inside CheckConnection, so a caller must be ready to be answered
    // before the call returns.
    gametest::Engine().reachability = 0;
    InternetReachability::CheckConnection(callback);
    EXPECT_EQ(g_answers, std::vector<bool>{false}) << "no network: answered at once";
    EXPECT_TRUE(g_changes.empty()) << "nothing recorded";

    // With a network a check runs and answers a frame on; its answer is reused for 10 s.
    gametest::Engine().reachability = 2;
    InternetReachability::CheckConnection(callback);
    ASSERT_TRUE(InternetReachability::Exists());
    InternetReachability* checker = InternetReachability::get_Instance();
    // Still the one offline answer: with a network the callback waits until the checker's Update
    // settles the check.
    EXPECT_EQ(g_answers.size(), 1u) << "a check runs";
    checker->Update();
    EXPECT_EQ(g_answers, (std::vector<bool>{false, true}));
    EXPECT_EQ(g_changes, std::vector<bool>{true}) << "the answer changed";
    EXPECT_TRUE(checker->get_IsReachable());
    // 9.9 s after the answer is still within the ten seconds, so the third answer comes straight
    // from CheckConnection with no Update in between.
    gametest::Engine().realtime += 9.9f;
    InternetReachability::CheckConnection(callback);
    EXPECT_EQ(g_answers, (std::vector<bool>{false, true, true}));
    // 9.9 + 0.2 = 10.1 s puts the last answer out of date, so the next request has to wait for an
    // Update again.
    gametest::Engine().realtime += 0.2f;
    InternetReachability::CheckConnection(callback);
    EXPECT_EQ(g_answers.size(), 3u) << "a check runs";
    checker->Update();
    EXPECT_EQ(g_answers.size(), 4u);
    // The fourth answer was true like the one before it, and the change event is raised only when
    // the value differs.
    EXPECT_EQ(g_changes.size(), 1u);

    // A callback taken back while its check runs is not called; the other waiting one is.
    gametest::Engine().realtime += 10.5f;
    // This delegate records into g_changes as the event handler does. Since the connectivity stays
    // online, the entry it adds below can only come from the direct call.
    auto* other = rt::NewDelegate<ConnectivityCallback, &Changed>();
    InternetReachability::CheckConnection(callback);
    InternetReachability::CheckConnection(other);
    InternetReachability::RemoveCallback(callback);
    checker->Update();
    EXPECT_EQ(g_answers.size(), 4u);
    EXPECT_EQ(g_changes, (std::vector<bool>{true, true})) << "the other callback's answer, no change";
    // One more frame adds nothing, so the waiting callbacks were dropped once they had been
    // answered.
    checker->Update();
    EXPECT_EQ(g_changes.size(), 2u) << "a check answers once";
}

TEST_F(EpisodeRewardTest, TheOnlineRewardShowsBetweenAnOnlineAnswerAndItsCollection)
{
    auto* reward = gametest::Create<OnlineRewardObject>();
    // Needed for the reward to live: without a key prefix it destroys itself in Start, as the next
    // test shows.
    reward->m_keyPrefix = S(OnlineRewardObject::kAchievementPrefix);
    reward->m_rewardType = 1;
    gametest::NativeObject* object = gametest::NativeOf(reward->get_gameObject());
    const gametest::AchievementSetup achievements = gametest::InstallAchievements();
    // Static so that the lambda without captures below can return it.
    static TE::GameObject* s_tagged;
    auto* controller = gametest::Create<EpisodeOverlay>(); // any script component on the tagged object
    s_tagged = controller->get_gameObject();
    gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>(
        [](rt::String* tag) -> TE::GameObject*
        { return rt::StringToUtf8(tag) == TaggedObjectLookup::kControllerTag ? s_tagged : nullptr; });

    reward->Awake();
    reward->Start();
    // Start has sent a request to the checker, and the reward stays hidden until the checker's
    // next Update answers it.
    EXPECT_FALSE(object->active) << "no answer yet";
    InternetReachability* checker = InternetReachability::get_Instance();
    checker->Update();
    EXPECT_TRUE(object->active) << "online, not collected";
    EXPECT_EQ(checker->m_pending, nullptr) << "the answered callback was taken back";

    // The connectivity changes: the object follows a check whose round trip and look-up fail.
    struct Unanswered final : HostResolver, HostPinger
    {
        ProbeJobPtr Resolve(const std::string&) override
        {
            // The job is handed back already finished, so a single Update of the checker settles
            // the check and the test does not wait for a real network.
            auto job = std::make_shared<ProbeJob>();
            job->FinishLookUp(true, "");
            return job;
        }
        ProbeJobPtr Ping(const std::string&) override
        {
            auto job = std::make_shared<ProbeJob>();
            job->FinishRoundTrip(-1.0f);
            return job;
        }
    };
    // One object serves as both resolver and pinger, since it implements both interfaces.
    auto unanswered = std::make_shared<Unanswered>();
    InternetReachability::SetReachabilityProbes(unanswered, unanswered);
    // Twenty seconds is past the ten for which an answer is reused; otherwise the checker would
    // repeat its earlier online answer and not use the probes.
    gametest::Engine().realtime += 20.0f;
    // No callback is passed, so the reward can learn of the result only through the change event
    // it joined.
    InternetReachability::CheckConnection(nullptr);
    checker->Update();
    // Takes the failing probes out again. The check further down is online because of this, and
    // probes left in place would carry over into later tests.
    InternetReachability::SetReachabilityProbes(nullptr, nullptr);
    EXPECT_FALSE(object->active);
    gametest::Engine().reachability = 2;
    gametest::Engine().realtime += 20.0f;
    InternetReachability::CheckConnection(nullptr);
    checker->Update();
    EXPECT_TRUE(object->active);

    // Collected once: counted, revealed on the controller, the achievement reported; a second
    // collection only hides it, and it stays hidden online.
    EXPECT_FALSE(OnlineRewardObject::IsAnyCollected());
    // The fixture does not reset these counters, so the test sets its own starting point before
    // collecting.
    RewardUnlock::s_unlocked = false;
    RewardUnlock::s_calls = 0;
    reward->Collect();
    // The first Collect has hidden the object. It is switched on by hand so that the second call's
    // hiding can be seen.
    reward->get_gameObject()->SetActive(true);
    reward->Collect();
    EXPECT_FALSE(object->active);
    EXPECT_TRUE(RewardUnlock::s_unlocked); // the services are told once, on the first collection
    EXPECT_EQ(RewardUnlock::s_calls, 1);
    // Two calls to Collect leave the stored count at 1, so the count guards against a second
    // reward as well as recording the first.
    EXPECT_EQ(
        GameProgress::GetInt(S(std::string(OnlineRewardObject::kAchievementPrefix) + "Coins"), 0, 1, nullptr),
        1);
    EXPECT_TRUE(OnlineRewardObject::IsAnyCollected());
    ASSERT_NE(RewardReveal::s_shown, nullptr);
    ASSERT_EQ(RewardReveal::s_shown->get_Count(), 1);
    RewardReveal* reveal = RewardReveal::s_shown->get_Item(0);
    EXPECT_EQ(reveal->m_rewardType, 1);
    EXPECT_EQ(reveal->m_quantity, 1);
    // The host is the script component on the object found by the controller tag, which is why
    // that object needs one.
    EXPECT_EQ(reveal->m_host, controller);
    EXPECT_EQ(reveal->m_record->m_value, OnlineRewardObject::kRevealValue);
    EXPECT_EQ(achievements.Progress(OnlineRewardObject::kAchievementKey), 100.0);
    EXPECT_EQ(achievements.Reports(OnlineRewardObject::kAchievementKey), 1) << "reported on the first collection only";
    // Called directly with an online answer: having been collected outweighs being online.
    reward->OnConnectivityChanged(true);
    EXPECT_FALSE(object->active);

    // Destroyed: its handlers leave the checker.
    reward->OnDestroy();
    // The reward was the sole subscriber in this test, so the event is null again once its handler
    // is removed. A handler left behind would be called on a destroyed object.
    EXPECT_EQ(InternetReachability::s_changed, nullptr);
}

TEST_F(EpisodeRewardTest, AnOnlineRewardWithoutKeyPrefixDestroysItselfAtStart)
{
    auto* reward = gametest::Create<OnlineRewardObject>();
    // Taken before Start, because the reward destroys its own object there and should not be asked
    // for it afterwards.
    TE::GameObject* object = reward->get_gameObject();
    reward->Awake();
    reward->Start();
    EXPECT_FALSE(TE::Object::op_Implicit(object));
}
} // namespace episode_reward_tests

namespace timed_dialog_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

std::map<gametest::NativeObject*, std::string> g_texts;
std::map<gametest::NativeObject*, bool> g_rendererOn;
// Counted by the two plain functions below, which serve as the dialog's event handlers and have no
// object to keep a count in. SetUp sets both back to zero.
int g_confirms = 0, g_cancels = 0;
void Confirmed()
{
    ++g_confirms;
}
void Cancelled()
{
    ++g_cancels;
}

// A line may be exactly as long as the width: "one two" has seven characters and stays whole at 7.
// At 3 each word gets a line of its own, and "three" stands although it is longer than the width.
// A width of zero or less returns the text unchanged.
TEST(TextWrap, WordsBreakBeforeTheOneThatReachesTheWidthAndTheFirstWordNeverBreaks)
{
    const struct
    {
        const char* text;
        int32_t width;
        const char* wrapped;
    } cases[] = {
        {"one two three", 7, "one two\nthree"},
        {"one two three", 8, "one two\nthree"},
        {"one two three", 3, "one\ntwo\nthree"},
        {"abcdefgh", 3, "abcdefgh"},
        {"<b>one</b> two", 3, "<b>one</b>\ntwo"},
        {"ab\ncd ef", 4, "ab\ncd\nef"}, // an earlier break is a space again
        {"short", 16, "short"},
        {"any text", 0, "any text"},
        {"any text", -2, "any text"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextLocalization::Wrap(c.text, c.width), c.wrapped) << c.text << " / " << c.width;
}

// Fractions are cut off, not rounded, so 59.9 gives 59 seconds. 3661.5 splits into 3600 + 60 + 1.
// Hours do not roll over into days: 90000 / 3600 = 25. A negative time counts as zero.
TEST(TimedMessageDialogText, TheTimeLeftShowsWholeHoursMinutesAndSeconds)
{
    const std::pair<float, const char*> cases[] = {{0.0f, "00:00:00"},
                                                   {59.9f, "00:00:59"},
                                                   {3661.5f, "01:01:01"},
                                                   {-3.0f, "00:00:00"},
                                                   {90000.0f, "25:00:00"}};
    for (auto [seconds, text] : cases)
        EXPECT_EQ(TimedMessageDialog::FormatTimeLeft(seconds), text) << seconds;
}

// Builds a dialog by hand with its message text, countdown, countdown group and input lock
// registry. Tests call the dialog's frame methods themselves and move the engine's clock to let
// the countdown run.
class TimedMessageDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = gametest::FreshProgressFolder();
        GameProgress::s_store =
            rt::NewObject<SecureKeyValueStore>(S((m_dir / "p.dat").string()), false, S("k"));
        g_texts.clear();
        g_rendererOn.clear();
        g_confirms = g_cancels = 0;
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        gametest::RecordTexts(g_texts, gametest::TextKey::GameObject, "");
        gametest::ReplaceBody<Id::Renderer_set_enabled>(
            [](TE::Renderer* r, bool on) { g_rendererOn[gametest::NativeOf(r->get_gameObject())] = on; });
        // The hub, the lock count and the timer are static, so a dialog left enabled by one test
        // would still hold input in the next. TearDown resets the same fields.
        InputListenerHub::s_event2 = nullptr;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        InputLockRegistry::s_lockCount = 0;
        Singleton<InputLockRegistry>::s_instance = nullptr;
        EventTimer::s_running = false;
        gametest::Engine().realtime = 50.0f;

        m_input = gametest::Create<InputLockRegistry>();
        // The registry is installed as the singleton by hand, before any test enables the dialog
        // and so takes a lock.
        Singleton<InputLockRegistry>::s_instance = m_input;
        m_dialog = gametest::Create<TimedMessageDialog>();
        gametest::Place(m_dialog, "Dialog", nullptr);
        auto* text = gametest::Create<TE::TextMesh>();
        gametest::Place(text, "Text", m_dialog);
        m_dialog->m_textObject = text->get_gameObject();
        auto* countdown = gametest::Create<TE::TextMesh>();
        gametest::Place(countdown, "Countdown", m_dialog);
        // The countdown is shown and hidden through its renderer, so its object needs one; the
        // message text is checked through its content alone.
        gametest::AddSibling(countdown, rt::ClassOf<TE::Renderer>());
        m_dialog->m_countdownText = countdown->get_gameObject();
        m_group = gametest::Create<TE::TextMesh>();
        // No field of the dialog is set to the group: the name and the place under the dialog are
        // what connect them. Unlike the countdown text, the group is hidden by deactivating its
        // object.
        gametest::Place(m_group, TimedMessageDialog::kCountdownGroupName, m_dialog);
        m_dialog->add_Confirmed(rt::NewDelegate<GameAction, &Confirmed>());
        m_dialog->add_Cancelled(rt::NewDelegate<GameAction, &Cancelled>());
    }
    void TearDown() override
    {
        InputListenerHub::s_event2 = nullptr;
        InputListenerHub::s_listeners = nullptr;
        InputListenerHub::s_listenerCount = 0;
        InputLockRegistry::s_lockCount = 0;
        Singleton<InputLockRegistry>::s_instance = nullptr;
        EventTimer::s_running = false;
        gametest::PutBackBodies();
        gametest::ResetEngine();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    std::string Shown(TE::GameObject* g) { return g_texts[gametest::NativeOf(g)]; }
    // A renderer that was never switched reads as off, so a true result proves that the dialog
    // turned it on.
    bool CountdownShown() { return g_rendererOn[gametest::NativeOf(m_dialog->m_countdownText)]; }

    std::filesystem::path m_dir;
    InputLockRegistry* m_input = nullptr;
    TimedMessageDialog* m_dialog = nullptr;
    TE::TextMesh* m_group = nullptr;
};

TEST_F(TimedMessageDialogTest, WhileEnabledTimeStandsStillAndInputIsHeldWhateverTheScaleBefore)
{
    // The scale after closing is 1 even when it was 0.5 or 0 before, so the dialog does not
    // restore an earlier value. Code that slows or pauses time has to set its scale again after
    // the dialog closes.
    for (float before : {1.0f, 0.5f, 0.0f})
    {
        TE::Time::set_timeScale(before);
        m_dialog->OnEnable();
        EXPECT_EQ(TE::Time::get_timeScale(), 0.0f);
        // Each enabling takes one lock and each disabling gives it back. The loop runs this three
        // times, so a lock that was not returned would show as a wrong count in the next round.
        EXPECT_EQ(InputLockRegistry::s_lockCount, 1);
        EXPECT_TRUE(InputListenerHub::IsTop(m_dialog));
        EXPECT_EQ(InputListenerHub::s_listenerCount, 1);
        m_dialog->OnDisable();
        EXPECT_EQ(TE::Time::get_timeScale(), 1.0f) << "before " << before;
        EXPECT_EQ(InputLockRegistry::s_lockCount, 0);
        EXPECT_EQ(InputListenerHub::s_listenerCount, 0);
        EXPECT_EQ(InputListenerHub::s_event2, nullptr) << "the key handler left the hub";
    }
}

TEST_F(TimedMessageDialogTest, EscapeCancelsUntilTheCountdownHasEnded)
{
    // The countdown needs both this progress value and a running EventTimer; the next test leaves
    // the key out and gets no countdown.
    GameProgress::SetInt(S(TimedMessageDialog::kCountdownKey), 1, TimedMessageDialog::kProgressStore);
    EventTimer::StartCountdown(3661.5f);
    m_dialog->OnEnable();
    m_dialog->Start();
    EXPECT_TRUE(CountdownShown());
    // The clock has not moved since the timer was started, so the full 3661.5 s are left and show
    // as 01:01:01.
    m_dialog->Update();
    EXPECT_EQ(Shown(m_dialog->m_countdownText), "01:01:01");
    InputListenerHub::RaiseEvent2(13); // Return: nothing
    EXPECT_EQ(g_cancels, 0);
    InputListenerHub::RaiseEvent2(TimedMessageDialog::kEscapeKey);
    EXPECT_EQ(g_cancels, 1);
    // Cancelling also deactivates the dialog's object. The test can go on because it calls Update
    // itself and does not rely on the engine to do so.
    EXPECT_FALSE(gametest::NativeOf(m_dialog->get_gameObject())->active);

    // The countdown runs out: the group hides, the end text follows a frame later, Escape does nothing.
    gametest::Engine().realtime += 3662.0f;
    // 3662 s have passed of 3661.5, so this is the first frame on which the time is up.
    m_dialog->Update();
    EXPECT_TRUE(m_dialog->m_countdownEnded);
    EXPECT_FALSE(gametest::NativeOf(m_group->get_gameObject())->active);
    EXPECT_FALSE(CountdownShown());
    // The message is still empty on the frame that ends the countdown: ending it only queues the
    // end text, and the next Update writes it, as with any other message.
    EXPECT_EQ(Shown(m_dialog->m_textObject), "");
    m_dialog->Update();
    EXPECT_EQ(Shown(m_dialog->m_textObject), TimedMessageDialog::kEndText);
    // The hub still delivers the key, but the dialog now ignores it, so cancels stay at 1. Confirm
    // remains as the way out.
    InputListenerHub::RaiseEvent2(TimedMessageDialog::kEscapeKey);
    EXPECT_EQ(g_cancels, 1);
    m_dialog->Confirm();
    EXPECT_EQ(g_confirms, 1);
    // Balances the OnEnable above, giving back the time scale, the input lock and the place in the
    // hub.
    m_dialog->OnDisable();
}

TEST_F(TimedMessageDialogTest, AMessageIsAppliedOnTheNextFrameWrappedToTheWidth)
{
    m_dialog->m_wrapWidth = 8;
    m_dialog->Start();
    EXPECT_FALSE(m_dialog->m_countdownRunning) << "no countdown without its progress key";
    m_dialog->SetMessage(S("the event is over"));
    // SetMessage only stores the message; a caller that reads the text object in the same frame
    // still sees the old text.
    EXPECT_EQ(Shown(m_dialog->m_textObject), "");
    m_dialog->Update();
    // At width 8, "the event" would be nine characters, so it breaks after "the". "event is" is
    // exactly eight and fits, and "over" goes to the third line.
    EXPECT_EQ(Shown(m_dialog->m_textObject), "the\nevent is\nover");
}
} // namespace timed_dialog_tests

namespace offer_prop_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

rt::String* S(const std::string& text)
{
    return rt::StringNew(text.c_str());
}

// One map serves both kinds, which works because the renderer and the collider sit on different
// objects. If they shared one, the last to be switched would overwrite the other.
std::map<gametest::NativeObject*, bool> g_shown;     // renderers and colliders by their object
std::map<gametest::NativeObject*, int32_t> g_layers; // game objects
TE::Vector3 g_lastSpawn{};
// Counts reward visuals and prompts alike, so a test has to know which of them it has caused
// before it compares the number.
int g_spawns = 0;

// Copies carry the offer prompt of their original (the script component these prefabs carry).
TE::Object* Instantiate(TE::Object* original, TE::Vector3* position, TE::Quaternion*)
{
    // Records the position asked for and ignores the rotation.
    auto* source = rt::As<TE::GameObject>(original);
    g_lastSpawn = *position;
    ++g_spawns;
    TE::GameObject* copy;
    if (auto* prompt = source->GetComponent<OfferPrompt>(); TE::Object::op_Implicit(prompt))
        copy = gametest::Create<OfferPrompt>()->get_gameObject();
    else
        copy = rt::NewObject<TE::GameObject>(S(gametest::NativeOf(source)->name + "(Clone)"));
    // The active flag is copied, so an instance of the inactive prompt prefab starts inactive and
    // the prop has to switch it on.
    gametest::NativeOf(copy)->active = gametest::NativeOf(source)->active;
    return copy;
}

void ShowReward() {}

// Sets up a prop with a renderer and a collider below it, a reward visual, a prompt prefab and a
// main camera. The configuration starts out not ready and no offer is available; tests change
// these through Configure, OfferAvailable and the ready flag or event.
class OfferPropTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_shown.clear();
        g_layers.clear();
        g_spawns = 0;
        gametest::ReplaceBody<Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(&Instantiate);
        gametest::ReplaceBody<Id::GameObject_SetActive>([](TE::GameObject* g, bool on)
                                                        { gametest::NativeOf(g)->active = on; });
        gametest::ReplaceBody<Id::Renderer_set_enabled>(
            [](TE::Renderer* r, bool on) { g_shown[gametest::NativeOf(r->get_gameObject())] = on; });
        gametest::ReplaceBody<Id::Collider_set_enabled>(
            [](TE::Collider* c, int32_t on) { g_shown[gametest::NativeOf(c->get_gameObject())] = on != 0; });
        gametest::ReplaceBody<Id::GameObject_set_layer>([](TE::GameObject* g, int32_t layer)
                                                        { g_layers[gametest::NativeOf(g)] = layer; });
        gametest::ReplaceBody<Id::GameObject_get_layer>([](TE::GameObject* g) -> int32_t
                                                        { return g_layers[gametest::NativeOf(g)]; });
        // Scaling is accepted and dropped, as no test here looks at it.
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
        GameConfiguration::s_sections = nullptr;
        GameConfiguration::s_isReady = false;
        GameConfiguration::s_ready = nullptr;
        // An empty list and not null, because OfferAvailable clears it without a check.
        PropStateSwitch::s_availablePlacements = rt::NewObject<rt::List<rt::String*>>();
        RewardReveal::s_shown = nullptr;
        m_camera = gametest::Create<TE::Camera>();
        gametest::NativeOf(m_camera->get_gameObject())->position = TE::Vector3{1, 2, -10};
        GameBehaviour::s_mainCamera = m_camera;

        m_prop = gametest::Create<RewardedOfferProp>();
        gametest::Place(m_prop, "Prop", nullptr);
        // Written straight into the map that the layer bodies use, so it is what the prop reads as
        // its own layer and passes on to its visual.
        g_layers[gametest::NativeOf(m_prop->get_gameObject())] = 9;
        m_renderer = gametest::Create<TE::Renderer>();
        gametest::Place(m_renderer, "Look", m_prop);
        m_collider = gametest::Create<TE::BoxCollider>();
        // The collider hangs below the renderer, two levels under the prop, so the prop must
        // search its whole hierarchy and not just its direct children.
        gametest::Place(m_collider, "Hit", m_renderer);
        gametest::NativeOf(m_collider->get_gameObject())->active = false; // inactive children count too
        m_prop->m_visualSource = rt::NewObject<TE::GameObject>(S("Visual"));
        auto* prompt = gametest::Create<OfferPrompt>();
        gametest::NativeOf(prompt->get_gameObject())->active = false;
        m_prop->m_promptPrefab = prompt->get_gameObject();
    }
    void TearDown() override
    {
        GameConfiguration::s_sections = nullptr;
        GameConfiguration::s_isReady = false;
        GameConfiguration::s_ready = nullptr;
        PropStateSwitch::s_availablePlacements = nullptr;
        RewardReveal::s_shown = nullptr;
        GameBehaviour::s_mainCamera = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // Null leaves the section out altogether, while an empty string gives a section with an empty
    // value. Both end in the fallback type. The ready flag is not touched, so the caller decides
    // when the configuration counts as arrived.
    static void Configure(const char* rewardType)
    {
        GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
        if (rewardType != nullptr)
        {
            auto* section = rt::NewObject<ConfigData>(S(RewardedOfferProp::kConfigSection),
                                                      static_cast<rt::Hashtable*>(nullptr));
            section->Add(S(RewardedOfferProp::kRewardTypeKey), S(rewardType));
            GameConfiguration::s_sections->set_Item(S(RewardedOfferProp::kConfigSection), section);
        }
    }
    static void OfferAvailable(bool on)
    {
        PropStateSwitch::s_availablePlacements->Clear();
        if (on)
            PropStateSwitch::s_availablePlacements->Add(S(RewardedOfferProp::kPlacement));
    }
    bool Shown()
    {
        const bool look = g_shown[gametest::NativeOf(m_renderer->get_gameObject())];
        // Reading the state also checks that the two parts were switched together; a collider left
        // on by itself would make a hidden prop react to touches.
        EXPECT_EQ(g_shown[gametest::NativeOf(m_collider->get_gameObject())], look)
            << "collider and renderer agree";
        return look;
    }

    TE::Camera* m_camera = nullptr;
    RewardedOfferProp* m_prop = nullptr;
    TE::Renderer* m_renderer = nullptr;
    TE::BoxCollider* m_collider = nullptr;
};

// Names are matched with their case, so "Gadget" gives 2 but "gadget" falls back to 3 like an
// unknown, empty or absent value.
TEST_F(OfferPropTest, TheConfiguredRewardTypeFallsBackToThreeForATextThatNamesNoType)
{
    const std::pair<const char*, int32_t> cases[] = {{"Gadget", 2}, {"Crate", 5},  {"Nonsense", 3},
                                                     {"", 3},       {"gadget", 3}, {nullptr, 3}};
    for (auto [text, type] : cases)
    {
        Configure(text);
        // With the flag already set, Awake reads the reward type at once and does not wait for the
        // ready event.
        GameConfiguration::s_isReady = true;
        auto* prop = gametest::Create<RewardedOfferProp>();
        prop->Awake();
        EXPECT_EQ(prop->m_rewardType, type) << (text != nullptr ? text : "no value");
    }
}

TEST_F(OfferPropTest, ThePropStaysHiddenUntilTheConfigurationArrivesAndShowsWhileAnOfferIsAvailable)
{
    Configure("Gadget");
    OfferAvailable(true);
    m_prop->Awake();
    EXPECT_FALSE(Shown());
    // The switch that follows the offers does not exist before the configuration has come, so code
    // that runs earlier must expect null here.
    EXPECT_EQ(m_prop->m_stateSwitch, nullptr);
    // Raises the ready event, on which the prop reads its type, creates the switch and shows
    // itself, all within this call.
    GameConfiguration::SetReady();
    EXPECT_EQ(GameConfiguration::s_ready, nullptr) << "the prop left the ready event";
    EXPECT_TRUE(Shown());
    ASSERT_TRUE(TE::Object::op_Implicit(m_prop->m_rewardVisual));
    EXPECT_EQ(g_layers[gametest::NativeOf(m_prop->m_rewardVisual)], 9) << "the visual takes the prop's layer";

    // Declined: hidden with its visual, then after ten seconds of game time it looks again.
    m_prop->HideAndWait();
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(gametest::NativeOf(m_prop->m_rewardVisual)->active);
    // One coroutine step now counts as one second: nine steps leave the prop hidden and the tenth
    // brings it back. The offer stays available throughout, so the wait alone keeps it hidden.
    gametest::Engine().deltaTime = 1.0f;
    for (int frame = 0; frame < 9; ++frame)
        gametest::StepCoroutines();
    EXPECT_FALSE(Shown());
    gametest::StepCoroutines();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(g_spawns, 2) << "a fresh visual for the new showing";

    // The reward is revealed on the main camera and the switch looks again: no offer now.
    OfferAvailable(false);
    // The offer was withdrawn just before, so the renewed look at the end of the grant finds
    // nothing and the prop hides.
    m_prop->GrantReward();
    ASSERT_NE(RewardReveal::s_shown, nullptr);
    // Type 2 is what the configured "Gadget" stands for.
    EXPECT_EQ(RewardReveal::s_shown->get_Item(0)->m_rewardType, 2);
    EXPECT_EQ(RewardReveal::s_shown->get_Item(0)->m_host, m_camera);
    EXPECT_FALSE(Shown());
}

// The offer flow as the game starts: the prop wakes before the configuration has come, and the
// configuration, when its text is received, sets itself ready; the prop then reads its reward type
// and shows while its offer is available.
TEST_F(OfferPropTest, TheReceivedConfigurationShowsThePropThatWokeBeforeIt)
{
    OfferAvailable(true);
    m_prop->Awake();
    EXPECT_FALSE(Shown());
    auto* configuration = rt::NewObject<GameConfiguration>();
    // The section and key in this text have to match the names the prop looks up, and "Crate" then
    // becomes type 5. The call also raises the ready event, so the prop has changed by the time it
    // returns.
    configuration->OnDataFileLoaded(S(R"({"offers": {"prop_reward": "Crate"}})"));
    EXPECT_TRUE(GameConfiguration::get_IsReady());
    EXPECT_TRUE(Shown());
    EXPECT_EQ(m_prop->m_rewardType, 5);
    EXPECT_TRUE(TE::Object::op_Implicit(m_prop->m_rewardVisual));
}

TEST_F(OfferPropTest, ThePromptOpensOnceInFrontOfTheCamera)
{
    // No offer is made available in this test, so the prop creates no reward visual and the spawn
    // counted at the end is the prompt's alone.
    GameConfiguration::s_isReady = true;
    m_prop->Awake();
    m_prop->ShowPrompt();
    ASSERT_TRUE(TE::Object::op_Implicit(m_prop->m_prompt));
    // The camera stands at z = -10, so the prompt appears three units in front of it: -10 + 3 =
    // -7.
    EXPECT_EQ(g_lastSpawn.z, -7.0f);
    EXPECT_EQ(rt::StringToUtf8(m_prop->m_prompt->m_text), RewardedOfferProp::kPromptText);
    EXPECT_TRUE(gametest::NativeOf(m_prop->m_prompt->get_gameObject())->active);
    // Closes the prompt by hand. The second ShowPrompt finds the existing instance and only
    // switches it on again, so the count stays at one.
    m_prop->m_prompt->get_gameObject()->SetActive(false);
    m_prop->ShowPrompt();
    EXPECT_EQ(g_spawns, 1);
    EXPECT_TRUE(gametest::NativeOf(m_prop->m_prompt->get_gameObject())->active);
}

TEST_F(OfferPropTest, APropGoneBeforeTheConfigurationArrivedIsNotCalledByIt)
{
    m_prop->Awake();
    // Goes before the configuration has come, so OnDestroy must take the prop off the ready event
    // or SetReady would later call a destroyed prop.
    m_prop->OnDestroy();
    EXPECT_EQ(GameConfiguration::s_ready, nullptr);
    // The same prop is woken again for the other order, where the configuration arrives first and
    // there is a switch to dispose of.
    m_prop->Awake();
    GameConfiguration::SetReady();
    m_prop->OnDestroy();
    EXPECT_EQ(m_prop->m_stateSwitch->m_onShow, nullptr) << "disposed: the callbacks are dropped";
}
} // namespace offer_prop_tests

namespace frame_rate_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// What a GUI text was last told to show. Alignment and anchor start at -1 so that a setter that
// was never called does not pass for a value of 0.
struct GuiTextState
{
    std::string text;
    TE::Vector2 offset{};
    int32_t alignment = -1, anchor = -1;
};
std::map<TE::GUIText*, GuiTextState> g_guiTexts;
// Read by the replaced body on each call, so a test can change it after SetUp has run. TearDown
// sets it back to true for the next test.
bool g_debugBuild = true;

class FrameRateDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_guiTexts.clear();
        gametest::ReplaceBody<Id::GUIText_set_text>([](TE::GUIText* g, rt::String* t)
                                                    { g_guiTexts[g].text = rt::StringToUtf8(t); });
        gametest::ReplaceBody<Id::GUIText_INTERNAL_CALL_Internal_SetPixelOffset>(
            [](TE::GUIText* g, TE::Vector2* v) { g_guiTexts[g].offset = *v; });
        gametest::ReplaceBody<Id::GUIText_set_alignment>([](TE::GUIText* g, int32_t v)
                                                         { g_guiTexts[g].alignment = v; });
        gametest::ReplaceBody<Id::GUIText_set_anchor>([](TE::GUIText* g, int32_t v)
                                                      { g_guiTexts[g].anchor = v; });
        gametest::ReplaceBody<Id::Debug_get_isDebugBuild>([]() -> bool { return g_debugBuild; });
        m_text = gametest::Create<TE::GUIText>();
        // The display has to share an object with the GUIText it writes to, hence a sibling and
        // not an object of its own.
        m_display =
            static_cast<FrameRateDisplay*>(gametest::AddSibling(m_text, rt::ClassOf<FrameRateDisplay>()));
    }
    void TearDown() override
    {
        g_debugBuild = true;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    TE::GUIText* m_text = nullptr;
    FrameRateDisplay* m_display = nullptr;
};

TEST_F(FrameRateDisplayTest, AReleaseBuildSwitchesTheDisplayOff)
{
    g_debugBuild = false;
    m_display->Start();
    // The component is disabled rather than destroyed, and nothing is written to the text before
    // that.
    EXPECT_FALSE(gametest::NativeOf(m_display)->enabled);
    EXPECT_EQ(g_guiTexts.count(m_text), 0u);
}

TEST_F(FrameRateDisplayTest, TheRateShowsInTheLowerLeftCornerEveryHalfSecond)
{
    m_display->Start();
    EXPECT_TRUE(gametest::NativeOf(m_display)->enabled);
    // References into a std::map stay valid when entries are added, so this one shows each later
    // write without another look-up.
    GuiTextState& shown = g_guiTexts[m_text];
    EXPECT_EQ(shown.text, FrameRateDisplay::kInitialText);
    // The offsets are minus half the screen size, which moves the text from the middle to the
    // lower left corner.
    EXPECT_EQ(shown.offset.x, -480.0f);
    EXPECT_EQ(shown.offset.y, -320.0f);
    EXPECT_EQ(shown.alignment, static_cast<int32_t>(TE::TextAlignment::Left));
    EXPECT_EQ(shown.anchor, static_cast<int32_t>(TE::TextAnchor::LowerLeft));
    EXPECT_TRUE(gametest::NativeOf(m_text->get_gameObject())->persistent) << "it survives scene loads";

    // Two frames of 0.25 s make up the refresh period of 0.5 s. Both values are exact in floating
    // point, so the second frame reaches it without a rounding error.
    gametest::Engine().deltaTime = 0.25f;
    gametest::Engine().screenWidth = 801;
    m_display->Update();
    // The first frame is counted and nothing else happens, though the screen width has already
    // changed.
    EXPECT_EQ(m_display->m_frames, 1.0f);
    EXPECT_EQ(shown.offset.x, -480.0f) << "the corner moves only with the refresh";
    m_display->Update();
    // The refresh starts a new period: the frame count returns to zero and the time left to half a
    // second.
    EXPECT_EQ(m_display->m_frames, 0.0f);
    EXPECT_EQ(m_display->m_timeLeft, 0.5f);
    // 801 / 2 is 400 in whole numbers, so the offset is -400 and not -400.5.
    EXPECT_EQ(shown.offset.x, -400.0f) << "integer halves of the new width";
    // Only the unit is checked, since the number depends on the time measured; "-- FPS" would pass
    // as well.
    EXPECT_NE(shown.text.find(" FPS"), std::string::npos);

    // The rate is frames times 1000 over milliseconds: 30 * 1000 / 500 = 60 and 10 * 1000 / 2000 =
    // 5. With no time elapsed, dashes are shown in place of a division by zero.
    const struct
    {
        float frames;
        int64_t milliseconds;
        const char* text;
    } cases[] = {{30, 500, "60.0 FPS"}, {10, 2000, "5.0 FPS"}, {7, 1000, "7.0 FPS"}, {3, 0, "-- FPS"}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameRateDisplay::FormatRate(c.frames, c.milliseconds), c.text);
}
} // namespace frame_rate_tests
