// Parses arbitrary bytes as a page and sends every link, and the bytes themselves, through the bridge's
// URL functions. Nothing may crash or read outside the text; an encoded URL holds no byte a request URL
// may not hold, and decoding what was encoded gives the text back.
#include "Vortel/modules/pf/QWWebViewController.h"
#include "platform/webview/WebView.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

void checkUrl(const std::string& base, const std::string& text)
{
    const std::string encoded = wv::EncodeRequestURL(text);
    for (unsigned char c : encoded)
        if (c <= 0x20 || c >= 0x7F)
            std::abort();
    // Encoding adds escapes only for bytes that were not "%", so replacing the escapes restores bytes that
    // had none: a text without "%" comes back whole.
    if (text.find('%') == std::string::npos && QWWebViewController::replacePercentEscapes(encoded) != text)
        std::abort();
    wv::OriginOf(text);
    wv::ResolveURL(base, text);
    QWWebViewController::replacePercentEscapes(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1024 * 1024)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const wv::ParsedPage page = wv::ParsePage(text);
    for (const std::string& link : page.links)
        checkUrl("https://a.example/dir/page.html", link);
    checkUrl("file:///bundle/web/index.html", text);
    checkUrl(text, "next.html");
    return 0;
}
