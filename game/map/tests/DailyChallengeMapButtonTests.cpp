// The daily challenges' map button: an icon per slot by its challenge type with a marker on every slot
// not yet completed (a type outside the table shows icon 0 and no marker but still counts as open), the
// attention animation only while a slot is open, offline only the offline object and a tap that checks
// the connection again once per pending check, and no button inside a level before the introduction.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/audio/InternetReachability.h"
#include "game/audio/NotificationScheduler.h"
#include "game/core/GameBehaviour.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/DailyChallenge.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/map/DailyChallengeMapButton.h"
#include "game/services/OnlineServicesManager.h"

namespace
{
namespace TE = TorvoEngine;
using TorvoEngine::icall::Id;

// The icon poses the button writes, by object (the test engine keeps world positions only).
std::map<const void*, TE::Vector3> g_local;
// An object whose layer was never written reads as 0 here, because the map's operator[] inserts a
// zero for a missing key.
std::map<const void*, int32_t> g_layers;

// Fixture with three open slots and a button that has been through Awake but has had no connection
// answer yet. Tests drive it by calling OnConnectionChecked, Refresh or Press and then read the
// result through Shown() and m_animation.
class DailyChallengeMapButtonTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        g_local.clear();
        g_layers.clear();
        // The replacement bodies capture nothing, so they reach their state through the two maps
        // at namespace scope. SetUp clears those maps first, or poses from an earlier test could
        // be read back.
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { g_local[gametest::NativeOf(t->get_gameObject())] = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, TE::Vector3* out) { *out = g_local[gametest::NativeOf(t->get_gameObject())]; });
        // Scale and rotation writes are dropped, so no test here can check them.
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>([](TE::Transform*, TE::Quaternion*) {});
        gametest::ReplaceBody<Id::GameObject_set_layer>(
            [](TE::GameObject* o, int32_t layer) { g_layers[gametest::NativeOf(o)] = layer; });
        gametest::ReplaceBody<Id::GameObject_get_layer>(
            [](TE::GameObject* o) -> int32_t { return g_layers[gametest::NativeOf(o)]; });
        // These statics outlive a test. Starting from null means that a checker found later was
        // made during the test itself.
        Singleton<InternetReachability>::s_instance = nullptr;
        DailyChallengeDialog::s_instance = nullptr;
        OnlineServicesManager::s_isStarted = true;
        m_daily = gametest::Create<DailyChallenge>();
        m_daily->m_initialized = true;
        m_daily->m_challenges = rt::NewArray<ChallengeInfo>(3);
        for (int32_t i = 0; i < 3; ++i)
            m_daily->m_challenges->Data()[i] = ChallengeInfo::Make(rt::StringNew("E0L0"), 0, i);
        Singleton<DailyChallenge>::s_instance = m_daily;
        m_button = gametest::Create<DailyChallengeMapButton>();
        // Prefabs lie in pairs: type t has its marker at 2t and its icon at 2t + 1, so type 2 uses
        // entries 4 and 5.
        m_button->m_prefabs = rt::NewArray<TE::GameObject*>(2 * DailyChallengeMapButton::kTypeCount);
        for (int32_t t = 0; t < DailyChallengeMapButton::kTypeCount; ++t)
        {
            (*m_button->m_prefabs)[2 * t] = Object(("marker" + std::to_string(t)).c_str());
            (*m_button->m_prefabs)[2 * t + 1] = Object(("icon" + std::to_string(t)).c_str());
        }
        m_button->m_anchors = rt::NewArray<TE::GameObject*>(3);
        for (int32_t i = 0; i < 3; ++i)
            (*m_button->m_anchors)[i] = Object("anchor");
        m_button->m_offlineObject = Object("offline");
        // Awake is called by hand, and comes last so that the prefabs, anchors and offline object
        // are already in place.
        m_button->Awake();
    }
    // Undoes the statics that SetUp changed and puts the engine's own bodies back, which would
    // otherwise stay replaced for tests that run later in the same process.
    void TearDown() override
    {
        Singleton<InternetReachability>::s_instance = nullptr;
        DailyChallengeDialog::s_instance = nullptr;
        OnlineServicesManager::s_isStarted = false;
        m_store.Close();
        gametest::PutBackBodies();
    }
    static TE::GameObject* Object(const char* name) { return rt::NewObject<TE::GameObject>(rt::StringNew(name)); }
    // The names of the container's children, sorted.
    std::vector<std::string> Shown()
    {
        std::vector<std::string> names;
        // m_container is used without a null check, so this helper must not be called on a button
        // that has none, such as one destroyed in Awake.
        TE::Transform* container = m_button->m_container->get_transform();
        for (int32_t i = 0; i < container->get_childCount(); ++i)
        {
            // A destroyed child reads as null and is left out, so icons removed by a rebuild are
            // not counted.
            TE::GameObject* child = container->GetChild(i)->get_gameObject();
            if (!TE::Object::RtIsNull(child))
                names.push_back(rt::StringToUtf8(child->get_name()));
        }
        // Sorting makes the result independent of child order. Duplicates stay, so the list also
        // gives the number of icons and markers.
        std::sort(names.begin(), names.end());
        return names;
    }
    gametest::LiveOpsProgress m_store;
    DailyChallenge* m_daily = nullptr;
    DailyChallengeMapButton* m_button = nullptr;
};

