// The HUD's button: a widget that reports each pointer event the input manager hands it (the event's
// kind and screen position) to its touch handlers, and that may carry the description of a game event
// to send when it is activated. A click activates it the way the widgets' press notification runs
// (enclosing elements first) unless its tap action is off; its companions may activate it themselves.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/Events.h"
#include "game/ui/UIElement.h"
#include "platform/runtime/Delegate.h"

struct EventDescription;
namespace TorvoEngine
{
struct Animation;
}

// (event kind, screen position)
struct HudTouchHandler : rt::TypedDelegate<void(int32_t, TorvoEngine::Vector3)>
{
};

struct HudButton : HudElement
{
    EventDescription* m_event;
    bool m_tapEnabled;
    HudTouchHandler* m_touched;
    int32_t m_activations;

    void Ctor();
    void add_Touched(HudTouchHandler* handler) { m_touched = rt::Combine(m_touched, handler); }
    void remove_Touched(HudTouchHandler* handler) { m_touched = rt::Remove(m_touched, handler); }
    EventDescription* get_Event() { return m_event; }
    void set_TapEnabled(bool on) { m_tapEnabled = on; }
    // The touch handlers hear every event; a click (kind 1) then activates the button while its tap
    // action is on.
    void OnInputBody(int32_t kind, rt::Object* data);
    // Activation: counts it and sends the carried event (a description of an event the bus cannot send
    // logs and sends nothing).
    void OnRefreshBody();

    static void RegisterClass(rt::Image* image);
};

// Plays or stops its object's animation when an on/off event (IntFlagPair: number, on) of its number
// passes on the event bus, or on any touch of its own button when it plays on press. Its number comes
// from the button's event description when that names the on/off event: the first parameter's text, a
// name of the toggle channels.
struct EventAnimationToggle : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kDefaultAnimation = "Toggle";
    static constexpr const char* kToggleEventType = "IntFlagPair";
    // The toggle channels by name; the index is the number.
    static constexpr const char* kChannels[5] = {"None", "Hint", "Tutorial", "Reward", "Goal"};

    rt::String* m_animationName;
    bool m_playOnPress;
    HudButton* m_button;
    int32_t m_toggleNumber;
    TorvoEngine::Animation* m_animation;
    bool m_initialised;

    void Ctor();
    void Start() { Initialise(); }
    void Initialise();
    void OnDestroy();
    void OnButtonEvent(int32_t kind, TorvoEngine::Vector3 position);
    void OnToggleEvent(IntFlagPair event);
    void Play();
    void Stop();
    void BroadcastStop();
    // The number of a channel name (case-sensitive), -1 for none.
    static int32_t ChannelNumber(rt::String* name);

    static void RegisterClass(rt::Image* image);
};

// Turns a swipe on its button into the button's activation: from the press (kind 0) to a held move
// (kind 5), the move in screen heights along the normalised direction (or its length without one) must
// exceed the threshold. With the tap blocked, only the swipe activates the button.
struct SwipeTrigger : TorvoEngine::MonoBehaviour
{
    bool m_useDirection;
    TorvoEngine::Vector3 m_direction;
    float m_threshold;
    bool m_blockTap;
    HudButton* m_button;
    TorvoEngine::Vector3 m_pressPosition;

    void Ctor();
    void Start();
    void OnDestroy();
    void OnButtonEvent(int32_t kind, TorvoEngine::Vector3 position);
    // The swipe's measure for a move of `delta` screen heights.
    float Measure(TorvoEngine::Vector3 delta);

    static void RegisterClass(rt::Image* image);
};
