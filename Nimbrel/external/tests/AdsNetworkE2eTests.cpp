// Ads of other firms' networks against the fake cloud with the virtual clock: the ads service's "ad"
// answer names a network ("otherSDK" with "sdkConfig"), the ad-network view drives that network's
// adapter over the library's stand-in, and the service reports states, rewards and confirmations.
#include "Nimbrel/external/AdMob/AdMobSdk.h"
#include "Nimbrel/external/TorvoAds/TorvoAdsSdk.h"
#include "Nimbrel/external/Vungle/VungleSdk.h"
#include "Nimbrel/source/ads/AdsImpl.h"
#include "Nimbrel/source/ads/AdsSdkView.h"
#include "Nimbrel/source/ads/ViewFactory.h"
#include "Nimbrel/source/ads/platform/AdsSdkRegistry.h"
#include "Nimbrel/source/ads/platform/AdsSdkValues.h"
#include "Nimbrel/source/ads/tests/AdsTestSupport.h"
#include "Nimbrel/source/core/Services.h"
#include "Vortel/modules/lang/Uptime.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Presenter.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace
{

using namespace adstest;
using State = hxn::Ads::State;
using ::ads::LoadOutcome;

// An adapter that wants a file cached before it is ready: it asks at load and reports ready when the
// cache answers with a path.
struct CachingAdapter : hxn::ads::AdsSdkInterface
{
    // The pointer is not owned and may be null, so each use below checks it first.
    void setDelegate(hxn::ads::AdsSdkInterfaceDelegate* d) override { delegate = d; }
    void load(const hxn::ads::AdsSdkDictionary& config) override
    {
        // The request goes out from inside load, so the receiver must be ready to be called back
        // before load returns.
        if (delegate)
            delegate->onCachingRequest(hxn::ads::configText(config, "file"), "png");
    }
    void poke() override {}
    // Reports that the ad is shown and nothing more. It never reports a hide, so a placement shown
    // through this adapter stays visible.
    void present() override
    {
        if (delegate)
            delegate->onAdShown();
    }
    void dismiss() override {}
    bool implementsSetCachingResult() const override { return true; }
    void setCachingResult(const std::string& path, bool success) override
    {
        // The result is recorded before the report, so a test can count the answers even when no
        // delegate is set. Ready needs both success and a path: success with an empty path still
        // reports not ready.
        results().push_back((success ? "cached " : "failed ") +
                            std::string(path.empty() ? "no path" : "a path"));
        if (delegate)
            delegate->onAdReady(success && !path.empty());
    }
    // One list for all instances, because the adapters are created deep inside the service and the
    // test has no handle on them. It outlives a test, so it has to be cleared before use.
    static std::vector<std::string>& results()
    {
        static std::vector<std::string> all;
        return all;
    }
    hxn::ads::AdsSdkInterfaceDelegate* delegate = nullptr;
};

// Matches the registry's factory signature. The ad type is ignored, so each type gets the same
// adapter.
std::shared_ptr<hxn::ads::AdsSdkInterface> createCachingAdapter(int)
{
    return std::make_shared<CachingAdapter>();
}

// Runs the real ads service against the scripted server, a headless platform and a virtual clock.
// Order matters in both directions: the backend and the window exist before the service is made,
// and the service is gone before they are removed.
class AdsNetworkE2e : public AdsServerTest
{
protected:
    void SetUp() override
    {
        AdsServerTest::SetUp();
        ak::RunLoop::Main().ResetForTests();
        ak::Presenter::Shared().ResetForTests();
        // The raw pointer is kept for turning the loop and moving the time. InstallBackend takes
        // the ownership, so it is valid only until RemoveBackend in TearDown.
        m_backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_backend));
        m_root->SetView(std::make_shared<ak::View>(ak::Rect{{0, 0}, {540, 960}}));
        m_window->SetRootViewController(m_root);
        ak::Presenter::Shared().AddWindow(m_window);
        m_window->MakeKeyAndVisible();
        ::ads::admob::RewardedVideoAd::Shared().ResetForTests();
        ::ads::admob::BannerView::Script().Reset();
        ::ads::torvoads::TorvoAds::ResetForTests();
        m_ads = std::make_unique<hxn::Ads>(m_session);
        // The views the factory builds for network ads, kept for inspection.
        hxn::ads::ViewFactory::registerBuilder(hxn::ads::ViewKind::AdsSdk,
                                               [this](const hxn::ads::ViewArguments& a)
                                               {
                                                   // The real view is built and also kept in m_views.
                                                   // That is a second strong reference, so a test about
                                                   // the view's lifetime must clear the list first. The
                                                   // closure holds this fixture, which is why TearDown
                                                   // registers the plain builder again.
                                                   auto view = hxn::ads::AdsSdkView::build(a);
                                                   m_views.push_back(
                                                       std::static_pointer_cast<hxn::ads::AdsSdkView>(view));
                                                   return view;
                                               });
        // Changes are recorded as placement and state number, for example "slot:3" when a
        // placement becomes Ready; 1 is Visible.
        m_ads->setHandler([this](const std::string& p, State s)
                          { m_states.push_back(p + ":" + std::to_string(s)); });
        // No test body runs before the service's start-up has settled. If this fails in SetUp,
        // googletest skips the body but still calls TearDown.
        ASSERT_TRUE(
            pump([&] { return !impl().config->hasInstallTracker() && impl().getConversionState() == 2; }));
    }
    void TearDown() override
    {
        // The service goes first, while the backend, presenter and run loop that its views may use
        // are still there. The kept views follow, since they would otherwise outlive the service.
        m_ads.reset();
        m_views.clear();
        // The factory's table outlives the fixture, and the builder registered in SetUp captures
        // this. It must be replaced before the object is destroyed.
        hxn::ads::ViewFactory::registerBuilder(hxn::ads::ViewKind::AdsSdk, &hxn::ads::AdsSdkView::build);
        ak::Presenter::Shared().ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        ak::Application::Shared().SetKeyWindow(nullptr);
        ak::RemoveBackend();
        AdsServerTest::TearDown();
    }
    hxn::Ads::Impl& impl() { return *m_ads->getImpl(); }
    // Pumps the game thread and the platform's run loop until the condition holds.
    template <class C> bool pump(C condition)
    {
        return pumpUntil(
            [&]
            {
                m_backend->Turn();
                return condition();
            });
    }
    // Moves both clocks on by whole seconds.
    void advanceSeconds(int seconds)
    {
        // Uptime counts in milliseconds; the cast comes before the multiplication so that it is
        // done in 64 bits. The clocks move in one jump and not in steps, and the services are
        // updated last, after both clocks and the timers have moved.
        lang::advanceUptime(int64_t(seconds) * 1000);
        m_backend->AdvanceTime(seconds);
        m_backend->Turn();
        lang::event::EventProcessor::updateDefault(float(seconds));
        lang::event::EventProcessor::updateDefault(0.0f);
        hxn::Services::update();
    }
    // The sdkConfig and extra texts are pasted in as raw JSON, so extra must begin with its own
    // comma. For example, networkAd("banner", "[]") gives
    // {"type":"otherSDK","adType":"banner","adId":"a1","linkId":"l1","sdkConfig":[]}.
    static std::string networkAd(const std::string& adType, const std::string& sdkConfig,
                                 const std::string& extra = "")
    {
        return R"({"type":"otherSDK","adType":")" + adType + R"(","adId":"a1","linkId":"l1","sdkConfig":)" +
               sdkConfig + extra + "}";
    }

    ak::HeadlessBackend* m_backend = nullptr;
    std::shared_ptr<ak::Window> m_window = std::make_shared<ak::Window>(ak::Rect{{0, 0}, {540, 960}});
    std::shared_ptr<ak::ViewController> m_root = std::make_shared<ak::ViewController>();
    std::unique_ptr<hxn::Ads> m_ads;
    // Strong references, in the order the views were built. While a view is listed here, the
    // service dropping it does not destroy it.
    std::vector<std::shared_ptr<hxn::ads::AdsSdkView>> m_views;
    std::vector<std::string> m_states;
};

