#pragma once
// The usage-analytics client. A session starts with the service's key (a later start keeps the first
// session); named events, with or without text parameters, are kept in order and, when a log file is
// set (SetLogFile, or the setting TORVO_USAGE_ANALYTICS_FILE read at the first session), appended to it
// as one line each: "session <n>" at a start, then "event <name>" and one " <key>=<value>" per parameter.
// Events before the first session are kept and written too (the client queues them).
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace crashreport
{
class UsageAnalytics
{
public:
    struct Event
    {
        std::string name;
        std::map<std::string, std::string> parameters;
    };

    static UsageAnalytics& Shared();

    void StartSession(const std::string& key);
    void SetSessionReportsOnClose(bool on) { m_reportsOnClose = on; }
    bool SessionReportsOnClose() const { return m_reportsOnClose; }
    int32_t Sessions() const { return m_sessions; }
    bool HasSession() const { return m_sessions > 0; }
    // The key of the session (empty before one).
    const std::string& Key() const { return m_key; }

    void LogEvent(const std::string& name);
    void LogEvent(const std::string& name, const std::map<std::string, std::string>& parameters);
    std::vector<Event> Events() const;

    void SetLogFile(const std::string& path) { m_logFile = path; }
    const std::string& LogFile() const { return m_logFile; }

    void ResetForTests();

private:
    void Append(const std::string& lines);

    mutable std::mutex m_mutex;
    std::string m_key;
    int32_t m_sessions = 0;
    bool m_reportsOnClose = false;
    bool m_fileSettingRead = false;
    std::vector<Event> m_events;
    std::string m_logFile;
};
} // namespace crashreport
