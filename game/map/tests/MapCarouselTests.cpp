// The map carousel's spacing rule (items that fit spread up to the largest spacing; a row that does not
// fit switches to 6.5 for good, with the wider side margin and a visible count capped by the level list),
// the scale rule of items by their distance, and the daily-challenge dialog's open flag.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/core/tests/GameTestNative.h"
#include "game/map/DailyChallengeDialog.h"
#include "game/map/MapCarousel.h"

namespace
{
TEST(MapCarouselSpacing, ItemsThatFitSpreadUpToTheLargestSpacingAndACrowdedRowSwitchesForGood)
{
    struct Case
    {
        const char* name;
        float visible;
        int32_t count;
        float maxSpacing;
        int32_t levels;
        float startSpacing;
        float result, spacing, sideMargin;
        int32_t visibleCount;
    } cases[] = {
        // fit = (30 - (0.5 + 0.65 + 0.5) * 2) / 2 = 13.35: held to the largest spacing.
        {"fits, largest 6", 30.0f, 3, 6.0f, -1, 6.0f, 6.0f, 6.0f, 0.65f, 0},
        {"fits, largest 8", 30.0f, 3, 8.0f, -1, 6.0f, 8.0f, 6.0f, 0.65f, 0},
        // fit = (15 - 3.3) / 2 = 5.85 < 6: crowded; (15 - 3 * 2) / 6.5 = 1.38 -> 1 + 1 = 2 visible.
        {"crowded", 15.0f, 3, 6.0f, -1, 6.0f, 6.5f, 6.5f, 2.0f, 2},
        {"crowded, one level", 15.0f, 3, 6.0f, 1, 6.0f, 6.5f, 6.5f, 2.0f, 1},
        {"crowded, more levels than fit", 15.0f, 3, 6.0f, 5, 6.0f, 6.5f, 6.5f, 2.0f, 2},
        // Already switched: a fit of 6.25 now counts as crowded; a fit of 12 gives the largest spacing.
        {"switched, 6.25", 18.5f, 3, 6.0f, -1, 6.5f, 6.5f, 6.5f, 2.0f, 2},
        {"switched, grown", 30.0f, 3, 6.0f, -1, 6.5f, 6.0f, 6.5f, 2.0f, 0},
    };
    for (const Case& c : cases)
    {
        float spacing = c.startSpacing, side = c.startSpacing == 6.5f ? 2.0f : 0.65f;
        int32_t visible = 0;
        const float result =
            MapCarouselSpacing::Compute(c.visible, c.count, 1.0f, 0.5f, c.maxSpacing, c.levels, &spacing, &side, &visible);
        EXPECT_FLOAT_EQ(result, c.result) << c.name;
        EXPECT_FLOAT_EQ(spacing, c.spacing) << c.name;
        EXPECT_FLOAT_EQ(side, c.sideMargin) << c.name;
        EXPECT_EQ(visible, c.visibleCount) << c.name;
    }
}

TEST(MapCarouselSpacing, OneItemAndDegenerateWidthsGiveTheLargestSpacing)
{
    float spacing = 6.0f, side = 0.65f;
    int32_t visible = 0;
    // One item: the fit divides by zero (infinite, or NaN for a zero numerator).
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Compute(30.0f, 1, 1.0f, 0.5f, 6.0f, -1, &spacing, &side, &visible), 6.0f);
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Compute(3.3f, 1, 1.0f, 0.5f, 6.0f, -1, &spacing, &side, &visible), 6.0f);
    EXPECT_FLOAT_EQ(spacing, 6.0f);
    // A NaN width (a zero-height screen) also keeps the row as it is.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Compute(nan, 4, 1.0f, 0.5f, 6.0f, -1, &spacing, &side, &visible), 6.0f);
    // A huge crowded row: the visible count saturates instead of overflowing.
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Compute(-1e30f, 4, 1.0f, 0.5f, 6.0f, -1, &spacing, &side, &visible), 6.5f);
    EXPECT_EQ(visible, INT32_MIN + 1);
}

TEST(MapCarouselScale, DistanceMapsThroughTheCurveAndTouchesNeedNearlyFullSize)
{
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Normalised(30.0f, 0.0f, 60.0f), 0.5f);
    EXPECT_FLOAT_EQ(MapCarouselSpacing::Normalised(0.0f, 0.0f, 60.0f), 0.0f) << "the centred item, default curve: 0";
    EXPECT_FLOAT_EQ(MapCarouselSpacing::ScaleAt(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_FLOAT_EQ(MapCarouselSpacing::ScaleAt(1.7f), 1.0f);
    EXPECT_FLOAT_EQ(MapCarouselSpacing::ScaleAt(-0.2f), 0.0f);
    EXPECT_LT(MapCarouselSpacing::ScaleAt(0.979f), MapCarouselSpacing::kTouchScale);
    EXPECT_GE(MapCarouselSpacing::ScaleAt(0.98f), MapCarouselSpacing::kTouchScale);
}

TEST(DailyChallengeDialogFlag, OpenExactlyWhileActive)
{
    gametest::ResetEngine();
    auto* dialog = gametest::Create<DailyChallengeDialog>();
    DailyChallengeDialog::s_isOpen = false;
    dialog->OnEnable();
    EXPECT_TRUE(DailyChallengeDialog::get_IsOpen());
    dialog->OnDisable();
    EXPECT_FALSE(DailyChallengeDialog::get_IsOpen());
    gametest::ResetEngine();
}
TEST(DailyChallengeDialogSelection, PagesOfLevelsAndCheckedEpisodeScenes)
{
    struct Case
    {
        int32_t level, page;
    } cases[] = {{0, 1}, {14, 1}, {15, 2}, {29, 2}, {30, 3}, {44, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(DailyChallengeDialog::PageOfLevel(c.level), c.page) << c.level;
    gametest::ResetEngine();
    gametest::LogLines().clear();
    EXPECT_EQ(rt::StringToUtf8(DailyChallengeDialog::EpisodeSceneName(5)), "Episode6");
    EXPECT_EQ(DailyChallengeDialog::EpisodeSceneName(6), nullptr);
    EXPECT_EQ(DailyChallengeDialog::EpisodeSceneName(-1), nullptr);
    EXPECT_EQ(gametest::LogLines().size(), 2u) << "one line for each index out of range";
    gametest::ResetEngine();
}
} // namespace
