/*
 * Plays pointer demonstrations as a queue of actions that all drive one shared TutorialPointer. A
 * sequence is constructed with its pointer, filled through Add, begun with Start and then stepped
 * by one Update per frame. Each Update runs the current action, begins the next one once that is
 * done, and finally lets the pointer run its press timer. Actions change the hand only through the
 * pointer, and they reset their own progress in Begin, so a sequence can be started again.
 */
#include "game/ui/TutorialPointer.h"

#include <cmath>

#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameTime.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace tutorial_pointer
{
// A missing object is skipped, so callers need no check of their own.
void SetScale(TE::GameObject* object, float scale)
{
    if (TE::Object::op_Implicit(object))
        object->get_transform()->set_localScale(TE::Vector3{scale, scale, scale});
}
void SetActive(TE::GameObject* object, bool on)
{
    if (TE::Object::op_Implicit(object))
        object->SetActive(on);
}
} // namespace tutorial_pointer

// The hand is required, since it is used at once; the press effect is only stored and is tested at
// each later use.
void TutorialPointer::Ctor(TE::GameObject* hand, TE::GameObject* pressEffect)
{
    m_hand = hand;
    m_pressEffect = pressEffect;
    TE::Deref(m_hand)->get_transform()->set_localScale(TE::Vector3{0.0f, 0.0f, 0.0f});
}

void TutorialPointer::SetPosition(float x, float y, float z)
{
    TE::Deref(m_hand)->get_transform()->set_position(TE::Vector3{x, y, z});
}

// Showing the hand does not bring the press effect back; only Press activates it.
void TutorialPointer::SetVisible(bool visible)
{
    tutorial_pointer::SetActive(m_hand, visible);
    if (!visible)
        tutorial_pointer::SetActive(m_pressEffect, false);
}

void TutorialPointer::Press()
{
    // Restarting the timer extends an effect that is still showing: a second press 0.3 s after the
    // first keeps it up until 0.8 s after the first.
    m_pressTime = 0.0f;
    m_pressShowing = true;
    if (TE::Object::op_Implicit(m_pressEffect))
    {
        m_pressEffect->SetActive(true);
        // The hand's world position is copied once; Update does not move the effect after the
        // hand.
        m_pressEffect->get_transform()->set_position(TE::Deref(m_hand)->get_transform()->get_position());
    }
    tutorial_pointer::SetScale(m_hand, kPressScale);
    // The handlers run last, so they find the effect placed and the hand already at its pressed
    // scale. Without a handler the field is null.
    if (m_pressed != nullptr)
        m_pressed->Invoke();
}

void TutorialPointer::Release()
{
    tutorial_pointer::SetScale(m_hand, kReleaseScale);
}

// The time grows on every call, pressed or not; m_pressShowing limits the hiding to once per
// press. With frames of 0.2 s the effect goes on the third update after a press, at 0.6 s.
void TutorialPointer::Update()
{
    m_pressTime += GameTime::get_RealDeltaTime();
    if (m_pressTime >= kPressEffectSeconds && m_pressShowing)
    {
        m_pressShowing = false;
        tutorial_pointer::SetActive(m_pressEffect, false);
    }
}

void HideAction::BeginBody()
{
    m_pointer->SetVisible(false);
    m_done = true;
}

// The action is done as soon as it begins, but the sequence asks only after its next Update. A
// release queued right behind a press therefore begins one sequence update later, which leaves the
// pressed pose in place until then.
void PressAction::BeginBody()
{
    m_pointer->Press();
    m_done = true;
}

void ReleaseAction::BeginBody()
{
    m_pointer->Release();
    m_done = true;
}

void WaitAction::BeginBody()
{
    m_done = false;
    m_elapsed = 0.0f;
}

void WaitAction::UpdateBody()
{
    m_elapsed += GameTime::get_RealDeltaTime();
    // The comparison is strict: a wait of 1 s with frames of 0.25 s ends on the fifth update, at
    // 1.25 s, where a MoveAction of the same length ends on the fourth.
    if (m_elapsed > m_duration)
        m_done = true;
}

void MoveAction::Ctor(rt::List<TE::Vector3>* path, float duration)
{
    m_path = path;
    m_duration = duration;
}

