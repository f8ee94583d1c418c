#include "game/ui/ScreenServices.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/services/AdOverlayController.h"
#include "game/services/CrossPromoDrawer.h"
#include "game/services/CrossPromoMotion.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
namespace SM = TorvoEngine::SceneManagement;
using HolderSceneLoadedAction = TorvoEngine::EngineActionOf<SM::Scene, SM::LoadSceneMode>;
} // namespace

void GameStateAccess::Awake()
{
    GameStateAccess* live = get_Instance();
    if (live != nullptr && live != this)
    {
        m_isDuplicate = true;
        TorvoEngine::Debug::Log(rt::StringNew("GameStateAccess: a second holder destroys itself"));
        TorvoEngine::Object::Destroy(get_gameObject());
        return;
    }
    if (live == this)
        return; // woken twice: subscribed already
    s_instance = this;
    m_drawerPending = true;
    TorvoEngine::Object::DontDestroyOnLoad(get_gameObject());
    m_overlay = get_gameObject()->AddComponent<AdOverlayController>();
    SM::SceneManager::add_sceneLoaded(
        rt::NewDelegate<HolderSceneLoadedAction, &GameStateAccess::OnSceneLoaded>(this));
}

void GameStateAccess::OnDestroy()
{
    if (s_instance == this)
        s_instance = nullptr;
    OnlineServicesManager::remove_ServicesReady(
        rt::NewDelegate<GameAction, &GameStateAccess::OnServicesReady>(this));
    if (!m_isDuplicate)
        ReleaseDrawer();
    SM::SceneManager::remove_sceneLoaded(
        rt::NewDelegate<HolderSceneLoadedAction, &GameStateAccess::OnSceneLoaded>(this));
}

int32_t GameStateAccess::SceneCase(rt::String* name)
{
    if (name == nullptr)
        return -1;
    const std::string text = rt::StringToUtf8(name);
    if (text == kDrawerScene)
        return 0;
    if (text == kSecondScene)
        return 1;
    return -1;
}

void GameStateAccess::OnSceneLoaded(SM::Scene scene, SM::LoadSceneMode)
{
    // Only the run's holder answers (a holder no longer the instance keeps its hands off).
    if (get_Instance() != this)
        return;
    // The active scene decides, not the one just loaded (an additive load keeps the active one). While
    // the first scene loads no scene is active yet: the loaded one stands in.
    rt::String* name = SM::SceneManager::GetActiveScene().get_name();
    if (name == nullptr || name->m_length == 0)
        name = scene.get_name();
    SetDrawerState(0);
    if (SceneCase(name) == 0)
        CreateDrawer(0);
}

bool GameStateAccess::get_HasOverlay()
{
    return TorvoEngine::Object::op_Implicit(m_overlay);
}

void GameStateAccess::SetOverlay(AdOverlayController* overlay)
{
    m_overlay = overlay;
    if (s_overlayReady != nullptr)
        s_overlayReady->Invoke(overlay);
}

void GameStateAccess::SetState(int32_t state)
{
    m_state = state;
    ++m_changes;
    if (get_HasOverlay())
        m_overlay->SetDisplayAllowed(state != 0);
}

void GameStateAccess::StartServices()
{
    if (m_servicesStarted)
        return;
    m_servicesStarted = true;
    TorvoEngine::Debug::Log(rt::StringNew("GameStateAccess: services started"));
    OnlineServicesManager::RaiseSessionStarting();
}

bool GameStateAccess::HasDrawer()
{
    return TorvoEngine::Object::op_Implicit(m_drawer);
}

bool GameStateAccess::IsDrawerWanted()
{
    return HasDrawer() && m_drawer->get_WantedVisible();
}

void GameStateAccess::SetDrawerState(int32_t show)
{
    m_drawerShow = show;
    if (HasDrawer())
        m_drawer->set_WantedVisible(show != 0);
}

