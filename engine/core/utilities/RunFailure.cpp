/*
 * Keeps the first noted failure in process-wide state: the mutex guards the reason text, while the
 * atomic flag lets HasRunFailure poll without locking.
 */
#include "engine/core/utilities/RunFailure.h"

#include <atomic>
#include <mutex>

namespace
{
// Noted from the loading thread as from the main thread.
std::mutex g_Mutex;
std::string g_Reason;
std::atomic<bool> g_Failed{false};
} // namespace

void NoteRunFailure(const std::string& reason)
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    if (g_Failed.load())
        return;
    g_Reason = reason;
    // Set after the reason, so a reader that sees the flag finds the text stored.
    g_Failed.store(true);
}

bool HasRunFailure()
{
    return g_Failed.load();
}

std::string GetRunFailure()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    return g_Reason;
}

void ClearRunFailure()
{
    std::lock_guard<std::mutex> lock(g_Mutex);
    g_Reason.clear();
    g_Failed.store(false);
}
