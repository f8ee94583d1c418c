/*
 * Turns an ad record into a view by testing its description against the kinds in a fixed order and
 * building the first match. A renderer view is constructed directly; the other kinds come from
 * builders in one map that registration and creation share behind one mutex. For rich media the
 * frame and scale are worked out first and reach the builder in its arguments.
 */
#include "Nimbrel/source/ads/ViewFactory.h"

#include "Nimbrel/source/ads/AdRecord.h"
#include "Nimbrel/source/ads/AdsDevice.h"
#include "Nimbrel/source/ads/Config.h"
#include "Nimbrel/source/ads/RendererView.h"
#include "Vortel/modules/lang/Log.h"

#include <cmath>
#include <map>
#include <mutex>

namespace hxn::ads
{

namespace
{

// The match is exact and case-sensitive, and a missing key counts as no match.
bool valueIs(const AdDescription& ad, const char* key, std::initializer_list<const char*> values)
{
    auto found = ad.find(key);
    if (found == ad.end())
        return false;
    for (const char* v : values)
        if (found->second == v)
            return true;
    return false;
}

// Function-local, like the map below, so each is constructed at first use even if a registration
// runs during static initialization.
std::mutex& buildersLock()
{
    static std::mutex lock;
    return lock;
}

std::map<ViewKind, ViewFactory::Builder>& builders()
{
    static std::map<ViewKind, ViewFactory::Builder> registered;
    return registered;
}

std::shared_ptr<View> buildRegistered(ViewKind kind, const ViewArguments& arguments)
{
    ViewFactory::Builder builder;
    {
        // The builder is copied under the lock and called after its release: the mutex is not
        // recursive, so a builder that registered another would otherwise deadlock.
        std::lock_guard<std::mutex> lock(buildersLock());
        auto found = builders().find(kind);
        if (found != builders().end())
            builder = found->second;
    }
    return builder ? builder(arguments) : nullptr;
}

// Rounds halves up: a factor of 1.5 and a size of 321 give 481.5, so 482.
int roundedScale(float factor, int32_t size)
{
    return int(std::floor(factor * float(size) + 0.5f));
}

} // namespace

bool ViewFactory::isRendererSupported(const AdDescription& ad)
{
    return valueIs(ad, "type", {"ad"}) && valueIs(ad, "adType", {"banner"}) &&
           valueIs(ad, "contentType", {"image", "rich-media"});
}

bool ViewFactory::isRichMediaSupported(const AdDescription& ad)
{
    return valueIs(ad, "type", {"ad"}) && valueIs(ad, "adType", {"banner", "expandable", "interstitial"}) &&
           valueIs(ad, "contentType", {"rich-media", "image", "inline-rich-media"});
}

bool ViewFactory::isVideoSupported(const AdDescription& ad)
{
    return valueIs(ad, "type", {"ad"}) && valueIs(ad, "adType", {"interstitial"}) &&
           valueIs(ad, "contentType", {"video", "vast"});
}

bool ViewFactory::isAdsSdkSupported(const AdDescription& ad)
{
    // The configuration only has to be present here; its text is not examined.
    return valueIs(ad, "type", {"otherSDK"}) && valueIs(ad, "adType", {"interstitial", "banner"}) &&
           ad.count("sdkConfig") != 0;
}

void ViewFactory::registerBuilder(ViewKind kind, Builder builder)
{
    std::lock_guard<std::mutex> lock(buildersLock());
    if (builder)
        builders()[kind] = std::move(builder);
    else
        builders().erase(kind);
}

void ViewFactory::registerDefaultBuilder(ViewKind kind, Builder builder)
{
    std::lock_guard<std::mutex> lock(buildersLock());
    if (builder && builders().count(kind) == 0)
        builders()[kind] = std::move(builder);
}

std::shared_ptr<View> ViewFactory::createView(core::AsyncServiceBase* service, const std::string& placement,
                                              ViewListener* listener, const Ad& record,
                                              std::shared_ptr<Config> config, ContentCache* cache)
{
    const AdDescription& ad = record.ad;
    ViewArguments arguments{service, placement, listener, &record, config, cache};
    std::shared_ptr<View> view;
    // An image banner passes both this test and the rich-media one, so the renderer must be tried
    // first; without a renderer in the record the same ad becomes rich media.
    if (record.renderer && isRendererSupported(ad))
        view = std::make_shared<RendererView>(service, listener, record.renderer, placement);
    else if (isRichMediaSupported(ad))
    {
        int x = record.x, y = record.y, width = record.width, height = record.height;
        float scale = 1.0f;
        const int32_t aw = readStrictInt(ad, "width");
        const int32_t ah = readStrictInt(ad, "height");
        // One zero side is enough to discard the given size and use the ad's own times the
        // density. With density 2, an ad of 320 by 50 becomes 640 by 100, and a point of (512, 60)
        // moves to (192, 10).
        if (width == 0 || height == 0)
        {
            const float density = getDensityScale();
            width = roundedScale(density, aw);
            height = roundedScale(density, ah);
            if (x != 0 || y != 0)
            {
                // The rectangle's point is the ad's centre.
                x -= width / 2;
                y -= height / 2;
            }
            else
            {
                // With no point given, the right edge lands on the screen width: 1024 less 640
                // puts x at 384.
                x = (config ? config->getScreenWidth() : 0) - width;
                y = 0;
            }
        }
        else if (aw > 0 && ah > 0)
            scale = std::min(float(height) / float(ah), float(width) / float(aw));
        const bool interstitial = valueIs(ad, "adType", {"interstitial"});
        arguments.newsFeed = placement.find("NewsFeed") != std::string::npos;
        arguments.x = x;
        arguments.y = y;
        arguments.width = width;
        arguments.height = height;
        arguments.scale = scale;
        // An interstitial goes on even with an empty frame.
        if (interstitial || (width != 0 && height != 0))
            view = buildRegistered(ViewKind::RichMedia, arguments);
    }
    else if (isVideoSupported(ad))
        view = buildRegistered(ViewKind::Video, arguments);
    else if (isAdsSdkSupported(ad))
        view = buildRegistered(ViewKind::AdsSdk, arguments);
    if (!view)
        LANG_LOG("Ads/ViewFactory", lang::log::ERROR, "Failed to create view for %s", placement.c_str());
    return view;
}

} // namespace hxn::ads
