// A part chosen on the building screen: one sparkle for each sparkle feature it names (a child just
// behind it, its start delay drawn from 0 to 2), the highlight only in a level whose mode names a
// required part of the same type and group key, nothing without the game data; the piston and the
// grapple show their unturned pose after the base's effects.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/GrapplePart.h"
#include "game/vehicle/parts/PartStubs.h"
#include "game/vehicle/parts/PistonPart.h"
#include "game/vehicle/tests/PartTestBodies.h"

namespace part_selection_tests
{
using namespace part_test;

// Pairs a copy with the prefab it was made from, since the copy itself carries nothing that tells
// a sparkle from a highlight.
struct Spawned
{
    GameObject* original;
    GameObject* copy;
};
// Kept in the order of instantiation, which lets a test match the copies with the random values
// handed out one after another.
std::vector<Spawned> g_spawned;
// Keyed by the native object of the particle system, not of the game object that carries it.
std::map<NativeObject*, float> g_startDelays;

// Every effect copy carries a particle system, as the effect prefabs do.
void RecordCopy(GameObject* original, GameObject* copy)
{
    // The shared instantiate body gives a copy just a rigid body. The hook runs before that body
    // returns, so the particle system is in place by the time the selection code receives the
    // copy.
    copy->AddComponent<ParticleSystem>();
    g_spawned.push_back({original, copy});
}

class PartSelection : public PartSuite
{
protected:
    static void SetUpTestSuite()
    {
        PartSuite::SetUpTestSuite();
        // The hook is a program-wide variable that ClearRecords leaves alone, so setting it once
        // serves each test of the suite, and TearDownTestSuite has to take it away again.
        g_partCopyFields = &RecordCopy;
        // RegisterPartBodies gives the start delay no body, so the suite adds one that keeps the
        // last delay set on each particle system.
        ReplaceBody<Id::ParticleSystem_set_startDelay>([](ParticleSystem* p, float delay)
                                                       { g_startDelays[NativeOf(p)] = delay; });
    }
    static void TearDownTestSuite()
    {
        g_partCopyFields = nullptr;
        PartSuite::TearDownTestSuite();
    }
    void SetUp() override
    {
        // The base resets the engine, so it must run before the game data and the prefabs are
        // made. It knows nothing of this suite's two records, which are cleared here.
        PartSuite::SetUp();
        g_spawned.clear();
        g_startDelays.clear();
        data = rt::NewObject<GameData>();
        // The two prefabs are told apart by pointer in CountOf; their names play no part in the
        // checks.
        data->m_sparkleEffect = rt::NewObject<GameObject>(RT_STR("Sparkle"));
        data->m_highlightEffect = rt::NewObject<GameObject>(RT_STR("Highlight"));
        GameBehaviour::s_gameData = data;
        RequiredPartKind::s_part = nullptr;
    }
    void TearDown() override
    {
        // These statics outlive the test, so they are put back to null for whatever runs next.
        GameBehaviour::s_gameData = nullptr;
        RequiredPartKind::s_part = nullptr;
        PartSuite::TearDown();
    }
    // Makes a part with the given type, group key and features. The feature list is always a real
    // list, empty by default, never null.
    BasePart* Part(int32_t type, int32_t group, std::initializer_list<const char*> features = {})
    {
        auto* part = gametest::Create<BasePart>();
        part->m_partType = type;
        part->m_groupKey = group;
        part->m_features = rt::NewList<rt::String*>();
        for (const char* f : features)
            part->m_features->Add(rt::StringNew(f));
        return part;
    }
    // Counts the copies of one prefab and, on the way, checks that each hangs under the given
    // part, unturned and the given distance behind it. Copies of other prefabs are skipped
    // unchecked. The parts stand at the origin, so a distance of 0.1 means a position of (0, 0,
    // -0.1).
    int32_t CountOf(GameObject* prefab, BasePart* under, float back)
    {
        int32_t n = 0;
        for (const Spawned& s : g_spawned)
        {
            if (s.original != prefab)
                continue;
            EXPECT_EQ(s.copy->get_transform()->get_parent(), under->get_transform());
            const Vector3 at = NativeOf(s.copy)->position;
            EXPECT_FLOAT_EQ(at.x, 0.0f);
            EXPECT_FLOAT_EQ(at.y, 0.0f);
            EXPECT_FLOAT_EQ(at.z, -back);
            // For a unit quaternion, w of 1 means no turn at all, so one component is enough to
            // check.
            EXPECT_FLOAT_EQ(NativeOf(s.copy)->rotation.w, 1.0f);
            ++n;
        }
        return n;
    }

