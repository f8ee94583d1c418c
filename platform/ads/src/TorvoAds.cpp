#include "platform/ads/TorvoAds.h"

namespace ads::torvoads
{

namespace
{

struct Library
{
    bool initialized = false;
    std::string gameId;
    Listener* listener = nullptr;
    std::map<std::string, int> states;
    int queries = 0;
};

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
    return found == library().states.end() ? kWaiting : found->second;
}

bool TorvoAds::IsReady(const std::string& placementId)
{
    auto found = library().states.find(placementId);
    return library().initialized && found != library().states.end() && found->second == kReady;
}

void TorvoAds::Show(ak::ViewController*, const std::string& placementId)
{
    if (!IsReady(placementId))
        return;
    library().states[placementId] = kWaiting;
    if (library().listener)
        library().listener->TorvoAdsDidStart(placementId);
}

void TorvoAds::RemoveListener(Listener* listener)
{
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
    library().states.clear();
    library().queries = 0;
}

} // namespace ads::torvoads
