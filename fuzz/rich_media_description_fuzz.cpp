// Builds the pages of a rich-media ad from arbitrary values: an escaped value never holds a quote or an
// angle bracket, and every "&" in it starts one of the four entities, so the image ad's fragment has exactly
// its own two attributes; a wrapped fragment keeps the wrapper's head and end.
#include "Nimbrel/source/ads/RichMediaPage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void checkEscaped(const std::string& escaped)
{
    if (escaped.find_first_of("\"<>") != std::string::npos)
        std::abort();
    for (size_t i = escaped.find('&'); i != std::string::npos; i = escaped.find('&', i + 1))
        if (escaped.compare(i, 5, "&amp;") != 0 && escaped.compare(i, 6, "&quot;") != 0 &&
            escaped.compare(i, 4, "&lt;") != 0 && escaped.compare(i, 4, "&gt;") != 0)
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t nul = text.find('\0');
    const std::string link = text.substr(0, nul);
    const std::string content = nul == std::string::npos ? std::string() : text.substr(nul + 1);
    checkEscaped(hxn::ads::escapeHtmlAttribute(link));
    checkEscaped(hxn::ads::escapeHtmlAttribute(content));
    const std::string fragment = hxn::ads::imageAdFragment(link, content);
    size_t quotes = 0;
    for (const char c : fragment)
        quotes += c == '"';
    if (quotes != 6)
        std::abort();
    for (const bool fill : {false, true})
    {
        const std::string page = hxn::ads::wrapHtml(text, fill);
        if (page.rfind("<html><head>", 0) != 0 || page.size() < 14 ||
            page.compare(page.size() - 14, 14, "</body></html>") != 0)
            std::abort();
    }
    (void)hxn::ads::inlineFill("mraid", text, true);
    return 0;
}
