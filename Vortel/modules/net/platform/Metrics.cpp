/*
 * Writes a task's timings as one log line, with the URL first and the phases in brackets.
 * logHttpMetrics passes the text from formatHttpMetrics to the log at INFO level.
 */
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/platform/UrlSession.h"

namespace net::platform
{

namespace
{

// A phase of 0 ms is left out, label included.
void appendDuration(std::string& out, const char* label, uint64_t ms)
{
    if (ms == 0)
        return;
    out += label;
    out += std::to_string(ms);
    out += " ms";
}

} // namespace

std::string formatHttpMetrics(const TaskMetrics& metrics)
{
    std::string url;
    std::string details;
    if (!metrics.transactions.empty())
    {
        // Only the first transaction is written.
        const TransactionMetrics& t = metrics.transactions.front();
        url = t.url;
        details = "[";
        // "https:" does not contain "http:", so it is not marked.
        if (url.find("http:") != std::string::npos)
            details += "unsecure, ";
        // The total is written even when 0, so each later part can start with a comma.
        details += "total " + std::to_string(metrics.totalMs) + " ms";
        appendDuration(details, ", DNS ", t.dnsMs);
        appendDuration(details, ", connecting ", t.connectMs);
        if (t.reusedConnection)
            details += ", connection reused";
        appendDuration(details, ", sending ", t.sendMs);
        appendDuration(details, ", waiting ", t.waitMs);
        appendDuration(details, ", receiving ", t.receiveMs);
        details += "]";
    }
    // Without transactions the line is a single space.
    std::string line = url.find("http:") != std::string::npos ? "(!) " : "";
    line += url;
    line += ' ';
    line += details;
    return line;
}

void logHttpMetrics(const TaskMetrics& metrics)
{
    // Skips building the text when nobody listens.
    if (!lang::log::hasListeners())
        return;
    const std::string line = formatHttpMetrics(metrics);
    // The line goes in as an argument because a "%20" in the URL would be read as a format.
    LANG_LOG("HTTP METRICS", lang::log::INFO, "%s", line.c_str());
}

} // namespace net::platform
