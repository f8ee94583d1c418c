// An alert shown from a worker thread reaches the screen through the main run loop; its answer arrives on
// the main thread, and an alert that outlives its box answers nobody.
#include "Vortel/modules/pf/AlertBox.h"
#include "platform/appkit/AlertView.h"
#include "platform/appkit/Foundation.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{

struct Answers : pf::AlertBoxListener
{
    void onAlertBoxButtonPressed(pf::AlertBox*, int code) override
    {
        codes.push_back(code);
        onMain.push_back(ak::IsMainThread());
    }
    std::vector<int> codes;
    std::vector<bool> onMain;
};

std::shared_ptr<ak::AlertView> showFromWorker(pf::AlertBox& box, int set, pf::AlertBoxListener* listener)
{
    std::thread([&] { box.show("Purchase", "Succeed?", set, listener); }).join();
    EXPECT_TRUE(ak::AlertView::VisibleAlerts().empty()); // not on screen before the main loop turns
    ak::RunLoop::Main().RunOnce();
    auto alerts = ak::AlertView::VisibleAlerts();
    return alerts.empty() ? nullptr : alerts.back();
}

TEST(PfAlertE2E, RetryOfAbortRetryIgnoreReachesTheListenerOnTheMainThread)
{
    ak::MarkCurrentThreadAsMain();
    ak::AlertView::DismissAllForTests();
    lang::Ptr<Answers> answers(new Answers);
    lang::Ptr<pf::AlertBox> box(new pf::AlertBox);
    std::shared_ptr<ak::AlertView> alert = showFromWorker(*box, 2, answers.get());
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->ButtonTitles()[1], "Retry");
    alert->PressButton(1);
    EXPECT_EQ(answers->codes, std::vector<int>{4});
    EXPECT_EQ(answers->onMain, std::vector<bool>{true});

    lang::Ptr<Answers> late(new Answers);
    lang::Ptr<pf::AlertBox> gone(new pf::AlertBox);
    std::shared_ptr<ak::AlertView> orphan = showFromWorker(*gone, 2, late.get());
    ASSERT_NE(orphan, nullptr);
    gone = nullptr;
    orphan->PressButton(1);
    EXPECT_TRUE(late->codes.empty());
}

} // namespace

// ---- The web view over bundle pages and a page of another origin ----

#include "Vortel/modules/pf/tests/WebViewTestSupport.h"
#include "tools/testserver/TestServer.h"

#include <chrono>

namespace
{

class PfWebViewE2E : public wvtest::WebViewFixture
{
};

TEST_F(PfWebViewE2E, BundlePageBridgeAndAnotherOriginWithout)
{
    testserver::TestServer server;
    server.start();
    testserver::Response other;
    other.contentType = "text/html";
    other.body =
        "<title>Other</title><script>var f = document.createElement('IFRAME');"
        "f.setAttribute('src', 'js-call:stolen'); var hasBridge = typeof callNativeFunction;</script>";
    server.script("GET", "/other.html", other);

    write("web/index.html", "<title>Index</title><script>var seen = [];</script><a href='" +
                                server.httpUrl("/other.html") + "'>x</a>");
    wvtest::Listener listener;
    lang::Ptr<pf::WebView> view(new pf::WebView(0, 0, 750, 400, false));
    view->setListener(&listener);
    wv::WebView& page = *view->controller().webView;
    view->controller().loadLocalUrl("web/index.html");
    turns();
    ASSERT_EQ(listener.events, std::vector<std::string>{"loaded Index"});

    page.EvaluateJavaScript("callNativeFunction('a b')");
    EXPECT_EQ(listener.events.back(), "call a b");
    EXPECT_FALSE(page.Requests().back().allowed);

    view->show();
    m_backend->AdvanceTime(0.5);
    EXPECT_EQ(page.Alpha(), 1);
    turns(1);
    page.EvaluateJavaScript("Tazel.Platform.WebView.onVisibilityChanged = function (v) { seen.push(v); };"
                            "Tazel.Platform.WebView.hide(); seen.push('after');");
    EXPECT_EQ(page.Alpha(), 0);
    turns(1);
    EXPECT_EQ(page.EvaluateJavaScript("seen.join()"), "after,false");

    // A link to another origin: the page loads but gets no bridge, and its own "js-call:" is ignored.
    wvtest::Warnings warnings;
    listener.events.clear();
    page.ClickLink(server.httpUrl("/other.html"));
    for (int i = 0; i < 500 && listener.events.size() < 2; ++i)
    {
        turns(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(listener.events,
              (std::vector<std::string>{"link " + server.httpUrl("/other.html"), "loaded Other"}));
    EXPECT_EQ(page.EvaluateJavaScript("hasBridge"), "undefined");
    EXPECT_EQ(page.EvaluateJavaScript("typeof Tazel"), "undefined");
    bool logged = false;
    for (const std::string& line : warnings.lines)
        logged = logged || line.find("Ignoring js-call: request from page " +
                                     server.httpUrl("/other.html")) != std::string::npos;
    EXPECT_TRUE(logged);
    view = nullptr;
    server.stop();
}

} // namespace

// ---- A two-item playlist whose first item stalls ----

#include "Vortel/modules/pf/VTVideoPlayerDelegate.h"
#include "Vortel/modules/pf/tests/VideoTestSupport.h"
#include "platform/appkit/MediaPlayer.h"

namespace
{

class PfVideoE2E : public wvtest::WebViewFixture
{
};

TEST_F(PfVideoE2E, StalledFirstItemThenSecondPlaysWithCuePoints)
{
    write("first.mp4", "x");
    write("second.mp4", "x");
    videotest::Recorder recorder;
    lang::Ptr<pf::VideoPlayer> player(new pf::VideoPlayer);
    player->addListener(&recorder);
    player->impl().setPlaylist({{"file:first.mp4", 2, 0}, {"file:second.mp4", 0, 0}});
    player->play();
    auto movie = [&] { return player->impl().presenter()->player(); };
    movie()->ScriptLoadState(ak::kMovieLoadStateStalled);
    m_backend->AdvanceTime(20.01);
    turns(1);
    EXPECT_EQ(player->impl().presenter()->playbackRetries(), 1);
    m_backend->AdvanceTime(40.01);
    turns(1);
    ASSERT_EQ(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events[1], "finished file:first.mp4 4 0 0");
    EXPECT_EQ(recorder.events[2], "will file:second.mp4");

    player->setCuePoints({{"c", "a", 1.0f}, {"c", "b", 2.0f}, {"c", "c", 2.0f}});
    movie()->ScriptDuration(3);
    EXPECT_EQ(movie()->controlStyle, 0);
    movie()->ScriptLoadState(ak::kMovieLoadStatePlaythroughOK);
    // The cue-point timer checks every 0.1 s of playback; the movie ends by itself at its duration.
    for (int i = 0; i < 40 && recorder.events.back() != "playlist 2"; ++i)
    {
        m_backend->AdvanceTime(0.1);
        turns(1);
    }
    std::vector<std::string> cues;
    for (const std::string& e : recorder.events)
        if (e.rfind("cues", 0) == 0)
            cues.push_back(e);
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0], "cues a@1");
    EXPECT_EQ(cues[1], "cues b@2 c@2");
    const size_t n = recorder.events.size();
    ASSERT_GE(n, 2u);
    EXPECT_EQ(recorder.events[n - 2], "finished file:second.mp4 0 3 3");
    EXPECT_EQ(recorder.events[n - 1], "playlist 2");
}

} // namespace
