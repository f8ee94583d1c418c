#pragma once
// Process-wide log fan-out: lang::log::print formats a printf-style message into a record and hands it to
// every registered listener. The library itself writes nowhere; without a listener nothing is formatted.
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace lang::log
{

enum Level : int32_t
{
    AUDIT = 0,
    ERROR = 1,
    WARNING = 2,
    INFO = 3,
    DEBUG = 4,
    VERBOSE = 5
};

// "AUDIT" ... "VERBOSE"; any other value "UNKNOWN".
const char* levelName(int level) noexcept;

// One log record; valid only during the listener call.
struct Record
{
    int64_t time = 0;           // milliseconds since the Unix epoch
    const char* file = nullptr; // source file; may be absent
    const char* function = "";  // function that logged
    int32_t line = 0;
    int32_t level = 0;
    std::string message;
    std::string tag; // usually the caller's class name; may be empty
};

class Listener
{
public:
    virtual void onRecord(const Record& record) = 0;
    virtual ~Listener();

    // The most detailed level the listener takes (every level unless the listener narrows it): records
    // above it are not delivered to it, and a record no listener takes is not even formatted.
    int32_t acceptedLevel() const noexcept { return m_acceptedLevel.load(std::memory_order_acquire); }

protected:
    // A negative level takes nothing.
    void setAcceptedLevel(int32_t level) noexcept { m_acceptedLevel.store(level, std::memory_order_release); }

private:
    std::atomic<int32_t> m_acceptedLevel{INT32_MAX};
};

// Formats and delivers a record to every listener, in ascending listener address. Never raises.
void print(std::string_view tag, const char* file, const char* function, int line, int level,
           const char* format, ...) noexcept __attribute__((format(printf, 6, 7)));
void vprint(std::string_view tag, const char* file, const char* function, int line, int level,
            const char* format, va_list args) noexcept;

// Registration is idempotent and allowed while other threads log: once removeListener has returned, no
// delivery on another thread still calls the listener, so it may be destroyed.
void addListener(Listener* listener) noexcept;
void removeListener(Listener* listener) noexcept;

// Inspection, for tests: whether a listener is registered, the shared message buffer's size (0 without
// listeners) and whether the epoch offset has been computed.
bool hasListeners() noexcept;
size_t getBufferSize() noexcept;
bool isEpochOffsetComputed() noexcept;

// Milliseconds since the epoch as the records carry them; computes the process-wide offset on first use.
int64_t currentTimeMillis() noexcept;

} // namespace lang::log

// Logs with the caller's source location: LANG_LOG("EventProcessor", lang::log::ERROR, "text %d", 1).
#define LANG_LOG(tag, level, ...)                                                                            \
    ::lang::log::print((tag), __FILE__, __func__, __LINE__, (level), __VA_ARGS__)
