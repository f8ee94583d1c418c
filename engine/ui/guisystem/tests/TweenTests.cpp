// Tweens on the engine: the channel rules of a colour tween, the end value sent twice on consecutive
// frames, zero and NaN durations, inactive hosts, a missing host, unscaled time under a time scale of 0
// and a second tween replacing the first.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/ui/guisystem/core/Tweens.h"
#include "engine/ui/guisystem/tests/FrameClock.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "platform/runtime/Delegate.h"

namespace guisystem_tween_tests
{
namespace TE = TorvoEngine;
using guisystem::ColorTween;
using guisystem::ColorTweenChannels;
using guisystem::FloatTween;
using guisystem::TweenPlayer;

// Hosts the tweens' coroutines and records every value they send.
struct TweenHost : TE::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    // Static, so a test can read what was sent without going through the host. The tests share
    // both lists, which is why SetUp clears them.
    static inline std::vector<TE::Color> s_colors;
    static inline std::vector<float> s_floats;
    void OnColor(TE::Color c) { s_colors.push_back(c); }
    void OnFloat(float f) { s_floats.push_back(f); }
};

void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemTweenTests.dll");
    rt::ClassBuilder<TweenHost, TE::MonoBehaviour>(image, "GuiSystemTests", "TweenHost")
        .constructor<&TweenHost::Ctor>()
        .TORVO_RT_METHOD(TweenHost, OnColor)
        .TORVO_RT_METHOD(TweenHost, OnFloat);
    rt::ImageSetupAll(image);
}

// Frames of 1/16 s on the virtual clock.
class Tweens : public testing::Test
{
protected:
    void SetUp() override
    {
        m_object = rt::NewObject<TE::GameObject>(rt::StringNew("Tween host"));
        m_host = m_object->AddComponent<TweenHost>();
        TweenHost::s_colors.clear();
        TweenHost::s_floats.clear();
    }
    void TearDown() override
    {
        if (!TE::Object::op_Equality(m_object, nullptr))
            TE::Object::DestroyImmediate(m_object);
    }
    // The clock moves first, so that the coroutines stepped by RunFrame see the new frame's time.
    void Frame()
    {
        m_clock.Advance();
        bindtest::RunFrame();
    }
    // The listener is bound to m_host, so values land in s_colors whichever player runs the tween.
    // Channels and time scaling keep the record's defaults.
    ColorTween Fade(TE::Color from, TE::Color to, float duration)
    {
        ColorTween t{};
        t.startColor = from;
        t.endColor = to;
        t.duration = duration;
        t.AddChangeListener(rt::NewDelegate<TE::EngineActionOf<TE::Color>, &TweenHost::OnColor>(m_host));
        return t;
    }
    // Makes a new player on each call, so tweens started through separate calls do not replace one
    // another; a test of replacement must keep one player.
    TweenPlayer<ColorTween>* Player()
    {
        auto* player = rt::NewObject<TweenPlayer<ColorTween>>();
        player->Init(m_host);
        return player;
    }
    // Where a fade runs from red 0 to red 1, red equals the progress that was applied, so this
    // list reads as the run's steps.
    static std::vector<float> Reds()
    {
        std::vector<float> reds;
        for (const TE::Color& c : TweenHost::s_colors)
            reds.push_back(c.r);
        return reds;
    }

    rt::Frame m_frame;
    guisystem_tests::FrameClock m_clock;
    TE::GameObject* m_object = nullptr;
    TweenHost* m_host = nullptr;
};

TEST_F(Tweens, ChannelsChooseWhatFollowsTheTween)
{
    struct Case
    {
        ColorTweenChannels channels;
        TE::Color expected;
    };
    // Halfway from {1, 0, 0, 0.2} to {0, 0, 1, 1} is {0.5, 0, 0.5, 0.6}. A channel left out keeps
    // its start value: alpha 0.2 for ColorOnly, red 1 and blue 0 for AlphaOnly.
    const Case cases[] = {
        {ColorTweenChannels::All, {0.5f, 0.0f, 0.5f, 0.6f}},
        {ColorTweenChannels::ColorOnly, {0.5f, 0.0f, 0.5f, 0.2f}},
        {ColorTweenChannels::AlphaOnly, {1.0f, 0.0f, 0.0f, 0.6f}},
    };
    for (const Case& c : cases)
    {
        TweenHost::s_colors.clear();
        ColorTween t = Fade({1, 0, 0, 0.2f}, {0, 0, 1, 1}, 1.0f);
        t.channels = c.channels;
        t.ApplyProgress(0.5f);
        ASSERT_EQ(TweenHost::s_colors.size(), 1u);
        const TE::Color got = TweenHost::s_colors[0];
        EXPECT_FLOAT_EQ(got.r, c.expected.r) << static_cast<int>(c.channels);
        EXPECT_FLOAT_EQ(got.g, c.expected.g) << static_cast<int>(c.channels);
        EXPECT_FLOAT_EQ(got.b, c.expected.b) << static_cast<int>(c.channels);
        EXPECT_FLOAT_EQ(got.a, c.expected.a) << static_cast<int>(c.channels);
    }
    // Progress is clamped; a record without a target sends nothing.
    TweenHost::s_colors.clear();
    Fade({0, 0, 0, 0}, {1, 1, 1, 1}, 1.0f).ApplyProgress(2.0f);
    EXPECT_EQ(Reds(), (std::vector<float>{1.0f}));
    ColorTween silent{};
    EXPECT_FALSE(silent.HasTarget());
    silent.ApplyProgress(0.5f);
    EXPECT_EQ(TweenHost::s_colors.size(), 1u);
}

