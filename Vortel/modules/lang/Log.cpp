#include "Vortel/modules/lang/Log.h"

#include "Vortel/modules/lang/Uptime.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace lang::log
{

namespace
{

// The listener set is copied on every change; each delivery holds a counted reference to the copy it
// iterates, so listeners may come and go (the server logger registers on first use from a service
// thread) while other threads log. Removal waits until no delivery on another thread still holds a copy
// with the removed listener, so a listener may be destroyed once removeListener has returned. The state
// itself is never freed: records may be logged during exit.
using ListenerSet = std::set<Listener*>;

struct LogState
{
    std::mutex listenersMutex;
    std::shared_ptr<const ListenerSet> listeners;
    std::atomic<bool> any{false};
    // The shared format buffer: 512 bytes while listeners exist, released with the last one.
    std::recursive_mutex bufferMutex;
    std::vector<char> buffer;
};

LogState& logState()
{
    static LogState* s = new LogState;
    return *s;
}

thread_local int t_logDelivering = 0;

std::shared_ptr<const ListenerSet> listenerSnapshot()
{
    LogState& s = logState();
    std::lock_guard<std::mutex> lock(s.listenersMutex);
    return s.listeners;
}

std::once_flag g_epochOnce;
std::atomic<bool> g_epochComputed{false};
int64_t g_epochOffset = 0;

int64_t epochOffset() noexcept
{
    std::call_once(g_epochOnce,
                   []
                   {
                       g_epochOffset = int64_t(std::time(nullptr)) * 1000 - uptimeMillis();
                       g_epochComputed.store(true, std::memory_order_release);
                   });
    return g_epochOffset;
}

} // namespace

Listener::~Listener() = default;

const char* levelName(int level) noexcept
{
    switch (level)
    {
    case AUDIT:
        return "AUDIT";
    case ERROR:
        return "ERROR";
    case WARNING:
        return "WARNING";
    case INFO:
        return "INFO";
    case DEBUG:
        return "DEBUG";
    case VERBOSE:
        return "VERBOSE";
    default:
        return "UNKNOWN";
    }
}

int64_t currentTimeMillis() noexcept
{
    return uptimeMillis() + epochOffset();
}

void print(std::string_view tag, const char* file, const char* function, int line, int level,
           const char* format, ...) noexcept
{
    if (!logState().any.load(std::memory_order_acquire))
        return;
    va_list args;
    va_start(args, format);
    vprint(tag, file, function, line, level, format, args);
    va_end(args);
}

void vprint(std::string_view tag, const char* file, const char* function, int line, int level,
            const char* format, va_list args) noexcept
{
    LogState& state = logState();
    if (!state.any.load(std::memory_order_acquire))
        return;
    try
    {
        const std::shared_ptr<const ListenerSet> listeners = listenerSnapshot();
        if (!listeners)
            return;
        // Nothing is formatted for a record that no listener takes.
        bool taken = false;
        for (const Listener* listener : *listeners)
            if (level <= listener->acceptedLevel())
            {
                taken = true;
                break;
            }
        if (!taken)
            return;
        Record record;
        record.time = currentTimeMillis();
        record.file = file;
        record.function = function ? function : "";
        record.line = line;
        record.level = level;
        record.tag.assign(tag.data(), tag.size());
        {
            std::lock_guard<std::recursive_mutex> lock(state.bufferMutex);
            std::vector<char>& buffer = state.buffer;
            if (buffer.empty())
                buffer.resize(512);
            va_list copy;
            va_copy(copy, args);
            int n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
            va_end(copy);
            if (n >= 0 && size_t(n) + 1 > buffer.size())
            {
                buffer.resize(size_t(n) + 1);
                va_copy(copy, args);
                n = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
                va_end(copy);
            }
            if (n < 0)
                record.message = "encoding error";
            else
                record.message.assign(buffer.data(), size_t(n));
        }
        ++t_logDelivering;
        try
        {
            for (Listener* listener : *listeners)
                if (level <= listener->acceptedLevel())
                    listener->onRecord(record);
        }
        catch (...)
        {
            --t_logDelivering;
            throw;
        }
        --t_logDelivering;
    }
    catch (...)
    {
        // Logging never raises; a record that cannot be built (memory exhausted) or a listener that
        // raises is dropped.
    }
}

void addListener(Listener* listener) noexcept
{
    if (!listener)
        return;
    try
    {
        LogState& s = logState();
        std::lock_guard<std::mutex> lock(s.listenersMutex);
        if (s.listeners && s.listeners->count(listener))
            return;
        auto next =
            s.listeners ? std::make_shared<ListenerSet>(*s.listeners) : std::make_shared<ListenerSet>();
        next->insert(listener);
        if (!s.listeners)
        {
            std::lock_guard<std::recursive_mutex> bufferLock(s.bufferMutex);
            s.buffer.assign(512, 0);
        }
        s.listeners = std::move(next);
        s.any.store(true, std::memory_order_release);
    }
    catch (...)
    {
    }
}

void removeListener(Listener* listener) noexcept
{
    LogState& s = logState();
    std::shared_ptr<const ListenerSet> previous;
    try
    {
        std::lock_guard<std::mutex> lock(s.listenersMutex);
        if (!s.listeners || !s.listeners->count(listener))
            return;
        previous = s.listeners;
        if (previous->size() == 1)
        {
            s.listeners.reset();
            s.any.store(false, std::memory_order_release);
            std::lock_guard<std::recursive_mutex> bufferLock(s.bufferMutex);
            std::vector<char>().swap(s.buffer);
        }
        else
        {
            auto next = std::make_shared<ListenerSet>(*previous);
            next->erase(listener);
            s.listeners = std::move(next);
        }
    }
    catch (...)
    {
        return;
    }
    // A removal from inside a delivery on this thread cannot wait for that delivery: it returns at once.
    if (t_logDelivering > 0)
        return;
    while (previous.use_count() > 1)
        std::this_thread::yield();
}

bool hasListeners() noexcept
{
    return logState().any.load(std::memory_order_acquire);
}

size_t getBufferSize() noexcept
{
    LogState& s = logState();
    std::lock_guard<std::recursive_mutex> lock(s.bufferMutex);
    return s.buffer.size();
}

bool isEpochOffsetComputed() noexcept
{
    return g_epochComputed.load(std::memory_order_acquire);
}

} // namespace lang::log
