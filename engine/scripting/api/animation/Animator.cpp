/*
 * Gives scripts the animator's queries and triggers, the name tests of its information records,
 * and the editing of a graph of playables through handles. Single queries go straight to the
 * engine through icall ids, while the input edits are built here from a few of them: bounds check,
 * disconnect, connect, set weight. AnimationPlayable and CustomAnimationPlayable both pass their
 * handle to Playables, which holds the one version of each edit and works through Playable. A
 * handle is an address and a version, so copies of it name the same engine node and an edit
 * through one is seen through the others. The last function registers the classes with the
 * runtime.
 */
#include "engine/scripting/api/animation/Animator.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// --- records -----------------------------------------------------------------------------------------

bool AnimatorStateInfo::IsName(rt::String* name) const
{
    // Hashed once and compared three times, so a caller may give whichever form of the name it
    // has. The test is on hashes alone: two different names with the same hash can't be told
    // apart.
    const int32_t h = Animator::StringToHash(name);
    return h == m_FullPathHash || h == m_NameHash || h == m_PathHash;
}

bool AnimatorStateInfo::IsTag(rt::String* tag) const
{
    // StringToHash is documented to give 0 for null, so a null tag matches a state whose m_TagHash
    // is 0.
    return Animator::StringToHash(tag) == m_TagHash;
}

Object* AnimatorClipInfo::get_clip() const
{
    // Only 0 means "no clip"; any other ID, a negative one included, goes to the engine for
    // lookup.
    return m_ClipInstanceID != 0 ? ClipInstanceToScriptingObject(m_ClipInstanceID) : nullptr;
}

Object* AnimatorClipInfo::ClipInstanceToScriptingObject(int32_t instanceID)
{
    return Call<Id::AnimatorClipInfo_ClipInstanceToScriptingObject>(instanceID);
}

bool AnimatorTransitionInfo::IsName(rt::String* name) const
{
    const int32_t h = Animator::StringToHash(name);
    // The user name is left out on purpose of the comparison: a transition's m_UserName is matched
    // by IsUserName alone, so a caller that accepts either kind of name has to ask both.
    return h == m_Name || h == m_FullPath;
}

bool AnimatorTransitionInfo::IsUserName(rt::String* name) const
{
    return Animator::StringToHash(name) == m_UserName;
}

// --- Animator ----------------------------------------------------------------------------------------

void Animator::SetTriggerString(rt::String* name)
{
    // Scripts reach this through the public SetTrigger, which forwards the name unchanged; this
    // method itself is registered as private. ResetTriggerString is paired with ResetTrigger in
    // the same way.
    Call<Id::Animator_SetTriggerString>(this, name);
}

void Animator::ResetTriggerString(rt::String* name)
{
    Call<Id::Animator_ResetTriggerString>(this, name);
}

int32_t Animator::get_layerCount()
{
    return Call<Id::Animator_get_layerCount>(this);
}

float Animator::GetLayerWeight(int32_t layerIndex)
{
    return Call<Id::Animator_GetLayerWeight>(this, layerIndex);
}

// The layer index isn't checked on this side, here or in the other per-layer queries;
// get_layerCount gives the count to test against. The record comes back by value, so it is a
// snapshot that has to be fetched again to see later progress.
AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    return Call<Id::Animator_GetCurrentAnimatorStateInfo>(this, layerIndex);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int32_t layerIndex)
{
    return Call<Id::Animator_GetNextAnimatorStateInfo>(this, layerIndex);
}

// The array holds the 8-byte records themselves, an instance ID and a weight each; a clip object
// is looked up only when get_clip is called on an element.
rt::Array<AnimatorClipInfo>* Animator::GetCurrentAnimatorClipInfo(int32_t layerIndex)
{
    return Call<Id::Animator_GetCurrentAnimatorClipInfo>(this, layerIndex);
}

rt::Array<AnimatorClipInfo>* Animator::GetNextAnimatorClipInfo(int32_t layerIndex)
{
    return Call<Id::Animator_GetNextAnimatorClipInfo>(this, layerIndex);
}

