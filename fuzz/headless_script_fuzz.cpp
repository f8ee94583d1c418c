// Parses arbitrary bytes as a headless script. A refused script names the refused entry and schedules
// nothing; an accepted one schedules one step per entry at most (a tap schedules its release when it runs).
#include "platform/appkit/Backend.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{
constexpr size_t kMaxInput = 64 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    ak::HeadlessOptions options;
    options.screens.clear();
    ak::HeadlessBackend backend(options);
    std::string error;
    const bool ok = backend.AddScript(text, &error);
    if (!ok)
    {
        check(backend.ScheduledCount() == 0);
        check(!error.empty() && error[0] == '\'');
    }
    else
    {
        size_t entries = 1;
        for (char c : text)
            entries += c == ';' || c == '\n';
        check(backend.ScheduledCount() <= entries);
    }
    return 0;
}
