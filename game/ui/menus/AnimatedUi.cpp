/*
 * Implements the animated menu pieces and registers them with the scripting runtime. A gate holds
 * the locked flag and raises a change event; the lockable button subscribes to it in Awake and
 * answers by queuing idle, press or unlock clips on track 0 of its skeleton. Effect sets wait for
 * the sprite component to report an applied sprite, then hand over from the current set to the
 * named one. The repeater, time keeper and tint stand alone and are driven by engine callbacks.
 * Optional engine references are tested before use, so a partly configured object skips the
 * missing part.
 */
#include "game/ui/menus/AnimatedUi.h"

#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/level/MethodReference.h"
#include "game/level/ResourceIndexer.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/sprites/SpriteFrameSelector.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace
{
// Store argument for the unlock-shown flag. The read and the write in PlayUnlock have to pass the
// same one, otherwise the check could look in a different place from where the flag was saved.
constexpr int32_t kAnimLocalStore = 1;

// Tests engine objects through the engine's own conversion to bool instead of comparing pointers.
// Plain runtime objects here, such as delegates and method references, are compared with nullptr.
bool AnimLive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

bool AnimEmpty(rt::String* text)
{
    return rt::StringIsNullOrEmpty(text);
}

void AnimShowObject(TE::GameObject* object, bool on)
{
    if (AnimLive(object))
        object->SetActive(on);
}
} // namespace

// --- unlock threshold --------------------------------------------------------------------------------

void UnlockThreshold::Ctor()
{
    MonoBehaviour::Ctor();
    m_locked = true;
}

// The configured threshold wins whenever it is zero or more, so a configured 0 overrides the
// stored count. With a stored count of 3, a configured 5 gives 5 and a configured -1 gives 3. An
// empty key skips the lookup and takes the same -1 path.
int32_t UnlockThreshold::get_RequiredCount()
{
    const int32_t configured =
        rt::StringLength(m_configKey) > 0 ? GameConfiguration::GetThreshold(m_configKey) : -1;
    return configured >= 0 ? configured : m_requiredCount;
}

void UnlockThreshold::SetLocked(bool locked)
{
    // The flag is written before the event goes out because handlers read it back: the button's
    // OnGateChanged may reach PlayIdle, which asks get_IsLocked again.
    m_locked = locked;
    AnimShowObject(m_lockedObject, locked);
    AnimShowObject(m_unlockedObject, !locked);
    // The count is looked up at the moment of locking. Unlocking leaves the label's old text in
    // place.
    if (locked && AnimLive(m_label))
        m_label->set_text(rt::StringNew(std::to_string(get_RequiredCount()).c_str()));
    // Raised on every call, even when the flag did not change, so handlers must cope with repeated
    // values. The argument is inverted: SetLocked(false) sends true.
    if (m_changed != nullptr)
        m_changed->Invoke(!locked);
}

