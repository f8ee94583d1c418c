/*
 * Queues success callbacks until the next pump; the failure callback is dropped.
 */
#include "game/services/LocalTimeService.h"

#include <utility>

#include "platform/runtime/lib/Time.h"

void LocalTimeService::sync(Success onSuccess, Failure)
{
    m_pending.push_back(std::move(onSuccess));
}

void LocalTimeService::pump()
{
    std::vector<Success> due;
    // An answer may call sync again: that request then lands in m_pending, not in the vector being
    // walked.
    due.swap(m_pending);
    const int64_t now = rt::DateTime::get_UtcNow().ToUnixSeconds();
    for (Success& answer : due)
        if (answer)
            answer(now);
}
