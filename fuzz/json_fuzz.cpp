// Reads arbitrary bytes as JSON. A text that reads must copy and compare equal; whatever the writer
// makes of it (compact and pretty) must read back equal to what was read.
#include "Vortel/modules/util/Json.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr size_t kMaxInput = 64 * 1024;
constexpr size_t kMaxPrettyInput = 1024; // indentation grows with depth squared

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// An overflowing real (1e999) reads as an infinity, which the writer prints as the largest finite double
// of its sign; every other number must come back with both fields as they were.
bool sameNumber(const util::JSON::NumberPair& read, const util::JSON::NumberPair& again)
{
    if (read == again)
        return true;
    return std::isinf(read.second) && read.first == again.first &&
           again.second == std::copysign(std::numeric_limits<double>::max(), read.second);
}

void checkWritten(const util::JSON& value, const std::string& text, bool pretty)
{
    // Control characters are always escaped; only the layout's own line feeds and tabs stay.
    for (unsigned char c : text)
        check((pretty && (c == '\n' || c == '\t')) || (c >= 0x20 && c != 0x7F));
    util::JSON again;
    try
    {
        again = util::JSON::parse(text);
    }
    catch (const util::JSON::ParseError&)
    {
        check(false);
    }
    check(value.equals(again, &sameNumber));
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
    checkWritten(value, value.toString(), false);
    if (size <= kMaxPrettyInput)
        checkWritten(value, value.toString(true), true);
    return 0;
}
