/*
 * Turns pointer events on a HUD button into activations and lets two companion components on the
 * same object listen in. OnInputBody passes an event to the touch handlers and then, for a click,
 * refreshes the hierarchy; OnRefreshBody sends the game event the button carries. SwipeTrigger
 * asks for the same refresh once a drag is long enough, while EventAnimationToggle plays or stops
 * an animation when its number passes on the event bus. Both companions find the button with
 * GetComponent, subscribe when they start and unsubscribe in OnDestroy.
 */
#include "game/ui/HudButton.h"

#include <cmath>
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/input/Screen.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/EventDescription.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

// ---- HudButton

void HudButton::Ctor()
{
    HudElement::Ctor();
    m_event = nullptr;
    m_tapEnabled = true;
    m_touched = nullptr;
    m_activations = 0;
}

void HudButton::OnInputBody(int32_t kind, rt::Object* data)
{
    // Data of another type leaves the position at (0, 0, 0); the handlers are still told the kind.
    TE::Vector3 position{};
    if (auto* event = rt::As<WidgetInputEvent>(data); event != nullptr)
        position = event->position;
    // The handlers run before m_tapEnabled is read, so a handler that switches the tap off also
    // cancels the activation of the very click it is being told about.
    if (HudTouchHandler* touched = m_touched)
        touched->Invoke(kind, position);
    if (kind == InputLockRegistry::kEventClick && m_tapEnabled)
        RefreshHierarchy(this);
}

void HudButton::OnRefreshBody()
{
    // Counted before the event is looked at, so the number also rises for a button with no event,
    // with an invalid one, or with one whose sending fails.
    ++m_activations;
    if (m_event == nullptr || !m_event->IsValid())
        return;
    // A managed exception from Send ends here as a warning, so a description that cannot be sent
    // does not break off the refresh that led to this call.
    try
    {
        m_event->Send();
    }
    catch (const rt::ManagedException&)
    {
        TE::Debug::LogWarning(
            rt::StringConcat(rt::StringNew("HudButton: cannot send the event "), m_event->GetTypeName()),
            this);
    }
}

void HudButton::RegisterClass(rt::Image* image)
{
    rt::RegisterDelegate<HudTouchHandler>(image, game::kGameNamespace, "HudTouchHandler");
    using H = HudButton;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // The two bodies are registered as virtuals under the names OnInput and OnRefresh, without the
    // Body suffix; renaming either string would detach the body from callers that go by the
    // registered name.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<H, HudElement>(image, game::kGameNamespace, "HudButton", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(H, m_event, Pub)
        .TORVO_RT_FIELD(H, m_tapEnabled, Pub)
        .TORVO_RT_FIELD(H, m_touched, P)
        .TORVO_RT_FIELD(H, m_activations, P)
        .constructor<&H::Ctor>()
        .TORVO_RT_METHOD(H, add_Touched)
        .TORVO_RT_METHOD(H, remove_Touched)
        .TORVO_RT_METHOD(H, get_Event)
        .TORVO_RT_METHOD(H, set_TapEnabled)
        .method<&H::OnInputBody>("OnInput", V)
        .method<&H::OnRefreshBody>("OnRefresh", V);
}

// ---- EventAnimationToggle

void EventAnimationToggle::Ctor()
{
    MonoBehaviour::Ctor();
    m_animationName = rt::StringNew(kDefaultAnimation);
    m_playOnPress = false;
    m_button = nullptr;
    // 0 is also the index of "None", so a toggle that gets no channel from its button answers
    // events numbered 0.
    m_toggleNumber = 0;
    m_animation = nullptr;
    m_initialised = false;
}

// Linear search by exact text: "Reward" gives 3, "reward" gives -1. The order of kChannels fixes
// the numbers sent on the bus, so inserting a name in the middle renumbers those after it.
int32_t EventAnimationToggle::ChannelNumber(rt::String* name)
{
    const std::string text = rt::StringToUtf8(name);
    for (int32_t i = 0; i < static_cast<int32_t>(sizeof(kChannels) / sizeof(kChannels[0])); ++i)
        if (text == kChannels[i])
            return i;
    return -1;
}

