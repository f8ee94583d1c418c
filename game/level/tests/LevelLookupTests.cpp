// The level's small lookups on the game's test engine: the fifth-level test, the HUD camera found by its
// tag (nothing without one), the level's collectible target with the game's default behind a negative
// one, and the scene batcher's batch plan and depth keys.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelNumbering.h"
#include "game/level/SceneMeshBatcher.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/ui/GameData.h"

namespace
{
using namespace TorvoEngine;

TEST(LevelNumbering, OnlyEveryFifthIndexCountsAndMinusOneToo)
{
    for (int32_t index = -1; index <= 15; ++index)
        EXPECT_EQ(LevelNumbering::IsFifthLevel(index), index == -1 || index == 4 || index == 9 || index == 14)
            << index;
}

// The scene batcher's batches, in list order and never above 65533 vertices; a mesh above the limit makes
// a batch of its own (instead of an empty batch, over and over).
TEST(SceneMeshBatcherPlan, BatchesFillInOrderUpToTheLimitAndAnOversizedMeshGoesAlone)
{
    const struct
    {
        std::vector<int32_t> counts;
        std::vector<int32_t> batches;
    } cases[] = {
        {{40000, 20000, 10000}, {2, 1}},
        {{30000, 30000, 5533}, {3}},
        {{30000, 30000, 5534}, {2, 1}},
        {{65533}, {1}},
        {{65534}, {1}},
        {{70000, 10}, {1, 1}},
        {{10, 70000, 10}, {1, 1, 1}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SceneMeshBatcher::PlanBatches(c.counts), c.batches) << testing::PrintToString(c.counts);
}

// Depth keys are (int)(z x 100), truncated toward zero.
TEST(SceneMeshBatcherPlan, DepthKeysTruncateTowardZero)
{
    const struct
    {
        float z;
        int32_t key;
    } cases[] = {{0.0f, 0}, {0.015f, 1}, {-0.019f, -1}, {0.999f, 99}, {-1.5f, -150}, {2.0f, 200}};
    for (const auto& c : cases)
        EXPECT_EQ(SceneMeshBatcher::DepthKey(c.z), c.key) << c.z;
}

class LevelLookups : public testing::Test
{
protected:
    void SetUp() override { gametest::ResetEngine(); }
    void TearDown() override
    {
        GameBehaviour::s_gameData = nullptr;
        gametest::ResetEngine();
    }
};

TEST_F(LevelLookups, TheHudCameraIsNothingWithoutATaggedObjectWithACamera)
{
    EXPECT_EQ(TaggedObjectLookup::FindHudCamera(), nullptr);
    auto* level = gametest::Create<LevelManager>();
    gametest::NativeOf(level->get_gameObject())->tag = TaggedObjectLookup::kHudCameraTag;
    EXPECT_EQ(TaggedObjectLookup::FindHudCamera(), nullptr) << "a tagged object without a camera";
}

TEST_F(LevelLookups, ANegativeCollectibleTargetIsTheGamesDefault)
{
    auto* data = gametest::Create<GameData>();
    data->m_defaultCollectibleTarget = 3;
    GameBehaviour::s_gameData = data;
    auto* level = gametest::Create<LevelManager>();
    const struct
    {
        int32_t own, expected;
    } cases[] = {{-1, 3}, {-7, 3}, {0, 0}, {5, 5}};
    for (const auto& c : cases)
    {
        level->m_collectibleTarget = c.own;
        EXPECT_EQ(level->get_CollectibleTarget(), c.expected) << c.own;
    }
}

// The batcher's groups on the test engine. Root-tagged objects group by name and depth key, the groups in
// name order (a negative key leaves the name alone), and the depth keys are rebuilt ascending with 0
// always among them; the layer-tagged objects then go, key by key, into a bucket of those below the key
// not yet taken, highest key first with equal keys in arrival order, and one at or above the largest key
// is never batched.
TEST_F(LevelLookups, TheBatcherGroupsRootsByNameAndDepthAndBucketsLayersBelowEachKey)
{
    auto make = [](const char* name, const char* tag, float z)
    {
        GameObject* object = gametest::Create<gametest::Plain>()->get_gameObject();
        gametest::NativeObject* native = gametest::NativeOf(object);
        native->name = name;
        native->tag = tag;
        native->position = Vector3{0.0f, 0.0f, z};
        return object;
    };
    GameObject* hillNear = make("Hill", SceneMeshBatcher::kRootTag, 1.004f);
    GameObject* cloud = make("Cloud", SceneMeshBatcher::kRootTag, -0.5f);
    GameObject* hillFar = make("Hill", SceneMeshBatcher::kRootTag, 1.5f);
    GameObject* hillNear2 = make("Hill", SceneMeshBatcher::kRootTag, 1.009f);
    GameObject* below = make("Rock", SceneMeshBatcher::kLayerTag, -0.03f);
    GameObject* low = make("Bush", SceneMeshBatcher::kLayerTag, 0.5f);
    GameObject* higher = make("Tree", SceneMeshBatcher::kLayerTag, 0.6f);
    GameObject* sameAsLow = make("Fern", SceneMeshBatcher::kLayerTag, 0.5f);
    GameObject* between = make("Post", SceneMeshBatcher::kLayerTag, 1.2f);
    make("Sky", SceneMeshBatcher::kLayerTag, 1.5f); // at the largest key: never batched

    auto* batcher = gametest::Create<SceneMeshBatcher>();
    auto* roots = batcher->GroupRoots();
    ASSERT_EQ(roots->get_Count(), 3);
    const std::vector<std::vector<GameObject*>> groups = {{cloud}, {hillNear, hillNear2}, {hillFar}};
    for (int32_t g = 0; g < 3; ++g)
    {
        std::vector<GameObject*> members;
        for (int32_t i = 0; i < roots->get_Item(g)->get_Count(); ++i)
            members.push_back(roots->get_Item(g)->get_Item(i));
        EXPECT_EQ(members, groups[static_cast<size_t>(g)]) << "group " << g;
    }
    std::vector<int32_t> keys;
    for (int32_t i = 0; i < batcher->m_depthKeys->get_Count(); ++i)
        keys.push_back(batcher->m_depthKeys->get_Item(i));
    EXPECT_EQ(keys, (std::vector<int32_t>{-50, 0, 100, 150}));

    auto* buckets = batcher->BucketLayerObjects();
    const std::vector<std::vector<GameObject*>> expected = {{below}, {higher, low, sameAsLow}, {between}};
    ASSERT_EQ(buckets->get_Count(), 3) << "no bucket below -50";
    for (int32_t b = 0; b < 3; ++b)
    {
        std::vector<GameObject*> members;
        for (int32_t i = 0; i < buckets->get_Item(b)->get_Count(); ++i)
            members.push_back(buckets->get_Item(b)->get_Item(i));
        EXPECT_EQ(members, expected[static_cast<size_t>(b)]) << "bucket " << b;
    }
}
} // namespace
