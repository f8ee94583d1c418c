/*
 * Runs a pressable button and the components that react to it. Input events reach
 * PressButton::OnInput, which updates the pressed and held flags, plays the click and then hands
 * the event to the m_pressed subscribers, while Update turns the flags into a change of scale.
 * Activate is a separate path that calls the bound methods by name. ButtonLock and PressAnimation
 * subscribe to the button's events, one to refuse presses and the other to play a clip.
 * UnlockReveal instead follows a stored progress state and can suppress the look of its parent's
 * button.
 */
#include "game/flow/PressButton.h"

#include <algorithm>
#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameTime.h"
#include "game/liveops/DeviceInfo.h"
#include "game/render/level/LevelReference.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameData.h"
#include "game/vehicle/screens/EpisodeView.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace press_button
{
// Must match the name under which RegisterPressButtonClasses registers the field, because
// ButtonLock finds it by this string at run time.
constexpr const char* kEnabledField = "m_buttonEnabled";

// Without an audio manager the sound is silently skipped.
void PlaySound(TE::Object* clip)
{
    GameAudioManager* audio = Singleton<GameAudioManager>::get_Instance();
    if (!TE::Object::RtIsNull(audio))
        audio->Play(rt::Cast<TE::AudioClip>(clip));
}
} // namespace press_button

void PressButton::Ctor()
{
    // A button always carries its two references, ready for code to bind.
    m_action = rt::NewObject<MethodReference>();
    m_secondaryAction = rt::NewObject<MethodReference>();
    m_feedback = true;
    m_pressScale = 1.2f;
    m_playSoundOnRelease = true;
    m_buttonEnabled = true;
    HudElement::Ctor();
}

// Succeeds only when the binding has a method name and a target, the target carries the named
// component type, and that type has the method. The out values are meaningful only on true;
// component may already be written when the method lookup fails.
bool PressButton::Resolve(MethodReference* binding, TE::Component** component, rt::Method** method)
{
    if (binding == nullptr || binding->m_methodName == nullptr || !TE::Object::op_Implicit(binding->m_target))
        return false;
    rt::Class* klass = MethodReference::ComponentClass(binding->m_componentTypeName);
    if (klass == nullptr)
        return false;
    *component = binding->m_target->GetComponent(rt::ClassGetTypeObject(klass));
    if (!TE::Object::op_Implicit(*component))
        return false;
    *method = rt::ClassGetMethodFromName(klass, rt::StringToUtf8(binding->m_methodName).c_str(), -1);
    return *method != nullptr;
}

// The local lookup serves only as a test, so a binding that is incomplete or no longer matches its
// target gives null instead of a call. The binding then does its own resolving before the invoke.
rt::Object* PressButton::InvokeBinding(MethodReference* binding)
{
    TE::Component* component = nullptr;
    rt::Method* method = nullptr;
    if (!Resolve(binding, &component, &method))
        return nullptr;
    // Resolved afresh on every activation: the target's component may have been replaced since.
    binding->Resolve();
    return binding->Invoke();
}

void PressButton::Start()
{
    // Taken before Update changes the scale, since Update measures and applies its factor relative
    // to this value.
    m_baseScale = get_transform()->get_localScale();
    ElementStart();
    // A highlighted button clicks on kDown, so the click on release is turned off to avoid hearing
    // it twice. A button that only keeps its look while held also loses its release click here.
    if (m_keepLookWhileHeld || m_highlight)
        m_playSoundOnRelease = false;
    // The shared click sound fills in only when the button has none of its own and has not opted
    // out. If the registry is absent, the button stays silent.
    if (!TE::Object::op_Implicit(m_sound) && !m_noDefaultSound)
    {
        InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
        if (!TE::Object::RtIsNull(input))
            m_sound = input->get_DefaultClickSound();
    }
}

void PressButton::PlayClick()
{
    if (m_feedback && TE::Object::op_Implicit(m_sound))
        press_button::PlaySound(m_sound);
}

