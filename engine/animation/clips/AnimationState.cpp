/*
 * Plays one clip over global time: each update moves the unwrapped and wrapped time, fires the
 * clip events the step crossed, then runs the weight fade that can stop the state.
 * UpdateWithDispatch computes the new wrapped time, RunEventPasses splits the step where the clip
 * loops or turns, and FireStateEvents walks the sorted events of each piece. The event index
 * persists between frames, and its mode doubles as a signal: a handler that moves the time, stops
 * the state or changes the speed's sign sets it to search, which ends the walk. The clip's user
 * list lets RefreshClipUsers update or detach states when the clip changes.
 */
#include "engine/animation/clips/AnimationState.h"

#include "engine/animation/clips/AnimationEventDispatch.h"
#include "engine/animation/clips/AnimationScriptClasses.h"
#include "engine/core/utilities/Logging.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/animation/AnimationEvent.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
constexpr float kUnboundedStopTime = std::numeric_limits<float>::infinity();
constexpr uint32_t kWrapModeErrorLogMode = 1;
// The weight of the last sample of a state that a fade-out stopped: just above the activity threshold.
constexpr float kFinalSampleWeight = 0.0001001f;
// Fades shorter than this finish at once.
constexpr float kShortFadeLength = 0.001f;
// Multiplied by the weight gap: a gap of 0.5 gives 50000 per second, so a 0.016 s step far
// overshoots and StepWeight clamps to the target.
constexpr float kInstantFadeRate = 100000.0f;
constexpr float kSameTargetTolerance = 1e-4f;
// Just below 1: moves a negative quotient into the cycle below before truncation.
constexpr float kBelowOne = 0.99999994f;

// Zero is a sign of its own, so pausing and resuming both count as a change of direction.
int SpeedSign(float v)
{
    return v > 0.0f ? 1 : (v < 0.0f ? -1 : 0);
}

bool WrapsAround(int32_t mode)
{
    return mode == kWrapLoop || mode == kWrapPingPong;
}
bool Clamps(int32_t mode)
{
    return mode == kWrapOnce || mode == kWrapClampForever;
}
} // namespace

// The default mode and unknown modes return t unchanged, even outside the range.
float WrapTime(float start, float stop, int32_t mode, float t)
{
    if (t >= start && t < stop)
        return t;
    if (Clamps(mode))
        return t >= stop ? stop : start;
    if (!WrapsAround(mode))
        return t;
    const float len = stop - start;
    if (!(len > 0.0f))
        return start;
    const float offset = t - start;
    // The floor keeps times below start in range: with start 0 and stop 2, t = -0.5 gives -0.5 + 2
    // = 1.5.
    if (mode == kWrapLoop)
        return start + offset - len * std::floor(offset / len);
    // r is the distance from the turn at stop within a double-length period. With start 0 and stop
    // 2, t = 3 gives r = 1 and so 1 on the way back down.
    const float r = offset - 2.0f * len * std::floor(offset / (2.0f * len)) - len;
    return start + len - std::fabs(r);
}

// Even cycles run the clip upwards and odd ones downwards as time grows: over a range of 0 to 2,
// time 3 is in cycle 1 and time 5 in cycle 2.
int32_t PingPongCycle(float start, float stop, double t)
{
    const float len = stop - start;
    if (!(len > 0.0f))
        return 0;
    float q = static_cast<float>(t - start) / len;
    if (!std::isfinite(q))
        return 0;
    // The cast truncates towards zero, which would put -0.25 in cycle 0; the shift makes it about
    // -1.25 and so cycle -1.
    if (q < 0.0f)
        q -= kBelowOne;
    return static_cast<int32_t>(q);
}

