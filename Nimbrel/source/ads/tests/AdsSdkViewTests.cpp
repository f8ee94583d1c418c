// The ad-network view and the bridge over a scripted adapter registered under "ScriptSdk": the ad type
// and the configuration the adapter receives, the states and reports the view passes on, the poke after
// a silent minute, and the bridge's dictionary.
#include "Nimbrel/source/ads/AdsSdkView.h"
#include "Nimbrel/source/ads/platform/AdsSdk.h"
#include "Nimbrel/source/ads/platform/AdsSdkRegistry.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using hxn::ads::AdsSdk;
using hxn::ads::AdsSdkDictionary;
using hxn::ads::AdsSdkView;
using State = hxn::Ads::State;

std::vector<std::string>& adapterCalls()
{
    static std::vector<std::string> calls;
    return calls;
}

struct ScriptAdapter : hxn::ads::AdsSdkInterface
{
    explicit ScriptAdapter(int type) : adType(type) { live = this; }
    ~ScriptAdapter() override
    {
        if (live == this)
            live = nullptr;
    }
    void setDelegate(hxn::ads::AdsSdkInterfaceDelegate* d) override
    {
        delegate = d;
        adapterCalls().push_back(d ? "setDelegate" : "setDelegate none");
    }
    void load(const AdsSdkDictionary& c) override
    {
        config = c;
        adapterCalls().push_back("load");
        if (answerOnLoad == 1 && delegate)
            delegate->onAdReady(true);
    }
    void poke() override
    {
        adapterCalls().push_back("poke");
        if (delegate)
            delegate->onAdReady(false);
    }
    void present() override { adapterCalls().push_back("present"); }
    void dismiss() override { adapterCalls().push_back("dismiss"); }

    static inline ScriptAdapter* live = nullptr;
    static inline int answerOnLoad = 0; // 1: onAdReady true inside load
    int adType;
    hxn::ads::AdsSdkInterfaceDelegate* delegate = nullptr;
    AdsSdkDictionary config;
};

std::shared_ptr<hxn::ads::AdsSdkInterface> createScript(int type)
{
    return std::make_shared<ScriptAdapter>(type);
}

struct Recorder : hxn::ads::ViewListener
{
    void onViewStateChanged(hxn::ads::View*, State s, const std::string& p) override
    {
        calls.push_back("state " + std::to_string(s) + " '" + p + "'");
    }
    void onViewSizeChanged(hxn::ads::View*, int w, int h, const std::string& p) override
    {
        calls.push_back("size " + std::to_string(w) + "x" + std::to_string(h) + " " + p);
    }
    void onViewClicked(hxn::ads::View*, const std::string& link, const std::string& p) override
    {
        calls.push_back("click " + link + " " + p);
    }
    void onViewLinkTracked(hxn::ads::View*, int, const std::string&, const std::string&) override {}
    void onViewImpression(hxn::ads::View*, const std::string& ad, const std::string& p) override
    {
        calls.push_back("impression " + ad + " " + p);
    }
    void onViewVideoCompleted(hxn::ads::View*, int percent, const std::string& ad,
                              const std::string& p) override
    {
        calls.push_back("completed " + std::to_string(percent) + " " + ad + " " + p);
    }
    void onViewTrackUrl(hxn::ads::View*, const std::string&, const std::string&) override {}
    void onViewOpenUrl(hxn::ads::View*, const std::string& url, bool embeddable,
                       const std::string& p) override
    {
        calls.push_back("open " + url + (embeddable ? " embeddable " : " ") + p);
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> out;
        out.swap(calls);
        return out;
    }
    std::vector<std::string> calls;
};

struct Errors : lang::log::Listener
{
    Errors() { lang::log::addListener(this); }
    ~Errors() override { lang::log::removeListener(this); }
    void onRecord(const lang::log::Record& r) override
    {
        if (r.level == lang::log::ERROR)
            lines.push_back(r.tag + " " + r.function + ": " + r.message);
    }
    std::vector<std::string> lines;
};

// Lets the seconds pass on the default event processor and delivers what fell due.
void passSeconds(float seconds)
{
    lang::event::EventProcessor::updateDefault(seconds);
    lang::event::EventProcessor::updateDefault(0.0f);
}

class AdsSdkViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hxn::ads::AdsSdkRegistry::add("ScriptSdk", &createScript);
        adapterCalls().clear();
        ScriptAdapter::answerOnLoad = 0;
    }
    void TearDown() override
    {
        view.reset();
        hxn::ads::AdsSdkRegistry::add("ScriptSdk", nullptr);
        // Work off the poke timers' queued notifications.
        lang::event::EventProcessor::updateDefault(120.0f);
        lang::event::EventProcessor::updateDefault(0.0f);
    }
    static hxn::ads::AdDescription ad(const std::string& adType, const std::string& sdkConfig,
                                      const std::string& rewardable = "")
    {
        hxn::ads::AdDescription d{{"type", "otherSDK"}, {"adType", adType}, {"sdkConfig", sdkConfig}};
        if (!rewardable.empty())
            d["rewardable"] = rewardable;
        return d;
    }
    // A loaded view whose adapter reported Ready.
    void loadReady(const std::string& adType, const std::string& rewardable = "")
    {
        view->load(
            ad(adType, R"([{"sdk":"Script","config":{"appId":"a"},"adId":"A","linkId":"L"}])", rewardable));
        ASSERT_NE(ScriptAdapter::live, nullptr);
        ScriptAdapter::live->delegate->onAdReady(true);
        ASSERT_EQ(recorder.take(), std::vector<std::string>{"state 3 ''"});
        adapterCalls().clear();
    }
    ScriptAdapter& adapter() { return *ScriptAdapter::live; }

    Recorder recorder;
    std::unique_ptr<AdsSdkView> view = std::make_unique<AdsSdkView>(&recorder, nullptr);
};

TEST_F(AdsSdkViewTest, AdTypesFromTheDescription)
{
    struct Case
    {
        const char* adType;
        const char* rewardable;
        int expected; // -1: nothing loaded
        bool rewardableRead;
    };
    const Case cases[] = {
        {"interstitial", "", 0, false}, {"interstitial", "true", 2, true}, {"interstitial", "True", 0, false},
        {"banner", "true", 1, true},    {"banner", "", 1, false},          {"video", "true", -1, true},
        {nullptr, "", -1, false},
    };
    for (const Case& c : cases)
    {
        view = std::make_unique<AdsSdkView>(&recorder, nullptr);
        adapterCalls().clear();
        hxn::ads::AdDescription d =
            ad(c.adType ? c.adType : "", R"([{"sdk":"Script","config":{}}])", c.rewardable);
        if (!c.adType)
            d.erase("adType");
        view->load(d);
        const std::string name = std::string(c.adType ? c.adType : "(none)") + "/" + c.rewardable;
        EXPECT_EQ(view->isRewardable(), c.rewardableRead) << name;
        if (c.expected < 0)
        {
            EXPECT_EQ(view->getSdk(), nullptr) << name;
            EXPECT_TRUE(adapterCalls().empty()) << name;
            EXPECT_FALSE(view->isLoading()) << name;
            continue;
        }
        ASSERT_NE(ScriptAdapter::live, nullptr) << name;
        EXPECT_EQ(adapter().adType, c.expected) << name;
        EXPECT_TRUE(view->isLoading()) << name;
        EXPECT_TRUE(view->isPokeTimerRunning()) << name;
    }
    EXPECT_TRUE(recorder.calls.empty());
}

