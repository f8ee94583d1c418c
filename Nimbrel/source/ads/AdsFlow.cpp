// The flow of the ads service: sessions, the one fetch in flight, the answers of the requesters, the
// reactions to view callbacks, show arbitration, timed display and rotation, links and the one-time
// conversion tracking.
#include "Nimbrel/source/ads/AdsImpl.h"
#include "Nimbrel/source/ads/ViewFactory.h"
#include "Nimbrel/source/ads/platform/VideoPlayerController.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/Services.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Uptime.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/pf/Launcher.h"
#include "Vortel/modules/util/Json.h"
#include "Vortel/modules/util/Registry.h"

#include <exception>

namespace hxn
{

namespace
{

constexpr const char* kFlowTag = "Ads/Manager";
constexpr const char* kConversionTag = "Ads/ConversionTracking";

bool startsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the very start, so the rest of the
    // text is not scanned.
    return text.rfind(prefix, 0) == 0;
}

bool isWebAddress(const std::string& url)
{
    return startsWith(url, "http://") || startsWith(url, "https://");
}

// The ad network an ad names in "sdkConfig"; empty for the maker's own ads.
std::string networkName(const ads::AdDescription& ad)
{
    // Only the first entry of the array counts: [{"sdk":"a"},{"sdk":"b"}] gives "a". A value of
    // the wrong type raises in checkType and ends as an empty name with a log line.
    auto config = ad.find("sdkConfig");
    if (config == ad.end())
        return std::string();
    try
    {
        const util::JSON value = util::JSON::parse(config->second);
        value.checkType(util::JSON::Type::Array);
        if (value.getArray().empty())
            return std::string();
        const util::JSON& first = value.getArray().front();
        first.checkType(util::JSON::Type::Object);
        if (!first.hasKey("sdk"))
            return std::string();
        const util::JSON& sdk = first.at("sdk");
        sdk.checkType(util::JSON::Type::String);
        return sdk.getString();
    }
    catch (const std::exception& e)
    {
        LANG_LOG(kFlowTag, lang::log::ERROR, "Error parsing sdkConfig: %s", e.what());
        return std::string();
    }
}

void applyConfigCounter(ads::Ad& record)
{
    // The count runs across successive ads. A counter of 3 starts at 3 and a close leaves 2;
    // another ad with 3 keeps the 2, while one with 1 lowers it to 1. A missing or non-positive
    // counter switches counting off.
    const bool present = record.ad.count("configCounter") != 0;
    const int32_t n = ads::readStrictInt(record.ad, "configCounter");
    if (!present || n <= 0)
    {
        record.configCounter = 0;
        record.configRemaining = 0;
        return;
    }
    record.configCounter = n;
    if (record.configRemaining <= 0 || n < record.configRemaining)
        record.configRemaining = n;
}

} // namespace

template <class F> void Ads::Impl::guarded(const char* what, F&& call)
{
    // A handler's exception stops here, so the engine code after the call still runs and finishes
    // updating its records.
    try
    {
        call();
    }
    catch (const std::exception& e)
    {
        LANG_LOG(kFlowTag, lang::log::ERROR, "The %s handler failed: %s", what, e.what());
    }
    catch (...)
    {
        LANG_LOG(kFlowTag, lang::log::ERROR, "The %s handler failed", what);
    }
}

void Ads::Impl::setState(const std::string& name, ads::Ad& record, State state)
{
    // Only real changes are announced. The new state is stored first, so a handler that calls
    // getState already sees it.
    if (record.state == state)
        return;
    record.state = state;
    if (stateHandler)
    {
        // Called through a copy, because the handler may replace stateHandler while it runs; the
        // other handlers are copied for the same reason.
        const StateHandler handler = stateHandler;
        guarded("state", [&] { handler(name, state); });
    }
}

// ---- Sessions

