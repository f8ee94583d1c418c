// The rewarded video's cooldown: the remaining seconds from the stored watch time, the cooldown and the
// server time in 64 bits (never watched, ending this second, one second left, sums past int32); spans of
// NaN, negative and huge seconds; the timer counting on the real-time clock after a server answer, the
// initialised event raised once; a stored watch time only after a successful answer; the label's three
// forms, rewritten only when a shown number changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "game/core/tests/GameTestNative.h"
#include "game/liveops/SessionTimerManager.h"
#include "game/liveops/VideoRewardTimer.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
int g_initialised = 0;
void CountInitialised()
{
    ++g_initialised;
}

TEST(VideoCooldown, RemainingSecondsInSixtyFourBits)
{
    struct Case
    {
        const char* name;
        int32_t stored, cooldown, server;
        int64_t remaining;
    } cases[] = {
        {"never watched", -1, 300, 1000, 0},
        {"stored zero", 0, 300, 1000, 0},
        {"ends this second", 700, 300, 1000, 0},
        {"one second left", 701, 300, 1000, 1},
        {"over", 100, 300, 1000, 0},
        {"sums past int32", INT32_MAX, INT32_MAX, INT32_MIN, 3LL * 2147483647LL + 1LL},
        {"negative cooldown", 1000, -500, 400, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VideoCooldown::Remaining(c.stored, c.cooldown, c.server), c.remaining) << c.name;
}

TEST(VideoCooldown, SpansOfBadSecondsAreDefined)
{
    EXPECT_EQ(VideoCooldown::SpanOfSeconds(std::numeric_limits<double>::quiet_NaN()).get_Ticks(), 0);
    EXPECT_EQ(VideoCooldown::SpanOfSeconds(-5.0).get_Ticks(), 0);
    EXPECT_EQ(VideoCooldown::SpanOfSeconds(1e300).get_Ticks(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(VideoCooldown::SpanOfSeconds(std::numeric_limits<double>::infinity()).get_Ticks(),
              std::numeric_limits<int64_t>::max());
    EXPECT_EQ(VideoCooldown::SpanOfSeconds(90.5).get_Ticks(), 905000000);
}

TEST(VideoCooldown, APositiveSpanBelowAMinuteTakesTheEmptyHoursAndMinutesText)
{
    const rt::TimeSpan thirty = VideoCooldown::SpanOfSeconds(30.0);
    EXPECT_EQ(rt::StringToUtf8(VideoCooldown::DurationText(thirty)), "") << "as the game has it";
    EXPECT_EQ(rt::StringToUtf8(VideoCooldown::DurationText(thirty)),
              rt::StringToUtf8(TimeSpanText::FormatHoursMinutes(thirty)));
    const rt::TimeSpan zero = rt::TimeSpan::FromTicks(0);
    EXPECT_EQ(rt::StringToUtf8(VideoCooldown::DurationText(zero)),
              rt::StringToUtf8(TimeSpanText::FormatHoursMinutesSeconds(zero)));
    const rt::TimeSpan longer = VideoCooldown::SpanOfSeconds(3720.0);
    EXPECT_EQ(rt::StringToUtf8(VideoCooldown::DurationText(longer)),
              rt::StringToUtf8(TimeSpanText::FormatHoursMinutes(longer)));
    EXPECT_NE(rt::StringToUtf8(VideoCooldown::DurationText(longer)), "");
}

class VideoRewardTimerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_store.Open();
        Singleton<VideoRewardTimer>::s_instance = nullptr;
        VideoCooldownLabel::s_instance = nullptr;
        g_initialised = 0;
        gametest::Engine().realtime = 100.0f;
        m_timer = gametest::Create<VideoRewardTimer>();
        m_timer->Awake();
        m_timer->m_cooldownSeconds = 600;
        m_timer->add_Initialised(rt::NewDelegate<GameAction, &CountInitialised>());
    }
    void TearDown() override
    {
        Singleton<VideoRewardTimer>::s_instance = nullptr;
        VideoCooldownLabel::s_instance = nullptr;
        m_store.Close();
    }
    gametest::LiveOpsProgress m_store;
    VideoRewardTimer* m_timer = nullptr;
};

TEST_F(VideoRewardTimerTest, AStoredWatchCoolsDownOnTheRealTimeClockAndInitialisesOnce)
{
    constexpr int32_t T = 1700000000;
    EXPECT_FALSE(m_timer->get_IsInitialised());
    EXPECT_FALSE(m_timer->get_IsCoolingDown()) << "no cooldown before the first server time";
    EXPECT_EQ(m_timer->get_SecondsSinceSync(), std::numeric_limits<float>::max());
    VideoRewardTimer::SetVideoWatchTime(T - 600 + 10); // the cooldown ends 10 s after T
    m_timer->OnServerTime(T);
    EXPECT_TRUE(m_timer->get_IsInitialised());
    EXPECT_EQ(g_initialised, 1);
    EXPECT_TRUE(m_timer->get_IsCoolingDown());
    EXPECT_FLOAT_EQ(m_timer->get_SecondsLeft(), 10.0f);
    gametest::Engine().realtime += 9.5f;
    EXPECT_TRUE(m_timer->get_IsCoolingDown());
    EXPECT_FLOAT_EQ(m_timer->get_SecondsSinceSync(), 9.5f);
    gametest::Engine().realtime += 0.5f;
    EXPECT_FALSE(m_timer->get_IsCoolingDown());
    m_timer->OnServerTime(T + 10);
    EXPECT_EQ(g_initialised, 1) << "raised once";
    EXPECT_FALSE(m_timer->get_IsCoolingDown());
}

TEST_F(VideoRewardTimerTest, NeverWatchedOrEndingThisSecondMeansNoCooldown)
{
    for (int32_t stored : {-1, 0, 1000 - 600})
    {
        VideoRewardTimer::SetVideoWatchTime(stored);
        m_timer->OnServerTime(1000);
        EXPECT_FALSE(m_timer->get_IsCoolingDown()) << stored;
        EXPECT_FLOAT_EQ(m_timer->m_nextAvailableTime, -1.0f) << stored;
    }
    VideoRewardTimer::SetVideoWatchTime(1000 - 600 + 1);
    m_timer->OnServerTime(1000);
    EXPECT_FLOAT_EQ(m_timer->get_SecondsLeft(), 1.0f) << "remaining 1 is one second of real time";
}

TEST_F(VideoRewardTimerTest, AWatchIsStoredOnlyAfterASuccessfulAnswer)
{
    m_timer->OnWatchTimeStored(false, 5000);
    EXPECT_EQ(VideoRewardTimer::GetVideoWatchTime(), -1);
    EXPECT_FALSE(m_timer->get_IsCoolingDown());
    m_timer->OnWatchTimeStored(true, 5000);
    EXPECT_EQ(VideoRewardTimer::GetVideoWatchTime(), 5000);
    EXPECT_FLOAT_EQ(m_timer->get_SecondsLeft(), 600.0f);
}

TEST_F(VideoRewardTimerTest, TheLabelShowsThreeFormsAndRewritesOnlyOnChange)
{
    auto* label = gametest::Create<VideoCooldownLabel>();
    label->Awake();
    struct Case
    {
        float left;
        const char* text;
        bool rewritten;
    } cases[] = {
        {59.5f, "59", true}, {59.2f, "59", false}, {61.0f, "1:01", true},
        {3725.0f, "1:02:05", true}, {3725.4f, "1:02:05", false}, {90000.0f, "25:00:00", true},
    };
    for (const Case& c : cases)
    {
        rt::String* before = label->m_text;
        EXPECT_TRUE(label->Step(c.left)) << c.left;
        EXPECT_EQ(rt::StringToUtf8(label->m_text), c.text) << c.left;
        EXPECT_EQ(label->m_text != before, c.rewritten) << c.left;
    }
    EXPECT_FALSE(label->Step(0.0f)) << "nothing left: the label hides";
    EXPECT_FALSE(label->Step(std::numeric_limits<float>::quiet_NaN()));
}
} // namespace
