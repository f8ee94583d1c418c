// Reads arbitrary bytes as a command URL: a command above 8 KiB is refused, numbers stay within bounds, the arguments exist exactly when something follows the first
// "?", every key and value is a piece of the text between "&"s with no "=" in the key, and a text made
// into a URL holds no byte that a URL may not. Then the bytes go as a "js-call:" navigation to an MRAID
// banner on screen: without a tap nothing is opened, and unless the command allows it the banner's frame
// stays on the screen.
#include "Nimbrel/source/ads/platform/AdsUtils.h"
#include "Nimbrel/source/ads/platform/MraidCommands.h"
#include "Nimbrel/source/ads/platform/WebViewController.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Presenter.h"
#include "platform/appkit/UIKit.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace
{

struct Opened : hxn::ads::CRVWebViewControllerDelegate
{
    void onWebViewHidden() override {}
    void onWebViewExpanded() override {}
    void onWebViewCollapsed() override {}
    void onWebViewLinkClicked(const std::string&) override { ++links; }
    void onTazelTrackEvent(const std::string&, const std::string&) override {}
    void onVideoEnded(const std::string&, float) override {}
    void onVideoStarted() override {}
    void onWebViewPageLoaded(bool) override {}
    int links = 0;
};

// One 480 by 320 point screen with the game's window and its root controller.
ak::ViewController& gameRoot()
{
    static std::shared_ptr<ak::ViewController> root = []
    {
        ak::InstallBackend(std::make_unique<ak::HeadlessBackend>());
        ak::Screen screen;
        screen.boundsSize = {480, 320};
        screen.scale = 2.0;
        ak::Screen::SetScreens({screen});
        auto window = std::make_shared<ak::Window>(ak::Rect{{0, 0}, {480, 320}});
        auto controller = std::make_shared<ak::ViewController>();
        controller->SetView(std::make_shared<ak::View>(ak::Rect{{0, 0}, {480, 320}}));
        window->SetRootViewController(controller);
        ak::Presenter::Shared().AddWindow(window);
        window->MakeKeyAndVisible();
        static std::shared_ptr<ak::Window> keep = window;
        return controller;
    }();
    return *root;
}

void dispatch(const std::string& text)
{
    Opened opened;
    std::shared_ptr<hxn::ads::CRVWebViewController> banner =
        hxn::ads::CRVWebViewController::initWithDelegate(&opened, false);
    banner->setX(0, 0, 640, 100);
    banner->setRichMediaStandard("mraid");
    banner->setUIProperties(R"({"animation":"none"})");
    banner->DidFinishLoad(banner->webView());
    banner->present(&gameRoot(), nullptr);
    banner->ShouldStartLoad(banner->webView(), "js-call:" + text, 5);
    if (opened.links != 0)
        std::abort();
    const ak::Rect f = banner->GetView()->Frame();
    if (!std::isfinite(f.origin.x) || !std::isfinite(f.origin.y) || !std::isfinite(f.size.width) ||
        !std::isfinite(f.size.height))
        std::abort();
    if (text.find("allowOffscreen=true") == std::string::npos &&
        (f.origin.x < 0 || f.origin.y < 0 || f.origin.x + f.size.width > 480 || f.origin.y + f.size.height > 320))
        std::abort();
    banner->setDelegate(nullptr);
    banner->removeViewFromSuperview();
    // A video the command started is presented over the game: it goes with its banner, so that each input
    // starts from the game alone.
    ak::Presenter::Shared().DismissPresented(gameRoot(), false);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const size_t question = text.find('?');
    const bool expected = question != std::string::npos && question + 1 < text.size();
    const std::optional<hxn::ads::UrlArgs> args = hxn::ads::AdsUtils::parseArgsFromURL(text);
    if (args.has_value() != expected)
        std::abort();
    if (args)
    {
        const std::string query = text.substr(question + 1);
        for (const auto& [key, value] : *args)
        {
            if (key.find('=') != std::string::npos || key.find('&') != std::string::npos ||
                value.find('&') != std::string::npos || query.find(key + "=" + value) == std::string::npos)
                std::abort();
        }
    }
    // The command dispatch: over the cap nothing is read; numbers stay within their bounds.
    const std::optional<hxn::ads::MraidCommand> command = hxn::ads::readMraidCommand(text);
    if (command.has_value() != (text.size() <= hxn::ads::kMaxCommandBytes))
        std::abort();
    if (command)
        for (const auto& [key, value] : command->args)
            if (const std::optional<long> n = hxn::ads::readCommandNumber(command->args, key))
                if (*n > hxn::ads::kMaxCommandNumber || *n < -hxn::ads::kMaxCommandNumber)
                    std::abort();
    (void)hxn::ads::percentDecode(text);
    if (const std::optional<std::string> url = hxn::ads::AdsUtils::stringToURL(text))
    {
        if (url->empty() || url->find_first_of(" \"<>\\^`{|}") != std::string::npos)
            std::abort();
        for (const char c : *url)
            if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) >= 0x7f)
                std::abort();
    }
    dispatch(text);
    return 0;
}
