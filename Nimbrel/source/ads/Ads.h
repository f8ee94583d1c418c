#pragma once
// The ads service as the game and the video channel see it: named placements each keep an ad ready from
// the maker's ads service, show and hide it on request, and report their states, sizes, rewards and
// unseen-ad counts through handlers that run on the game thread.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hxn
{

class IdentitySessionBase;

class Ads
{
public:
    enum State
    {
        Closed = 0,
        Visible = 1,
        Expanded = 2,
        Ready = 3,
        NotReady = 4
    };
    enum RewardResult
    {
        NotRewarded = 0,
        Rewarded = 1,
        RewardConfirmed = 2,
        RewardConfirmationFailed = 3
    };
    using StringMap = std::map<std::string, std::string>;
    using StateHandler = std::function<void(const std::string& placement, State state)>;
    using SizeHandler = std::function<void(const std::string& placement, int width, int height)>;
    using LinkHandler = std::function<bool(const std::string& placement, const std::string& command)>;
    using RewardHandler =
        std::function<void(const std::string& placement, RewardResult result, const std::string& rewardId)>;
    using UnseenAdsHandler = std::function<void(const std::string& placement, int count)>;
    using Renderer = std::function<bool(const std::string& placement, const std::string& contentType,
                                        const std::vector<uint8_t>& content)>;

    // Raises hxn::Exception for a null session.
    explicit Ads(std::shared_ptr<IdentitySessionBase> session);
    virtual ~Ads();
    Ads(const Ads&) = delete;
    Ads& operator=(const Ads&) = delete;

    // One forwarding operation per handler shape, for the script bindings; the SDK never calls them.
    virtual void callSizeHandler(void* callback, const std::string& placement, int width, int height);
    virtual bool callLinkHandler(void* callback, const std::string& placement, const std::string& command);
    virtual bool callRenderer(void* callback, const std::string& placement, const std::string& contentType,
                              const std::vector<uint8_t>& content);
    virtual void callStateHandler(void* callback, const std::string& placement, State state);
    virtual void callUnseenAdsHandler(void* callback, const std::string& placement, int count);
    virtual void callRewardHandler(void* callback, const std::string& placement, RewardResult result,
                                   const std::string& rewardId);

    void startSession();

    void addPlacement(const std::string& placement);
    void addPlacementWithRenderer(const std::string& placement, Renderer renderer);
    void setPlacementRect(const std::string& placement, int x, int y, int width, int height);
    void setPlacementRectNormalized(const std::string& placement, float x, float y, float width, float height);

    bool show(const std::string& placement);
    void hide(const std::string& placement);
    State getState(const std::string& placement);

    void setHandler(StateHandler handler);
    void setSizeHandler(SizeHandler handler);
    void setRewardHandler(RewardHandler handler);
    void setUnseenAdsHandler(UnseenAdsHandler handler);
    void addLinkHandler(LinkHandler handler);

    void setCustomParameters(const StringMap& parameters);
    void setTargetingParameters(const std::string& placement, const StringMap& parameters);
    void setPlacementParameters(const std::string& placement, const StringMap& parameters);

    // Placements drawn by the game (registered with a renderer).
    void handleClick(const std::string& placement);
    void trackEvent(const std::string& placement, int event, const std::string& id = std::string());
    void refresh(const std::string& placement);
    // The same refresh without the checks (the video channel's).
    void refreshPlacement(const std::string& placement);

    class Impl;
    Impl* getImpl() const { return m_impl; }

private:
    Impl* m_impl;
};

namespace ads
{
// The video channel's own instance.
class Internal : public Ads
{
public:
    using Ads::Ads;
    ~Internal() override;
};
} // namespace ads

} // namespace hxn
