// The game's native analytics bridge (a plug-in of the shell) over the usage-analytics client: a session
// started with the service's key, events with or without parameters. Parameters cross as one text:
// for each pair the key, "::", the value and "##" ("level::3##mode::cake##"); the bridge splits it at
// "##" and then at the first "::", and never reads what follows the last "##" (a piece without "::" is
// skipped; a later equal key replaces the earlier one).
#pragma once

#include <map>
#include <string>
#include <string_view>

extern "C" void AnalyticsBridgeStartSession(const char* key);
extern "C" void AnalyticsBridgeNoOperation();
extern "C" void AnalyticsBridgeLogEvent(const char* name);
extern "C" void AnalyticsBridgeLogEventWithParameters(const char* name, const char* parameterText);

namespace game
{
inline constexpr std::string_view kAnalyticsPairSeparator = "::";
inline constexpr std::string_view kAnalyticsPairTerminator = "##";

std::map<std::string, std::string> AnalyticsBridgeParameters(std::string_view text);
} // namespace game
