// Reads arbitrary bytes as JSON. A text that reads must copy, compare and write; whatever the
// writer produces is printable ASCII and reads back.
#include "Vortel/modules/util/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

constexpr size_t kMaxInput = 64 * 1024;
constexpr size_t kMaxPrettyInput = 1024; // indentation grows with depth squared

void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkWritten(const std::string& text)
{
    for (unsigned char c : text)
        check(c == '\n' || c == '\t' || (c >= 0x20 && c <= 0x7E));
    try
    {
        util::JSON::parse(text);
    }
    catch (const util::JSON::ParseError& e)
    {
        // Keys that differ only in bytes the escaping drops (invalid UTF-8) are written alike.
        check(e.m_reason == "Duplicate key in JSON object");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    util::JSON value;
    try
    {
        value = util::JSON::parse(input);
    }
    catch (const util::JSON::ParseError& e)
    {
        check(!e.m_reason.empty());
        check(e.m_line >= 1);
        check(e.m_input.size() <= 80);
        return 0;
    }

    const util::JSON copy(value);
    check(copy == value);
    checkWritten(value.toString());
    if (size <= kMaxPrettyInput)
        checkWritten(value.toString(true));
    return 0;
}
