// The game component base: lookups of classes not registered answer null, the active-children list
// keeps what is active by its own flag and counts as active, the highest set bit below the sign.
#include <gtest/gtest.h>

#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"

namespace
{
using gametest::Panel;
using gametest::Plain;

class GameBehaviourTest : public testing::Test
{
protected:
    void SetUp() override { gametest::ResetEngine(); }
    void TearDown() override { gametest::ResetEngine(); }
};

TEST(GameBehaviourBits, HighestSetBitIgnoresTheSignBit)
{
    const std::pair<int32_t, int32_t> cases[] = {{0, -1},  {1, 0},          {2, 1},     {1 << 30, 30},
                                                 {-1, 30}, {INT32_MIN, -1}, {0x00F0, 7}};
    for (auto [value, bit] : cases)
        EXPECT_EQ(GameBehaviour::HighestSetBit(value), bit) << value;
}

TEST_F(GameBehaviourTest, LookupsOfUnregisteredClassesAnswerNullWithoutASearch)
{
    gametest::Create<Panel>();
    EXPECT_EQ(GameBehaviour::get_PlacementController(), nullptr);
    EXPECT_EQ(GameBehaviour::get_MainCamera(), nullptr);
    EXPECT_EQ(gametest::FindCalls(), 0);
    // The camera controller's, the flow object's and the effect manager's classes are registered:
    // without live instances the global controller, the level controller, the game data and the
    // effect manager are null after one search each.
    EXPECT_EQ(GameBehaviour::get_GlobalController(), nullptr);
    EXPECT_EQ(gametest::FindCalls(), 1);
    EXPECT_EQ(GameBehaviour::get_LevelController(), nullptr);
    EXPECT_EQ(GameBehaviour::get_GameData(), nullptr);
    EXPECT_EQ(GameBehaviour::get_EffectManager(), nullptr);
    EXPECT_EQ(gametest::FindCalls(), 4);
}

TEST_F(GameBehaviourTest, ACachedComponentIsLookedUpAgainOnceDestroyed)
{
    auto* panel = gametest::Create<Panel>();
    auto* first = static_cast<TorvoEngine::Component*>(gametest::Create<Plain>());
    panel->set_CachedRenderer(first);
    EXPECT_EQ(panel->get_CachedRenderer(), first);
    gametest::Destroy(first);
    EXPECT_EQ(panel->get_CachedRenderer(), nullptr); // no renderer class: missing again
}

TEST_F(GameBehaviourTest, FindsByTypeAndByName)
{
    auto* panel = gametest::Create<Panel>();
    gametest::Place(panel, "Dialog", nullptr);
    EXPECT_EQ(GameBehaviour::FindFirstObjectOfType<Panel>(), panel);
    EXPECT_EQ(GameBehaviour::FindComponent<Panel>(rt::StringNew("Dialog")), panel);
    EXPECT_EQ(GameBehaviour::FindComponent<Plain>(rt::StringNew("Dialog")), nullptr);
    EXPECT_EQ(GameBehaviour::FindComponent<Panel>(rt::StringNew("Nothing")), nullptr);
}

TEST_F(GameBehaviourTest, ActiveChildrenKeepActiveSelfAndCountingComponents)
{
    auto* root = gametest::Create<Panel>();
    auto* shown = gametest::Create<Panel>();
    auto* hidden = gametest::Create<Panel>();
    auto* inactive = gametest::Create<Panel>();
    auto* outside = gametest::Create<Panel>();
    (void)outside;
    gametest::Place(shown, "Shown", root);
    gametest::Place(hidden, "Hidden", root);
    gametest::Place(inactive, "Inactive", shown);
    hidden->m_hidden = true;
    gametest::NativeOf(inactive->get_gameObject())->active = false;

    rt::List<Panel*>* found = GameBehaviour::GetActiveComponentsInChildren<Panel>(root);
    ASSERT_EQ(found->get_Count(), 2);
    EXPECT_EQ(found->get_Item(0), root);
    EXPECT_EQ(found->get_Item(1), shown);
}
} // namespace
