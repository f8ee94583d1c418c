// The page side of the rich-media bridge, run in the headless web view: the commands a page's calls send
// as "js-call:" frame requests, and the answers and errors of window.mraid.
#include "Nimbrel/source/ads/platform/BridgeScripts.h"
#include "Nimbrel/source/ads/platform/MraidCommands.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/webview/WebView.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// Stands in for the native side of the bridge. It takes each command out of the frame request that
// carries it and keeps it in order of arrival, so a test can compare what a page call sent without
// a controller to carry it out.
class Commands : public wv::WebViewDelegate
{
public:
    bool ShouldStartLoad(wv::WebView&, const std::string& url, int) override
    {
        // A search backwards from position 0 can match only at the very start, so this is a prefix
        // test; an address with "js-call:" further in still loads as a normal page.
        if (url.rfind("js-call:", 0) == 0)
        {
            // The prefix is 8 characters long, so "js-call:close" is kept as "close". Returning
            // false then refuses the load, because the address is a message and not a page.
            sent.push_back(url.substr(8));
            return false;
        }
        return true;
    }
    void DidFinishLoad(wv::WebView&) override {}
    void DidFailLoad(wv::WebView&, const std::string&, int) override {}
    std::vector<std::string> sent;
};

// Records the page's error events and state changes in window.log.
const char* const kRecorder = R"JS(
window.log = [];
mraid.addEventListener('error', function (m, a) { log.push('error ' + a + ': ' + m); });
mraid.addEventListener('stateChange', function (s) { log.push('state ' + s); });
)JS";

// Gives each test a new page with both bridge scripts in it. Within one test the page lives on, so
// listeners, properties and state set by one script are still there for the next.
class AdsBridgeScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ak::RunLoop::Main().ResetForTests();
        m_backend = new ak::HeadlessBackend();
        // The back end belongs to the library from here on. m_backend is a plain pointer to it,
        // and the fixture must not delete it.
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_backend));
        m_view->SetDelegate(&m_commands);
        m_view->EvaluateJavaScript(hxn::ads::kMraidBridgeScript);
        m_view->EvaluateJavaScript(hxn::ads::kLegacyBridgeScript);
        // The recorder calls mraid.addEventListener as soon as it runs, so it has to come after
        // the bridge scripts.
        m_view->EvaluateJavaScript(kRecorder);
    }
    void TearDown() override
    {
        // The view holds a plain pointer to m_commands, so it is detached before the run loop is
        // reset and the back end goes.
        m_view->SetDelegate(nullptr);
        ak::RunLoop::Main().ResetForTests();
        ak::RemoveBackend();
    }
    // Results come back as text, which is why numbers and booleans are compared as strings such as
    // "0" or "true".
    std::string run(const std::string& script) { return m_view->EvaluateJavaScript(script); }

    ak::HeadlessBackend* m_backend = nullptr;
    Commands m_commands;
    // Created together with the fixture, so the view already exists when SetUp installs the back
    // end.
    std::shared_ptr<wv::WebView> m_view = wv::WebView::Create(ak::Rect{{0, 0}, {320, 50}});
};