RuntimeAnimatorController* Animator::get_runtimeAnimatorController()
{
    return Call<Id::Animator_get_runtimeAnimatorController>(this);
}

int32_t Animator::StringToHash(rt::String* name)
{
    return Call<Id::Animator_StringToHash>(name);
}

// --- Playable ----------------------------------------------------------------------------------------

namespace Experimental::Director
{
bool Playable::Equals(rt::Object* other) const
{
    // Compares hash codes, with no test of the other object's type. A handle with version 3 and
    // low address bits 0x1000 has the hash 0x1003, and any object answering 0x1003 counts as
    // equal. Null is ruled out first and gives false.
    return other != nullptr && rt::ObjectGetHashCode(other) == GetHashCode();
}

bool Playable::IsValid()
{
    // Passing the handle record's address gives the engine both the node address and the version,
    // which together tell a live handle from a stale one. A non-null m_Handle alone proves
    // nothing.
    return Call<Id::Playable_INTERNAL_CALL_IsValidInternal>(this);
}

void Playable::Destroy()
{
    // Nothing here clears m_Handle or m_Version afterwards, and other copies of the handle keep
    // their values too, so ask IsValid before using a handle that may have been destroyed.
    Call<Id::Playables_INTERNAL_CALL_InternalDestroy>(this);
}

int32_t Playable::get_inputCount()
{
    return Call<Id::Playable_INTERNAL_CALL_GetInputCountInternal>(this);
}

int32_t Playable::get_outputCount()
{
    return Call<Id::Playable_INTERNAL_CALL_GetOutputCountInternal>(this);
}

Playable Playable::GetInput(int32_t inputPort)
{
    // The engine writes its answer through the pointer. Zero-filling first means that a call that
    // writes nothing yields a null handle with version 0 instead of leftover stack bytes.
    Playable out{};
    Call<Id::Playable_INTERNAL_CALL_GetInputInternal>(this, inputPort, &out);
    return out;
}

Playable Playable::GetOutput(int32_t outputPort)
{
    Playable out{};
    Call<Id::Playable_INTERNAL_CALL_GetOutputInternal>(this, outputPort, &out);
    return out;
}

rt::Array<Playable>* Playable::GetInputs()
{
    const int32_t count = get_inputCount();
    // A negative count from the engine is turned into 0, so the caller gets an empty array, not
    // null, and the allocation never sees a negative length. Element i is the handle at input port
    // i.
    rt::Array<Playable>* inputs = rt::NewArray<Playable>(count > 0 ? count : 0);
    for (int32_t i = 0; i < inputs->Length(); ++i)
        inputs->Data()[i] = GetInput(i);
    return inputs;
}

float Playable::GetInputWeight(int32_t index)
{
    return Call<Id::Playable_INTERNAL_CALL_GetInputWeightInternal>(this, index);
}

void Playable::SetInputWeight(int32_t index, float weight)
{
    // The check raises before the engine sees a bad index. GetInputWeight has no such check and
    // passes its index on as it is.
    CheckInputBounds(index);
    Call<Id::Playable_INTERNAL_CALL_SetInputWeightFromIndexInternal>(this, index, weight);
}

PlayState Playable::get_state()
{
    return Call<Id::Playable_INTERNAL_CALL_GetPlayStateInternal>(this);
}

void Playable::set_state(PlayState value)
{
    Call<Id::Playable_INTERNAL_CALL_SetPlayStateInternal>(this, value);
}

double Playable::get_time()
{
    return Call<Id::Playable_INTERNAL_CALL_GetTimeInternal>(this);
}

void Playable::set_time(double value)
{
    Call<Id::Playable_INTERNAL_CALL_SetTimeInternal>(this, value);
}

double Playable::get_duration()
{
    return Call<Id::Playable_INTERNAL_CALL_GetDurationInternal>(this);
}

void Playable::set_duration(double value)
{
    Call<Id::Playable_INTERNAL_CALL_SetDurationInternal>(this, value);
}

// Either returns true or raises, so callers in this code ignore the result and count on a bad
// index ending the call. With 3 inputs, 0 to 2 pass and 3 raises with both numbers in the message.
bool Playable::CheckInputBounds(int32_t inputIndex, bool acceptAny)
{
    // -1 must be let through before the negative test below, which would raise for it. The
    // one-argument overload passes false, so the edits in this code refuse -1.
    if (inputIndex == -1 && acceptAny)
        return true;
    if (inputIndex < 0)
        rt::RaiseIndexOutOfRangeException("Index must be greater than 0");
    // The count comes from building the whole input array, so each check that gets this far costs
    // an allocation and one engine call per input. Keep that in mind before adding checks inside
    // loops.
    const int32_t count = GetInputs()->Length();
    if (inputIndex < count)
        return true;
    rt::RaiseIndexOutOfRangeException("inputIndex %d is greater than the number of available inputs (%d).",
                                      inputIndex, count);
}

// Ports aren't checked here, because -1 is a meaningful value that Playables passes for them; a
// caller with a real port index has to check it first. The handles are taken by value and the
// engine is given the addresses of these local copies.
bool Playable::Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    return Call<Id::Playables_INTERNAL_CALL_ConnectInternal>(&source, &target, sourceOutputPort,
                                                             targetInputPort);
}