void Ads::Impl::startSession()
{
    // The background and foreground listeners are connected only before the configuration's first
    // session; later calls, such as the one from the foreground listener, skip this.
    if (!config->isSessionStarted())
    {
        lang::event::EventProcessor& processor = lang::event::EventProcessor::getDefault();
        backgroundLink = processor.listen(core::backgroundEvent(),
                                          std::function<void()>([this] { backgroundAt = lang::uptimeMillis(); }));
        foregroundLink = processor.listen(core::foregroundEvent(),
                                          std::function<void()>(
                                              [this]
                                              {
                                                  // -1 means the game has not been in the background
                                                  // yet. Returning after a longer absence than
                                                  // kNewSessionAfterMs starts a new session.
                                                  if (backgroundAt != -1 &&
                                                      lang::uptimeMillis() - backgroundAt > kNewSessionAfterMs)
                                                      startSession();
                                              }));
    }
    config->startSession();
    const int64_t now = lang::uptimeMillis();
    for (auto& [name, record] : placements)
    {
        if (!record.requester)
            continue;
        const ads::AdRequester::State state = record.requester->getState();
        // Failed placements and those whose ad is older than kStaleAfterMs get a new ad; idle and
        // loading ones are left alone. The refresh is posted as a task, so the fetch does not run
        // inside this loop.
        if (state == ads::AdRequester::Failed ||
            (state == ads::AdRequester::Loaded && now - record.receivedAt > kStaleAfterMs))
            scheduleRefresh(name);
    }
    trackConversion();
}

void Ads::Impl::trackConversion()
{
    // 0 means not done, 1 a request under way and 2 done. This runs before every ad request, so it
    // returns at once unless the state is 0.
    if (conversionState.load() != 0)
        return;
    const std::shared_ptr<IdentitySessionBase> session = config->getSession();
    if (!session)
    {
        LANG_LOG(kConversionTag, lang::log::ERROR, "Identity parameter cannot be null");
        throw Exception("Identity parameter cannot be null");
    }
    try
    {
        util::RegistryAccessor registry;
        const util::JSON* adsRecord = registry.registry().tryGetObject("ads");
        if (adsRecord && adsRecord->hasKey("conversionTracked"))
        {
            conversionState = 2;
            return;
        }
    }
    catch (const std::exception& e)
    {
        // An unreadable registry counts as not tracked, and the request goes ahead.
        LANG_LOG(kConversionTag, lang::log::WARNING, "Failed to read registry: %s", e.what());
    }
    if (session->getAccountId().empty())
        return; // tried again at the next trigger
    // Set before sending, so that triggers arriving while the request is out do not send a second
    // one.
    conversionState = 1;
    ServiceRequest request("ads", "1.0", "track/download", false);
    StringPairs fields{{"did", Utils::getDeviceId()}};
    const ads::StringMap device = ads::Config::getDeviceParameters();
    if (!device.empty())
        fields.emplace_back("cs", ads::mapToJsonText(device));
    request.setBody(FormDataBody(fields));
    // Going back to 0 lets the next session start or ad request try again.
    auto failed = [this](const std::string& reason)
    {
        LANG_LOG(kConversionTag, lang::log::WARNING, "Failed: %s", reason.c_str());
        conversionState = 0;
    };
    sessionHttpPost(
        session, request,
        [this, failed](const net::HttpResponse&& response)
        {
            // A conversion the server did not take is not done.
            if (!ads::isSuccessStatus(response.statusCode))
            {
                failed("HTTP status " + std::to_string(response.statusCode));
                return;
            }
            try
            {
                util::RegistryAccessor registry;
                registry.registry()["ads"]["conversionTracked"] = true;
            }
            catch (const std::exception& e)
            {
                LANG_LOG(kConversionTag, lang::log::WARNING, "Failed to read registry: %s", e.what());
            }
            // Set even if the registry could not be written: this engine will not repeat the
            // request, but a later one finds no mark and sends it again.
            conversionState = 2;
        },
        [failed](const net::HttpError&& error) { failed(error.message); });
}

// ---- Fetching