TEST_F(AdsNetworkE2e, ARewardedInterstitialOnAdMobFromReadyToTheConfirmedReward)
{
    std::vector<std::string> rewards;
    m_ads->setRewardHandler([&](const std::string& p, hxn::Ads::RewardResult r, const std::string& id)
                            { rewards.push_back(p + " " + std::to_string(r) + " " + id); });
    // The voucher id in this answer is what the second reward call must carry, which ties the
    // confirmation to the server and not to the adapter.
    server().setAdsAnswer(Route::AdsTrackVideo, R"({"voucher":{"id":"v9"}})");
    // The ad is declared as an interstitial, but "rewardable" turns it into a reward video, as the
    // view's type below shows. The network entry has its own adId, different from the outer "a1".
    server().scriptCloudAnswers(
        Route::AdsAd,
        {{200, networkAd("interstitial",
                         R"([{"sdk":"AdMob","config":{"appId":"unit-1","zoneId":"z"},"adId":"sdk-a1"}])",
                         R"(,"rewardable":"true","nextAvailableSeconds":"600")")}});
    m_ads->startSession();
    m_ads->addPlacement("RewardVideoSlot");
    ASSERT_TRUE(pump([&] { return m_ads->getState("RewardVideoSlot") == State::Ready; }));
    ASSERT_EQ(m_views.size(), 1u);
    EXPECT_EQ(m_views[0]->getAdType(), hxn::ads::AdsSdk::RewardVideo);
    auto& shared = ::ads::admob::RewardedVideoAd::Shared();
    EXPECT_EQ(shared.LastAdUnitId(), "unit-1");
    ASSERT_TRUE(m_ads->show("RewardVideoSlot"));
    EXPECT_EQ(m_ads->getState("RewardVideoSlot"), State::Visible);
    EXPECT_TRUE(shared.Presented());
    shared.WatchForTests(true);
    ASSERT_TRUE(pump([&] { return rewards.size() == 2; }));
    // The handler is called twice for one watched ad: first with result 1 and no id, then with
    // result 2 and the voucher's id once the server has answered.
    EXPECT_EQ(rewards, (std::vector<std::string>{"RewardVideoSlot 1 ", "RewardVideoSlot 2 v9"}));
    // The completion, not an impression: one track/video with the adapter's ad id and 100 percent.
    EXPECT_TRUE(server().cloudRequests(Route::AdsTrackImage).empty());
    const auto videos = server().cloudRequests(Route::AdsTrackVideo);
    ASSERT_EQ(videos.size(), 1u);
    // Tracking uses the id of the network entry, "sdk-a1", and not the ad's outer "a1".
    EXPECT_EQ(field(fields(videos[0]), "adId"), "sdk-a1");
    EXPECT_EQ(m_states,
              (std::vector<std::string>{"RewardVideoSlot:3", "RewardVideoSlot:1", "RewardVideoSlot:0"}));
}