    GameData* data = nullptr;
};

TEST_F(PartSelection, EachSparkleFeatureGivesASparkleJustBehindWithItsOwnStartDelay)
{
    // The keyword stands twice with another feature between: both entries must count, and the one
    // between must add nothing.
    BasePart* part = Part(5, 0, {BasePart::kSparkleKeyword, "Other", BasePart::kSparkleKeyword});
    // Random::Range hands these out from the front, so the first sparkle gets 1.5 and the second
    // 0.25. Equal delays would show that one draw was shared.
    g_partRandom = {1.5f, 0.25f};
    part->OnPartSelected();
    ASSERT_EQ(CountOf(data->m_sparkleEffect, part, 0.1f), 2);
    // There is no level in this test, so no highlight may appear. This also means that every copy
    // read below is a sparkle.
    EXPECT_EQ(CountOf(data->m_highlightEffect, part, 1.0f), 0);
    std::vector<float> delays;
    for (const Spawned& s : g_spawned)
        delays.push_back(g_startDelays[NativeOf(s.copy->GetComponent<ParticleSystem>())]);
    EXPECT_EQ(delays, (std::vector<float>{1.5f, 0.25f}));

    // Two parts that must make nothing: one with an unrelated feature, one with an empty list.
    g_spawned.clear();
    Part(5, 0, {"Other"})->OnPartSelected();
    Part(5, 0)->OnPartSelected();
    EXPECT_TRUE(g_spawned.empty());
}

TEST_F(PartSelection, TheHighlightNeedsALevelModeNamingARequiredPartOfTheSameTypeAndGroup)
{
    // One row for each way the chain from level to mode to required part can break or mismatch.
    // The chosen part is of type 10 and group 3 throughout, so just the first row matches.
    struct Case
    {
        const char* name;
        bool level, mode;
        int32_t requiredType, requiredGroup; // -1: no required part
        int32_t highlights;
    };
    const Case cases[] = {
        {"same kind", true, true, 10, 3, 1},
        {"other type", true, true, 5, 3, 0},
        {"other group", true, true, 10, 4, 0},
        {"no required part", true, true, -1, 0, 0},
        {"level without a mode", true, false, 10, 3, 0},
        {"no level", false, false, 10, 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows share one test, so SetUp does not run between them; the copies and the level of
        // the row before are dropped by hand.
        g_spawned.clear();
        GameBehaviour::s_levelController = nullptr;
        if (c.level)
        {
            auto* level = gametest::Create<LevelManager>();
            level->m_gameMode = c.mode ? rt::NewObject<LevelGameMode>() : nullptr;
            GameBehaviour::s_levelController = level;
        }
        // Set even in the rows without a mode or a level, so that a missing highlight there comes
        // from the missing link and not from a missing part.
        RequiredPartKind::s_part = c.requiredType >= 0 ? Part(c.requiredType, c.requiredGroup) : nullptr;
        BasePart* part = Part(10, 3);
        part->OnPartSelected();
        EXPECT_EQ(CountOf(data->m_highlightEffect, part, 1.0f), c.highlights);
        EXPECT_EQ(CountOf(data->m_sparkleEffect, part, 0.1f), 0);
    }
}

TEST_F(PartSelection, WithoutTheGameDataNothingIsMade)
{
    // The part names a sparkle, so with the data present it would make one copy.
    GameBehaviour::s_gameData = nullptr;
    Part(5, 0, {BasePart::kSparkleKeyword})->OnPartSelected();
    EXPECT_TRUE(g_spawned.empty());
}

// The piston and the grapple: the base's sparkle, then rotation 0 from any turn (the piston's own
// rotation override turns its base visual).
TEST_F(PartSelection, ThePistonAndTheGrappleShowTheirUnturnedPose)
{
    // The children are hung on each part before InitializeComponent, and m_baseVisual is read
    // after it; the null check in the loop stops the test if the visual was not found.
    auto* piston = gametest::Create<PistonPart>();
    piston->m_partType = 38;
    for (const char* name : {"Band", "Visual"})
        rt::NewObject<GameObject>(rt::StringNew(name))->get_transform()->set_parent(piston->get_transform());
    piston->InitializeComponent();

    auto* grapple = gametest::Create<GrapplePart>();
    grapple->m_partType = 40;
    for (const char* name : GrapplePart::kConnectorNames)
        rt::NewObject<GameObject>(rt::StringNew(name))->get_transform()->set_parent(grapple->get_transform());
    for (const char* name : {GrapplePart::kArmName, GrapplePart::kReadyName})
        rt::NewObject<GameObject>(rt::StringNew(name))->get_transform()->set_parent(grapple->get_transform());
    grapple->InitializeComponent();

    // What each part's rotation turns: the piston's base visual, the grapple itself.
    const std::pair<BasePart*, GameObject*> parts[] = {{piston, piston->m_baseVisual},
                                                       {grapple, grapple->get_gameObject()}};
    for (auto [part, turned] : parts)
    {
        SCOPED_TRACE(part->m_partType);
        ASSERT_NE(turned, nullptr);
        g_spawned.clear();
        // Replaces the part's own list, so exactly one sparkle is expected whatever the part
        // started with.
        part->m_features = rt::NewList<rt::String*>();
        part->m_features->Add(rt::StringNew(BasePart::kSparkleKeyword));
        part->SetRotation(6);
        // Proves that the turn reached this object; without it the check for w of 1 after the
        // selection could pass on an object that never moved.
        ASSERT_NE(NativeOf(turned)->rotation.w, 1.0f);
        part->OnPartSelected();
        EXPECT_EQ(part->m_rotation, 0);
        EXPECT_FLOAT_EQ(NativeOf(turned)->rotation.w, 1.0f);
        // The copy must be unturned although the part was turned when it was selected.
        EXPECT_EQ(CountOf(data->m_sparkleEffect, part, 0.1f), 1);
    }
}
} // namespace part_selection_tests
