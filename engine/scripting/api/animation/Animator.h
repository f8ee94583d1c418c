// The animator's script face (triggers, layers, state and clip information, the controller and the
// name hash), its information records, and the director's playable handle: an engine node address
// with a generation number, valid while the number matches the node's.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct RuntimeAnimatorController : Object
{
};

// The base of the scripts an animator controller attaches to its states; its messages are looked up by
// name on the derived class.
struct StateMachineBehaviour : ScriptableObject
{
};

// Nine 32-bit fields, returned whole by the animator.
struct AnimatorStateInfo
{
    int32_t m_NameHash;
    int32_t m_PathHash;
    int32_t m_FullPathHash;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_TagHash;
    int32_t m_Loop;

    // The name's hash against the full path, the short name and the older path hash, in that order.
    bool IsName(rt::String* name) const;
    bool IsTag(rt::String* tag) const;
    int32_t get_fullPathHash() const { return m_FullPathHash; }
    int32_t get_stateNameHash() const { return m_NameHash; }
    int32_t get_pathHash() const { return m_PathHash; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    float get_length() const { return m_Length; }
    float get_speed() const { return m_Speed; }
    float get_speedMultiplier() const { return m_SpeedMultiplier; }
    int32_t get_tagHash() const { return m_TagHash; }
    bool get_loop() const { return m_Loop != 0; }
};
static_assert(sizeof(AnimatorStateInfo) == 36);

struct AnimatorClipInfo
{
    int32_t m_ClipInstanceID;
    float m_Weight;

    // Null for instance ID 0, else the clip's script wrapper.
    Object* get_clip() const;
    float get_weight() const { return m_Weight; }
    static Object* ClipInstanceToScriptingObject(int32_t instanceID);
};
static_assert(sizeof(AnimatorClipInfo) == 8);

struct AnimatorTransitionInfo
{
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    float m_NormalizedTime;
    bool m_AnyState;
    int32_t m_TransitionType;

    bool IsName(rt::String* name) const;
    bool IsUserName(rt::String* name) const;
    int32_t get_fullPathHash() const { return m_FullPath; }
    int32_t get_nameHash() const { return m_Name; }
    int32_t get_userNameHash() const { return m_UserName; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    bool get_anyState() const { return m_AnyState; }
    bool get_typeFlagTwo() const { return (m_TransitionType & 2) != 0; }
    bool get_typeFlagFour() const { return (m_TransitionType & 4) != 0; }
};

struct Animator : Behaviour
{
    void SetTrigger(rt::String* name) { SetTriggerString(name); }
    void ResetTrigger(rt::String* name) { ResetTriggerString(name); }
    void SetTriggerString(rt::String* name);
    void ResetTriggerString(rt::String* name);
    int32_t get_layerCount();
    float GetLayerWeight(int32_t layerIndex);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    AnimatorStateInfo GetNextAnimatorStateInfo(int32_t layerIndex);
    rt::Array<AnimatorClipInfo>* GetCurrentAnimatorClipInfo(int32_t layerIndex);
    rt::Array<AnimatorClipInfo>* GetNextAnimatorClipInfo(int32_t layerIndex);
    RuntimeAnimatorController* get_runtimeAnimatorController();
    // CRC-32 of the name's bytes as a signed integer; 0 for null or "".
    static int32_t StringToHash(rt::String* name);
};

namespace Experimental::Director
{
enum class PlayState : int32_t
{
    Paused = 0,
    Playing = 1,
};

// The frame a script playable's "PrepareFrame" and "ProcessFrame" receive: the director's frame counter,
// the graph's time and the time before its last advance, and the time scale of that advance.
struct FrameData
{
    uint32_t m_FrameCounter;
    uint32_t m_Unused0;
    double m_Time;
    double m_PreviousTime;
    float m_TimeScale;
    uint32_t m_Unused1;

    uint32_t get_frameCounter() const { return m_FrameCounter; }
    double get_time() const { return m_Time; }
    double get_previousTime() const { return m_PreviousTime; }
    float get_timeScale() const { return m_TimeScale; }
};
static_assert(sizeof(FrameData) == 32, "the script frame data is 32 bytes");

struct Playable
{
    void* m_Handle;
    int32_t m_Version;

    // The version XOR the low 32 bits of the address.
    int32_t GetHashCode() const
    {
        return m_Version ^ static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_Handle)));
    }
    // True for any object whose hash code equals this handle's.
    bool Equals(rt::Object* other) const;
    bool IsValid();
    void Destroy();
    int32_t get_inputCount();
    int32_t get_outputCount();
    Playable GetInput(int32_t inputPort);
    Playable GetOutput(int32_t outputPort);
    rt::Array<Playable>* GetInputs();
    float GetInputWeight(int32_t index);
    void SetInputWeight(int32_t index, float weight);
    PlayState get_state();
    void set_state(PlayState value);
    double get_time();
    void set_time(double value);
    double get_duration();
    void set_duration(double value);
    // True for an index within the inputs (and for -1 when accepted); otherwise raises
    // IndexOutOfRangeException.
    bool CheckInputBounds(int32_t inputIndex) { return CheckInputBounds(inputIndex, false); }
    bool CheckInputBounds(int32_t inputIndex, bool acceptAny);
    static bool Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort);
    static void Disconnect(Playable target, int32_t inputPort);
};

// A mixer of its inputs that script code makes (the director's generic mixer): one playable handle.
struct GenericMixerPlayable
{
    Playable m_Playable;

