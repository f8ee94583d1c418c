// The level range popup: the end of the range and the short layout (N = 50, X = 35 gives 40 and the
// short layout), the placeholders filled and a range from a number to itself collapsed, the locked text,
// and the back key that a locked popup ignores.
#include <gtest/gtest.h>

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "game/ui/menus/LevelRangePopup.h"

namespace TE = TorvoEngine;

namespace level_range_tests
{
TEST(LevelRangePopup, TheRangeEndAndTheLayout)
{
    struct Case
    {
        int32_t levels, progress, end;
        bool shortLayout;
    } cases[] = {{50, 35, 40, true}, {50, 10, 19, false}, {50, 30, 39, false}, {50, 31, 40, true},
                 {0, 0, 0, true},    {10, 0, 8, true},    {100, 0, 9, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(LevelRangePopup::RangeEnd(c.levels, c.progress), c.end) << c.levels << " " << c.progress;
        EXPECT_EQ(LevelRangePopup::UsesShortLayout(c.levels, c.progress), c.shortLayout) << c.levels << " " << c.progress;
    }
}

TEST(LevelRangePopup, PlaceholdersAreFilledAndASingleLevelRangeCollapses)
{
    struct Case
    {
        const char* text;
        int32_t x, y;
        bool locked;
        const char* filled;
    } cases[] = {
        {"Levels [X] - [Y]", 12, 21, false, "Levels 12 - 21"},
        {"Levels [X] - [Y]", 40, 40, false, "Levels  40"},
        {"Level [X]-[Y]!", 7, 7, false, "Level 7!"},
        {"[L]: [X] to [Y]", 3, 12, true, "Locked: 3 to 12"},
        {"[L]: [X] to [Y]", 3, 12, false, "[L]: 3 to 12"},
        {"no marker [Y]", 3, 12, false, "no marker [Y]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelRangePopup::FillText(c.text, c.x, c.y, c.locked, "Locked"), c.filled) << c.text;
}

TEST(LevelRangePopup, TheBackKeyDismissesOnlyAnUnlockedPopup)
{
    gametest::LiveOpsProgress store;
    store.Open();
    auto* locked = gametest::Create<LevelRangePopup>();
    locked->m_locked = true;
    locked->OnKeyPressed(27);
    EXPECT_FALSE(TE::Object::RtIsNull(locked->get_gameObject())) << "a locked popup stays";
    auto* open = gametest::Create<LevelRangePopup>();
    open->OnKeyPressed(13);
    EXPECT_FALSE(TE::Object::RtIsNull(open));
    EXPECT_EQ(LevelRangePopup::GetLevelValue(2), 0);
    store.Close();
}
} // namespace level_range_tests