void Ads::Impl::scheduleRefresh(const std::string& name)
{
    postEvent(
        [this, name]
        {
            std::lock_guard<std::recursive_mutex> lock(getMutex());
            ads::Ad* record = findPlacement(name);
            if (!record || !record->requester || record->requester->getState() == ads::AdRequester::Loading)
                return;
            // A view still loading its content is left to finish, just as a running fetch is.
            if (record->view && record->view->isLoading())
                return;
            // Both conditions for a new fetch are forced. If the ad is visible right now,
            // fetchIfDue declines, but the flags stay set and the fetch follows when the ad
            // closes.
            record->consumed = true;
            record->waitElapsed = true;
            fetchIfDue(name);
        });
}

void Ads::Impl::fetchIfDue(const std::string& name)
{
    ads::Ad* record = findPlacement(name);
    if (!record || !record->waitElapsed)
        return;
    // A record that has a view must have used up its ad, and the ad must be off the screen.
    // Without a view, the elapsed wait alone is enough.
    if (record->view && (record->view->isVisible() || !record->consumed))
        return;
    // Stopped so that a wait still running does not ask for yet another ad.
    record->nextAvailableTimer.stop();
    setState(name, *record, NotReady);
    requestAd(name);
}

std::vector<std::string> Ads::Impl::cachedAdIds(const std::string& name)
{
    std::vector<std::string> ids;
    // Only names with this prefix report cached ads; for other placements the list is empty.
    if (!startsWith(name, kRewardVideoPrefix))
        return ids;
    for (const auto& [adId, view] : cachedViews)
    {
        // A view on the screen is not offered for reuse.
        if (!view || view->isVisible())
            continue;
        const ads::AdDescription& ad = view->ad;
        const bool networkInterstitial = ads::valueOf(ad, "type") == "otherSDK" && ads::valueOf(ad, "adType") == "interstitial";
        const std::string contentType = ads::valueOf(ad, "contentType");
        if (networkInterstitial || contentType == "video" || contentType == "vast")
            ids.push_back(adId);
    }
    return ids;
}

void Ads::Impl::requestAd(const std::string& name)
{
    trackConversion();
    ads::Ad* record = findPlacement(name);
    if (!record || !record->requester)
        return;
    // One fetch runs at a time for the whole engine, not one per placement. The slot is freed in
    // onRequesterState when the fetch has loaded or failed.
    if (fetchInFlight)
    {
        // The size and flags are copied now, because callers such as consume reset usePassback
        // right after this call. The cached ad ids are gathered only when the fetch starts, so
        // they are current then.
        pendingFetches.push_back(
            {name, record->requester, record->width, record->height, record->usePassback, record->lastAdShown});
        return;
    }
    fetchInFlight = true;
    record->requester->fetch(record->width, record->height, record->usePassback, record->lastAdShown,
                             cachedAdIds(name));
}

ContentCache* Ads::Impl::ensureContentCache()
{
    if (!contentCache)
    {
        // Created when the first view is needed. The agent line is read only at this moment; if it
        // is empty, no header is set.
        contentCache = new ContentCache(this, ads::kAdsContentCacheFolder, kContentCacheLimit);
        const std::string agent = ads::AdRequester::getUserAgentHeader();
        if (!agent.empty())
            contentCache->setHeaders({agent});
    }
    return contentCache.get();
}

void Ads::Impl::parseTrackingLinks(ads::Ad& record)
{
    auto links = record.ad.find("trackingLinks");
    // Video ads take no third-party links from this field.
    if (ads::valueOf(record.ad, "contentType") == "video" || links == record.ad.end())
        return;
    try
    {
        const util::JSON value = util::JSON::parse(links->second);
        value.checkType(util::JSON::Type::Object);
        const std::pair<const char*, std::vector<std::string>*> lists[] = {{"impression", &record.impressionLinks},
                                                                           {"click", &record.clickLinks}};
        for (const auto& [key, out] : lists)
        {
            if (!value.hasKey(key))
                continue;
            const util::JSON& array = value.at(key);
            array.checkType(util::JSON::Type::Array);
            for (const util::JSON& url : array.getArray())
            {
                url.checkType(util::JSON::Type::String);
                // Links are appended one by one, so a wrong type later in the data keeps those
                // already read. The lists start empty because onRequesterState clears them for
                // each change.
                out->push_back(url.getString());
            }
        }
    }
    catch (const std::exception& e)
    {
        LANG_LOG(kFlowTag, lang::log::ERROR, "Error parsing tracking links: %s", e.what());
    }
}

