/*
 * Keeps one GameStateAccess holder alive across scene loads and runs the advertising overlay, the
 * cross-promotion drawer and the drawer's input lock through it. Awake claims the instance and
 * subscribes to scene loads; each load hides the drawer, and the drawer scene then creates it if
 * needed. The drawer reports its states back to the holder, which locks or frees the input.
 * OnDestroy takes the subscriptions back. The page dot is independent of all this, and one
 * function registers every class with the runtime.
 */
#include "game/ui/ScreenServices.h"

#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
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
    // A destroyed holder reads as null here, so a new one can take over from it.
    GameStateAccess* live = get_Instance();
    if (live != nullptr && live != this)
    {
        // Marked before Destroy because OnDestroy reads the flag later to decide about the drawer.
        // The early return also means a duplicate makes no overlay and never hears scene loads.
        m_isDuplicate = true;
        TorvoEngine::Debug::Log(rt::StringNew("GameStateAccess: a second holder destroys itself"));
        TorvoEngine::Object::Destroy(get_gameObject());
        return;
    }
    if (live == this)
        return; // woken twice: subscribed already
    // Set before the overlay is added: AddComponent wakes the new component at once, and code
    // running in that wake-up must already find this holder as the instance.
    s_instance = this;
    m_drawerPending = true;
    TorvoEngine::Object::DontDestroyOnLoad(get_gameObject());
    m_overlay = get_gameObject()->AddComponent<AdOverlayController>();
    SM::SceneManager::add_sceneLoaded(
        rt::NewDelegate<HolderSceneLoadedAction, &GameStateAccess::OnSceneLoaded>(this));
}

void GameStateAccess::OnDestroy()
{
    // Only the current instance clears the pointer. A duplicate going away must leave the first
    // holder reachable.
    if (s_instance == this)
        s_instance = nullptr;
    // Delegates match by target and method, so a newly made one removes the one RequestDrawer
    // added. Removing a handler that was never added changes nothing, which lets a duplicate run
    // this too.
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
    // The match is exact, including case: "Home" gives 0, "Level" gives 1, "home" gives -1.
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
    // Comes before the scene test, so a drawer made in the first scene is hidden in every other
    // one too. The drawer scene also asks for it hidden; showing it takes a separate
    // SetDrawerState.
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
    // Stored before the handlers run, so a handler that asks the holder already finds the overlay.
    m_overlay = overlay;
    if (s_overlayReady != nullptr)
        s_overlayReady->Invoke(overlay);
}

void GameStateAccess::SetState(int32_t state)
{
    // State and count are kept even without an overlay. The count rises on every call, also when
    // the value repeats: setting 1 twice adds 2. Any non-zero state allows the display.
    m_state = state;
    ++m_changes;
    if (get_HasOverlay())
        m_overlay->SetDisplayAllowed(state != 0);
}

void GameStateAccess::StartServices()
{
    if (m_servicesStarted)
        return;
    // Set before the work, so a call arriving during it returns at once.
    m_servicesStarted = true;
    TorvoEngine::Debug::Log(rt::StringNew("GameStateAccess: services started"));
    // Automatic saving comes back on here. This is no new maker session: the notification of one would
    // end the game backend's login, which the sign-in made before the start-up came this far.
    GameProgress::EnableAutoSave();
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
    // Remembered even when there is no drawer to tell.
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
        // Subscribed before the wanted state is given at the end of this method, so the first
        // state changes already reach OnDrawerStateChanged and the input lock follows them.
        m_drawer->add_StateChanged(
            rt::NewDelegate<CrossPromoStateChangedHandler, &GameStateAccess::OnDrawerStateChanged>(this));
        m_drawer->set_UserTag(0);
    }
    // Handlers hear false if the component could not be added. They run before the pending flag is
    // cleared and before `show` is applied, so a wanted state set inside a handler is overwritten
    // by `show`.
    if (s_drawerReady != nullptr)
        s_drawerReady->Invoke(HasDrawer());
    m_drawerPending = false;
    SetDrawerState(show);
}

