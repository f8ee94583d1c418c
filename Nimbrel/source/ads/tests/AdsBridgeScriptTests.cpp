// The page side of the rich-media bridge, run in the headless web view: the commands a page's calls send
// as "js-call:" frame requests, and the answers and errors of window.mraid.
#include "Nimbrel/source/ads/platform/BridgeScripts.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/webview/WebView.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

class Commands : public wv::WebViewDelegate
{
public:
    bool ShouldStartLoad(wv::WebView&, const std::string& url, int) override
    {
        if (url.rfind("js-call:", 0) == 0)
        {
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

class AdsBridgeScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ak::RunLoop::Main().ResetForTests();
        m_backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_backend));
        m_view->SetDelegate(&m_commands);
        m_view->EvaluateJavaScript(hxn::ads::kMraidBridgeScript);
        m_view->EvaluateJavaScript(hxn::ads::kLegacyBridgeScript);
        m_view->EvaluateJavaScript(kRecorder);
    }
    void TearDown() override
    {
        m_view->SetDelegate(nullptr);
        ak::RunLoop::Main().ResetForTests();
        ak::RemoveBackend();
    }
    std::string run(const std::string& script) { return m_view->EvaluateJavaScript(script); }

    ak::HeadlessBackend* m_backend = nullptr;
    Commands m_commands;
    std::shared_ptr<wv::WebView> m_view = wv::WebView::Create(ak::Rect{{0, 0}, {320, 50}});
};

TEST_F(AdsBridgeScriptTest, CallsBecomeCommands)
{
    struct Case
    {
        const char* script;
        const char* command; // "" for none
    };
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
    EXPECT_EQ(run("mraid.getDefaultPosition().width"), "320");
    run("mraidbridge.fireChangeEvent({maxSize:{width:480,height:300}, support:{inlineVideo:true},"
        "placementType:'inline'})");
    EXPECT_EQ(run("mraid.getExpandProperties().width + ' ' + mraid.getExpandProperties().height"), "480 300");
    EXPECT_EQ(run("String(mraid.supports('inlineVideo')) + ' ' + mraid.getPlacementType()"), "true inline");
    run("mraid.setExpandProperties({width:200,height:100,isModal:false}); "
        "mraidbridge.fireChangeEvent({maxSize:{width:1,height:1}})");
    EXPECT_EQ(run("mraid.getExpandProperties().width + ' ' + mraid.getExpandProperties().isModal"), "200 true");

    // Listeners are keyed by their text: the same function added twice counts once.
    run("window.ready = 0; var f = function () { ready++; }; mraid.addEventListener('ready', f);"
        "mraid.addEventListener('ready', f); mraidbridge.fireReadyEvent()");
    EXPECT_EQ(run("ready"), "1");
    run("mraid.removeEventListener('ready', f); mraidbridge.fireReadyEvent()");
    EXPECT_EQ(run("ready"), "1");
    // A listener that throws ends that sending silently.
    run("window.after = 0; mraid.addEventListener('viewableChange', function () { throw new Error('x'); });"
        "mraidbridge.fireChangeEvent({viewable:true}); after = 1");
    EXPECT_EQ(run("after + ' ' + mraid.isViewable()"), "1 true");
}

} // namespace
