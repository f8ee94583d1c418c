/*
 * Makes small timed routines and runs them either on one persistent runner or on a behaviour the
 * caller chooses. The static factories allocate a routine object and fill in its inputs; nothing
 * happens until StartCoroutine is given the result and MoveNext is stepped. Each MoveNext does one
 * frame's work, returns true to be stepped again and sets m_state to -1 when it is finished.
 * StartDelayedCall and MoveTo are the two shortcuts that start a routine on the runner itself.
 */
#include "game/vehicle/common/CoroutineRunner.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/GameTime.h"
#include "game/vehicle/parts/PartRoutine.h"

namespace TE = TorvoEngine;

CoroutineRunner* CoroutineRunner::get_Instance()
{
    CoroutineRunner* runner = Singleton<CoroutineRunner>::get_Instance();
    if (TE::Object::RtIsNull(runner))
    {
        auto* holder = rt::NewObject<TE::GameObject>(rt::StringNew(kObjectName));
        runner = holder->AddComponent<CoroutineRunner>();
        // Kept across scene loads from the start, also where the new component does not wake at once:
        // routines that outlive the scene (the scene loader's load) run on it.
        TE::Object::DontDestroyOnLoad(holder);
        // Recorded by hand so that the return below yields the new runner without relying on its
        // Awake, and the next call finds it instead of making a second one.
        s_instance = runner;
    }
    return s_instance;
}

TE::Coroutine* CoroutineRunner::StartDelayedCall(GameAction* action, bool realTime, float delay)
{
    return StartCoroutine(DelayedCall(action, realTime, delay));
}

TE::Coroutine* CoroutineRunner::MoveTo(TE::Transform* transform, TE::Vector3 target, float seconds)
{
    return StartCoroutine(MoveTransform(transform, false, target, seconds));
}

rt::IEnumerator* CoroutineRunner::DelayedCall(GameAction* action, bool realTime, float delay)
{
    // m_state is not set here: the routine counts on starting at 0, the state in which its first
    // step copies m_delay into m_remaining.
    auto* routine = rt::New<DelayedCallRoutine>();
    routine->m_action = action;
    routine->m_realTime = realTime;
    routine->m_delay = delay;
    return rt::Cast<rt::IEnumerator>(routine);
}

rt::IEnumerator* CoroutineRunner::DelayFrames(GameAction* action, int32_t frames)
{
    auto* routine = rt::New<FrameDelayRoutine>();
    routine->m_action = action;
    routine->m_framesLeft = frames;
    return rt::Cast<rt::IEnumerator>(routine);
}

rt::IEnumerator* CoroutineRunner::Countdown(bool unscaled, ProgressFloatCallback* progress, float duration)
{
    auto* routine = rt::New<CountdownRoutine>();
    routine->m_unscaled = unscaled;
    routine->m_progress = progress;
    routine->m_duration = duration;
    return rt::Cast<rt::IEnumerator>(routine);
}

rt::IEnumerator* CoroutineRunner::MoveTransform(TE::Transform* transform, bool local, TE::Vector3 target,
                                                float duration)
{
    auto* routine = rt::New<TransformMoveRoutine>();
    routine->m_transform = transform;
    routine->m_local = local;
    routine->m_target = target;
    routine->m_duration = duration;
    return rt::Cast<rt::IEnumerator>(routine);
}

// Tests the time left before subtracting the frame, so the call comes on the step after the time
// has run out. With a delay of 0.05 and frames of 0.02, three steps leave 0.03, 0.01 and -0.01,
// and the fourth invokes the action.
bool DelayedCallRoutine::MoveNext()
{
    if (m_state == -1)
        return false;
    if (m_state == 0)
    {
        m_remaining = m_delay;
        m_state = 1;
    }
    if (m_remaining <= 0.0f)
    {
        // Marked done before the action runs, so an action that throws or steps this routine again
        // cannot be called twice.
        m_state = -1;
        m_current = nullptr;
        if (m_action != nullptr)
            m_action->Invoke();
        return false;
    }
    m_remaining -= m_realTime ? GameTime::get_RealDeltaTime() : GameTime::get_DeltaTime();
    m_current = nullptr;
    return true;
}

void DelayedCallRoutine::Reset()
{
    part_routine::RefuseReset();
}

// With 2 frames, the first two steps count down to 1 and 0 and ask for another, and the third
// invokes the action. A count of 0 or less invokes it on the first step.
bool FrameDelayRoutine::MoveNext()
{
    if (m_state == -1)
        return false;
    m_state = 1;
    m_current = nullptr;
    if (m_framesLeft > 0)
    {
        --m_framesLeft;
        return true;
    }
    // Done before the action is called, for the same reason as in DelayedCallRoutine.
    m_state = -1;
    if (m_action != nullptr)
        m_action->Invoke();
    return false;
}

void FrameDelayRoutine::Reset()
{
    part_routine::RefuseReset();
}