AnimationState::~AnimationState()
{
    m_Clip = nullptr;
    FreeCurves();
    if (m_ScriptHandle != 0)
    {
        // Scripts still holding the object see a dead state.
        if (ScriptingObjectPtr wrapper = Scripting::GCHandleGetTarget(m_ScriptHandle))
            reinterpret_cast<TorvoEngine::AnimationState*>(wrapper)->m_NativeAddress = nullptr;
        Scripting::GCHandleFree(m_ScriptHandle);
    }
}

ScriptingObjectPtr AnimationState::GetScriptWrapper()
{
    if (m_ScriptHandle != 0)
    {
        if (ScriptingObjectPtr wrapper = Scripting::GCHandleGetTarget(m_ScriptHandle))
            return wrapper;
        // The handle's object is gone; the handle is freed here because storing a new one over it
        // would leak it.
        Scripting::GCHandleFree(m_ScriptHandle);
        m_ScriptHandle = 0;
    }
    // A new wrapper of the module's "AnimationState" class; none when the script image lacks it.
    ScriptingClassPtr klass = GetAnimationScriptClass(kScriptAnimationState);
    ScriptingObjectPtr object = klass != nullptr ? Scripting::ObjectNew(klass) : nullptr;
    if (object == nullptr)
        return nullptr;
    reinterpret_cast<TorvoEngine::AnimationState*>(object)->m_NativeAddress = this;
    m_ScriptHandle = Scripting::GCHandleNew(object);
    return object;
}

// With a null clip the name, the clip range and the user list stay untouched, and the state has no
// events.
void AnimationState::Init(const EngineString& name, AnimationClip* clip, int32_t wrapMode, bool clone,
                          double globalTime)
{
    m_Clip = clip;
    SetFlag(kClone, clone);
    SetFlag(kHasEvents, false);
    if (clip != nullptr)
    {
        const std::pair<float, float> range = clip->GetRange();
        m_ClipStart = range.first;
        m_ClipStop = range.second;
        ClipUserNode& users = clip->GetClipUserList();
        // Membership in this list is how RefreshClipUsers reaches the state when the clip changes
        // or is destroyed.
        m_ClipUser.InsertBefore(*users.next);
        m_Name = name;
        SetFlag(kHasEvents, !clip->GetEvents().empty());
    }
    m_BlendMode = 0;
    m_Weight = 0.0f;
    m_FadeOutLength = 0.0f;
    m_WrappedTime = 0.0f;
    m_EventIndex = -1;
    m_Time = 0.0;
    m_LastGlobalTime = globalTime;
    m_Layer = 0;
    m_Speed = m_EffectiveSpeed = 1.0f;
    // kOwnsCurves is left out on purpose of this mask: FreeCurves still needs it to know whether
    // to delete the array.
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded | kQueuedClone | kAutoFadeOutStarted | kDeleteAfterStop);
    SetEventIndexMode(kEventIndexSearch);
    // Comes after the range, time and speed are set, because the wrapped time and the stop time
    // are derived from them.
    SetWrapMode(wrapMode);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(m_ClipStart, m_ClipStop, m_WrapMode, 0.0f);
    SetEventIndexMode(kEventIndexSearch);
    m_ChangeMask = kRebindCurves | kResortStates;
}

void AnimationState::SetTime(double t)
{
    m_Time = t;
    m_WrappedTime = WrapTime(m_ClipStart, m_ClipStop, m_WrapMode, static_cast<float>(t));
    // The old index says nothing about the new time. The search mode also tells a running
    // FireStateEvents that a handler moved the state.
    SetEventIndexMode(kEventIndexSearch);
}

// The time at which a non-looping state ends: clip 0 to 2 gives 2 when playing forward and 0 when
// playing backward. Speed 0 counts as forward. It follows the set speed, not the effective one.
void AnimationState::RecomputeStopTime()
{
    const bool stopsAtEnd = m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce;
    if (m_Speed >= 0.0f)
        m_StopTime = stopsAtEnd ? m_ClipStop : kUnboundedStopTime;
    else
        m_StopTime = stopsAtEnd ? m_ClipStart : -kUnboundedStopTime;
}

