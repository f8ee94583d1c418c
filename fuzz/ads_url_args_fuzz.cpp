// Reads arbitrary bytes as a command URL: a command above 8 KiB is refused, numbers stay within bounds, the arguments exist exactly when something follows the first
// "?", every key and value is a piece of the text between "&"s with no "=" in the key, and a text made
// into a URL holds no byte that a URL may not.
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/ads/platform/MraidCommands.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t question = text.find('?');
    const bool expected = question != std::string::npos && question + 1 < text.size();
    const std::optional<hxn::ads::UrlArgs> args = hxn::ads::AdsUtils::parseArgsFromURL(text);
    if (args.has_value() != expected)
        std::abort();
    if (args)
    {
        const std::string query = text.substr(question + 1);
        for (const auto& [key, value] : *args)
        {
            if (key.find('=') != std::string::npos || key.find('&') != std::string::npos ||
                value.find('&') != std::string::npos || query.find(key + "=" + value) == std::string::npos)
                std::abort();
        }
    }
    // The command dispatch: over the cap nothing is read; numbers stay within their bounds.
    const std::optional<hxn::ads::MraidCommand> command = hxn::ads::readMraidCommand(text);
    if (command.has_value() != (text.size() <= hxn::ads::kMaxCommandBytes))
        std::abort();
    if (command)
        for (const auto& [key, value] : command->args)
            if (const std::optional<long> n = hxn::ads::readCommandNumber(command->args, key))
                if (*n > hxn::ads::kMaxCommandNumber || *n < -hxn::ads::kMaxCommandNumber)
                    std::abort();
    (void)hxn::ads::percentDecode(text);
    if (const std::optional<std::string> url = hxn::ads::AdsUtils::stringToURL(text))
    {
        if (url->empty() || url->find_first_of(" \"<>\\^`{|}") != std::string::npos)
            std::abort();
        for (const char c : *url)
            if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) >= 0x7f)
                std::abort();
    }
    return 0;
}
