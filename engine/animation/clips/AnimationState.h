#pragma once
// AnimationState: one clip playing (or ready to play) on a legacy animation component. It keeps the
// unwrapped and wrapped time under the clip's wrap mode, speed and direction, the enabled flag, the weight
// with its fade, the automatic fade-out before the end of a non-looping clip, and the event index that
// the per-frame update uses to pick the events a time step crosses.
#include "engine/animation/clips/AnimationClip.h"
#include "engine/core/utilities/EngineString.h"
#include "engine/scripting/ScriptingTypes.h"

#include <cstdint>
#include <functional>

namespace Torvo
{
class Component;
}
class AnimationState;

// The wrap modes of a state (the clip's and the component's `m_WrapMode`).
enum WrapMode : int32_t
{
    kWrapDefault = 0,
    kWrapOnce = 1,
    kWrapLoop = 2,
    kWrapPingPong = 4,
    kWrapClampForever = 8,
};

// Maps an unwrapped time into [start, stop] by the wrap mode. Looping and ping-pong over an empty or
// inverted range (stop ≤ start) give start, so a one-key clip never gives a NaN time.
float WrapTime(float start, float stop, int32_t mode, float t);
// The ping-pong cycle of a time: the integer part of (t − start) / len, counted from −1 below start; 0 for
// an empty range.
int32_t PingPongCycle(float start, float stop, double t);

// Hands one event that a state's time step crosses to its receivers.
using AnimationEventDispatch = std::function<void(const AnimationEvent& event, AnimationState& state)>;

class AnimationState
{
public:
    enum Flags : uint16_t
    {
        kFading = 0x1,
        kEnabled = 0x2,
        kStopWhenFaded = 0x4,
        kQueuedClone = 0x8,
        kOwnsCurves = 0x10,
        kAutoFadeOutStarted = 0x20,
        kDeleteAfterStop = 0x40,
        kHasEvents = 0x80,
        kClone = 0x100,
        kEventIndexModeMask = 0x600,
    };
    // The event-index modes (bits 9-10 of the flags).
    enum EventIndexMode : uint16_t
    {
        kEventIndexValid = 0x0,
        kEventIndexSearch = 0x200,
        kEventIndexSearchedNone = 0x400,
        kEventIndexHeld = 0x600,
    };
    // Bits of the change mask that the component collects and clears.
    enum ChangeMask : int32_t
    {
        kRebindCurves = 1,
        kResortStates = 2,
    };

    AnimationState() { m_ClipUser.owner = this; }
    ~AnimationState();
    AnimationState(const AnimationState&) = delete;
    AnimationState& operator=(const AnimationState&) = delete;

    void Init(const EngineString& name, AnimationClip* clip, int32_t wrapMode, bool clone, double globalTime);

    void SetTime(double t);
    double GetTime() const { return m_Time; }
    float GetWrappedTime() const { return m_WrappedTime; }
    // Writes the wrapped time alone (event handlers and the event passes move it).
    void SetWrappedTime(float t) { m_WrappedTime = t; }
    void SetNormalizedTime(float x) { SetTime(static_cast<double>(x) * m_ClipStop); }

    void SetWrapMode(int32_t mode);
    int32_t GetWrapMode() const { return m_WrapMode; }
    void SetSpeed(float v);
    float GetSpeed() const { return m_Speed; }
    float GetEffectiveSpeed() const { return m_EffectiveSpeed; }
    // The component's layer synchronisation overwrites the speed used to advance time.
    void SetEffectiveSpeed(float v) { m_EffectiveSpeed = v; }

    void SetEnabled(bool on);
    bool GetEnabled() const { return (m_Flags & kEnabled) != 0; }
    void SetWeight(bool stopWhenFaded, float w);
    // Writes the weight field only (the script setter).
    void SetWeightValue(float w) { m_Weight = w; }
    float GetWeight() const { return m_Weight; }
    void SetWeightTarget(bool stopWhenFaded, float target, float length);
    float GetWeightTarget() const { return m_WeightTarget; }
    float GetWeightDelta() const { return m_WeightDelta; }
    void SetFadeOutLength(float length) { m_FadeOutLength = length; }
    float GetFadeOutLength() const { return m_FadeOutLength; }
    float GetStopTime() const { return m_StopTime; }

    // Advances the state to the global time, firing the events the step crosses to the component's
    // scripts; true when the state stopped during the step.
    bool Update(double globalTime, Torvo::Component* component);
    // The same step with the events handed to `dispatch` (none fire when it is empty).
    bool UpdateWithDispatch(double globalTime, const AnimationEventDispatch& dispatch);
    void Stop();