void AnimationState::SetWrapMode(int32_t mode)
{
    m_WrapMode = mode;
    m_WrappedTime = WrapTime(m_ClipStart, m_ClipStop, mode, static_cast<float>(m_Time));
    RecomputeStopTime();
}

// Also overwrites any effective speed set separately, so layer synchronisation must apply its
// value again afterwards.
void AnimationState::SetSpeed(float v)
{
    // Held means a handler paused the state on an event that has already fired. Resuming steps
    // past it so it does not fire twice: from index 3 to 4 forward, or to 2 when clip time runs
    // down.
    if (GetEventIndexMode() == kEventIndexHeld)
    {
        if (v != 0.0f)
        {
            int d = v > 0.0f ? 1 : -1;
            // In an odd ping-pong cycle clip time runs against the speed, so the index moves the
            // other way.
            if (m_WrapMode == kWrapPingPong && (PingPongCycle(m_ClipStart, m_ClipStop, m_Time) & 1) != 0)
                d = -d;
            SetEventIndexMode(kEventIndexValid);
            m_EventIndex += d;
        }
    }
    else if (SpeedSign(m_Speed) != SpeedSign(v))
    {
        SetEventIndexMode(kEventIndexSearch);
    }
    m_Speed = m_EffectiveSpeed = v;
    RecomputeStopTime();
}

void AnimationState::SetEnabled(bool on)
{
    // Restarts the clock on the change from disabled to enabled; otherwise the first update would
    // step over the whole time spent disabled.
    if (on && !GetEnabled())
    {
        if (TimeManager* time = GetTimeManagerPtr())
            m_LastGlobalTime = time->GetCurTime();
    }
    SetFlag(kEnabled, on);
}

// Cancels a running fade, and by clearing kAutoFadeOutStarted lets the next update begin the
// automatic fade-out again.
void AnimationState::SetWeight(bool stopWhenFaded, float w)
{
    m_Weight = w;
    m_Flags &= ~(kFading | kStopWhenFaded | kAutoFadeOutStarted);
    SetFlag(kStopWhenFaded, stopWhenFaded);
}

void AnimationState::SetWeightTarget(bool stopWhenFaded, float target, float length)
{
    // Weight change per second: from 0.25 to 1 over 0.5 s is 1.5.
    const float rate = length > kShortFadeLength ? (target - m_Weight) / length : (target - m_Weight) * kInstantFadeRate;
    // A fade already heading for the same target at a higher rate keeps its rate, so a repeated
    // request cannot slow it down.
    const bool keepFaster = HasFlag(kFading) && std::fabs(m_WeightTarget - target) <= kSameTargetTolerance &&
                            std::fabs(m_WeightDelta) > std::fabs(rate);
    if (!keepFaster)
        m_WeightDelta = rate;
    // With a rate of 0, as when the weight already equals the target, StepWeight would never see
    // the target passed and the fade would not end. The large positive rate overshoots on the next
    // step.
    if (std::fabs(m_WeightDelta) <= kSameTargetTolerance)
        m_WeightDelta = kInstantFadeRate;
    m_WeightTarget = target;
    m_Flags &= ~(kFading | kStopWhenFaded | kAutoFadeOutStarted);
    SetFlag(kStopWhenFaded, stopWhenFaded);
    SetFlag(kFading, true);
}

bool AnimationState::StepWeight(bool force, float dt)
{
    m_Weight += m_WeightDelta * dt;
    // Passing the target ends the fade, and merely reaching it does not: weight 0.5 at rate -2 for
    // 0.3 s gives -0.1, which is below 0 and is set to 0.
    const bool ended = force || (m_WeightDelta > 0.0f ? m_Weight > m_WeightTarget : m_Weight < m_WeightTarget);
    if (!ended)
        return false;
    m_Weight = m_WeightTarget;
    m_Flags &= ~(kFading | kAutoFadeOutStarted);
    if (!HasFlag(kStopWhenFaded))
        return false;
    // Saved before Stop resets the wrapped time, because BeginFinalSample needs the pose in which
    // the fade ended.
    m_StopWrappedTime = m_WrappedTime;
    Stop();
    return true;
}