void Playable::Disconnect(Playable target, int32_t inputPort)
{
    // Checked against the target's inputs before the engine call, so a port that doesn't exist
    // raises. Callers that also check the index themselves repeat this test.
    target.CheckInputBounds(inputPort);
    Call<Id::Playables_INTERNAL_CALL_DisconnectInternal>(&target, inputPort);
}
GenericMixerPlayable GenericMixerPlayable::Create()
{
    GenericMixerPlayable mixer{};
    Call<Id::GenericMixerPlayable_InternalCreate>(&mixer);
    return mixer;
}

rt::Object* Playables::CastTo(rt::Object* type, Playable handle)
{
    // The handle is split into its address and version for this call, unlike the other handle
    // calls, which pass a pointer to the record.
    return Call<Id::Playables_CastToInternal>(type, handle.m_Handle, handle.m_Version);
}

int32_t Playables::AddInput(Playable target, Playable input)
{
    // Target port -1 asks for a new input, and the source's output port is left to the engine with
    // -1 as well. A refused connection raises, so the index below is computed only after success.
    if (!Playable::Connect(input, target, -1, -1))
        rt::RaiseInvalidOperationException("%s",
                                           "AddInput failed: the playable could not be connected to a new "
                                           "input of the target.");
    // The new port is the last one: a target that had 2 inputs now has 3, and the answer is 2.
    return target.get_inputCount() - 1;
}

bool Playables::SetInput(Playable target, Playable source, int32_t index)
{
    target.CheckInputBounds(index);
    // An occupied port is freed before the new source is connected; an empty one skips the
    // disconnect. The old input is gone even when the connection that follows fails and false is
    // returned.
    if (target.GetInput(index).IsValid())
        Playable::Disconnect(target, index);
    return Playable::Connect(source, target, -1, index);
}

