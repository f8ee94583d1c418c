/*
 * Plays a list of steps that move and pose a pointer object. Add hands each step the sequence's
 * pointer, which the steps act on when they start. Start begins step 0; each Update then advances
 * the current step and, when it reports that it is done, begins the next one in the same call. At
 * most one step is completed per Update. The press mark's countdown runs in that Update too, even
 * after the last step has finished.
 */
#include "game/ui/HintPointer.h"

#include <algorithm>

#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameTime.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace hint_pointer
{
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
// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the direction in
// which it leaves and arrives.
TE::Vector3 CatmullRom(TE::Vector3 p0, TE::Vector3 p1, TE::Vector3 p2, TE::Vector3 p3, float t)
{
    const float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}
} // namespace hint_pointer

void HintPointer::Ctor(TE::GameObject* pointer, TE::GameObject* mark)
{
    m_pointer = pointer;
    m_mark = mark;
    m_markTimeLeft = 0.0f;
    // Scaled to nothing rather than deactivated; the release pose at the start of a sequence gives
    // it a visible size.
    hint_pointer::SetScale(m_pointer, 0.0f);
}

void HintPointer::Show()
{
    hint_pointer::SetActive(m_pointer, true);
}

void HintPointer::Hide()
{
    hint_pointer::SetActive(m_pointer, false);
    hint_pointer::SetActive(m_mark, false);
    // Clears the countdown along with the mark, so UpdateMark has nothing left to do.
    m_markTimeLeft = 0.0f;
}

// Unlike Show and Hide, which skip a missing object, this needs the pointer to exist.
void HintPointer::SetPosition(TE::Vector3 position)
{
    TE::Deref(m_pointer)->get_transform()->set_position(position);
}

TE::Vector3 HintPointer::GetPosition()
{
    return TE::Deref(m_pointer)->get_transform()->get_position();
}

void HintPointer::PressPose()
{
    hint_pointer::SetScale(m_pointer, kPressScale);
    if (TE::Object::op_Implicit(m_mark))
    {
        // Placed before it is activated, so the mark does not appear at its old spot. It stays
        // there if the pointer moves on, and another press restarts its time.
        m_mark->get_transform()->set_position(GetPosition());
        m_mark->SetActive(true);
        m_markTimeLeft = kMarkSeconds;
    }
}

void HintPointer::ReleasePose()
{
    hint_pointer::SetScale(m_pointer, kReleaseScale);
}

void HintPointer::UpdateMark(float realDelta)
{
    // With no countdown running the mark's active state is left alone.
    if (m_markTimeLeft <= 0.0f)
        return;
    m_markTimeLeft -= realDelta;
    if (m_markTimeLeft <= 0.0f)
    {
        m_markTimeLeft = 0.0f;
        hint_pointer::SetActive(m_mark, false);
    }
}

// Leaves the points and the owner unset: MovePath adds the points, and ActionSequence::Add sets
// the owner that Start and Update use.
HintStep* HintStep::Make(int32_t kind, float seconds)
{
    auto* step = rt::NewObject<HintStep>();
    step->m_kind = kind;
    step->m_seconds = seconds;
    return step;
}

HintStep* HintStep::MovePath(rt::List<TE::Vector3>* points, float seconds)
{
    HintStep* step = Make(kMovePath, seconds);
    // The list is held by pointer, so later changes to it alter the path.
    step->m_points = points;
    return step;
}

TE::Vector3 HintStep::PathPoint(float t)
{
    const int32_t n = m_points == nullptr ? 0 : m_points->get_Count();
    // A missing or empty list gives the origin.
    if (n == 0)
        return TE::Vector3{};
    if (n == 1 || t <= 0.0f)
        return m_points->get_Item(0);
    if (t >= 1.0f)
        return m_points->get_Item(n - 1);
    // Each stretch between two points takes an equal share of the time, whatever its length. With
    // 5 points and t = 0.6, scaled is 2.4: 0.4 of the way from point 2 to point 3.
    const float scaled = t * static_cast<float>(n - 1);
    // Capped so that i + 1 is still a real point even if rounding lifts scaled to n - 1.
    const int32_t i = std::min(static_cast<int32_t>(scaled), n - 2);
    // The first and last stretch lack an outer neighbour; clamping repeats the end point instead.
    auto at = [&](int32_t k) { return m_points->get_Item(std::clamp(k, 0, n - 1)); };
    return hint_pointer::CatmullRom(at(i - 1), at(i), at(i + 1), at(i + 2), scaled - static_cast<float>(i));
}