void Ads::Impl::onRequesterState(const std::string& name, ads::AdRequester::State state,
                                 const ads::AdDescription& description)
{
    ads::Ad* found = findPlacement(name);
    if (!found)
        return;
    ads::Ad& record = *found;
    // This runs for every change of the requester, loading included, so the old ad is gone as soon
    // as a new fetch begins. The view itself lives on while cachedViews holds it.
    record.view.reset();
    record.ad = description;
    record.lastAdShown = false;
    record.unseenAds = 0;
    record.impressionLinks.clear();
    record.clickLinks.clear();
    if (state == ads::AdRequester::Loaded)
    {
        const bool cached = ads::valueOf(record.ad, "type") == "cached";
        const std::string adId = ads::valueOf(record.ad, "adId");
        std::shared_ptr<ads::View> view;
        bool reused = false;
        if (cached)
        {
            // For an ad of type "cached" the answer names an ad id, and the view already held
            // under that id is used instead of creating one.
            auto held = cachedViews.find(adId);
            if (held != cachedViews.end() && held->second)
            {
                view = held->second;
                reused = true;
                record.requester->setPassback(ads::valueOf(view->ad, "passback"));
                // The answer's own fields win and the held ad fills the gaps; the type is then
                // restored, since the answer says only "cached". An answer with priority 2 over a
                // held ad with priority 1 and a link ends with priority 2 and that link.
                for (const auto& [key, value] : view->ad)
                    record.ad.try_emplace(key, value);
                record.ad["type"] = ads::valueOf(view->ad, "type");
            }
        }
        const std::string sdk = networkName(record.ad);
        // The remaining count belongs to one network, so a change of network starts it afresh.
        if (sdk != record.sdkName)
        {
            record.configCounter = 0;
            record.configRemaining = 0;
        }
        record.sdkName = sdk;
        if (!cached)
            view = ads::ViewFactory::createView(this, name, this, record, config, ensureContentCache());
        record.view = view;
        if (view)
        {
            applyConfigCounter(record);
            // Cleared before load, whose callbacks may come within the call: placementsOf passes
            // over consumed records, so this placement would otherwise miss its Ready.
            record.consumed = false;
            record.waitElapsed = false;
            if (!reused)
            {
                view->ad = record.ad;
                // Stored before load, so that a failure reported during the call can remove the
                // view again.
                if (!adId.empty())
                    cachedViews[adId] = view;
                view->load(record.ad);
            }
            else if (view->isReady())
                placementReady(name, record);
        }
        else if (!cached)
        {
            record.configCounter = 0;
            record.configRemaining = 0;
            setState(name, record, NotReady);
        }
        else
            record.nextAvailableTimer.start(kMissingCachedViewWaitSeconds);
        // The view's load may have reported at once; the record is still the same one.
        parseTrackingLinks(record);
        // startSession measures the ad's age from this time.
        record.receivedAt = lang::uptimeMillis();
    }
    else if (state == ads::AdRequester::Failed)
    {
        // An explicit wait of 0 starts no timer; only a missing field falls back to
        // kFailedFetchWaitSeconds.
        const int32_t wait = record.ad.count("nextAvailableSeconds") != 0
                                 ? ads::readStrictInt(record.ad, "nextAvailableSeconds")
                                 : kFailedFetchWaitSeconds;
        if (wait > 0)
            record.nextAvailableTimer.start(wait);
        setState(name, record, NotReady);
    }
    // Loading must not free the slot, as the fetch is still running then.
    if (state == ads::AdRequester::Loaded || state == ads::AdRequester::Failed)
    {
        fetchInFlight = false;
        if (!pendingFetches.empty())
        {
            // Moved out of the queue first; the entry brings its own requester and settings, so
            // the record is not needed here.
            PendingFetch next = std::move(pendingFetches.front());
            pendingFetches.pop_front();
            fetchInFlight = true;
            next.requester->fetch(next.width, next.height, next.usePassback, next.lastAdShown,
                                  cachedAdIds(next.placement));
        }
    }
}

