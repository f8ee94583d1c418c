// The debug overlay's actions: the three cycles step by step (values off the first cycle go to 1, off the
// second to 0, off the third stay), the written values in the local progress, and a toggle pressed twice
// without a redraw writing the same value twice.
#include <gtest/gtest.h>

#include <vector>

#include "game/core/GameProgress.h"
#include "game/level/DebugMenuActions.h"
#include "game/liveops/tests/LiveOpsTestSetup.h"

namespace debug_menu_tests
{
// Checks the three step functions on plain numbers, then runs the member actions and reads their
// results back from GameProgress. The second test makes a new DebugMenuActions for each action, so
// a flag, counter or record set up for one does not reach another. The objects share one store,
// which has to be open before the first action and is closed after the last read.
TEST(DebugMenuCycles, EachCycleStepsThroughItsValuesAndSendsOthersAsItsRuleSays)
{
    // Each list ends with the value it began with, so comparing neighbours also covers the wrap:
    // the last pair here expects 501 to give 1. The final element is only an expected value, hence
    // the i + 1 bound in the loops.
    const std::vector<int32_t> first = {1, 2, 3, 5, 10, 50, 100, 250, 500, 501, 1};
    const std::vector<int32_t> second = {0, 1, 2, 3, 4, 5, 8, 10, 25, 50, 75, 100, 175, 250, 425, 500, 501, 502, 503, 0};
    const std::vector<int32_t> third = {-1, 0, 1, 2, 3, 4, 9, 24, 49, 149, 499, 999, 9999, 99999, -1};
    for (size_t i = 0; i + 1 < first.size(); ++i)
        EXPECT_EQ(DebugMenuActions::NextFirst(first[i]), first[i + 1]) << first[i];
    for (size_t i = 0; i + 1 < second.size(); ++i)
        EXPECT_EQ(DebugMenuActions::NextSecond(second[i]), second[i + 1]) << second[i];
    for (size_t i = 0; i + 1 < third.size(); ++i)
        EXPECT_EQ(DebugMenuActions::NextThird(third[i]), third[i + 1]) << third[i];
    // Inputs missing from the lists above. For example 4 lies between 3 and 5 on the first cycle
    // yet gives 1, not the next larger value.
    const struct
    {
        int32_t (*next)(int32_t);
        int32_t value, expected;
    } others[] = {
        {&DebugMenuActions::NextFirst, 4, 1},   {&DebugMenuActions::NextFirst, 6, 1},
        {&DebugMenuActions::NextFirst, 9, 1},   {&DebugMenuActions::NextFirst, 0, 1},
        {&DebugMenuActions::NextSecond, 6, 0},  {&DebugMenuActions::NextSecond, 7, 0},
        {&DebugMenuActions::NextSecond, 9, 0},  {&DebugMenuActions::NextSecond, -1, 0},
        {&DebugMenuActions::NextThird, 5, 5},   {&DebugMenuActions::NextThird, 8, 8},
        {&DebugMenuActions::NextThird, -2, -2},
    };
    for (const auto& o : others)
        EXPECT_EQ(o.next(o.value), o.expected) << o.value;
}

TEST(DebugMenuActionsStore, TheActionsWriteTheLocalProgressAndKeepWhatTheyCaptured)
{
    gametest::LiveOpsProgress store;
    store.Open();
    auto* toggle = rt::NewObject<DebugMenuActions>();
    toggle->m_flag = false;
    toggle->ToggleFirstFlag();
    toggle->ToggleFirstFlag();
    EXPECT_TRUE(GameProgress::GetBool(rt::StringNew(DebugMenuActions::kFirstFlagKey), false, 1, nullptr))
        << "pressed twice without a redraw: the same value twice";
    // The press leaves the captured flag as it was, so both presses start from false and write
    // true.
    EXPECT_FALSE(toggle->m_flag);
    auto* counter = rt::NewObject<DebugMenuActions>();
    // Unlike the flag, the counter's second press carries on from the first: 500 gives 501, then
    // 501 gives 1.
    counter->m_counter = 500;
    counter->CycleFirstValue();
    counter->CycleFirstValue();
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew(DebugMenuActions::kFirstValueKey), 0, 1, nullptr), 1);
    auto* record = rt::NewObject<DebugMenuActions>();
    // 503 is the last value of the second cycle, so one step wraps to 0, both in the record and in
    // the store.
    record->m_record = rt::NewObject<DebugCounterRecord>(503);
    record->CycleSecondValue();
    EXPECT_EQ(record->m_record->m_value, 0);
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew(DebugMenuActions::kSecondValueKey), 7, 1, nullptr), 0);
    auto* third = rt::NewObject<DebugMenuActions>();
    third->m_counter = 6;
    third->CycleThirdValue();
    EXPECT_EQ(GameProgress::GetInt(rt::StringNew(DebugMenuActions::kThirdValueKey), 0, 1, nullptr), 6)
        << "written back unchanged";
    store.Close();
}
} // namespace debug_menu_tests
