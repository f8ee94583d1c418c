/*
 * Runs an overlay of animated characters from opening to closing. Open takes the input, announces
 * the shown state and starts the animations together with a coroutine that triggers the random
 * reactions. Close gives the input back and deactivates the object; the engine then calls
 * OnDisable, which detaches the animation handlers and announces the hidden state. Two flags guard
 * this: m_open covers one instance's input registrations, s_shown is shared by the whole class.
 */
#include "game/level/AnimatedCastScreen.h"

#include <cfloat>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/liveops/SkeletonAnimation.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/AnimatedCounter.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace cast_screen
{
// False for null and also for an engine object that has been destroyed, which a plain pointer test
// would miss.
bool CastLive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}

void CastSetActive(TE::GameObject* o, bool on)
{
    if (CastLive(o))
        o->SetActive(on);
}
} // namespace cast_screen

using namespace cast_screen;

// Resets only the instance's own fields; s_shown is class-wide and is left alone.
void AnimatedCastScreen::Ctor()
{
    GameBehaviour::Ctor();
    m_firstTemplate = m_secondTemplate = m_badge = nullptr;
    m_loopCharacter = nullptr;
    m_reactionCharacters = nullptr;
    m_reactionPlaying = false;
    m_onClosed = nullptr;
    m_open = false;
}

void AnimatedCastScreen::Open(GameAction* onClosed)
{
    m_onClosed = onClosed;
    // The object must be active before the animations start, since ReactionTimer ends at once on
    // an inactive one.
    get_gameObject()->SetActive(true);
    // Input is registered once per opening. Calling Open on an open screen still replaces the
    // callback and sends the shown event again.
    if (!m_open)
    {
        m_open = true;
        if (InputLockRegistry* input = InputLockRegistry::get_Instance(); !TE::Object::RtIsNull(input))
            input->Register(this);
        InputListenerHub::Push(this);
        // Close removes this handler with a newly made delegate, so removal depends on delegates
        // matching by object and method, not by identity.
        InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &AnimatedCastScreen::OnKey>(this));
    }
    EnterShownState();
    StartAnimations();
}

void AnimatedCastScreen::StartAnimations()
{
    m_reactionPlaying = false;
    // Bounded by the array and by the four animation names: with six characters only the first
    // four are used, with two only those two.
    for (int32_t k = 0;
         m_reactionCharacters != nullptr && k < m_reactionCharacters->Length() && k < kReactionCount; ++k)
    {
        SkeletonAnimation* character = (*m_reactionCharacters)[k];
        if (!CastLive(character))
            continue;
        // The largest time scale takes each reaction to its last pose at once.
        character->timeScale = FLT_MAX;
        character->SetAnimation(0, rt::StringNew(kReactionAnimations[k]), false);
        character->add_Complete(
            rt::NewDelegate<SkeletonTrackHandler, &AnimatedCastScreen::OnReactionComplete>(this));
    }
    if (CastLive(m_loopCharacter))
        m_loopCharacter->SetAnimation(0, rt::StringNew(kIdleAnimation), true);
    StartCoroutine(ReactionTimer(kReactionInterval));
}

// Detaches the completion handlers only. The coroutine is not stopped here; it ends by itself once
// the object is inactive.
void AnimatedCastScreen::StopAnimations()
{
    for (int32_t k = 0; m_reactionCharacters != nullptr && k < m_reactionCharacters->Length(); ++k)
        if (SkeletonAnimation* character = (*m_reactionCharacters)[k]; CastLive(character))
            character->remove_Complete(
                rt::NewDelegate<SkeletonTrackHandler, &AnimatedCastScreen::OnReactionComplete>(this));
}

void AnimatedCastScreen::PlayRandomReaction()
{
    // The upper bound is excluded, so k is 0 to 3 and fits the table of names.
    const int32_t k = TE::Random::RandomRangeInt(0, kReactionCount);
    if (m_reactionCharacters == nullptr || k >= m_reactionCharacters->Length())
        return;
    SkeletonAnimation* character = (*m_reactionCharacters)[k];
    if (!CastLive(character))
        return;
    // StartAnimations left the time scale at its maximum; without this reset the reaction would
    // jump straight to its last pose.
    character->timeScale = 1.0f;
    character->SetAnimation(0, rt::StringNew(kReactionAnimations[k]), false);
}

// The track and animation do not matter: the timer waits for one reaction at a time, and its end
// lets the count go on.
void AnimatedCastScreen::OnReactionComplete(int32_t, rt::String*)
{
    m_reactionPlaying = false;
}

