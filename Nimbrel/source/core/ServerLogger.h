#pragma once
// Sends this process's log records to the "session" service under the device's test-device path, in
// batches: every 5 seconds on the game thread's queue 0, and at once when 10 records wait. The server
// switches it on and picks the level (setup after each session answer); a refused upload or the end of
// the session switches it off. Its own records (uploads, answers, the metrics of its requests) are never
// buffered, so it never feeds itself.
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/TaskDispatcher.h"
#include "Vortel/modules/lang/Log.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace util
{
class JSON;
}

namespace hxn
{

class ServerLogger : public lang::log::Listener, public core::AsyncServiceBase
{
public:
    // The process-wide logger, made on first use (it registers itself as a log listener) and kept until
    // the process ends.
    static ServerLogger& getInstance();
    // Whether the instance exists, without making it.
    static bool hasInstance() noexcept;

    // Stores the session, the path (when the session is alive) and the level; switches on (and arms the
    // timer) for levels 1 to 4 once the path is known. Never switches off.
    void setup(std::weak_ptr<IdentitySessionBase> session, const std::string& levelName);
    // Switches off and forgets the session, unless the stored live session is another one.
    void detach(IdentitySessionBase* session);
    bool isEnabled() const noexcept { return m_enabled.load(std::memory_order_acquire); }

    void onRecord(const lang::log::Record& record) override;
    // Buffers a record that passes the level while switched on.
    void log(const lang::log::Record& record);
    // Hands the buffered records to the upload worker; with reschedule, re-arms the timer while on.
    void flush(bool reschedule);

    // "DEBUG" 4, "INFO" 3, "WARN" 2, "ERROR" 1, anything else 0; and back, 0 and 5 (and others) "OFF".
    static int levelFromName(const std::string& name);
    static const char* nameOfLevel(int level);

    // Inspection, for tests.
    std::string getPath();
    int getLevel();
    size_t getBufferedCount();
    // Waits until every upload handed to the worker has been sent.
    void waitForUploads();
    // Uploads handed to the worker whose request has not ended, and records dropped because the buffer
    // was full while uploads could not keep up.
    int getUploadsInFlight() const noexcept { return m_uploadsInFlight.load(); }
    uint64_t getDroppedCount() const noexcept { return m_droppedRecords.load(); }

    // While this many uploads are under way a full batch waits in the buffer and leaves when one ends;
    // the buffer keeps at most kMaxBufferedRecords records (the timer still sends them every 5 seconds).
    static constexpr int kMaxUploadsInFlight = 4;
    static constexpr size_t kMaxBufferedRecords = 1000;

private:
    ServerLogger();
    ~ServerLogger() override;
    // A buffered record; made into its JSON entry only on the upload worker, off the logging thread.
    struct Entry
    {
        std::string message;
        int64_t time;
        std::string tag;
        int32_t level;
    };

    // Held by an upload until its request has ended (answered, failed or never sent).
    struct UploadSlot
    {
        explicit UploadSlot(ServerLogger* owner) : logger(owner) {}
        UploadSlot(const UploadSlot&) = delete;
        UploadSlot& operator=(const UploadSlot&) = delete;
        ~UploadSlot() { logger->onUploadEnded(); }
        ServerLogger* logger;
    };
    void onUploadEnded();
    void armTimer();
    // Keeps the listener's accepted level in step with enabled and the level.
    void updateAcceptedLevel();
    void doFlush(bool reschedule, std::vector<Entry> entries, const std::shared_ptr<UploadSlot>& slot);

    std::string m_path;
    std::vector<Entry> m_entries;
    std::weak_ptr<IdentitySessionBase> m_session;
    std::recursive_mutex m_entriesMutex;
    std::recursive_mutex m_flushMutex;
    std::recursive_mutex m_configMutex;
    std::atomic<bool> m_enabled{false};
    std::atomic<int32_t> m_level{0};
    std::atomic<int> m_uploadsQueued{0};
    std::atomic<int> m_uploadsInFlight{0};
    std::atomic<uint64_t> m_droppedRecords{0};
    TaskDispatcher m_dispatcher;
};

} // namespace hxn
