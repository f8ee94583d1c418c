/*
 * Feeds ad pictures, clicks and events between the ads service and the level's screens, keeping
 * everything in class-wide statics. Rewarded-video questions pass through to AdPlacements, while
 * clicks and hiding go straight to the ads service and are dropped when there is none. A
 * full-screen image reaches the screens by one path, whether it was read from the cache file or
 * delivered by the service: DecodeImage turns the bytes into a texture and UseAd makes it current.
 * SetUpFullScreenAd therefore has to run before creatives of that placement can arrive.
 */
#include "game/level/AdState.h"

#include <string>
#include <vector>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/level/AdPlacements.h"
#include "game/services/Ads.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Files.h"
#include "platform/runtime/lib/Text.h"

// Placement and picture are replaced together, so a click is reported for the picture on screen.
// Unlike UseAd, this does not destroy the picture it replaces.
void AdState::SetPromo(rt::String* placement, TorvoEngine::Texture2D* texture)
{
    s_promoPlacement = placement;
    s_promoTexture = texture;
}

// Does nothing until SetPromo has stored a placement; a click without a service is not kept for
// later.
void AdState::ClickPromo()
{
    if (game::Ads* ads = OnlineServicesManager::get_Ads(); ads != nullptr && s_promoPlacement != nullptr)
        ads->handleClick(rt::StringToUtf8(s_promoPlacement));
}

void AdState::HidePlacement(rt::String* placement)
{
    if (game::Ads* ads = OnlineServicesManager::get_Ads(); ads != nullptr && placement != nullptr)
        ads->hide(rt::StringToUtf8(placement));
}

rt::String* AdState::GetRewardedPlacement()
{
    return AdPlacements::get_RewardPlacementId();
}

bool AdState::IsPlacementReady(rt::String* placement)
{
    return AdPlacements::IsAdReady(placement);
}

bool AdState::ShowPlacement(rt::String* placement)
{
    // The video itself plays in the ads service; the ad placements answer with SendVideoFinished.
    return AdPlacements::ShowAd(placement);
}

void AdState::SendPlacementReady(rt::String* placement)
{
    auto* event = rt::NewObject<AdPlacementReadyEvent>();
    event->m_placement = placement;
    EventManager::Send<AdPlacementReadyEvent>(event);
}

// The result and detail are passed on unchecked, so listeners must cope with whatever codes the
// caller hands in.
void AdState::SendVideoFinished(rt::String* placement, int32_t result, rt::String* detail)
{
    auto* event = rt::NewObject<RewardedVideoFinishedEvent>();
    event->m_placement = placement;
    event->m_result = result;
    event->m_detail = detail;
    EventManager::Send<RewardedVideoFinishedEvent>(event);
}

namespace
{
constexpr const char* kCacheDamagedWarning = "AdState: the cached full-screen ad is damaged and was deleted";
constexpr const char* kImagePrefix = "image/";

// The image as a texture of its own; null (nothing left behind) when the bytes are no image.
TorvoEngine::Texture2D* DecodeImage(rt::Array<uint8_t>* data)
{
    if (data == nullptr || data->Length() == 0)
        return nullptr;
    // LoadImage works on an existing texture, so one is made first and the failure path below has
    // to destroy it.
    auto* texture = rt::NewObject<TorvoEngine::Texture2D>(1, 1);
    if (texture->LoadImage(data))
        return texture;
    TorvoEngine::Object::Destroy(texture);
    return nullptr;
}

// Takes over the texture: from here on it belongs to AdState and is destroyed when another one
// replaces it.
void UseAd(TorvoEngine::Texture2D* texture)
{
    // The comparison keeps a texture that is set a second time from being destroyed just before it
    // is stored.
    if (TorvoEngine::Object::op_Implicit(AdState::s_adTexture) && AdState::s_adTexture != texture)
        TorvoEngine::Object::Destroy(AdState::s_adTexture);
    AdState::s_adTexture = texture;
    AdState::s_currentAd = AdState::GetPlacement();
}
} // namespace

rt::String* AdState::CachePath()
{
    return rt::Path::Combine(TorvoEngine::Application::get_persistentDataPath(),
                             rt::StringNew(kFullScreenCacheFile));
}

void AdState::SetUpFullScreenAd(game::Ads* ads)
{
    rt::String* cache = CachePath();
    if (rt::File::Exists(cache))
    {
        // An empty file counts as damaged too, because DecodeImage answers null for zero bytes.
        if (TorvoEngine::Texture2D* texture = DecodeImage(rt::File::ReadAllBytes(cache)))
            UseAd(texture);
        else
        {
            rt::File::Delete(cache);
            TorvoEngine::Debug::LogWarning(rt::StringNew(kCacheDamagedWarning));
        }
    }
    // This check comes after the cache, so a cached ad is current even without a service.
    if (ads == nullptr)
        return;
    ads->addPlacementWithRenderer(
        kFullScreenPlacement,
        [](const std::string& placement, const std::string& contentType, const std::vector<uint8_t>& bytes)
        {
            // The service's bytes are copied into a runtime array, the form that both the decoder
            // and the cache write take.
            auto* data = rt::NewArray<uint8_t>(static_cast<int32_t>(bytes.size()));
            for (size_t i = 0; i < bytes.size(); ++i)
                data->Data()[i] = bytes[i];
            return OnFullScreenContent(rt::StringNew(placement.c_str()), rt::StringNew(contentType.c_str()),
                                       data);
        });
}

bool AdState::OnFullScreenContent(rt::String* placement, rt::String* contentType, rt::Array<uint8_t>* data)
{
    // The prefix must stand at position 0 and the case must match: "image/png" passes, "Image/png"
    // and "x-image/png" do not.
    if (!rt::StringEquals(placement, GetPlacement()) || contentType == nullptr ||
        rt::StringToUtf8(contentType).rfind(kImagePrefix, 0) != 0)
        return false;
    // Decoding comes before any change, so a broken creative leaves the current ad and the cache
    // file as they were.
    TorvoEngine::Texture2D* texture = DecodeImage(data);
    if (texture == nullptr)
        return false;
    UseAd(texture);
    // The next start shows it before the network answers.
    rt::String* cache = CachePath();
    // The cache file lies in a subfolder, which has to exist before the write. The creative's
    // original bytes are stored, so the next start decodes the same image.
    rt::Directory::CreateDirectory(rt::Path::GetDirectoryName(cache));
    rt::File::WriteAllBytesDurable(cache, data, nullptr);
    return true;
}

void AdState::ReportClick()
{
    if (game::Ads* ads = OnlineServicesManager::get_Ads(); ads != nullptr && s_currentAd != nullptr)
        ads->handleClick(rt::StringToUtf8(s_currentAd));
}

// A new static that refers to a runtime object needs a field entry here as well, or the collector
// does not learn of it.
void AdState::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<AdState>(image, game::kGameNamespace, "AdState", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(AdState, s_promoPlacement, P)
        .TORVO_RT_STATIC_FIELD(AdState, s_promoTexture, P)
        .TORVO_RT_STATIC_FIELD(AdState, s_currentAd, P)
        .TORVO_RT_STATIC_FIELD(AdState, s_adTexture, P)
        .TORVO_RT_METHOD(AdState, GetCurrentAd, S)
        .TORVO_RT_METHOD(AdState, GetAdTexture, S)
        .TORVO_RT_METHOD(AdState, GetPlacement, S)
        .TORVO_RT_METHOD(AdState, ReportClick, S)
        .TORVO_RT_METHOD(AdState, GetPromoTexture, S)
        .TORVO_RT_METHOD(AdState, GetPromoPlacement, S);
}
