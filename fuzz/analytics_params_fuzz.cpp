// Reads arbitrary bytes as the analytics bridge's parameter text: every pair read is a piece before a
// "##", its key holds no "::" nor "##", and writing the pairs back the way the game does and reading
// them again gives the same pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/services/AnalyticsBridge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto parameters = game::AnalyticsBridgeParameters(text);
    std::string written;
    for (const auto& [key, value] : parameters)
    {
        if (key.find("::") != std::string::npos || key.find("##") != std::string::npos ||
            value.find("##") != std::string::npos)
            std::abort();
        if (value.find("::") != std::string::npos)
            continue; // the game never writes such a value (it drops the pair)
        written += key + "::" + value + "##";
    }
    auto again = game::AnalyticsBridgeParameters(written);
    for (const auto& [key, value] : parameters)
        if (value.find("::") == std::string::npos && (again.count(key) == 0 || again[key] != value))
            std::abort();
    return 0;
}
