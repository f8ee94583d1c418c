// The level's allowance of a part type: the first entry naming the type counts, an unlisted type gets 0,
// and a mode without a level manager answers 0.
#include <gtest/gtest.h>

#include "game/core/tests/GameTestNative.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelManager.h"

namespace part_limit_tests
{
TEST(PartLimits, TheFirstEntryOfATypeCountsAndAnUnlistedTypeGetsNone)
{
    auto* mode = rt::NewObject<LevelGameMode>();
    EXPECT_EQ(mode->GetPartLimit(3), 0) << "no level manager";
    auto* manager = gametest::Create<LevelManager>();
    manager->m_partCounts = rt::NewObject<rt::List<PartCount*>>();
    for (auto [type, count] : {std::pair{3, 4}, std::pair{9, 1}, std::pair{3, 7}})
    {
        auto* entry = rt::NewObject<PartCount>();
        entry->m_partType = type;
        entry->m_count = count;
        manager->m_partCounts->Add(entry);
    }
    mode->m_levelManager = manager;
    EXPECT_EQ(mode->GetPartLimit(3), 4) << "listed twice: the first entry";
    EXPECT_EQ(mode->GetPartLimit(9), 1);
    EXPECT_EQ(mode->GetPartLimit(5), 0);
    gametest::ResetEngine();
}
} // namespace part_limit_tests