TEST_F(AdsNetworkE2e, AnUnknownNetworkIsNotReadyInsideTheLoad)
{
    server().scriptCloudAnswers(Route::AdsAd,
                                {{200, networkAd("interstitial", R"([{"sdk":"../x","config":{"appId":"u"}}])",
                                                 R"(,"nextAvailableSeconds":"600")")}});
    m_ads->addPlacement("slot");
    // Waits for the end of the fetch as well as for the view, so that the checks below see the
    // finished load.
    ASSERT_TRUE(pump([&] { return !m_views.empty() && !impl().isFetchInFlight(); }));
    EXPECT_FALSE(m_views[0]->isLoading());
    EXPECT_FALSE(m_views[0]->isPokeTimerRunning());
    // Passes both when the view has no SDK object and when it has one without an adapter.
    EXPECT_FALSE(m_views[0]->getSdk() && m_views[0]->getSdk()->hasAdapter());
    EXPECT_EQ(m_ads->getState("slot"), State::NotReady);
    EXPECT_TRUE(m_states.empty()); // never ready
}

TEST_F(AdsNetworkE2e, AnAdMobBannerThatNeverFillsIsNotReadyAtThePoke)
{
    ::ads::admob::BannerView::Script().Push({LoadOutcome::Never});
    server().scriptCloudAnswers(Route::AdsAd,
                                {{200, networkAd("banner", R"([{"sdk":"AdMob","config":{"appId":"unit-2"}}])",
                                                 R"(,"nextAvailableSeconds":"600")")}});
    m_ads->addPlacement("banner");
    ASSERT_TRUE(pump([&] { return !m_views.empty() && !impl().isFetchInFlight(); }));
    // Only the service holds the view from here on.
    const std::weak_ptr<hxn::ads::AdsSdkView> view = m_views[0];
    m_views.clear();
    ASSERT_FALSE(view.expired());
    EXPECT_TRUE(view.lock()->isLoading());
    // One second short of the poke: the view still counts as loading at 59 seconds. The next
    // single second reaches 60, where the poke makes the banner report not ready and the load
    // ends.
    advanceSeconds(59);
    // The view is held weakly here, so each step first makes sure it still exists; lock() on an
    // expired pointer would give null.
    ASSERT_FALSE(view.expired());
    EXPECT_TRUE(view.lock()->isLoading());
    EXPECT_TRUE(view.lock()->isPokeTimerRunning());
    advanceSeconds(1);
    ASSERT_FALSE(view.expired());
    EXPECT_FALSE(view.lock()->isLoading());
    EXPECT_FALSE(view.lock()->isPokeTimerRunning());
    EXPECT_EQ(m_ads->getState("banner"), State::NotReady);
    EXPECT_TRUE(m_states.empty());
    // No second request is made: the answer set the next one 600 seconds away and only 60 have
    // passed.
    EXPECT_EQ(server().cloudRequests(Route::AdsAd).size(), 1u);
}

