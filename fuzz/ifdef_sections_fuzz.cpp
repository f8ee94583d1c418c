// Feeds arbitrary text to the shader-source section extractor. The input's first line names the section
// (at most 64 bytes), the rest is the program text; the two stage names are also cut from the whole input.
// Checked each time: the extracted text and the remainder never hold more than the source, the text is
// the same with or without a remainder, and a source without blocks is its own remainder.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/gfx/programs/IfdefSections.h"

namespace
{
constexpr size_t kMaxInput = 64 * 1024;
constexpr size_t kMaxName = 64;

void Check(std::string_view name, std::string_view source)
{
    std::string remainder;
    const std::string extracted = ExtractIfdefSections(name, source, &remainder);
    if (extracted.size() + remainder.size() > source.size())
        __builtin_trap();
    if (ExtractIfdefSections(name, source) != extracted)
        __builtin_trap();
    if (remainder.size() == source.size() && (!extracted.empty() || remainder != source))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > kMaxInput)
        return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const size_t lineEnd = input.find('\n');
    if (lineEnd != std::string_view::npos && lineEnd <= kMaxName)
        Check(input.substr(0, lineEnd), input.substr(lineEnd + 1));
    Check("VERTEX", input);
    Check("FRAGMENT", input);
    return 0;
}