TEST_F(AdsBridgeScriptTest, CallsBecomeCommands)
{
    struct Case
    {
        const char* script;
        const char* command; // "" for none
    };
    // The order of the rows matters because they share one page: expand() has to run before
    // setExpandProperties to show the -1 defaults, and the first resize() before
    // setResizeProperties to send nothing. The mraid calls percent-encode their addresses, so the
    // & in "b=c&d" becomes %26 and cannot split the argument. The Tazel calls send their text as
    // it is, so 'a&1' keeps a bare &.
    const Case cases[] = {
        {"mraid.close()", "close"},
        {"mraid.open('http://example.test/a?b=c&d')", "open?url=http%3A%2F%2Fexample.test%2Fa%3Fb%3Dc%26d"},
        {"mraid.open('')", ""},
        {"mraid.expand()", "expand?url=&width=-1&height=-1&useCustomClose=false"},
        {"mraid.setExpandProperties({width:300,height:250}); mraid.expand('http://x.test/')",
         "expand?url=http%3A%2F%2Fx.test%2F&width=300&height=250&useCustomClose=false"},
        {"mraid.useCustomClose(true)", "useCustomClose?useCustomClose=true"},
        {"mraid.playVideo('http://v.test/a b')", "playVideo?url=http%3A%2F%2Fv.test%2Fa%20b"},
        {"mraid.resize()", ""},
        {"mraid.setResizeProperties({width:320,height:100,offsetX:0,offsetY:10,customClosePosition:'center',"
         "allowOffscreen:false}); mraid.resize()",
         "resize?width=320&height=100&offsetX=0&offsetY=10&customClosePosition=center&allowOffscreen=false"},
        {"Tazel.Corvane.Ads.trackImpression('a&1')", "track?type=impression&id=a&1"},
        {"Tazel.Corvane.Ads.trackClick('l1')", "track?type=click&id=l1"},
        {"Tazel.Corvane.Ads.trackCustom('c')", "track?type=custom&id=c"},
        {"Tazel.Corvane.Ads.playVideo('http://v.test/x', 'v1', 'http://l.test/', 'k')",
         "playVideo?url=http://v.test/x&id=v1&link=http://l.test/&linkId=k"},
    };
    for (const Case& c : cases)
    {
        // The list must be emptied for each row, since the comparison below expects exactly one
        // command and not merely a matching last one.
        m_commands.sent.clear();
        run(c.script);
        if (*c.command == '\0')
            EXPECT_TRUE(m_commands.sent.empty()) << c.script;
        else
            EXPECT_EQ(m_commands.sent, std::vector<std::string>({c.command})) << c.script;
    }
}

TEST_F(AdsBridgeScriptTest, ErrorsOfThePageInterface)
{
    struct Case
    {
        const char* script;
        const char* log; // the last entry of window.log
    };
    // State builds up from row to row here too. Width 40 is refused, so the resize() after it
    // still finds no properties set. The later resize() reports the expanded state instead,
    // although no properties were ever accepted, which shows that the state is checked first.
    const Case cases[] = {
        {"mraid.setResizeProperties({width:40,height:100})",
         "error setResizeProperties: Value of property width<40> is not valid type."},
        {"mraid.resize()", "error resize: Resize properties are not set"},
        {"mraid.setExpandProperties({depth:3})", "error setExpandProperties: Invalid property specified - depth."},
        {"mraid.setExpandProperties({width:-1})", "error setExpandProperties: Value of property width<-1> is not valid type."},
        {"mraid.setResizeProperties({width:NaN})", "error setResizeProperties: Value of property width<NaN> is not valid type."},
        {"mraid.addEventListener('boom', function(){})", "error addEventListener: Unknown event: boom"},
        {"mraid.addEventListener('ready')", "error addEventListener: Both event and listener are required."},
        {"mraid.removeEventListener()", "error removeEventListener: Must specify an event."},
        {"mraid.removeEventListener('ready', function(){})",
         "error removeEventListener: No listeners currently registered for event"},
        {"mraid.open()", "error open: URL is required."},
        {"mraid.setOrientationProperties({})", "error setOrientationProperties: setOrientationProperties not supported"},
        {"mraid.createCalendarEvent({})", "error createCalendarEvent: createCalendarEvent is not supported"},
        {"mraid.storePicture('x')", "error storePicture: storePicture is not supported"},
        {"mraidbridge.fireChangeEvent({state:'expanded'}); mraid.expand()", "error expand: Ad is already expanded"},
        {"mraid.resize()", "error resize: Ad is in expanded state"},
        {"mraidbridge.fireChangeEvent({state:'hidden'}); mraid.close()", "error close: Ad is already hidden"},
    };
    for (const Case& c : cases)
    {
        m_commands.sent.clear();
        run(c.script);
        // The log is not cleared between rows. A call that logged nothing would show the previous
        // row's entry, and since neighbouring rows expect different texts, the check would fail.
        EXPECT_EQ(run("log[log.length - 1]"), c.log) << c.script;
    }
}