    void AllocateCurves(size_t count);
    void ShareCurves(const AnimationState& other);
    void FreeCurves();
    // The clip curve (of the state's clip) behind each bound index of the component; null where none.
    const void** GetCurves() const { return m_Curves; }
    size_t GetCurveCount() const { return m_CurveCount; }

    // Samples the state once more in the pose where a fade-out stopped it.
    void BeginFinalSample();
    void EndFinalSample();

    // The live script object of this state; a new one of the "AnimationState" class of the module's
    // script-class table (held by a new strong handle) when there is none; null without that class.
    ScriptingObjectPtr GetScriptWrapper();

    uint16_t GetFlags() const { return m_Flags; }
    bool HasFlag(uint16_t flag) const { return (m_Flags & flag) != 0; }
    void SetFlag(uint16_t flag, bool on) { m_Flags = on ? (m_Flags | flag) : (m_Flags & ~flag); }
    uint16_t GetEventIndexMode() const { return m_Flags & kEventIndexModeMask; }
    void SetEventIndexMode(uint16_t mode) { m_Flags = (m_Flags & ~kEventIndexModeMask) | mode; }
    int32_t GetEventIndex() const { return m_EventIndex; }
    void SetEventIndex(int32_t index) { m_EventIndex = index; }

    int32_t GetChangeMask() const { return m_ChangeMask; }
    void AddChangeMask(int32_t bits) { m_ChangeMask |= bits; }
    void ClearChangeMask() { m_ChangeMask = 0; }
    int32_t GetLayer() const { return m_Layer; }
    void SetLayer(int32_t layer) { m_Layer = layer; }
    int32_t GetBlendMode() const { return m_BlendMode; }
    void SetBlendMode(int32_t mode) { m_BlendMode = mode; }

    float GetClipStart() const { return m_ClipStart; }
    float GetClipStop() const { return m_ClipStop; }
    AnimationClip* GetClip() const { return m_Clip; }
    const EngineString& GetName() const { return m_Name; }
    void SetName(const EngineString& name) { m_Name = name; }
    const EngineString& GetParentName() const { return m_ParentName; }
    void SetParentName(const EngineString& name) { m_ParentName = name; }

    // The clip changed (clip non-null) or was destroyed (null): refreshes every state in its user list.
    static void RefreshClipUsers(AnimationClip* clip, ClipUserNode& users);

private:
    friend bool FireStateEvents(AnimationState&, bool, const AnimationEventDispatch&, bool, float, float, double);
    // The state's membership in its clip's user list.
    struct UserNode : ClipUserNode
    {
        AnimationState* owner = nullptr;
    };

    // Advances the weight of a running fade; true when the fade ended and stopped the state.
    bool StepWeight(bool force, float dt);
    void RecomputeStopTime();
    void RunEventPasses(double oldTime, double newTime, float candidateWrapped, float newWrapped,
                        const AnimationEventDispatch& dispatch);

    uint32_t m_ScriptHandle = 0;
    const void** m_Curves = nullptr;
    size_t m_CurveCount = 0;
    float m_Weight = 0.0f;
    float m_WrappedTime = 0.0f;
    double m_Time = 0.0;
    double m_LastGlobalTime = 0.0;
    int32_t m_Layer = 0;
    float m_Speed = 1.0f;
    float m_EffectiveSpeed = 1.0f;
    float m_StopTime = 0.0f;
    float m_FadeOutLength = 0.0f;
    float m_WeightTarget = 0.0f;
    uint16_t m_Flags = 0;
    int32_t m_EventIndex = -1;
    int32_t m_ChangeMask = 3;
    int32_t m_WrapMode = kWrapDefault;
    int32_t m_BlendMode = 0;
    float m_WeightDelta = 0.0f;
    float m_StopWrappedTime = 0.0f;
    float m_SavedWeight = 0.0f;
    float m_ClipStart = 0.0f;
    float m_ClipStop = 0.0f;
    AnimationClip* m_Clip = nullptr;
    UserNode m_ClipUser;
    EngineString m_Name;
    EngineString m_ParentName;
};

// The legacy event selection loop over the state's clip (see AnimationState::Update); false when a
// handler interrupted it by moving the time, stopping or reversing the state.
bool FireStateEvents(AnimationState& state, bool forward, const AnimationEventDispatch& dispatch, bool reversed,
                     float endTime, float originWrapped, double originTime);
