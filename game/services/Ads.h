// The online services' ads service as the game calls it: placements registered by id (plain, or drawn
// by the game from the creative the service hands over), their states (3 an ad is ready, 1 one is
// showing, 0 closed, 4 none ready), showing and hiding one, a normalised screen rectangle for a banner,
// the state handler and the result handler (code 1 a view completed with its reward, 0 skipped, 3 the
// view failed), and a press or an event of a self-drawn placement. It is the game's own interface, kept
// apart from the SDK's headers like the asset service: whoever starts the services installs an
// implementation on the services manager.
//
// LocalAds is the one of this machine: it serves the placements from the rewarded-video network's
// library (platform/ads' TorvoAds, whose test hooks make placements ready, deliver creatives and end
// views as completed, skipped or failed), reports what the library tells on the main thread, and logs
// every call ("Ads: ...") and keeps it, so a run shows what the menus asked of it. A banner (a placement
// with a rectangle) is the service's own view: shown, it asks the network for its creative once and keeps
// the creative the network delivers for it; the banner view (LocalAdsBannerView) draws every shown banner
// over the game's frame in its rectangle.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace game
{
class Ads
{
public:
    enum State : int32_t
    {
        kClosed = 0,
        kShowing = 1,
        kExpanded = 2,
        kReady = 3,
        kNotReady = 4
    };
    enum Result : int32_t
    {
        kNotRewarded = 0,
        kRewarded = 1,
        kRewardConfirmed = 2,
        kFailed = 3
    };
    using StateHandler = std::function<void(const std::string& placement, int32_t state)>;
    using ResultHandler =
        std::function<void(const std::string& placement, int32_t code, const std::string& payload)>;
    // Answers whether the creative was taken.
    using Renderer = std::function<bool(const std::string& placement, const std::string& contentType,
                                        const std::vector<uint8_t>& content)>;

    virtual ~Ads() = default;
    virtual void startSession() = 0;
    // Both ignore an empty id and one already registered.
    virtual void addPlacement(const std::string& placement) = 0;
    virtual void addPlacementWithRenderer(const std::string& placement, Renderer renderer) = 0;
    virtual void setPlacementRectNormalized(const std::string& placement, float x, float y, float width,
                                            float height) = 0;
    virtual int32_t getState(const std::string& placement) = 0;
    virtual bool show(const std::string& placement) = 0;
    virtual void hide(const std::string& placement) = 0;
    virtual void setHandler(StateHandler handler) = 0;
    virtual void setResultHandler(ResultHandler handler) = 0;
    virtual void handleClick(const std::string& placement) = 0;
    virtual void trackEvent(const std::string& placement, int32_t code, const std::string& extra) = 0;
};

class LocalAds : public Ads
{
public:
    struct Call
    {
        std::string kind; // "session", "click", "track", "show", "hide"
        std::string placement;
        int32_t code = 0;
        std::string extra;
    };
    // The game id the network library is started with.
    static constexpr const char* kGameId = "torvo-vehicle-game";

    LocalAds();
    ~LocalAds() override;
    LocalAds(const LocalAds&) = delete;
    LocalAds& operator=(const LocalAds&) = delete;

    void startSession() override;
    void addPlacement(const std::string& placement) override;
    void addPlacementWithRenderer(const std::string& placement, Renderer renderer) override;
    void setPlacementRectNormalized(const std::string& placement, float x, float y, float width,
                                    float height) override;
    int32_t getState(const std::string& placement) override;
    bool show(const std::string& placement) override;
    void hide(const std::string& placement) override;
    void setHandler(StateHandler handler) override;
    void setResultHandler(ResultHandler handler) override;
    void handleClick(const std::string& placement) override;
    void trackEvent(const std::string& placement, int32_t code, const std::string& extra) override;

    const std::vector<Call>& calls() const { return m_calls; }
    bool isRegistered(const std::string& placement) const;
    // The banner rectangle last set for a placement (x, y, width, height); empty when none was.
    std::vector<float> rectOf(const std::string& placement) const;

    // A banner on the screen: its rectangle, the creative the network delivered for it (empty before
    // one came; `creativeVersion` counts the deliveries) and the number of its showing (from 1).
    struct ShownBanner
    {
        std::string placement;
        std::vector<float> rect;
        const std::vector<uint8_t>* creative = nullptr;
        int creativeVersion = 0;
        int showing = 0;
    };
    std::vector<ShownBanner> shownBanners() const;
    // The video the network is playing now with the picture it delivered for it (the view shows it over
    // the whole screen until the video ends); `placement` empty when no video with a picture plays.
    struct PlayingVideo
    {
        std::string placement;
        const std::vector<uint8_t>* picture = nullptr;
        int pictureVersion = 0;
    };
    PlayingVideo playingVideo() const;

    class Listener;

private:
    void onReady(const std::string& placement);
    void onStart(const std::string& placement);
    void onFinish(const std::string& placement, int finishState);
    void onCreative(const std::string& placement, const std::string& contentType,
                    const std::vector<uint8_t>& content);
    void onError(int error, const std::string& message);
    void reportState(const std::string& placement, int32_t state);

    struct Placement
    {
        Renderer renderer;
        std::vector<float> rect;
        bool shown = false; // a banner shown by the game
        int showings = 0;
        bool creativeAsked = false;
        std::vector<uint8_t> creative; // a banner's creative
        int creativeVersion = 0;
    };
    std::unique_ptr<Listener> m_listener;
    bool m_started = false;
    std::map<std::string, Placement> m_placements;
    std::set<std::string> m_playing; // videos the network is playing now
    // The picture of the video playing now (its placement, the bytes and the deliveries so far).
    std::string m_videoPlacement;
    std::vector<uint8_t> m_videoPicture;
    int m_videoPictureVersion = 0;
    StateHandler m_stateHandler;
    ResultHandler m_resultHandler;
    std::vector<Call> m_calls;
};
} // namespace game
