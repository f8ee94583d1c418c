/*
 * Turns touches on the knob into an on or off setting and shows the result. Input arrives as a
 * code with a position, passes one gate in Input and goes on to Press, Drag or Release, which
 * share the last touch point and the dragging flag. The on state is not stored here: it is read
 * from the toggle each time, while the drag value and the tap result are sent back to it. Update
 * then scales the labels, sounds changes during a drag and, once the drag is over, glides the knob
 * to the end that matches the state. Start must run first, since it records both end positions.
 */
#include "game/level/KnobSwitch.h"

#include <cmath>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/SettingToggle.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace knob_switch
{
bool Alive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

TE::Vector3 Scaled(float s)
{
    return TE::Vector3{s, s, s};
}
} // namespace knob_switch

// The knob's place in the scene is taken as the off end and mirrored in x for the on end: an off x
// of -0.8 gives an on x of 0.8 at the same y, with z set to 0. The off end has to lie at a
// negative x for the two ends to differ.
void KnobSwitch::Start()
{
    TE::Deref(InputLockRegistry::get_Instance());
    m_hudCamera = TaggedObjectLookup::FindHudCamera();
    TE::Transform* own = get_transform();
    m_knob = own->Find(rt::StringNew(kKnobName));
    m_offLabel = own->Find(rt::StringNew(kOffLabelName));
    m_onLabel = own->Find(rt::StringNew(kOnLabelName));
    if (knob_switch::Alive(m_knob))
    {
        m_offPosition = m_knob->get_localPosition();
        m_onPosition = TE::Vector3{std::fabs(m_offPosition.x), m_offPosition.y, 0.0f};
    }
}

bool KnobSwitch::IsOn()
{
    return knob_switch::Alive(m_toggle) && m_toggle->get_IsOn();
}

// Jumps to the end position without the glide that Update gives, so it needs the positions Start
// recorded.
void KnobSwitch::SnapKnob()
{
    if (knob_switch::Alive(m_knob))
        m_knob->set_localPosition(IsOn() ? m_onPosition : m_offPosition);
}

// A payload that is not a widget input event still passes its code on, with the position taken as
// the origin.
void KnobSwitch::OnInputBody(int32_t code, rt::Object* data)
{
    auto* event = rt::As<WidgetInputEvent>(data);
    Input(code, event != nullptr ? event->position : TE::Vector3{0.0f, 0.0f, 0.0f});
}

void KnobSwitch::Input(int32_t code, TE::Vector3 position)
{
    // The busy test covers releases too, so a drag that ends while the toggle is busy stays open
    // until a later release gets through. Codes 2 to 4 pass this gate but match no branch below.
    if (!knob_switch::Alive(m_knob) || (knob_switch::Alive(m_toggle) && m_toggle->get_IsBusy()) || code > 5)
        return;
    if (code == kPress)
        Press(position);
    else if (code == kRelease)
        Release(TE::Vector3{0.0f, 0.0f, 0.0f});
    else if (code == kMove)
        Drag(position);
}

void KnobSwitch::Press(TE::Vector3 position)
{
    // Release compares this with the state at the end, so a drag that already changed the setting
    // is not also taken as a tap.
    m_stateAtPress = IsOn();
    m_pressTime = TE::Time::get_realtimeSinceStartup();
    m_dragging = true;
    m_lastTouch = position;
    if (knob_switch::Alive(m_toggle))
        m_toggle->BeginDrag();
}

void KnobSwitch::Drag(TE::Vector3 position)
{
    if (!m_dragging)
        return;
    const float height = static_cast<float>(TE::Screen::get_height());
    // Pixels are scaled by screen height, so a drag feels the same at different resolutions: 50
    // pixels on a screen 1000 high move the knob 1 unit. A height of 0 gives no movement instead
    // of a division by zero.
    const float shift = height > 0.0f ? (position.x - m_lastTouch.x) * 20.0f / height : 0.0f;
    const TE::Vector3 right = m_knob->get_right();
    const TE::Vector3 at = m_knob->get_position();
    m_knob->set_position(TE::Vector3{at.x + right.x * shift, at.y + right.y * shift, at.z + right.z * shift});
    // The move is made in world space along the knob's own right axis, but the limits are local
    // positions, so the result is read back in local space before it is clamped.
    const TE::Vector3 local = m_knob->get_localPosition();
    if (local.x < m_offPosition.x)
        m_knob->set_localPosition(m_offPosition);
    else if (local.x > m_onPosition.x)
        m_knob->set_localPosition(m_onPosition);
    m_lastTouch = position;
    // The value runs from -1 at the off end to 1 at the on end: with the on end at 0.8, a knob at
    // 0.4 sends 0.5. The test keeps an on end at x 0 from dividing by zero.
    if (knob_switch::Alive(m_toggle) && m_onPosition.x != 0.0f)
        m_toggle->SetDragValue(m_knob->get_localPosition().x / m_onPosition.x);
}

