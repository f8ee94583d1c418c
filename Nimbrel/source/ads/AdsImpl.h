/*
 * Public operations arrive by placement name, views report back through the ViewListener
 * overrides, and both lead to the same ad records and shared views. Requester states and tracking
 * results come in through private handlers that also take the placement name, so the name is what
 * ties one step to the next. Only conversionState is atomic; the class declares no mutex for the
 * maps, the queue or the flags.
 */
#pragma once
// The engine of the ads service: its placements, cached views, handlers, the one fetch in flight with
// the fetches waiting behind it, and its reactions to requester and view events.
#include "Nimbrel/source/ads/AdRecord.h"
#include "Nimbrel/source/ads/Ads.h"
#include "Nimbrel/source/ads/Config.h"
#include "Nimbrel/source/ads/EmbeddedBrowser.h"
#include "Nimbrel/source/ads/TrackingEventSender.h"
#include "Nimbrel/source/ads/View.h"
#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/ContentCache.h"
#include "Vortel/modules/lang/Link.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pf
{
// A forward declaration is enough because the class only names Launcher inside a lang::Ptr, and
// its constructor and destructor are defined out of line, where the full type can be visible.
class Launcher;
}

namespace hxn
{

// Views take their listener as a plain ViewListener pointer, and AdsSdkView calls it without a
// null check. This object therefore has to outlive each view that may still report to it.
class Ads::Impl : public ads::ViewListener, public core::AsyncServiceBase
{
public:
    // Units differ within this group: names ending in Ms count milliseconds, so 600000 is ten
    // minutes and the 3600000 below is one hour, while names ending in Seconds hold whole seconds.
    static constexpr int64_t kNewSessionAfterMs = 600000;
    static constexpr int64_t kStaleAfterMs = 3600000;
    static constexpr int kFailedFetchWaitSeconds = 60;
    static constexpr int kMissingCachedViewWaitSeconds = 1;
    // AdsSdkView reports a finished video as 100 percent and an unfinished one as 0, which fall on
    // either side of 96.
    static constexpr int kRewardThresholdPercent = 96;
    static constexpr const char* kRewardVideoPrefix = "RewardVideo";
    static constexpr const char* kCommandPrefix = "tazel://";
    static constexpr uint64_t kContentCacheLimit = 10485760;

    explicit Impl(std::shared_ptr<IdentitySessionBase> session);
    ~Impl() override;

    // Public operations (Ads forwards to them).
    void startSession();
    void registerPlacement(const std::string& name, const Renderer* renderer, const int* rect);
    bool show(const std::string& name);
    void hide(const std::string& name);
    State getState(const std::string& name);
    void handleClick(const std::string& name);
    void trackEvent(const std::string& name, int event, const std::string& id);
    void refresh(const std::string& name);
    void scheduleRefresh(const std::string& name);

    // ViewListener
    void onViewStateChanged(ads::View* view, State state, const std::string& placement) override;
    void onViewSizeChanged(ads::View* view, int width, int height, const std::string& placement) override;
    void onViewClicked(ads::View* view, const std::string& linkId, const std::string& placement) override;
    void onViewLinkTracked(ads::View* view, int percentComplete, const std::string& linkId,
                           const std::string& placement) override;
    void onViewImpression(ads::View* view, const std::string& adId, const std::string& placement) override;
    void onViewVideoCompleted(ads::View* view, int percentComplete, const std::string& adId,
                              const std::string& placement) override;
    void onViewTrackUrl(ads::View* view, const std::string& url, const std::string& placement) override;
    // AdsSdkView passes false for embeddable with each URL it forwards.
    void onViewOpenUrl(ads::View* view, const std::string& url, bool embeddable,
                       const std::string& placement) override;

    // Inspection for tests.
    size_t pendingFetchCount() const { return pendingFetches.size(); }
    bool isFetchInFlight() const { return fetchInFlight; }
    ads::Ad* findPlacement(const std::string& name);
    // The pointer is borrowed: browser keeps its own hold, and the result must not be used after
    // that member is replaced.
    ads::EmbeddedBrowser* getBrowser() const { return browser.get(); }
    int getConversionState() const { return conversionState.load(); }

    // An entry names its placement by text instead of pointing at the ads::Ad record, so it stays
    // readable even if that record leaves the map while the fetch waits.
    struct PendingFetch
    {
        std::string placement;
        lang::Ptr<ads::AdRequester> requester;
        int width = 0, height = 0;
        bool usePassback = false, lastAdShown = false;
    };

    // Single reads and writes are indivisible, but a check followed by a separate store is not; a
    // transition that must happen once needs an exchange or a compare-exchange.
    std::atomic<int> conversionState{0};
    std::shared_ptr<ads::Config> config;
    // Inserting into a std::map leaves references to other elements valid, so an ads::Ad& passed
    // between the private methods survives a new placement. Erasing the record itself ends that
    // reference.
    std::map<std::string, ads::Ad> placements;
    // Views are shared, so one view can stand under several keys, and erasing one entry destroys
    // the view only if no other owner is left.
    std::map<std::string, std::shared_ptr<ads::View>> cachedViews;
    StateHandler stateHandler;
    SizeHandler sizeHandler;
    std::vector<LinkHandler> linkHandlers;
    RewardHandler rewardHandler;
    UnseenAdsHandler unseenAdsHandler;
    lang::Ptr<ads::EmbeddedBrowser> browser;
    // The start value -1 can be told apart from a real time of 0; backgroundAt starts the same
    // way.
    int64_t lastCloseAt = -1;
    int64_t backgroundAt = -1;
    lang::Ptr<lang::event::Link> backgroundLink;
    lang::Ptr<lang::event::Link> foregroundLink;
    lang::Ptr<ContentCache> contentCache;
    std::unique_ptr<ads::TrackingEventSender> trackingSender;
    std::deque<PendingFetch> pendingFetches;
    bool fetchInFlight = false;
    lang::Ptr<pf::Launcher> launcher;

private:
    void setState(const std::string& name, ads::Ad& record, State state);
    void trackConversion();
    void requestAd(const std::string& name);
    void fetchIfDue(const std::string& name);
    std::vector<std::string> cachedAdIds(const std::string& name);
    // The state here is the requester's own enum, not the State that setState takes, so the two
    // need an explicit translation.
    void onRequesterState(const std::string& name, ads::AdRequester::State state, const ads::AdDescription& ad);
    void onTrackingResult(const std::string& name, const std::string& path, bool success,
                          const std::string& voucherId, int unseenAds);
    void placementReady(const std::string& name, ads::Ad& record);
    void consume(const std::string& name, ads::Ad& record, bool passbackNow);
    // Needed because a view does not always name a placement: AdsSdkView sends Ready and NotReady
    // with an empty name, leaving the view pointer as the only key. The names come back by value,
    // so a caller can walk them while cachedViews changes.
    std::vector<std::string> placementsOf(ads::View* view);
    void dropCachedView(ads::View* view);
    bool arbitrate(const std::string& name);
    bool display(const std::string& name, ads::Ad& record);
    bool scheduleDisplayTimer(const std::string& name, ads::Ad& record);
    void onDisplayTimer(const std::string& name, int interval, int display);
    void openLink(const std::string& placement, const std::string& url, bool embeddable);
    void openUrl(const std::string& url, bool embeddable);
    void parseTrackingLinks(ads::Ad& record);
    ContentCache* ensureContentCache();

    // Calls a handler of the game; an exception it throws is logged here instead of unwinding into the
    // event pump.
    template <class F> void guarded(const char* what, F&& call);
};

} // namespace hxn