TEST_F(AdsNetworkE2e, DestroyingTheServiceWhileTorvoAdsPollsIsSilent)
{
    server().scriptCloudAnswers(
        Route::AdsAd, {{200, networkAd("interstitial",
                                       R"([{"sdk":"TorvoAds","config":{"appId":"game-1","zoneId":"video"}}])",
                                       R"(,"nextAvailableSeconds":"600")")}});
    m_ads->addPlacement("slot");
    ASSERT_TRUE(pump([&] { return ::ads::torvoads::TorvoAds::StateQueries() >= 1; }));
    advanceSeconds(2);
    // The count is taken while the service still lives, so any query made after the destruction
    // would show up as a difference.
    const int queries = ::ads::torvoads::TorvoAds::StateQueries();
    EXPECT_GE(queries, 2); // polling every 2 seconds while the placement waits
    roadtest::LogRecorder log;
    m_ads.reset();
    // The kept references must go too. With the service alone destroyed, the views and their
    // polling adapter would live on.
    m_views.clear();
    // Long enough for five polls at the 2 second interval, if any timer were left.
    advanceSeconds(10);
    ::ads::torvoads::TorvoAds::SetPlacementStateForTests("video", ::ads::torvoads::kReady);
    ::ads::torvoads::TorvoAds::FinishForTests("video", ::ads::torvoads::kFinishCompleted);
    EXPECT_EQ(::ads::torvoads::TorvoAds::StateQueries(), queries);
    EXPECT_EQ(hxn::ads::TorvoAdsStaticDelegate::shared().delegateCount(), 0u);
    EXPECT_TRUE(m_states.empty());
    // A lower number is a more severe level, so "greater than ERROR" means that nothing as bad as
    // an error was logged since the recorder was made.
    for (const auto& entry : log.entries())
        EXPECT_GT(entry.level, lang::log::ERROR) << entry.tag << ": " << entry.message;
}