    // A new mixer: its handle, written by the engine into a zero-filled record.
    static GenericMixerPlayable Create();
    void Destroy() { m_Playable.Destroy(); }
    static Playable op_Implicit(GenericMixerPlayable mixer) { return mixer.m_Playable; }
};

// An animation playable of the engine (a clip, a mixer, a controller) as script code holds it: one
// playable handle, with the input edits on it.
struct AnimationPlayable
{
    Playable m_Playable;

    bool IsValid() { return m_Playable.IsValid(); }
    void Destroy() { m_Playable.Destroy(); }
    int32_t get_inputCount() { return m_Playable.get_inputCount(); }
    Playable GetInput(int32_t index) { return m_Playable.GetInput(index); }
    int32_t AddInput(Playable input);
    bool SetInput(Playable source, int32_t index);
    bool SetInputs(rt::IEnumerable* sources);
    bool RemoveInput(int32_t index);
    bool RemoveAllInputs();
    bool Equals(rt::Object* other) const { return m_Playable.Equals(other); }
    int32_t GetHashCode() const { return m_Playable.GetHashCode(); }
    static Playable op_Implicit(AnimationPlayable playable) { return playable.m_Playable; }
};

// The base class of the playables that game scripts define; the director calls their callbacks by name.
struct ScriptPlayable : rt::Object
{
    void Ctor() {}
};

// A script-defined animation playable. Only the director makes these: it hands the object its handle
// (SetHandle) before the constructor runs, and a constructor that finds no valid handle raises
// InvalidOperationException. The callbacks the director calls by name have empty bodies here.
struct CustomAnimationPlayable : ScriptPlayable
{
    Playable m_Playable;

    void Ctor();
    void SetHandle(Playable handle) { m_Playable = handle; }
    void Destroy() { m_Playable.Destroy(); }
    int32_t get_inputCount() { return m_Playable.get_inputCount(); }
    Playable GetInput(int32_t index) { return m_Playable.GetInput(index); }
    int32_t get_outputCount() { return m_Playable.get_outputCount(); }
    Playable GetOutput(int32_t index) { return m_Playable.GetOutput(index); }
    float GetInputWeight(int32_t index) { return m_Playable.GetInputWeight(index); }
    void SetInputWeight(int32_t index, float weight) { m_Playable.SetInputWeight(index, weight); }
    PlayState get_state() { return m_Playable.get_state(); }
    void set_state(PlayState value) { m_Playable.set_state(value); }
    double get_time() { return m_Playable.get_time(); }
    void set_time(double value) { m_Playable.set_time(value); }
    double get_duration() { return m_Playable.get_duration(); }
    void set_duration(double value) { m_Playable.set_duration(value); }
    int32_t AddInput(Playable input);
    bool SetInput(Playable source, int32_t index);
    bool SetInputs(rt::IEnumerable* sources);
    bool RemoveInput(int32_t index);
    bool RemoveAllInputs();
    void PrepareFrame(FrameData) {}
    void OnSetTime(float) {}
    void OnSetPlayState(PlayState) {}
    static Playable op_Implicit(CustomAnimationPlayable* playable);
};

struct Playables
{
    // A new script object of the type standing for the handle's playable: null for a stale handle;
    // InvalidCastException "Invalid cast between unrelated Playable types" when the playable is not of
    // that type, NullReferenceException for a null handle.
    static rt::Object* CastTo(rt::Object* type, Playable handle);

    // The handle's operations with the handle taken by value.
    static bool IsValid(Playable playable) { return playable.IsValid(); }
    static int32_t GetInputCount(Playable playable) { return playable.get_inputCount(); }
    static int32_t GetOutputCount(Playable playable) { return playable.get_outputCount(); }
    static PlayState GetPlayState(Playable playable) { return playable.get_state(); }
    static void SetPlayState(Playable playable, PlayState value) { playable.set_state(value); }
    static double GetTime(Playable playable) { return playable.get_time(); }
    static void SetTime(Playable playable, double value) { playable.set_time(value); }
    static double GetDuration(Playable playable) { return playable.get_duration(); }
    static void SetDuration(Playable playable, double value) { playable.set_duration(value); }
    static Playable GetInput(Playable playable, int32_t index) { return playable.GetInput(index); }
    static Playable GetOutput(Playable playable, int32_t index) { return playable.GetOutput(index); }
    static float GetInputWeight(Playable playable, int32_t index) { return playable.GetInputWeight(index); }
    static void SetInputWeight(Playable playable, int32_t index, float weight)
    {
        playable.SetInputWeight(index, weight);
    }
    static bool CheckInputBounds(Playable playable, int32_t index, bool acceptAny)
    {
        return playable.CheckInputBounds(index, acceptAny);
    }
    static bool Equals(Playable playable, rt::Object* other) { return playable.Equals(other); }

    // Input edits on a target. AddInput connects the input to a new port and answers its index
    // (InvalidOperationException when the connection fails); SetInput replaces what the port holds and
    // answers whether the new source connected; SetInputs disconnects every input, connects the sources in
    // order at weight 1, leaves the ports past them at weight 0 and answers whether any connected;
    // RemoveInput and RemoveAllInputs disconnect. An index outside the inputs raises
    // IndexOutOfRangeException.
    static int32_t AddInput(Playable target, Playable input);
    static bool SetInput(Playable target, Playable source, int32_t index);
    static bool SetInputs(Playable target, rt::IEnumerable* sources);
    static bool RemoveInput(Playable target, int32_t index);
    static bool RemoveAllInputs(Playable target);
};
} // namespace Experimental::Director

void RegisterAnimatorClasses(rt::Image* image);
} // namespace TorvoEngine