TEST_F(AdsBridgeScriptTest, StateAndProperties)
{
    EXPECT_EQ(run("mraid.getVersion() + ' ' + mraid.getState() + ' ' + mraid.getPlacementType() + ' ' + "
                  "mraid.isViewable()"),
              "2.0 loading unknown false");
    // The first move from loading to default is silent.
    run("mraidbridge.fireChangeEvent({state:'default'})");
    EXPECT_EQ(run("log.length"), "0");
    EXPECT_EQ(run("mraid.getState()"), "default");
    run("mraidbridge.fireChangeEvent({state:'resized'})");
    EXPECT_EQ(run("log.join('|')"), "state resized");

    run("window.sizes = []; mraid.addEventListener('sizeChange', function (w, h) { sizes.push(w + 'x' + h); });"
        "mraidbridge.fireChangeEvent({currentPosition:{x:0,y:0,width:320,height:50}});"
        "mraidbridge.fireChangeEvent({currentPosition:{x:0,y:0,width:480,height:320}})");
    EXPECT_EQ(run("sizes.join(',')"), "320x50,480x320");
    // The default position keeps the 320 of the first report, although the current width is now
    // 480.
    EXPECT_EQ(run("mraid.getDefaultPosition().width"), "320");
    run("mraidbridge.fireChangeEvent({maxSize:{width:480,height:300}, support:{inlineVideo:true},"
        "placementType:'inline'})");
    // While the page has set no expand properties of its own, they follow the maximum size.
    EXPECT_EQ(run("mraid.getExpandProperties().width + ' ' + mraid.getExpandProperties().height"), "480 300");
    EXPECT_EQ(run("String(mraid.supports('inlineVideo')) + ' ' + mraid.getPlacementType()"), "true inline");
    run("mraid.setExpandProperties({width:200,height:100,isModal:false}); "
        "mraidbridge.fireChangeEvent({maxSize:{width:1,height:1}})");
    // Once the page has chosen 200, a new maximum size of 1 no longer replaces it. isModal reads
    // true even though the page passed false.
    EXPECT_EQ(run("mraid.getExpandProperties().width + ' ' + mraid.getExpandProperties().isModal"), "200 true");

    // Listeners are keyed by their text: the same function added twice counts once.
    run("window.ready = 0; var f = function () { ready++; }; mraid.addEventListener('ready', f);"
        "mraid.addEventListener('ready', f); mraidbridge.fireReadyEvent()");
    EXPECT_EQ(run("ready"), "1");
    run("mraid.removeEventListener('ready', f); mraidbridge.fireReadyEvent()");
    // One removal is enough after two additions: the second ready event leaves the count at 1.
    EXPECT_EQ(run("ready"), "1");
    // A listener that throws ends that sending silently.
    run("window.after = 0; mraid.addEventListener('viewableChange', function () { throw new Error('x'); });"
        "mraidbridge.fireChangeEvent({viewable:true}); after = 1");
    // The assignment after the event call ran, so the listener's exception did not escape from it,
    // and the viewable flag was updated all the same.
    EXPECT_EQ(run("after + ' ' + mraid.isViewable()"), "1 true");
}

TEST_F(AdsBridgeScriptTest, NativeEventsReachThePage)
{
    run("window.readies = 0; mraid.addEventListener('ready', function () { readies++; });");
    // The flag selects the placement type: false gives "inline" here and true gives "interstitial"
    // below. The one script also reports the sizes and the inline video support and fires ready
    // once.
    run(hxn::ads::mraidReadyEvents({480, 320}, false));
    EXPECT_EQ(run("readies + ' ' + mraid.getScreenSize().width + 'x' + mraid.getScreenSize().height + ' ' + "
                  "mraid.getMaxSize().width + ' ' + mraid.supports('inlineVideo') + ' ' + mraid.getPlacementType()"),
              "1 480x320 480 true inline");
    run(hxn::ads::mraidReadyEvents({1024, 768}, true));
    EXPECT_EQ(run("mraid.getPlacementType()"), "interstitial");
    // Fractions are cut off, not rounded: 10.9 arrives as 10 and 320.7 as 320.
    run(hxn::ads::mraidPositionEvent(ak::Rect{{10.9, 20.2}, {320.7, 50}}));
    EXPECT_EQ(run("var p = mraid.getCurrentPosition(); p.x + ',' + p.y + ',' + p.width + ',' + p.height"),
              "10,20,320,50");
    run("window.seen = null; Tazel.Platform.WebView.onVisibilityChanged = function (v) { seen = v; }");
    run(hxn::ads::legacyVisibilityEvent(true));
    EXPECT_EQ(run("String(seen)"), "true");
    // The script tests for the handler before calling it, so a page that defines none gets no
    // error.
    EXPECT_EQ(hxn::ads::legacyVisibilityEvent(false),
              "if (typeof Tazel.Platform.WebView.onVisibilityChanged === 'function')"
              "{Tazel.Platform.WebView.onVisibilityChanged(false);}");
}