void AnimationState::Stop()
{
    // Tested before kEnabled is cleared below, so a queued clone is marked for deletion only if it
    // was running.
    if (HasFlag(kEnabled) && HasFlag(kQueuedClone))
        SetFlag(kDeleteAfterStop, true);
    m_Time = 0.0;
    m_WrappedTime = WrapTime(m_ClipStart, m_ClipStop, m_WrapMode, 0.0f);
    m_Flags &= ~(kFading | kEnabled | kStopWhenFaded);
    SetEventIndexMode(kEventIndexSearch);
}

bool AnimationState::Update(double globalTime, Torvo::Component* component)
{
    // The time and fade still advance without events or a receiver; the empty dispatch just skips
    // the event passes.
    if (!HasFlag(kHasEvents) || component == nullptr)
        return UpdateWithDispatch(globalTime, AnimationEventDispatch());
    return UpdateWithDispatch(globalTime, [component](const AnimationEvent& event, AnimationState& state) {
        AnimationEvent fired = event;
        FireAnimationEvent(fired, component, &state, nullptr, nullptr);
    });
}

bool AnimationState::UpdateWithDispatch(double globalTime, const AnimationEventDispatch& dispatch)
{
    // Subtracted in double and narrowed afterwards, so small frame steps survive at large global
    // times.
    const float delta = static_cast<float>(globalTime - m_LastGlobalTime);
    m_LastGlobalTime = globalTime;
    const float step = m_EffectiveSpeed * delta;
    if (step != 0.0f)
    {
        const double oldTime = m_Time;
        m_Time += step;
        // May lie outside the clip range; RunEventPasses uses that to detect a crossed loop end.
        const float candidate = m_WrappedTime + step;
        float wrapped = candidate;
        switch (m_WrapMode)
        {
        case kWrapDefault:
            break;
        case kWrapOnce:
        case kWrapClampForever:
            wrapped = m_Time < m_ClipStart ? m_ClipStart : (m_Time > m_ClipStop ? m_ClipStop : static_cast<float>(m_Time));
            break;
        case kWrapLoop:
            // Wraps only on leaving the range, and then from the double time: clip 0 to 2 at 1.5
            // with a step of 1 gives time 2.5 and wrapped time 0.5.
            if (candidate >= m_ClipStop || candidate < m_ClipStart)
            {
                const double len = static_cast<double>(m_ClipStop) - m_ClipStart;
                const double offset = m_Time - m_ClipStart;
                wrapped = len > 0.0 ? static_cast<float>(m_ClipStart + offset - len * std::floor(offset / len)) : m_ClipStart;
            }
            break;
        case kWrapPingPong:
            wrapped = WrapTime(m_ClipStart, m_ClipStop, kWrapPingPong, static_cast<float>(m_Time));
            break;
        default:
            ReportLogEntry("Unknown wrapMode", __LINE__, kWrapModeErrorLogMode, 0);
            break;
        }
        const float before = m_WrappedTime;
        const bool knownMode = m_WrapMode == kWrapDefault || Clamps(m_WrapMode) || WrapsAround(m_WrapMode);
        // Runs before the wrapped time is stored, because the event search starts from the old
        // one.
        if (HasFlag(kHasEvents) && knownMode && dispatch && m_Clip != nullptr)
            RunEventPasses(oldTime, m_Time, candidate, wrapped, dispatch);
        // A changed value means a handler or an interrupted pass placed the state elsewhere, and
        // that position wins over the computed one.
        if (m_WrappedTime == before)
            m_WrappedTime = wrapped;
    }

    bool stopped = false;
    if (!HasFlag(kAutoFadeOutStarted) && (m_WrapMode == kWrapDefault || m_WrapMode == kWrapOnce))
    {
        // How far the time is past the start of the fade-out: stop time 2, fade 0.5 and time 1.7
        // give 0.2. Playing backward mirrors this.
        const double x = m_Speed >= 0.0f ? m_Time - (m_StopTime - m_FadeOutLength)
                                         : m_StopTime + m_FadeOutLength - m_Time;
        if (x > 0.0)
        {
            SetWeightTarget(true, 0.0f, m_FadeOutLength);
            // Must follow SetWeightTarget, which clears this flag.
            SetFlag(kAutoFadeOutStarted, true);
            // A zero fade length forces the end, so the state stops in this same update.
            stopped = StepWeight(m_FadeOutLength == 0.0f, static_cast<float>(x));
        }
    }
    // If the step above stopped the state, kFading is already clear and its result is not
    // overwritten.
    if (HasFlag(kFading))
        stopped = StepWeight(false, delta);
    return stopped;
}

