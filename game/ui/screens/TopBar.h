// The persistent bar along the top edge of the screen that carries up to four entries (the menus' and
// the HUD's buttons and counters). Screens show or hide an entry and make it usable or not: a hidden
// entry slides 3 units up out of view, a disabled one switches its content and collider off; the bar
// lays the visible entries of its left group rightwards from the group's origin and those of its right
// group leftwards. A screen may take an entry over for a while (calls made meanwhile only change the
// state it gets back on release), and a rule component lets an entry follow the activation manager's
// conditions instead of explicit calls.
#pragma once

#include "game/core/GameBehaviour.h"
#include "game/ui/screens/ConditionalActivationManager.h"
#include "platform/runtime/Delegate.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct Transform;
}

// One entry of the bar, on a direct child of one of its two groups.
struct RegistryEntry : GameBehaviour
{
    TorvoEngine::GameObject* m_content;
    float m_leftExtent;
    float m_rightExtent;
    bool m_shown;
    bool m_enabled;

    // A hidden entry sits this far above its place.
    static constexpr float kHiddenRise = 3.0f;

    void Ctor();
    // Stores both flags, slides the entry to its row or above it, switches the content and the
    // collider by the enabled flag, and tells the entry's object OnEntryShown/OnEntryHidden and
    // OnEntryEnabled/OnEntryDisabled (receivers not required).
    void Apply(bool shown, bool enabled);
    void SetX(float x);
    float GetWidth() { return m_leftExtent + m_rightExtent; }
    float get_LeftExtent() { return m_leftExtent; }
    float get_RightExtent() { return m_rightExtent; }
    bool get_Shown() { return m_shown; }
    bool get_Enabled() { return m_enabled; }
    // Stores the flag only.
    void set_Enabled(bool enabled) { m_enabled = enabled; }
    // The editor's outline: a white wire box over the entry's width, 2 units high.
    void OnDrawGizmos();

    static void RegisterClass(rt::Image* image);
};

// The state an overridden entry gets back.
struct RegistryEntryState : rt::Object
{
    bool m_shown;
    bool m_enabled;

    void Ctor() {}
    static RegistryEntryState* Make(bool shown, bool enabled);
};

namespace game
{
// The bar. (Its own namespace keeps it apart from the engine's object-registry lock.)
struct ObjectRegistry : GameBehaviour
{
    rt::Array<RegistryEntry*>* m_entries;
    TorvoEngine::Transform* m_leftGroup;
    TorvoEngine::Transform* m_rightGroup;
    rt::Dictionary<int32_t, bool>* m_overridden;
    rt::Dictionary<int32_t, RegistryEntryState*>* m_savedStates;

    static inline ObjectRegistry* s_instance = nullptr;
    static constexpr const char* kLeftGroupName = "LeftEntries";
    static constexpr const char* kRightGroupName = "RightEntries";
    static constexpr int32_t kEntryCount = 4;

    void Ctor() { GameBehaviour::Ctor(); }
    // The live bar; without one, a new bar from the game data's prefab (null when the data has none).
    static ObjectRegistry* get_Instance();
    static bool HasInstance() { return TorvoEngine::Object::op_Implicit(s_instance); }
    // A second bar destroys itself; the first becomes the instance, survives scene loads, finds its
    // groups, and starts every entry hidden and enabled.
    void Awake();
    void Update() { LayoutEntries(); }
    void OnDestroy();
    // Applies the state to a live entry, or, while the entry is taken over, keeps it for the release.
    void ActivateEntry(int32_t index, bool shown, bool enabled);
    bool GetEntryShown(int32_t index);
    bool GetEntryEnabled(int32_t index);
    // Takes the entry over with the given state; the state to give back is the current one (keep
    // current) or the given one. An entry already taken changes nothing.
    void OverrideEntry(int32_t index, bool shown, bool enabled, bool keepCurrent);
    void ReleaseEntry(int32_t index);
    // Puts the bar at the top edge of the main camera's view and lays out both groups.
    void LayoutEntries();

    static void RegisterClass(rt::Image* image);

private:
    RegistryEntry* LiveEntry(int32_t index);
};
} // namespace game

struct VisibilityBindingChanged : rt::TypedDelegate<void(bool)>
{
};

// A value the activation manager decides from condition lists: true while any show condition holds and
// no hide condition does. It is the manager's listener: its show and hide lists are the enabling and
// disabling conditions, and the manager's changes reach Notify.
struct VisibilityBinding : rt::Object
{
    VisibilityBindingChanged* m_changed;
    // The state keys (the manager's condition numbers).
    rt::List<int32_t>* m_showStates;
    rt::List<int32_t>* m_hideStates;

    void Ctor();
    // The keys as the manager's conditions.
    rt::List<ActivationCondition>* GetShowStates() { return AsConditions(m_showStates); }
    rt::List<ActivationCondition>* GetHideStates() { return AsConditions(m_hideStates); }
    void Notify(bool value);

    static void RegisterClass(rt::Image* image);

private:
    static rt::List<ActivationCondition>* AsConditions(rt::List<int32_t>* keys);
};

// Lets a bar entry follow two bindings: one decides whether it shows, the other whether it is enabled.
struct RegistryEntryVisibility : TorvoEngine::MonoBehaviour
{
    VisibilityBinding* m_shownBinding;
    VisibilityBinding* m_enabledBinding;
    int32_t m_entryIndex;

    void Ctor();
    void Start();
    void OnDestroy();
    void SetShown(bool shown);
    void SetEnabled(bool enabled);
    // The state the entry really took, recorded with the manager so that it compares against it.
    void OnEntryShown();
    void OnEntryHidden();
    void OnEntryEnabled();
    void OnEntryDisabled();

    static void RegisterClass(rt::Image* image);
};
