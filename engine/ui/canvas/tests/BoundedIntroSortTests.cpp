// The bounded introsort orders like a sort for a strict weak order, and for a comparison that is not one
// (keys that are not numbers, a comparison that answers true both ways) stays inside the range and keeps
// the same elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/utilities/BoundedIntroSort.h"

namespace
{
std::vector<float> Keys(size_t count, uint32_t seed, float nanEvery)
{
    std::vector<float> keys(count);
    uint32_t state = seed;
    for (size_t i = 0; i < count; ++i)
    {
        state = state * 1664525u + 1013904223u;
        keys[i] = static_cast<float>(state >> 20) - 2048.0f;
        if (nanEvery > 0 && i % static_cast<size_t>(nanEvery) == 0)
            keys[i] = std::numeric_limits<float>::quiet_NaN();
    }
    return keys;
}

std::vector<float> Sorted(std::vector<float> keys)
{
    std::sort(keys.begin(), keys.end(), [](float a, float b) { return std::isnan(b) ? false : std::isnan(a) || a < b; });
    return keys;
}
} // namespace

TEST(BoundedIntroSort, OrdersLikeASortForAStrictWeakOrder)
{
    for (size_t count : {0u, 1u, 2u, 3u, 16u, 17u, 100u, 1000u, 5000u})
    {
        SCOPED_TRACE(count);
        std::vector<float> keys = Keys(count, 7u + static_cast<uint32_t>(count), 0);
        std::vector<float> expected = keys;
        std::sort(expected.begin(), expected.end());
        BoundedIntroSort(keys.data(), keys.data() + keys.size(), [](float a, float b) { return a < b; });
        EXPECT_EQ(keys, expected);
    }
    // Many equal keys and an already sorted or reversed range.
    std::vector<int> same(3000, 4);
    BoundedIntroSort(same.data(), same.data() + same.size(), [](int a, int b) { return a < b; });
    EXPECT_EQ(same, std::vector<int>(3000, 4));
    std::vector<int> reversed(3000);
    for (int i = 0; i < 3000; ++i)
        reversed[i] = 3000 - i;
    BoundedIntroSort(reversed.data(), reversed.data() + reversed.size(), [](int a, int b) { return a < b; });
    EXPECT_TRUE(std::is_sorted(reversed.begin(), reversed.end()));
}

TEST(BoundedIntroSort, StaysInsideTheRangeForComparisonsThatAreNoOrder)
{
    struct Case
    {
        const char* name;
        bool (*less)(float, float);
    };
    const Case cases[] = {
        {"plain less over keys that are not numbers", [](float a, float b) { return a < b; }},
        {"not-a-number counts as smaller both ways", [](float a, float b) { return std::isnan(a) || std::isnan(b) || a < b; }},
        {"always true", [](float, float) { return true; }},
        {"less or equal", [](float a, float b) { return a <= b; }},
    };
    for (const Case& c : cases)
        for (size_t count : {2u, 17u, 200u, 4000u})
        {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(count);
            // Guard elements around the range: a write or read past it would show here or under ASan.
            std::vector<float> storage = Keys(count + 2, 11u, 3);
            storage.front() = -1e30f;
            storage.back() = 1e30f;
            std::vector<float> inner(storage.begin() + 1, storage.end() - 1);
            BoundedIntroSort(storage.data() + 1, storage.data() + 1 + count, c.less);
            EXPECT_EQ(storage.front(), -1e30f);
            EXPECT_EQ(storage.back(), 1e30f);
            std::vector<float> after(storage.begin() + 1, storage.end() - 1);
            // The same elements, in some order (not-a-number compared by bits through the sort above).
            const std::vector<float> a = Sorted(inner);
            const std::vector<float> b = Sorted(after);
            ASSERT_EQ(a.size(), b.size());
            for (size_t i = 0; i < a.size(); ++i)
                EXPECT_TRUE(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i]))) << i;
        }
}
