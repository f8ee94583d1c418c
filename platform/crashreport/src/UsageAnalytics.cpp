/*
 * Keeps usage events in memory and appends them as text to a log file when one is set.
 * StartSession and LogEvent change the state under the mutex, release it and then hand their
 * finished lines to Append, which does the writing.
 */
#include "platform/crashreport/UsageAnalytics.h"

#include <cstdlib>
#include <fstream>

namespace crashreport
{
UsageAnalytics& UsageAnalytics::Shared()
{
    static UsageAnalytics client;
    return client;
}

void UsageAnalytics::StartSession(const std::string& key)
{
    std::string line;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The environment is looked at once, at the first start, and a path already set by
        // SetLogFile wins over it.
        if (!m_fileSettingRead)
        {
            m_fileSettingRead = true;
            const char* file = std::getenv("TORVO_USAGE_ANALYTICS_FILE");
            if (m_logFile.empty() && file != nullptr)
                m_logFile = file;
        }
        if (m_sessions > 0)
            return;
        m_key = key;
        m_sessions = 1;
        line = "session " + std::to_string(m_sessions) + "\n";
    }
    // Called after the lock's block has ended, because Append locks the same mutex and a
    // std::mutex cannot be locked twice by one thread.
    Append(line);
}

void UsageAnalytics::LogEvent(const std::string& name)
{
    LogEvent(name, {});
}

void UsageAnalytics::LogEvent(const std::string& name, const std::map<std::string, std::string>& parameters)
{
    std::string lines = "event " + name + "\n";
    // The map is walked in key order, so parameters are written sorted by key and not in the
    // caller's order.
    for (const auto& [key, value] : parameters)
        lines += " " + key + "=" + value + "\n";
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.push_back(Event{name, parameters});
    }
    Append(lines);
}

std::vector<UsageAnalytics::Event> UsageAnalytics::Events() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
}

void UsageAnalytics::Append(const std::string& lines)
{
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The path is copied under the lock, so the file is opened and written without holding it.
        path = m_logFile;
    }
    if (path.empty())
        return;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << lines;
}

void UsageAnalytics::ResetForTests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_key.clear();
    m_sessions = 0;
    m_reportsOnClose = false;
    m_fileSettingRead = false;
    m_events.clear();
    m_logFile.clear();
}
} // namespace crashreport