// Each pass gets an origin pair, a clip time and the unwrapped time that belongs to it, from which
// FireStateEvents can turn an event's clip time back into state time. At most two passes run per
// step, so whole cycles jumped over fire nothing.
void AnimationState::RunEventPasses(double oldTime, double newTime, float candidate, float wrapped,
                                    const AnimationEventDispatch& dispatch)
{
    const bool fwd = m_EffectiveSpeed >= 0.0f;
    const float start = m_ClipStart;
    const float stop = m_ClipStop;
    const double len = static_cast<double>(stop) - start;
    switch (m_WrapMode)
    {
    case kWrapDefault:
        FireStateEvents(*this, fwd, dispatch, false, candidate, start, start);
        return;
    case kWrapOnce:
    case kWrapClampForever:
        FireStateEvents(*this, fwd, dispatch, false, static_cast<float>(newTime), start, start);
        return;
    case kWrapLoop:
        if (candidate >= stop)
        {
            // Unwrapped start of the cycle being left: clip 0 to 2 going from 1.5 to 2.5 has
            // wrapped time 0.5, so 2.5 - 0.5 - 2 = 0. The next cycle starts at 0 + 2.
            const double d1 = newTime - (wrapped - start) - len;
            if (FireStateEvents(*this, fwd, dispatch, false, stop, start, d1))
            {
                // The first pass left the index past the last event or the mode at searched-none;
                // either would make the second pass fire nothing.
                m_EventIndex = 0;
                SetEventIndexMode(kEventIndexValid);
                FireStateEvents(*this, fwd, dispatch, false, wrapped, start, d1 + len);
            }
        }
        else if (candidate >= start)
        {
            FireStateEvents(*this, fwd, dispatch, false, candidate, start, newTime - (candidate - start));
        }
        else
        {
            // The same boundary when looping backward: from 2.5 to 1.5 in clip 0 to 2 gives 1.5 +
            // 0.5 = 2.
            const double d2 = newTime + (stop - wrapped);
            // A handler may have destroyed the clip during the first pass, and its event list is
            // read next.
            if (FireStateEvents(*this, fwd, dispatch, false, start, start, d2) && m_Clip != nullptr)
            {
                m_EventIndex = static_cast<int32_t>(m_Clip->GetEvents().size()) - 1;
                SetEventIndexMode(kEventIndexValid);
                FireStateEvents(*this, fwd, dispatch, false, wrapped, start, d2 - len);
            }
        }
        return;
    case kWrapPingPong:
    {
        const int32_t oldCycle = PingPongCycle(start, stop, oldTime);
        const int32_t newCycle = PingPongCycle(start, stop, newTime);
        // Whether clip time rises at the new time: forward in an even cycle or backward in an odd
        // one.
        const bool up = fwd != ((newCycle & 1) != 0);
        if (oldCycle == newCycle)
        {
            FireStateEvents(*this, up, dispatch, false, wrapped, start, newTime - (wrapped - start));
            return;
        }
        if (up)
        {
            // Unwrapped time of the turn at the clip start: going from 3.5 to 4.5 in clip 0 to 2
            // gives 4.5 - 0.5 = 4.
            const double d = fwd ? newTime - (wrapped - start) : newTime + (wrapped - start);
            // The reversed argument is true when clip time and state time run in opposite
            // directions, so an event at 0.3 before a turn at 4 maps to 3.7.
            if (FireStateEvents(*this, false, dispatch, fwd, start, start, d) && m_Clip != nullptr)
            {
                const std::vector<AnimationEvent>& events = m_Clip->GetEvents();
                // An event exactly at the start already fired on the way down, so the way up
                // begins with the next one.
                m_EventIndex = (!events.empty() && events.front().time == start) ? 1 : 0;
                SetEventIndexMode(kEventIndexValid);
                FireStateEvents(*this, true, dispatch, !fwd, wrapped, stop, d);
            }
        }
        else
        {
            const double d = fwd ? newTime - (stop - wrapped) : newTime + (stop - wrapped);
            if (FireStateEvents(*this, true, dispatch, !fwd, stop, stop, d) && m_Clip != nullptr)
            {
                const std::vector<AnimationEvent>& events = m_Clip->GetEvents();
                const int32_t count = static_cast<int32_t>(events.size());
                // Likewise at the top: with 3 events and the last exactly at stop, the way down
                // begins at index 1.
                m_EventIndex = (count > 0 && events.back().time == stop) ? count - 2 : count - 1;
                SetEventIndexMode(kEventIndexValid);
                FireStateEvents(*this, false, dispatch, fwd, wrapped, start, d);
            }
        }
        return;
    }
    default:
        return;
    }
}