// The hand is put on the first point before it is shown, so it does not appear for a moment where
// the previous action left it.
void MoveAction::BeginBody()
{
    m_elapsed = 0.0f;
    m_done = false;
    if (m_path != nullptr && m_path->get_Count() > 0)
        m_pointer->SetPositionV(m_path->get_Item(0));
    m_pointer->SetVisible(true);
}

// The ease has two parabolas that meet at u = 1 with equal value and slope. For a duration of 2,
// elapsed 0.5 gives u = 0.5, ease 0.125 and a result of 0.0625 + 0.125 = 0.1875; elapsed 1 gives
// 0.5 and elapsed 2 gives 1. The linear half keeps the hand moving at both ends, where the ease
// alone would have zero speed.
float MoveAction::PathParameter(float elapsed, float duration)
{
    const float u = elapsed / (duration / 2.0f);
    const float ease = u < 1.0f ? u * u / 2.0f : -((u - 1.0f) * (u - 3.0f) - 1.0f) / 2.0f;
    return 0.5f * ease + 0.5f * (elapsed / duration);
}

void MoveAction::UpdateBody()
{
    m_elapsed += GameTime::get_RealDeltaTime();
    if (m_elapsed >= m_duration)
        m_done = true;
    // The position is also set on the finishing frame, when the elapsed time may exceed the
    // duration and the parameter may be above 1.
    m_pointer->SetPositionV(SplinePoint(m_path, PathParameter(m_elapsed, m_duration)));
}

// For three points and t = 0.75, n is 2 and the scaled value 1.5, so i = 1 and f = 0.5. Points 0,
// 1, 2 and 2 again then weigh -0.0625, 0.5625, 0.5625 and -0.0625.
TE::Vector3 SplinePoint(rt::List<TE::Vector3>* path, float t)
{
    const int32_t count = path == nullptr ? 0 : path->get_Count();
    if (count == 0)
        return TE::Vector3{};
    const int32_t n = count - 1;
    const float scaled = static_cast<float>(n) * t;
    // A non-finite parameter (a zero duration) lands on the ends rather than on an undefined index.
    const float end = scaled > 0.0f ? static_cast<float>(n) : 0.0f;
    const float floored = std::isfinite(scaled) ? std::floor(scaled) : end;
    // The clamp must precede the cast, because converting a float outside the int32_t range is
    // undefined in C++.
    const int32_t i = static_cast<int32_t>(std::fmax(-1.0f, std::fmin(floored, static_cast<float>(count))));
    // Repeating the end points gives the first and last segments the four points the formula
    // needs, and lets a path of one point work.
    auto at = [&](int32_t k) { return path->get_Item(k < 0 ? 0 : (k > n ? n : k)); };
    const float f = std::isfinite(scaled) ? scaled - static_cast<float>(i) : 0.0f;
    const float f2 = f * f, f3 = f2 * f;
    // The four weights sum to 1 for every f. At f = 0 only at(i) counts, so the curve passes
    // through the path's points.
    return 0.5f * (at(i - 1) * (-f3 + 2.0f * f2 - f) + at(i) * (3.0f * f3 - 5.0f * f2 + 2.0f) +
                   at(i + 1) * (-3.0f * f3 + 4.0f * f2 + f) + at(i + 2) * (f3 - f2));
}

void ActionSequence::Ctor(TutorialPointer* pointer)
{
    m_pointer = pointer;
    m_actions = rt::NewObject<rt::List<PointerAction*>>();
}

void ActionSequence::Add(PointerAction* action)
{
    // The action takes over this sequence's pointer, replacing any it had; its Begin relies on
    // that.
    action->m_pointer = m_pointer;
    m_actions->Add(action);
}

void ActionSequence::Start()
{
    // Release gives the hand its first nonzero scale after construction. It does not activate a
    // hand that a HideAction switched off; a MoveAction does that when it begins.
    m_pointer->Release();
    m_index = 0;
    if (m_actions->get_Count() > 0)
        m_actions->get_Item(0)->Begin();
    m_finished = false;
}

void ActionSequence::Update()
{
    if (m_index < m_actions->get_Count())
    {
        PointerAction* current = m_actions->get_Item(m_index);
        current->Update();
        if (current->get_IsDone())
        {
            ++m_index;
            // The next action begins in the same call but gets its first Update in the following
            // one, so at most one action finishes per call.
            if (m_index < m_actions->get_Count())
                m_actions->get_Item(m_index)->Begin();
            else
                m_finished = true;
        }
    }
    // This runs even after the last action, so continued updates still hide the effect of a final
    // press.
    m_pointer->Update();
}