// The flags are updated before the subscribers are told, so a handler sees the new state.
// m_buttonEnabled is not consulted: a disabled button still tracks presses, clicks and notifies,
// and only Activate refuses.
void PressButton::OnInput(int32_t type, rt::Object* data)
{
    switch (type)
    {
    case kDown:
        m_isPressed = m_isHeld = true;
        if (m_highlight)
        {
            PlayClick();
            if (!m_suppressLook)
                RefreshHierarchy(this);
        }
        break;
    case kUp:
        // Only the held flag ends here; in this switch m_isPressed is cleared by kCancel alone.
        m_isHeld = false;
        if (m_playSoundOnRelease)
        {
            PlayClick();
            if (!m_suppressLook)
                RefreshHierarchy(this);
        }
        if (m_highlight)
            ReleaseHierarchy(this);
        break;
    case kPressed:
        m_isPressed = true;
        break;
    case kCancel:
        // After a kUp the held flag is already false, so a kCancel that follows does not release
        // the look a second time.
        if (m_highlight && m_isHeld)
            ReleaseHierarchy(this);
        m_isPressed = m_isHeld = false;
        break;
    case kBackOn:
        m_isHeld = true;
        if (m_highlight)
            RefreshHierarchy(this);
        break;
    default:
        break;
    }
    // Runs for each event type, including those the switch ignores, and passes the data on
    // untouched.
    if (m_pressed != nullptr)
        m_pressed->Invoke(type, data);
}

void PressButton::Update()
{
    if (m_keepLookWhileHeld && m_isHeld && !m_suppressLook)
        RefreshHierarchy(this);
    if (m_feedback)
    {
        // On a device either flag enlarges the button. Elsewhere it grows only while pressed but
        // not held, so holding it brings it back to normal size.
        const bool down = DeviceInfo::get_IsDevice() ? (m_isHeld || m_isPressed) : (m_isPressed && !m_isHeld);
        TE::Transform* transform = get_transform();
        // The present factor is read back from the transform instead of being stored. The division
        // needs a starting scale whose x is not zero.
        float f = transform->get_localScale().x / m_baseScale.x;
        const float step = kScaleRate * GameTime::get_RealDeltaTime();
        bool changed = false;
        if (down && f < m_pressScale)
        {
            // The limit stops the last step from overshooting: at 1.18 with a step of 0.05 and a
            // press scale of 1.2, the result is 1.2. The way back stops at 1 in the same manner.
            f = std::min(f + step, m_pressScale);
            changed = true;
        }
        else if (!down && f > 1.0f)
        {
            f = std::max(f - step, 1.0f);
            changed = true;
        }
        // At rest the transform is left alone, so other code can set the scale without it being
        // overwritten on each frame.
        if (changed)
            transform->set_localScale(m_baseScale * f);
    }
    ElementUpdate();
}

// A disabled or busy button runs neither binding. Otherwise the secondary action goes first and
// its result is dropped; the return value comes from the main action, or is null when that cannot
// be resolved.
rt::Object* PressButton::Activate()
{
    if (!m_buttonEnabled || m_busy)
        return nullptr;
    TE::Component* component = nullptr;
    rt::Method* method = nullptr;
    if (Resolve(m_secondaryAction, &component, &method))
        InvokeBinding(m_secondaryAction);
    // A main action without a component type counts as not bound, which is a normal case for a
    // button that has only a secondary action.
    if (m_action == nullptr || m_action->m_componentTypeName == nullptr ||
        rt::StringToUtf8(m_action->m_componentTypeName).empty())
        return nullptr;
    return InvokeBinding(m_action);
}

// The button is refused for as long as this component exists: Awake disables it and OnDestroy
// enables it again. Without a PressButton on the same object the lock does nothing.
void ButtonLock::Awake()
{
    m_button = GetComponent<PressButton>();
    if (!TE::Object::op_Implicit(m_button))
        return;
    SetButtonEnabled(m_button, false);
    m_button->add_Pressed(rt::NewDelegate<PressedHandler, &ButtonLock::OnButtonEvent>(this));
}

