#pragma once
// The crash-report client. Set up with the crash service's application id and authentication secret
// before it starts; started, it turns each reported exception or error log line into one report file in
// its folder ("report-<n>.txt": the application id, the kind, the message and the stack). The secret is
// kept only as a fingerprint (never written to a report or a log); an empty application id keeps the
// client off. Reports go nowhere else on this machine: the folder is the upload queue.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace crashreport
{
class CrashReporter
{
public:
    static CrashReporter& Shared();

    void SetAppId(const std::string& appId) { m_appId = appId; }
    void SetSecret(const std::string& secret);
    const std::string& AppId() const { return m_appId; }
    // A short digest of the secret (hex), enough to tell two secrets apart; empty without one.
    const std::string& SecretFingerprint() const { return m_secretFingerprint; }

    // Starts with the settings above, writing into `folder` (made when missing). False, and no start,
    // without an application id or when the folder cannot be made.
    bool Start(const std::string& folder);
    bool IsStarted() const { return m_started; }
    const std::string& Folder() const { return m_folder; }

    // One report file per call while started; the path written, or empty (not started, or a file error).
    std::string Report(const std::string& kind, const std::string& message, const std::string& stack);
    std::vector<std::string> ReportFiles() const;

    // Back to a client never set up (tests).
    void ResetForTests();

private:
    std::mutex m_mutex;
    std::string m_appId;
    std::string m_secretFingerprint;
    std::string m_folder;
    bool m_started = false;
    uint32_t m_next = 0;
};
} // namespace crashreport
