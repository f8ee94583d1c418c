/*
 * Pins how the scripting random state is seeded, both as a pure function of a value and as the one
 * state kept for the process. The process state is read before it is replaced with 42, since the
 * start-up value is gone afterwards. Both tests rest on 32-bit unsigned arithmetic that wraps.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "engine/scripting/api/core/Random.h"

using TorvoEngine::RandomState;

// Each word after x is the previous word times 1812433253 plus 1, modulo 2^32: from 0 come 1, then
// 1812433254.
TEST(ScriptingRandom, StateFromValueWrapsAt32Bits)
{
    struct Case
    {
        uint32_t value;
        RandomState expected;
    };
    const Case cases[] = {
        {0u, {0u, 1u, 1812433254u, 1900727103u}},
        {1u, {1u, 1812433254u, 1900727103u, 3690981084u}},
        // 0xFFFFFFFF is -1: every product is the negated factor.
        {0xFFFFFFFFu, {0xFFFFFFFFu, 2482534044u, 1724139405u, 110473122u}},
    };
    for (const Case& c : cases)
    {
        const RandomState s = TorvoEngine::MakeRandomState(c.value);
        EXPECT_EQ(s.x, c.expected.x) << c.value;
        EXPECT_EQ(s.y, c.expected.y) << c.value;
        EXPECT_EQ(s.z, c.expected.z) << c.value;
        EXPECT_EQ(s.w, c.expected.w) << c.value;
    }
}

TEST(ScriptingRandom, ProcessStateStartsFromTheTimeAndTheSetterReplacesIt)
{
    // The start-up state was made from a time no later than now: x is that time's low 32 bits.
    const RandomState start = TorvoEngine::GetScriptingRandomState();
    const uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    // Unsigned subtraction stays right when the low 32 bits roll over between the two times: 4 -
    // 0xFFFFFFFF is 5.
    EXPECT_LE(now - start.x, 3600u);
    const RandomState derived = TorvoEngine::MakeRandomState(start.x);
    EXPECT_EQ(start.w, derived.w);

    TorvoEngine::InitScriptingRandomState(42u);
    const RandomState& s = TorvoEngine::GetScriptingRandomState();
    EXPECT_EQ(s.x, 42u);
    EXPECT_EQ(s.y, 42u * 1812433253u + 1u);
    EXPECT_EQ(s.z, 42u * 88293849u + 1812433254u);
    EXPECT_EQ(s.w, 42u * 1790253981u + 1900727103u);
}
