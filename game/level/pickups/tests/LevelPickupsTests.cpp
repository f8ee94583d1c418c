// The part-disabling zone and the bonus pickup on the game's test engine, over the running vehicle of the
// goal tests: the zone catches the entering part's power group once per run (again at state 6), switches
// the core part off until its wait has run and keeps the effect, report and sound for a group without a
// core part; the pickup pops only for a tagged part within 2 units of the reference part, never for part
// types 1 to 3, and once for two parts in one frame.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "game/core/EventManager.h"
#include "game/level/goals/tests/GoalTestSupport.h"
#include "game/level/pickups/LevelPickups.h"
#include "game/vehicle/parts/CorePart.h"

namespace goal_tests
{
// The local scales of the test engine's game objects (1 until set), the detection modes set on bodies and
// the draws of the random generator (0.25, 0.5, 0.75, 0.25, ... of each range).
std::map<gametest::NativeObject*, Vector3> g_scales;
std::map<gametest::NativeObject*, int32_t> g_modes;
int32_t g_draws = 0;

class LevelPickups : public GoalTest
{
protected:
    void SetUp() override
    {
        GoalTest::SetUp();
        GameBehaviour::s_levelController = m_level;
        // A game object's tag is the test engine's record of it.
        gametest::ReplaceBody<TorvoEngine::icall::Id::GameObject_CompareTag>(
            [](GameObject* g, rt::String* tag) -> bool
            { return gametest::NativeOf(g)->tag == rt::StringToUtf8(tag); });
        g_scales.clear();
        gametest::ReplaceBody<TorvoEngine::icall::Id::Transform_INTERNAL_get_localScale>(
            [](Transform* t, Vector3* v)
            {
                auto found = g_scales.find(gametest::NativeOf(t->get_gameObject()));
                *v = found != g_scales.end() ? found->second : Vector3{1, 1, 1};
            });
        gametest::ReplaceBody<TorvoEngine::icall::Id::Transform_INTERNAL_set_localScale>(
            [](Transform* t, Vector3* v) { g_scales[gametest::NativeOf(t->get_gameObject())] = *v; });
    }
    void TearDown() override
    {
        GameBehaviour::s_levelController = nullptr;
        GoalTest::TearDown();
        gametest::PutBackBodies();
    }
    // A core part (type 10) on the cell.
    CorePart* PutCore(int32_t x, int32_t y)
    {
        auto* part = gametest::Create<CorePart>();
        part->m_partType = 10;
        part->m_connectionRule = 1;
        EXPECT_EQ(m_running->PlacePart(x, y, part, false), nullptr);
        At(part, static_cast<float>(x), static_cast<float>(y));
        return part;
    }
    PartDisableZone* MakeZone()
    {
        auto* zone = gametest::Create<PartDisableZone>();
        zone->Awake();
        return zone;
    }
};

TEST_F(LevelPickups, TheZoneCatchesTheEnteringPartsGroupOnceAndSwitchesItsCorePartOffForItsWait)
{
    Checked(
        [&]
        {
            CorePart* core = PutCore(0, 0);
            BasePart* wheel = Put(1, 0, 6);
            BasePart* loose = Put(5, 0, 5);
            Join(core, wheel);
            Components();
            ASSERT_EQ(core->get_AssignedIndex(), wheel->get_AssignedIndex());
            ASSERT_NE(core->get_AssignedIndex(), loose->get_AssignedIndex());
            PartDisableZone* zone = MakeZone();
            zone->OnTriggerEnter(ColliderOf(wheel));
            // The group (core and wheel) and the entering wheel once more.
            EXPECT_EQ(zone->get_CaughtCount(), 3);
            EXPECT_FALSE(core->IsEnabled());
            // Caught again in the same run: nothing more.
            zone->OnTriggerEnter(ColliderOf(core));
            EXPECT_EQ(zone->get_CaughtCount(), 3);
            gametest::StepCoroutines();
            EXPECT_TRUE(core->IsEnabled()) << "on again once the wait has run";
            // A new run clears the list: the group is caught again.
            EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{6, 1});
            EXPECT_EQ(zone->get_CaughtCount(), 0);
            zone->OnTriggerEnter(ColliderOf(core));
            EXPECT_EQ(zone->get_CaughtCount(), 3) << "the core part alone is its own group's member too";
            EXPECT_FALSE(core->IsEnabled());
            zone->Teardown();
        });
}

