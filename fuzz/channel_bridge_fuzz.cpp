// One channel view per input, brought into the state the first byte names, then handed the rest as a
// page message. A message may log at most one line; more is a fault.
#include "Nimbrel/source/core/Configuration.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/UIKit.h"
#include "reelwix/channel/ChannelConfig.h"
#include "reelwix/channel/ChannelModel.h"
#include "reelwix/channel/ChannelView.h"
#include "reelwix/channel/tests/ChannelViewTestSupport.h"

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace
{

using namespace reelwix;

// Drives a real channel view without a screen, an ad service or a browser and counts the log
// records that one message causes. A static World holds the window, the configuration and the
// front page for the whole process, while each input gets its own model, listener and view. The
// setup moves the view along through its calls and queued events, with pump() delivering the
// events. The counting listener is attached only around the final message, and the queue is
// drained after the view is let go.
struct CountingLog : lang::log::Listener
{
    // Counts records, not line breaks: one record whose message is "a\nb" adds 1 to lines, though
    // its text prints over two.
    void onRecord(const lang::log::Record& r) override
    {
        ++lines;
        text += r.tag + ": " + r.message + "\n";
    }
    int lines = 0;
    std::string text;
};

using Quiet = channeltest::SilentViewListener;

class FuzzAds : public ChannelAdsManager
{
public:
    explicit FuzzAds(ChannelAdsManagerListener* l) : ChannelAdsManager(nullptr, l) {}
    bool show(const std::string&) override { return true; }
};

// Keeps a message from reaching outside the process: a URL launch does nothing, and ads come from
// FuzzAds, whose show() reports success without showing anything.
class FuzzView : public ChannelView
{
public:
    using ChannelView::ChannelView;
    void launchUrl(const std::string&) override {}

protected:
    lang::Ptr<ChannelAdsManager> createAdsManager(const std::shared_ptr<hxn::IdentitySessionBase>&) override
    {
        return lang::Ptr<ChannelAdsManager>(new FuzzAds(this));
    }
};

// Members are built in declaration order before the constructor body runs, so root, configuration
// and frontPath are ready for use there.
struct World
{
    World()
    {
        ak::InstallBackend(std::make_unique<ak::HeadlessBackend>());
        ak::MarkCurrentThreadAsMain();
        root->SetView(std::make_shared<ak::View>(ak::Rect{{0, 0}, {375, 667}}));
        window.SetRootViewController(root);
        ak::Application::Shared().SetKeyWindow(&window);
        configuration.setConfiguration(util::JSON::parse("{}"));
        ChannelSettings s = config.getSettings();
        s.width = 750;
        s.height = 1334;
        s.loadingTimeoutSeconds = 60;
        config.setSettings(s);
        std::FILE* f = std::fopen(frontPath.c_str(), "w");
        if (f)
        {
            std::fputs("<title>Front</title>", f);
            std::fclose(f);
        }
        front = "file://" + frontPath;
    }
    std::string frontPath = "/tmp/fuzz_channel_bridge_front.html";
    std::string front;
    ak::Window window{ak::Rect{{0, 0}, {375, 667}}};
    std::shared_ptr<ak::ViewController> root = std::make_shared<ak::ViewController>();
    // A fetched configuration without values: every key reads its default.
    hxn::Configuration configuration{nullptr};
    // Keeps the address of configuration, so it must stay declared after it.
    ChannelConfig config{&configuration, nullptr, nullptr};
};

// Each round runs queued events before the main run loop; three rounds let work that one side
// posts to the other be picked up.
void pump()
{
    for (int i = 0; i < 3; ++i)
    {
        lang::event::EventProcessor::updateDefault(0.0f);
        ak::RunLoop::Main().RunOnce();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    // Built by the first input that passes the size check and shared by later ones.
    static World world;
    lang::Ptr<ChannelModel> model(new ChannelModel(""));
    Quiet listener;
    lang::Ptr<FuzzView> view(new FuzzView(&listener, nullptr, nullptr, &world.config, model.get(), nullptr, nullptr,
                                          nullptr, false, "client", "", "g1"));
    VideoInfo video;
    video.id = "v1";
    video.contentUrl = "https://127.0.0.1:9/v1.m3u8";
    video.length = 60000;
    // The front page loaded through the view's own event and reported ready: the channel state.
    auto openPage = [&]
    {
        view->loadChannelView("", "", "g1", false);
        lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, ChannelView::frontUrlEvent(), world.front,
                                                          static_cast<ChannelView*>(view.get()));
        pump();
        // Sent after pump(), so that the queued front URL event has had its turn first.
        view->onJavaScriptCall("Tazel.Platform.Channel.ready()");
    };
    // A first byte of 13 gives 13 % 8 = 5, which opens the page and then hides it; 0 leaves the
    // view as constructed.
    switch (data[0] % 8)
    {
    case 1: // loading
        view->loadChannelView("", "", "g1", false);
        break;
    case 2: // the channel page (its page shown at the front origin)
    case 5: // hidden
        openPage();
        if (data[0] % 8 == 5)
            view->onJavaScriptCall("Tazel.Platform.Channel.showCredits()");
        break;
    case 3: // a video
        view->openVideo(video);
        break;
    case 4: // a pre-roll: a group with a watched video
    {
        bool first = false;
        // Must come before openVideo(), and in the view's own group "g1".
        model->markVideoWatched("g1", "old", first);
        openPage();
        view->openVideo(video);
        break;
    }
    case 6: // failed
        view->loadChannelView("", "", "g1", false);
        lang::event::EventProcessor::getDefault().enqueue(0, 0.0f, ChannelView::loadFailedEvent(),
                                                          static_cast<ChannelView*>(view.get()));
        pump();
        break;
    case 7: // closed
        view->onJavaScriptCall("Tazel.Platform.Channel.close()");
        lang::event::EventProcessor::updateDefault(1.0f);
        lang::event::EventProcessor::updateDefault(0.0f);
        break;
    default:
        break;
    }
    // A one-byte input gives an empty message.
    const std::string message(reinterpret_cast<const char*>(data) + 1, size - 1);
    {
        // Attached only now, so records from the setup above don't count towards the limit.
        CountingLog log;
        lang::log::addListener(&log);
        view->onJavaScriptCall(message);
        lang::log::removeListener(&log);
        if (log.lines > 1)
        {
            std::fputs(log.text.c_str(), stderr);
            std::abort();
        }
    }
    // Let go while the model and listener it was given still exist.
    view = nullptr;
    // Whatever the view left queued (time-outs, the close) runs out here.
    for (int i = 0; i < 3; ++i)
        lang::event::EventProcessor::updateDefault(100.0f);
    pump();
    return 0;
}