// The position passed in is ignored; the last point from Press or Drag decides, because Input
// hands over a zero vector.
void KnobSwitch::Release(TE::Vector3)
{
    if (!m_dragging)
        return;
    m_dragging = false;
    const TE::Vector3 own = get_transform()->get_position();
    const TE::Vector3 s = knob_switch::Alive(m_hudCamera) ? m_hudCamera->WorldToScreenPoint(own) : own;
    const bool on = IsOn();
    // A tap counts on the side the knob would move to. With the switch centred at screen x 600 and
    // off, a touch at 620 qualifies and one at 580 does not; when on, it is the reverse.
    const bool farSide = on ? m_lastTouch.x < s.x : m_lastTouch.x > s.x;
    const bool tap = on == m_stateAtPress && TE::Time::get_realtimeSinceStartup() - m_pressTime < m_tapTimeLimit &&
                     farSide;
    if (tap)
    {
        // Update sounds changes only during a drag, which has just ended, so the tap makes its own
        // click. The settle frames then hold back the knob's glide for four updates.
        Click();
        m_settleFrames = kSettleFrames;
    }
    if (knob_switch::Alive(m_toggle))
        m_toggle->EndDrag(tap);
}

float KnobSwitch::ClickLength()
{
    if (!knob_switch::Alive(m_clickSound))
        return 0.0f;
    auto* source = m_clickSound->GetComponent<TE::AudioSource>();
    TE::AudioClip* clip = knob_switch::Alive(source) ? source->get_clip() : nullptr;
    return knob_switch::Alive(clip) ? clip->get_length() : 0.0f;
}

void KnobSwitch::Click()
{
    // The count goes up even when no sound can be played.
    ++m_clicks;
    if (!knob_switch::Alive(m_clickSound))
        return;
    GameAudioManager* audio = Singleton<GameAudioManager>::get_Instance();
    auto* source = m_clickSound->GetComponent<TE::AudioSource>();
    if (!TE::Object::RtIsNull(audio) && knob_switch::Alive(source))
        audio->Play(source->get_clip());
}

void KnobSwitch::Update()
{
    const bool on = IsOn();
    const float t = TE::Time::get_deltaTime() * kGlideRate;
    if (knob_switch::Alive(m_offLabel))
        m_offLabel->set_localScale(TE::Vector3::Lerp(m_offLabel->get_localScale(),
                                                     knob_switch::Scaled(on ? 1.0f : kActiveLabelScale), t));
    if (knob_switch::Alive(m_onLabel))
        m_onLabel->set_localScale(TE::Vector3::Lerp(m_onLabel->get_localScale(),
                                                    knob_switch::Scaled(on ? kActiveLabelScale : 1.0f), t));
    if (m_dragging)
    {
        const float now = TE::Time::get_realtimeSinceStartup();
        // With a clip of 0.5 seconds, clicks are more than 0.15 seconds apart. A change that comes
        // too soon is dropped, not delayed, because the last state is updated below either way.
        if (on != m_lastState && now - m_lastClickTime > kClickSpacing * ClickLength())
        {
            Click();
            m_lastClickTime = now;
        }
        if (InputLockRegistry::IsInstantiated())
        {
            PointerRecord* touch = InputLockRegistry::get_Instance()->GetActiveTarget();
            // A pointer that now rests on another object ends the drag as a normal release, so the
            // knob does not stay held after the finger has slid off.
            if (touch != nullptr && touch->hitObject != get_gameObject())
                Input(kRelease, TE::Vector3{touch->position.x, touch->position.y, 0.0f});
        }
        m_lastState = on;
        return;
    }
    m_lastState = on;
    if (m_settleFrames > 0)
    {
        --m_settleFrames;
        return;
    }
    // Reached only when no drag is open, so the glide does not pull against the finger.
    if (knob_switch::Alive(m_knob))
        m_knob->set_localPosition(TE::Vector3::Lerp(m_knob->get_localPosition(), on ? m_onPosition : m_offPosition, t));
}

void KnobSwitch::RegisterClass(rt::Image* image)
{
    using K = KnobSwitch;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // OnInputBody is registered as the virtual "OnInput", the name by which the runtime finds it.
    rt::ClassBuilder<K, HudElement>(image, game::kGameNamespace, "KnobSwitch",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(K, m_toggle, Pub)
        .TORVO_RT_FIELD(K, m_tapTimeLimit, Pub)
        .TORVO_RT_FIELD(K, m_clickSound, Pub)
        .TORVO_RT_FIELD(K, m_hudCamera, P)
        .TORVO_RT_FIELD(K, m_offLabel, P)
        .TORVO_RT_FIELD(K, m_onLabel, P)
        .TORVO_RT_FIELD(K, m_knob, P)
        .TORVO_RT_FIELD(K, m_lastTouch, P)
        .TORVO_RT_FIELD(K, m_offPosition, P)
        .TORVO_RT_FIELD(K, m_onPosition, P)
        .TORVO_RT_FIELD(K, m_pressTime, P)
        .TORVO_RT_FIELD(K, m_stateAtPress, P)
        .TORVO_RT_FIELD(K, m_dragging, P)
        .TORVO_RT_FIELD(K, m_settleFrames, P)
        .TORVO_RT_FIELD(K, m_lastState, P)
        .TORVO_RT_FIELD(K, m_lastClickTime, P)
        .TORVO_RT_FIELD(K, m_clicks, P)
        .constructor<&K::Ctor>()
        .TORVO_RT_METHOD(K, Start)
        .method<&K::OnInputBody>("OnInput", rt::MethodAttr::Public | rt::MethodAttr::Virtual)
        .TORVO_RT_METHOD(K, Update)
        .TORVO_RT_METHOD(K, SnapKnob)
        .TORVO_RT_METHOD(K, IsOn);
}