void GameStateAccess::CreateDrawer(int32_t show)
{
    // The holder's own state belongs to the level controller: only the drawer hears `show` here.
    if (HasDrawer())
    {
        SetDrawerState(show);
        return;
    }
    TorvoEngine::Debug::Log(rt::StringNew("GameStateAccess: cross-promotion drawer created"));
    m_drawer = get_gameObject()->AddComponent<CrossPromoDrawer>();
    if (HasDrawer())
    {
        m_drawer->add_StateChanged(
            rt::NewDelegate<CrossPromoStateChangedHandler, &GameStateAccess::OnDrawerStateChanged>(this));
        m_drawer->set_UserTag(0);
    }
    if (s_drawerReady != nullptr)
        s_drawerReady->Invoke(HasDrawer());
    m_drawerPending = false;
    SetDrawerState(show);
}

void GameStateAccess::ReleaseDrawer()
{
    OnlineServicesManager::remove_ServicesReady(
        rt::NewDelegate<GameAction, &GameStateAccess::OnServicesReady>(this));
    if (!HasDrawer())
        return;
    m_drawer->remove_StateChanged(
        rt::NewDelegate<CrossPromoStateChangedHandler, &GameStateAccess::OnDrawerStateChanged>(this));
    TorvoEngine::Object::Destroy(m_drawer);
    m_drawer = nullptr;
}

void GameStateAccess::RequestDrawer()
{
    if (OnlineServicesManager::get_IsInitialized())
    {
        CreateDrawer(0);
        return;
    }
    OnlineServicesManager::add_ServicesReady(
        rt::NewDelegate<GameAction, &GameStateAccess::OnServicesReady>(this));
}

void GameStateAccess::DestroyDrawer()
{
    OnlineServicesManager::remove_ServicesReady(
        rt::NewDelegate<GameAction, &GameStateAccess::OnServicesReady>(this));
    if (!HasDrawer())
        return;
    TorvoEngine::Debug::Log(rt::StringNew("GameStateAccess: cross-promotion drawer destroyed"));
    m_drawer->remove_StateChanged(
        rt::NewDelegate<CrossPromoStateChangedHandler, &GameStateAccess::OnDrawerStateChanged>(this));
    TorvoEngine::Object::Destroy(m_drawer);
    m_drawer = nullptr;
}

void GameStateAccess::OnDrawerStateChanged(int32_t state)
{
    const auto s = static_cast<promo::DrawerState>(state);
    TorvoEngine::Debug::Log(
        rt::StringNew((std::string("GameStateAccess: drawer ") + promo::DrawerStateName(s)).c_str()));
    InputLockRegistry* registry =
        InputLockRegistry::IsInstantiated() ? Singleton<InputLockRegistry>::get_Instance() : nullptr;
    if (s == promo::DrawerState::Open && !m_inputLocked)
    {
        if (registry != nullptr)
        {
            registry->Register(this);
            registry->set_InputEnabled(0);
        }
        m_inputLocked = true;
    }
    else if (s == promo::DrawerState::Closed && m_inputLocked)
    {
        if (registry != nullptr)
        {
            registry->Unregister(this);
            registry->set_InputEnabled(1);
        }
        m_inputLocked = false;
    }
}

