// Reads arbitrary bytes (as UTF-8 text) as both schedule files: a parse never throws, a failed one logs
// one line, and every lookup of a week's slots answers a type from the tables or 0. Inputs are capped at
// 64 KiB.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/scripting/api/core/InternalCalls.h"
#include "fuzz/GameScriptsFuzz.h"
#include "game/liveops/ChallengeSchedule.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::StartGameScripts();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    rt::String* text = rt::StringNewWithLength(reinterpret_cast<const char*>(data), size);
    // The tables without the loaders (no services to fetch from here).
    auto* schedule = rt::New<ChallengeSchedule>();
    schedule->m_dateTable = rt::NewObject<rt::Dictionary<int64_t, rt::Array<int32_t>*>>();
    schedule->m_weekdayTable = rt::NewObject<rt::Dictionary<int32_t, rt::Array<int32_t>*>>();
    const int before = fuzz::g_gameLogLines;
    const bool dates = schedule->ParseDates(text);
    check(dates || fuzz::g_gameLogLines == before + 1);
    const int middle = fuzz::g_gameLogLines;
    const bool weekdays = schedule->ParseWeekdays(text);
    check(weekdays || fuzz::g_gameLogLines == middle + 1);
    const rt::DateTime monday = rt::DateTime::Create(2024, 3, 11);
    for (int32_t day = 0; day < 7; ++day)
        for (int32_t slot = -1; slot < 4; ++slot)
        {
            const rt::DateTime date = monday.AddDays(day);
            const int32_t type = schedule->GetType(date, slot);
            rt::Array<int32_t>* entry = nullptr;
            const bool listed =
                schedule->m_dateTable->TryGetValue(date.get_Ticks(), &entry) ||
                schedule->m_weekdayTable->TryGetValue(static_cast<int32_t>(date.get_DayOfWeek()), &entry);
            check(slot >= 0 || type == 0);
            check(listed || type == 0);
        }
    return 0;
}
