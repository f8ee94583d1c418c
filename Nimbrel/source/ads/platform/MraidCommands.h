#pragma once
// The native side's reading of rich-media commands and the event texts it sends to pages. Commands are
// outside input: a command longer than 8 KiB is refused, and a numeric argument that is not a finite
// number within +-100,000 is refused.
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "platform/appkit/UIKit.h"

#include <optional>
#include <string>
#include <string_view>

namespace hxn::ads
{

constexpr size_t kMaxCommandBytes = 8 * 1024;
constexpr long kMaxCommandNumber = 100000;

enum class MraidCommandKind
{
    Close,
    Expand,
    Resize,
    Open,
    PlayVideo,
    UseCustomClose,
    Unknown,
};

struct MraidCommand
{
    MraidCommandKind kind = MraidCommandKind::Unknown;
    UrlArgs args;
};

// The command after "js-call:", matched by its beginning in the order close, expand, resize, open,
// playVideo, useCustomClose; none for a command above the size cap.
std::optional<MraidCommand> readMraidCommand(std::string_view command);
// An argument read as a whole number; none when absent, malformed, not finite or beyond the bounds.
std::optional<long> readCommandNumber(const UrlArgs& args, const std::string& key);
// Percent-decodes a text; an escape that is not two hex digits stays as it is.
std::string percentDecode(const std::string& text);

// The script texts sent to pages.
std::string mraidChangeEvent(const std::string& objectText);
std::string mraidPositionEvent(ak::Rect frame);
// The ready object with the screen's size as screen and maximum size, then the ready event.
std::string mraidReadyEvents(ak::Size mainScreenSize, bool fullScreen);
std::string legacyVisibilityEvent(bool visible);

} // namespace hxn::ads
