// The bobbing motion: a sine of the amplitude around the starting local position in real time; amplitude 0
// keeps the object still, and after 2 pi / speed seconds the phase is back at its start.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Vector3.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/Bobbing.h"

namespace bobbing_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

std::map<gametest::NativeObject*, TE::Vector3> g_local;
float g_unscaled = 0.0f;

TEST(Bobbings, RiseAndFallOnASineInRealTime)
{
    g_local.clear();
    gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
        [](TE::Transform* t, TE::Vector3* out) { *out = g_local[gametest::NativeOf(t->get_gameObject())]; });
    gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
        [](TE::Transform* t, TE::Vector3* v) { g_local[gametest::NativeOf(t->get_gameObject())] = *v; });
    gametest::ReplaceBody<Id::Time_get_unscaledDeltaTime>([]() { return g_unscaled; });
    const struct
    {
        float amplitude, speed, seconds, y;
    } cases[] = {
        {2.0f, 1.0f, 0.5f, 2.0f + 2.0f * std::sin(0.5f)},
        {2.0f, 2.0f, 0.25f, 2.0f + 2.0f * std::sin(0.5f)},
        {0.0f, 3.0f, 0.7f, 2.0f},
        {1.5f, 1.0f, 6.2831855f, 2.0f}, // one period: back at the start
    };
    for (const auto& c : cases)
    {
        auto* bob = gametest::Create<Bobbing>();
        g_local[gametest::NativeOf(bob->get_gameObject())] = TE::Vector3{1.0f, 2.0f, 3.0f};
        bob->m_amplitude = c.amplitude;
        bob->m_speed = c.speed;
        bob->Awake();
        g_unscaled = c.seconds;
        bob->Update();
        const TE::Vector3 at = g_local[gametest::NativeOf(bob->get_gameObject())];
        EXPECT_FLOAT_EQ(at.x, 1.0f);
        EXPECT_NEAR(at.y, c.y, 1e-5f) << c.amplitude << " x " << c.speed << " after " << c.seconds;
        EXPECT_FLOAT_EQ(at.z, 3.0f);
    }
    gametest::ResetEngine();
}
} // namespace bobbing_tests