TEST_F(DailyChallengeMapButtonTest, IconsByTypeMarkersOnOpenSlotsAndAnUnknownTypeShowsIconZero)
{
    m_daily->SetTypeOverride(true, 2);
    // Slots 0 and 1 stay open, so the expected list is three icons and two markers, five names in
    // all.
    m_daily->m_challenges->Data()[2].completed = true;
    m_button->OnConnectionChecked(true);
    EXPECT_FALSE(m_button->m_offline);
    EXPECT_FALSE(m_button->m_offlineObject->get_activeSelf());
    EXPECT_EQ(Shown(), std::vector<std::string>({"icon2(Clone)", "icon2(Clone)", "icon2(Clone)", "marker2(Clone)",
                                                 "marker2(Clone)"}));
    EXPECT_EQ(rt::StringToUtf8(m_button->m_animation), DailyChallengeMapButton::kAttentionAnimation);
    // One index past the table and one below it. Used unchecked, type -1 would address prefab
    // entries -2 and -1.
    for (int32_t unknown : {7, -1})
    {
        m_daily->SetTypeOverride(true, unknown);
        // Back to idle first, since the attention animation left from the previous step would
        // satisfy the check below even if Refresh started nothing.
        m_button->PlayAnimation(DailyChallengeMapButton::kIdleAnimation);
        m_button->Refresh();
        EXPECT_EQ(Shown(), std::vector<std::string>({"icon0(Clone)", "icon0(Clone)", "icon0(Clone)"})) << unknown;
        EXPECT_EQ(rt::StringToUtf8(m_button->m_animation), DailyChallengeMapButton::kAttentionAnimation)
            << "open slots of an unknown type still count";
    }
}

TEST_F(DailyChallengeMapButtonTest, CompletedSlotsHaveNoMarkersAndAllCompletedStartsNoAttention)
{
    for (int32_t i = 0; i < 3; ++i)
        m_daily->m_challenges->Data()[i].completed = true;
    // Type 4 is in the table, as the marker after slot 1 reopens shows, so the missing markers
    // here come from completion and not from an unknown type.
    m_daily->SetTypeOverride(true, 4);
    m_button->PlayAnimation(DailyChallengeMapButton::kIdleAnimation);
    m_button->OnConnectionChecked(true);
    // rfind with position 0 matches at the start of the name only, which makes it a prefix test.
    // The loop also passes on an empty list, hence the size check after it.
    for (const std::string& name : Shown())
        EXPECT_EQ(name.rfind("icon", 0), 0u) << name;
    EXPECT_EQ(Shown().size(), 3u);
    EXPECT_EQ(rt::StringToUtf8(m_button->m_animation), DailyChallengeMapButton::kIdleAnimation);
    // One reopened slot gives three icons and one marker. Had the three old icons stayed, the
    // count would be 7.
    m_daily->m_challenges->Data()[1].completed = false;
    m_button->Refresh();
    EXPECT_EQ(Shown().size(), 4u) << "the rebuild removed the old icons first";
    EXPECT_EQ(rt::StringToUtf8(m_button->m_animation), DailyChallengeMapButton::kAttentionAnimation);
}