void ButtonLock::OnDestroy()
{
    if (!TE::Object::op_Implicit(m_button))
        return;
    SetButtonEnabled(m_button, true);
    m_button->remove_Pressed(rt::NewDelegate<PressedHandler, &ButtonLock::OnButtonEvent>(this));
}

// Acts on kUp, after OnInput has played the button's own release click, so a refusal can be heard
// on top of that click.
void ButtonLock::OnButtonEvent(int32_t type, rt::Object*)
{
    if (type == PressButton::kUp)
        OnButtonPressed(TE::Deref(m_button)->m_buttonEnabled);
}

// Only a refused press makes a sound here; an accepted one is left to the button itself.
void ButtonLock::OnButtonPressed(bool accepted)
{
    if (accepted)
        return;
    auto* data = rt::Cast<GameData>(get_GameData());
    press_button::PlaySound(TE::Deref(data)->m_refusalSound);
}

// Writes the private field through the runtime's field lookup. The button must not be null, which
// both callers check first.
void ButtonLock::SetButtonEnabled(PressButton* button, bool enabled)
{
    rt::Field* field = rt::ClassGetFieldFromName(rt::ObjectGetClass(button), press_button::kEnabledField);
    rt::FieldSetValue(button, field, &enabled);
}

void PressAnimation::Ctor()
{
    MonoBehaviour::Ctor();
    m_waitForClip = true;
    m_clipName = rt::StringNew("");
}

void PressAnimation::Awake()
{
    m_button = GetComponent<PressButton>();
    m_animation = GetComponent<TE::Animation>();
    if (TE::Object::op_Implicit(m_button))
    {
        m_button->add_Pressed(rt::NewDelegate<PressedHandler, &PressAnimation::OnPressed>(this));
        // Remembered so that Unsubscribe removes the handler once, however often it is called.
        m_subscribed = true;
    }
}

void PressAnimation::Unsubscribe()
{
    if (!TE::Object::op_Implicit(m_button) || !m_subscribed)
        return;
    m_button->remove_Pressed(rt::NewDelegate<PressedHandler, &PressAnimation::OnPressed>(this));
    m_subscribed = false;
}

// Puts the object back to its resting look, in case it was disabled in the middle of a press or
// clip.
void PressAnimation::OnEnable()
{
    m_isPressed = false;
    get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
    if (!TE::Object::op_Implicit(m_animation))
        return;
    if (TE::AnimationState* state = m_animation->GetState(m_clipName);
        !TE::TrackedNativeReference::RtIsNull(state))
    {
        // Sample applies the pose at time 0, so it has to come after the state is enabled and
        // rewound, and before Stop ends the playback.
        state->set_enabled(true);
        state->set_time(0.0f);
        m_animation->Sample();
        m_animation->Stop();
    }
}

void PressAnimation::OnPressed(int32_t type, rt::Object*)
{
    // Without a clip name a press starts neither the animation nor the coroutine.
    if (type == PressButton::kDown && rt::StringLength(m_clipName) > 0)
    {
        // Set before the coroutine starts, because PlayAndRest reads it to decide whether the
        // press is still going on. With no clip found, length stays 0 and there is no clip time to
        // wait for.
        m_isPressed = true;
        float length = 0.0f;
        if (TE::Object::op_Implicit(m_animation))
        {
            m_animation->Play(m_clipName);
            if (TE::AnimationClip* clip = m_animation->GetStateClip(m_clipName); TE::Object::op_Implicit(clip))
                length = clip->get_length();
        }
        StartCoroutine(PlayAndRest(length));
    }
    else if (type == PressButton::kUp || type == PressButton::kCancel)
        m_isPressed = false;
}

