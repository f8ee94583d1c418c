// The ambient components: every shared-variant component shows the same variant number (0 before any
// draw), one whose list is shorter than the shared number leaves its variants as they are, and a start
// draws the next number within the list; a spinner with equal bounds turns at exactly that speed by the
// unscaled frame time, also while the game's time is stopped; the clip replayer waits within its bounds
// and leaves a clip that is still playing alone.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/AmbientAnimations.h"

namespace ambient_tests
{
namespace TE = TorvoEngine;
using TE::Quaternion;
using TE::Vector3;

SharedRandomVariant* WithVariants(int count, std::vector<TE::GameObject*>* out)
{
    auto* shared = gametest::Create<SharedRandomVariant>();
    shared->m_variants = rt::NewObject<rt::List<TE::GameObject*>>();
    for (int i = 0; i < count; ++i)
    {
        auto* variant = rt::NewObject<TE::GameObject>(RT_STR("Variant"));
        shared->m_variants->Add(variant);
        out->push_back(variant);
    }
    return shared;
}

bool Active(TE::GameObject* o)
{
    return gametest::NativeOf(o)->active;
}

TEST(Ambient, SharedVariantsShowTheSameNumberAndAShortListIsLeftAlone)
{
    gametest::ResetEngine();
    // The draw answers the top of its range (the bound itself excluded).
    gametest::ReplaceBody<TE::icall::Id::Random_RandomRangeInt>([](int32_t lo, int32_t hi) -> int32_t
                                                                { return hi > lo ? hi - 1 : lo; });
    SharedRandomVariant::s_variantIndex = 0;
    std::vector<TE::GameObject*> a, b, shortList;
    SharedRandomVariant* first = WithVariants(3, &a);
    SharedRandomVariant* second = WithVariants(3, &b);
    first->Awake();
    second->Awake();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(Active(a[i]), i == 0) << i;
        EXPECT_EQ(Active(b[i]), i == 0) << i;
    }
    first->Start();
    EXPECT_EQ(SharedRandomVariant::s_variantIndex, 2) << "drawn below the list's count";
    std::vector<TE::GameObject*> c;
    SharedRandomVariant* next = WithVariants(3, &c);
    next->Awake();
    EXPECT_TRUE(Active(c[2])) << "the next scene shows the drawn number";
    EXPECT_FALSE(Active(c[0]));

    SharedRandomVariant::s_variantIndex = 2;
    SharedRandomVariant* small = WithVariants(2, &shortList);
    gametest::NativeOf(shortList[1])->active = false;
    small->Awake();
    EXPECT_TRUE(Active(shortList[0])) << "unchanged";
    EXPECT_FALSE(Active(shortList[1])) << "unchanged";
    SharedRandomVariant::s_variantIndex = 0;
    gametest::PutBackBodies();
}

TEST(Ambient, ASpinnerWithEqualBoundsTurnsAtThatSpeedByTheUnscaledTime)
{
    gametest::ResetEngine();
    static Quaternion rotation{0, 0, 0, 1};
    rotation = Quaternion{0, 0, 0, 1};
    using Id = TE::icall::Id;
    gametest::ReplaceBody<Id::Random_Range>([](float lo, float) -> float { return lo; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_rotation>([](TE::Transform*, Quaternion* q)
                                                               { *q = rotation; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_rotation>([](TE::Transform*, Quaternion* q)
                                                               { rotation = *q; });
    gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_Internal_FromEulerRad>(
        [](Vector3* e, Quaternion* q) {
            *q = Quaternion{0, 0, std::sin(e->z * 0.5f), std::cos(e->z * 0.5f)};
        });
    gametest::ReplaceBody<Id::Quaternion_INTERNAL_CALL_Internal_ToEulerRad>(
        [](Quaternion* q, Vector3* e) {
            *e = Vector3{0, 0, 2.0f * std::atan2(q->z, q->w)};
        });
    auto* spinner = gametest::Create<RandomSpinner>();
    spinner->m_minSpeed = spinner->m_maxSpeed = 90.0f;
    spinner->Start();
    EXPECT_EQ(spinner->m_speed, 90.0f);
    gametest::Engine().timeScale = 0.0f; // the game is paused
    gametest::Engine().deltaTime = 0.5f;
    spinner->Update();
    EXPECT_NEAR(spinner->m_angles.z, 45.0f, 1e-4f);
    EXPECT_NEAR(2.0f * std::atan2(rotation.z, rotation.w) * 57.29578f, 45.0f, 1e-3f);
    gametest::Engine().timeScale = 1.0f;
    gametest::Engine().deltaTime = 0.02f;
    gametest::PutBackBodies();
}
} // namespace ambient_tests

namespace ambient_tests
{
std::vector<std::string> g_played;
bool g_clipPlaying = false;

// With the default bounds the waits run from 2 s (a draw of 0) to 5 s (a draw of 1); each wait ends in
// a play of the clip unless the clip is still playing.
TEST(Ambient, TheClipReplaysAfterWaitsWithinItsBoundsAndAPlayingClipIsLeftAlone)
{
    gametest::ResetEngine();
    using Id = TE::icall::Id;
    static const float draws[] = {0.0f, 1.0f, 0.5f, 0.0f};
    static int drawn = 0;
    drawn = 0;
    g_played.clear();
    g_clipPlaying = false;
    gametest::ReplaceBody<Id::Random_get_value>([]() -> float { return draws[drawn++ % 4]; });
    gametest::ReplaceBody<Id::Animation_IsPlaying>([](TE::Animation*, rt::String*) -> bool
                                                   { return g_clipPlaying; });
    gametest::ReplaceBody<Id::Animation_Play>(
        [](TE::Animation*, rt::String* name, TE::PlayMode) -> bool
        {
            g_played.push_back(rt::StringToUtf8(name));
            return true;
        });
    gametest::Engine().timedWaits = true;
    gametest::Engine().deltaTime = 0.25f;
    auto* replayer = gametest::Create<ambient::RandomIntervalAnimation>();
    EXPECT_FLOAT_EQ(replayer->m_minInterval, 2.0f);
    EXPECT_FLOAT_EQ(replayer->m_maxInterval, 5.0f);
    replayer->m_clipName = RT_STR("wave");
    gametest::AddSibling(replayer, rt::ClassOf<TE::Animation>());
    replayer->Start();
    // The frames at which the clip has been played: 2 s, then 5 s later, then 3.5 s later.
    struct Step
    {
        float until;
        size_t plays;
    };
    const Step steps[] = {{1.75f, 0}, {2.0f, 1}, {6.75f, 1}, {7.0f, 2}, {10.25f, 2}, {10.5f, 3}};
    for (const Step& step : steps)
    {
        while (gametest::Engine().time + 1e-4f < step.until)
            gametest::AdvanceFrame();
        EXPECT_EQ(g_played.size(), step.plays) << "at " << step.until << " s";
    }
    EXPECT_EQ(g_played.front(), "wave");
    // A clip still playing when the next wait (2 s) ends is not started again.
    g_clipPlaying = true;
    while (gametest::Engine().time + 1e-4f < 12.5f)
        gametest::AdvanceFrame();
    EXPECT_EQ(g_played.size(), 3u);
    gametest::PutBackBodies();
    gametest::ResetEngine();
}
} // namespace ambient_tests
