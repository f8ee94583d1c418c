#include "Nimbrel/source/ads/RichMediaPage.h"

namespace hxn::ads
{

std::string wrapHtml(const std::string& content, bool fill)
{
    static const char* const kFill = "height:100%;width:100%;";
    std::string page = R"(<html><head><meta name="viewport" content="initial-scale=1, user-scalable=no" />)"
                       R"(<style type="text/css">)";
    page += "html{";
    if (fill)
        page += kFill;
    page += "margin:0;padding:0;border:0;}body{";
    if (fill)
        page += kFill;
    page += "margin:0;padding:0;border:0;-webkit-user-select:none;-webkit-touch-callout:none;"
            "-webkit-tap-highlight-color: rgba(0,0,0,0);}</style></head><body>";
    if (fill)
        page += "<table style='height:100%;width:100%;margin:0;padding:0;border:0'><tr>"
                "<td style='vertical-align:middle;text-align:center'>";
    page += content;
    if (fill)
        page += "</td></tr></table>";
    page += "</body></html>";
    return page;
}

std::string escapeHtmlAttribute(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string imageAdFragment(const std::string& link, const std::string& content)
{
    return "<a href=\"" + escapeHtmlAttribute(link) + "\" target=\"_blank\"><img src=\"" +
           escapeHtmlAttribute(content) + "\"/></a>";
}

bool fragmentLoadsMraidScript(const std::string& fragment)
{
    const size_t p = fragment.find("mraid.js");
    if (p == std::string::npos)
        return false;
    const size_t l = fragment.rfind('<', p);
    if (l == std::string::npos)
        return false;
    if (fragment.compare(l + 1, 6, "script") != 0)
        return false;
    const size_t src = fragment.find("src", l + 8);
    if (src == std::string::npos || p < 4 || src >= p - 4)
        return false;
    const size_t close = fragment.find('>', l);
    return close == std::string::npos || close > p;
}

bool inlineFill(const std::string& standard, const std::string& fragment, bool interstitial)
{
    if (standard == "html")
        return interstitial;
    if (standard != "mraid")
        return false;
    return fragmentLoadsMraidScript(fragment) ? false : interstitial;
}

} // namespace hxn::ads