TEST_F(AdsSdkViewTest, WhatTheAdapterIsGiven)
{
    const std::string big(60 * 1024, 'x');
    struct Case
    {
        std::string sdkConfig;
        std::string rewardable;
        std::string uiProperties;
        bool loadsScript;   // the adapter's load runs
        std::string config; // the view's configuration text
        AdsSdkDictionary dictionary;
        std::vector<std::string> errors;
        std::vector<std::string> states;
    };
    const std::string parseError = "Ads/AdsSdkView load: Error parsing sdkConfig: ";
    const std::string bridgeError = "Ads/AdsSdk jsonToDictionary: Failed to parse SDK config: ";
    const Case cases[] = {
        {R"([{"sdk":"Script","config":{"appId":"a","n":5,"on":true,"o":{"k":[1]}},"adId":"A"},{"sdk":"x"}])",
         "true",
         "ui",
         true,
         R"({"appId":"a","n":5,"o":{"k":[1]},"on":true,"rewardable":true,"uiProperties":"ui"})",
         {{"appId", "a"},
          {"n", "5"},
          {"o", R"({"k":[1]})"},
          {"on", "true"},
          {"rewardable", "true"},
          {"uiProperties", "ui"}},
         {},
         {}},
        {R"([{"sdk":"Script","config":null}])",
         "true",
         "",
         true,
         R"({"rewardable":true})",
         {{"rewardable", "true"}},
         {},
         {}},
        {R"([{"sdk":"Script"}])", "", "ui", true, "", {}, {"bridge"}, {}},
        {R"([{"sdk":"Script","config":"text"}])", "true", "", true, "", {}, {"parse", "bridge"}, {}},
        {R"([{"sdk":"Script","config":[1,2]}])", "", "", true, "[1,2]", {}, {"bridge"}, {}},
        {R"([{"sdk":"Script","config":7}])", "", "", true, "7", {}, {"bridge"}, {}},
        {R"([{"sdk":"Script","config":{"big":")" + big + R"("}}])",
         "",
         "",
         true,
         R"({"big":")" + big + R"("})",
         {{"big", big}},
         {},
         {}},
        {"[]", "", "", false, "", {}, {}, {"state 4 ''"}},
        {R"([{"sdk":5}])", "", "", false, "", {}, {"parse"}, {"state 4 ''"}},
        {R"(["x"])", "", "", false, "", {}, {"parse"}, {"state 4 ''"}},
        {R"({"sdk":"Script"})", "", "", false, "", {}, {"parse"}, {"state 4 ''"}},
        {"not json", "", "", false, "", {}, {"parse"}, {"state 4 ''"}},
        {R"([{"sdk":"../x"}])", "", "", false, "", {}, {}, {"state 4 ''"}},
        {R"([{"sdk":")" + std::string(4096, 'S') + R"("}])", "", "", false, "", {}, {}, {"state 4 ''"}},
        {R"([{"sdk":"Unknown","config":{}}])", "", "", false, "{}", {}, {}, {"state 4 ''"}},
        {R"([{"sdk":"Script","config":")" + std::string(65536, 'y') + R"("}])",
         "",
         "",
         false,
         "",
         {},
         {"parse"},
         {"state 4 ''"}},
    };
    for (const Case& c : cases)
    {
        const std::string name = c.sdkConfig.substr(0, 60);
        view = std::make_unique<AdsSdkView>(&recorder, nullptr);
        recorder.take();
        adapterCalls().clear();
        hxn::ads::AdDescription d = ad("interstitial", c.sdkConfig, c.rewardable);
        if (!c.uiProperties.empty())
            d["uiProperties"] = c.uiProperties;
        Errors errors;
        view->load(d);
        EXPECT_EQ(view->getSdkConfig(), c.config) << name;
        std::vector<std::string> kinds;
        for (const std::string& line : errors.lines)
            kinds.push_back(line.rfind(parseError, 0) == 0    ? "parse"
                            : line.rfind(bridgeError, 0) == 0 ? "bridge"
                                                              : line);
        EXPECT_EQ(kinds, c.errors) << name;
        EXPECT_EQ(recorder.take(), c.states) << name;
        if (c.loadsScript)
        {
            EXPECT_EQ(adapterCalls(), (std::vector<std::string>{"setDelegate", "load"})) << name;
            ASSERT_NE(ScriptAdapter::live, nullptr) << name;
            EXPECT_EQ(adapter().config, c.dictionary) << name;
            EXPECT_TRUE(view->isPokeTimerRunning()) << name;
        }
        else
        {
            EXPECT_TRUE(adapterCalls().empty()) << name;
            // A key without adapter answers inside load, so the poke timer is already stopped.
            EXPECT_FALSE(view->isPokeTimerRunning()) << name;
            EXPECT_FALSE(view->isLoading()) << name;
            EXPECT_FALSE(view->isReady()) << name;
        }
    }
}

TEST_F(AdsSdkViewTest, AFailedParseKeepsThePreviousLoadsValues)
{
    view->load(ad("interstitial", R"([{"sdk":"Script","config":{"appId":"a"},"adId":"A","linkId":"L"}])"));
    view->load(ad("interstitial", "[broken"));
    EXPECT_EQ(view->getSdkName(), "Script");
    EXPECT_EQ(view->getAdId(), "A");
    ASSERT_NE(ScriptAdapter::live, nullptr);
    EXPECT_EQ(adapter().config, (AdsSdkDictionary{{"appId", "a"}}));
    // A failure after the fields were cleared loads with empty ones.
    view->load(ad("interstitial", R"([{"sdk":"Script","adId":3}])"));
    EXPECT_EQ(view->getSdkName(), "Script");
    EXPECT_EQ(view->getAdId(), "");
    EXPECT_EQ(view->getSdkConfig(), "");
}

