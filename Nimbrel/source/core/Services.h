#pragma once
// The process-wide entry points with which the game drives the SDK: default paths, network time-out,
// the per-frame pump (every pending service result runs inside it, on the calling thread), the
// lifecycle notifications, the game's log callback and console logging.
#include "Vortel/modules/lang/Event.h"
#include "Vortel/modules/lang/Log.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace hxn
{

class Services
{
public:
    using LogCallback = void (*)(const char* line);

    static void initialize(const std::string& publisherName = "", const std::string& productName = "");
    static void initializeWithPath(const std::string& absolutePath = "");
    // 0 or less sets 30000.
    static void setNetworkTimeout(int timeoutMs);
    // The per-frame pump: the seconds since the previous pump, clamped to [0, 0.2] (the first pump
    // counts 0.2), drive the default event processor.
    static void update();
    // Foreground: restarts the pump clock, then dispatches the foreground event.
    static void dispatchGlobalEvent();
    static void dispatchBackgroundEvent();
    static void dispatchQuitEvent();
    static void setLogCallback(LogCallback callback);
    static void enableStdoutLogging();
    static void disableStdoutLogging();
    static bool isStdoutLoggingEnabled();

    // The seconds the next pump would pass at the given uptime, from the previous pump's clock.
    static float pumpSeconds(int64_t previousMs, int64_t nowMs);
    // Pumps (with a short sleep between pumps) until the predicate holds; false when the limit in
    // milliseconds of real time passed first. For tests and tools that wait on the game thread.
    static bool pumpUntil(const std::function<bool()>& predicate, int limitMs = 20000);
    // Forgets the previous pump, so the next one counts 0.2 s again.
    static void resetPumpClock();
    static int64_t getPumpClock();

    static const char* const kProductionUrl;
    static const char* const kTestUrl;
    static const char* const kTestUrl2;
};

// Formats records into one line each and hands them to the game's callback, one at a time.
class VortelLogger : public lang::log::Listener
{
public:
    VortelLogger();
    ~VortelLogger() override;
    VortelLogger(const VortelLogger&) = delete;
    VortelLogger& operator=(const VortelLogger&) = delete;

    void onRecord(const lang::log::Record& record) override;
    void setCallback(Services::LogCallback callback);
    uint32_t getCapacity() const noexcept { return m_capacity; }

private:
    char* m_buffer = nullptr;
    uint32_t m_capacity = 0;
    std::recursive_mutex m_mutex;
    Services::LogCallback m_callback = nullptr;
};

namespace core
{
// The lifecycle events (no arguments) of the default event processor.
const lang::event::Event<void()>& foregroundEvent();
const lang::event::Event<void()>& backgroundEvent();
const lang::event::Event<void()>& quitEvent();
} // namespace core

} // namespace hxn