void Ads::Impl::onTrackingResult(const std::string& name, const std::string& path, bool success,
                                 const std::string& voucherId, int unseenAds)
{
    // Click results carry neither a reward nor a count; the outcomes of impressions and videos go
    // on.
    if (path == "track/link")
        return;
    ads::Ad* record = findPlacement(name);
    if (!record)
        return;
    // The first such outcome after a reward was earned confirms it or reports the failure. The
    // mark is cleared even without a handler, so a later outcome is not taken for the same reward.
    if (record->rewardPending)
    {
        if (rewardHandler)
        {
            const RewardHandler handler = rewardHandler;
            guarded("reward",
                    [&] { handler(name, success ? RewardConfirmed : RewardConfirmationFailed, voucherId); });
        }
        record->rewardPending = false;
    }
    // A negative count means that the answer gave none.
    if (unseenAds >= 0 && unseenAdsHandler)
    {
        record->unseenAds = unseenAds;
        const UnseenAdsHandler handler = unseenAdsHandler;
        guarded("unseen-ads", [&] { handler(name, unseenAds); });
    }
}

void Ads::Impl::placementReady(const std::string& name, ads::Ad& record)
{
    // Announced before anything is displayed, so the game hears Ready ahead of a Visible that a
    // display may cause.
    setState(name, record, Ready);
    if (record.showPending && record.requester && record.requester->getState() == ads::AdRequester::Loaded)
        display(name, record);
    record.unseenAds = ads::readStrictInt(record.ad, "unseenAds");
    if (record.unseenAds > 0 && unseenAdsHandler)
    {
        const UnseenAdsHandler handler = unseenAdsHandler;
        const int count = record.unseenAds;
        guarded("unseen-ads", [&] { handler(name, count); });
    }
}

void Ads::Impl::consume(const std::string& name, ads::Ad& record, bool passbackNow)
{
    // With passback the next fetch goes out at once. Otherwise the first use of the ad starts its
    // wait: with 30 seconds, fetchIfDue below normally declines and the timer asks half a minute
    // later.
    if (passbackNow)
    {
        record.usePassback = true;
        record.consumed = true;
        record.waitElapsed = true;
    }
    else if (!record.consumed)
    {
        record.consumed = true;
        const int32_t wait = ads::readStrictInt(record.ad, "nextAvailableSeconds");
        if (wait > 0)
            record.nextAvailableTimer.start(wait);
    }
    fetchIfDue(name);
    // The flag applies to this one request only, which has already used or copied it.
    record.usePassback = false;
}

// ---- View callbacks

std::vector<std::string> Ads::Impl::placementsOf(ads::View* view)
{
    std::vector<std::string> names;
    // Several placements can share one cached view. Those that have already used up their ad no
    // longer follow its changes.
    for (const auto& [name, record] : placements)
        if (record.view.get() == view && !record.consumed)
            names.push_back(name);
    return names;
}

void Ads::Impl::dropCachedView(ads::View* view)
{
    for (auto it = cachedViews.begin(); it != cachedViews.end(); ++it)
        if (it->second.get() == view)
        {
            cachedViews.erase(it);
            return;
        }
}

