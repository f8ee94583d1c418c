// Reads arbitrary bytes as a server-time answer: a verified time, a refused signature or the reader's
// exception, through the same check the network time service runs on its thread.
#include "Nimbrel/source/core/NetworkTime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    static const std::string key = hxn::NetworkTime::prepareKey("secret");
    int code = 0;
    std::string message;
    uint64_t time = 0;
    hxn::NetworkTime::checkAnswer(key, std::string(reinterpret_cast<const char*>(data), size), time, code,
                                  message);
    if (code != 0 && code != 400 && code != 500)
        std::abort();
    if (code != 0 && message.empty())
        std::abort();
    return 0;
}
