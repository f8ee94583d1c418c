#include "Vortel/modules/lang/Log.h"

#include "Vortel/modules/lang/Uptime.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <set>
#include <vector>

namespace lang::log
{

namespace
{

// Exists exactly while at least one listener is registered.
struct LogState
{
    std::set<Listener*> listeners;
    std::vector<char> buffer = std::vector<char>(512, 0);
    std::recursive_mutex mutex;
};

std::atomic<LogState*> g_state{nullptr};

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
    if (!g_state.load(std::memory_order_acquire))
        return;
    va_list args;
    va_start(args, format);
    vprint(tag, file, function, line, level, format, args);
    va_end(args);
}

void vprint(std::string_view tag, const char* file, const char* function, int line, int level,
            const char* format, va_list args) noexcept
{
    LogState* state = g_state.load(std::memory_order_acquire);
    if (!state)
        return;
    try
    {
        Record record;
        record.time = currentTimeMillis();
        record.file = file;
        record.function = function ? function : "";
        record.line = line;
        record.level = level;
        record.tag.assign(tag.data(), tag.size());
        {
            std::lock_guard<std::recursive_mutex> lock(state->mutex);
            std::vector<char>& buffer = state->buffer;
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
        for (Listener* listener : state->listeners)
            listener->onRecord(record);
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
        LogState* state = g_state.load(std::memory_order_acquire);
        if (!state)
        {
            state = new LogState;
            g_state.store(state, std::memory_order_release);
        }
        state->listeners.insert(listener);
    }
    catch (...)
    {
    }
}

void removeListener(Listener* listener) noexcept
{
    LogState* state = g_state.load(std::memory_order_acquire);
    if (!state)
        return;
    state->listeners.erase(listener);
    if (state->listeners.empty())
    {
        g_state.store(nullptr, std::memory_order_release);
        delete state;
    }
}

bool hasListeners() noexcept
{
    return g_state.load(std::memory_order_acquire) != nullptr;
}

size_t getBufferSize() noexcept
{
    LogState* state = g_state.load(std::memory_order_acquire);
    return state ? state->buffer.size() : 0;
}

bool isEpochOffsetComputed() noexcept
{
    return g_epochComputed.load(std::memory_order_acquire);
}

} // namespace lang::log