void RegisterTutorialPointerClasses(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::RegisterDelegate<PointerPressedHandler>(image, ns, "PointerPressedHandler");
    {
        using H = TutorialPointer;
        rt::ClassBuilder<H>(image, ns, "TutorialPointer", rt::TypeAttr::Public)
            .TORVO_RT_FIELD(H, m_hand, Pub)
            .TORVO_RT_FIELD(H, m_pressEffect, Pub)
            .TORVO_RT_FIELD(H, m_pressTime, Pub)
            .TORVO_RT_FIELD(H, m_pressShowing, Pub)
            .TORVO_RT_FIELD(H, m_pressed, Pub)
            .constructor<&H::Ctor>()
            .TORVO_RT_METHOD(H, set_Pressed)
            .TORVO_RT_METHOD(H, SetPosition)
            .TORVO_RT_METHOD(H, SetVisible)
            .TORVO_RT_METHOD(H, Press)
            .TORVO_RT_METHOD(H, Release)
            .TORVO_RT_METHOD(H, Update);
    }
    {
        using A = PointerAction;
        // The Body functions are registered under the plain names, since Begin, Update and
        // get_IsDone are wrappers that dispatch to them virtually. A derived action registers just
        // the bodies it replaces.
        rt::ClassBuilder<A>(image, ns, "PointerAction", rt::TypeAttr::Public | rt::TypeAttr::Abstract)
            .TORVO_RT_FIELD(A, m_pointer, Pub)
            .TORVO_RT_FIELD(A, m_done, Pub)
            .constructor<&A::Ctor>()
            .method<&A::BeginBody>("Begin", V)
            .method<&A::UpdateBody>("Update", V)
            .method<&A::get_IsDoneBody>("get_IsDone", V);
    }
    rt::ClassBuilder<HideAction, PointerAction>(image, ns, "HideAction", rt::TypeAttr::Public)
        .constructor<&HideAction::Ctor>()
        .method<&HideAction::BeginBody>("Begin", V);
    rt::ClassBuilder<PressAction, PointerAction>(image, ns, "PressAction", rt::TypeAttr::Public)
        .constructor<&PressAction::Ctor>()
        .method<&PressAction::BeginBody>("Begin", V);
    rt::ClassBuilder<ReleaseAction, PointerAction>(image, ns, "ReleaseAction", rt::TypeAttr::Public)
        .constructor<&ReleaseAction::Ctor>()
        .method<&ReleaseAction::BeginBody>("Begin", V);
    {
        using W = WaitAction;
        rt::ClassBuilder<W, PointerAction>(image, ns, "WaitAction", rt::TypeAttr::Public)
            .TORVO_RT_FIELD(W, m_duration, Pub)
            .TORVO_RT_FIELD(W, m_elapsed, Pub)
            .constructor<&W::Ctor>()
            .method<&W::BeginBody>("Begin", V)
            .method<&W::UpdateBody>("Update", V);
    }
    {
        using M = MoveAction;
        rt::ClassBuilder<M, PointerAction>(image, ns, "MoveAction", rt::TypeAttr::Public)
            .TORVO_RT_FIELD(M, m_duration, Pub)
            .TORVO_RT_FIELD(M, m_elapsed, Pub)
            .TORVO_RT_FIELD(M, m_path, Pub)
            .constructor<&M::Ctor>()
            .method<&M::BeginBody>("Begin", V)
            .method<&M::UpdateBody>("Update", V);
    }
    {
        using S = ActionSequence;
        rt::ClassBuilder<S>(image, ns, "ActionSequence", rt::TypeAttr::Public)
            .TORVO_RT_FIELD(S, m_pointer, Pub)
            .TORVO_RT_FIELD(S, m_actions, Pub)
            .TORVO_RT_FIELD(S, m_index, Pub)
            .TORVO_RT_FIELD(S, m_finished, Pub)
            .constructor<&S::Ctor>()
            .TORVO_RT_METHOD(S, Add)
            .TORVO_RT_METHOD(S, Start)
            .TORVO_RT_METHOD(S, Update)
            .TORVO_RT_METHOD(S, get_IsFinished);
    }
}
