// The channel's web view and script bridge: the page's messages matched and read as the channel reads
// them, the exact script texts sent to the page with the initialisation object, and a bundle page of the
// headless web view that receives the calls and sends its messages.
#include "reelwix/channel/ChannelBridge.h"
#include "reelwix/channel/ChannelWebView.h"

#include "Nimbrel/source/core/Configuration.h"
#include "Nimbrel/source/tests/RoadTestSupport.h"
#include "Vortel/modules/pf/tests/WebViewTestSupport.h"
#include "reelwix/channel/ChannelConfig.h"
#include "reelwix/channel/ChannelModel.h"
#include "reelwix/channel/tests/ChannelConfigFixture.h"

namespace
{

using namespace reelwix;
using util::JSON;

// A message is found anywhere in the text, and the first table entry that fits wins, wherever it
// stands. With close() written before ready() the result is still Ready, and so is a log event
// that merely quotes the ready name. Case counts, and the common prefix alone matches nothing.
TEST(ChannelBridge, MessagesMatchInTableOrderAsSubstrings)
{
    const std::pair<const char*, BridgeMessage> cases[] = {
        {"Tazel.Platform.Channel.ready", BridgeMessage::Ready},
        {"xx Tazel.Platform.Channel.ready() yy", BridgeMessage::Ready},
        {"Tazel.Platform.Channel.close();Tazel.Platform.Channel.ready()", BridgeMessage::Ready},
        {"Tazel.Platform.Channel.logEvent({\"name\":\"Tazel.Platform.Channel.ready\"})", BridgeMessage::Ready},
        {"Tazel.Platform.Channel.v2.openVideo({})", BridgeMessage::OpenVideoV2},
        {"Tazel.Platform.Channel.openVideo(\"u\")", BridgeMessage::OpenVideo},
        {"Tazel.Platform.Channel.v2.launchURL(\"https://x\")", BridgeMessage::LaunchUrl},
        {"Tazel.Platform.Channel.showCredits()", BridgeMessage::ShowCredits},
        {"Tazel.Platform.Channel.v2.setCurrentChannel(\"a/b\")", BridgeMessage::SetCurrentChannel},
        {"Tazel.Platform.Channel.allEpisodesWatched()", BridgeMessage::AllEpisodesWatched},
        {"Tazel.Platform.Channel.v2.share()", BridgeMessage::Share},
        {"tazel.platform.channel.ready", BridgeMessage::None},
        {"Tazel.Platform.Channel.", BridgeMessage::None},
        {"", BridgeMessage::None},
    };
    // The enum values are compared as int so that a failed check prints readable numbers.
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(int(matchBridgeMessage(message)), int(expected)) << message;
    EXPECT_EQ(bridgeMessageName(BridgeMessage::LogDebug), "Tazel.Platform.Channel.v2.logDebug");
    EXPECT_EQ(bridgeMessageName(BridgeMessage::None), "");
}

// A text argument runs from its opening quote to the last quote in the message, and a JSON
// argument from its opening bracket to the last closing one. Trailing text can therefore be
// swallowed: {"id":"v"}) (x) yields {"id":"v"}) (x. A missing end mark gives an empty result, and
// escapes such as \" are left as they are.
TEST(ChannelBridge, ArgumentsAreReadBetweenTheirMarksUnchanged)
{
    const BridgeMessage sound = BridgeMessage::PlaySound;
    const std::tuple<const char*, BridgeMessage, bool, const char*> cases[] = {
        {"Tazel.Platform.Channel.playSound(\"channel_swipe\")", sound, true, "channel_swipe"},
        {"Tazel.Platform.Channel.playSound(\"channel_swipe\"); more", sound, true, "channel_swipe"},
        {"Tazel.Platform.Channel.playSound(\"channel_swipe\") \"x", sound, true, "channel_swipe\") "},
        {"Tazel.Platform.Channel.playSound(\"channel_swipe", sound, true, ""},
        {"Tazel.Platform.Channel.playSound(channel_swipe)", sound, true, ""},
        {"Tazel.Platform.Channel.playSound(\"a\\\"b\")", sound, true, "a\\\"b"},
        {"Tazel.Platform.Channel.setViewData({\"a\":1})", BridgeMessage::SetViewData, false, "{\"a\":1}"},
        {"Tazel.Platform.Channel.setViewData({\"a\":1}", BridgeMessage::SetViewData, false, ""},
        {"Tazel.Platform.Channel.v2.openVideo({\"id\":\"v\"}) (x)", BridgeMessage::OpenVideoV2, false,
         "{\"id\":\"v\"}) (x"},
    };
    for (const auto& [message, name, text, expected] : cases)
        EXPECT_EQ(text ? bridgeTextArgument(message, name) : bridgeJsonArgument(message, name), expected)
            << message;
    // Takes what follows the last slash: the whole text when there is none, and nothing when the
    // slash is the final character.
    EXPECT_EQ(lastPathPiece("group/reelwix/channel/c7"), "c7");
    EXPECT_EQ(lastPathPiece("channels"), "channels");
    EXPECT_EQ(lastPathPiece("a/b/"), "");
    EXPECT_EQ(lastPathPiece(""), "");
}

TEST(ChannelBridge, VideoAddressesAndLogEvents)
{
    VideoInfo v = readBridgeVideoAddress("https://v.example/a.m3u8?id=v1&name=Intro&noAds=");
    EXPECT_EQ(v.id, "v1");
    EXPECT_EQ(v.title, "Intro");
    // The key being there is enough, since noAds= has no value after it.
    EXPECT_TRUE(v.noAds);
    // The query is read but not removed, so the player gets the full address.
    EXPECT_EQ(v.contentUrl, "https://v.example/a.m3u8?id=v1&name=Intro&noAds=");
    EXPECT_FALSE(v.started);
    v = readBridgeVideoAddress("https://v.example/a.m3u8?id=v1&noAds");
    EXPECT_FALSE(v.noAds); // a bare piece without "=" is not a key
    v = readBridgeVideoAddress("https://v.example/a.m3u8");
    EXPECT_EQ(v.id, "");

    struct Case
    {
        const char* argument;
        bool parsed;
        const char* name;
        std::map<std::string, std::string> params;
    };
    // The return value tells whether the text was JSON, not whether it was a useful event. A
    // numeric name or a top-level array still returns true with an empty name, so callers must
    // check the name as well. Parameters that are not strings are skipped one by one, and an array
    // in place of the object gives none.
    const Case cases[] = {
        {R"({"name":"e1","params":{"a":"x","b":2}})", true, "e1", {{"a", "x"}}},
        {R"({"name":5,"params":{"a":"x"}})", true, "", {{"a", "x"}}},
        {R"({"name":"e2","params":["a"]})", true, "e2", {}},
        {R"(["name"])", true, "", {}},
        {R"({"name":"e3")", false, "", {}},
        {"", false, "", {}},
    };
    for (const Case& c : cases)
    {
        // Fresh for each case, so the checks also show that both stay empty when parsing fails.
        std::string name;
        std::map<std::string, std::string> params;
        EXPECT_EQ(readBridgeLogEvent(c.argument, name, params), c.parsed) << c.argument;
        EXPECT_EQ(name, c.name) << c.argument;
        EXPECT_EQ(params, c.params) << c.argument;
    }
}

// Text from outside is escaped before it goes into a script: the quotes and the line break in the
// third case stay inside one string literal, so evil( is never run as a call. The flags differ in
// form, 1 or 0 for a watched video but true or false for activation.
TEST(ChannelWebViewScripts, CallTextsAndTheirArguments)
{
    const std::pair<std::string, const char*> cases[] = {
        {ChannelWebView::videoWatchedScript("abc", true), "Tazel.Front.Channel.API.onVideoWatched(\"abc\", 1)"},
        {ChannelWebView::videoWatchedScript("abc", false), "Tazel.Front.Channel.API.onVideoWatched(\"abc\", 0)"},
        {ChannelWebView::videoWatchedScript("a\");evil(\"\n", true),
         "Tazel.Front.Channel.API.onVideoWatched(\"a\\\");evil(\\\"\\n\", 1)"},
        {ChannelWebView::videoPlayerErrorScript(4), "Tazel.Front.Channel.API.onVideoPlayerError(4)"},
        {ChannelWebView::accessTokenUpdatedScript("t+/="), "Tazel.Front.Channel.API.onAccessTokenUpdated(\"t+/=\")"},
        {ChannelWebView::activatedScript(true), "Tazel.Front.Channel.API.onActivated(true)"},
        {ChannelWebView::activatedScript(false), "Tazel.Front.Channel.API.onActivated(false)"},
        {ChannelWebView::openChannelScript("c1", "g1"),
         "Tazel.Front.Channel.API.openChannel({\"channelId\":\"c1\",\"groupId\":\"g1\"})"},
        {ChannelWebView::openDefaultViewScript("g1"), "Tazel.Front.Channel.API.v2.openDefaultView({\"groupId\":\"g1\"})"},
    };
    for (const auto& [got, expected] : cases)
        EXPECT_EQ(got, expected);
}

class ChannelWebViewInit : public channeltest::ChannelConfigFixture
{
};

TEST_F(ChannelWebViewInit, TheInitialisationObject)
{
    lang::Ptr<ChannelModel> model(new ChannelModel(""));
    // The object's keys come out in alphabetical order, so the whole script can be compared as one
    // text.
    EXPECT_EQ(ChannelWebView::initializedScript(*config, *model, "1420070400", "", "", "client", "g1"),
              "Tazel.Front.Channel.API.v2.onInitialized({\"accessToken\":\"\",\"clientId\":\"client\","
              "\"groupId\":\"g1\",\"lastOpenedTimestamp\":\"1420070400\",\"platformVersion\":\"3.1\","
              "\"url\":\"https://cloud.tazel.net/channel/1.2.1/\",\"watchedVideos\":{}})");

    bool firstToday = false;
    // v2 is marked before v1, yet the object lists v1 first, as it is sorted by id and not by
    // time. The video of the group "other" must not appear.
    model->markVideoWatched("g1", "v2", firstToday);
    model->markVideoWatched("g1", "v1", firstToday);
    model->markVideoWatched("other", "v9", firstToday);
    ChannelSettings settings = config->getSettings();
    settings.opening = "video/v1";
    config->setSettings(settings);
    // With values given for them, appEnv and opening join the object; the first script leaves both
    // keys out. The quote inside the token has to arrive escaped.
    EXPECT_EQ(ChannelWebView::initializedScript(*config, *model, "", "tok\"en", "ZW52", "client", "g1"),
              "Tazel.Front.Channel.API.v2.onInitialized({\"accessToken\":\"tok\\\"en\",\"appEnv\":\"ZW52\","
              "\"clientId\":\"client\",\"groupId\":\"g1\",\"lastOpenedTimestamp\":\"\",\"opening\":\"video/v1\","
              "\"platformVersion\":\"3.1\",\"url\":\"https://cloud.tazel.net/channel/1.2.1/\","
              "\"watchedVideos\":{\"v1\":1,\"v2\":1}})");
}

// Returning 1 from onLinkClicked lets the web view follow the link, which the click test needs in
// order to reach the second page.
struct PageListener : ChannelWebViewListener
{
    void onPageLoaded(bool success) override { events.push_back(success ? "loaded" : "failed"); }
    int onLinkClicked(const std::string& url) override
    {
        events.push_back("link " + url);
        return 1;
    }
    void onJavaScriptCall(const std::string& message) override { events.push_back("call " + message); }
    std::vector<std::string> events;
};

class ChannelWebViewPage : public wvtest::WebViewFixture
{
protected:
    void TearDown() override
    {
        // The view goes before the base fixture takes down the web view environment it runs in.
        m_view = nullptr;
        WebViewFixture::TearDown();
    }
    void open(ChannelWebViewListener* listener)
    {
        // Each function of this page logs its name and its arguments as JSON, joined with
        // semicolons, so openDefaultView apart, a call with "v1" and 1 reads
        // onVideoWatched:"v1";1. The log shows what really arrived in the page, not just what was
        // sent.
        write("web/front.html",
              "<title>Front</title><script>var calls = [];"
              "var Tazel = {Front: {Channel: {API: {v2: {}}}}};"
              "['show','dim','reloadData','showBackButton','onBackKeyUp','onActivated','onVideoWatched',"
              "'onVideoPlayerError','openChannel','onAccessTokenUpdated'].forEach(function (n) {"
              "  Tazel.Front.Channel.API[n] = function () {"
              "    calls.push(n + ':' + Array.prototype.map.call(arguments, JSON.stringify).join(';')); }; });"
              "Tazel.Front.Channel.API.v2.openDefaultView = function (a) { calls.push('default:' + a.groupId); };"
              "</script><a href='other.html'>other</a>");
        write("web/other.html", "<title>Other</title>");
        m_view = lang::Ptr<ChannelWebView>(new ChannelWebView(0, 0, 750, 1334, listener));
        m_view->loadUrl("file://" + (m_bundle / "web/front.html").string());
        turns();
    }
    wv::WebView& page() { return *m_view->platformView().controller().webView; }