TEST_F(LevelPickups, AGroupWithoutACorePartIsCaughtAndNothingIsSwitched)
{
    Checked(
        [&]
        {
            CorePart* core = PutCore(0, 0);
            BasePart* loose = Put(5, 0, 5);
            Components();
            PartDisableZone* zone = MakeZone();
            zone->OnTriggerEnter(ColliderOf(loose));
            EXPECT_EQ(zone->get_CaughtCount(), 2);
            EXPECT_TRUE(core->IsEnabled());
            gametest::StepCoroutines();
            EXPECT_TRUE(core->IsEnabled());
            // Something that is no part is not caught.
            auto* other = gametest::Create<GameBehaviour>();
            zone->OnTriggerEnter(static_cast<Collider*>(gametest::AddSibling(other, rt::ClassOf<BoxCollider>())));
            EXPECT_EQ(zone->get_CaughtCount(), 2);
            zone->Teardown();
        });
}

TEST_F(LevelPickups, ThePickupPopsOnlyForATaggedPartWithinTwoUnitsOfTheReferencePart)
{
    Checked(
        [&]
        {
            PutCore(0, 0);
            Components();
            struct Case
            {
                const char* what;
                int32_t type;
                float x;
                bool tagged;
                bool pops;
            };
            const Case cases[] = {
                {"a frame at exactly 2 units", 5, 2.0f, true, true},
                {"a frame a little beyond 2 units", 5, 2.01f, true, false},
                {"a frame next to the core part without the tag", 5, 1.0f, false, false},
                {"a lift (type 1) next to the core part", 1, 1.0f, true, false},
                {"a small lift (type 2)", 2, 1.0f, true, false},
                {"a large lift (type 3)", 3, 1.0f, true, false},
                {"a type 4 part", 4, 1.0f, true, true},
            };
            for (const Case& c : cases)
            {
                auto* pickup = gametest::Create<BonusPickup>();
                auto* part = gametest::Create<BasePart>();
                part->m_partType = c.type;
                At(part, c.x, 0.0f);
                if (c.tagged)
                    gametest::NativeOf(part->get_gameObject())->tag = BonusPickup::kPartTag;
                EXPECT_EQ(pickup->CheckTrigger(part->get_transform()), c.pops) << c.what;
                EXPECT_EQ(pickup->m_triggered, c.pops) << c.what;
            }
        });
}

