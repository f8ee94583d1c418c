// The pose sequence player on the game's test engine (each step switches and places its objects and
// waits one coroutine step, the list repeats while running, a stop ends it after the pass, an empty list
// ends at once, a play while running starts nothing) and the level condition check's table (a total of 0
// answers false), the two injectors that hand their settings to a component found by name, and the
// drifting object's wrap.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/EpisodeRecord.h"
#include "game/level/pickups/LevelDecorations.h"
#include "game/render/level/LevelReference.h"
#include "game/scenery/Layouts.h"
#include "game/vehicle/screens/EpisodeView.h"

namespace decoration_tests
{
using namespace TorvoEngine;

class PoseSequence : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Local positions are the test engine's positions (the targets have no parent).
        gametest::ReplaceBody<icall::Id::Transform_INTERNAL_get_localPosition>(
            [](Transform* t, Vector3* v) { *v = gametest::NativeOf(t->get_gameObject())->position; });
        gametest::ReplaceBody<icall::Id::Transform_INTERNAL_set_localPosition>(
            [](Transform* t, Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
    }
    void TearDown() override
    {
        gametest::ResetEngine();
        gametest::PutBackBodies();
    }
    static PoseSequenceEntry* Entry(Transform* target, float x, float y, bool active)
    {
        auto* e = rt::NewObject<PoseSequenceEntry>();
        e->m_target = target;
        e->m_x = x;
        e->m_y = y;
        e->m_active = active;
        return e;
    }
    static PoseSequenceStep* Step(std::initializer_list<PoseSequenceEntry*> entries, float wait)
    {
        auto* s = rt::NewObject<PoseSequenceStep>();
        s->m_entries = rt::NewObject<rt::List<PoseSequenceEntry*>>();
        for (PoseSequenceEntry* e : entries)
            s->m_entries->Add(e);
        s->m_wait = wait;
        return s;
    }
    PoseSequencePlayer* Player(std::initializer_list<PoseSequenceStep*> steps)
    {
        auto* p = gametest::Create<PoseSequencePlayer>();
        p->m_steps = rt::NewObject<rt::List<PoseSequenceStep*>>();
        for (PoseSequenceStep* s : steps)
            p->m_steps->Add(s);
        return p;
    }
    static Transform* Target()
    {
        auto* c = gametest::Create<EmptyMarker>();
        gametest::NativeOf(c->get_gameObject())->position = Vector3{0, 0, 3};
        return c->get_transform();
    }
};

TEST_F(PoseSequence, EachStepSwitchesAndPlacesItsObjectsAndTheListRepeatsUntilStopped)
{
    Transform* a = Target();
    Transform* b = Target();
    PoseSequencePlayer* player =
        Player({Step({Entry(a, 1, 2, true), Entry(b, 0, 0, false)}, 0.5f), Step({Entry(nullptr, 9, 9, true)}, 0.0f),
                Step({Entry(a, 0, 0, false), Entry(b, -1, 4, true)}, 0.25f)});
    player->Play();
    EXPECT_TRUE(player->m_running);
    // The first step ran as the sequence started: a on at (1, 2) keeping its z, b off.
    EXPECT_TRUE(a->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(b->get_gameObject()->get_activeSelf());
    Vector3 at = a->get_localPosition();
    EXPECT_EQ(at.x, 1.0f);
    EXPECT_EQ(at.y, 2.0f);
    EXPECT_EQ(at.z, 3.0f);
    gametest::StepCoroutines(); // the empty step: it only waits
    EXPECT_TRUE(a->get_gameObject()->get_activeSelf());
    gametest::StepCoroutines(); // the third step
    EXPECT_FALSE(a->get_gameObject()->get_activeSelf());
    EXPECT_TRUE(b->get_gameObject()->get_activeSelf());
    EXPECT_EQ(b->get_localPosition().y, 4.0f);
    gametest::StepCoroutines(); // the list again from the first step
    EXPECT_TRUE(a->get_gameObject()->get_activeSelf());
    // A play while running starts nothing.
    player->Play();
    player->Stop();
    // The pass in progress still runs to its end, then the sequence ends.
    gametest::StepCoroutines();
    gametest::StepCoroutines();
    EXPECT_TRUE(b->get_gameObject()->get_activeSelf()) << "the pass's last step ran";
    gametest::StepCoroutines();
    EXPECT_FALSE(player->m_running);
    EXPECT_TRUE(b->get_gameObject()->get_activeSelf()) << "no new pass after the stop";
}

TEST_F(PoseSequence, AnEmptyStepListEndsTheSequenceAtOnce)
{
    // Restarting an empty list would loop for ever inside the start: the play must come back, and the
    // frames after it find no step to run.
    PoseSequencePlayer* player = Player({});
    player->Play();
    for (int32_t frame = 0; frame < 3; ++frame)
        gametest::StepCoroutines();
    // Without a list at all, the same.
    PoseSequencePlayer* bare = gametest::Create<PoseSequencePlayer>();
    bare->Play();
    gametest::StepCoroutines();
    SUCCEED();
}

TEST(LevelConditionCheck, TheTimerAndCountKindsAndATotalOfZero)
{
    struct Case
    {
        int32_t kind;
        float timer, limit;
        int32_t counted, total;
        bool met;
        const char* what;
    };
    for (const Case c : {
             Case{0, 10.0f, 12.0f, 0, 0, true, "timer below its limit"},
             Case{0, 12.0f, 12.0f, 0, 0, false, "timer at its limit"},
             Case{1, 0, 0, 1, 5, true, "a fifth counted"},
             Case{1, 0, 0, 2, 8, false, "a quarter counted"},
             Case{1, 0, 0, 0, 0, false, "kind 1 with a total of 0"},
             Case{1, 0, 0, 3, 0, false, "kind 1 with a total of 0 and a count"},
             Case{2, 0, 0, 3, 5, true, "three fifths counted"},
             Case{2, 0, 0, 1, 2, false, "half counted"},
             Case{2, 0, 0, 3, 0, false, "kind 2 with a total of 0"},
             Case{3, 0, 1, 1, 1, false, "another kind"},
             Case{-1, 0, 1, 1, 1, false, "a negative kind"},
         })
        EXPECT_EQ(LevelConditionCheck::Check(c.kind, c.timer, c.limit, c.counted, c.total), c.met) << c.what;
}
class Injectors : public ::testing::Test
{
protected:
    void SetUp() override { gametest::ResetEngine(); }
    void TearDown() override { gametest::ResetEngine(); }
};

TEST_F(Injectors, TheListInjectorHandsItsSourceAndItemsToTheNamedGridAtStart)
{
    auto* grid = gametest::Create<GridLayout>();
    gametest::Place(grid, LevelListInjector::kTargetName, nullptr);
    // A grid under another name is not the target.
    auto* other = gametest::Create<GridLayout>();
    gametest::Place(other, "OtherGrid", nullptr);
    GameObject* prefab = gametest::Create<EmptyMarker>()->get_gameObject();
    auto* items = rt::NewObject<rt::List<GameObject*>>();
    items->Add(prefab);

    auto* injector = gametest::Create<LevelListInjector>();
    injector->m_source = prefab;
    injector->m_items = items;
    injector->Start();
    EXPECT_EQ(grid->m_previewPrefab, prefab);
    EXPECT_EQ(grid->m_items, items);
    EXPECT_EQ(other->m_previewPrefab, nullptr);
    EXPECT_NE(other->m_items, items);

    // A source that is not a game object gives the grid no preview; the items still go.
    injector->m_source = grid;
    EXPECT_EQ(injector->Inject(), grid);
    EXPECT_EQ(grid->m_previewPrefab, nullptr);
    EXPECT_EQ(grid->m_items, items);
}

TEST_F(Injectors, WithoutTheNamedObjectOrItsComponentNothingIsHanded)
{
    auto* injector = gametest::Create<LevelListInjector>();
    injector->m_items = rt::NewObject<rt::List<GameObject*>>();
    EXPECT_EQ(injector->Inject(), nullptr);
    // The named object without a grid.
    gametest::Place(gametest::Create<EmptyMarker>(), LevelListInjector::kTargetName, nullptr);
    EXPECT_EQ(injector->Inject(), nullptr);

    auto* entries = gametest::Create<LevelEntriesInjector>();
    entries->m_levelData = gametest::Create<EpisodeRecord>();
    EXPECT_EQ(entries->Inject(), nullptr);
}

TEST_F(Injectors, TheEntriesInjectorHandsItsEpisodesLevelListToTheNamedViewAtStart)
{
    auto* view = gametest::Create<EpisodeView>();
    gametest::Place(view, LevelEntriesInjector::kTargetName, nullptr);
    auto* before = rt::NewObject<rt::List<LevelReference*>>();
    view->m_levels = before;

    // No record: the view keeps its list.
    auto* injector = gametest::Create<LevelEntriesInjector>();
    injector->Start();
    EXPECT_EQ(view->m_levels, before);

    auto* record = gametest::Create<EpisodeRecord>();
    record->m_levels = rt::NewObject<rt::List<LevelReference*>>();
    record->m_levels->Add(rt::NewObject<LevelReference>());
    injector->m_levelData = record;
    injector->Start();
    EXPECT_EQ(view->m_levels, record->m_levels);
    EXPECT_EQ(view->m_levels->get_Count(), 1);
}

TEST(DriftingObject, ItWrapsToTheWorldRangeInItsDirection)
{
    struct Case
    {
        float x, speed, parentX, range, expected;
        const char* what;
    };
    for (const Case c : {
             Case{100.5f, 10.0f, 0.0f, 100.0f, -100.0f, "right, past +range: to -range"},
             Case{99.0f, 10.0f, 0.0f, 100.0f, 99.0f, "right, inside"},
             Case{-100.5f, -10.0f, 0.0f, 100.0f, 100.0f, "left, past -range: to +range"},
             Case{-99.0f, -10.0f, 0.0f, 100.0f, -99.0f, "left, inside"},
             Case{70.5f, 10.0f, -30.0f, 100.0f, -100.0f, "the wrap goes to the world -range, not the parent's -130"},
             Case{5.0f, 0.0f, 0.0f, 100.0f, 5.0f, "no speed: sign 0, 0 is inside"},
             Case{5.0f, 0.0f, 200.0f, 100.0f, 0.0f, "no speed, parent far right: 0 is before parent - range"},
         })
        EXPECT_EQ(DriftingObject::WrapX(c.x, c.speed, c.parentX, c.range), c.expected) << c.what;
}
// The drift field fills the box before it: its count of copies of its prefabs, each within half width and
// half height of the spawner and up to its depth behind it, parented to it and drifting at its speed over
// its half width.
std::vector<Vector3> g_spawnPoints;

TEST(DriftFieldSpawner, ItFillsItsBoxWithDriftingCopiesParentedToIt)
{
    gametest::ResetEngine();
    g_spawnPoints.clear();
    gametest::ReplaceBody<icall::Id::Object_INTERNAL_CALL_Internal_InstantiateSingle>(
        [](Object*, Vector3* position, Quaternion*) -> Object*
        {
            g_spawnPoints.push_back(*position);
            auto* copy = gametest::Create<DriftingObject>();
            copy->Ctor();
            copy->get_transform()->set_position(*position);
            return copy->get_transform();
        });
    auto* spawner = gametest::Create<DriftFieldSpawner>();
    spawner->Ctor();
    spawner->get_transform()->set_position(Vector3{100, 20, 0});
    spawner->m_prefabs = rt::NewObject<rt::List<Transform*>>();
    for (int i = 0; i < 2; ++i)
        spawner->m_prefabs->Add(gametest::Create<DriftingObject>()->get_transform());
    spawner->m_count = 6;
    spawner->m_speed = -3.0f;
    spawner->m_halfWidth = 50.0f;
    spawner->m_halfHeight = 5.0f;
    spawner->m_depth = 10.0f;
    spawner->m_parallax = false;
    spawner->Start();
    ASSERT_EQ(spawner->m_spawned->get_Count(), 6);
    ASSERT_EQ(g_spawnPoints.size(), 6u);
    for (int32_t i = 0; i < 6; ++i)
    {
        const Vector3 p = g_spawnPoints[static_cast<size_t>(i)];
        EXPECT_TRUE(p.x >= 50.0f && p.x <= 150.0f && p.y >= 15.0f && p.y <= 25.0f && p.z >= 0.0f && p.z <= 10.0f)
            << i << ": " << p.x << " " << p.y << " " << p.z;
        Transform* copy = spawner->m_spawned->get_Item(i);
        EXPECT_EQ(copy->get_parent(), spawner->get_transform()) << i;
        auto* drifting = copy->GetComponent<DriftingObject>();
        ASSERT_NE(drifting, nullptr);
        EXPECT_EQ(drifting->m_speed, -3.0f);
        EXPECT_EQ(drifting->m_range, 50.0f);
    }
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace decoration_tests
