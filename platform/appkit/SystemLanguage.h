#pragma once
// The device's language setting, a device fact: the locale name the system reports ("fr", "pt_BR.UTF-8",
// "zh-Hans"). A device may change it while the application is in the background; the application reads it
// again when it returns to the foreground.
#include <optional>
#include <string>

namespace ak
{
// The first that is set and not empty: the test hook's value, $TORVO_SYSTEM_LANGUAGE, $LC_ALL,
// $LC_MESSAGES, $LANG; else the empty text. Read anew on every call, so a change made while the
// application is in the background is seen when it comes back.
std::string SystemLanguageName();

// Test hook: the language the device reports from now on (a locale name as above); no value returns to
// the environment's. Main thread, like the lifecycle events that read it.
void SetSystemLanguageForTesting(std::optional<std::string> localeName);
} // namespace ak