TEST_F(AdsNetworkE2e, ATorvoAdsPlacementWithoutFillIsNotReadyFromThePoll)
{
    server().scriptCloudAnswers(
        Route::AdsAd, {{200, networkAd("interstitial", R"([{"sdk":"TorvoAds","config":{"appId":"game-1","zoneId":"empty"}}])",
                                       R"(,"nextAvailableSeconds":"600")")}});
    m_ads->addPlacement("slot");
    ASSERT_TRUE(pump([&] { return !m_views.empty() && m_views[0]->isLoading(); }));
    const std::weak_ptr<hxn::ads::AdsSdkView> view = m_views[0];
    m_views.clear();
    ::ads::torvoads::TorvoAds::SetPlacementStateForTests("empty", ::ads::torvoads::kNoFill, false);
    // Read after the placement's state is set, so that the single poll in the next 2 seconds
    // accounts for exactly one more query.
    const int queries = ::ads::torvoads::TorvoAds::StateQueries();
    advanceSeconds(2); // the poll decides: not ready
    ASSERT_FALSE(view.expired());
    EXPECT_FALSE(view.lock()->isLoading());
    EXPECT_EQ(m_ads->getState("slot"), State::NotReady);
    EXPECT_EQ(::ads::torvoads::TorvoAds::StateQueries(), queries + 1);
    // Ten seconds would hold five more polls; the unchanged count shows that the not-ready answer
    // ended the polling.
    advanceSeconds(10); // polling stopped
    EXPECT_EQ(::ads::torvoads::TorvoAds::StateQueries(), queries + 1);
    EXPECT_TRUE(m_states.empty());
}

TEST_F(AdsNetworkE2e, AVunglePlayThatFailsLeavesThePlacementPresented)
{
    auto& vungle = ::ads::vungle::Sdk::Shared();
    // SetUp does not reset this singleton, so the test does it itself, here and again at its end,
    // to keep the playable flag from reaching other tests.
    vungle.ResetForTests();
    vungle.SetPlayableForTests(true);
    server().scriptCloudAnswers(
        Route::AdsAd, {{200, networkAd("interstitial", R"([{"sdk":"Vungle","config":{"appId":"app-1","zoneId":"interstitial"}}])",
                                       R"(,"nextAvailableSeconds":"600")")}});
    m_ads->addPlacement("slot");
    ASSERT_TRUE(pump([&] { return m_ads->getState("slot") == State::Ready; }));
    roadtest::LogRecorder log;
    vungle.FailNextPlayForTests("no files");
    // Show returns true although the play fails: the failure is only logged and the adapter sends
    // no report. The view is thus marked visible while the placement's state remains Ready.
    EXPECT_TRUE(m_ads->show("slot"));
    EXPECT_TRUE(log.has("Ads/Vungle", "Error when presenting ad: no files"));
    EXPECT_TRUE(m_views[0]->isVisible()); // presented until the adapter reports again
    EXPECT_EQ(m_ads->getState("slot"), State::Ready);
    EXPECT_EQ(vungle.LastOptions().at(::ads::vungle::kPlayOptionIncentivized), false);
    // A report of readiness is enough to clear the view's visible mark. The placement was Ready
    // all along, so the handler hears no further change and the list still has one entry.
    m_views[0]->getSdk()->poke(); // the adapter's next report: still playable
    EXPECT_FALSE(m_views[0]->isVisible());
    EXPECT_EQ(m_states, std::vector<std::string>{"slot:3"});
    vungle.ResetForTests();
}

