/*
 * Shows a downloaded ad image over the game, lays it out for the screen and restores the game when
 * it closes. ApplyAd puts the texture on the quad and, if the mode allows an ad, waits for the end
 * of the frame before ShowAd opens the panel. The panel's opened handler does the layout and hides
 * the blocker object of the mode; its closed handler brings the blocker back, frees the texture
 * and calls Close. AdState holds the current placement and texture, and game mode events use them
 * to show the ad later or to close it.
 */
#include "game/ui/menus/FullScreenAdView.h"

#include <algorithm>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameSession.h"
#include "game/level/AdState.h"
#include "game/services/Ads.h"
#include "game/services/OnlineServicesManager.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/menus/MainMenu.h"
#include "game/ui/screens/ModalPanel.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// The objects an ad hides while it shows, by game mode.
constexpr const char* kTitleBlocker = "TitleBlocker";
constexpr const char* kHomeBlocker = "HomeBlocker";
// Listed in order of preference: FindModeBlocker takes the first one it finds.
constexpr const char* kSceneBlockers[3] = {"SceneBlockerA", "SceneBlockerB", "SceneBlockerC"};

// Without a session the mode is 0, which allows no ad and has no blocker.
int32_t CurrentMode()
{
    GameSession* session = GameSession::get_Instance();
    return TE::Object::RtIsNull(session) ? 0 : session->get_Mode();
}

// A missing placement becomes an empty string, so a null is not converted.
std::string PlacementText()
{
    return AdState::GetCurrentAd() != nullptr ? rt::StringToUtf8(AdState::GetCurrentAd()) : std::string();
}

void Warn(const char* text)
{
    TE::Debug::LogWarning(rt::StringNew(text));
}
} // namespace

void FullScreenAdView::Ctor()
{
    MonoBehaviour::Ctor();
    m_adQuad = nullptr;
    m_closeButton = nullptr;
    m_modeBlocker = nullptr;
    m_shownTime = 0.0f;
    m_overlayCamera = nullptr;
}

void FullScreenAdView::Awake()
{
    TE::Transform* t = get_transform();
    // Takes the first direct child with a renderer, and leaves a quad that is already assigned
    // alone.
    for (int32_t i = 0; i < t->get_childCount() && !TE::Object::op_Implicit(m_adQuad); ++i)
        m_adQuad = t->GetChild(i)->GetComponent<TE::Renderer>();
    if (TE::Transform* close = t->Find(rt::StringNew(kCloseButtonName)); TE::Object::op_Implicit(close))
        m_closeButton = close;
    // Safe to run before the handlers below are attached, because showing waits until the end of
    // the frame and they are in place by then.
    if (AdState::GetCurrentAd() != nullptr && TE::Object::op_Implicit(AdState::GetAdTexture()))
        ApplyAd(true);
    else
        Warn("FullScreenAdView: no ad to show yet");
    if (ModalPanel* popup = get_gameObject()->GetComponent<ModalPanel>(); TE::Object::op_Implicit(popup))
    {
        popup->add_Opened(rt::NewDelegate<ModalPanel::OpenedHandler, &FullScreenAdView::OnOpened>(this));
        popup->add_Closed(rt::NewDelegate<ModalPanel::ClosedHandler, &FullScreenAdView::OnClosed>(this));
    }
    EventManager::AddListener<CurrentModeEvent>(
        EventManager::Handler<CurrentModeEvent, &FullScreenAdView::OnGameModeEvent>(this));
    // The view outlives scene changes, so that it can react to the modes that follow.
    TE::Object::DontDestroyOnLoad(get_gameObject());
}

void FullScreenAdView::OnDestroy()
{
    // The handler is built from the same method and object as in Awake, to name the listener added
    // there.
    EventManager::RemoveListener<CurrentModeEvent>(
        EventManager::Handler<CurrentModeEvent, &FullScreenAdView::OnGameModeEvent>(this));
}

