/*
 * Answers the game's ad requests through the network library and passes the library's callbacks on
 * to one state handler and one result handler. A placement with a rectangle is a banner: show
 * marks it as shown, and the view component reads shownBanners at each repaint. A placement
 * without one is played by the library and counts as playing from its start callback to its finish
 * callback. Pictures that arrive go to the placement's renderer, to the banner, or to the video
 * playing now. The library is asked for ads only once startSession has run.
 */
#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "game/services/Ads.h"
#include "game/services/LocalAdsBannerView.h"
#include "platform/ads/TorvoAds.h"

namespace game
{
namespace
{
namespace network = ::ads::torvoads;

void LogAds(const std::string& line)
{
    TorvoEngine::Debug::Log(rt::StringNew(("Ads: " + line).c_str()));
}

std::string RectText(const std::vector<float>& rect)
{
    // Reads four entries unchecked, so the vector must be filled: setPlacementRectNormalized
    // stores exactly four, and show tests for an empty one before it calls this.
    char text[96];
    std::snprintf(text, sizeof text, "%.4f %.4f %.4f %.4f", rect[0], rect[1], rect[2], rect[3]);
    return text;
}
} // namespace

// What the network library tells, forwarded to the service on the main thread (the library calls its
// listener from the thread of the call that caused it, the main thread here).
class LocalAds::Listener : public network::Listener
{
public:
    explicit Listener(LocalAds& ads) : m_ads(ads) {}
    void TorvoAdsReady(const std::string& placement) override { m_ads.onReady(placement); }
    void TorvoAdsDidError(int error, const std::string& message) override { m_ads.onError(error, message); }
    void TorvoAdsDidStart(const std::string& placement) override { m_ads.onStart(placement); }
    void TorvoAdsDidFinish(const std::string& placement, int finishState) override
    {
        m_ads.onFinish(placement, finishState);
    }
    void TorvoAdsCreative(const std::string& placement, const std::string& contentType,
                          const std::vector<uint8_t>& content) override
    {
        m_ads.onCreative(placement, contentType, content);
    }

private:
    // The service owns its listener, so this reference stays good for the listener's whole life.
    LocalAds& m_ads;
};

LocalAds::LocalAds() : m_listener(std::make_unique<Listener>(*this)) {}

LocalAds::~LocalAds()
{
    // The library holds the bare pointer, so it must let go before the member is destroyed, which
    // happens after this body.
    network::TorvoAds::RemoveListener(m_listener.get());
}

void LocalAds::startSession()
{
    // A second start (after a session restart) joins the library again; registrations stay.
    network::TorvoAds::Initialize(kGameId, m_listener.get());
    // Opens the readiness queries, full-screen shows and banner requests, which are all held back
    // until now.
    m_started = true;
    // Kept, not logged: the session starts inside the services' start-up, whose own lines runs check.
    m_calls.push_back(Call{"session", std::string(), 0, std::string()});
}

void LocalAds::addPlacement(const std::string& placement)
{
    // The first registration wins: a repeated one leaves the existing renderer and rectangle
    // untouched.
    if (placement.empty() || m_placements.count(placement) != 0)
        return;
    m_placements.emplace(placement, Placement{});
}

void LocalAds::addPlacementWithRenderer(const std::string& placement, Renderer renderer)
{
    if (placement.empty() || m_placements.count(placement) != 0)
        return;
    Placement entry;
    entry.renderer = std::move(renderer);
    m_placements.emplace(placement, std::move(entry));
}

void LocalAds::setPlacementRectNormalized(const std::string& placement, float x, float y, float width,
                                          float height)
{
    if (placement.empty())
        return;
    // Creates the entry if there is none. A renderer must therefore be registered before the
    // rectangle is set, since addPlacementWithRenderer ignores a placement that already has an
    // entry.
    m_placements[placement].rect = {x, y, width, height};
}

bool LocalAds::isRegistered(const std::string& placement) const
{
    return m_placements.count(placement) != 0;
}

std::vector<float> LocalAds::rectOf(const std::string& placement) const
{
    auto found = m_placements.find(placement);
    return found == m_placements.end() ? std::vector<float>() : found->second.rect;
}

// An empty placement in the result means that no picture is to be shown. Otherwise the picture
// pointer leads to the service's own bytes, which the next picture or the video's finish changes,
// so callers use it at once and do not keep it.
LocalAds::PlayingVideo LocalAds::playingVideo() const
{
    if (m_videoPlacement.empty() || m_playing.count(m_videoPlacement) == 0)
        return PlayingVideo{};
    return PlayingVideo{m_videoPlacement, &m_videoPicture, m_videoPictureVersion};
}

std::vector<LocalAds::ShownBanner> LocalAds::shownBanners() const
{
    // The creative pointer is null until a picture has arrived; otherwise it refers to the bytes
    // kept in the entry, not to a copy.
    std::vector<ShownBanner> shown;
    for (const auto& [id, entry] : m_placements)
        if (entry.shown && !entry.rect.empty())
            shown.push_back(ShownBanner{id, entry.rect, entry.creative.empty() ? nullptr : &entry.creative,
                                        entry.creativeVersion, entry.showings});
    return shown;
}

int32_t LocalAds::getState(const std::string& placement)
{
    // What is on screen is tested before readiness, so a playing video or shown banner reports
    // kShowing whatever the library has ready.
    if (m_playing.count(placement) != 0)
        return kShowing;
    auto found = m_placements.find(placement);
    if (found != m_placements.end() && found->second.shown)
        return kShowing;
    if (m_started && network::TorvoAds::IsReady(placement))
        return kReady;
    return kNotReady;
}

bool LocalAds::show(const std::string& placement)
{
    // Recorded before any check, so refused and repeated shows are in the list as well.
    m_calls.push_back(Call{"show", placement, 0, std::string()});
    auto found = m_placements.find(placement);
    if (found != m_placements.end() && !found->second.rect.empty())
    {
        // A banner: the game's screen carries it in its rectangle.
        if (!found->second.shown)
        {
            found->second.shown = true;
            // Counts changes from hidden to shown, not calls: show, show, hide, show gives 2. The
            // view uses the number to log each showing once.
            ++found->second.showings;
            LogAds("show banner " + placement + " " + RectText(found->second.rect));
            LocalAdsBannerView::Ensure();
            // Asked of the network once it is started, once per placement.
            const bool ask = !found->second.creativeAsked && m_started;
            // Marked before the handler runs, so a handler that hides and shows the banner again
            // causes no second request. If the session has not started, the mark stays clear and
            // the request goes out at a later change from hidden to shown.
            found->second.creativeAsked = found->second.creativeAsked || ask;
            reportState(placement, kShowing);
            if (ask)
                network::TorvoAds::LoadBanner(placement);
        }
        // True even when the banner was already shown or has no picture yet.
        return true;
    }
    if (!m_started || !network::TorvoAds::IsReady(placement))
    {
        LogAds("show " + placement + " refused: no ad ready");
        return false;
    }
    LogAds("show " + placement);
    // The placement is not marked as playing here; onStart does that when the library reports the
    // start. True means that the request was handed over.
    network::TorvoAds::Show(nullptr, placement);
    return true;
}

void LocalAds::hide(const std::string& placement)
{
    m_calls.push_back(Call{"hide", placement, 0, std::string()});
    auto found = m_placements.find(placement);
    // Only banners are ever marked as shown, so hiding a playing video ends here after the call is
    // recorded. A hidden banner keeps its picture and its asked mark, and the next show can draw
    // it without a new request.
    if (found == m_placements.end() || !found->second.shown)
        return;
    found->second.shown = false;
    LogAds("hide banner " + placement);
    reportState(placement, kClosed);
}

void LocalAds::setHandler(StateHandler handler)
{
    m_stateHandler = std::move(handler);
}

void LocalAds::setResultHandler(ResultHandler handler)
{
    m_resultHandler = std::move(handler);
}

void LocalAds::handleClick(const std::string& placement)
{
    m_calls.push_back(Call{"click", placement, 0, std::string()});
    LogAds("click " + placement);
}

void LocalAds::trackEvent(const std::string& placement, int32_t code, const std::string& extra)
{
    // The extra text is kept in the record but left out of the log line.
    m_calls.push_back(Call{"track", placement, code, extra});
    LogAds("track " + placement + " " + std::to_string(code));
}

void LocalAds::reportState(const std::string& placement, int32_t state)
{
    // A copy: the handler may install another one.
    StateHandler handler = m_stateHandler;
    // Without a handler the report is dropped, not kept for one installed later.
    if (handler)
        handler(placement, state);
}

void LocalAds::onReady(const std::string& placement)
{
    LogAds(placement + " ready");
    reportState(placement, kReady);
}

void LocalAds::onStart(const std::string& placement)
{
    // Inserted before the report, so a handler that calls getState already gets kShowing.
    m_playing.insert(placement);
    reportState(placement, kShowing);
}

void LocalAds::onFinish(const std::string& placement, int finishState)
{
    // A finish for a view this service did not start is no view of ours.
    if (m_playing.erase(placement) == 0)
    {
        LogAds("finish of " + placement + " ignored: no view playing");
        return;
    }
    if (m_videoPlacement == placement)
    {
        // The picture's version is not reset, so the next video's picture still gets a number the
        // view has not seen.
        m_videoPlacement.clear();
        m_videoPicture.clear();
    }
    // Any finish state other than completed or skipped is reported as failed.
    int32_t code = kFailed;
    const char* text = "failed";
    if (finishState == network::kFinishCompleted)
    {
        code = kRewarded;
        text = "completed";
    }
    else if (finishState == network::kFinishSkipped)
    {
        code = kNotRewarded;
        text = "skipped";
    }
    LogAds("view of " + placement + " " + text);
    ResultHandler handler = m_resultHandler;
    // The result goes out before kClosed, so whoever reacts to the closing already knows whether a
    // reward is due. The placement has left m_playing by then and no longer counts as playing in
    // getState.
    if (handler)
        handler(placement, code, std::string());
    reportState(placement, kClosed);
}

void LocalAds::onCreative(const std::string& placement, const std::string& contentType,
                          const std::vector<uint8_t>& content)
{
    // The order of the tests decides who gets the picture. A renderer comes first in effect,
    // because both the banner and the video branch require that there is none; a rectangle then
    // makes it a banner's picture, and only after that does a running video take it.
    auto found = m_placements.find(placement);
    if (found != m_placements.end() && !found->second.renderer && !found->second.rect.empty())
    {
        // A banner's creative: its view draws it.
        found->second.creative = content;
        // Raised even if the bytes are the same as before; the view compares this number, not the
        // content, to decide whether to decode again.
        ++found->second.creativeVersion;
        LogAds("creative for banner " + placement + " kept (" + contentType + ", " +
               std::to_string(content.size()) + " bytes)");
        return;
    }
    if ((found == m_placements.end() || !found->second.renderer) && m_playing.count(placement) != 0)
    {
        // The picture of a video playing now: the view shows it until the video ends.
        m_videoPlacement = placement;
        // One picture is held for all videos, so a later one replaces the earlier even when it
        // belongs to another placement.
        m_videoPicture = content;
        ++m_videoPictureVersion;
        LocalAdsBannerView::Ensure();
        LogAds("picture of video " + placement + " kept (" + contentType + ", " +
               std::to_string(content.size()) + " bytes)");
        return;
    }
    if (found == m_placements.end() || !found->second.renderer)
    {
        LogAds("creative for " + placement + " dropped: no renderer");
        return;
    }
    // Called through a copy, so the call does not depend on the map entry while the renderer runs.
    Renderer renderer = found->second.renderer;
    // The answer only chooses the log text; a refused picture is not kept or offered again.
    const bool taken = renderer(placement, contentType, content);
    LogAds("creative for " + placement + (taken ? " shown" : " refused"));
}

void LocalAds::onError(int error, const std::string& message)
{
    // Errors are logged only: neither handler is told and no placement changes its state.
    LogAds("network error " + std::to_string(error) + ": " + message);
}
} // namespace game