TEST_F(Tweens, TheEndValueIsSentTwiceOnConsecutiveFramesAndTheRunEnds)
{
    TweenPlayer<ColorTween>* player = Player();
    // A frame of 1/16 s is half of 0.125 s, so the steps send 0.5, then 1, then 1 again. These
    // fractions are exact in binary, which lets the lists be compared with plain equality.
    player->StartTween(Fade({0, 0, 0, 1}, {1, 1, 1, 1}, 0.125f));
    EXPECT_EQ(Reds(), (std::vector<float>{0.5f})) << "the first step runs when the tween starts";
    Frame();
    EXPECT_EQ(Reds(), (std::vector<float>{0.5f, 1.0f}));
    Frame();
    EXPECT_EQ(Reds(), (std::vector<float>{0.5f, 1.0f, 1.0f}));
    Frame();
    Frame();
    EXPECT_EQ(TweenHost::s_colors.size(), 3u) << "the run has ended";
}

TEST_F(Tweens, AZeroNegativeOrNaNDurationAppliesTheEndAtOnce)
{
    // NaN fails every ordered comparison, so a check such as duration <= 0 alone would not catch
    // it.
    for (float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        TweenHost::s_colors.clear();
        Player()->StartTween(Fade({0, 0, 0, 1}, {1, 1, 1, 1}, duration));
        Frame();
        // One value even after a frame: the end is not repeated as it is after a timed run.
        EXPECT_EQ(Reds(), (std::vector<float>{1.0f})) << duration;
    }
}

TEST_F(Tweens, AnInactiveHostJumpsToTheEndAndNoTargetAppliesNothing)
{
    m_object->SetActive(false);
    Player()->StartTween(Fade({0, 0, 0, 1}, {1, 1, 1, 1}, 1.0f));
    // Checked before any frame runs; an ordinary first step of this 1 s tween would have sent
    // 0.0625.
    EXPECT_EQ(Reds(), (std::vector<float>{1.0f}));
    // Active again, and the next tween has a duration above zero, so that only the missing target
    // can keep the list empty.
    m_object->SetActive(true);

    TweenHost::s_colors.clear();
    ColorTween silent{};
    silent.duration = 1.0f;
    Player()->StartTween(silent);
    Frame();
    EXPECT_TRUE(TweenHost::s_colors.empty());
}

TEST_F(Tweens, APlayerWithoutAHostWarnsAndAnimatesNothing)
{
    objects_test::LogCapture log;
    auto* player = rt::NewObject<TweenPlayer<ColorTween>>();
    player->StartTween(Fade({0, 0, 0, 1}, {1, 1, 1, 1}, 1.0f));
    bindtest::RunFrame();
    EXPECT_EQ(log.Count("call Init(host) before StartTween"), 1u);
    EXPECT_TRUE(TweenHost::s_colors.empty());
}

TEST_F(Tweens, UnscaledTweensRunWhileTheTimeScaleIsZero)
{
    m_clock.Manager()->SetTimeScale(0.0f);
    // StartTween runs the first step at once with the current frame's time, so one frame has to
    // pass under the new scale before it.
    Frame();
    for (bool unscaled : {false, true})
    {
        TweenHost::s_floats.clear();
        auto* player = rt::NewObject<TweenPlayer<FloatTween>>();
        player->Init(m_host);
        FloatTween t{};
        t.startValue = 0.0f;
        t.endValue = 4.0f;
        // One frame is a quarter of 0.25 s, so each unscaled step adds 1 of the 4: one step in
        // StartTween and one in each of the two frames.
        t.duration = 0.25f;
        t.ignoreTimeScale = unscaled;
        t.AddChangeListener(rt::NewDelegate<TE::EngineActionOf<float>, &TweenHost::OnFloat>(m_host));
        player->StartTween(t);
        Frame();
        Frame();
        if (unscaled)
            EXPECT_EQ(TweenHost::s_floats, (std::vector<float>{1.0f, 2.0f, 3.0f}));
        else
            EXPECT_EQ(TweenHost::s_floats, (std::vector<float>{0.0f, 0.0f, 0.0f}));
        // Both rounds share the host and s_floats. A tween stuck at time scale 0 would go on
        // sending zeros into the next round's list.
        player->StopTween();
    }
    m_clock.Manager()->SetTimeScale(1.0f);
}

TEST_F(Tweens, ASecondTweenStopsTheFirstWithoutItsEndValue)
{
    TweenPlayer<ColorTween>* player = Player();
    player->StartTween(Fade({0, 0, 0, 1}, {1, 1, 1, 1}, 0.5f));
    // Constant at 0.5, so a red of 1 could only come from the first tween, whose single step sent
    // 0.0625 / 0.5 = 0.125.
    player->StartTween(Fade({0.5f, 0, 0, 1}, {0.5f, 0, 0, 1}, 0.5f));
    EXPECT_EQ(Reds(), (std::vector<float>{0.125f, 0.5f})) << "the first ran only its first step";
    // Ten frames are 0.625 s, longer than the 0.5 s the first tween would have needed.
    for (int i = 0; i < 10; ++i)
        Frame();
    for (float red : Reds())
        EXPECT_NE(red, 1.0f) << "the first tween never reaches its end";
}
} // namespace guisystem_tween_tests