void EventAnimationToggle::Initialise()
{
    // Start and Play both come here, in either order; the flag keeps the second call from adding
    // the handlers twice, which would run each of them twice per event.
    if (m_initialised)
        return;
    m_button = GetComponent<HudButton>();
    if (TE::Object::op_Implicit(m_button))
    {
        m_button->add_Touched(rt::NewDelegate<HudTouchHandler, &EventAnimationToggle::OnButtonEvent>(this));
        EventDescription* description = m_button->get_Event();
        // The checks go from the description to its type, its parameter list and the first entry,
        // each guarding the next. An event of another type is no error: the number just stays 0.
        if (description != nullptr && rt::StringToUtf8(description->GetTypeName()) == kToggleEventType &&
            description->m_parameters != nullptr && description->m_parameters->get_Count() > 0)
            if (EventParameter* first = description->m_parameters->get_Item(0); first != nullptr)
            {
                // With the text "Goal" the number becomes 4, and from then on {4, on} plays the
                // animation, {4, off} stops it and {2, on} is ignored. An unknown name keeps the
                // old number and logs a warning.
                const int32_t number = ChannelNumber(first->m_textValue);
                if (number >= 0)
                    m_toggleNumber = number;
                else
                    TE::Debug::LogWarning(rt::StringConcat(rt::StringNew("EventAnimationToggle: no channel "),
                                                           first->m_textValue),
                                          this);
            }
    }
    m_animation = GetComponent<TE::Animation>();
    EventManager::AddListener<IntFlagPair>(
        EventManager::Handler<IntFlagPair, &EventAnimationToggle::OnToggleEvent>(this));
    m_initialised = true;
}

void EventAnimationToggle::OnDestroy()
{
    // The bus outlives this component, so its handler has to be taken off here. Both delegates are
    // built from the same target and method as in Initialise.
    EventManager::RemoveListener<IntFlagPair>(
        EventManager::Handler<IntFlagPair, &EventAnimationToggle::OnToggleEvent>(this));
    // The button may already have been destroyed, so it is tested before its handler is removed.
    if (TE::Object::op_Implicit(m_button))
        m_button->remove_Touched(
            rt::NewDelegate<HudTouchHandler, &EventAnimationToggle::OnButtonEvent>(this));
}

void EventAnimationToggle::OnButtonEvent(int32_t, TE::Vector3)
{
    // Calls the handler directly rather than through the bus, so only this object's animation
    // plays and other toggles with the same number stay as they are. The event kind is not looked
    // at.
    if (m_playOnPress)
        OnToggleEvent(IntFlagPair{m_toggleNumber, true});
}

void EventAnimationToggle::OnToggleEvent(IntFlagPair event)
{
    if (event.m_value != m_toggleNumber || !TE::Object::op_Implicit(m_animation))
        return;
    if (event.m_flag)
        m_animation->Play(m_animationName);
    else
        m_animation->Stop();
}

void EventAnimationToggle::Play()
{
    // Play may come before Start; without this call m_animation would still be null and the
    // request would be lost.
    Initialise();
    if (TE::Object::op_Implicit(m_animation))
        m_animation->Play(m_animationName);
}

void EventAnimationToggle::Stop()
{
    // No Initialise is needed: before it has run, m_animation is null and this toggle has started
    // nothing.
    if (TE::Object::op_Implicit(m_animation))
        m_animation->Stop();
}

void EventAnimationToggle::BroadcastStop()
{
    // Goes through the bus, so it reaches every listening toggle with this number, this one
    // included once it is initialised.
    EventManager::Send<IntFlagPair>(IntFlagPair{m_toggleNumber, false});
}

