// The developer overlay's arithmetic: the grid's size by dpi (below 1 dpi a fixed share of the screen,
// else columns from the width in inches), the device label's long-name rule, the defined float-to-int
// conversion, the empty random range, and the counter buttons' cycles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/core/tests/GameTestNative.h"
#include "game/flow/EpisodeRecord.h"
#include "game/map/DebugOverlay.h"
#include "game/render/level/LevelReference.h"
#include "game/ui/GameData.h"

namespace debug_overlay_tests
{
TEST(DebugOverlaySizing, BelowOneDpiAShareOfTheScreenElseColumnsFromTheInches)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float w, h, dpi;
        int32_t columns;
        float width, height;
    } cases[] = {
        {1024, 768, 0.5f, 3, 1024 * 0.3125f, 768 * 0.16666667f}, // kept columns
        {1536, 2048, 264, 3, 1536 / 3.3f, 2048 / 7.7575758f},    // 1536 / 264 / 2 = 2.9: 3 columns
        {2732, 2048, 100, 10, 2732 / 11.0f, 2048 / 10.0f},      // 13.7 held at 10; 20.5 inches held at 10
        {1334, 750, 326, 3, 1334 / 3.3f, 750 / 3.0f},            // 2.3 inches high held at 3
    };
    for (const auto& c : cases)
    {
        const DebugOverlaySizing s = DebugOverlay::ComputeSizing(c.w, c.h, c.dpi, 3);
        EXPECT_EQ(s.columns, c.columns) << c.w << " x " << c.h << " at " << c.dpi;
        EXPECT_NEAR(s.buttonWidth, c.width, 0.01f) << c.w << " x " << c.h << " at " << c.dpi;
        EXPECT_NEAR(s.buttonHeight, c.height, 0.01f) << c.w << " x " << c.h << " at " << c.dpi;
    }
    // Columns set in the scene stay below 1 dpi; a dpi that is no number takes the inches' way with 3.
    EXPECT_EQ(DebugOverlay::ComputeSizing(1024, 768, 0.0f, 5).columns, 5);
    EXPECT_EQ(DebugOverlay::ComputeSizing(1024, 768, nan, 5).columns, 3);
}