void Ads::Impl::onViewStateChanged(ads::View* view, State state, const std::string& placement)
{
    // A view may hold the last reference to itself only through the maps changed below.
    const std::shared_ptr<ads::View> keep = view ? view->shared_from_this() : nullptr;
    switch (state)
    {
    case Closed:
    {
        // Collected before consume marks the closed record as used and while the others still
        // point to this view.
        const std::vector<std::string> others = placementsOf(view);
        dropCachedView(view);
        // Kept for the whole engine, not per placement; scheduleDisplayTimer spaces rotating
        // banners from it.
        lastCloseAt = lang::uptimeMillis();
        ads::Ad& record = placements[placement];
        // The impression of a rewardable rich-media ad was held back until now. It is sent first,
        // then the reward is announced, and the tracking answer confirms it later.
        if (record.deferredImpression)
        {
            // Moved out and cleared before the call, so it cannot be sent twice.
            const std::function<void()> impression = std::move(record.deferredImpression);
            record.deferredImpression = nullptr;
            impression();
            if (rewardHandler)
            {
                const RewardHandler handler = rewardHandler;
                guarded("reward", [&] { handler(placement, Rewarded, std::string()); });
            }
            record.rewardPending = true;
        }
        // A rotating placement keeps its timer and its mark, because the same timer shows the ad
        // again after the interval.
        if (!record.rotating)
        {
            record.displayTimer.stop();
            record.showPending = false;
        }
        record.lastAdShown = true;
        bool passbackNow = false;
        if (record.configCounter > 0)
        {
            // With a counter of 2 the first close leaves 1 and the second leaves 0, which makes
            // the next request a passback one.
            record.configRemaining -= 1;
            passbackNow = record.configRemaining <= 0;
        }
        consume(placement, record, passbackNow);
        // Set after consume, which may have just set NotReady for a new fetch, so Closed is the
        // state that remains.
        setState(placement, record, Closed);
        for (const std::string& other : others)
        {
            if (other == placement)
                continue;
            // These placements shared the view that was just used up. They ask directly instead of
            // through fetchIfDue, which could decline because their own ads were never consumed.
            ads::Ad& shared = placements[other];
            setState(other, shared, NotReady);
            shared.lastAdShown = true;
            shared.waitElapsed = true;
            requestAd(other);
            shared.usePassback = false;
        }
        break;
    }
    case Visible:
        setState(placement, placements[placement], Visible);
        break;
    case Expanded:
    {
        ads::Ad& record = placements[placement];
        // The timer must not hide an ad that the player has expanded.
        record.displayTimer.stop();
        setState(placement, record, Expanded);
        break;
    }
    case Ready:
        for (const std::string& name : placementsOf(view))
            placementReady(name, placements[name]);
        break;
    case NotReady:
    {
        // The names are gathered first, since consume changes the flags that placementsOf checks.
        const std::vector<std::string> names = placementsOf(view);
        dropCachedView(view);
        for (const std::string& name : names)
        {
            ads::Ad& record = placements[name];
            if (!record.rotating)
            {
                record.displayTimer.stop();
                record.showPending = false;
            }
            record.lastAdShown = false;
            record.configCounter = 0;
            record.configRemaining = 0;
            // If the ad carried a passback, the next request goes out at once; otherwise the ad's
            // own wait applies.
            consume(name, record, record.ad.count("passback") != 0);
            setState(name, record, NotReady);
        }
        break;
    }
    }
}

void Ads::Impl::onViewSizeChanged(ads::View*, int width, int height, const std::string& placement)
{
    if (sizeHandler)
    {
        const SizeHandler handler = sizeHandler;
        guarded("size", [&] { handler(placement, width, height); });
    }
}

void Ads::Impl::onViewClicked(ads::View*, const std::string& linkId, const std::string& placement)
{
    ads::Ad& record = placements[placement];
    if (!record.requester)
        return;
    record.requester->trackClick(linkId.empty() ? ads::valueOf(record.ad, "linkId") : linkId);
    for (const std::string& url : record.clickLinks)
        trackingSender->track3rdParty(url);
}

void Ads::Impl::onViewLinkTracked(ads::View*, int percentComplete, const std::string& linkId,
                                  const std::string& placement)
{
    // Unlike a click, this sends no third-party click links.
    ads::Ad& record = placements[placement];
    if (record.requester)
        record.requester->trackClick(linkId.empty() ? ads::valueOf(record.ad, "linkId") : linkId, percentComplete);
}

