/*
 * Forwards the public ads interface to the engine object that each instance owns, and holds the
 * engine's own operations for registering, showing, hiding and drawing placements. Registering a
 * name creates its record and requester, connects the requester's events and the wait timer to the
 * engine, and then asks for the first ad. Later operations find the record by name, so a placement
 * must be registered before they have an effect. Placements drawn by the game pass one extra
 * check, that the record has a renderer, before their clicks, events and refreshes are handled.
 */
#include "Nimbrel/source/ads/Ads.h"

#include "Nimbrel/source/ads/AdsImpl.h"
#include "Nimbrel/source/ads/AdsSdkView.h"
#include "Nimbrel/source/ads/VideoView.h"
#include "Nimbrel/source/ads/RichMediaView.h"
#include "Vortel/modules/lang/EventProcessor.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/pf/Launcher.h"

#include <cmath>

namespace hxn
{

namespace
{

constexpr const char* kManagerTag = "Ads/Manager";

} // namespace

// ---- Ads: every operation forwards to the engine

Ads::Ads(std::shared_ptr<IdentitySessionBase> session) : m_impl(new Impl(std::move(session))) {}

Ads::~Ads()
{
    delete m_impl;
}

void Ads::callSizeHandler(void*, const std::string&, int, int) {}
bool Ads::callLinkHandler(void*, const std::string&, const std::string&)
{
    return false;
}
bool Ads::callRenderer(void*, const std::string&, const std::string&, const std::vector<uint8_t>&)
{
    return false;
}
void Ads::callStateHandler(void*, const std::string&, State) {}
void Ads::callUnseenAdsHandler(void*, const std::string&, int) {}
void Ads::callRewardHandler(void*, const std::string&, RewardResult, const std::string&) {}

void Ads::startSession()
{
    m_impl->startSession();
}

void Ads::addPlacement(const std::string& placement)
{
    m_impl->registerPlacement(placement, nullptr, nullptr);
}

void Ads::addPlacementWithRenderer(const std::string& placement, Renderer renderer)
{
    m_impl->registerPlacement(placement, &renderer, nullptr);
}

// Goes through registration, so the rectangle counts only for a new name; a name already
// registered keeps the record it has.
void Ads::setPlacementRect(const std::string& placement, int x, int y, int width, int height)
{
    const int rect[4] = {x, y, width, height};
    m_impl->registerPlacement(placement, nullptr, rect);
}

void Ads::setPlacementRectNormalized(const std::string& placement, float x, float y, float width, float height)
{
    // Fractions of the screen become whole pixels with halves rounded up: x = 0.25 on a screen 750
    // wide is 187.5 and gives 188.
    const double w = m_impl->config->getScreenWidth();
    const double h = m_impl->config->getScreenHeight();
    setPlacementRect(placement, int(std::floor(w * x + 0.5)), int(std::floor(h * y + 0.5)),
                     int(std::floor(w * width + 0.5)), int(std::floor(h * height + 0.5)));
}

bool Ads::show(const std::string& placement)
{
    return m_impl->show(placement);
}

void Ads::hide(const std::string& placement)
{
    m_impl->hide(placement);
}

Ads::State Ads::getState(const std::string& placement)
{
    return m_impl->getState(placement);
}

void Ads::setHandler(StateHandler handler)
{
    m_impl->stateHandler = std::move(handler);
}

void Ads::setSizeHandler(SizeHandler handler)
{
    m_impl->sizeHandler = std::move(handler);
}

void Ads::setRewardHandler(RewardHandler handler)
{
    m_impl->rewardHandler = std::move(handler);
}

void Ads::setUnseenAdsHandler(UnseenAdsHandler handler)
{
    m_impl->unseenAdsHandler = std::move(handler);
}

void Ads::addLinkHandler(LinkHandler handler)
{
    // Handlers accumulate instead of replacing each other; openLink asks them in the order they
    // were added.
    m_impl->linkHandlers.push_back(std::move(handler));
}

void Ads::setCustomParameters(const StringMap& parameters)
{
    m_impl->config->setCustomParameters(parameters);
}

void Ads::setTargetingParameters(const std::string& placement, const StringMap& parameters)
{
    if (!placement.empty())
        m_impl->config->setTargetingParameters(placement, parameters);
}

void Ads::setPlacementParameters(const std::string& placement, const StringMap& parameters)
{
    // Parameters for a name that is not registered are dropped without a log line.
    if (ads::Ad* record = m_impl->findPlacement(placement); record && record->requester)
        record->requester->setPlacementParameters(parameters);
}

void Ads::handleClick(const std::string& placement)
{
    m_impl->handleClick(placement);
}

void Ads::trackEvent(const std::string& placement, int event, const std::string& id)
{
    m_impl->trackEvent(placement, event, id);
}

void Ads::refresh(const std::string& placement)
{
    m_impl->refresh(placement);
}

void Ads::refreshPlacement(const std::string& placement)
{
    m_impl->scheduleRefresh(placement);
}

ads::Internal::~Internal() = default;

// ---- The engine's construction and its placements' public operations

Ads::Impl::Impl(std::shared_ptr<IdentitySessionBase> session)
    : AsyncServiceBase(false), config(std::make_shared<ads::Config>(std::move(session))),
      trackingSender(std::make_unique<ads::DefaultTrackingEventSender>()), launcher(new pf::Launcher)
{
    // The view kinds that come with this library serve every ads service.
    ads::AdsSdkView::registerWithViewFactory();
    ads::VideoView::registerWithFactory();
    ads::RichMediaView::registerWithViewFactory();
    // Raises when the configuration holds no session, and the exception then leaves this
    // constructor.
    trackConversion();
}

Ads::Impl::~Impl()
{
    // Comes first because the tasks posted by scheduleRefresh capture this engine and look into
    // the placements, which are emptied below.
    stopThread();
    pendingFetches.clear();
    trackingSender.reset();
    backgroundLink = nullptr;
    foregroundLink = nullptr;
    browser = nullptr;
    stateHandler = nullptr;
    sizeHandler = nullptr;
    linkHandlers.clear();
    rewardHandler = nullptr;
    unseenAdsHandler = nullptr;
    // A view can be held both here and by a placement's record, so both tables are emptied before
    // the content cache that the views were created with is released.
    cachedViews.clear();
    placements.clear();
    contentCache = nullptr;
}

ads::Ad* Ads::Impl::findPlacement(const std::string& name)
{
    // Gives a pointer into the table, or null for an unknown name; unlike placements[name], it
    // never adds a record.
    auto found = placements.find(name);
    return found == placements.end() ? nullptr : &found->second;
}

void Ads::Impl::registerPlacement(const std::string& name, const Renderer* renderer, const int* rect)
{
    // The first registration wins: an empty or repeated name changes nothing, whatever renderer or
    // rectangle comes with it.
    if (name.empty() || placements.count(name) != 0)
        return;
    ads::Ad& record = placements[name];
    if (rect)
    {
        record.x = rect[0];
        record.y = rect[1];
        record.width = rect[2];
        record.height = rect[3];
    }
    if (renderer)
        record.renderer = *renderer;
    record.requester = new ads::AdRequester(name, config, this);
    lang::event::EventProcessor& processor = lang::event::EventProcessor::getDefault();
    record.stateChangedLink = processor.listen(
        record.requester->stateChangedEvent,
        std::function<void(std::string, ads::AdRequester::State, ads::AdDescription)>(
            [this](std::string placement, ads::AdRequester::State state, ads::AdDescription ad)
            { onRequesterState(placement, state, ad); }));
    record.trackingResultLink = processor.listen(
        record.requester->trackingResultEvent,
        std::function<void(std::string, std::string, bool, std::string, int)>(
            [this](std::string placement, std::string path, bool success, std::string voucher, int unseen)
            { onTrackingResult(placement, path, success, voucher, unseen); }));
    record.nextAvailableTimer.setCallback(
        [this, name]
        {
            // The timer keeps the name and looks the record up when it fires. The elapsed wait is
            // only one condition: fetchIfDue still holds back while the current ad is visible or
            // not yet consumed.
            if (ads::Ad* r = findPlacement(name))
            {
                r->waitElapsed = true;
                fetchIfDue(name);
            }
        });
    // Requested last, when the listeners and the timer callback are in place to receive the
    // answer. If another placement's fetch is running, this one is queued.
    requestAd(name);
}

bool Ads::Impl::show(const std::string& name)
{
    ads::Ad* record = findPlacement(name);
    if (!record)
    {
        LANG_LOG(kManagerTag, lang::log::ERROR, "show() called for an unknown placement, '%s'", name.c_str());
        return false;
    }
    // May hide another placement to make room. It reads placements[name], which would add a record
    // for an unknown name, hence the check above.
    if (!arbitrate(name))
        return false;
    // Looked up again because hiding another view can run engine callbacks that change the
    // records.
    record = findPlacement(name);
    if (record->view)
        return display(name, *record);
    // Without a view there is nothing to show yet; the mark makes this placement count as active
    // in arbitrate until it is cleared.
    record->showPending = true;
    return false;
}

void Ads::Impl::hide(const std::string& name)
{
    ads::Ad* record = findPlacement(name);
    if (!record)
        return;
    if (record->view)
    {
        // The local reference keeps the view alive if its own callbacks drop the record's and the
        // cache's references during the call.
        const std::shared_ptr<ads::View> view = record->view;
        view->hide(name);
    }
    // The Closed callback leaves the timer and showPending alone while a placement rotates, so
    // they are cleared here to end the rotation.
    record->displayTimer.stop();
    record->rotating = false;
    record->showPending = false;
}

Ads::State Ads::Impl::getState(const std::string& name)
{
    ads::Ad* record = findPlacement(name);
    if (!record)
    {
        LANG_LOG(kManagerTag, lang::log::ERROR, "getState() called for an unknown placement");
        return NotReady;
    }
    return record->state;
}

namespace
{

// The record of a placement drawn by the game, or null after the operation's log line.
ads::Ad* renderedPlacement(Ads::Impl& impl, const std::string& name, const char* operation)
{
    ads::Ad* record = impl.findPlacement(name);
    if (!record)
    {
        LANG_LOG(kManagerTag, lang::log::ERROR, "%s() called for an unknown placement", operation);
        return nullptr;
    }
    if (!record->renderer)
    {
        LANG_LOG(kManagerTag, lang::log::ERROR, "%s() called for a placement w/o a renderer", operation);
        return nullptr;
    }
    return record;
}

} // namespace

void Ads::Impl::handleClick(const std::string& name)
{
    ads::Ad* record = renderedPlacement(*this, name, "handleClick");
    if (!record)
        return;
    const std::string link = ads::valueOf(record->ad, "link");
    // An ad without a link neither opens anything nor counts as a click.
    if (link.empty())
        return;
    openLink(name, link, ads::valueOf(record->ad, "linkEmbeddable") == "true");
    trackEvent(name, 1, std::string());
}

void Ads::Impl::trackEvent(const std::string& name, int event, const std::string& id)
{
    ads::Ad* record = renderedPlacement(*this, name, "trackEvent");
    if (!record)
        return;
    // Event 0 is an impression and 1 a click; other numbers do nothing. An empty id stands for the
    // ad's own id.
    if (event == 0)
    {
        record->requester->trackImpression(id.empty() ? ads::valueOf(record->ad, "adId") : id, record->unseenAds);
        for (const std::string& url : record->impressionLinks)
            trackingSender->track3rdParty(url);
        // Only the first impression of an ad starts the wait for the next one; repeats are still
        // tracked. With "nextAvailableSeconds" of 30, the timer asks for a new ad 30 seconds after
        // that first impression; zero or less starts no timer.
        if (!record->consumed)
        {
            record->consumed = true;
            const int32_t wait = ads::readStrictInt(record->ad, "nextAvailableSeconds");
            if (wait > 0)
                record->nextAvailableTimer.start(wait);
        }
    }
    else if (event == 1)
    {
        record->requester->trackClick(id.empty() ? ads::valueOf(record->ad, "linkId") : id);
        for (const std::string& url : record->clickLinks)
            trackingSender->track3rdParty(url);
    }
}

void Ads::Impl::refresh(const std::string& name)
{
    if (renderedPlacement(*this, name, "refresh"))
        scheduleRefresh(name);
}

} // namespace hxn