// Resets the elapsed time, so a step can be played again. After a hide step it takes a move step
// to activate the pointer again; press and release do not.
void HintStep::Start()
{
    m_elapsed = 0.0f;
    switch (m_kind)
    {
    case kMovePath:
        m_owner->Show();
        m_owner->SetPosition(PathPoint(0.0f));
        break;
    case kPress:
        m_owner->PressPose();
        break;
    case kRelease:
        m_owner->ReleasePose();
        break;
    case kHide:
        m_owner->Hide();
        break;
    default:
        break;
    }
}

bool HintStep::Update(float realDelta)
{
    // The other kinds do all their work in Start, so they finish at their first Update whatever
    // their seconds say.
    if (m_kind != kWait && m_kind != kMovePath)
        return true;
    m_elapsed += realDelta;
    // A duration of zero or less completes at once and avoids the division. The cap at 1 makes a
    // move end exactly on its last point.
    const float t = m_seconds > 0.0f ? std::min(m_elapsed / m_seconds, 1.0f) : 1.0f;
    if (m_kind == kMovePath)
        m_owner->SetPosition(PathPoint(t));
    return t >= 1.0f;
}

void ActionSequence::Ctor(HintPointer* owner)
{
    m_owner = owner;
    m_steps = rt::NewObject<rt::List<HintStep*>>();
}

// A step added after the sequence has finished is not played until Start runs again.
void ActionSequence::Add(HintStep* step)
{
    step->m_owner = m_owner;
    m_steps->Add(step);
}

// Sets the index and the finished flag that Update relies on, so it must run first; calling it
// again replays the steps from the beginning.
void ActionSequence::Start()
{
    m_owner->ReleasePose();
    m_index = 0;
    m_finished = m_steps->get_Count() == 0;
    if (!m_finished)
        m_steps->get_Item(0)->Start();
}

void ActionSequence::Update()
{
    const float delta = GameTime::get_RealDeltaTime();
    // The finished flag is tested first because m_index is past the end of the list by then.
    if (!m_finished && m_steps->get_Item(m_index)->Update(delta))
    {
        // Time left over from the finished step is not carried into the next one.
        ++m_index;
        if (m_index < m_steps->get_Count())
            m_steps->get_Item(m_index)->Start();
        else
            m_finished = true;
    }
    // Runs after the step, so a mark shown by a press begun in this call already loses this
    // frame's time: 0.5 becomes 0.484 at a delta of 0.016.
    m_owner->UpdateMark(delta);
}

void RegisterHintPointerClasses(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    {
        using H = HintPointer;
        rt::ClassBuilder<H>(image, ns, "HintPointer", rt::TypeAttr::Public)
            .field("m_pointer", &H::m_pointer, Pub)
            .field("m_mark", &H::m_mark, Pub)
            .field("m_markTimeLeft", &H::m_markTimeLeft, Pub)
            .constructor<&H::Ctor>()
            .method<&H::Show>("Show")
            .method<&H::Hide>("Hide")
            .method<&H::SetPosition>("SetPosition")
            .method<&H::PressPose>("PressPose")
            .method<&H::ReleasePose>("ReleasePose");
    }
    {
        using S = HintStep;
        // Registers fields only; steps are made through Make or MovePath and driven by
        // ActionSequence.
        rt::ClassBuilder<S>(image, ns, "HintStep", rt::TypeAttr::Public)
            .field("m_kind", &S::m_kind, Pub)
            .field("m_seconds", &S::m_seconds, Pub)
            .field("m_points", &S::m_points, Pub)
            .field("m_elapsed", &S::m_elapsed, Pub)
            .field("m_owner", &S::m_owner, Pub);
    }
    {
        using A = ActionSequence;
        rt::ClassBuilder<A>(image, ns, "ActionSequence", rt::TypeAttr::Public)
            .field("m_owner", &A::m_owner, Pub)
            .field("m_steps", &A::m_steps, Pub)
            .field("m_index", &A::m_index, Pub)
            .field("m_finished", &A::m_finished, Pub)
            .constructor<&A::Ctor>()
            .method<&A::Add>("Add")
            .method<&A::Start>("Start")
            .method<&A::Update>("Update")
            .method<&A::get_IsFinished>("get_IsFinished");
    }
}
