#pragma once
// The windowed back end: an SDL2 window showing the key window, mouse and touch input as touches, focus
// and minimising as resign and become active. SDL itself stays inside the library.
#include <memory>
#include <string>

#include "platform/appkit/Backend.h"

namespace ak
{
struct SdlOptions
{
    std::string title = "Torvo";
    int widthPoints = 375;
    int heightPoints = 667;
    bool highDpi = true;
    // Display refreshes to run before the application is terminated; negative: until the window closes.
    int64_t maxFrames = -1;
    Value launchOptions;
    // A script as HeadlessBackend::AddScript takes it, run against the window's views at the display
    // refreshes it names (checked by CreateSdlBackend: a malformed one opens no window).
    std::string script;
};

// Null (with a line on standard error) when no window can be opened or the script is malformed.
std::unique_ptr<Backend> CreateSdlBackend(const SdlOptions& options);
// Runs fn when the windowed back end reaches the refresh (counted from 1); false for another back end.
bool ScheduleOnSdlBackend(Backend* backend, uint64_t refresh, std::function<void()> fn);
} // namespace ak