TEST(AdsMraidCommands, ReadingCommands)
{
    using Kind = hxn::ads::MraidCommandKind;
    struct Case
    {
        std::string command;
        bool some;
        Kind kind;
    };
    // An unknown name or an empty command still yields a value, of kind Unknown; no value at all
    // means the command was too long. The limit is 8192 characters including the name: "open?url="
    // has 9, so 8183 more make exactly 8192 and pass, while 8184 make 8193 and are refused.
    const Case cases[] = {
        {"close", true, Kind::Close},
        {"closeAll", true, Kind::Close},
        {"expand?url=&width=320", true, Kind::Expand},
        {"resize?width=1", true, Kind::Resize},
        {"open?url=x", true, Kind::Open},
        {"playVideo?url=x", true, Kind::PlayVideo},
        {"useCustomClose?useCustomClose=true", true, Kind::UseCustomClose},
        {"track?type=click", true, Kind::Unknown},
        {"", true, Kind::Unknown},
        {"open?url=" + std::string(8 * 1024 - 9, 'a'), true, Kind::Open},
        {"open?url=" + std::string(8 * 1024 - 8, 'a'), false, Kind::Unknown},
        {"open?url=" + std::string(1 << 20, 'a'), false, Kind::Unknown},
    };
    for (const Case& c : cases)
    {
        const auto command = hxn::ads::readMraidCommand(c.command);
        // The failure message shows only the first 40 characters, because one row is over a
        // megabyte long.
        ASSERT_EQ(command.has_value(), c.some) << c.command.substr(0, 40);
        if (command)
        {
            EXPECT_EQ(command->kind, c.kind) << c.command.substr(0, 40);
        }
    }
    EXPECT_EQ(hxn::ads::readMraidCommand("expand?url=&width=320")->args.at("width"), "320");
}

TEST(AdsMraidCommands, NumericArguments)
{
    struct Case
    {
        const char* value;
        std::optional<long> number;
    };
    // Whole numbers from -100000 to 100000 are accepted, both ends included. A fraction is
    // dropped, so "12.9" gives 12, and exponents are read, so "1e3" gives 1000. Text left over
    // after the number, hexadecimal, infinities and NaN give no value.
    const Case cases[] = {
        {"320", 320},       {"-50", -50},       {"100000", 100000}, {"-100000", -100000},
        {"100001", {}},     {"1000000000", {}}, {"NaN", {}},        {"nan", {}},
        {"inf", {}},        {"-Infinity", {}},  {"", {}},           {"12px", {}},
        {"12.9", 12},       {"1e3", 1000},      {"0x10", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxn::ads::readCommandNumber({{"width", c.value}}, "width"), c.number) << c.value;
    // A missing argument gives the same empty result as an unreadable one, so callers cannot tell
    // the two apart.
    EXPECT_EQ(hxn::ads::readCommandNumber({}, "width"), std::nullopt);
}

TEST(AdsMraidCommands, PercentDecoding)
{
    struct Case
    {
        const char* text;
        const char* decoded;
    };
    // Broken escapes stay as they are: "zz" is not hexadecimal, "%4" is cut short, and "100%" ends
    // in a bare sign. A plus is not turned into a space. Decoding goes byte by byte, so three
    // escapes make up the single UTF-8 character in the last row.
    const Case cases[] = {
        {"http%3A%2F%2Fx.test%2Fa%20b", "http://x.test/a b"}, {"%zz%4", "%zz%4"}, {"100%", "100%"},
        {"a+b", "a+b"},                                    {"%e2%82%ac", "\xe2\x82\xac"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hxn::ads::percentDecode(c.text), c.decoded) << c.text;
}

} // namespace
