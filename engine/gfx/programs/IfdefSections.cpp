#include "engine/gfx/programs/IfdefSections.h"

#include <algorithm>

namespace
{
constexpr std::string_view kIfdef = "#ifdef ";
constexpr std::string_view kIf = "#if";
constexpr std::string_view kEndif = "#endif";

// Tab, line feed, vertical tab, form feed, carriage return and blank end a block's name.
bool IsNameSeparator(char c)
{
    return (c >= 9 && c <= 13) || c == ' ';
}
} // namespace

std::string ExtractIfdefSections(std::string_view name, std::string_view source, std::string* remainder)
{
    std::string marker;
    marker.reserve(kIfdef.size() + name.size());
    marker.append(kIfdef);
    marker.append(name);

    std::string extracted;
    std::string kept;
    bool found = false;
    size_t search = 0;
    // Where the text kept for the remainder resumes: the start, then just past each block.
    size_t resume = 0;

    for (;;)
    {
        const size_t at = source.find(marker, search);
        if (at == std::string_view::npos)
            break;
        const size_t body = at + marker.size();
        // A longer name that starts with the asked-for one is another block.
        if (body >= source.size() || !IsNameSeparator(source[body]))
        {
            search = body;
            continue;
        }

        int depth = 1;
        size_t scan = body;
        size_t close = std::string_view::npos;
        while (depth > 0)
        {
            const size_t endif = source.find(kEndif, scan);
            if (endif == std::string_view::npos)
                break;
            const size_t nestedIf = source.find(kIf, scan);
            if (nestedIf != std::string_view::npos && nestedIf < endif)
            {
                ++depth;
                scan = nestedIf + kIf.size();
            }
            else
            {
                --depth;
                scan = endif + kEndif.size();
                close = endif;
            }
        }
        // No closing "#endif" for this block: nothing more can be taken from the source.
        if (depth > 0)
            break;

        extracted.append(source.substr(body, close - body));
        // A block that starts right after the previous "#endif" has nothing before it (the dropped
        // character was its own first one).
        if (remainder && at > resume)
            kept.append(source.substr(resume, at - resume));
        found = true;
        search = close + kEndif.size();
        // The character after the "#endif" (as a rule its line break) is dropped; an "#endif" that ends
        // the source leaves nothing to drop.
        resume = std::min(search + 1, source.size());
    }

    if (remainder)
    {
        if (found)
        {
            kept.append(source.substr(resume));
            *remainder = std::move(kept);
        }
        else
        {
            remainder->assign(source);
        }
    }
    return extracted;
}
