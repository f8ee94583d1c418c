// The player's progress kept in the cloud storage of the maker's services: after each save of the progress
// store its file goes up whole under one key ("progress"), once the session is open; a write the server
// did not take (no connection, an error answer) waits and is sent again every kRetrySeconds of real time
// while the game plays on, so the cloud catches up once the server answers again. Each session that opens
// first reads the cloud's copy back (its size and digest go to the log, as those of each write do) and
// merges what it brings into this device's progress (CloudProgressMerge.h) before anything goes up; a
// write the server refuses as a conflict (another device wrote since) merges the cloud's newer copy the
// same way and sends the merged progress. The copy both sides last agreed on (the base of the merge) is
// kept on this device. A cloud copy that does not read as a progress file is refused with a log line,
// and this device's progress replaces it. Native and main-thread only; the SDK delivers every answer in
// its pump.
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

    // What the cloud copy reads and changes of this device's progress.
    class Progress
    {
    public:
        virtual ~Progress() = default;
        // The progress store's file as saved (empty when there is none).
        virtual std::string Read() = 0;
        // Merges a cloud copy (a file's bytes) into the progress against the base (the bytes of the copy
        // last agreed on, empty when none), saving the progress when it changed. False, with the reason,
        // when the copy is not a progress file of this player; else the outcome for the log.
        virtual bool Merge(const std::string& cloud, const std::string& base, std::string& outcome) = 0;
        // The base, kept across runs.
        virtual std::string ReadBase() = 0;
        virtual void WriteBase(const std::string& file) = 0;
    };

    // log: one line each (the first write, the first after a failure, each failure, a save read back and
    // what it brought, a refused copy, and at the end how many writes the cloud took and the last one).
    CloudSave(game::Storage& storage, std::unique_ptr<Progress> progress,
              std::function<void(const std::string&)> log);
    // Without merging: the cloud's copy is read and told, this device's progress always kept.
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
    // Its inverse; false for a text that is not Base64 with padding (whitespace included).
    static bool Decode(const std::string& text, std::string& bytes);
    // "N bytes, digest D" (16 hex digits) of a value, as the log names a save.
    static std::string Described(const std::string& value);

private:
    void Send();
    void SendIfDue();
    void ReadCloud();
    // The cloud's copy was read at a session's opening.
    void Received(const std::string& value);
    // A cloud copy met in a conflict: the value to write in its place.
    std::string Resolve(const std::string& local, const std::string& remote);
    // Merges a cloud copy's value; false when it was refused.
    bool MergeValue(const std::string& value);

    game::Storage& m_storage;
    std::unique_ptr<Progress> m_progress;
    std::function<void(const std::string&)> m_log;
    bool m_open = false;
    bool m_pending = false;
    bool m_sending = false;
    bool m_reading = false; // the session's read of the cloud's copy is on its way: nothing goes up
    bool m_readAgain = false; // another session opened meanwhile: its read follows the answer
    float m_retryIn = 0.0f;
    std::string m_lastStored; // the value the cloud took last
    int m_stored = 0;         // writes the cloud took
    bool m_failedSinceStored = false;
    // Answers that come after this object is gone are dropped.
    std::shared_ptr<CloudSave*> m_self;
};
} // namespace services_sdk
