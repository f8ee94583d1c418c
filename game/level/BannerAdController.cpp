/*
 * Decides when the banner placement is on screen and passes that on to the ad client. OnEnable
 * clears both flags and either shows the banner or leaves it pending; Update then moves between
 * pending and shown as the answer of CanShow changes. Ad events and state notifications can show
 * it outside that loop, but they go through Show, so m_shown still tells Update that there is
 * something to hide. OnDisable ends the cycle. The static functions work without an instance and
 * leave these flags alone.
 */
#include "game/level/BannerAdController.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/level/AdPlacements.h"
#include "game/level/LevelManager.h"
#include "game/services/Ads.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/ReplayRecording.h"
#include "game/ui/DialogWindow.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace banner_ad
{
// Ads count as off while the build config or its data is missing, so nothing is shown before the
// config is there.
bool AdsOn()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return !TE::Object::RtIsNull(config) && config->m_data != nullptr && config->m_data->m_adsEnabled;
}

std::string BannerId()
{
    return rt::StringToUtf8(AdPlacements::get_BannerPlacementId());
}
} // namespace banner_ad

void BannerAdController::ShowBanner()
{
    // Without an ad client this does nothing. m_shown is not set here, so code in an instance goes
    // through Show instead.
    if (game::Ads* ads = OnlineServicesManager::get_Ads())
        ads->show(banner_ad::BannerId());
}

void BannerAdController::HideBanner()
{
    if (game::Ads* ads = OnlineServicesManager::get_Ads())
        ads->hide(banner_ad::BannerId());
}

bool BannerAdController::CanShow()
{
    if (DialogWindow::get_IsModalOpen() || !OnlineServicesManager::get_IsInitialized() || !banner_ad::AdsOn())
        return false;
    if (!TE::Object::RtIsNull(m_blockingPanel) && m_blockingPanel->get_gameObject()->get_activeInHierarchy())
        return false;
    // On a screen outside a level the cast gives null, and then no game state restricts the
    // banner.
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    if (TE::Object::RtIsNull(level))
        return true;
    const int32_t state = level->get_GameState();
    return state == 10 || state == 9;
}

void BannerAdController::OnEnable()
{
    EventManager::AddListener<AdStateEvent>(
        EventManager::Handler<AdStateEvent, &BannerAdController::OnAdEvent>(this));
    TE::Transform* child = get_transform()->Find(rt::StringNew(kModeLabelName));
    m_modeLabel = TE::Object::RtIsNull(child) ? nullptr : child->GetComponent<TE::TextMesh>();
    GameSession* session = Singleton<GameSession>::get_Instance();
    if (!TE::Object::RtIsNull(m_modeLabel) && !TE::Object::RtIsNull(session))
        m_modeLabel->set_text(session->GetModeIdentifier());
    // The component can be enabled many times, so what an earlier round left in the flags is
    // dropped before the first check.
    m_pending = false;
    m_shown = false;
    if (!CanShow())
        m_pending = true;
    else
        Show();
}

void BannerAdController::Show()
{
    m_shown = true;
    ShowBanner();
}

void BannerAdController::Update()
{
    // At most one branch runs per frame. A dialog opening over a shown banner hides it and sets
    // m_pending; the first frame after the dialog closes takes the upper branch and shows it
    // again.
    if (m_pending && CanShow())
    {
        m_pending = false;
        Show();
    }
    else if (m_shown && !CanShow())
    {
        m_shown = false;
        m_pending = true;
        HideBanner();
    }
}

void BannerAdController::OnAdEvent(AdStateEvent* event)
{
    if (event != nullptr && rt::StringEquals(event->placementId, AdPlacements::get_BannerPlacementId()) &&
        event->state == 3 && CanShow())
        Show();
}

void BannerAdController::OnStateNotification(int32_t value)
{
    if (value != 1 && value != 3 && value != 4)
        return;
    // CanShow is not asked here. If it is still false at the next Update, the m_shown set by Show
    // makes that Update hide the banner again.
    if (OnlineServicesManager::get_IsInitialized() && banner_ad::AdsOn() && get_gameObject()->get_activeSelf())
        Show();
    if (!TE::Object::RtIsNull(m_blockingPanel))
        m_blockingPanel->Close();
}

void BannerAdController::OnDisable()
{
    EventManager::RemoveListener<AdStateEvent>(
        EventManager::Handler<AdStateEvent, &BannerAdController::OnAdEvent>(this));
    // The hide does not depend on m_shown, so it also reaches a banner put up through the static
    // ShowBanner.
    if (OnlineServicesManager::get_IsInitialized() && OnlineServicesManager::get_Ads() != nullptr &&
        banner_ad::AdsOn())
        HideBanner();
    m_shown = false;
}

// Hiding happens when the coroutine first runs, and one yield follows. Showing yields first, so
// the banner is asked for when the coroutine is resumed. Neither path changes m_shown.
rt::Iterator BannerAdController::ShowBannerLater(bool show)
{
    if (!show)
    {
        HideBanner();
        co_yield nullptr;
        co_return;
    }
    co_yield nullptr;
    ShowBanner();
}

void BannerAdController::LogEvent(rt::String* name, rt::String* value)
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    if (TE::Object::RtIsNull(config) || config->m_data == nullptr || !config->m_data->m_analyticsEnabled)
        return;
    auto* parameters = rt::NewObject<AnalyticsParameters>();
    parameters->set_Item(rt::StringNew(kValueKey), value);
    AnalyticsEvents::LogEvent(name, parameters);
}

bool BannerAdController::PlayLastRecording()
{
    GameSession* session = Singleton<GameSession>::get_Instance();
    // The event goes out before the support check, so a request that cannot be played is reported
    // as well.
    LogEvent(rt::StringNew(kRecordingEvent),
             TE::Object::RtIsNull(session) ? rt::StringNew("") : session->GetModeIdentifier());
    if (!ReplayRecording::get_IsSupported() || !ReplayRecording::get_IsReady())
        return false;
    return ReplayRecording::PlayLastRecording();
}

void BannerAdController::RegisterClass(rt::Image* image)
{
    using B = BannerAdController;
    constexpr uint32_t St = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "BannerAdController",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_modeLabel, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_blockingPanel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(B, m_pending, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(B, m_shown, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, s_bannerX, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, s_bannerY, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, s_bannerWidth, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(B, s_bannerHeight, rt::FieldAttr::Private)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, OnEnable)
        .TORVO_RT_METHOD(B, Update)
        .TORVO_RT_METHOD(B, OnDisable)
        .TORVO_RT_METHOD(B, OnAdEvent)
        .TORVO_RT_METHOD(B, OnStateNotification)
        .TORVO_RT_METHOD(B, CanShow)
        .TORVO_RT_METHOD(B, SetBannerRect, St)
        .TORVO_RT_METHOD(B, ShowBannerLater, St)
        .TORVO_RT_METHOD(B, LogEvent, St)
        .TORVO_RT_METHOD(B, PlayLastRecording, St);
}
