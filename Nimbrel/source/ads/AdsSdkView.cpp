/*
 * Presents ads through an AdsSdk bridge and translates the bridge's callbacks into ViewListener
 * events. A load turns the ad description into an SDK name and configuration, the bridge answers
 * through onAdReady, and only a positive answer lets show present the ad. The placement given to
 * show or hide labels later events, and most events are dropped while it is empty. Bridge calls
 * can lead back into this object before they return, so flags are set before such calls and local
 * references keep the bridge, and in places the view, alive.
 */
#include "Nimbrel/source/ads/AdsSdkView.h"

#include "Nimbrel/source/ads/ViewFactory.h"
#include "Nimbrel/source/core/ContentCache.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/util/Json.h"

#include <exception>
#include <mutex>
#include <stdexcept>

namespace hxn::ads
{

namespace
{

constexpr const char* kSdkViewTag = "Ads/AdsSdkView";

// Returns a pointer into the map, so a missing key (null) differs from an empty value. It is valid
// only while the description is unchanged.
const std::string* descriptionValue(const AdDescription& ad, const char* key)
{
    auto found = ad.find(key);
    return found == ad.end() ? nullptr : &found->second;
}

// A member that must be text when present; absent gives the empty text.
std::string textMember(const util::JSON& object, const char* key)
{
    const util::JSON* member = object.tryGet(key);
    return member ? member->getString() : std::string();
}

} // namespace

AdsSdkView::AdsSdkView(ViewListener* listener, ContentCache* cache) : View(listener), contentCache(cache)
{
    // The timer runs only between a load and the next readiness report or unload, so sdk is present.
    pokeTimer.setCallback(
        [this]
        {
            // The local reference keeps the bridge alive if poke leads to an unload that clears
            // sdk.
            if (lang::Ptr<AdsSdk> held = sdk)
                held->poke();
        });
}

AdsSdkView::~AdsSdkView()
{
    // In a destructor this call resolves to this class's own unload, which stops the timer and
    // drops the download subscription; both have callbacks that capture this.
    unload();
}

bool AdsSdkView::isSupported(const AdDescription& ad)
{
    return ViewFactory::isAdsSdkSupported(ad);
}

std::shared_ptr<View> AdsSdkView::build(const ViewArguments& arguments)
{
    return std::make_shared<AdsSdkView>(arguments.listener, arguments.cache);
}

void AdsSdkView::registerWithViewFactory()
{
    static std::once_flag once;
    // Repeated or concurrent calls register the builder once.
    std::call_once(once, [] { ViewFactory::registerBuilder(ViewKind::AdsSdk, &AdsSdkView::build); });
}

void AdsSdkView::load(const AdDescription& description)
{
    const std::string* rewardableText = descriptionValue(description, "rewardable");
    // Only the exact text "true" counts; "True" or "1" leaves the ad unrewarded.
    rewardable = rewardableText && *rewardableText == "true";
    const std::string* type = descriptionValue(description, "adType");
    if (!type)
        return;
    // The reward flag changes the type of interstitials only: "interstitial" with "true" becomes
    // RewardVideo, while "banner" with "true" stays Banner but still gets the rewardable key in
    // its configuration.
    if (*type == "interstitial")
        adType = rewardable ? AdsSdk::RewardVideo : AdsSdk::Interstitial;
    else if (*type == "banner")
        adType = AdsSdk::Banner;
    else
        return;
    if (!sdk)
    {
        sdk = new AdsSdk(AdsSdk::AdType(adType));
        sdk->setListener(this);
    }
    const std::string* ui = descriptionValue(description, "uiProperties");
    const std::string uiProperties = ui ? *ui : std::string();
    const std::string* configText = descriptionValue(description, "sdkConfig");
    if (!configText)
        return;
    try
    {
        // The size is checked before parsing, so oversized text never reaches the parser; text of
        // exactly the limit is accepted.
        if (configText->size() > kSdkConfigLimit)
            throw std::length_error("sdkConfig above " + std::to_string(kSdkConfigLimit) + " bytes");
        const util::JSON parsed = util::JSON::parse(*configText);
        const util::JSON::array_type& entries = parsed.getArray();
        ready = false;
        if (entries.empty())
        {
            // An empty list is a valid answer meaning no ad: it is reported at once, and neither
            // the timer nor the bridge is started.
            reportState(Ads::NotReady);
            return;
        }
        const util::JSON& entry = entries.front();
        entry.checkType(util::JSON::Type::Object);
        // Cleared first because "config" may be absent; otherwise sdkConfig would keep the text of
        // an earlier load.
        sdkName.clear();
        sdkConfig.clear();
        adId.clear();
        linkId.clear();
        sdkName = textMember(entry, "sdk");
        if (const util::JSON* config = entry.tryGet("config"))
        {
            // The parsed document is const, so the extra keys go into a copy. For a rewarded ad,
            // {"a":1} becomes {"a":1,"rewardable":true}.
            util::JSON copy = *config;
            if (rewardable)
                copy["rewardable"] = util::JSON(true);
            if (!uiProperties.empty())
                copy["uiProperties"] = util::JSON(uiProperties);
            sdkConfig = copy.toString(false);
        }
        adId = textMember(entry, "adId");
        linkId = textMember(entry, "linkId");
    }
    catch (const std::exception& e)
    {
        LANG_LOG(kSdkViewTag, lang::log::ERROR, "Error parsing sdkConfig: %s", e.what());
    }
    // Both must be set before the bridge loads. If it reports inside load, onAdReady clears
    // loading and stops the timer, and doing this afterwards would undo that.
    loading = true;
    pokeTimer.start(kPokeSeconds);
    // The listener may drop this view while the bridge reports inside load.
    const lang::Ptr<AdsSdk> held = sdk;
    held->load(sdkName, sdkConfig);
}

bool AdsSdkView::show(const std::string& placementName)
{
    // Stored before present, so that a report made inside that call already carries this
    // placement.
    placement = placementName;
    if (!sdk || !ready || presented)
        return false;
    if (!cachingUrl.empty() && contentCache && contentCache->getPath(cachingUrl).empty())
    {
        // The cached file is gone: fetch it again and tell the adapter when it is back.
        ready = false;
        loading = true;
        // The members are passed as copies because onCachingRequest overwrites them. With loading
        // set, onCachingFinished accepts the result; with ready cleared, show refuses until
        // onAdReady reports true again.
        onCachingRequest(sdk.get(), std::string(cachingUrl), std::string(cachingExtension));
        return false;
    }
    // Set before present because onAdHidden may run inside it and reset the flag; a later
    // assignment would leave the view marked as presented.
    presented = true;
    closed = false;
    const lang::Ptr<AdsSdk> held = sdk;
    held->present();
    return true;
}

// Works for banners only, and returns true for a banner even when nothing is presented.
bool AdsSdkView::hide(const std::string& placementName)
{
    placement = placementName;
    if (!sdk || adType != AdsSdk::Banner)
        return false;
    if (presented)
    {
        // The adapter may report the close inside dismiss, and the listener may then let this view go.
        const std::shared_ptr<View> keep = weak_from_this().lock();
        const lang::Ptr<AdsSdk> held = sdk;
        held->dismiss();
        presented = false;
    }
    return true;
}

// The URL is released in the cache before it is cleared, since it is the key for that release.
// This is also the only way out of the closed state after an ad was shown.
void AdsSdkView::unload()
{
    pokeTimer.stop();
    ready = false;
    closed = false;
    sdk = nullptr;
    cachingLink = nullptr;
    if (!cachingUrl.empty())
    {
        if (contentCache)
            contentCache->release(cachingUrl);
        cachingUrl.clear();
    }
    cachingExtension.clear();
}

// Closed goes out with the placement it concerns, which is cleared afterwards. Other states clear
// it first, so the listener gets an empty name and must go by the view.
void AdsSdkView::reportState(Ads::State state)
{
    if (state == Ads::Closed)
    {
        listener->onViewStateChanged(this, state, placement);
        placement.clear();
        return;
    }
    placement.clear();
    listener->onViewStateChanged(this, state, placement);
}

void AdsSdkView::onAdReady(AdsSdk*, bool isReady)
{
    pokeTimer.stop();
    // A shown ad ignores readiness reports, and so does a closed one until unload; otherwise an
    // early report for the next ad would overwrite Visible or Closed.
    if (showing || closed)
        return;
    ready = isReady;
    loading = false;
    presented = false;
    reportState(isReady ? Ads::Ready : Ads::NotReady);
}

void AdsSdkView::onAdShown(AdsSdk*)
{
    showing = true;
    // Rewarded ads send no impression here; they report their completion from onAdHidden instead.
    if (!rewardable && !placement.empty())
        listener->onViewImpression(this, adId, placement);
    listener->onViewStateChanged(this, Ads::Visible, placement);
}

void AdsSdkView::onAdHidden(AdsSdk*, bool completed)
{
    // Completion goes out before reportState, which clears the placement. A rewarded video watched
    // to the end gives 100 percent and then Closed; one hidden without having been shown gives
    // NotReady alone.
    if (rewardable && showing && !placement.empty())
        listener->onViewVideoCompleted(this, completed ? 100 : 0, adId, placement);
    // The old value is kept because showing is reset before the report, so a listener that calls
    // back in finds the flags already settled.
    const bool wasShowing = showing;
    ready = false;
    presented = false;
    closed = showing;
    showing = false;
    reportState(wasShowing ? Ads::Closed : Ads::NotReady);
}

void AdsSdkView::onClick(AdsSdk*)
{
    if (!placement.empty())
        listener->onViewClicked(this, linkId, placement);
}

void AdsSdkView::onAdSizeChanged(AdsSdk*, int width, int height)
{
    if (!placement.empty())
        listener->onViewSizeChanged(this, width, height, placement);
}

void AdsSdkView::onUrlOpenRequest(AdsSdk*, const std::string& url)
{
    if (!placement.empty())
        listener->onViewOpenUrl(this, url, false, placement);
}

void AdsSdkView::onCachingRequest(AdsSdk*, const std::string& url, const std::string& extension)
{
    if (!contentCache)
        return;
    // The subscription and the URL are in place before the request, so a download that finishes
    // inside request is still recognised.
    cachingLink = lang::event::EventProcessor::getDefault().listen(
        contentCache->downloadFinished,
        std::function<void(std::string, bool)>([this](std::string done, bool success)
                                               { onCachingFinished(done, success); }));
    cachingUrl = url;
    cachingExtension = extension;
    contentCache->request(url, extension);
}

void AdsSdkView::onCachingFinished(const std::string& url, bool success)
{
    // The signal carries a URL because it can concern other downloads of the cache. Clearing
    // loading below also makes a second finish for the same URL a no-op.
    if (!sdk || !loading || url != cachingUrl)
        return;
    // Handing over the result may make the bridge report and the listener drop this view; the
    // reference holds it until the method returns.
    const std::shared_ptr<View> keep = weak_from_this().lock();
    loading = false;
    const std::string path = success ? contentCache->getPath(url) : std::string();
    const lang::Ptr<AdsSdk> held = sdk;
    held->setCachingResult(path, success);
}

} // namespace hxn::ads