// The old array is released before the flag changes, since FreeCurves reads the flag to learn who
// owns it. The new entries start as null.
void AnimationState::AllocateCurves(size_t count)
{
    FreeCurves();
    SetFlag(kOwnsCurves, true);
    m_Curves = count > 0 ? new const void*[count]() : nullptr;
    m_CurveCount = count;
}

// Borrows the array without copying, so the other state must keep it for as long as this one uses
// it.
void AnimationState::ShareCurves(const AnimationState& other)
{
    FreeCurves();
    SetFlag(kOwnsCurves, false);
    m_Curves = other.m_Curves;
    m_CurveCount = other.m_CurveCount;
}

void AnimationState::FreeCurves()
{
    if (HasFlag(kOwnsCurves))
        delete[] m_Curves;
    m_Curves = nullptr;
    m_CurveCount = 0;
}

// Pair with EndFinalSample, which restores the weight and time and disables the state again. The
// swap parks the current wrapped time in m_StopWrappedTime meanwhile.
void AnimationState::BeginFinalSample()
{
    m_SavedWeight = m_Weight;
    m_Weight = kFinalSampleWeight;
    std::swap(m_WrappedTime, m_StopWrappedTime);
    SetFlag(kEnabled, true);
}

void AnimationState::EndFinalSample()
{
    std::swap(m_WrappedTime, m_StopWrappedTime);
    m_Weight = m_SavedWeight;
    SetFlag(kEnabled, false);
}

void AnimationState::RefreshClipUsers(AnimationClip* clip, ClipUserNode& users)
{
    for (ClipUserNode* node = users.next; node != &users;)
    {
        // Read before the node may be unlinked below.
        ClipUserNode* following = node->next;
        AnimationState& state = *static_cast<UserNode*>(node)->owner;
        if (clip != nullptr)
        {
            const std::pair<float, float> range = clip->GetRange();
            state.m_ClipStart = range.first;
            state.m_ClipStop = range.second;
            state.SetFlag(kHasEvents, !clip->GetEvents().empty());
        }
        else
        {
            // Event walks test this pointer on each turn, so a clip destroyed by a handler ends
            // them.
            state.m_Clip = nullptr;
            state.SetFlag(kHasEvents, false);
            node->Unlink();
        }
        state.m_ChangeMask |= kRebindCurves;
        node = following;
    }
}

