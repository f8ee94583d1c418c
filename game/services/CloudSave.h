// The player's progress kept in the cloud storage of the maker's services: after each save of the progress
// store its file goes up whole under one key ("progress"), once the session is open; a write the server
// did not take (no connection, an error answer) waits and is sent again every kRetrySeconds of real time
// while the game plays on, so the cloud catches up once the server answers again. Each session that opens
// first reads the cloud's copy back (its size and digest go to the log, as those of each write do). A write
// the server refuses as a conflict keeps this device's progress. Native and main-thread only; the SDK
// delivers every answer in its pump.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace game
{
class Storage;
}

namespace services_sdk
{
class CloudSave
{
public:
    static constexpr const char* kKey = "progress";
    static constexpr float kRetrySeconds = 10.0f;
    // readProgress: the progress store's file as saved (empty when there is none); log: one line each
    // (the first write, the first after a failure, each failure, a save read back, and at the end how many
    // writes the cloud took and the last one).
    CloudSave(game::Storage& storage, std::function<std::string()> readProgress,
              std::function<void(const std::string&)> log);
    ~CloudSave();
    CloudSave(const CloudSave&) = delete;
    CloudSave& operator=(const CloudSave&) = delete;

    // The progress store was saved: its file goes up now when the session is open, else once it opens.
    void ProgressSaved();
    // A session opened (a login flow, or its later try): the cloud's copy is read, then what waits is sent.
    void SessionOpened();
    // The retry of a write that failed, after kRetrySeconds.
    void Update(float realDeltaSeconds);

    // Base64 (RFC 4648, with padding): the file's bytes as the storage's text value.
    static std::string Encode(const std::string& bytes);
    // "N bytes, digest D" (16 hex digits) of a value, as the log names a save.
    static std::string Described(const std::string& value);

private:
    void Send();

    game::Storage& m_storage;
    std::function<std::string()> m_readProgress;
    std::function<void(const std::string&)> m_log;
    bool m_open = false;
    bool m_pending = false;
    bool m_sending = false;
    float m_retryIn = 0.0f;
    std::string m_lastStored; // the value the cloud took last
    int m_stored = 0;         // writes the cloud took
    bool m_failedSinceStored = false;
    // Answers that come after this object is gone are dropped.
    std::shared_ptr<CloudSave*> m_self;
};
} // namespace services_sdk
