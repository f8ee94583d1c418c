/*
 * Passes sessions and events from C-style calls to the shared usage-analytics client. Texts arrive
 * as plain C strings, and a null one goes on as an empty text. Event parameters are first split
 * into a map by the parser below.
 */
#include "game/services/AnalyticsBridge.h"

#include "platform/crashreport/UsageAnalytics.h"

namespace game
{
std::map<std::string, std::string> AnalyticsBridgeParameters(std::string_view text)
{
    // "level::3##x##mode::a::b##tail" gives level = "3" and mode = "a::b"; "x" and "tail" are
    // dropped.
    std::map<std::string, std::string> parameters;
    size_t start = 0;
    for (;;)
    {
        const size_t end = text.find(kAnalyticsPairTerminator, start);
        if (end == std::string_view::npos)
            break; // the last piece is never read
        const std::string_view piece = text.substr(start, end - start);
        const size_t separator = piece.find(kAnalyticsPairSeparator);
        if (separator != std::string_view::npos)
            parameters[std::string(piece.substr(0, separator))] =
                std::string(piece.substr(separator + kAnalyticsPairSeparator.size()));
        // Steps over the terminator itself; starting at `end` would find the same "##" again and
        // never finish.
        start = end + kAnalyticsPairTerminator.size();
    }
    return parameters;
}
} // namespace game

extern "C" void AnalyticsBridgeStartSession(const char* key)
{
    auto& client = crashreport::UsageAnalytics::Shared();
    client.StartSession(key != nullptr ? key : "");
    client.SetSessionReportsOnClose(true);
}

extern "C" void AnalyticsBridgeNoOperation() {}

extern "C" void AnalyticsBridgeLogEvent(const char* name)
{
    crashreport::UsageAnalytics::Shared().LogEvent(name != nullptr ? name : "");
}

extern "C" void AnalyticsBridgeLogEventWithParameters(const char* name, const char* parameterText)
{
    crashreport::UsageAnalytics::Shared().LogEvent(
        name != nullptr ? name : "", game::AnalyticsBridgeParameters(parameterText != nullptr ? parameterText : ""));
}
