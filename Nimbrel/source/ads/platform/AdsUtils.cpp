/*
 * Helpers for URL text, for presenting view controllers and for device queries. Presentation
 * starts from a window's root controller and follows the chain of presented controllers to its
 * top, so a new screen goes above those already shown. The URL helpers work on plain text and
 * signal unusable input with an empty optional. The pad idiom is read once and kept in static
 * state until the test reset.
 */
#include "Nimbrel/source/ads/platform/AdsUtils.h"

#include "platform/appkit/Presenter.h"
#include "platform/appkit/UIKit.h"

#include <cctype>
#include <cstring>

namespace hxn::ads
{

namespace
{

// -1: not read yet; else 1 for the pad idiom, 0 for any other.
int s_idiomIsPad = -1;
// Counts the real device reads since the last reset, so a test can tell that three queries cost
// one read.
int s_idiomReads = 0;

bool isHex(char c)
{
    // The cast matters: a negative char passed to isxdigit is undefined behaviour.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The bytes a URL may hold as they are: unreserved, reserved and escapes of two hex digits.
bool isUrlText(const std::string& text)
{
    static const char* const kAllowed = "-._~:/?#[]@!$&'()*+,;=";
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // The bound of 0x80 keeps out letters beyond ASCII that the current locale might accept.
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80)
            continue;
        if (c == '%')
        {
            // An escape cut short by the end fails: in "a%4" the percent is at 1, and 1 + 2
            // reaches the size of 3.
            if (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2]))
                return false;
            i += 2;
            continue;
        }
        // strchr also finds the terminating zero, so a zero byte has to be ruled out first.
        if (c == '\0' || std::strchr(kAllowed, c) == nullptr)
            return false;
    }
    return true;
}

// A file path as the path of a file URL: bytes outside the path characters are escaped.
std::string fileUrlOfPath(const std::string& path)
{
    static const char* const kPathChars = "-._~/!$&'()*+,;=:@";
    static const char* const kHex = "0123456789ABCDEF";
    std::string out = "file://";
    for (const char c : path)
    {
        const auto b = static_cast<unsigned char>(c);
        if ((std::isalnum(b) && b < 0x80) || (c != '\0' && std::strchr(kPathChars, c) != nullptr))
            out += c;
        else
        {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    return out;
}

} // namespace

bool AdsUtils::isWebAddress(const std::string& text)
{
    // "http://" or "https://", the letters in either case: "http", an optional "s", then "://".
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
    if (text.size() < 7 || lower(text[0]) != 'h' || lower(text[1]) != 't' || lower(text[2]) != 't' ||
        lower(text[3]) != 'p')
        return false;
    const size_t colon = lower(text[4]) == 's' ? 5 : 4;
    return text.size() >= colon + 3 && text.compare(colon, 3, "://") == 0;
}

ak::ViewController* AdsUtils::getRootViewController()
{
    // A key window above or below the normal level gives way to the first window.
    ak::Window* window = ak::Application::Shared().KeyWindow();
    if (window == nullptr || ak::Presenter::Shared().WindowLevel(window) != ak::kWindowLevelNormal)
        window = ak::Presenter::Shared().FirstWindow();
    return window != nullptr ? window->RootViewController() : nullptr;
}

ak::ViewController* AdsUtils::getCurrentViewController()
{
    ak::ViewController* current = getRootViewController();
    while (current != nullptr && current->PresentedViewController() != nullptr)
        current = current->PresentedViewController();
    return current;
}

ak::ViewController* AdsUtils::getPresentedViewController(const ak::ViewController* controller)
{
    return controller != nullptr ? controller->PresentedViewController() : nullptr;
}

void AdsUtils::presentViewController(std::shared_ptr<ak::ViewController> controller, bool animated)
{
    // Without a root controller nothing is presented.
    if (ak::ViewController* current = getCurrentViewController())
        ak::Presenter::Shared().Present(*current, std::move(controller), animated);
}

void AdsUtils::dismissViewController(ak::ViewController& controller, bool animated)
{
    // What the controller itself presents goes first. If A presents B, passing either one
    // dismisses B; if B also presents C, passing B dismisses C. A controller with neither role is
    // left alone.
    if (controller.PresentedViewController() != nullptr)
    {
        ak::Presenter::Shared().DismissPresented(controller, animated);
        return;
    }
    if (ak::ViewController* presenting = ak::Presenter::Shared().PresentingViewController(&controller))
        ak::Presenter::Shared().DismissPresented(*presenting, animated);
}

bool AdsUtils::interfaceIdiomIsIpad()
{
    if (s_idiomIsPad < 0)
    {
        ++s_idiomReads;
        s_idiomIsPad = ak::DeviceIsPad() ? 1 : 0;
    }
    return s_idiomIsPad == 1;
}

bool AdsUtils::isSimulator()
{
    return ak::DeviceIsSimulator();
}

std::optional<std::string> AdsUtils::stringToURL(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    // A leading slash marks a file path, which is escaped as needed; other text must already be
    // well-formed and is returned unchanged, with no scheme required.
    if (text[0] == '/')
        return fileUrlOfPath(text);
    if (!isUrlText(text))
        return std::nullopt;
    return text;
}

std::optional<UrlArgs> AdsUtils::parseArgsFromURL(std::string_view text)
{
    const size_t question = text.find('?');
    // No query at all gives an empty optional, while a query without any pair, such as "?x", gives
    // an empty map.
    if (question == std::string::npos || question + 1 == text.size())
        return std::nullopt;
    UrlArgs args;
    size_t start = question + 1;
    while (start <= text.size())
    {
        size_t end = text.find('&', start);
        if (end == std::string::npos)
            end = text.size();
        // The equals sign must lie within the current piece. In "u?a=1&b&a=2" the piece b is
        // skipped, since the next sign is at 9 and the piece ends at 7, and the later a replaces
        // the first, leaving a as 2. Further equals signs stay in the value, and escapes are not
        // decoded.
        const size_t equals = text.find('=', start);
        if (equals != std::string::npos && equals < end)
            args.insert_or_assign(std::string(text.substr(start, equals - start)),
                                  std::string(text.substr(equals + 1, end - equals - 1)));
        // Moves past the separator; after the last piece this is one beyond the size, which ends
        // the loop.
        start = end + 1;
    }
    return args;
}

void AdsUtils::forgetIdiomForTests()
{
    s_idiomIsPad = -1;
    s_idiomReads = 0;
}

int AdsUtils::idiomReadsForTests()
{
    return s_idiomReads;
}

} // namespace hxn::ads