// Modes 3, 8 and 9 allow an ad outright; mode 1 does so while a main menu exists and reports its
// target visible. Other modes refuse.
bool FullScreenAdView::CanShowAd()
{
    const int32_t mode = CurrentMode();
    if (mode == 3 || mode == 8 || mode == 9)
        return true;
    if (mode != 1)
        return false;
    MainMenu* menu = TE::Object::FindObjectOfType<MainMenu>();
    return TE::Object::op_Implicit(menu) && menu->IsTargetVisible();
}

void FullScreenAdView::ApplyAd(bool show)
{
    if (!TE::Application::get_isPlaying() || AdState::GetCurrentAd() == nullptr || !show)
        return;
    // The texture is set even if the mode refuses the ad at this moment.
    if (TE::Object::op_Implicit(m_adQuad))
        if (TE::Material* material = m_adQuad->get_sharedMaterial(); TE::Object::op_Implicit(material))
            material->set_mainTexture(AdState::GetAdTexture());
    if (!CanShowAd())
        return;
    // OnGameModeEvent calls this while the view is inactive, so the coroutine runs on the shared
    // runner and not on this object.
    if (CoroutineRunner* runner = CoroutineRunner::get_Instance(); !TE::Object::RtIsNull(runner))
        runner->StartCoroutine(ShowAtEndOfFrame());
}

rt::Iterator FullScreenAdView::ShowAtEndOfFrame()
{
    co_yield rt::NewObject<TE::WaitForEndOfFrame>();
    ShowAd();
}

void FullScreenAdView::ShowAd()
{
    // Asked again because the mode or the menu may have changed since ApplyAd started the wait.
    if (!CanShowAd())
        return;
    if (game::Ads* ads = OnlineServicesManager::get_Ads())
        ads->trackEvent(PlacementText(), 0, "");
    // OnTap measures its delay from here.
    m_shownTime = TE::Time::get_time();
    // With a panel, opening goes through it and its Opened event leads to OnOpened. Without one,
    // the object is simply activated.
    if (ModalPanel* popup = get_gameObject()->GetComponent<ModalPanel>(); TE::Object::op_Implicit(popup))
        popup->Open();
    else
        get_gameObject()->SetActive(true);
    if (GameStateAccess* holder = GameStateAccess::get_Instance(); !TE::Object::RtIsNull(holder))
        holder->SetState(0);
    EventManager::Send<UICommandEvent>(UICommandEvent{kShownEvent});
}

void FullScreenAdView::OnOpened()
{
    // The layout runs when the camera is first found; later openings with the same camera keep it.
    if (!TE::Object::op_Implicit(m_overlayCamera))
    {
        TE::GameObject* hud = TE::GameObject::FindGameObjectWithTag(rt::StringNew(kHudCameraTag));
        m_overlayCamera = TE::Object::op_Implicit(hud) ? hud->GetComponent<TE::Camera>() : nullptr;
        if (TE::Object::op_Implicit(m_overlayCamera))
            LayOut(m_overlayCamera);
    }
    // The object is remembered when hidden, since OnClosed has to activate that same one.
    FindModeBlocker();
    if (TE::Object::op_Implicit(m_modeBlocker) && m_modeBlocker->get_activeSelf())
        m_modeBlocker->SetActive(false);
}

void FullScreenAdView::FindModeBlocker()
{
    // A blocker that still exists is kept; the search by mode runs again once it is gone.
    if (TE::Object::op_Implicit(m_modeBlocker))
        return;
    const int32_t mode = CurrentMode();
    if (mode == 1)
        m_modeBlocker = TE::GameObject::Find(rt::StringNew(kTitleBlocker));
    else if (mode == 2)
        m_modeBlocker = TE::GameObject::Find(rt::StringNew(kHomeBlocker));
    else if (mode == 3 || mode == 8 || mode == 9)
        for (const char* name : kSceneBlockers)
            if (TE::GameObject* found = TE::GameObject::Find(rt::StringNew(name));
                TE::Object::op_Implicit(found))
            {
                m_modeBlocker = found;
                break;
            }
}