bool Playables::SetInputs(Playable target, rt::IEnumerable* sources)
{
    // Old connections are dropped before the source list is looked at, so a null list raises with
    // the inputs already disconnected. The ports are expected to outlive this loop, since the walk
    // below fills them again by index.
    for (int32_t j = 0; j < target.get_inputCount(); ++j)
    {
        target.CheckInputBounds(j);
        Playable::Disconnect(target, j);
    }
    if (sources == nullptr)
        rt::RaiseNullReferenceException("%s", "(null)");
    rt::IEnumerator* it = sources->GetEnumerator();
    // The enumerator is disposed however the walk ends.
    struct DisposeAtEnd
    {
        // Keeps its own copy of the enumerator pointer, which may be null.
        rt::IEnumerator* it;
        ~DisposeAtEnd()
        {
            // Disposal is optional for an enumerator, so the interface is tested for before the
            // cast; without that test the cast would call Dispose on an object that doesn't have
            // it.
            if (it != nullptr && rt::ObjectIsInstance(it, rt::ClassOf<rt::IDisposable>()))
                reinterpret_cast<rt::IDisposable*>(it)->Dispose();
        }
    } dispose{it};
    // Counts the sources consumed so far and is also the port the next one goes to. It lives
    // outside the loop because the last loop starts from where the walk stopped.
    int32_t i = 0;
    bool connected = false;
    while (it != nullptr && it->MoveNext())
    {
        // Elements are read as boxed Playable values, so the wrapper types have to be converted
        // through their op_Implicit before they are put in the sequence.
        const Playable source = rt::UnboxValue<Playable>(it->get_Current());
        // Existing ports are reused first, then -1 asks for a new one. With 1 input and 2 sources,
        // the first goes to port 0; for the second, i is 1 and no longer below the count, so a
        // port is added and becomes port 1.
        const bool ok = Playable::Connect(source, target, -1, i < target.get_inputCount() ? i : -1);
        // The connection is made in its own statement above because || stops at the first true:
        // folded into this line, the sources after the first success would never be connected.
        connected = connected || ok;
        // If a source needed a new port and none was added, i is outside the inputs and this
        // raises, ending the walk early.
        target.CheckInputBounds(i);
        target.SetInputWeight(i, 1.0f);
        ++i;
    }
    // Ports left without a source are silenced. With 3 inputs and 2 sources, i is 2 here and only
    // port 2 gets weight 0; with no sources, every port does.
    for (; i < target.get_inputCount(); ++i)
    {
        target.CheckInputBounds(i);
        target.SetInputWeight(i, 0.0f);
    }
    return connected;
}

bool Playables::RemoveInput(Playable target, int32_t index)
{
    target.CheckInputBounds(index);
    Playable::Disconnect(target, index);
    return true;
}

bool Playables::RemoveAllInputs(Playable target)
{
    // Read once, and each RemoveInput checks its index against the current inputs, so the loop
    // depends on a disconnect leaving the port in place: with 3 inputs, index 2 must still be
    // valid after 0 and 1 were emptied. A target with no inputs also answers true.
    const int32_t count = target.get_inputCount();
    for (int32_t i = 0; i < count; ++i)
        RemoveInput(target, i);
    return true;
}

// The handle is passed by value, yet the edit reaches the shared engine node, so m_Playable needs
// no update afterwards. The other edits below, and those of CustomAnimationPlayable, rely on the
// same thing.
int32_t AnimationPlayable::AddInput(Playable input)
{
    return Playables::AddInput(m_Playable, input);
}

bool AnimationPlayable::SetInput(Playable source, int32_t index)
{
    return Playables::SetInput(m_Playable, source, index);
}

bool AnimationPlayable::SetInputs(rt::IEnumerable* sources)
{
    return Playables::SetInputs(m_Playable, sources);
}

bool AnimationPlayable::RemoveInput(int32_t index)
{
    return Playables::RemoveInput(m_Playable, index);
}

bool AnimationPlayable::RemoveAllInputs()
{
    return Playables::RemoveAllInputs(m_Playable);
}

void CustomAnimationPlayable::Ctor()
{
    // The handle has to be stored through SetHandle before this runs; an object created without
    // one fails the test and falls through to the raise.
    if (m_Playable.IsValid())
        return;
    // Taken from the object's runtime class, so the message names the script's own derived class,
    // not this base.
    const char* name = rt::ClassGetName(rt::ObjectGetClass(this));
    rt::RaiseInvalidOperationException("A %s is made by the director, which hands it its handle: no %s is "
                                       "constructed directly, so ask the director for the %s instead.",
                                       name, name, name);
}

