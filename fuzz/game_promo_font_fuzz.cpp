// Font files of outside bytes: reading never throws or reads past the input; a file that reads has
// distinct characters, and one that does not leaves an empty record with a reason.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "game/services/PromoFont.h"

namespace
{
constexpr size_t kMaxInput = 256 * 1024;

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
    promo::FontFileRecord font;
    std::string error;
    const bool read = promo::ReadFontFile(data, size, &font, &error);
    if (!read)
    {
        check(!error.empty());
        check(font.glyphs.empty());
        return 0;
    }
    std::set<char16_t> codes;
    for (const promo::GlyphRecord& g : font.glyphs)
        check(codes.insert(g.code).second);
    return 0;
}