// Works out the quad's scale and the pixel position of the image's top right corner, with the
// image centred on the screen.
FullScreenAdLayout FullScreenAdView::ComputeLayout(float screenWidth, float screenHeight, float textureWidth,
                                                   float textureHeight)
{
    double s = 1.0;
    // Images are shrunk to fit but never enlarged: 2048 x 1024 on a 1024 x 768 screen gives the
    // smaller of 0.5 and 0.75, so 0.5.
    if (textureWidth > screenWidth || textureHeight > screenHeight)
        s = std::min(static_cast<double>(screenWidth) / textureWidth,
                     static_cast<double>(screenHeight) / textureHeight);
    FullScreenAdLayout layout;
    // Converts to a screen 768 pixels high: an image that fits on a 1080 pixel screen gets 768 /
    // 1080, about 0.71, and so keeps its own pixel size.
    layout.scale = static_cast<float>(s * 768.0 / screenHeight);
    // Uses the unscaled image size. A 512 pixel image on a 1024 pixel screen has its right edge at
    // 256 + 512 = 768; a 2048 pixel one gets 1536, beyond the screen, and ClampCloseButton pulls
    // the button back.
    const float left = (screenWidth - textureWidth) / 2.0f;
    const float bottom = (screenHeight - textureHeight) / 2.0f;
    layout.cornerX = left + textureWidth;
    layout.cornerY = bottom + textureHeight;
    return layout;
}

TE::Vector3 FullScreenAdView::ClampCloseButton(TE::Vector3 world, float screenWidth, float screenHeight)
{
    // Half the view is 10 units high and the aspect ratio times 10 wide, less a margin of 1.4 for
    // the button: 1024 x 768 gives about 11.9, and 8.6 is the same margin at the top. The lower
    // bounds of 0 keep the button in the upper right quarter, and its z is fixed.
    const float right = screenWidth / screenHeight * 10.0f - 1.4f;
    return TE::Vector3{std::clamp(world.x, 0.0f, right), std::clamp(world.y, 0.0f, 8.6f), -80.0f};
}

void FullScreenAdView::LayOut(TE::Camera* camera)
{
    if (!TE::Object::op_Implicit(m_adQuad))
        return;
    TE::Material* material = m_adQuad->get_sharedMaterial();
    TE::Texture* texture = TE::Object::op_Implicit(material) ? material->get_mainTexture() : nullptr;
    // Without a texture there is no size to lay out from, so quad and button stay as they are.
    if (!TE::Object::op_Implicit(texture))
        return;
    const float sw = static_cast<float>(TE::Screen::get_width());
    const float sh = static_cast<float>(TE::Screen::get_height());
    const float tw = static_cast<float>(texture->get_width());
    const float th = static_cast<float>(texture->get_height());
    const FullScreenAdLayout layout = ComputeLayout(sw, sh, tw, th);
    // The quad's size from its texture (768 pixels are 20 units), then the layout's scale.
    constexpr float kUnitsPerPixel = 20.0f / 768.0f;
    // A 1024 x 768 image at scale 1 becomes about 26.7 by 20 units.
    m_adQuad->get_transform()->set_localScale(
        TE::Vector3{tw * kUnitsPerPixel * layout.scale, th * kUnitsPerPixel * layout.scale, 1.0f});
    if (!TE::Object::op_Implicit(m_closeButton))
        return;
    const TE::Vector3 corner = camera->ScreenToWorldPoint(TE::Vector3{layout.cornerX, layout.cornerY, 0.0f});
    m_closeButton->get_transform()->set_position(ClampCloseButton(corner, sw, sh));
}

