/*
 * Translates between the bridge's texts and native values in both directions. Commands from the
 * page become a kind and a map of arguments, whose values stay percent-encoded until percentDecode
 * is applied; frames, sizes and visibility become script text to evaluate in the page. The
 * functions keep no state between calls.
 */
#include "Nimbrel/source/ads/platform/MraidCommands.h"

#include <cmath>
#include <cstdlib>

namespace hxn::ads
{

std::optional<MraidCommand> readMraidCommand(std::string_view command)
{
    if (command.size() > kMaxCommandBytes)
        return std::nullopt;
    struct Entry
    {
        const char* prefix;
        MraidCommandKind kind;
    };
    static const Entry kEntries[] = {
        {"close", MraidCommandKind::Close},         {"expand", MraidCommandKind::Expand},
        {"resize", MraidCommandKind::Resize},       {"open", MraidCommandKind::Open},
        {"playVideo", MraidCommandKind::PlayVideo}, {"useCustomClose", MraidCommandKind::UseCustomClose},
    };
    MraidCommand out;
    // Matching is by prefix, so "expand?url=..." is Expand. No entry begins with another, so their
    // order is free; with no match the kind keeps its default.
    for (const Entry& e : kEntries)
        if (command.starts_with(e.prefix))
        {
            out.kind = e.kind;
            break;
        }
    if (std::optional<UrlArgs> args = AdsUtils::parseArgsFromURL(command))
        out.args = std::move(*args);
    return out;
}

std::optional<long> readCommandNumber(const UrlArgs& args, const std::string& key)
{
    const auto it = args.find(key);
    // An empty value must be refused here: strtod would read nothing and stop at the text's end,
    // which the check below takes for success.
    if (it == args.end() || it->second.empty())
        return std::nullopt;
    const std::string& text = it->second;
    // Decimal numbers only.
    if (text.find_first_of("xX") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "12px" and "undefined" give none, and so does "nan", which
    // the range test alone would let through. The cast then drops the fraction, "12.9" to 12.
    if (end != text.c_str() + text.size() || !std::isfinite(value) || std::fabs(value) > kMaxCommandNumber)
        return std::nullopt;
    return static_cast<long>(value);
}

// Decodes once, left to right: "a%20b" gives "a b" and "%2541" gives "%41". An incomplete or
// non-hexadecimal sequence is copied as it stands, and "+" stays "+".
std::string percentDecode(const std::string& text)
{
    auto hex = [](char c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0)
        {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        }
        else
            out += text[i];
    }
    return out;
}

// The text is placed in the call unquoted, so it must already be a JavaScript object.
std::string mraidChangeEvent(const std::string& objectText)
{
    return "window.mraidbridge.fireChangeEvent(" + objectText + ");";
}

std::string mraidPositionEvent(ak::Rect frame)
{
    // A non-finite value has no JSON form and its cast would be undefined, so it becomes 0; 20.5
    // becomes 20.
    auto i = [](double v) { return std::to_string(std::isfinite(v) ? static_cast<long>(v) : 0L); };
    return mraidChangeEvent(R"({"currentPosition":{"x":)" + i(frame.origin.x) + R"(,"y":)" + i(frame.origin.y) +
                            R"(,"width":)" + i(frame.size.width) + R"(,"height":)" + i(frame.size.height) + "}}");
}

std::string mraidReadyEvents(ak::Size mainScreenSize, bool fullScreen)
{
    const std::string w = std::to_string(static_cast<long>(mainScreenSize.width));
    const std::string h = std::to_string(static_cast<long>(mainScreenSize.height));
    const std::string size = R"({"width":)" + w + R"(,"height":)" + h + "}";
    // Values go before the ready event, so that a ready listener already reads the sizes and
    // placement.
    return mraidChangeEvent(R"({"screenSize":)" + size + R"(,"maxSize":)" + size +
                            R"(,"support":{"inlineVideo":true},"placementType":")" +
                            (fullScreen ? "interstitial" : "inline") + "\"}") +
           "window.mraidbridge.fireReadyEvent();";
}

std::string legacyVisibilityEvent(bool visible)
{
    // Needs Tazel.Platform.WebView, which kLegacyBridgeScript creates; the handler itself may be
    // absent.
    return std::string("if (typeof Tazel.Platform.WebView.onVisibilityChanged === 'function'){"
                       "Tazel.Platform.WebView.onVisibilityChanged(") +
           (visible ? "true" : "false") + ");}";
}

} // namespace hxn::ads
