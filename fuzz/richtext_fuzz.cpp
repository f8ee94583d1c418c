// Arbitrary bytes as UTF-16 text with rich-text markup: the tags are read into format changes, checked for
// nesting, and walked with the format stack as the layout and the glyph preparation walk them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/text/TextFormat.h"

using namespace TextRenderingPrivate;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    std::vector<uint16_t> text(size / 2);
    if (!text.empty())
        std::memcpy(text.data(), data, text.size() * 2);
    std::vector<FormatChange> changes;
    ParseFormatChanges(text.data(), (int32_t)text.size(), changes);
    for (const FormatChange& change : changes)
        if (change.position < 0 || change.length < 0 ||
            (int64_t)change.position + change.length > (int64_t)text.size() + 1)
            __builtin_trap();
    ValidateFormatChanges(changes);
    FormatStack stack(0xFFFFFFFFu, 16, 0);
    for (const FormatChange& change : changes)
        stack.ApplyChange(change);
    return 0;
}
