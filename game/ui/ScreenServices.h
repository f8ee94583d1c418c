// Screen services the menus' dialogs use: the game-state access (the persistent holder of the
// advertising overlay, which the screens switch off while they are open, and of the cross-promotion
// drawer), the loading overlay shown while a login runs, and whether the game's start-up has run.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "platform/runtime/Delegate.h"

struct CrossPromoDrawer;
struct AdOverlayController;

// Told whether a cross-promotion drawer now exists.
struct DrawerReadyHandler : rt::TypedDelegate<void(bool)>
{
};

struct OverlayReadyHandler : rt::TypedDelegate<void(rt::Object*)>
{
};

struct GameStateAccess : TorvoEngine::MonoBehaviour
{
    static inline GameStateAccess* s_instance = nullptr;
    // The state last set (1 = the screens allow the advertising overlay, 0 = a screen is open), and how
    // many times it was set.
    int32_t m_state;
    int32_t m_changes;
    // The player's online session has been started by this holder.
    bool m_servicesStarted;
    // The advertising overlay this holder made on its object at its start-up (null until then).
    AdOverlayController* m_overlay;
    // Told with the overlay when it becomes ready.
    static inline OverlayReadyHandler* s_overlayReady = nullptr;

    void Ctor()
    {
        m_state = 1;
        MonoBehaviour::Ctor();
    }
    // The first holder of the run becomes the instance, outlives scene loads (it hears every scene load)
    // and makes the advertising overlay on its object; a later one (a holder placed in a later scene)
    // marks itself a duplicate and destroys its game object, leaving the first holder's drawer alone.
    void Awake();
    void OnDestroy();
    // The live holder, or null.
    static GameStateAccess* get_Instance()
    {
        return TorvoEngine::Object::RtIsNull(s_instance) ? nullptr : s_instance;
    }
    // The overlay is there and not destroyed.
    bool get_HasOverlay();
    static void add_OverlayReady(OverlayReadyHandler* handler) { rt::EventAdd(s_overlayReady, handler); }
    static void remove_OverlayReady(OverlayReadyHandler* handler)
    {
        rt::EventRemove(s_overlayReady, handler);
    }
    // The overlay hands itself over once it is ready: kept, and the ready handlers told.
    void SetOverlay(AdOverlayController* overlay);
    // Whether the screens allow the advertising overlay (0 while one is open): kept and passed to the
    // overlay while it is alive (nothing without one). The drawer's wanted flag has a member of its own
    // (m_drawerShow, SetDrawerState): a menu closing does not bring the drawer out.
    void SetState(int32_t state);
    // The start-up's services step: once per holder, automatic saving is turned back on (a login the
    // sign-in has already made, the game backend's among them, stays).
    void StartServices();

    // --- the cross-promotion drawer this holder owns ---
    CrossPromoDrawer* m_drawer;
    bool m_isDuplicate;   // a second holder, gone at its wake-up
    bool m_drawerPending; // from start-up until the drawer is made
    bool m_inputLocked;   // this holder holds an input lock while the drawer is open
    int32_t m_drawerShow; // the wanted value last given for the drawer (0 hidden)

    // The scene that makes the drawer when it loads (case 0) and the second scene of the map (case 1,
    // nothing more than the hiding every scene load does).
    static constexpr const char* kDrawerScene = "Home";
    static constexpr const char* kSecondScene = "Level";
    // The case of a scene name: 0 the drawer scene, 1 the second scene, -1 any other.
    static int32_t SceneCase(rt::String* name);

    static inline DrawerReadyHandler* s_drawerReady = nullptr;
    static void AddDrawerReady(DrawerReadyHandler* handler) { rt::EventAdd(s_drawerReady, handler); }
    static void RemoveDrawerReady(DrawerReadyHandler* handler) { rt::EventRemove(s_drawerReady, handler); }
    bool HasDrawer();
    bool IsDrawerPending() { return m_drawerPending; }
    // False without a drawer, else whether the drawer is wanted on screen.
    bool IsDrawerWanted();
    // Makes the drawer on this holder's object once (a later call only sets whether it is wanted),
    // listening to its states.
    void CreateDrawer(int32_t show);
    void DestroyDrawer();
    // Makes the drawer (hidden) now when the online services report ready, else once they do.
    void RequestDrawer();
    void OnServicesReady() { CreateDrawer(0); }
    // The holder's end: no more ready call, and the drawer goes with it.
    void ReleaseDrawer();
    // Open locks the game's input (once), Closed gives it back.
    void OnDrawerStateChanged(int32_t state);
    // Whether the drawer is wanted (0 hides it): kept, and passed to the drawer when there is one.
    void SetDrawerState(int32_t show);
    // Every scene load hides the drawer first; the drawer scene (read from the active scene) makes it.
    void OnSceneLoaded(TorvoEngine::SceneManagement::Scene scene,
                       TorvoEngine::SceneManagement::LoadSceneMode mode);
    // The class's empty hook.
    void OnLevelChanged() {}
};

struct LoadingOverlay : rt::Object
{
    static inline bool s_shown = false;
    static void Show() { s_shown = true; }
    static void Hide() { s_shown = false; }
    static bool get_IsShown() { return s_shown; }
};

// Whether the game's start-up has run: set once the build configuration has been read and its start-up
// prefab brought in (BuildConfig's wake-up), and kept for the rest of the process. A level scene that
// wakes before it brings in a start-up prefab of its own and waits for the services and the bundles.
struct GameStartup : rt::Object
{
    static inline bool s_isDone = false;
    static bool get_IsDone() { return s_isDone; }
    static void MarkDone() { s_isDone = true; }
};

// One dot of a paged row, a two-state indicator: its on and off looks are two children found by name
// at start; on shows the first and hides the second, off the reverse.
struct PageDot : TorvoEngine::MonoBehaviour
{
    bool m_selected;
    TorvoEngine::GameObject* m_onChild;
    TorvoEngine::GameObject* m_offChild;

    static constexpr const char* kOnChildName = "On";
    static constexpr const char* kOffChildName = "Off";

    void Ctor() { MonoBehaviour::Ctor(); }
    void Start() { FindLooks(); }
    void SetOn() { Show(true); }
    void SetOff() { Show(false); }
    void SetSelected() { Show(true); }
    void SetUnselected() { Show(false); }
    void FindLooks();
    void Show(bool on);
};

void RegisterScreenServiceClasses(rt::Image* image);