TEST_F(AdsSdkViewTest, AnInterstitialFromReadyToClosed)
{
    loadReady("interstitial");
    EXPECT_TRUE(view->isReady());
    EXPECT_FALSE(view->isLoading());
    EXPECT_FALSE(view->isPokeTimerRunning());
    EXPECT_TRUE(view->show("p"));
    EXPECT_FALSE(view->show("p")); // presented already
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->hide("p")); // interstitials close themselves
    EXPECT_EQ(adapterCalls(), std::vector<std::string>{"present"});
    adapter().delegate->onAdShown();
    adapter().delegate->onClick();
    adapter().delegate->onAdHidden(true);
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"impression A p", "state 1 'p'", "click L p", "state 0 'p'"}));
    EXPECT_EQ(view->placement, "");
    // Spent: a readiness report after the close is ignored until unload and a new load.
    adapter().delegate->onAdReady(true);
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_FALSE(view->show("p"));
    view->unload();
    EXPECT_EQ(view->getSdk(), nullptr);
    EXPECT_EQ(ScriptAdapter::live, nullptr); // released with the handle
    loadReady("interstitial");
}

TEST_F(AdsSdkViewTest, RewardedAdsReportTheCompletionInsteadOfTheImpression)
{
    struct Case
    {
        const char* adType;
        bool shown;
        bool completed;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"interstitial", true, true, {"state 1 'p'", "completed 100 A p", "state 0 'p'"}},
        {"interstitial", true, false, {"state 1 'p'", "completed 0 A p", "state 0 'p'"}},
        {"banner", true, true, {"state 1 'p'", "completed 100 A p", "state 0 'p'"}},
        {"interstitial", false, false, {"state 4 ''"}}, // a failed present: no completion
    };
    for (const Case& c : cases)
    {
        view = std::make_unique<AdsSdkView>(&recorder, nullptr);
        loadReady(c.adType, "true");
        ASSERT_TRUE(view->show("p"));
        if (c.shown)
            adapter().delegate->onAdShown();
        adapter().delegate->onAdHidden(c.completed);
        EXPECT_EQ(recorder.take(), c.reports) << c.adType << " " << c.shown << c.completed;
        EXPECT_FALSE(view->isReady());
        EXPECT_FALSE(view->isVisible());
    }
}

TEST_F(AdsSdkViewTest, BannersAreDismissedByHide)
{
    loadReady("banner");
    EXPECT_TRUE(view->hide("p")); // never presented: nothing to dismiss
    EXPECT_TRUE(adapterCalls().empty());
    ASSERT_TRUE(view->show("p"));
    adapter().delegate->onAdSizeChanged(640, 100);
    adapter().delegate->onAdShown();
    EXPECT_TRUE(view->hide("p"));
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(adapterCalls(), (std::vector<std::string>{"present", "dismiss"}));
    adapter().delegate->onAdHidden(true);
    EXPECT_EQ(recorder.take(),
              (std::vector<std::string>{"size 640x100 p", "impression A p", "state 1 'p'", "state 0 'p'"}));
}

TEST_F(AdsSdkViewTest, WithoutAPlacementOnlyTheStatesAreReported)
{
    view->load(ad("interstitial", R"([{"sdk":"Script","config":{},"adId":"A","linkId":"L"}])"));
    adapter().delegate->onAdShown();
    adapter().delegate->onClick();
    adapter().delegate->onAdSizeChanged(1, 2);
    adapter().delegate->onUrlOpenRequest("https://example.org/");
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"state 1 ''"});
    // With a placement the URL is never embeddable.
    view->placement = "p";
    adapter().delegate->onUrlOpenRequest("https://example.org/");
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"open https://example.org/ p"});
}

TEST_F(AdsSdkViewTest, ASilentAdapterIsPokedAfterAMinute)
{
    view->load(ad("interstitial", R"([{"sdk":"Script","config":{}}])"));
    passSeconds(59.0f);
    EXPECT_EQ(adapterCalls(), (std::vector<std::string>{"setDelegate", "load"}));
    passSeconds(1.0f);
    EXPECT_EQ(adapterCalls(), (std::vector<std::string>{"setDelegate", "load", "poke"}));
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"state 4 ''"});
    EXPECT_FALSE(view->isPokeTimerRunning());
    // A report before the minute stops the timer: no poke.
    adapterCalls().clear();
    ScriptAdapter::answerOnLoad = 1;
    view->load(ad("interstitial", R"([{"sdk":"Script","config":{}}])"));
    passSeconds(61.0f);
    EXPECT_EQ(adapterCalls(), (std::vector<std::string>{"setDelegate none", "setDelegate", "load"}));
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"state 3 ''"});
}