bool FireStateEvents(AnimationState& state, bool forward, const AnimationEventDispatch& dispatch, bool reversed,
                     float endTime, float originWrapped, double originTime)
{
    if (state.m_Clip == nullptr)
        return true;
    // Kept to tell afterwards what a handler changed.
    const float entryWrapped = state.m_WrappedTime;
    const float entrySpeed = state.m_EffectiveSpeed;
    const uint16_t mode = state.GetEventIndexMode();
    // An earlier search found no event ahead; searching again is pointless until the time,
    // direction or cycle changes.
    if (mode == AnimationState::kEventIndexSearchedNone)
        return true;
    // Takes the first event at or after the current time going forward, or the last at or before
    // it going backward, which relies on events sorted by time. With events at 0.2, 0.8 and 1.5
    // and time 0.8, both directions give index 1.
    if (mode == AnimationState::kEventIndexSearch)
    {
        const std::vector<AnimationEvent>& events = state.m_Clip->GetEvents();
        const int32_t count = static_cast<int32_t>(events.size());
        int32_t found = -1;
        if (forward)
        {
            for (int32_t i = 0; i < count && found < 0; ++i)
                if (events[i].time >= entryWrapped)
                    found = i;
        }
        else
        {
            for (int32_t i = count - 1; i >= 0 && found < 0; --i)
                if (events[i].time <= entryWrapped)
                    found = i;
        }
        if (found < 0)
        {
            state.SetEventIndexMode(AnimationState::kEventIndexSearchedNone);
            return true;
        }
        state.m_EventIndex = found;
        state.SetEventIndexMode(AnimationState::kEventIndexValid);
    }
    while (state.m_Clip != nullptr && state.m_EventIndex >= 0 &&
           state.m_EventIndex < static_cast<int32_t>(state.m_Clip->GetEvents().size()))
    {
        const int32_t index = state.m_EventIndex;
        // A copy: a handler may add events to the clip (reallocating its list) or delete the state's clip.
        const AnimationEvent event = state.m_Clip->GetEvents()[index];
        // The end is inclusive. An event beyond it keeps its index, so the next frame resumes
        // there without a search.
        if (forward ? event.time > endTime : event.time < endTime)
            return true;
        dispatch(event, state);
        if (state.GetEventIndexMode() == AnimationState::kEventIndexSearch)
        {
            // The handler moved or stopped the state, so its time is left as it set it. Only a
            // pure change of speed sign goes on to pin the state to the event.
            if (SpeedSign(state.m_EffectiveSpeed) == SpeedSign(entrySpeed) || state.m_WrappedTime != entryWrapped)
                return false;
            // Converts the event back to state time: event 0.8 with origin 0 at time 2 gives 2.8.
            const double offset = static_cast<double>(event.time) - originWrapped;
            state.m_Time = reversed ? originTime - offset : originTime + offset;
            state.m_WrappedTime = event.time;
            if (state.m_EffectiveSpeed == 0.0f)
            {
                // Paused: the index stays on the fired event until SetSpeed steps off it.
                state.m_EventIndex = index;
                state.SetEventIndexMode(AnimationState::kEventIndexHeld);
            }
            else
            {
                // Reversed: the walk continues on the other side of the fired event, from index 3
                // to 2 after a forward pass.
                state.m_EventIndex = forward ? index - 1 : index + 1;
                state.SetEventIndexMode(AnimationState::kEventIndexValid);
            }
            return false;
        }
        state.m_EventIndex = forward ? index + 1 : index - 1;
    }
    return true;
}