// With m_waitForClip set, a short tap still lets the clip time run out, and a longer press extends
// the wait until release. Without it only the release counts, and the clip is then cut off by
// Stop.
rt::Iterator PressAnimation::PlayAndRest(float length)
{
    if (m_waitForClip)
    {
        // Scaled game time, as the clip itself plays.
        float left = length * kClipWaitFactor;
        while (left > 0.0f)
        {
            co_yield nullptr;
            left -= TE::Time::get_deltaTime();
        }
    }
    while (m_isPressed)
        co_yield nullptr;
    if (!m_waitForClip && TE::Object::op_Implicit(m_animation))
        m_animation->Stop();
    get_transform()->set_localScale(TE::Vector3{1.0f, 1.0f, 1.0f});
}

// Gives null for a missing holder, a missing list or an index outside it. With three levels the
// valid indexes are 0 to 2.
LevelReference* LevelSelectItem::FindLevel(EpisodeView* holder)
{
    if (!TE::Object::op_Implicit(holder) || holder->m_levels == nullptr || m_levelIndex < 0 ||
        m_levelIndex >= holder->m_levels->get_Count())
        return nullptr;
    return holder->m_levels->get_Item(m_levelIndex);
}

void UnlockReveal::Ctor()
{
    GameBehaviour::Ctor();
    m_stateKey = rt::StringNew(kDefaultStateKey);
}

// Records whether the animation was already playing at this point; OnEnable refreshes later only
// for objects where it was.
void UnlockReveal::Awake()
{
    TE::Animation* animation = GetComponent<TE::Animation>();
    m_wasPlaying = TE::Object::op_Implicit(animation) && animation->get_isPlaying();
}

void UnlockReveal::Start()
{
    RefreshNow();
    m_started = true;
}

void UnlockReveal::OnEnable()
{
    if (m_wasPlaying && m_started)
        RefreshNow();
}

// A call before Start does nothing, and nothing is lost by it, since Start does the first refresh
// itself.
void UnlockReveal::Refresh()
{
    if (m_started)
        RefreshNow();
}

PressButton* UnlockReveal::ParentButton()
{
    TE::Transform* parent = get_transform()->get_parent();
    return TE::Object::op_Implicit(parent) ? parent->GetComponent<PressButton>() : nullptr;
}

// A pending unlock is revealed, a finished one hides this object, and any other state shows it as
// still locked.
void UnlockReveal::RefreshNow()
{
    const int32_t state = GameProgress::GetState(m_stateKey);
    if (state == kPending)
    {
        Reveal();
        return;
    }
    if (state == kUnlocked)
    {
        get_gameObject()->SetActive(false);
        return;
    }
    get_gameObject()->SetActive(true);
    TE::Transform* parent = get_transform()->get_parent();
    // The parent's look is suppressed only for a plain button; a parent that carries a
    // LevelSelectItem is left as it is.
    if (TE::Object::op_Implicit(parent) && !TE::Object::op_Implicit(parent->GetComponent<LevelSelectItem>()))
        if (PressButton* button = parent->GetComponent<PressButton>(); TE::Object::op_Implicit(button))
            button->set_SuppressLook(true);
}