TEST_F(AdsSdkViewTest, TheBridgeDetachesAndDropsReportsWithoutListener)
{
    struct Silent : AdsSdk::Listener
    {
        void onAdReady(AdsSdk*, bool r) override { calls.push_back(r ? "ready" : "not ready"); }
        void onAdShown(AdsSdk*) override {}
        void onAdHidden(AdsSdk*, bool) override {}
        void onClick(AdsSdk*) override {}
        void onAdSizeChanged(AdsSdk*, int, int) override {}
        void onCachingRequest(AdsSdk*, const std::string&, const std::string&) override {}
        void onUrlOpenRequest(AdsSdk*, const std::string&) override {}
        std::vector<std::string> calls;
    } listener;
    lang::Ptr<AdsSdk> sdk(new AdsSdk(AdsSdk::Banner));
    sdk->load("Script", "{}"); // no listener yet: dropped
    ASSERT_NE(ScriptAdapter::live, nullptr);
    adapter().delegate->onAdReady(true);
    sdk->setListener(&listener);
    adapter().delegate->onAdReady(true);
    sdk->load("Missing", "{}"); // the old adapter is detached and released; none answers
    EXPECT_EQ(ScriptAdapter::live, nullptr);
    EXPECT_FALSE(sdk->hasAdapter());
    sdk->poke();
    sdk->present();
    sdk->dismiss();
    sdk->setCachingResult("/x", true);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"ready", "not ready"}));
    EXPECT_EQ(adapterCalls(), (std::vector<std::string>{"setDelegate", "load", "setDelegate none"}));
}

} // namespace

namespace
{

TEST_F(AdsSdkViewTest, HostileAdapterReports)
{
    // Ready twice: each report is passed on (the service keeps the one state).
    loadReady("interstitial");
    adapter().delegate->onAdReady(true);
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"state 3 ''"});
    // Hidden without shown: a failed present, not a close.
    ASSERT_TRUE(view->show("p"));
    adapter().delegate->onAdHidden(true);
    EXPECT_EQ(recorder.take(), std::vector<std::string>{"state 4 ''"});
    // A click after the close reaches nobody: the placement went with the Closed report.
    view->unload();
    loadReady("interstitial");
    ASSERT_TRUE(view->show("p"));
    adapter().delegate->onAdShown();
    adapter().delegate->onAdHidden(true);
    adapter().delegate->onClick();
    adapter().delegate->onAdSizeChanged(1, 1);
    EXPECT_EQ(recorder.take(), (std::vector<std::string>{"impression A p", "state 1 'p'", "state 0 'p'"}));
}

} // namespace

namespace
{

// A listener that lets the view go at a state, as the service does with a view it no longer needs.
struct Dropping : Recorder
{
    void onViewStateChanged(hxn::ads::View* v, State s, const std::string& p) override
    {
        Recorder::onViewStateChanged(v, s, p);
        if (s == dropAt)
            held.reset();
    }
    State dropAt = State::NotReady;
    std::shared_ptr<AdsSdkView> held;
};

TEST_F(AdsSdkViewTest, AViewLetGoInsideItsOwnReportsIsNotTouchedAfterwards)
{
    Dropping dropping;
    // The poke's answer, inside the view's own timer.
    dropping.held = std::make_shared<AdsSdkView>(&dropping, nullptr);
    dropping.held->load(ad("interstitial", R"([{"sdk":"Script","config":{}}])"));
    passSeconds(60.0f);
    EXPECT_EQ(dropping.held, nullptr);
    EXPECT_EQ(dropping.take(), std::vector<std::string>{"state 4 ''"});
    // A banner whose adapter closes inside dismiss.
    struct ClosingAdapter : ScriptAdapter
    {
        using ScriptAdapter::ScriptAdapter;
        void dismiss() override { delegate->onAdHidden(true); }
    };
    hxn::ads::AdsSdkRegistry::add("ClosingSdk",
                                  [](int type) -> std::shared_ptr<hxn::ads::AdsSdkInterface>
                                  { return std::make_shared<ClosingAdapter>(type); });
    dropping.dropAt = State::Closed;
    dropping.held = std::make_shared<AdsSdkView>(&dropping, nullptr);
    dropping.held->load(ad("banner", R"([{"sdk":"Closing","config":{}}])"));
    ScriptAdapter::live->delegate->onAdReady(true);
    ASSERT_TRUE(dropping.held->show("p"));
    ScriptAdapter::live->delegate->onAdShown();
    AdsSdkView* raw = dropping.held.get(); // the call holds no reference of its own
    EXPECT_TRUE(raw->hide("p"));
    EXPECT_EQ(dropping.held, nullptr);
    EXPECT_EQ(dropping.take(), (std::vector<std::string>{"state 3 ''", "impression  p", "state 1 'p'", "state 0 'p'"}));
    hxn::ads::AdsSdkRegistry::add("ClosingSdk", nullptr);
}

} // namespace
