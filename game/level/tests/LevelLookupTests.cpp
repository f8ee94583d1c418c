// The level's small lookups on the game's test engine: the fifth-level test, the HUD camera found by
// its tag (nothing without one), and the level's collectible target with the game's default behind a negative
// one.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelNumbering.h"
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
} // namespace