void RegisterScreenServiceClasses(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<OverlayReadyHandler>(image, game::kGameNamespace, "OverlayReadyHandler");
    rt::RegisterDelegate<DrawerReadyHandler>(image, game::kGameNamespace, "DrawerReadyHandler");
    using G = GameStateAccess;
    rt::ClassBuilder<G, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "GameStateAccess",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .staticField("s_instance", &G::s_instance, P)
        .field("m_state", &G::m_state, P)
        .field("m_changes", &G::m_changes, P)
        .field("m_servicesStarted", &G::m_servicesStarted, P)
        .field("m_overlay", &G::m_overlay, P)
        .field("m_drawer", &G::m_drawer, P)
        .field("m_isDuplicate", &G::m_isDuplicate, P)
        .field("m_drawerPending", &G::m_drawerPending, P)
        .field("m_inputLocked", &G::m_inputLocked, P)
        .field("m_drawerShow", &G::m_drawerShow, P)
        .staticField("s_overlayReady", &G::s_overlayReady, P)
        .staticField("s_drawerReady", &G::s_drawerReady, P)
        .constructor<&G::Ctor>()
        .method<&G::Awake>("Awake")
        .method<&G::OnDestroy>("OnDestroy")
        .method<&G::get_Instance>("get_Instance", S)
        .method<&G::SetState>("SetState")
        .method<&G::StartServices>("StartServices")
        .method<&G::HasDrawer>("HasDrawer")
        .method<&G::IsDrawerPending>("IsDrawerPending")
        .method<&G::IsDrawerWanted>("IsDrawerWanted")
        .method<&G::CreateDrawer>("CreateDrawer")
        .method<&G::DestroyDrawer>("DestroyDrawer")
        .method<&G::OnDrawerStateChanged>("OnDrawerStateChanged")
        .method<&G::RequestDrawer>("RequestDrawer")
        .method<&G::AddDrawerReady>("AddDrawerReady", S)
        .method<&G::RemoveDrawerReady>("RemoveDrawerReady", S)
        .method<&G::ReleaseDrawer>("ReleaseDrawer")
        .method<&G::OnServicesReady>("OnServicesReady")
        .method<&G::SetDrawerState>("SetDrawerState")
        .method<&G::OnSceneLoaded>("OnSceneLoaded")
        .method<&G::OnLevelChanged>("OnLevelChanged")
        .method<&G::get_HasOverlay>("get_HasOverlay")
        .method<&G::add_OverlayReady>("add_OverlayReady", S)
        .method<&G::remove_OverlayReady>("remove_OverlayReady", S)
        .method<&G::SetOverlay>("SetOverlay");
    using L = LoadingOverlay;
    rt::ClassBuilder<L>(image, game::kGameNamespace, "LoadingOverlay", rt::TypeAttr::Public)
        .staticField("s_shown", &L::s_shown, P)
        .method<&L::Show>("Show", S)
        .method<&L::Hide>("Hide", S)
        .method<&L::get_IsShown>("get_IsShown", S);
    rt::ClassBuilder<GameStartup>(image, game::kGameNamespace, "GameStartup", rt::TypeAttr::Public)
        .staticField("s_isDone", &GameStartup::s_isDone, P)
        .method<&GameStartup::get_IsDone>("get_IsDone", S)
        .method<&GameStartup::MarkDone>("MarkDone", S);
    rt::ClassBuilder<PageDot, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "PageDot",
                                                          rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_selected", &PageDot::m_selected, P)
        .field("m_onChild", &PageDot::m_onChild, P)
        .field("m_offChild", &PageDot::m_offChild, P)
        .constructor<&PageDot::Ctor>()
        .method<&PageDot::Start>("Start")
        .method<&PageDot::SetOn>("SetOn")
        .method<&PageDot::SetOff>("SetOff")
        .method<&PageDot::SetSelected>("SetSelected")
        .method<&PageDot::SetUnselected>("SetUnselected");
}

void PageDot::FindLooks()
{
    TorvoEngine::Transform* t = get_transform();
    TorvoEngine::Transform* on = t->Find(rt::StringNew(kOnChildName));
    TorvoEngine::Transform* off = t->Find(rt::StringNew(kOffChildName));
    m_onChild = TorvoEngine::Object::op_Implicit(on) ? on->get_gameObject() : nullptr;
    m_offChild = TorvoEngine::Object::op_Implicit(off) ? off->get_gameObject() : nullptr;
}

void PageDot::Show(bool on)
{
    m_selected = on;
    // A dot made this frame has not started yet: its looks are found on first use.
    if (m_onChild == nullptr && m_offChild == nullptr)
        FindLooks();
    if (TorvoEngine::Object::op_Implicit(m_onChild))
        m_onChild->SetActive(on);
    if (TorvoEngine::Object::op_Implicit(m_offChild))
        m_offChild->SetActive(!on);
}
