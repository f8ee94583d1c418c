#pragma once
// AdsUtils: what the ad views, the video player and the ad-network adapters share on the platform side:
// the controller to present on, presenting and dismissing, iPad and simulator tests, texts to URLs and the
// arguments of a command URL. Class operations only; main thread.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ak
{
class ViewController;
}

namespace hxn::ads
{

// The arguments of a command URL, key to value, neither percent-decoded.
using UrlArgs = std::map<std::string, std::string>;

class AdsUtils
{
public:
    AdsUtils() = delete;

    // The root controller of the key window, or of the application's first window when the key window
    // is an alert or another overlay; none without a window.
    static ak::ViewController* getRootViewController();
    // The top-most presented controller, or the root when nothing is presented.
    static ak::ViewController* getCurrentViewController();
    static ak::ViewController* getPresentedViewController(const ak::ViewController* controller);
    static void presentViewController(std::shared_ptr<ak::ViewController> controller, bool animated);
    // Dismisses what the controller presents, or the controller itself when it presents nothing.
    static void dismissViewController(ak::ViewController& controller, bool animated);

    // The device's idiom is read on the first call and kept for the life of the process.
    static bool interfaceIdiomIsIpad();
    static bool isSimulator();

    // None for no text or a text that is not a URL; a text beginning with "/" is a file path.
    static std::optional<std::string> stringToURL(const std::string& text);
    // The text begins with "http://" or "https://", in any case: what an ad may play, load or send to.
    static bool isWebAddress(const std::string& text);
    // The arguments after the first "?": none without one or with nothing after it.
    static std::optional<UrlArgs> parseArgsFromURL(std::string_view text);

    // Forgets the idiom read (tests), and how often the device was asked.
    static void forgetIdiomForTests();
    static int idiomReadsForTests();
};

} // namespace hxn::ads