int32_t CustomAnimationPlayable::AddInput(Playable input)
{
    return Playables::AddInput(m_Playable, input);
}

bool CustomAnimationPlayable::SetInput(Playable source, int32_t index)
{
    return Playables::SetInput(m_Playable, source, index);
}

bool CustomAnimationPlayable::SetInputs(rt::IEnumerable* sources)
{
    return Playables::SetInputs(m_Playable, sources);
}

bool CustomAnimationPlayable::RemoveInput(int32_t index)
{
    return Playables::RemoveInput(m_Playable, index);
}

bool CustomAnimationPlayable::RemoveAllInputs()
{
    return Playables::RemoveAllInputs(m_Playable);
}

Playable CustomAnimationPlayable::op_Implicit(CustomAnimationPlayable* playable)
{
    // This is a static conversion that takes a reference, so null can arrive and must be caught
    // before the field is read. The conversions of AnimationPlayable and GenericMixerPlayable take
    // a value and need no such test.
    if (playable == nullptr)
        rt::RaiseNullReferenceException("%s", "(null)");
    return playable->m_Playable;
}
} // namespace Experimental::Director

// --- registration ------------------------------------------------------------------------------------

void RegisterAnimatorClasses(rt::Image* image)
{
    using namespace rt;
    using Experimental::Director::Playable;
    using Experimental::Director::PlayState;
    // Attribute sets for the registrations below: public static, public virtual and private.
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t P = MethodAttr::Private;
    const char* ns = "TorvoEngine";
    // Has no members of its own and serves as the type that get_runtimeAnimatorController returns.
    // Object here is the engine's TorvoEngine::Object, not rt::Object.
    ClassBuilder<RuntimeAnimatorController, Object>(image, ns, "RuntimeAnimatorController");
    ClassBuilder<StateMachineBehaviour, ScriptableObject>(image, ns, "StateMachineBehaviour",
                                                          TypeAttr::Public | TypeAttr::Abstract);
    using SI = AnimatorStateInfo;
    // All nine fields are declared, in the order of the C++ struct. They are 4 bytes each, which
    // makes the 36 bytes asserted in the header; a change to one side has to be made on the other.
    ClassBuilder<SI>(image, ns, "AnimatorStateInfo")
        .TORVO_RT_FIELD(SI, m_NameHash, FieldAttr::Private)
        .TORVO_RT_FIELD(SI, m_PathHash, FieldAttr::Private)
        .TORVO_RT_FIELD(SI, m_FullPathHash, FieldAttr::Private)
        .TORVO_RT_FIELD(SI, m_NormalizedTime, FieldAttr::Private)
        .TORVO_RT_FIELD(SI, m_Length, FieldAttr::Private)
        .TORVO_RT_FIELD(SI, m_Speed, FieldAttr::Private)
        .TORVO_RT_FIELD(SI, m_SpeedMultiplier, FieldAttr::Private)
        .TORVO_RT_FIELD(SI, m_TagHash, FieldAttr::Private)
        .TORVO_RT_FIELD(SI, m_Loop, FieldAttr::Private)
        .TORVO_RT_METHOD(SI, IsName)
        .TORVO_RT_METHOD(SI, IsTag)
        .TORVO_RT_METHOD(SI, get_fullPathHash)
        .TORVO_RT_METHOD(SI, get_stateNameHash)
        .TORVO_RT_METHOD(SI, get_pathHash)
        .TORVO_RT_METHOD(SI, get_normalizedTime)
        .TORVO_RT_METHOD(SI, get_length)
        .TORVO_RT_METHOD(SI, get_speed)
        .TORVO_RT_METHOD(SI, get_speedMultiplier)
        .TORVO_RT_METHOD(SI, get_tagHash)
        .TORVO_RT_METHOD(SI, get_loop);
    using CI = AnimatorClipInfo;
    ClassBuilder<CI>(image, ns, "AnimatorClipInfo")
        .TORVO_RT_FIELD(CI, m_ClipInstanceID, FieldAttr::Private)
        .TORVO_RT_FIELD(CI, m_Weight, FieldAttr::Private)
        .TORVO_RT_METHOD(CI, get_clip)
        .TORVO_RT_METHOD(CI, get_weight)
        .TORVO_RT_METHOD(CI, ClipInstanceToScriptingObject, P | MethodAttr::Static);
    using TI = AnimatorTransitionInfo;
    // The fields hold hashes under short names, while the accessors say so: m_Name is read through
    // get_nameHash and m_FullPath through get_fullPathHash. The two type flags are bits 2 and 4 of
    // m_TransitionType, so a value of 6 sets both.
    ClassBuilder<TI>(image, ns, "AnimatorTransitionInfo")
        .TORVO_RT_FIELD(TI, m_FullPath, FieldAttr::Private)
        .TORVO_RT_FIELD(TI, m_UserName, FieldAttr::Private)
        .TORVO_RT_FIELD(TI, m_Name, FieldAttr::Private)
        .TORVO_RT_FIELD(TI, m_NormalizedTime, FieldAttr::Private)
        .TORVO_RT_FIELD(TI, m_AnyState, FieldAttr::Private)
        .TORVO_RT_FIELD(TI, m_TransitionType, FieldAttr::Private)
        .TORVO_RT_METHOD(TI, IsName)
        .TORVO_RT_METHOD(TI, IsUserName)
        .TORVO_RT_METHOD(TI, get_fullPathHash)
        .TORVO_RT_METHOD(TI, get_nameHash)
        .TORVO_RT_METHOD(TI, get_userNameHash)
        .TORVO_RT_METHOD(TI, get_normalizedTime)
        .TORVO_RT_METHOD(TI, get_anyState)
        .TORVO_RT_METHOD(TI, get_typeFlagTwo)
        .TORVO_RT_METHOD(TI, get_typeFlagFour);
    using A = Animator;
    ClassBuilder<A, Behaviour>(image, ns, "Animator")
        .TORVO_RT_METHOD(A, SetTrigger)
        .TORVO_RT_METHOD(A, ResetTrigger)
        .TORVO_RT_METHOD(A, SetTriggerString, P)
        .TORVO_RT_METHOD(A, ResetTriggerString, P)
        .TORVO_RT_METHOD(A, get_layerCount)
        .TORVO_RT_METHOD(A, GetLayerWeight)
        .TORVO_RT_METHOD(A, GetCurrentAnimatorStateInfo)
        .TORVO_RT_METHOD(A, GetNextAnimatorStateInfo)
        .TORVO_RT_METHOD(A, GetCurrentAnimatorClipInfo)
        .TORVO_RT_METHOD(A, GetNextAnimatorClipInfo)
        .TORVO_RT_METHOD(A, get_runtimeAnimatorController)
        .TORVO_RT_METHOD(A, StringToHash, S);
    const char* director = "TorvoEngine.Experimental.Director";
    ClassBuilder<PlayState>(image, director, "PlayState")
        .value("Paused", PlayState::Paused)
        .value("Playing", PlayState::Playing);
    using Experimental::Director::FrameData;
    // The two unused fields are declared as well, because they take up space: 4 + 4 + 8 + 8 + 4 +
    // 4 gives the 32 bytes the header asserts, and leaving one out would make the declared fields
    // differ from the struct.
    ClassBuilder<FrameData>(image, director, "FrameData")
        .TORVO_RT_FIELD(FrameData, m_FrameCounter, FieldAttr::Private)
        .TORVO_RT_FIELD(FrameData, m_Unused0, FieldAttr::Private)
        .TORVO_RT_FIELD(FrameData, m_Time, FieldAttr::Private)
        .TORVO_RT_FIELD(FrameData, m_PreviousTime, FieldAttr::Private)
        .TORVO_RT_FIELD(FrameData, m_TimeScale, FieldAttr::Private)
        .TORVO_RT_FIELD(FrameData, m_Unused1, FieldAttr::Private)
        .TORVO_RT_METHOD(FrameData, get_frameCounter)
        .TORVO_RT_METHOD(FrameData, get_time)
        .TORVO_RT_METHOD(FrameData, get_previousTime)
        .TORVO_RT_METHOD(FrameData, get_timeScale);
    // CheckInputBounds has two C++ overloads, so a cast picks the one with acceptAny; the
    // one-argument form stays internal to C++. GetHashCode and Equals are virtual and belong
    // together, as Equals is defined through the hash.
    ClassBuilder<Playable>(image, director, "Playable")
        .TORVO_RT_FIELD(Playable, m_Handle, FieldAttr::Private)
        .TORVO_RT_FIELD(Playable, m_Version, FieldAttr::Private)
        .TORVO_RT_METHOD(Playable, GetHashCode, V)
        .TORVO_RT_METHOD(Playable, Equals, V)
        .TORVO_RT_METHOD(Playable, IsValid)
        .TORVO_RT_METHOD(Playable, Destroy)
        .TORVO_RT_METHOD(Playable, get_inputCount)
        .TORVO_RT_METHOD(Playable, get_outputCount)
        .TORVO_RT_METHOD(Playable, GetInput)
        .TORVO_RT_METHOD(Playable, GetOutput)
        .TORVO_RT_METHOD(Playable, GetInputs)
        .TORVO_RT_METHOD(Playable, GetInputWeight)
        .TORVO_RT_METHOD(Playable, SetInputWeight)
        .TORVO_RT_METHOD(Playable, get_state)
        .TORVO_RT_METHOD(Playable, set_state)
        .TORVO_RT_METHOD(Playable, get_time)
        .TORVO_RT_METHOD(Playable, set_time)
        .TORVO_RT_METHOD(Playable, get_duration)
        .TORVO_RT_METHOD(Playable, set_duration)
        .TORVO_RT_OVERLOAD(Playable, CheckInputBounds, (bool (Playable::*)(int32_t, bool)),
            MethodAttr::Private)
        .TORVO_RT_METHOD(Playable, Connect, S)
        .TORVO_RT_METHOD(Playable, Disconnect, S);
    using Experimental::Director::Playables;
    // Repeats the handle's operations as static methods and adds the input edits, so scripts can
    // work on any handle without a wrapper type.
    ClassBuilder<Playables>(image, director, "Playables")
        .TORVO_RT_METHOD(Playables, CastTo, S)
        .TORVO_RT_METHOD(Playables, IsValid, S)
        .TORVO_RT_METHOD(Playables, GetInputCount, S)
        .TORVO_RT_METHOD(Playables, GetOutputCount, S)
        .TORVO_RT_METHOD(Playables, GetPlayState, S)
        .TORVO_RT_METHOD(Playables, SetPlayState, S)
        .TORVO_RT_METHOD(Playables, GetTime, S)
        .TORVO_RT_METHOD(Playables, SetTime, S)
        .TORVO_RT_METHOD(Playables, GetDuration, S)
        .TORVO_RT_METHOD(Playables, SetDuration, S)
        .TORVO_RT_METHOD(Playables, GetInput, S)
        .TORVO_RT_METHOD(Playables, GetOutput, S)
        .TORVO_RT_METHOD(Playables, GetInputWeight, S)
        .TORVO_RT_METHOD(Playables, SetInputWeight, S)
        .TORVO_RT_METHOD(Playables, CheckInputBounds, S)
        .TORVO_RT_METHOD(Playables, Equals, S)
        .TORVO_RT_METHOD(Playables, AddInput, S)
        .TORVO_RT_METHOD(Playables, SetInput, S)
        .TORVO_RT_METHOD(Playables, SetInputs, S)
        .TORVO_RT_METHOD(Playables, RemoveInput, S)
        .TORVO_RT_METHOD(Playables, RemoveAllInputs, S);
    using Experimental::Director::GenericMixerPlayable;
    ClassBuilder<GenericMixerPlayable>(image, director, "GenericMixerPlayable")
        .TORVO_RT_FIELD(GenericMixerPlayable, m_Playable, FieldAttr::Private)
        .TORVO_RT_METHOD(GenericMixerPlayable, Create, S)
        .TORVO_RT_METHOD(GenericMixerPlayable, Destroy)
        .TORVO_RT_METHOD(GenericMixerPlayable, op_Implicit, S);
    using Experimental::Director::AnimationPlayable;
    // Offers only part of the handle's operations. Weights, state, time and outputs are reached by
    // converting to Playable through op_Implicit first.
    ClassBuilder<AnimationPlayable>(image, director, "AnimationPlayable")
        .TORVO_RT_FIELD(AnimationPlayable, m_Playable, FieldAttr::Private)
        .TORVO_RT_METHOD(AnimationPlayable, IsValid)
        .TORVO_RT_METHOD(AnimationPlayable, Destroy)
        .TORVO_RT_METHOD(AnimationPlayable, get_inputCount)
        .TORVO_RT_METHOD(AnimationPlayable, GetInput)
        .TORVO_RT_METHOD(AnimationPlayable, AddInput)
        .TORVO_RT_METHOD(AnimationPlayable, SetInput)
        .TORVO_RT_METHOD(AnimationPlayable, SetInputs)
        .TORVO_RT_METHOD(AnimationPlayable, RemoveInput)
        .TORVO_RT_METHOD(AnimationPlayable, RemoveAllInputs)
        .TORVO_RT_METHOD(AnimationPlayable, Equals, V)
        .TORVO_RT_METHOD(AnimationPlayable, GetHashCode, V)
        .TORVO_RT_METHOD(AnimationPlayable, op_Implicit, S);
    using Experimental::Director::ScriptPlayable;
    ClassBuilder<ScriptPlayable>(image, director, "ScriptPlayable").constructor<&ScriptPlayable::Ctor>();
    using Experimental::Director::CustomAnimationPlayable;
    using CA = CustomAnimationPlayable;
    // SetHandle is private so that script code doesn't replace the handle, and the three callbacks
    // are virtual so that derived scripts can supply their own bodies. The base class is
    // registered just ahead of this one.
    ClassBuilder<CA, ScriptPlayable>(image, director, "CustomAnimationPlayable")
        .TORVO_RT_FIELD(CA, m_Playable, FieldAttr::Private)
        .constructor<&CA::Ctor>()
        .TORVO_RT_METHOD(CA, SetHandle, P)
        .TORVO_RT_METHOD(CA, Destroy)
        .TORVO_RT_METHOD(CA, get_inputCount)
        .TORVO_RT_METHOD(CA, GetInput)
        .TORVO_RT_METHOD(CA, get_outputCount)
        .TORVO_RT_METHOD(CA, GetOutput)
        .TORVO_RT_METHOD(CA, GetInputWeight)
        .TORVO_RT_METHOD(CA, SetInputWeight)
        .TORVO_RT_METHOD(CA, get_state)
        .TORVO_RT_METHOD(CA, set_state)
        .TORVO_RT_METHOD(CA, get_time)
        .TORVO_RT_METHOD(CA, set_time)
        .TORVO_RT_METHOD(CA, get_duration)
        .TORVO_RT_METHOD(CA, set_duration)
        .TORVO_RT_METHOD(CA, AddInput)
        .TORVO_RT_METHOD(CA, SetInput)
        .TORVO_RT_METHOD(CA, SetInputs)
        .TORVO_RT_METHOD(CA, RemoveInput)
        .TORVO_RT_METHOD(CA, RemoveAllInputs)
        .TORVO_RT_METHOD(CA, PrepareFrame, V)
        .TORVO_RT_METHOD(CA, OnSetTime, V)
        .TORVO_RT_METHOD(CA, OnSetPlayState, V)
        .TORVO_RT_METHOD(CA, op_Implicit, S);
}
} // namespace TorvoEngine