bool CountdownRoutine::MoveNext()
{
    m_current = nullptr;
    if (m_state == -1)
        return false;
    if (m_state == 0)
    {
        // The first step just arms the counter, so the time of the frame that started the routine
        // is not counted.
        m_remaining = m_duration;
        m_state = 1;
        return true;
    }
    m_remaining -= m_unscaled ? TE::Time::get_unscaledDeltaTime() : GameTime::get_DeltaTime();
    if (m_progress == nullptr)
    {
        m_state = -1;
        return false;
    }
    // The division is skipped on the last step: the callback gets an exact 0 instead of a negative
    // part, and a duration of 0 never divides by itself.
    const bool over = m_remaining <= 0.0f;
    if (over)
        m_state = -1;
    m_progress->Invoke(over ? 0.0f : m_remaining / m_duration);
    return !over;
}

void CountdownRoutine::Reset()
{
    part_routine::RefuseReset();
}

// Writes a position before adding the frame's time, so the first step writes the start and the
// last writes the target. With a duration of 0.05 and frames of 0.02, the fractions are 0, 0.4 and
// 0.8; then 0.06 is past the end and the exact target is written.
bool TransformMoveRoutine::MoveNext()
{
    m_current = nullptr;
    if (m_state == -1)
        return false;
    TE::Transform* transform = TE::Deref(m_transform);
    if (m_state == 0)
    {
        m_elapsed = 0.0f;
        // A duration of 0 makes this infinite, but it then goes unused: 0 < 0 is false below, so
        // the first step writes the target and ends.
        m_inverseDuration = 1.0f / m_duration;
        // Read on the first step and not in the factory, so a transform that moved in between
        // starts from where it now is. The space read here must match the one written below.
        m_start = m_local ? transform->get_localPosition() : transform->get_position();
        m_state = 1;
    }
    const bool moving = m_elapsed < m_duration;
    const TE::Vector3 position =
        moving ? TE::Vector3::Lerp(m_start, m_target, m_elapsed * m_inverseDuration) : m_target;
    if (m_local)
        transform->set_localPosition(position);
    else
        transform->set_position(position);
    if (!moving)
    {
        m_state = -1;
        return false;
    }
    m_elapsed += GameTime::get_DeltaTime();
    return true;
}

void TransformMoveRoutine::Reset()
{
    part_routine::RefuseReset();
}

// The routines' fields (their registration lambdas read it without capturing it).
constexpr uint32_t kRoutineField = rt::FieldAttr::Private;

void CoroutineRunner::RegisterClass(rt::Image* image)
{
    using C = CoroutineRunner;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // Asks for the generic base class before the builder below names it as the parent.
    rt::ClassOf<Singleton<C>>();
    rt::ClassBuilder<C, Singleton<C>>(image, game::kGameNamespace, "CoroutineRunner", rt::TypeAttr::Public)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, get_Instance, S)
        .TORVO_RT_METHOD(C, Awake)
        .TORVO_RT_METHOD(C, StartDelayedCall)
        .TORVO_RT_METHOD(C, MoveTo)
        .TORVO_RT_METHOD(C, DelayedCall, S)
        .TORVO_RT_METHOD(C, DelayFrames, S)
        .TORVO_RT_METHOD(C, Countdown, S)
        .TORVO_RT_METHOD(C, MoveTransform, S);
    // The field lists name what is particular to each routine; m_state and m_current, which the
    // four have in common, are not among them.
    part_routine::RegisterClass<DelayedCallRoutine>(image, "DelayedCallRoutine",
                                                    [](auto& b)
                                                    {
                                                        using R = DelayedCallRoutine;
                                                        b.TORVO_RT_FIELD(R, m_delay, kRoutineField)
                                                            .TORVO_RT_FIELD(R, m_remaining,
                                                                   kRoutineField)
                                                            .TORVO_RT_FIELD(R, m_realTime,
                                                                   kRoutineField)
                                                            .TORVO_RT_FIELD(R, m_action, kRoutineField);
                                                    });
    part_routine::RegisterClass<FrameDelayRoutine>(
        image, "FrameDelayRoutine",
        [](auto& b)
        {
            using R = FrameDelayRoutine;
            b.TORVO_RT_FIELD(R, m_framesLeft, kRoutineField)
                .TORVO_RT_FIELD(R, m_action, kRoutineField);
        });
    part_routine::RegisterClass<CountdownRoutine>(image, "CountdownRoutine",
                                                  [](auto& b)
                                                  {
                                                      using R = CountdownRoutine;
                                                      b.TORVO_RT_FIELD(R, m_duration, kRoutineField)
                                                          .TORVO_RT_FIELD(R, m_remaining,
                                                                 kRoutineField)
                                                          .TORVO_RT_FIELD(R, m_unscaled, kRoutineField)
                                                          .TORVO_RT_FIELD(R, m_progress, kRoutineField);
                                                  });
    part_routine::RegisterClass<TransformMoveRoutine>(image, "TransformMoveRoutine",
                                                      [](auto& b)
                                                      {
                                                          using R = TransformMoveRoutine;
                                                          b.TORVO_RT_FIELD(R, m_elapsed, kRoutineField)
                                                              .TORVO_RT_FIELD(R, m_duration,
                                                                     kRoutineField)
                                                              .TORVO_RT_FIELD(R, m_inverseDuration,
                                                                  kRoutineField)
                                                              .TORVO_RT_FIELD(R, m_local, kRoutineField)
                                                              .TORVO_RT_FIELD(R, m_transform,
                                                                     kRoutineField)
                                                              .TORVO_RT_FIELD(R, m_start, kRoutineField)
                                                              .TORVO_RT_FIELD(R, m_target, kRoutineField);
                                                      });
}