void GameStateAccess::ReleaseDrawer()
{
    // Services becoming ready later would otherwise call a holder that is going away and have it
    // make a new drawer.
    OnlineServicesManager::remove_ServicesReady(
        rt::NewDelegate<GameAction, &GameStateAccess::OnServicesReady>(this));
    if (!HasDrawer())
        return;
    m_drawer->remove_StateChanged(
        rt::NewDelegate<CrossPromoStateChangedHandler, &GameStateAccess::OnDrawerStateChanged>(this));
    // Destroys the drawer component only; the game object it sits on is the holder's own.
    TorvoEngine::Object::Destroy(m_drawer);
    // Cleared by hand because Destroy takes effect at the end of the frame, and HasDrawer must
    // answer false from now on.
    m_drawer = nullptr;
}

void GameStateAccess::RequestDrawer()
{
    if (OnlineServicesManager::get_IsInitialized())
    {
        CreateDrawer(0);
        return;
    }
    // The handler stays subscribed until DestroyDrawer or the holder's end. A ready call that
    // finds the drawer already made only sets it hidden again.
    OnlineServicesManager::add_ServicesReady(
        rt::NewDelegate<GameAction, &GameStateAccess::OnServicesReady>(this));
}

void GameStateAccess::DestroyDrawer()
{
    // Also cancels a request still waiting for the services. The holder itself lives on, so a
    // later request or a load of the drawer scene can make a new drawer.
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
    // Every state is logged, including those that touch neither branch below.
    TorvoEngine::Debug::Log(
        rt::StringNew((std::string("GameStateAccess: drawer ") + promo::DrawerStateName(s)).c_str()));
    // Asked for only when it already exists, so a drawer event uses a registry but does not bring
    // one into being.
    InputLockRegistry* registry =
        InputLockRegistry::IsInstantiated() ? Singleton<InputLockRegistry>::get_Instance() : nullptr;
    // The flag pairs each lock with one release: Open, Open, Closed registers once and unregisters
    // once, and a Closed with no Open before it does nothing.
    if (s == promo::DrawerState::Open && !m_inputLocked)
    {
        if (registry != nullptr)
        {
            registry->Register(this);
            registry->set_InputEnabled(0);
        }
        // Set even without a registry, so the flag follows the drawer and the next Closed clears
        // it.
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
    // The handler types come first because the static event fields of GameStateAccess use them.
    rt::RegisterDelegate<OverlayReadyHandler>(image, game::kGameNamespace, "OverlayReadyHandler");
    rt::RegisterDelegate<DrawerReadyHandler>(image, game::kGameNamespace, "DrawerReadyHandler");
    using G = GameStateAccess;
    rt::ClassBuilder<G, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "GameStateAccess",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(G, s_instance, P)
        .TORVO_RT_FIELD(G, m_state, P)
        .TORVO_RT_FIELD(G, m_changes, P)
        .TORVO_RT_FIELD(G, m_servicesStarted, P)
        .TORVO_RT_FIELD(G, m_overlay, P)
        .TORVO_RT_FIELD(G, m_drawer, P)
        .TORVO_RT_FIELD(G, m_isDuplicate, P)
        .TORVO_RT_FIELD(G, m_drawerPending, P)
        .TORVO_RT_FIELD(G, m_inputLocked, P)
        .TORVO_RT_FIELD(G, m_drawerShow, P)
        .TORVO_RT_STATIC_FIELD(G, s_overlayReady, P)
        .TORVO_RT_STATIC_FIELD(G, s_drawerReady, P)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, Awake)
        .TORVO_RT_METHOD(G, OnDestroy)
        .TORVO_RT_METHOD(G, get_Instance, S)
        .TORVO_RT_METHOD(G, SetState)
        .TORVO_RT_METHOD(G, StartServices)
        .TORVO_RT_METHOD(G, HasDrawer)
        .TORVO_RT_METHOD(G, IsDrawerPending)
        .TORVO_RT_METHOD(G, IsDrawerWanted)
        .TORVO_RT_METHOD(G, CreateDrawer)
        .TORVO_RT_METHOD(G, DestroyDrawer)
        .TORVO_RT_METHOD(G, OnDrawerStateChanged)
        .TORVO_RT_METHOD(G, RequestDrawer)
        .TORVO_RT_METHOD(G, AddDrawerReady, S)
        .TORVO_RT_METHOD(G, RemoveDrawerReady, S)
        .TORVO_RT_METHOD(G, ReleaseDrawer)
        .TORVO_RT_METHOD(G, OnServicesReady)
        .TORVO_RT_METHOD(G, SetDrawerState)
        .TORVO_RT_METHOD(G, OnSceneLoaded)
        .TORVO_RT_METHOD(G, OnLevelChanged)
        .TORVO_RT_METHOD(G, get_HasOverlay)
        .TORVO_RT_METHOD(G, add_OverlayReady, S)
        .TORVO_RT_METHOD(G, remove_OverlayReady, S)
        .TORVO_RT_METHOD(G, SetOverlay);
    using L = LoadingOverlay;
    // This class and GameStartup hold nothing but static members, so they are registered without a
    // constructor.
    rt::ClassBuilder<L>(image, game::kGameNamespace, "LoadingOverlay", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(L, s_shown, P)
        .TORVO_RT_METHOD(L, Show, S)
        .TORVO_RT_METHOD(L, Hide, S)
        .TORVO_RT_METHOD(L, get_IsShown, S);
    rt::ClassBuilder<GameStartup>(image, game::kGameNamespace, "GameStartup", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(GameStartup, s_isDone, P)
        .TORVO_RT_METHOD(GameStartup, get_IsDone, S)
        .TORVO_RT_METHOD(GameStartup, MarkDone, S);
    // FindLooks and Show are left out: the runtime sees the setters and Start, which call them.
    rt::ClassBuilder<PageDot, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "PageDot",
                                                          rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(PageDot, m_selected, P)
        .TORVO_RT_FIELD(PageDot, m_onChild, P)
        .TORVO_RT_FIELD(PageDot, m_offChild, P)
        .constructor<&PageDot::Ctor>()
        .TORVO_RT_METHOD(PageDot, Start)
        .TORVO_RT_METHOD(PageDot, SetOn)
        .TORVO_RT_METHOD(PageDot, SetOff)
        .TORVO_RT_METHOD(PageDot, SetSelected)
        .TORVO_RT_METHOD(PageDot, SetUnselected);
}

void PageDot::FindLooks()
{
    // Find looks by name from the dot's own transform. A child that is missing leaves its pointer
    // null, and Show then skips it.
    TorvoEngine::Transform* t = get_transform();
    TorvoEngine::Transform* on = t->Find(rt::StringNew(kOnChildName));
    TorvoEngine::Transform* off = t->Find(rt::StringNew(kOffChildName));
    m_onChild = TorvoEngine::Object::op_Implicit(on) ? on->get_gameObject() : nullptr;
    m_offChild = TorvoEngine::Object::op_Implicit(off) ? off->get_gameObject() : nullptr;
}

void PageDot::Show(bool on)
{
    // Recorded before the looks are touched, so the state holds even for a dot with no such
    // children.
    m_selected = on;
    // A dot made this frame has not started yet: its looks are found on first use.
    if (m_onChild == nullptr && m_offChild == nullptr)
        FindLooks();
    // Each look is tested on its own, so a dot with only an "On" child still switches that one.
    if (TorvoEngine::Object::op_Implicit(m_onChild))
        m_onChild->SetActive(on);
    if (TorvoEngine::Object::op_Implicit(m_offChild))
        m_offChild->SetActive(!on);
}
