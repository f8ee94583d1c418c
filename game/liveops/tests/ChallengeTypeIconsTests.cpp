// Tomorrow's challenge icons: an icon and its front piece per slot at the slot's marker, the rebuild
// stopping at the first type outside 0 to 6, and a set change replacing the old icons.
#include <gtest/gtest.h>

#include <map>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/liveops/ChallengeSchedule.h"
#include "game/liveops/ChallengeTypeIcons.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"

namespace
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// Holds the last local position set on each object, keyed by its native object. The replaced
// setter writes here and leaves the native position alone, so a test can read the offset a front
// piece was given without moving anything.
std::map<gametest::NativeObject*, TE::Vector3> g_local;

class ChallengeTypeIconsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        g_local.clear();
        // A plain clone carries no position, so it is passed on to the positioned Instantiate at
        // the origin with no rotation.
        gametest::ReplaceBody<Id::Object_Internal_CloneSingle>(
            [](TE::Object* original) -> TE::Object*
            { return TE::Object::Instantiate(original, TE::Vector3{}, TE::Quaternion{0, 0, 0, 1}); });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { g_local[gametest::NativeOf(t->get_gameObject())] = *v; });
        // Reading returns the native position, not the value kept in g_local, so a local position
        // that was set does not read back.
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, TE::Vector3* v) { *v = gametest::NativeOf(t->get_gameObject())->position; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, TE::Vector3*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
            [](TE::Transform*, TE::Vector3* v) { *v = TE::Vector3{2, 2, 2}; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localRotation>([](TE::Transform*, TE::Quaternion*) {});
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localRotation>(
            [](TE::Transform*, TE::Quaternion* q) { *q = TE::Quaternion{0, 0, 0, 1}; });
        gametest::ReplaceBody<Id::GameObject_get_layer>([](TE::GameObject*) -> int32_t { return 5; });
        gametest::ReplaceBody<Id::GameObject_set_layer>([](TE::GameObject*, int32_t) {});
        m_daily = gametest::Create<DailyChallenge>();
        m_daily->m_schedule = rt::NewObject<ChallengeSchedule>();
        // With this flag set, Start builds the icons at once; the last test clears it to reach the
        // waiting case.
        m_daily->m_initialized = true;
        Singleton<DailyChallenge>::s_instance = m_daily;
        m_icons = gametest::Create<ChallengeTypeIcons>();
        m_icons->m_anchors = rt::NewArray<TE::GameObject*>(3);
        for (int32_t i = 0; i < 3; ++i)
        {
            // The component is created only to obtain a game object. The anchors stand at x = 0, 4
            // and 8, all at y = 1, so an icon's x tells its slot.
            auto* anchor = gametest::Create<ChallengeTypeIcons>()->get_gameObject();
            anchor->get_transform()->set_position(TE::Vector3{static_cast<float>(i * 4), 1, 0});
            m_icons->m_anchors->Data()[i] = anchor;
        }
        // Both prefab arrays are indexed by the type itself, so the valid types are exactly 0 to 6
        // and a larger one has no entry.
        m_icons->m_iconPrefabs = rt::NewArray<TE::GameObject*>(7);
        m_icons->m_frontPrefabs = rt::NewArray<TE::GameObject*>(7);
        for (int32_t t = 0; t < 7; ++t)
        {
            m_icons->m_iconPrefabs->Data()[t] = Named("icon" + std::to_string(t));
            m_icons->m_frontPrefabs->Data()[t] = Named("front" + std::to_string(t));
        }
    }
    void TearDown() override
    {
        // The replaced bodies are not members of the fixture and would otherwise stay in force for
        // the next test.
        gametest::PutBackBodies();
        m_store.Close();
    }
    static TE::GameObject* Named(const std::string& name)
    {
        auto* object = gametest::Create<ChallengeTypeIcons>()->get_gameObject();
        gametest::NativeOf(object)->name = name;
        return object;
    }
    // Tomorrow's types for every weekday.
    void Tomorrow(const char* types)
    {
        // Every weekday gets the same list, so the result does not depend on the day the test
        // runs. "[1, 2, 3]" becomes {"0": [1, 2, 3], "1": [1, 2, 3], ...} up to "6".
        std::string json = "{";
        for (int d = 0; d < 7; ++d)
            json += (d ? ", \"" : "\"") + std::to_string(d) + "\": " + types;
        m_daily->m_schedule->OnWeekdaysLoaded(rt::StringNew((json + "}").c_str()));
    }
    std::vector<std::string> Children()
    {
        std::vector<std::string> names;
        // Names come in child order, which is the order in which the pieces were attached: an
        // icon, then its front.
        for (int32_t i = 0; i < m_icons->m_container->get_childCount(); ++i)
            names.push_back(gametest::NativeOf(m_icons->m_container->GetChild(i)->get_gameObject())->name);
        return names;
    }

    gametest::LiveOpsProgress m_store;
    DailyChallenge* m_daily = nullptr;
    ChallengeTypeIcons* m_icons = nullptr;
};

TEST_F(ChallengeTypeIconsTest, OneIconPerSlotUntilATypeOutsideTheRange)
{
    // Type 2 fills slot 0, type 9 ends the rebuild at slot 1, and slot 2 stays empty although its
    // type 4 is valid.
    Tomorrow("[2, 9, 4]");
    m_icons->Start();
    ASSERT_NE(m_icons->m_container, nullptr);
    const std::vector<std::string> children = Children();
    ASSERT_EQ(children.size(), 2u) << "slot 0 only: the rebuild stops at type 9";
    TE::Transform* icon = m_icons->m_container->GetChild(0);
    EXPECT_FLOAT_EQ(icon->get_position().x, 0);
    EXPECT_FLOAT_EQ(icon->get_position().y, 1);
    TE::Transform* front = m_icons->m_container->GetChild(1);
    // at() throws when no local position was ever set on the front, so a missing offset fails the
    // test too.
    EXPECT_FLOAT_EQ(g_local.at(gametest::NativeOf(front->get_gameObject())).z, -0.1f) << "0.1 in front";
}

TEST_F(ChallengeTypeIconsTest, ASetChangeReplacesTheIcons)
{
    Tomorrow("[1, 2, 3]");
    m_icons->Start();
    // Three slots with an icon and a front each give 6 children.
    EXPECT_EQ(Children().size(), 6u);
    Tomorrow("[5, 6, 0]");
    m_daily->OnDayElapsed(0); // no configuration: the set is not drawn, but the change is told
    // Had the old icons stayed, the count would be 12.
    EXPECT_EQ(Children().size(), 6u) << "the old icons were destroyed before the new ones were made";
    // Waiting for the daily challenge: the icons come with its initialisation.
    auto* late = gametest::Create<ChallengeTypeIcons>();
    late->m_anchors = m_icons->m_anchors;
    late->m_iconPrefabs = m_icons->m_iconPrefabs;
    late->m_frontPrefabs = m_icons->m_frontPrefabs;
    // The late component now finds the daily challenge uninitialised, so its Start makes the
    // container but puts nothing in it.
    m_daily->m_initialized = false;
    late->Start();
    EXPECT_EQ(late->m_container->get_childCount(), 0);
    // The callback is called directly while the flag is still false, so it is the call that builds
    // the icons. Types 5, 6 and 0 cover both ends of the range.
    late->OnChallengesInitialized();
    EXPECT_EQ(late->m_container->get_childCount(), 6);
}
} // namespace