    PageListener m_listener;
    lang::Ptr<ChannelWebView> m_view;
};

TEST_F(ChannelWebViewPage, CallsReachThePageOnItsNextTurnAndMessagesComeBack)
{
    open(&m_listener);
    EXPECT_EQ(m_listener.events, std::vector<std::string>{"loaded"});
    EXPECT_TRUE(page().opaque);
    EXPECT_EQ(m_view->currentUrl(), "file://" + (m_bundle / "web/front.html").string());
    m_view->show();
    m_view->dim();
    m_view->onVideoWatched("v\"1", true);
    m_view->onVideoPlayerError(4);
    m_view->onActivated(false);
    m_view->openChannel("c1", "g1");
    m_view->openDefaultView("g1");
    m_view->showBackButton();
    m_view->onBackKeyUp();
    m_view->reloadData();
    m_view->onAccessTokenUpdated("t");
    // Still empty: the scripts wait for the page's next turn. After turns() they have all run, in
    // the order in which they were sent.
    EXPECT_EQ(page().EvaluateJavaScript("calls.join('|')"), "");
    turns();
    EXPECT_EQ(page().EvaluateJavaScript("calls.join('|')"),
              "show:|dim:|onVideoWatched:\"v\\\"1\";1|onVideoPlayerError:4|onActivated:false|"
              "openChannel:{\"channelId\":\"c1\",\"groupId\":\"g1\"}|default:g1|showBackButton:|onBackKeyUp:|"
              "reloadData:|onAccessTokenUpdated:\"t\"");

    // The page sends the message percent-encoded, and the listener must get it decoded.
    page().EvaluateJavaScript("callNativeFunction(encodeURIComponent('Tazel.Platform.Channel.playSound(\"channel_swipe\")'))");
    EXPECT_EQ(m_listener.events.back(), "call Tazel.Platform.Channel.playSound(\"channel_swipe\")");
    page().ClickLink("other.html");
    turns();
    // The click is reported before the new page loads, so the link is the last but one event and
    // "loaded" the last.
    EXPECT_EQ(m_listener.events[m_listener.events.size() - 2], "link file://" + (m_bundle / "web/other.html").string());
    EXPECT_EQ(m_listener.events.back(), "loaded");
    EXPECT_EQ(m_view->currentUrl(), "file://" + (m_bundle / "web/other.html").string());
    // These two calls have no check of their own; they just have to run on a loaded page.
    m_view->showView();
    m_view->hideView();
}

TEST_F(ChannelWebViewPage, WithoutAListenerLinksAreNotFollowed)
{
    // With no listener there is nobody to allow the link, so the click is dropped and the title
    // stays that of the first page.
    open(nullptr);
    page().ClickLink("other.html");
    turns();
    EXPECT_EQ(page().EvaluateJavaScript("document.title"), "Front");
}

TEST_F(ChannelWebViewPage, AFailedLoadReachesTheListenerAndNothingAfterDestruction)
{
    open(&m_listener);
    m_view->loadUrl("file://" + (m_bundle / "web/missing.html").string());
    turns();
    EXPECT_EQ(m_listener.events.back(), "failed");
    // The platform view outlives the adapter: its events must not reach it.
    lang::Ptr<pf::WebView> platform(&m_view->platformView());
    m_view = nullptr;
    platform->loadUrl("file://" + (m_bundle / "web/other.html").string());
    turns();
    // The load after the release would have added "loaded". That "failed" is still the last event
    // shows that the destroyed adapter was no longer called.
    EXPECT_EQ(m_listener.events.back(), "failed");
}

} // namespace