TEST(DebugOverlayValues, ConversionsDeviceTextAndCycles)
{
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(DebugOverlay::ToInt(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(DebugOverlay::ToInt(inf), INT32_MAX);
    EXPECT_EQ(DebugOverlay::ToInt(-inf), INT32_MIN);
    EXPECT_EQ(DebugOverlay::ToInt(3e9f), INT32_MAX);
    EXPECT_EQ(DebugOverlay::ToInt(-2.9f), -2);
    EXPECT_EQ(DebugOverlay::DrawRange(4, 4), 4) << "an empty range gives its low end";
    EXPECT_EQ(DebugOverlay::DrawRange(4, -1), 4);
    // A name of 10 characters stays on the label's line; 11 go on a line of their own; none: the default.
    EXPECT_EQ(rt::StringToUtf8(DebugOverlay::DeviceText(rt::StringNew("0123456789"))), "Device: 0123456789");
    EXPECT_EQ(rt::StringToUtf8(DebugOverlay::DeviceText(rt::StringNew("0123456789A"))), "Device: \n0123456789A");
    EXPECT_EQ(rt::StringToUtf8(DebugOverlay::DeviceText(rt::StringNew(""))), "Device: Unknown device");
    EXPECT_EQ(rt::StringToUtf8(DebugOverlay::DeviceText(nullptr)), "Device: Unknown device");
    const struct
    {
        int32_t (*next)(int32_t);
        int32_t from, to;
    } steps[] = {
        {&DebugOverlay::NextCounterA, 5, 8},    {&DebugOverlay::NextCounterA, 8, 10},
        {&DebugOverlay::NextCounterA, 10, 25},  {&DebugOverlay::NextCounterA, 6, 0},
        {&DebugOverlay::NextCounterA, 503, 0},  {&DebugOverlay::NextCounterB, 99999, -1},
        {&DebugOverlay::NextCounterB, -1, 0},   {&DebugOverlay::NextCounterB, 7, 7},
        {&DebugOverlay::NextCounterB, 4, 9},    {&DebugOverlay::NextExtra, 501, 1},
        {&DebugOverlay::NextExtra, 500, 501},   {&DebugOverlay::NextExtra, 4, 1},
        {&DebugOverlay::NextExtra, 3, 5},
    };
    for (const auto& s : steps)
        EXPECT_EQ(s.next(s.from), s.to) << s.from;
}
TEST(DebugOverlayGrid, RowsBreakEveryColumnsButtonsAndNeverWithNoColumns)
{
    const struct
    {
        int32_t count, columns, step;
    } cases[] = {
        {0, 3, 1}, {1, 3, 0}, {3, 3, 2}, {4, 3, 0}, {6, 3, 2}, {0, 0, 1}, {3, 0, 0}, {10, 10, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DebugOverlay::RowStepBefore(c.count, c.columns), c.step) << c.count << " of " << c.columns;
    // The option button: 0 -> 1 -> the key deleted (read back as 0); an index outside 0..1 hides it.
    EXPECT_EQ(DebugOverlay::NextOption(0), 1);
    EXPECT_EQ(DebugOverlay::NextOption(1), -1);
    EXPECT_TRUE(DebugOverlay::IsOptionShown(1));
    EXPECT_FALSE(DebugOverlay::IsOptionShown(2));
    EXPECT_FALSE(DebugOverlay::IsOptionShown(-1));
}

// The first-episode button: every level of the first episode but its last gets three stars, the level
// value 10 and its entry flag; an episode of one level changes nothing. The stars button clamps to 0..3.
class DebugOverlayLevels : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        gametest::Engine().persistentDataPath = gametest::ProcessDataFolder();
        GameProgress::s_instance = nullptr;
        GameProgress::s_store = nullptr;
        GameProgress::s_profileName = nullptr;
        gametest::Create<GameProgress>()->Awake();
        GameProgress::DeleteAll();
        m_data = gametest::Create<GameData>();
        m_episode = gametest::Create<EpisodeRecord>();
        m_data->m_episodes->Add(m_episode);
        GameBehaviour::s_gameData = m_data;
    }
    void TearDown() override { GameBehaviour::s_gameData = nullptr; }
    void Levels(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            m_episode->m_levels->Add(rt::NewObject<LevelReference>(
                rt::StringNew(("Levels/E0L" + std::to_string(i) + "_scene.prefab").c_str())));
    }
    static int32_t Stars(const char* name) { return GameProgress::GetSuffixedInt(rt::StringNew(name)); }
    static bool Flag(const char* name) { return GameProgress::GetMark(rt::StringNew(name)); }
    GameData* m_data = nullptr;
    EpisodeRecord* m_episode = nullptr;
};
TEST_F(DebugOverlayLevels, FirstEpisodeButAllItsLastLevelAndNothingForOneLevel)
{
    Levels(1);
    DebugOverlay::MarkFirstLevels();
    EXPECT_EQ(Stars("E0L0"), 0);
    EXPECT_FALSE(Flag("E0L0"));
    EXPECT_FALSE(GameProgress::HasSuffixedFloat(rt::StringNew("E0L0")));

    m_episode->m_levels->Clear();
    Levels(3); // E0L0 to E0L2: the last untouched
    DebugOverlay::MarkFirstLevels();
    EXPECT_EQ(Stars("E0L0"), 3);
    EXPECT_TRUE(Flag("E0L0"));
    EXPECT_FLOAT_EQ(GameProgress::GetSuffixedFloat(rt::StringNew("E0L0")), 10.0f);
    EXPECT_EQ(Stars("E0L1"), 3);
    EXPECT_TRUE(Flag("E0L1"));
    EXPECT_EQ(Stars("E0L2"), 0);
    EXPECT_FALSE(Flag("E0L2"));
}
TEST_F(DebugOverlayLevels, LevelStarsClampAndCompleteTheLevel)
{
    Levels(1);
    auto* entry = m_episode->m_levels->get_Item(0);
    DebugOverlay::SetLevelStars(entry, 7);
    EXPECT_EQ(Stars("E0L0"), 3);
    EXPECT_TRUE(GameProgress::IsSuffixedValueOne(rt::StringNew("E0L0")));
    DebugOverlay::SetLevelStars(entry, -2);
    EXPECT_EQ(Stars("E0L0"), 0);
}
} // namespace debug_overlay_tests
