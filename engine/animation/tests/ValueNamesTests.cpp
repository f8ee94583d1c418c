/*
 * Pins selected value names to their positions and hash IDs, and checks that threads asking for an
 * ID at the same time get the same answer.
 */
#include "engine/animation/kinemor/ValueNames.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace kinemor;

TEST(ValueNamesTest, IdsAreTheNameHashesAtFixedPositions)
{
    struct Case
    {
        uint32_t index;
        const char* name;
        uint32_t id;
    };
    // Covers both ends and the start of several groups, so a name inserted or removed in between
    // shifts a later case and fails.
    const Case cases[] = {
        {0, "T", 0xBE047A60u},
        {kGravityWeightName, "GravityWeight", 0x7D7FBE84u},
        {kPositionXName, "PositionX", 0xF8D29E9Fu},
        {kQuaternionXName, "QuaternionX", 0x83D85A86u},
        {kScaleXName, "ScaleX", 0x5A273261u},
        {kValueNameCount - 1, "DynamicCurve", 0xC233C3B4u},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(GetValueName(c.index), c.name);
        EXPECT_EQ(GetValueNameID(c.index), c.id) << c.name;
    }
}

TEST(ValueNamesTest, ConcurrentFirstCallersSeeOneTable)
{
    std::vector<uint32_t> seen(8);
    std::vector<std::thread> threads;
    // Each thread writes its own element, so the vector needs no lock; the joins below make the
    // results readable.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = GetValueNameID(kGravityWeightName); });
    for (std::thread& t : threads)
        t.join();
    for (uint32_t id : seen)
        EXPECT_EQ(id, 0x7D7FBE84u);
}
} // namespace