void UnlockReveal::Reveal()
{
    get_gameObject()->SetActive(true);
    // Stored before the effects start, so the reveal is not repeated: the next RefreshNow finds
    // kUnlocked and hides the object.
    GameProgress::SetState(m_stateKey, kUnlocked);
    if (PressButton* button = ParentButton(); TE::Object::op_Implicit(button))
        button->set_SuppressLook(false);
    if (TE::Object::op_Implicit(m_levelSource))
    {
        TE::Transform* parent = get_transform()->get_parent();
        LevelSelectItem* item =
            TE::Object::op_Implicit(parent) ? parent->GetComponent<LevelSelectItem>() : nullptr;
        LevelReference* level = TE::Object::op_Implicit(item) ? item->FindLevel(m_levelSource) : nullptr;
        // When the level's stored value is already one, the object is hidden without animation,
        // sound or particles. The state has been advanced by then, so the reveal does not come
        // back later.
        if (level != nullptr && GameProgress::IsSuffixedValueOne(level->get_LevelName()))
        {
            get_gameObject()->SetActive(false);
            return;
        }
    }
    TE::Animation* animation = GetComponent<TE::Animation>();
    if (TE::Object::op_Implicit(animation))
        animation->Play();
    if (TE::Object::op_Implicit(m_sound) && GameAudioManager::IsInstantiated())
        GameAudioManager::get_Instance()->Play(m_sound);
    if (TE::Object::op_Implicit(m_particles))
    {
        TE::AnimationClip* clip = TE::Object::op_Implicit(animation) ? animation->get_clip() : nullptr;
        // The particles follow the end of the clip. Without an animation or clip the delay is 0
        // and they play without a wait.
        StartCoroutine(PlayParticlesAfter(TE::Object::op_Implicit(clip) ? clip->get_length() : 0.0f));
    }
}

rt::Iterator UnlockReveal::PlayParticlesAfter(float seconds)
{
    // Scaled game time, as the reveal's clip plays.
    float left = seconds;
    // With one second to wait and frames of 0.25 seconds, the loop yields four times before the
    // particles play.
    while (left > 0.0f)
    {
        co_yield nullptr;
        left -= TE::Time::get_deltaTime();
    }
    // Tested again because the particle system may have been destroyed during the frames spent
    // waiting.
    if (TE::Object::op_Implicit(m_particles))
        m_particles->Play();
}

