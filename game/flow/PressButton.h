// The game's touch button for menus and the HUD: it grows while pressed and eases back in real time,
// clicks, notifies its element hierarchy, reports every touch event through its Pressed event and runs
// up to two method references when activated. Its press notification is its activation: a tap (down
// and up on the button) activates it once, on the release; a highlighting button activates on the press
// instead (and again when the finger comes back onto it), and one that keeps its look while held on
// every frame it is held. AnimationCallbackRelay forwards
// two animation-driven calls; ButtonLock holds a button in its refused state while it lives.
// PressAnimation plays a named clip of the object's animation when its button goes down and puts the
// pose back once the press is over. UnlockReveal is the lock overlay over a button: shown while its
// progress state is locked, hidden once unlocked, and played once as the unlock's reveal.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameBehaviour.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/level/MethodReference.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct AudioClip;
struct ParticleSystem;
} // namespace TorvoEngine
struct EpisodeView;
struct LevelReference;

struct PressedHandler : rt::TypedDelegate<void(int32_t, rt::Object*)>
{
};

struct PressButton : HudElement
{
    // Touch event types the input manager sends: down on the button, up on the button the press
    // started on, the pointer entering it, leaving it (or the press cancelled), coming back onto it
    // during its press, and held during its press.
    static constexpr int32_t kDown = 0, kUp = 1, kPressed = 2, kCancel = 3, kBackOn = 4, kHeld = 5;
    static constexpr float kScaleRate = 7.0f; // per second of real time

    MethodReference* m_action;
    MethodReference* m_secondaryAction;
    bool m_feedback;
    float m_pressScale;
    bool m_keepLookWhileHeld;
    bool m_highlight;
    TorvoEngine::Object* m_sound; // an AudioClip
    bool m_noDefaultSound;
    bool m_isPressed;
    bool m_isHeld;
    TorvoEngine::Vector3 m_baseScale;
    PressedHandler* m_pressed;
    bool m_playSoundOnRelease;
    bool m_suppressLook;
    // The button's own enabled state: while false, activation runs no binding (a button lock
    // writes it).
    bool m_buttonEnabled;
    // Set by a screen whose work the button started (a video channel playing): while busy, activation
    // runs no binding either.
    bool m_busy;

    void Ctor();
    void add_Pressed(PressedHandler* handler) { m_pressed = rt::Combine(m_pressed, handler); }
    void remove_Pressed(PressedHandler* handler) { m_pressed = rt::Remove(m_pressed, handler); }
    void Start();
    void Update();
    void OnInput(int32_t type, rt::Object* data);
    // The element's press notification: runs the bindings.
    void OnRefresh() { Activate(); }
    // Runs the secondary binding when it resolves, then returns the first binding's result (none
    // when it names no component, or while the button is disabled).
    rt::Object* Activate();
    MethodReference* get_Target() { return m_action; }
    MethodReference* get_SecondaryAction() { return m_secondaryAction; }
    void set_SuppressLook(bool value) { m_suppressLook = value; }
    void set_PlaySoundOnRelease(bool value) { m_playSoundOnRelease = value; }
    bool get_Busy() { return m_busy; }
    void set_Busy(bool busy) { m_busy = busy; }
    void PlayClick();

    // The binding's component and method; false when either cannot be resolved.
    static bool Resolve(MethodReference* binding, TorvoEngine::Component** component, rt::Method** method);
    // Invokes the resolved method with the binding's argument values; none when it does not resolve.
    static rt::Object* InvokeBinding(MethodReference* binding);

    static void RegisterClass(rt::Image* image);
};

struct AnimationCallbackRelay : TorvoEngine::MonoBehaviour
{
    GameAction* m_first;
    GameAction* m_second;

    void Ctor() { MonoBehaviour::Ctor(); }
    void InvokeFirst()
    {
        if (m_first != nullptr)
            m_first->Invoke();
    }
    void InvokeSecond()
    {
        if (m_second != nullptr)
            m_second->Invoke();
    }
};

namespace TorvoEngine
{
struct Animation;
}

struct PressAnimation : TorvoEngine::MonoBehaviour
{
    // How much longer than the clip the pose is held before the release is awaited.
    static constexpr float kClipWaitFactor = 1.05f;

    bool m_waitForClip;
    rt::String* m_clipName;
    PressButton* m_button;
    TorvoEngine::Animation* m_animation;
    bool m_isPressed;
    bool m_subscribed;

    void Ctor();
    bool get_WaitForClip() { return m_waitForClip; }
    void set_WaitForClip(bool value) { m_waitForClip = value; }
    rt::String* get_ClipName() { return m_clipName; }
    void set_ClipName(rt::String* value) { m_clipName = value; }
    void Awake();
    void OnDestroy() { Unsubscribe(); }
    // Back to the clip's first pose, at the rest scale.
    void OnEnable();
    void Unsubscribe();
    // The button's Pressed event: a press plays the clip, a release or cancel ends the press.
    void OnPressed(int32_t type, rt::Object* data);
    // Holds the clip (for its length when waiting for it) and the press, then rests the pose.
    rt::Iterator PlayAndRest(float length);
};

struct ButtonLock : GameBehaviour
{
    PressButton* m_button;

    void Ctor() { GameBehaviour::Ctor(); }
    void Awake();
    void OnDestroy();
    // A press the button did not accept plays the game data's refusal sound.
    void OnButtonPressed(bool accepted);
    // The Pressed event's form: a release while the button is disabled is a refused press.
    void OnButtonEvent(int32_t type, rt::Object* data);
    static void SetButtonEnabled(PressButton* button, bool enabled);
};

// A level-select item: the level it stands for, by index into a level list holder's levels.
struct LevelSelectItem : GameBehaviour
{
    int32_t m_levelIndex;

    void Ctor() { GameBehaviour::Ctor(); }
    int32_t get_LevelIndex() { return m_levelIndex; }
    // The holder's level at the item's index; null without a holder or past its list.
    LevelReference* FindLevel(EpisodeView* holder);
};

// The lock overlay of a button, driven by a progress state: 0 locked (shown; the button's look stays
// still unless it is a level item's), 1 unlocked (hidden), 2 unlock pending: the reveal plays once and
// the state becomes 1 (a level already completed in the level list holder hides at once instead).
struct UnlockReveal : GameBehaviour
{
    rt::String* m_stateKey;
    TorvoEngine::AudioClip* m_sound;
    TorvoEngine::ParticleSystem* m_particles;
    bool m_started;
    EpisodeView* m_levelSource;
    bool m_wasPlaying;

    static constexpr const char* kDefaultStateKey = "unlock_reveal";
    static constexpr int32_t kLocked = 0, kUnlocked = 1, kPending = 2;

    void Ctor();
    void Awake();
    void Start();
    void OnEnable();
    // From outside only once started.
    void Refresh();
    void RefreshNow();
    void Reveal();
    rt::Iterator PlayParticlesAfter(float seconds);

private:
    PressButton* ParentButton();
};

void RegisterPressButtonClasses(rt::Image* image);