void FullScreenAdView::OnTap()
{
    // Taps right after the ad appears are dropped, so one meant for the screen beneath does not
    // count as a click.
    if (TE::Time::get_time() - m_shownTime <= kTapDelay)
        return;
    get_gameObject()->SetActive(false);
    if (ModalPanel* popup = get_gameObject()->GetComponent<ModalPanel>(); TE::Object::op_Implicit(popup))
        popup->Close();
    AdState::ReportClick();
}

void FullScreenAdView::OnClosed()
{
    // Undoes the hiding done in OnOpened.
    if (TE::Object::op_Implicit(m_modeBlocker))
        m_modeBlocker->SetActive(true);
    // The image goes with the closed ad: its memory is given back, and the next mode change finds no
    // texture to show again (the cached file brings it back at the next start).
    if (TE::Transform* image = get_transform()->Find(rt::StringNew(kImageName)); TE::Object::op_Implicit(image))
        if (auto* renderer = image->GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
            if (TE::Material* material = renderer->get_sharedMaterial(); TE::Object::op_Implicit(material))
                if (TE::Texture* texture = material->get_mainTexture(); TE::Object::op_Implicit(texture))
                {
                    // Destroyed before the unload, and before Close sends its event.
                    TE::Object::Destroy(texture);
                    TE::Resources::UnloadUnusedAssets();
                }
    Close();
}

void FullScreenAdView::Close()
{
    AdState::HidePlacement(AdState::GetCurrentAd());
    // Mode 1 gets state 1 back; other modes keep the 0 that ShowAd set.
    if (GameStateAccess* holder = GameStateAccess::get_Instance(); !TE::Object::RtIsNull(holder))
        holder->SetState(CurrentMode() == 1 ? 1 : 0);
    get_gameObject()->SetActive(false);
    // Sent last, so listeners find the view already inactive.
    EventManager::Send<UICommandEvent>(UICommandEvent{kClosedEvent});
}

void FullScreenAdView::OnGameModeEvent(CurrentModeEvent event)
{
    const bool active = get_gameObject()->get_activeSelf();
    // Modes 4 and 5 close an ad that is up, by way of the panel so that its closed handler can
    // clean up.
    if ((event.mode == 4 || event.mode == 5) && active)
    {
        if (ModalPanel* popup = get_gameObject()->GetComponent<ModalPanel>(); TE::Object::op_Implicit(popup))
            popup->Close();
        return;
    }
    // An ad already on screen is not started again, and without a texture there is nothing to
    // show. ApplyAd still checks whether the mode allows it.
    if (!active && TE::Object::op_Implicit(AdState::GetAdTexture()))
        ApplyAd(true);
}

void FullScreenAdView::RegisterClass(rt::Image* image)
{
    using V = FullScreenAdView;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<V, TE::MonoBehaviour>(image, game::kGameNamespace, "FullScreenAdView",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(V, m_adQuad, Pub)
        .TORVO_RT_FIELD(V, m_closeButton, Pub)
        .TORVO_RT_FIELD(V, m_modeBlocker, P)
        .TORVO_RT_FIELD(V, m_shownTime, P)
        .TORVO_RT_FIELD(V, m_overlayCamera, P)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Awake)
        .TORVO_RT_METHOD(V, OnDestroy)
        .TORVO_RT_METHOD(V, CanShowAd, S)
        .TORVO_RT_METHOD(V, ApplyAd)
        .TORVO_RT_METHOD(V, ShowAtEndOfFrame)
        .TORVO_RT_METHOD(V, ShowAd)
        .TORVO_RT_METHOD(V, OnOpened)
        .TORVO_RT_METHOD(V, OnClosed)
        .TORVO_RT_METHOD(V, OnTap)
        .TORVO_RT_METHOD(V, Close)
        .TORVO_RT_METHOD(V, OnGameModeEvent)
        .TORVO_RT_METHOD(V, FindModeBlocker);
}
