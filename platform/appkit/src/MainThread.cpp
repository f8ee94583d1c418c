#include "platform/appkit/MainThread.h"

#include <atomic>
#include <thread>

namespace ak
{
namespace
{
// A default-constructed id names no thread.
std::atomic<std::thread::id> g_MainThread{std::thread::id()};

// The thread that runs the static initialisers is the process's main thread.
struct MainThreadRecorder
{
    MainThreadRecorder() { MarkCurrentThreadAsMain(); }
} s_MainThreadRecorder;
} // namespace

bool IsMainThread()
{
    const std::thread::id main = g_MainThread.load(std::memory_order_acquire);
    return main != std::thread::id() && main == std::this_thread::get_id();
}

void MarkCurrentThreadAsMain()
{
    g_MainThread.store(std::this_thread::get_id(), std::memory_order_release);
}
} // namespace ak
