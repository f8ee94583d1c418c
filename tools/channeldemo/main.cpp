// torvo_channeldemo: the video channel opened through hxn::Channel against the fake cloud of tools/testserver,
// started in-process over HTTPS, in a scratch application-data folder, with the sample front page of
// samples/channel/front in the headless web view. It opens the default channel (the page reports ready:
// LOADED), then opens it with a page that never gets ready and closes it while loading (CANCELLED). Every
// step, result and log line is printed; the exit code is 0 when every step went as expected.
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/session/LocalStorage.h"
#include "Nimbrel/source/session/Session.h"
#include "Vortel/modules/io/StorageRoots.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/NetSettings.h"
#include "Vortel/modules/util/Json.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/MainThread.h"
#include "platform/appkit/UIKit.h"
#include "reelwix/channel/Channel.h"
#include "tools/testserver/TestServer.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

int g_failures = 0;
ak::HeadlessBackend* g_backend = nullptr;

void step(bool ok, const std::string& text)
{
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", text.c_str());
    std::fflush(stdout);
    if (!ok)
        ++g_failures;
}

// Prints every log line of the SDK as it comes.
class PrintedLog : public lang::log::Listener
{
public:
    PrintedLog() { lang::log::addListener(this); }
    ~PrintedLog() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& record) override
    {
        std::printf("log  %s [%s] %s\n", lang::log::levelName(record.level), record.tag.c_str(),
                    record.message.c_str());
        std::fflush(stdout);
    }
};

// Pumps the SDK's queue and the main run loop until the predicate holds; false after about 20 s.
bool settle(const std::function<bool()>& done)
{
    for (int i = 0; i < 1000 && !done(); ++i)
    {
        hxn::Services::pumpUntil(done, 20);
        g_backend->Turn();
    }
    return done();
}

const char* resultName(int result)
{
    static const char* const names[] = {"LOADED", "CANCELLED", "REDIRECTED", "FAILED", "CLOSED"};
    return result >= 0 && result <= 4 ? names[result] : "?";
}

void frontPage(testserver::TestServer& server, const std::string& send)
{
    const std::string front =
        "file://" + (std::filesystem::path(TORVO_CHANNEL_SAMPLES) / "front/index.html").string() + "?send=" + send;
    server.setConfigurationBody("{\"config\":{\"channel.default.groupId\":\"reelwix\",\"channel.front_url\":" +
                                util::JSON(front).toString() + "}}");
}

void run(testserver::TestServer& server)
{
    server.setChannelFolder(TORVO_CHANNEL_SAMPLES);
    server.setAccessToken("demo-token");
    hxn::IdentitySessionParameters p;
    p.serverUrl = server.httpsUrl("");
    p.appId = testserver::TestServer::sampleAppId();
    p.clientVersion = "1.0";
    p.clientSecret = testserver::TestServer::sampleAppSecret();
    p.locale = "en_US";
    p.distributionChannel = "demo";
    p.buildId = "1";
    auto session = std::make_shared<hxn::Session>(p, "demo-token", "refresh-0", 3600);

    std::vector<int> results;
    frontPage(server, "ready");
    auto channel = std::make_unique<hxn::Channel>(session, "demo-client");
    // The channel reads its saved data once it has initialised; pausing saves it, which shows it is done.
    step(settle(
             [&]
             {
                 hxn::Services::dispatchBackgroundEvent();
                 return !hxn::LocalStorage("channel.data").getData().empty();
             }),
         "the channel initialised and saved its watch history to channel.data");
    hxn::Services::dispatchGlobalEvent();

    hxn::Channel::Params params;
    params.width = 750;
    params.height = 1334;
    const auto record = [&](const hxn::Channel::LoadResult& result)
    {
        std::printf("     result %s\n", resultName(result));
        results.push_back(result);
    };

    channel->open(params, record);
    step(settle([&] { return !results.empty(); }) && results.back() == hxn::Channel::LOADED,
         "the default group opened and its front page reported ready");
    step(channel->isOpen(), "the channel holds its view");

    results.clear();
    channel.reset();
    {
        hxn::LocalStorage storage("channel.data");
        storage.setData("");
        storage.save();
    }
    frontPage(server, "");
    channel = std::make_unique<hxn::Channel>(session, "demo-client");
    settle(
        [&]
        {
            hxn::Services::dispatchBackgroundEvent();
            return !hxn::LocalStorage("channel.data").getData().empty();
        });
    hxn::Services::dispatchGlobalEvent();
    channel->open(params, record);
    step(settle([&] { return channel->isOpen(); }), "a page that never gets ready is loading");
    step(channel->close() && !results.empty() && results.back() == hxn::Channel::CANCELLED,
         "closed while loading: cancelled");
    channel.reset();
}

} // namespace

int main()
{
    char scratch[] = "/tmp/torvo-channeldemo-XXXXXX";
    if (!::mkdtemp(scratch))
        return 1;
    io::setAppDataRoot(scratch);
    g_backend = new ak::HeadlessBackend();
    ak::InstallBackend(std::unique_ptr<ak::Backend>(g_backend));
    g_backend->Activate();
    ak::MarkCurrentThreadAsMain();
    {
        ak::Window window{ak::Rect{{0, 0}, {375, 667}}};
        auto root = std::make_shared<ak::ViewController>();
        root->SetView(std::make_shared<ak::View>(ak::Rect{{0, 0}, {375, 667}}));
        window.SetRootViewController(root);
        ak::Application::Shared().SetKeyWindow(&window);
        PrintedLog log;
        testserver::TestServer server;
        server.start();
        net::setCaFile(server.caFile());
        std::printf("fake cloud at %s\n", server.httpsUrl("").c_str());
        run(server);
        hxn::Services::pumpUntil([] { return true; }, 0);
        server.stop();
        ak::Application::Shared().SetKeyWindow(nullptr);
    }
    ak::RemoveBackend();
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    std::printf("%s\n", g_failures == 0 ? "all steps ok" : "some steps failed");
    return g_failures == 0 ? 0 : 1;
}
