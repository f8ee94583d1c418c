/*
 * Simulates an ad library in memory, with one process-wide record behind every static method. Show
 * marks a placement as waiting, numbers the view and tells the listener; for a test video it also
 * schedules the end on the main run loop. That timer or FinishForTests ends the view, whichever
 * comes first, and reports it to the listener. Test ads need SetTestAds with a positive length,
 * and Show does nothing until Initialize has been called.
 */
#include "platform/ads/TorvoAds.h"

#include <set>

#include "platform/ads/TestBanner.h"

#include "platform/appkit/Foundation.h"

namespace ads::torvoads
{

namespace
{

struct Library
{
    bool initialized = false;
    std::string gameId;
    // Not owned: the listener must call RemoveListener before it is destroyed, or later events go
    // through a dangling pointer.
    Listener* listener = nullptr;
    // A placement without an entry has no fixed state: it counts as ready while test ads are on
    // and as waiting otherwise.
    std::map<std::string, int> states;
    int queries = 0;
    int bannerRequests = 0;
    // Test mode: the test videos' length (0: off), and the view each placement is playing by number.
    double testSeconds = 0.0;
    int lastView = 0;
    std::map<std::string, int> playing;
    // Placements playing a test video: however the view ends, the placement has a video again.
    std::set<std::string> testVideos;
};

// The end of a test video's view (by its time or by the hooks): its placement is ready again.
void EndTestView(Library& shared, const std::string& placementId)
{
    // Only a test video's entry is dropped, which returns the placement to the default state. A
    // state set for a placement that played no test video stays.
    if (shared.testVideos.erase(placementId) != 0)
        shared.states.erase(placementId);
}

Library& library()
{
    static Library shared;
    return shared;
}

} // namespace

void TorvoAds::Initialize(const std::string& gameId, Listener* listener)
{
    library().initialized = true;
    library().gameId = gameId;
    library().listener = listener;
}

bool TorvoAds::IsInitialized()
{
    return library().initialized;
}

int TorvoAds::GetPlacementState(const std::string& placementId)
{
    ++library().queries;
    auto found = library().states.find(placementId);
    if (found == library().states.end())
        return library().testSeconds > 0.0 ? kReady : kWaiting;
    return found->second;
}

bool TorvoAds::IsReady(const std::string& placementId)
{
    auto found = library().states.find(placementId);
    if (found == library().states.end())
        return library().initialized && library().testSeconds > 0.0;
    return library().initialized && found->second == kReady;
}

namespace
{
// The end of a test video: the view numbered `view`, unless it ended already or another began.
void EndTestVideo(const std::string& placementId, int view)
{
    Library& shared = library();
    // A timer can outlive its view. If view 1 is finished by hand and the placement is shown again
    // as view 2, the timer of view 1 finds 2 here and leaves the new view alone.
    auto found = shared.playing.find(placementId);
    if (found == shared.playing.end() || found->second != view)
        return;
    shared.playing.erase(found);
    EndTestView(shared, placementId);
    if (shared.listener)
        shared.listener->TorvoAdsDidFinish(placementId, kFinishCompleted);
    // The listener is read again because the finish callback may have removed it or switched test
    // ads off.
    if (shared.listener && shared.testSeconds > 0.0)
        shared.listener->TorvoAdsReady(placementId);
}
} // namespace

void TorvoAds::SetTestAds(double videoSeconds)
{
    library().testSeconds = videoSeconds > 0.0 ? videoSeconds : 0.0;
}

double TorvoAds::TestAdsSeconds()
{
    return library().testSeconds;
}

void TorvoAds::Show(ak::ViewController*, const std::string& placementId)
{
    if (!IsReady(placementId))
        return;
    // Must be worked out before the next line adds an entry for the placement. A placement made
    // ready by SetPlacementStateForTests has an entry, so it gets no picture or timer and waits
    // for FinishForTests.
    const bool testVideo = library().testSeconds > 0.0 && library().states.count(placementId) == 0;
    library().states[placementId] = kWaiting;
    const int view = ++library().lastView;
    library().playing[placementId] = view;
    if (testVideo)
        library().testVideos.insert(placementId);
    if (library().listener)
        library().listener->TorvoAdsDidStart(placementId);
    // A test video's picture, for the game's view to show while the video plays.
    static const std::vector<uint8_t> kTestVideo = TestVideoPng();
    if (testVideo && library().listener)
        library().listener->TorvoAdsCreative(placementId, "image/png", kTestVideo);
    if (testVideo)
        ak::RunLoop::Main().PerformAfter(library().testSeconds,
                                         [placementId, view] { EndTestVideo(placementId, view); });
}

void TorvoAds::LoadBanner(const std::string& placementId)
{
    // Counted before the check, so requests that bring no banner count too.
    ++library().bannerRequests;
    if (library().testSeconds <= 0.0 || library().listener == nullptr)
        return;
    static const std::vector<uint8_t> kTestBanner = TestBannerPng();
    library().listener->TorvoAdsCreative(placementId, "image/png", kTestBanner);
}

int TorvoAds::BannerRequests()
{
    return library().bannerRequests;
}

void TorvoAds::RemoveListener(Listener* listener)
{
    // A listener that was already replaced cannot clear its successor.
    if (library().listener == listener)
        library().listener = nullptr;
}

void TorvoAds::CreativeForTests(const std::string& placementId, const std::string& contentType,
                                const std::vector<uint8_t>& content)
{
    if (library().listener)
        library().listener->TorvoAdsCreative(placementId, contentType, content);
}

void TorvoAds::SetPlacementStateForTests(const std::string& placementId, int state, bool notify)
{
    library().states[placementId] = state;
    if (notify && state == kReady && library().listener)
        library().listener->TorvoAdsReady(placementId);
}

void TorvoAds::ErrorForTests(int error, const std::string& message)
{
    if (library().listener)
        library().listener->TorvoAdsDidError(error, message);
}

void TorvoAds::FinishForTests(const std::string& placementId, int finishState)
{
    // Forgetting the view first makes its pending timer do nothing, so the finish is not reported
    // twice.
    library().playing.erase(placementId);
    EndTestView(library(), placementId);
    if (library().listener)
        library().listener->TorvoAdsDidFinish(placementId, finishState);
}

const std::string& TorvoAds::GameId()
{
    return library().gameId;
}

int TorvoAds::StateQueries()
{
    return library().queries;
}

void TorvoAds::ResetForTests()
{
    // The view counter is not reset, so a timer left from before the reset cannot match a later
    // view. Initialization, game id and listener also stay.
    library().states.clear();
    library().queries = 0;
    library().bannerRequests = 0;
    library().playing.clear();
    library().testVideos.clear();
    library().testSeconds = 0.0;
}

} // namespace ads::torvoads