void AnimatedCastScreen::SetBadgeVisible(bool visible)
{
    CastSetActive(m_badge, visible);
}

// The badge is hidden on each opening, so SetBadgeVisible(true) has an effect only after Open.
void AnimatedCastScreen::EnterShownState()
{
    CastSetActive(m_firstTemplate, false);
    CastSetActive(m_secondTemplate, false);
    CastSetActive(m_badge, false);
    s_shown = true;
    EventManager::Send<UICommandEvent>(UICommandEvent{kShownEvent});
}

void AnimatedCastScreen::LeaveShownState()
{
    s_shown = false;
    EventManager::Send<UICommandEvent>(UICommandEvent{kHiddenEvent});
}

void AnimatedCastScreen::OnKey(int32_t key)
{
    if (key == kEscapeKey)
        Close();
}

void AnimatedCastScreen::Close()
{
    if (m_open)
    {
        // Must be cleared before the object is deactivated, because OnDisable sends the hidden
        // event only when m_open is false.
        m_open = false;
        if (InputLockRegistry* input = InputLockRegistry::get_Instance(); !TE::Object::RtIsNull(input))
            input->Unregister(this);
        InputListenerHub::Remove(this);
        InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &AnimatedCastScreen::OnKey>(this));
    }
    // The callback runs while the object is still active and s_shown still true; the hidden event
    // follows afterwards.
    if (m_onClosed != nullptr)
        m_onClosed->Invoke();
    get_gameObject()->SetActive(false);
    if (CurrencyCounter* counter = CurrencyCounter::get_Instance(); counter != nullptr)
        counter->SetShown(true);
    // (No sorting-layer group exists in this game: the renderers keep their layers.)
}

void AnimatedCastScreen::OnDisable()
{
    StopAnimations();
    // A disable while the screen is still open keeps the shown state, and testing s_shown avoids
    // announcing a hidden state twice.
    if (s_shown && m_open == false)
        LeaveShownState();
}

// Runs one step per frame. With frames of 0.5 s and an interval of 2, elapsed reaches 2.0 after
// four steps, which is not yet greater, then 2.5 after the fifth; the sixth plays the reaction.
rt::Iterator AnimatedCastScreen::ReactionTimer(float interval)
{
    float elapsed = 0.0f;
    while (get_gameObject()->get_activeInHierarchy())
    {
        if (elapsed > interval)
        {
            elapsed = 0.0f;
            // Set before the reaction starts, so the time it takes is not counted towards the next
            // pause.
            m_reactionPlaying = true;
            PlayRandomReaction();
        }
        else if (!m_reactionPlaying)
            elapsed += TE::Time::get_deltaTime();
        co_yield nullptr;
    }
}

void AnimatedCastScreen::RegisterClass(rt::Image* image)
{
    using A = AnimatedCastScreen;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // The shown flag is registered as m_shown, so a lookup by name must use that and not the C++
    // name.
    rt::ClassBuilder<A, GameBehaviour>(image, game::kGameNamespace, "AnimatedCastScreen",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(A, m_firstTemplate, Pub)
        .TORVO_RT_FIELD(A, m_secondTemplate, Pub)
        .TORVO_RT_FIELD(A, m_badge, Pub)
        .TORVO_RT_FIELD(A, m_loopCharacter, Pub)
        .TORVO_RT_FIELD(A, m_reactionCharacters, Pub)
        .TORVO_RT_FIELD(A, m_reactionPlaying, P)
        .TORVO_RT_FIELD(A, m_onClosed, P)
        .TORVO_RT_FIELD(A, m_open, P)
        .staticField("m_shown", &A::s_shown, rt::FieldAttr::Private)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, get_IsShown, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(A, Open)
        .TORVO_RT_METHOD(A, StartAnimations)
        .TORVO_RT_METHOD(A, StopAnimations)
        .TORVO_RT_METHOD(A, PlayRandomReaction)
        .TORVO_RT_METHOD(A, OnReactionComplete)
        .TORVO_RT_METHOD(A, SetBadgeVisible)
        .TORVO_RT_METHOD(A, EnterShownState)
        .TORVO_RT_METHOD(A, LeaveShownState, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(A, OnKey)
        .TORVO_RT_METHOD(A, Close)
        .TORVO_RT_METHOD(A, OnDisable)
        .TORVO_RT_METHOD(A, ReactionTimer);
}