void EventAnimationToggle::RegisterClass(rt::Image* image)
{
    using E = EventAnimationToggle;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<E, TE::MonoBehaviour>(image, game::kGameNamespace, "EventAnimationToggle",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(E, m_animationName, Pub)
        .TORVO_RT_FIELD(E, m_playOnPress, Pub)
        .TORVO_RT_FIELD(E, m_button, P)
        .TORVO_RT_FIELD(E, m_toggleNumber, P)
        .TORVO_RT_FIELD(E, m_animation, P)
        .TORVO_RT_FIELD(E, m_initialised, P)
        .constructor<&E::Ctor>()
        .TORVO_RT_METHOD(E, Start)
        .TORVO_RT_METHOD(E, Initialise)
        .TORVO_RT_METHOD(E, OnDestroy)
        .TORVO_RT_METHOD(E, OnButtonEvent)
        .TORVO_RT_METHOD(E, OnToggleEvent)
        .TORVO_RT_METHOD(E, Play)
        .TORVO_RT_METHOD(E, Stop)
        .TORVO_RT_METHOD(E, BroadcastStop);
}

// ---- SwipeTrigger

void SwipeTrigger::Ctor()
{
    MonoBehaviour::Ctor();
    m_useDirection = true;
    // A zero direction together with m_useDirection makes Measure return 0, so with the default
    // threshold no swipe activates the button until a direction is set.
    m_direction = TE::Vector3{};
    // In screen heights: on a screen 1000 pixels high the move must be longer than 300 pixels.
    m_threshold = 0.3f;
    m_blockTap = false;
    m_button = nullptr;
    m_pressPosition = TE::Vector3{};
}

void SwipeTrigger::Start()
{
    m_button = GetComponent<HudButton>();
    if (!TE::Object::op_Implicit(m_button))
        return;
    m_button->add_Touched(rt::NewDelegate<HudTouchHandler, &SwipeTrigger::OnButtonEvent>(this));
    // This only stops the click from activating the button; OnInputBody still reports every event
    // to its handlers, so swipes keep being measured.
    if (m_blockTap)
        m_button->set_TapEnabled(false);
}

void SwipeTrigger::OnDestroy()
{
    if (TE::Object::op_Implicit(m_button))
        m_button->remove_Touched(rt::NewDelegate<HudTouchHandler, &SwipeTrigger::OnButtonEvent>(this));
}

float SwipeTrigger::Measure(TE::Vector3 delta)
{
    const float length = std::sqrt(delta.x * delta.x + delta.y * delta.y + delta.z * delta.z);
    if (!m_useDirection)
        return length;
    // Dividing by the direction's length means only where it points matters, not how long it is.
    const float d = std::sqrt(m_direction.x * m_direction.x + m_direction.y * m_direction.y +
                              m_direction.z * m_direction.z);
    if (d <= 0.0f)
        return 0.0f; // no direction to swipe along
    // The part of the move that lies along the direction. For direction (3, 4, 0) and move (0.3,
    // 0.4, 0) it is (0.9 + 1.6) / 5 = 0.5. A move the opposite way comes out negative and a
    // sideways one 0, so neither passes a positive threshold.
    return (m_direction.x * delta.x + m_direction.y * delta.y + m_direction.z * delta.z) / d;
}

void SwipeTrigger::OnButtonEvent(int32_t kind, TE::Vector3 position)
{
    if (kind == InputLockRegistry::kEventPress)
    {
        // Held moves are measured from this point, not from the previous event, so a slow drag
        // adds up just as a fast one does.
        m_pressPosition = position;
        return;
    }
    if (kind != InputLockRegistry::kEventHeld || !TE::Object::op_Implicit(m_button))
        return;
    const float height = static_cast<float>(TE::Screen::get_height());
    if (height <= 0.0f)
        return;
    // All axes are divided by the height, so the threshold means the same distance horizontally
    // and vertically, whatever the resolution or aspect ratio.
    const TE::Vector3 delta{(position.x - m_pressPosition.x) / height,
                            (position.y - m_pressPosition.y) / height,
                            (position.z - m_pressPosition.z) / height};
    // With direction (0, 1, 0), height 1080 and a press at y = 200, holding at y = 560 gives 360 /
    // 1080 = 0.33 and activates the button, while y = 500 gives 0.28 and does not. The comparison
    // is strict, so reaching the threshold exactly is not enough.
    if (Measure(delta) > m_threshold)
        UIElement::RefreshHierarchy(m_button);
}

void SwipeTrigger::RegisterClass(rt::Image* image)
{
    using S = SwipeTrigger;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "SwipeTrigger", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_useDirection, Pub)
        .TORVO_RT_FIELD(S, m_direction, Pub)
        .TORVO_RT_FIELD(S, m_threshold, Pub)
        .TORVO_RT_FIELD(S, m_blockTap, Pub)
        .TORVO_RT_FIELD(S, m_button, P)
        .TORVO_RT_FIELD(S, m_pressPosition, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, OnDestroy)
        .TORVO_RT_METHOD(S, OnButtonEvent);
}