void UnlockThreshold::RegisterClass(rt::Image* image)
{
    using U = UnlockThreshold;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // The delegate type is registered ahead of the class whose m_changed field uses it.
    rt::RegisterDelegate<UnlockChanged>(image, game::kGameNamespace, "UnlockChanged");
    rt::ClassBuilder<U, TE::MonoBehaviour>(image, game::kGameNamespace, "UnlockThreshold",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(U, m_configKey, P)
        .TORVO_RT_FIELD(U, m_requiredCount, P)
        .TORVO_RT_FIELD(U, m_locked, P)
        .TORVO_RT_FIELD(U, m_lockedObject, P)
        .TORVO_RT_FIELD(U, m_unlockedObject, P)
        .TORVO_RT_FIELD(U, m_label, P)
        .TORVO_RT_FIELD(U, m_changed, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&U::Ctor>()
        .TORVO_RT_METHOD(U, get_IsLocked)
        .TORVO_RT_METHOD(U, get_RequiredCount)
        .TORVO_RT_METHOD(U, SetLocked)
        .TORVO_RT_METHOD(U, add_Changed)
        .TORVO_RT_METHOD(U, remove_Changed);
}

// --- static method reference -------------------------------------------------------------------------

void StaticMethodReference::Resolve()
{
    // The old result is dropped first, so a failed lookup leaves null and not a method that
    // belongs to earlier names.
    m_resolvedMethod = nullptr;
    rt::Class* klass = MethodReference::ComponentClass(m_typeName);
    if (klass == nullptr || AnimEmpty(m_methodName))
        return;
    const std::string name = rt::StringToUtf8(m_methodName);
    // The one-parameter form is tried first. If a class has both Open(text) and Open(), the first
    // is chosen; if the one-parameter match is an instance method, the search goes on to the form
    // without parameters.
    for (int params : {1, 0})
    {
        rt::Method* method = rt::ClassGetMethodFromName(klass, name.c_str(), params);
        if (method != nullptr && !rt::MethodIsInstance(method))
        {
            m_resolvedMethod = method;
            return;
        }
    }
}

// Checks the class alone. A known class with an unknown method name still returns true, and Invoke
// then does nothing.
bool StaticMethodReference::HasTarget()
{
    return MethodReference::ComponentClass(m_typeName) != nullptr;
}

void StaticMethodReference::Invoke()
{
    // Covers a reference that was not resolved beforehand. While nothing is found the pointer
    // stays null, so the lookup is repeated on the next call.
    if (m_resolvedMethod == nullptr)
        Resolve();
    auto* method = static_cast<rt::Method*>(m_resolvedMethod);
    if (method == nullptr)
        return;
    // One slot is enough because Resolve accepts at most one parameter. The count passed below
    // comes from the method itself, so a method without parameters gets a count of 0 and the slot
    // goes unused. The null instance fits because Resolve rejects instance methods.
    void* args[1] = {m_argument};
    rt::RuntimeInvokeWithArguments(method, nullptr, args, rt::MethodGetParameterCount(method), nullptr, true);
}

void StaticMethodReference::RegisterClass(rt::Image* image)
{
    using S = StaticMethodReference;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // m_resolvedMethod is kept out of serialization because it points at a descriptor of the
    // running process; after loading it has to be found again from the two names.
    rt::ClassBuilder<S>(image, game::kGameNamespace, "StaticMethodReference",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_typeName, P)
        .TORVO_RT_FIELD(S, m_methodName, P)
        .TORVO_RT_FIELD(S, m_argument, P)
        .TORVO_RT_FIELD(S, m_resolvedMethod,
               rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Resolve)
        .TORVO_RT_METHOD(S, HasTarget)
        .TORVO_RT_METHOD(S, Invoke);
}

// --- lockable skeletal button ------------------------------------------------------------------------

void SpineLockableButton::Ctor()
{
    HudElement::Ctor();
    m_lockedIdle = m_unlockedIdle = m_lockedPress = m_unlockAnimation = rt::StringEmpty();
}

void SpineLockableButton::Awake()
{
    // Both actions are resolved up front, so the lookup by name does not wait for the first press.
    if (m_action != nullptr)
        m_action->Resolve();
    if (m_staticAction != nullptr)
        m_staticAction->Resolve();
    if (AnimLive(m_skeleton))
    {
        // A skeleton that is not valid yet is initialised before the handler is added, and before
        // Start asks PlayIdle to queue the first clip.
        if (!m_skeleton->get_valid())
            m_skeleton->Initialize(true);
        m_skeleton->add_Event(
            rt::NewDelegate<SkeletonEventHandler, &SpineLockableButton::OnAnimationEvent>(this));
    }
    if (AnimLive(m_gate))
        m_gate->add_Changed(rt::NewDelegate<UnlockChanged, &SpineLockableButton::OnGateChanged>(this));
}

// The delegate built here has the same target and method as the one added in Awake, which is how
// the removal finds its match. Without it a gate that outlives the button would keep calling a
// destroyed object.
void SpineLockableButton::OnDestroy()
{
    if (AnimLive(m_gate))
        m_gate->remove_Changed(rt::NewDelegate<UnlockChanged, &SpineLockableButton::OnGateChanged>(this));
}

void SpineLockableButton::OnAnimationEvent(int32_t, rt::String*, rt::String* eventName)
{
    if (m_animationEventForwarder != nullptr)
        m_animationEventForwarder->Invoke(eventName);
}

bool SpineLockableButton::GateLocked()
{
    return AnimLive(m_gate) && m_gate->get_IsLocked();
}

// Start calls this without force, so a gate change that arrived between Awake and Start keeps the
// clip it began. Gate changes call it with force to restart the loop.
void SpineLockableButton::PlayIdle(bool force)
{
    if (m_idleStarted && !force)
        return;
    // The cached flag is refreshed before the checks below, so OnRefreshBody sees the gate's
    // current state even when no idle clip is set or the skeleton is missing.
    m_locked = GateLocked();
    rt::String* name = m_locked ? m_lockedIdle : m_unlockedIdle;
    if (AnimEmpty(name) || !AnimLive(m_skeleton))
        return;
    // Clearing first makes the added clip start at once; AddAnimation alone would queue it behind
    // whatever track 0 is playing.
    m_skeleton->ClearTracks();
    m_skeleton->AddAnimation(0, name, true, 0.0f);
    m_idleStarted = true;
}

void SpineLockableButton::OnGateChanged(bool unlocked)
{
    if (unlocked)
        PlayUnlock(false);
    else
        PlayIdle(true);
}

// Plays the unlock clip once per object name and remembers that in GameProgress. An object called
// Shop uses the key unlock_shown_Shop, so objects with equal names share one flag, and renaming an
// object lets the clip play again. With force the stored flag is not consulted, but it is still
// written.
void SpineLockableButton::PlayUnlock(bool force)
{
    rt::String* key = rt::StringConcat(rt::StringNew(kUnlockShownPrefix), get_gameObject()->get_name());
    // These checks come before the flag is written, so a button without an unlock clip or skeleton
    // does not mark the unlock as shown.
    if (AnimEmpty(m_unlockAnimation) || !AnimLive(m_skeleton))
        return;
    if (!force && GameProgress::GetBool(key, false, kAnimLocalStore, nullptr))
    {
        // Shown before: only the unlocked idle loop starts again.
        PlayIdle(true);
        return;
    }
    m_skeleton->ClearTracks();
    m_skeleton->AddAnimation(0, m_unlockAnimation, false, 0.0f);
    // Saved when the clip is queued, not when it ends, so leaving the menu halfway through does
    // not bring it back next time.
    GameProgress::SetBool(key, true, kAnimLocalStore);
    // Queued behind the one-shot on the same track, so the loop takes over when the unlock clip is
    // done.
    if (!AnimEmpty(m_unlockedIdle))
        m_skeleton->AddAnimation(0, m_unlockedIdle, true, 0.0f);
    // Set directly, since PlayIdle, which normally refreshes both flags, is not called on this
    // path. A later unforced PlayIdle then leaves the unlock clip alone.
    m_locked = false;
    m_idleStarted = true;
}

void SpineLockableButton::OnRefreshBody()
{
    // Uses the cached flag, not the gate. The tracks are cleared only if there is a clip to put in
    // their place, so a button with neither clip keeps its current animation.
    if (m_locked && AnimLive(m_skeleton) && (!AnimEmpty(m_lockedPress) || !AnimEmpty(m_lockedIdle)))
    {
        m_skeleton->ClearTracks();
        // The press clip plays once and the locked loop follows it. With no press clip, the loop
        // simply starts over.
        if (!AnimEmpty(m_lockedPress))
            m_skeleton->AddAnimation(0, m_lockedPress, false, 0.0f);
        if (!AnimEmpty(m_lockedIdle))
            m_skeleton->AddAnimation(0, m_lockedIdle, true, 0.0f);
    }
    if (m_staticAction != nullptr && m_staticAction->HasTarget())
        m_staticAction->Invoke();
    if (m_action != nullptr && !AnimEmpty(m_action->get_ComponentName()))
        m_action->Invoke();
}

// Kinds other than 0 and 1 are ignored.
void SpineLockableButton::OnInputBody(int32_t kind, rt::Object*)
{
    if (kind == 0)
        UIElement::RefreshHierarchy(this);
    else if (kind == 1)
        UIElement::ReleaseHierarchy(this);
}

void SpineLockableButton::RegisterClass(rt::Image* image)
{
    using B = SpineLockableButton;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::RegisterDelegate<AnimationEventForwarder>(image, game::kGameNamespace, "AnimationEventForwarder");
    // The two Body methods are registered as virtual under the names OnRefresh and OnInput, so the
    // runtime knows them by those names and not by the C++ ones.
    rt::ClassBuilder<B, HudElement>(image, game::kGameNamespace, "SpineLockableButton",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(B, m_animationEventForwarder, H)
        .TORVO_RT_FIELD(B, m_skeleton, P)
        .TORVO_RT_FIELD(B, m_lockedIdle, P)
        .TORVO_RT_FIELD(B, m_unlockedIdle, P)
        .TORVO_RT_FIELD(B, m_lockedPress, P)
        .TORVO_RT_FIELD(B, m_unlockAnimation, P)
        .TORVO_RT_FIELD(B, m_action, P)
        .TORVO_RT_FIELD(B, m_staticAction, P)
        .TORVO_RT_FIELD(B, m_gate, P)
        .TORVO_RT_FIELD(B, m_locked, H)
        .TORVO_RT_FIELD(B, m_idleStarted, H)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Awake)
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_METHOD(B, OnDestroy)
        .method<&B::OnRefreshBody>("OnRefresh", V)
        .method<&B::OnInputBody>("OnInput", V)
        .TORVO_RT_METHOD(B, OnGateChanged)
        .TORVO_RT_METHOD(B, OnAnimationEvent)
        .TORVO_RT_METHOD(B, PlayIdle)
        .TORVO_RT_METHOD(B, PlayUnlock)
        .TORVO_RT_METHOD(B, get_Action)
        .TORVO_RT_METHOD(B, get_StaticAction);
}

// --- effect sets -------------------------------------------------------------------------------------

EffectSet* SpriteEffectSets::FindSet(rt::String* name)
{
    if (m_sets == nullptr)
        return nullptr;
    for (int32_t i = 0; i < m_sets->Length(); ++i)
    {
        EffectSet* set = (*m_sets)[i];
        if (set != nullptr && rt::StringEquals(set->m_name, name))
            return set;
    }
    return nullptr;
}

void SpriteEffectSets::SelectSet(rt::String* name)
{
    if (AnimLive(m_spriteComponent))
    {
        // The handler is installed before the sprite is requested, so a callback raised during
        // FindSprite itself is not missed.
        m_spriteComponent->set_Applied(
            rt::NewDelegate<SpriteFrameApplied, &SpriteEffectSets::ApplySet>(this));
        m_spriteComponent->FindSprite(name);
        return;
    }
    ApplySet(name);
}

void SpriteEffectSets::ApplySet(rt::String* name)
{
    EffectSet* next = FindSet(name);
    // The handler serves one request. Clearing it keeps a later sprite change made elsewhere from
    // switching the effects.
    if (AnimLive(m_spriteComponent))
        m_spriteComponent->set_Applied(nullptr);
    // Compares game objects, not animation components or clips. If the current set animates A and
    // B and the next one animates A, then B is stopped while A keeps playing and is cross-faded
    // below; stopping A would leave the fade nothing to blend from.
    auto sharesObject = [next](TE::Animation* animation)
    {
        if (next == nullptr || next->m_animations == nullptr || !AnimLive(animation))
            return false;
        for (int32_t i = 0; i < next->m_animations->Length(); ++i)
        {
            EffectAnimation* other = (*next->m_animations)[i];
            if (other != nullptr && AnimLive(other->m_animation) &&
                other->m_animation->get_gameObject() == animation->get_gameObject())
                return true;
        }
        return false;
    };
    if (m_currentSet != nullptr)
    {
        // Particle systems are stopped without the sharing test, because one that the next set
        // also uses is started again below.
        if (m_currentSet->m_particleSystems != nullptr)
            for (int32_t i = 0; i < m_currentSet->m_particleSystems->Length(); ++i)
                if (TE::ParticleSystem* system = (*m_currentSet->m_particleSystems)[i]; AnimLive(system))
                    system->Stop();
        if (m_currentSet->m_animations != nullptr)
            for (int32_t i = 0; i < m_currentSet->m_animations->Length(); ++i)
            {
                EffectAnimation* entry = (*m_currentSet->m_animations)[i];
                if (entry != nullptr && AnimLive(entry->m_animation) && !sharesObject(entry->m_animation))
                    entry->m_animation->Stop();
            }
    }
    // A name that no set has: the current set stays stopped and none is current.
    m_currentSet = next;
    if (next == nullptr)
        return;
    if (next->m_particleSystems != nullptr)
        for (int32_t i = 0; i < next->m_particleSystems->Length(); ++i)
            if (TE::ParticleSystem* system = (*next->m_particleSystems)[i]; AnimLive(system))
                system->Play();
    if (next->m_animations != nullptr)
        for (int32_t i = 0; i < next->m_animations->Length(); ++i)
        {
            EffectAnimation* entry = (*next->m_animations)[i];
            // The fade length belongs to the entry of the new set, so the incoming set decides how
            // quickly the old clip gives way.
            if (entry != nullptr && AnimLive(entry->m_animation))
                entry->m_animation->CrossFade(entry->m_clipName, entry->m_fadeLength);
        }
}

void SpriteEffectSets::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<EffectAnimation>(image, game::kGameNamespace, "EffectAnimation",
                                      rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(EffectAnimation, m_clipName, P)
        .TORVO_RT_FIELD(EffectAnimation, m_animation, P)
        .TORVO_RT_FIELD(EffectAnimation, m_fadeLength, P)
        .constructor<&EffectAnimation::Ctor>();
    rt::ClassBuilder<EffectSet>(image, game::kGameNamespace, "EffectSet",
                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(EffectSet, m_name, P)
        .TORVO_RT_FIELD(EffectSet, m_particleSystems, P)
        .TORVO_RT_FIELD(EffectSet, m_animations, P)
        .constructor<&EffectSet::Ctor>();
    using S = SpriteEffectSets;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "SpriteEffectSets",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_spriteComponent, P)
        .TORVO_RT_FIELD(S, m_sets, P)
        .TORVO_RT_FIELD(S, m_currentSet, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, FindSet)
        .TORVO_RT_METHOD(S, SelectSet)
        .TORVO_RT_METHOD(S, ApplySet);
}

// --- idle repeater -----------------------------------------------------------------------------------

void SpineIdleRepeater::Start()
{
    if (!AnimLive(m_skeleton))
        return;
    m_skeleton->SetAnimation(0, m_animationName, false);
    // The skeletal runtime ends an entry only when it is replaced or cleared; a one-shot that played
    // to its end reports its completion, which is where the pause before the next play begins.
    m_skeleton->add_Complete(rt::NewDelegate<SkeletonTrackHandler, &SpineIdleRepeater::OnAnimationEnd>(this));
    m_playing = true;
}

// Starts the pause. Clearing m_playing is what lets Update begin counting down.
void SpineIdleRepeater::OnAnimationEnd(int32_t, rt::String*)
{
    m_countdown = m_repeatDelay;
    m_playing = false;
}

void SpineIdleRepeater::Update()
{
    if (m_playing || !AnimLive(m_skeleton))
        return;
    // With a delay of 2 seconds and frames of 0.5 seconds, the fourth update brings the countdown
    // to 0 and replays the clip. A delay of 0 replays on the next update. The completion handler
    // from Start stays attached, so it is not added again here.
    m_countdown -= TE::Time::get_deltaTime();
    if (m_countdown > 0.0f)
        return;
    m_skeleton->SetAnimation(0, m_animationName, false);
    m_playing = true;
}

void SpineIdleRepeater::RegisterClass(rt::Image* image)
{
    using R = SpineIdleRepeater;
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "SpineIdleRepeater",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_skeleton, P)
        .TORVO_RT_FIELD(R, m_repeatDelay, P)
        .TORVO_RT_FIELD(R, m_animationName, P)
        .TORVO_RT_FIELD(R, m_playing, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(R, m_countdown, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Start)
        .TORVO_RT_METHOD(R, Update)
        .TORVO_RT_METHOD(R, OnAnimationEnd);
}

// --- animation time keeper ---------------------------------------------------------------------------

namespace
{
// Finds the playback state of the component's default clip by the clip's name. Returns null
// without a default clip, and callers also check the state itself.
TE::AnimationState* AnimDefaultState(TE::Animation* animation)
{
    TE::AnimationClip* clip = animation->get_clip();
    if (!AnimLive(clip))
        return nullptr;
    TE::AnimationState* state = animation->get_Item(clip->get_name());
    return state;
}
} // namespace

void AnimationTimeKeeper::OnEnable()
{
    m_animation = get_gameObject()->GetComponent<TE::Animation>();
    // A play time of 0 means nothing was playing at the last disable, so the animation is left as
    // it is.
    if (!AnimLive(m_animation) || m_playTime <= 0.0f)
        return;
    // The time is set before Play so that the clip resumes there: disabled at 1.5 seconds, it
    // continues from 1.5.
    if (TE::AnimationState* state = AnimDefaultState(m_animation); state != nullptr)
        state->set_time(m_playTime);
    m_animation->Play();
}

// Saves the default clip's time while the animation is playing, and 0 otherwise, which overwrites
// any older value and makes the next OnEnable do nothing.
void AnimationTimeKeeper::OnDisable()
{
    TE::AnimationState* state =
        AnimLive(m_animation) && m_animation->get_isPlaying() ? AnimDefaultState(m_animation) : nullptr;
    m_playTime = state != nullptr ? state->get_time() : 0.0f;
}

void AnimationTimeKeeper::RegisterClass(rt::Image* image)
{
    using K = AnimationTimeKeeper;
    rt::ClassBuilder<K, TE::MonoBehaviour>(image, game::kGameNamespace, "AnimationTimeKeeper",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(K, m_animation, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(K, m_playTime, rt::FieldAttr::Private)
        .constructor<&K::Ctor>()
        .TORVO_RT_METHOD(K, OnEnable)
        .TORVO_RT_METHOD(K, OnDisable);
}

// --- material colour tint ----------------------------------------------------------------------------

void MaterialColorTint::Ctor()
{
    MonoBehaviour::Ctor();
    m_propertyName = rt::StringNew(kDefaultProperty);
    m_color = TE::Color{1.0f, 1.0f, 1.0f, 1.0f};
}

void MaterialColorTint::Start()
{
    auto* renderer = get_gameObject()->GetComponent<TE::Renderer>();
    if (!AnimLive(renderer))
        return;
    m_material = renderer->get_material();
    // Registration here is paired with ReleaseIndex in OnDestroy; both use the same m_material
    // pointer.
    if (AnimLive(m_material))
        ResourceIndexer::get_Instance()->RegisterMaterialCopy(m_material);
}

void MaterialColorTint::OnDestroy()
{
    // HasInstance is asked first because the indexer may already be gone when objects are torn
    // down, and get_Instance should not be called then.
    if (AnimLive(m_material) && ResourceIndexer::HasInstance())
        ResourceIndexer::get_Instance()->ReleaseIndex(m_material);
}

void MaterialColorTint::Update()
{
    // Written every frame with no comparison, so a change to m_color from any source shows on the
    // next update.
    if (AnimLive(m_material))
        m_material->SetColor(m_propertyName, m_color);
}

void MaterialColorTint::RegisterClass(rt::Image* image)
{
    using T = MaterialColorTint;
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "MaterialColorTint",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(T, m_propertyName, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_color, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(T, m_material, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Start)
        .TORVO_RT_METHOD(T, OnDestroy)
        .TORVO_RT_METHOD(T, Update);
}

// The gate and the static method reference are registered before the button, whose fields use both
// types. A new class here needs its own call.
void RegisterAnimatedUiClasses(rt::Image* image)
{
    UnlockThreshold::RegisterClass(image);
    StaticMethodReference::RegisterClass(image);
    SpineLockableButton::RegisterClass(image);
    SpriteEffectSets::RegisterClass(image);
    SpineIdleRepeater::RegisterClass(image);
    AnimationTimeKeeper::RegisterClass(image);
    MaterialColorTint::RegisterClass(image);
}