// Registers the delegate type and the classes of this group in one call. The field names given
// here are also what lookups by name see, so renaming m_buttonEnabled means changing kEnabledField
// as well.
void RegisterPressButtonClasses(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // Used for OnInput and OnRefresh, the two PressButton methods registered as virtual.
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // The button's design, stored with the scene.
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t Serial = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    rt::RegisterDelegate<PressedHandler>(image, ns, "PressedHandler");
    {
        using B = PressButton;
        rt::ClassBuilder<B, HudElement>(image, ns, "PressButton", Serial)
            .TORVO_RT_FIELD(B, m_action, Stored)
            .TORVO_RT_FIELD(B, m_secondaryAction, Stored)
            .TORVO_RT_FIELD(B, m_feedback, Stored)
            .TORVO_RT_FIELD(B, m_pressScale, Stored)
            .TORVO_RT_FIELD(B, m_keepLookWhileHeld, Stored)
            .TORVO_RT_FIELD(B, m_highlight, Stored)
            .TORVO_RT_FIELD(B, m_sound, Stored)
            .TORVO_RT_FIELD(B, m_noDefaultSound, Stored)
            .TORVO_RT_FIELD(B, m_isPressed, P)
            .TORVO_RT_FIELD(B, m_isHeld, P)
            .TORVO_RT_FIELD(B, m_baseScale, P)
            .TORVO_RT_FIELD(B, m_pressed, P)
            .TORVO_RT_FIELD(B, m_playSoundOnRelease, P)
            .TORVO_RT_FIELD(B, m_suppressLook, P)
            .TORVO_RT_FIELD(B, m_buttonEnabled, P)
            .TORVO_RT_FIELD(B, m_busy, P | rt::FieldAttr::NotSerialized)
            .constructor<&B::Ctor>()
            .TORVO_RT_METHOD(B, add_Pressed)
            .TORVO_RT_METHOD(B, remove_Pressed)
            .TORVO_RT_METHOD(B, Start)
            .TORVO_RT_METHOD(B, Update)
            .TORVO_RT_METHOD(B, OnInput, V)
            .TORVO_RT_METHOD(B, OnRefresh, V)
            .TORVO_RT_METHOD(B, Activate)
            .TORVO_RT_METHOD(B, get_Target)
            .TORVO_RT_METHOD(B, get_SecondaryAction)
            .TORVO_RT_METHOD(B, set_SuppressLook)
            .TORVO_RT_METHOD(B, set_PlaySoundOnRelease)
            .TORVO_RT_METHOD(B, get_Busy)
            .TORVO_RT_METHOD(B, set_Busy);
    }
    {
        using R = AnimationCallbackRelay;
        rt::ClassBuilder<R, TE::MonoBehaviour>(image, ns, "AnimationCallbackRelay", Serial)
            .TORVO_RT_FIELD(R, m_first, P)
            .TORVO_RT_FIELD(R, m_second, P)
            .constructor<&R::Ctor>()
            .TORVO_RT_METHOD(R, InvokeFirst)
            .TORVO_RT_METHOD(R, InvokeSecond);
    }
    {
        using A = PressAnimation;
        rt::ClassBuilder<A, TE::MonoBehaviour>(image, ns, "PressAnimation", Serial)
            .TORVO_RT_FIELD(A, m_waitForClip, Stored)
            .TORVO_RT_FIELD(A, m_clipName, Stored)
            .TORVO_RT_FIELD(A, m_button, P)
            .TORVO_RT_FIELD(A, m_animation, P)
            .TORVO_RT_FIELD(A, m_isPressed, P)
            .TORVO_RT_FIELD(A, m_subscribed, P)
            .constructor<&A::Ctor>()
            .TORVO_RT_METHOD(A, get_WaitForClip)
            .TORVO_RT_METHOD(A, set_WaitForClip)
            .TORVO_RT_METHOD(A, get_ClipName)
            .TORVO_RT_METHOD(A, set_ClipName)
            .TORVO_RT_METHOD(A, Awake)
            .TORVO_RT_METHOD(A, OnEnable)
            .TORVO_RT_METHOD(A, OnDestroy)
            .TORVO_RT_METHOD(A, Unsubscribe)
            .TORVO_RT_METHOD(A, OnPressed);
    }
    {
        using L = ButtonLock;
        rt::ClassBuilder<L, GameBehaviour>(image, ns, "ButtonLock", Serial)
            .TORVO_RT_FIELD(L, m_button, P)
            .constructor<&L::Ctor>()
            .TORVO_RT_METHOD(L, Awake)
            .TORVO_RT_METHOD(L, OnDestroy)
            .TORVO_RT_METHOD(L, OnButtonPressed)
            .TORVO_RT_METHOD(L, OnButtonEvent)
            .TORVO_RT_METHOD(L, SetButtonEnabled, S);
    }
    rt::ClassBuilder<LevelSelectItem, GameBehaviour>(image, ns, "LevelSelectItem", Serial)
        .TORVO_RT_FIELD(LevelSelectItem, m_levelIndex, Stored)
        .constructor<&LevelSelectItem::Ctor>()
        .TORVO_RT_METHOD(LevelSelectItem, get_LevelIndex)
        .TORVO_RT_METHOD(LevelSelectItem, FindLevel);
    {
        using U = UnlockReveal;
        rt::ClassBuilder<U, GameBehaviour>(image, ns, "UnlockReveal", Serial)
            .TORVO_RT_FIELD(U, m_stateKey, Stored)
            .TORVO_RT_FIELD(U, m_sound, Stored)
            .TORVO_RT_FIELD(U, m_particles, Stored)
            .TORVO_RT_FIELD(U, m_started, P)
            .TORVO_RT_FIELD(U, m_levelSource, Stored)
            .TORVO_RT_FIELD(U, m_wasPlaying, P)
            .constructor<&U::Ctor>()
            .TORVO_RT_METHOD(U, Awake)
            .TORVO_RT_METHOD(U, Start)
            .TORVO_RT_METHOD(U, OnEnable)
            .TORVO_RT_METHOD(U, Refresh)
            .TORVO_RT_METHOD(U, Reveal);
    }
}
