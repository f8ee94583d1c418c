#pragma once
// The TorvoAds network library, headless: one initialisation with a game id and one listener, a ready
// test and a numeric state per placement, showing a placement, and the ready, error, started and
// finished notices. Placement states are what the test sets; the library itself never changes them
// except that showing a placement makes it not ready (state 3) until the test says otherwise. In test
// mode (SetTestAds, as a developer build starts the network) it serves test ads instead: a placement
// nobody set has a video, and showing one plays a test video that ends completed after the set seconds
// on the main run loop, the placement ready again after it (the video's picture comes as a creative
// of its placement when it starts); a banner asked for gets the test banner.
#include "platform/appkit/UIKit.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ads::torvoads
{

// Placement states: 0 ready, 1 not available, 2 disabled, 3 waiting, 4 no fill.
enum PlacementState : int
{
    kReady = 0,
    kNotAvailable = 1,
    kDisabled = 2,
    kWaiting = 3,
    kNoFill = 4
};

// Finish states: 0 error, 1 skipped, 2 completed.
enum FinishState : int
{
    kFinishError = 0,
    kFinishSkipped = 1,
    kFinishCompleted = 2
};

class Listener
{
public:
    virtual ~Listener() = default;
    virtual void TorvoAdsReady(const std::string& placementId) = 0;
    virtual void TorvoAdsDidError(int error, const std::string& message) = 0;
    virtual void TorvoAdsDidStart(const std::string& placementId) = 0;
    virtual void TorvoAdsDidFinish(const std::string& placementId, int finishState) = 0;
    // A creative the network delivers for a placement the game draws itself (its type text and bytes).
    virtual void TorvoAdsCreative(const std::string& placementId, const std::string& contentType,
                                  const std::vector<uint8_t>& content)
    {
        (void)placementId;
        (void)contentType;
        (void)content;
    }
};

class TorvoAds
{
public:
    static void Initialize(const std::string& gameId, Listener* listener);
    static bool IsInitialized();
    static bool IsReady(const std::string& placementId);
    static int GetPlacementState(const std::string& placementId);
    static void Show(ak::ViewController* controller, const std::string& placementId);
    // Detaches the listener when it is the one installed (the library then tells nobody).
    static void RemoveListener(Listener* listener);
    // Test mode with test videos of this length in seconds; 0 or less (the default) turns it off. A test
    // video ended before its time (by FinishForTests) is not ended again; either way its placement has a
    // video again.
    static void SetTestAds(double videoSeconds);
    static double TestAdsSeconds();
    // Asks for a banner placement's creative. In test mode the library answers at once with its test
    // banner (a 320 x 180 PNG, content type "image/png") through the listener's creative notice; outside
    // it nothing arrives by itself (CreativeForTests delivers one).
    static void LoadBanner(const std::string& placementId);
    // Banner requests so far (test mode or not).
    static int BannerRequests();

    // Test hooks. A placement nobody set is waiting (3).
    static void SetPlacementStateForTests(const std::string& placementId, int state, bool notify = true);
    static void ErrorForTests(int error, const std::string& message);
    static void FinishForTests(const std::string& placementId, int finishState);
    static void CreativeForTests(const std::string& placementId, const std::string& contentType,
                                 const std::vector<uint8_t>& content);
    static const std::string& GameId();
    static int StateQueries();
    static void ResetForTests();
};

} // namespace ads::torvoads
