// Reads arbitrary bytes with the strict integer reading and checks it against strtoll: a whole decimal
// number in the int32 range after optional blanks and a sign, else 0.
#include "Nimbrel/source/ads/AdAnswers.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const int32_t got = hxn::ads::readStrictInt(text);
    int32_t expected = 0;
    // strtoll stops at an embedded NUL, which the strict reading counts as text after the number.
    if (text.find('\0') == std::string::npos)
    {
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        const bool whole = end != text.c_str() && *end == '\0' && errno == 0;
        if (whole && value >= INT32_MIN && value <= INT32_MAX)
            expected = int32_t(value);
    }
    if (got != expected)
        std::abort();
    return 0;
}