void Ads::Impl::onViewImpression(ads::View*, const std::string& adId, const std::string& placement)
{
    ads::Ad& record = placements[placement];
    if (!record.requester)
        return;
    // The requester, id and count are captured by value, because the impression may run only at
    // the close, after the record has changed.
    lang::Ptr<ads::AdRequester> requester = record.requester;
    const std::string id = adId.empty() ? ads::valueOf(record.ad, "adId") : adId;
    const int unseen = record.unseenAds;
    std::function<void()> impression = [requester, id, unseen] { requester->trackImpression(id, unseen); };
    // Third-party links are requested right away, even when the placement's own impression is held
    // back.
    for (const std::string& url : record.impressionLinks)
        trackingSender->track3rdParty(url);
    const std::string contentType = ads::valueOf(record.ad, "contentType");
    if (ads::valueOf(record.ad, "rewardable") == "true" &&
        (contentType == "rich-media" || contentType == "inline-rich-media"))
        record.deferredImpression = std::move(impression);
    else
        impression();
}

void Ads::Impl::onViewVideoCompleted(ads::View*, int percentComplete, const std::string& adId,
                                     const std::string& placement)
{
    ads::Ad& record = placements[placement];
    if (!record.requester)
        return;
    // The video is tracked whether or not it is rewardable.
    record.requester->trackVideo(adId.empty() ? ads::valueOf(record.ad, "adId") : adId, percentComplete);
    if (ads::valueOf(record.ad, "rewardable") != "true")
        return;
    const std::string given = ads::valueOf(record.ad, "videoCompletePercentage");
    const int threshold = given.empty() ? kRewardThresholdPercent : ads::readStrictInt(given);
    // With a threshold of 80, watching 85 percent earns the reward and 79 does not; a negative
    // percentage counts as earned.
    const bool earned = percentComplete >= threshold || percentComplete < 0;
    record.rewardPending = earned;
    if (rewardHandler)
    {
        const RewardHandler handler = rewardHandler;
        guarded("reward", [&] { handler(placement, earned ? Rewarded : NotRewarded, std::string()); });
    }
}

void Ads::Impl::onViewTrackUrl(ads::View*, const std::string& url, const std::string&)
{
    trackingSender->track3rdParty(url);
}

void Ads::Impl::onViewOpenUrl(ads::View*, const std::string& url, bool embeddable, const std::string& placement)
{
    openLink(placement, url, embeddable);
}

// ---- Showing

bool Ads::Impl::arbitrate(const std::string& name)
{
    const int32_t mine = ads::readStrictInt(placements[name].ad, "priority");
    for (auto& [other, record] : placements)
    {
        // A placement that is visible, rotating or waiting to be shown is active. The first active
        // one in the table decides the outcome, and it can be the requested placement itself.
        const bool active = (record.view && record.view->isVisible()) || record.rotating || record.showPending;
        if (!active)
            continue;
        const int32_t theirs = ads::readStrictInt(record.ad, "priority");
        // A placement that is only waiting, without a view, gives way whatever its priority.
        if (!record.view)
        {
            hide(other);
            return true;
        }
        // Only a strictly higher priority displaces: 5 hides a 3, while 3 against 3 is refused.
        // The view must also agree to hide; if it returns false, the show is refused.
        if (mine > theirs)
        {
            const std::shared_ptr<ads::View> view = record.view;
            if (view->hide(other))
            {
                hide(other);
                return true;
            }
        }
        return false;
    }
    return true;
}

bool Ads::Impl::display(const std::string& name, ads::Ad& record)
{
    // Set up before showing, because a banner still inside its interval is left to the timer and
    // not shown now.
    const bool deferred = scheduleDisplayTimer(name, record);
    bool result = false;
    if (!deferred && (!record.showPending || record.rotating) && record.view)
    {
        const std::shared_ptr<ads::View> view = record.view;
        result = view->show(name);
    }
    // After this only a rotating placement still counts as waiting.
    record.showPending = record.rotating;
    // If nothing was shown there is nothing to hide later; a rotating placement keeps the timer
    // for its next turn.
    if (!record.rotating && !result)
        record.displayTimer.stop();
    return result;
}

