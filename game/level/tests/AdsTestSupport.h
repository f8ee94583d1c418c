// The ads service of this machine installed for a test: the services manager holds it, the ad placements
// register with it, and the rewarded-video network's test hooks make a placement ready and end its views.
#pragma once

#include <string>

#include "game/level/AdPlacements.h"
#include "game/services/Ads.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/ads/TorvoAds.h"

namespace gametest
{
class TestAds
{
public:
    TestAds()
    {
        ::ads::torvoads::TorvoAds::ResetForTests();
        OnlineServicesManager::SetAds(&m_ads);
        AdPlacements::Reset();
        AdPlacements::Initialise();
    }
    ~TestAds()
    {
        if (OnlineServicesManager::get_Ads() == &m_ads)
            OnlineServicesManager::SetAds(nullptr);
        AdPlacements::Reset();
        AdPlacements::s_placementStates = nullptr;
        AdPlacements::s_contentSlots = nullptr;
        ::ads::torvoads::TorvoAds::ResetForTests();
    }
    TestAds(const TestAds&) = delete;
    TestAds& operator=(const TestAds&) = delete;

    // The network has a video for the placement (and tells the service), or has none.
    void SetVideo(const std::string& placement, bool ready)
    {
        ::ads::torvoads::TorvoAds::SetPlacementStateForTests(
            placement, ready ? ::ads::torvoads::kReady : ::ads::torvoads::kWaiting, ready);
    }
    void SetVideo(rt::String* placement, bool ready) { SetVideo(rt::StringToUtf8(placement), ready); }
    // The playing view ends: completed, skipped or failed (the network's finish states 2, 1, 0).
    void Finish(const std::string& placement, int finishState)
    {
        ::ads::torvoads::TorvoAds::FinishForTests(placement, finishState);
    }
    game::LocalAds& ads() { return m_ads; }

private:
    game::LocalAds m_ads;
};
} // namespace gametest
