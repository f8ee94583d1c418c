#pragma once
// One placement of the ads service: its current ad description, requester, view, timers and the
// bookkeeping of its fetch, display and reward flow.
#include "Nimbrel/source/ads/AdAnswers.h"
#include "Nimbrel/source/ads/AdRequester.h"
#include "Nimbrel/source/ads/Ads.h"
#include "Nimbrel/source/core/Timer.h"
#include "Vortel/modules/lang/Link.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace hxn::ads
{

class View;

struct Ad
{
    AdDescription ad;
    lang::Ptr<AdRequester> requester;
    lang::Ptr<lang::event::Link> stateChangedLink;
    lang::Ptr<lang::event::Link> trackingResultLink;
    std::shared_ptr<View> view;
    Timer nextAvailableTimer;
    Timer displayTimer;
    int32_t x = 0, y = 0, width = 0, height = 0;
    Ads::Renderer renderer;
    bool consumed = false;
    bool waitElapsed = false;
    bool rotating = false;
    bool showPending = false;
    bool usePassback = false;
    bool lastAdShown = false;
    int32_t configCounter = 0;
    int32_t configRemaining = 0;
    std::string sdkName;
    int32_t unseenAds = 0;
    int64_t receivedAt = 0;
    std::function<void()> deferredImpression;
    bool rewardPending = false;
    Ads::State state = Ads::NotReady;
    std::vector<std::string> impressionLinks;
    std::vector<std::string> clickLinks;
};

} // namespace hxn::ads