bool Ads::Impl::scheduleDisplayTimer(const std::string& name, ads::Ad& record)
{
    // Videos end by themselves and get no display timer.
    if (ads::valueOf(record.ad, "contentType") == "video")
        return false;
    const int32_t display = ads::readStrictInt(record.ad, "adDisplaySeconds");
    if (record.ad.count("adDisplaySeconds") == 0 || display <= 0)
        return false;
    int32_t interval = 0;
    // Only banners rotate. Other ads keep an interval of 0, so they are never postponed and are
    // hidden once their display time is over.
    if (ads::valueOf(record.ad, "adType") == "banner")
    {
        interval = ads::readStrictInt(record.ad, "adDisplayIntervalSeconds");
        record.rotating = interval > 0;
    }
    record.displayTimer.setCallback([this, name, interval, display] { onDisplayTimer(name, interval, display); });
    int64_t remaining = 0;
    // With a 30-second interval and the last close 12 seconds ago, 18 seconds remain: the timer
    // runs for 18 and the display is postponed. After 45 seconds the result is negative, so the
    // timer runs for the display time and the ad may show now.
    if (interval > 0 && lastCloseAt != -1)
        remaining = interval - (lang::uptimeMillis() - lastCloseAt) / 1000;
    record.displayTimer.start(remaining > 0 ? int32_t(remaining) : display);
    return remaining > 0;
}

void Ads::Impl::onDisplayTimer(const std::string& name, int interval, int display)
{
    ads::Ad* record = findPlacement(name);
    if (!record || !record->view)
        return;
    const std::shared_ptr<ads::View> view = record->view;
    // Hides and shows in turn: with 20 seconds of display and an interval of 30, the ad is visible
    // for 20, hidden for 30, and so on. Without an interval, or when showing fails, the timer is
    // not started again.
    if (view->isVisible())
    {
        view->hide(name);
        if (interval >= 1)
            record->displayTimer.start(interval);
    }
    else if (view->show(name))
        record->displayTimer.start(display);
}

// ---- Links

void Ads::Impl::openLink(const std::string& placement, const std::string& url, bool embeddable)
{
    // An address without the command prefix opens as it is.
    if (!startsWith(url, kCommandPrefix))
    {
        openUrl(url, embeddable);
        return;
    }
    const std::string rest = url.substr(std::string(kCommandPrefix).size());
    const size_t separator = rest.find(';');
    // Only the first semicolon separates: "shop;a;b" gives the command "shop" and the target
    // "a;b". Without one, the whole rest is the command and the target is empty.
    const std::string command = rest.substr(0, separator);
    const std::string target = separator == std::string::npos ? std::string() : rest.substr(separator + 1);
    if (!command.empty())
    {
        // A copy, so that a handler may add further handlers while the list is walked.
        const std::vector<LinkHandler> handlers = linkHandlers;
        for (const LinkHandler& handler : handlers)
        {
            bool handled = false;
            // An empty handler, or one that throws, leaves handled false, and the next one is
            // asked.
            guarded("link", [&] { handled = handler && handler(placement, command); });
            if (handled)
            {
                // The first handler that accepts the command ends the search; the ad is hidden and
                // the target is not opened.
                hide(placement);
                return;
            }
        }
    }
    // The command itself never leaves the game; only a web address after it opens.
    if (isWebAddress(target))
        openUrl(target, embeddable);
}

void Ads::Impl::openUrl(const std::string& url, bool embeddable)
{
    if (url.empty())
        return;
    // Only web addresses open inside the game; other schemes go to the launcher even when marked
    // embeddable.
    if (embeddable && isWebAddress(url))
    {
        // An open browser is reused for the next address. Its callback clears the pointer, so a
        // later link creates a new one.
        if (!browser)
            browser = new ads::EmbeddedBrowser([this] { browser = nullptr; });
        browser->load(url);
        browser->present();
        return;
    }
    launcher->openUrl(url);
}

} // namespace hxn
