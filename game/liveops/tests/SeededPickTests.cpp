// The seeded pick: the whole list, the same entry for the same seed, the engine's generator reseeded so
// that later draws repeat, and no entry from an empty list.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Random.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/tests/GameTestNative.h"
#include "game/liveops/SeededPick.h"
#include "game/ui/SeedBase.h"

namespace
{
namespace TE = TorvoEngine;
using Id = TE::icall::Id;

// Runs the pick on the engine's own generator, with two native calls replaced, so that seeding has
// a real effect on the draws.
class SeededPickTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        // Passes the seed on to the generator that get_value draws from; without this, equal seeds
        // would not repeat.
        gametest::ReplaceBody<Id::Random_set_seed>(
            [](int32_t seed) { TE::InitScriptingRandomState(static_cast<uint32_t>(seed)); });
        // The factor 0.999 keeps the upper bound out: for five entries even a value of 1 gives
        // 4.995, cut to index 4. An empty range returns its lower bound without a draw.
        gametest::ReplaceBody<Id::Random_RandomRangeInt>(
            [](int32_t min, int32_t max) -> int32_t
            { return max <= min ? min : min + static_cast<int32_t>(TE::Random::get_value() * 0.999f * (max - min)); });
        m_pick = rt::NewObject<SeededPick>();
        m_pick->m_entries = rt::NewObject<rt::List<rt::Object*>>();
        for (const char* name : {"a", "b", "c", "d", "e"})
            m_pick->m_entries->Add(rt::StringNew(name));
    }
    void TearDown() override
    {
        // The base value is static and would shift the seeds of later tests.
        SeedBase::s_baseValue = 0;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // The picked entry's text, or "?" unless exactly one entry comes back.
    std::string One(int32_t seed)
    {
        rt::List<rt::Object*>* entries = m_pick->GetEntries(seed);
        return entries != nullptr && entries->get_Count() == 1 ? rt::StringToUtf8(static_cast<rt::String*>(entries->get_Item(0)))
                                                               : "?";
    }

    SeededPick* m_pick = nullptr;
};

TEST_F(SeededPickTest, TheSameSeedGivesTheSameEntryAndLaterDrawsRepeat)
{
    m_pick->m_useAll = true;
    EXPECT_EQ(m_pick->GetEntries(7), m_pick->m_entries) << "the list itself";
    m_pick->m_useAll = false;
    const std::string first = One(7);
    // Taken right after the pick, so it is the generator's next draw following the one for the
    // entry.
    const float after = TE::Random::get_value();
    EXPECT_NE(first, "?");
    EXPECT_EQ(One(7), first);
    EXPECT_EQ(TE::Random::get_value(), after) << "the generator was seeded again";
    SeedBase::s_baseValue = 100;
    // 100 + (-93) = 7, the seed used above.
    EXPECT_EQ(One(-93), first) << "the screens' base value is added to the seed";
    m_pick->m_entries->Clear();
    EXPECT_EQ(m_pick->GetEntries(7), nullptr) << "an empty list gives no entry";
    // A missing list is handled like an empty one.
    m_pick->m_entries = nullptr;
    EXPECT_EQ(m_pick->GetEntries(7), nullptr);
}
} // namespace