TEST_F(DailyChallengeMapButtonTest, OfflineShowsOnlyTheOfflineObjectAndATapChecksOncePerPendingCheck)
{
    gametest::Engine().reachability = 0;
    m_button->OnConnectionChecked(false);
    EXPECT_TRUE(m_button->m_offline);
    EXPECT_TRUE(m_button->m_offlineObject->get_activeSelf());
    EXPECT_TRUE(Shown().empty());
    // Without a network the check answers at once (offline again); with one it stays pending.
    gametest::Engine().reachability = 2;
    m_button->Press();
    EXPECT_TRUE(m_button->m_waiting);
    m_button->Press();
    // SetUp cleared the instance, so a checker found here was created by the taps. The ASSERTs
    // guard the dereferences that follow.
    InternetReachability* checker = Singleton<InternetReachability>::s_instance;
    ASSERT_FALSE(TE::Object::RtIsNull(checker));
    ASSERT_NE(checker->m_pending, nullptr);
    // A second tap that registered again would make this count 2.
    EXPECT_EQ(rt::DelegateGetInvocationCount(checker->m_pending), 1) << "one check for two taps";
}

TEST_F(DailyChallengeMapButtonTest, InsideALevelBeforeTheIntroductionTheButtonDoesNotExist)
{
    auto* level = gametest::Create<DailyChallengeMapButton>(); // any live behaviour as the level controller
    GameBehaviour::s_levelController = level;
    // The fixture's button already ran Awake in SetUp, so the rule needs a fresh one created after
    // the level controller is set.
    auto* button = gametest::Create<DailyChallengeMapButton>();
    button->Awake();
    EXPECT_TRUE(TE::Object::RtIsNull(button->get_gameObject())) << "destroyed";
    EXPECT_EQ(button->m_container, nullptr);
    // The level controller stays set, so the introduction is the one condition that differs
    // between the two buttons.
    DailyChallengeMapButton::set_WasIntroduced(true);
    auto* introduced = gametest::Create<DailyChallengeMapButton>();
    introduced->Awake();
    EXPECT_FALSE(TE::Object::RtIsNull(introduced->get_gameObject()));
    // Left set, this static would make buttons in later tests count as inside a level and be
    // destroyed in Awake.
    GameBehaviour::s_levelController = nullptr;
}

// Showing the dialog counts towards the notification prompt (once per show, only while the scheduler
// exists); a game without the scheduler shows the dialog all the same.
TEST_F(DailyChallengeMapButtonTest, ShowingTheDialogCountsTowardsTheNotificationPrompt)
{
    auto* dialog = gametest::Create<DailyChallengeDialog>();
    dialog->get_gameObject()->SetActive(false);
    Singleton<NotificationScheduler>::s_instance = nullptr;
    // Counts are compared with this starting value, so the test does not depend on the prompt
    // count being zero.
    const int32_t before = NotificationScheduler::get_PromptCount();
    dialog->Show();
    EXPECT_TRUE(dialog->get_gameObject()->get_activeSelf());
    EXPECT_EQ(NotificationScheduler::get_PromptCount(), before) << "no scheduler: nothing counted";
    dialog->get_gameObject()->SetActive(false);
    Singleton<NotificationScheduler>::s_instance = gametest::Create<NotificationScheduler>();
    dialog->Show();
    // Hidden between the two calls so that the second is a show of its own, giving before + 2.
    dialog->get_gameObject()->SetActive(false);
    dialog->Show();
    EXPECT_EQ(NotificationScheduler::get_PromptCount(), before + 2);
    Singleton<NotificationScheduler>::s_instance = nullptr;
    dialog->get_gameObject()->SetActive(false);
}
} // namespace