TEST_F(LevelPickups, TwoPartsInOneFramePopThePickupOnceAndAChildClimbsToItsTaggedPart)
{
    Checked(
        [&]
        {
            CorePart* core = PutCore(0, 0);
            Components();
            gametest::NativeOf(core->get_gameObject())->tag = BonusPickup::kPartTag;
            // A child collider of the core part: the climb reaches the tagged part.
            auto* child = gametest::Create<GameBehaviour>();
            gametest::Place(child, "Visual", core);
            auto* pickup = gametest::Create<BonusPickup>();
            EXPECT_TRUE(pickup->CheckTrigger(child->get_transform()));
            EXPECT_FALSE(pickup->CheckTrigger(core->get_transform())) << "already popping";
            EXPECT_TRUE(pickup->m_triggered);
            // The pop: 34 rounds of growing and rising by 0.1 t^2 (t from 1 down by 0.03), then the burst's
            // wait, then one pickup counted and the pickup gone.
            float grown = 0.0f;
            for (int32_t k = 0; k < 34; ++k)
                grown += 0.1f * (1.0f - 0.03f * k) * (1.0f - 0.03f * k);
            GameObject* object = pickup->get_gameObject();
            gametest::NativeObject* native = gametest::NativeOf(object);
            for (int32_t frame = 0; frame < 33; ++frame)
                gametest::StepCoroutines();
            EXPECT_NEAR(g_scales[native].x, 1.0f + grown, 1e-4f);
            EXPECT_NEAR(native->position.y, grown, 1e-4f);
            EXPECT_EQ(m_level->m_collectedCount, 0) << "not before the burst has shown";
            gametest::StepCoroutines();
            gametest::StepCoroutines();
            EXPECT_EQ(m_level->m_collectedCount, 1);
            EXPECT_FALSE(TorvoEngine::Object::op_Implicit(object)) << "the pickup's object is gone";
        });
}
TEST_F(LevelPickups, TheCorePartDrawsItsOwnTimersAndSwitchesDetectionWithItsEnclosure)
{
    g_modes.clear();
    g_draws = 0;
    gametest::ReplaceBody<TorvoEngine::icall::Id::Random_Range>(
        [](float min, float max) -> float { return min + (max - min) * 0.25f * static_cast<float>(g_draws++ % 3 + 1); });
    gametest::ReplaceBody<TorvoEngine::icall::Id::Rigidbody_set_collisionDetectionMode>(
        [](Rigidbody* r, CollisionDetectionMode mode) { g_modes[gametest::NativeOf(r)] = static_cast<int32_t>(mode); });
    // The core part's children hold no particle system.
    gametest::ReplaceBody<TorvoEngine::icall::Id::GameObject_GetComponentInChildren>(
        [](GameObject*, rt::Object*, bool) -> Component* { return nullptr; });
    Checked(
        [&]
        {
            auto makeCore = [&](int32_t x)
            {
                CorePart* core = PutCore(x, 0);
                auto* visual = gametest::Create<GameBehaviour>();
                gametest::Place(visual, CorePart::kVisualRootName, core);
                auto* body = gametest::Create<GameBehaviour>();
                gametest::Place(body, CorePart::kVisualBodyName, visual);
                auto* tip = gametest::Create<GameBehaviour>();
                gametest::Place(tip, CorePart::kVisualTipName, body);
                gametest::AddSibling(core, rt::ClassOf<Rigidbody>());
                core->InitializeComponent();
                return core;
            };
            CorePart* a = makeCore(0);
            CorePart* b = makeCore(2);
            // Each part draws its own: now + [2, 4] and [0, 10].
            EXPECT_FLOAT_EQ(a->m_nextTime, 2.5f);
            EXPECT_FLOAT_EQ(a->m_phase, 5.0f);
            EXPECT_FLOAT_EQ(b->m_nextTime, 2.0f + 2.0f * 0.75f);
            EXPECT_FLOAT_EQ(b->m_phase, 2.5f);
            EXPECT_TRUE(a->m_visualTip != nullptr);
            gametest::NativeObject* body = gametest::NativeOf(a->GetCachedComponent());
            a->OnAssembled();
            EXPECT_EQ(g_modes[body], 1) << "continuous once assembled";
            EXPECT_TRUE(a->m_collisionSet);
            // Held in another part's cell: discrete when the level starts; free again: continuous.
            a->set_LinkedBy(b);
            EXPECT_TRUE(a->IsEnclosed());
            a->OnLevelStarted();
            EXPECT_EQ(g_modes[body], 0);
            a->set_LinkedBy(nullptr);
            a->OnLevelStarted();
            EXPECT_EQ(g_modes[body], 1);
            a->SetEnabled(false);
            EXPECT_FALSE(a->IsEnabled());
            a->SetEnabled(true);
            EXPECT_TRUE(a->IsEnabled());
            // A core part without its visual children is a set-up error.
            CorePart* bare = PutCore(4, 0);
            bool raised = false;
            try
            {
                bare->InitializeComponent();
            }
            catch (const rt::ManagedException& e)
            {
                raised = std::string(rt::ClassGetName(e.GetClass())) == "NullReferenceException";
            }
            EXPECT_TRUE(raised);
        });
}
} // namespace goal_tests