TEST_F(AdsNetworkE2e, AHandlerThatThrowsOnAnAdapterReportIsLogged)
{
    m_ads->setHandler(
        [this](const std::string& p, State s)
        {
            // The state is recorded before the throw, otherwise the test could not see that the
            // handler had been reached.
            m_states.push_back(p + ":" + std::to_string(s));
            throw std::runtime_error("the game failed");
        });
    server().scriptCloudAnswers(
        Route::AdsAd, {{200, networkAd("interstitial",
                                       R"([{"sdk":"TorvoAds","config":{"appId":"game-1","zoneId":"hall"}}])",
                                       R"(,"nextAvailableSeconds":"600")")}});
    roadtest::LogRecorder log;
    m_ads->addPlacement("slot");
    ASSERT_TRUE(pump([&] { return !m_views.empty() && m_views[0]->isLoading(); }));
    // The library's ready notice reaches the game's handler through the pump, which catches its throw.
    ::ads::torvoads::TorvoAds::SetPlacementStateForTests("hall", ::ads::torvoads::kReady);
    ASSERT_TRUE(pump([&] { return !m_states.empty(); }));
    EXPECT_EQ(m_states, std::vector<std::string>{"slot:3"});
    // The exception does not undo the change: the placement is Ready even though its handler
    // threw.
    EXPECT_EQ(m_ads->getState("slot"), State::Ready);
    bool logged = false;
    for (const auto& entry : log.entries())
        logged = logged || entry.message.find("the game failed") != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(AdsNetworkE2e, AFileTheAdapterAskedForIsCachedAndFetchedAgainWhenGone)
{
    // The registry's key carries the ending "Sdk" while the ad below names just "CachingTest", in
    // the same way as "AdMob" leads to "AdMobSdk".
    hxn::ads::AdsSdkRegistry::add("CachingTestSdk", &createCachingAdapter);
    CachingAdapter::results().clear();
    // The body is the 8 byte PNG signature followed by 300 filler bytes, 308 in all.
    server().addAsset("creative.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(300, 'c'));
    const std::string file = server().httpsUrl("/cdn/creative.png");
    // The answers are used in order: the first, with a file the server has, goes to "slot", and
    // the second, with a missing file, to "other".
    server().scriptCloudAnswers(
        Route::AdsAd,
        {{200, networkAd("interstitial", R"([{"sdk":"CachingTest","config":{"file":")" + file + R"("}}])",
                         R"(,"nextAvailableSeconds":"600")")},
         {200, networkAd("interstitial",
                         R"([{"sdk":"CachingTest","config":{"file":")" +
                             server().httpsUrl("/cdn/missing.png") + R"("}}])",
                         R"(,"nextAvailableSeconds":"600")")}});
    m_ads->addPlacement("slot");
    ASSERT_TRUE(pump([&] { return m_ads->getState("slot") == State::Ready; }));
    EXPECT_EQ(CachingAdapter::results(), std::vector<std::string>{"cached a path"});
    // The file went from the cache's folder: show refuses, fetches it again and tells the adapter.
    const std::string path = impl().contentCache->getPath(file);
    ASSERT_FALSE(path.empty());
    // getPath touches the file on the cache's worker (creating it when missing): let that pass first.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // The removal must succeed, since a file that was not there would mean the test never reached
    // the case it is about.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    EXPECT_FALSE(m_ads->show("slot"));
    ASSERT_TRUE(pump([&] { return CachingAdapter::results().size() == 2; }));
    EXPECT_EQ(CachingAdapter::results()[1], "cached a path");
    // The second "cached a path" is recorded just before the adapter reports ready, so the view's
    // own state is awaited before show is tried again.
    ASSERT_TRUE(pump([&] { return m_views[0]->isReady(); }));
    EXPECT_TRUE(m_ads->show("slot"));
    EXPECT_EQ(m_ads->getState("slot"), State::Visible);
    // A file the server does not have: the adapter hears the failure with no path.
    m_ads->addPlacement("other");
    ASSERT_TRUE(pump([&] { return CachingAdapter::results().size() == 3; }));
    EXPECT_EQ(CachingAdapter::results()[2], "failed no path");
    EXPECT_EQ(m_ads->getState("other"), State::NotReady);
    // The registry outlives the test, so the entry is replaced with a null factory to keep later
    // tests from finding this adapter.
    hxn::ads::AdsSdkRegistry::add("CachingTestSdk", nullptr);
}

} // namespace
