#include "engine/scripting/api/animation/Animator.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// --- records -----------------------------------------------------------------------------------------

bool AnimatorStateInfo::IsName(rt::String* name) const
{
    const int32_t h = Animator::StringToHash(name);
    return h == m_FullPathHash || h == m_NameHash || h == m_PathHash;
}

bool AnimatorStateInfo::IsTag(rt::String* tag) const
{
    return Animator::StringToHash(tag) == m_TagHash;
}

Object* AnimatorClipInfo::get_clip() const
{
    return m_ClipInstanceID != 0 ? ClipInstanceToScriptingObject(m_ClipInstanceID) : nullptr;
}

Object* AnimatorClipInfo::ClipInstanceToScriptingObject(int32_t instanceID)
{
    return Call<Id::AnimatorClipInfo_ClipInstanceToScriptingObject>(instanceID);
}

bool AnimatorTransitionInfo::IsName(rt::String* name) const
{
    const int32_t h = Animator::StringToHash(name);
    return h == m_Name || h == m_FullPath;
}

bool AnimatorTransitionInfo::IsUserName(rt::String* name) const
{
    return Animator::StringToHash(name) == m_UserName;
}

// --- Animator ----------------------------------------------------------------------------------------

void Animator::SetTriggerString(rt::String* name)
{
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

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    return Call<Id::Animator_GetCurrentAnimatorStateInfo>(this, layerIndex);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int32_t layerIndex)
{
    return Call<Id::Animator_GetNextAnimatorStateInfo>(this, layerIndex);
}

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
    return other != nullptr && rt::ObjectGetHashCode(other) == GetHashCode();
}

bool Playable::IsValid()
{
    return Call<Id::Playable_INTERNAL_CALL_IsValidInternal>(this);
}

void Playable::Destroy()
{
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

bool Playable::CheckInputBounds(int32_t inputIndex, bool acceptAny)
{
    if (inputIndex == -1 && acceptAny)
        return true;
    if (inputIndex < 0)
        rt::RaiseIndexOutOfRangeException("Index must be greater than 0");
    const int32_t count = GetInputs()->Length();
    if (inputIndex < count)
        return true;
    rt::RaiseIndexOutOfRangeException("inputIndex %d is greater than the number of available inputs (%d).",
                                      inputIndex, count);
}

bool Playable::Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    return Call<Id::Playables_INTERNAL_CALL_ConnectInternal>(&source, &target, sourceOutputPort,
                                                             targetInputPort);
}

void Playable::Disconnect(Playable target, int32_t inputPort)
{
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
    return Call<Id::Playables_CastToInternal>(type, handle.m_Handle, handle.m_Version);
}

int32_t Playables::AddInput(Playable target, Playable input)
{
    if (!Playable::Connect(input, target, -1, -1))
        rt::RaiseInvalidOperationException("%s",
                                           "AddInput failed: the playable could not be connected to a new "
                                           "input of the target.");
    return target.get_inputCount() - 1;
}

bool Playables::SetInput(Playable target, Playable source, int32_t index)
{
    target.CheckInputBounds(index);
    if (target.GetInput(index).IsValid())
        Playable::Disconnect(target, index);
    return Playable::Connect(source, target, -1, index);
}

bool Playables::SetInputs(Playable target, rt::IEnumerable* sources)
{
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
        rt::IEnumerator* it;
        ~DisposeAtEnd()
        {
            if (it != nullptr && rt::ObjectIsInstance(it, rt::ClassOf<rt::IDisposable>()))
                reinterpret_cast<rt::IDisposable*>(it)->Dispose();
        }
    } dispose{it};
    int32_t i = 0;
    bool connected = false;
    while (it != nullptr && it->MoveNext())
    {
        const Playable source = rt::UnboxValue<Playable>(it->get_Current());
        const bool ok = Playable::Connect(source, target, -1, i < target.get_inputCount() ? i : -1);
        connected = connected || ok;
        target.CheckInputBounds(i);
        target.SetInputWeight(i, 1.0f);
        ++i;
    }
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
    const int32_t count = target.get_inputCount();
    for (int32_t i = 0; i < count; ++i)
        RemoveInput(target, i);
    return true;
}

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
    if (m_Playable.IsValid())
        return;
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
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    constexpr uint32_t P = MethodAttr::Private;
    const char* ns = "TorvoEngine";
    ClassBuilder<RuntimeAnimatorController, Object>(image, ns, "RuntimeAnimatorController");
    ClassBuilder<StateMachineBehaviour, ScriptableObject>(image, ns, "StateMachineBehaviour",
                                                          TypeAttr::Public | TypeAttr::Abstract);
    using SI = AnimatorStateInfo;
    ClassBuilder<SI>(image, ns, "AnimatorStateInfo")
        .field("m_NameHash", &SI::m_NameHash, FieldAttr::Private)
        .field("m_PathHash", &SI::m_PathHash, FieldAttr::Private)
        .field("m_FullPathHash", &SI::m_FullPathHash, FieldAttr::Private)
        .field("m_NormalizedTime", &SI::m_NormalizedTime, FieldAttr::Private)
        .field("m_Length", &SI::m_Length, FieldAttr::Private)
        .field("m_Speed", &SI::m_Speed, FieldAttr::Private)
        .field("m_SpeedMultiplier", &SI::m_SpeedMultiplier, FieldAttr::Private)
        .field("m_TagHash", &SI::m_TagHash, FieldAttr::Private)
        .field("m_Loop", &SI::m_Loop, FieldAttr::Private)
        .method<&SI::IsName>("IsName")
        .method<&SI::IsTag>("IsTag")
        .method<&SI::get_fullPathHash>("get_fullPathHash")
        .method<&SI::get_stateNameHash>("get_stateNameHash")
        .method<&SI::get_pathHash>("get_pathHash")
        .method<&SI::get_normalizedTime>("get_normalizedTime")
        .method<&SI::get_length>("get_length")
        .method<&SI::get_speed>("get_speed")
        .method<&SI::get_speedMultiplier>("get_speedMultiplier")
        .method<&SI::get_tagHash>("get_tagHash")
        .method<&SI::get_loop>("get_loop");
    using CI = AnimatorClipInfo;
    ClassBuilder<CI>(image, ns, "AnimatorClipInfo")
        .field("m_ClipInstanceID", &CI::m_ClipInstanceID, FieldAttr::Private)
        .field("m_Weight", &CI::m_Weight, FieldAttr::Private)
        .method<&CI::get_clip>("get_clip")
        .method<&CI::get_weight>("get_weight")
        .method<&CI::ClipInstanceToScriptingObject>("ClipInstanceToScriptingObject", P | MethodAttr::Static);
    using TI = AnimatorTransitionInfo;
    ClassBuilder<TI>(image, ns, "AnimatorTransitionInfo")
        .field("m_FullPath", &TI::m_FullPath, FieldAttr::Private)
        .field("m_UserName", &TI::m_UserName, FieldAttr::Private)
        .field("m_Name", &TI::m_Name, FieldAttr::Private)
        .field("m_NormalizedTime", &TI::m_NormalizedTime, FieldAttr::Private)
        .field("m_AnyState", &TI::m_AnyState, FieldAttr::Private)
        .field("m_TransitionType", &TI::m_TransitionType, FieldAttr::Private)
        .method<&TI::IsName>("IsName")
        .method<&TI::IsUserName>("IsUserName")
        .method<&TI::get_fullPathHash>("get_fullPathHash")
        .method<&TI::get_nameHash>("get_nameHash")
        .method<&TI::get_userNameHash>("get_userNameHash")
        .method<&TI::get_normalizedTime>("get_normalizedTime")
        .method<&TI::get_anyState>("get_anyState")
        .method<&TI::get_typeFlagTwo>("get_typeFlagTwo")
        .method<&TI::get_typeFlagFour>("get_typeFlagFour");
    using A = Animator;
    ClassBuilder<A, Behaviour>(image, ns, "Animator")
        .method<&A::SetTrigger>("SetTrigger")
        .method<&A::ResetTrigger>("ResetTrigger")
        .method<&A::SetTriggerString>("SetTriggerString", P)
        .method<&A::ResetTriggerString>("ResetTriggerString", P)
        .method<&A::get_layerCount>("get_layerCount")
        .method<&A::GetLayerWeight>("GetLayerWeight")
        .method<&A::GetCurrentAnimatorStateInfo>("GetCurrentAnimatorStateInfo")
        .method<&A::GetNextAnimatorStateInfo>("GetNextAnimatorStateInfo")
        .method<&A::GetCurrentAnimatorClipInfo>("GetCurrentAnimatorClipInfo")
        .method<&A::GetNextAnimatorClipInfo>("GetNextAnimatorClipInfo")
        .method<&A::get_runtimeAnimatorController>("get_runtimeAnimatorController")
        .method<&A::StringToHash>("StringToHash", S);
    const char* director = "TorvoEngine.Experimental.Director";
    ClassBuilder<PlayState>(image, director, "PlayState")
        .value("Paused", PlayState::Paused)
        .value("Playing", PlayState::Playing);
    using Experimental::Director::FrameData;
    ClassBuilder<FrameData>(image, director, "FrameData")
        .field("m_FrameCounter", &FrameData::m_FrameCounter, FieldAttr::Private)
        .field("m_Unused0", &FrameData::m_Unused0, FieldAttr::Private)
        .field("m_Time", &FrameData::m_Time, FieldAttr::Private)
        .field("m_PreviousTime", &FrameData::m_PreviousTime, FieldAttr::Private)
        .field("m_TimeScale", &FrameData::m_TimeScale, FieldAttr::Private)
        .field("m_Unused1", &FrameData::m_Unused1, FieldAttr::Private)
        .method<&FrameData::get_frameCounter>("get_frameCounter")
        .method<&FrameData::get_time>("get_time")
        .method<&FrameData::get_previousTime>("get_previousTime")
        .method<&FrameData::get_timeScale>("get_timeScale");
    ClassBuilder<Playable>(image, director, "Playable")
        .field("m_Handle", &Playable::m_Handle, FieldAttr::Private)
        .field("m_Version", &Playable::m_Version, FieldAttr::Private)
        .method<&Playable::GetHashCode>("GetHashCode", V)
        .method<&Playable::Equals>("Equals", V)
        .method<&Playable::IsValid>("IsValid")
        .method<&Playable::Destroy>("Destroy")
        .method<&Playable::get_inputCount>("get_inputCount")
        .method<&Playable::get_outputCount>("get_outputCount")
        .method<&Playable::GetInput>("GetInput")
        .method<&Playable::GetOutput>("GetOutput")
        .method<&Playable::GetInputs>("GetInputs")
        .method<&Playable::GetInputWeight>("GetInputWeight")
        .method<&Playable::SetInputWeight>("SetInputWeight")
        .method<&Playable::get_state>("get_state")
        .method<&Playable::set_state>("set_state")
        .method<&Playable::get_time>("get_time")
        .method<&Playable::set_time>("set_time")
        .method<&Playable::get_duration>("get_duration")
        .method<&Playable::set_duration>("set_duration")
        .method<static_cast<bool (Playable::*)(int32_t, bool)>(&Playable::CheckInputBounds)>(
            "CheckInputBounds", MethodAttr::Private)
        .method<&Playable::Connect>("Connect", S)
        .method<&Playable::Disconnect>("Disconnect", S);
    using Experimental::Director::Playables;
    ClassBuilder<Playables>(image, director, "Playables")
        .method<&Playables::CastTo>("CastTo", S)
        .method<&Playables::IsValid>("IsValid", S)
        .method<&Playables::GetInputCount>("GetInputCount", S)
        .method<&Playables::GetOutputCount>("GetOutputCount", S)
        .method<&Playables::GetPlayState>("GetPlayState", S)
        .method<&Playables::SetPlayState>("SetPlayState", S)
        .method<&Playables::GetTime>("GetTime", S)
        .method<&Playables::SetTime>("SetTime", S)
        .method<&Playables::GetDuration>("GetDuration", S)
        .method<&Playables::SetDuration>("SetDuration", S)
        .method<&Playables::GetInput>("GetInput", S)
        .method<&Playables::GetOutput>("GetOutput", S)
        .method<&Playables::GetInputWeight>("GetInputWeight", S)
        .method<&Playables::SetInputWeight>("SetInputWeight", S)
        .method<&Playables::CheckInputBounds>("CheckInputBounds", S)
        .method<&Playables::Equals>("Equals", S)
        .method<&Playables::AddInput>("AddInput", S)
        .method<&Playables::SetInput>("SetInput", S)
        .method<&Playables::SetInputs>("SetInputs", S)
        .method<&Playables::RemoveInput>("RemoveInput", S)
        .method<&Playables::RemoveAllInputs>("RemoveAllInputs", S);
    using Experimental::Director::GenericMixerPlayable;
    ClassBuilder<GenericMixerPlayable>(image, director, "GenericMixerPlayable")
        .field("m_Playable", &GenericMixerPlayable::m_Playable, FieldAttr::Private)
        .method<&GenericMixerPlayable::Create>("Create", S)
        .method<&GenericMixerPlayable::Destroy>("Destroy")
        .method<&GenericMixerPlayable::op_Implicit>("op_Implicit", S);
    using Experimental::Director::AnimationPlayable;
    ClassBuilder<AnimationPlayable>(image, director, "AnimationPlayable")
        .field("m_Playable", &AnimationPlayable::m_Playable, FieldAttr::Private)
        .method<&AnimationPlayable::IsValid>("IsValid")
        .method<&AnimationPlayable::Destroy>("Destroy")
        .method<&AnimationPlayable::get_inputCount>("get_inputCount")
        .method<&AnimationPlayable::GetInput>("GetInput")
        .method<&AnimationPlayable::AddInput>("AddInput")
        .method<&AnimationPlayable::SetInput>("SetInput")
        .method<&AnimationPlayable::SetInputs>("SetInputs")
        .method<&AnimationPlayable::RemoveInput>("RemoveInput")
        .method<&AnimationPlayable::RemoveAllInputs>("RemoveAllInputs")
        .method<&AnimationPlayable::Equals>("Equals", V)
        .method<&AnimationPlayable::GetHashCode>("GetHashCode", V)
        .method<&AnimationPlayable::op_Implicit>("op_Implicit", S);
    using Experimental::Director::ScriptPlayable;
    ClassBuilder<ScriptPlayable>(image, director, "ScriptPlayable").constructor<&ScriptPlayable::Ctor>();
    using Experimental::Director::CustomAnimationPlayable;
    using CA = CustomAnimationPlayable;
    ClassBuilder<CA, ScriptPlayable>(image, director, "CustomAnimationPlayable")
        .field("m_Playable", &CA::m_Playable, FieldAttr::Private)
        .constructor<&CA::Ctor>()
        .method<&CA::SetHandle>("SetHandle", P)
        .method<&CA::Destroy>("Destroy")
        .method<&CA::get_inputCount>("get_inputCount")
        .method<&CA::GetInput>("GetInput")
        .method<&CA::get_outputCount>("get_outputCount")
        .method<&CA::GetOutput>("GetOutput")
        .method<&CA::GetInputWeight>("GetInputWeight")
        .method<&CA::SetInputWeight>("SetInputWeight")
        .method<&CA::get_state>("get_state")
        .method<&CA::set_state>("set_state")
        .method<&CA::get_time>("get_time")
        .method<&CA::set_time>("set_time")
        .method<&CA::get_duration>("get_duration")
        .method<&CA::set_duration>("set_duration")
        .method<&CA::AddInput>("AddInput")
        .method<&CA::SetInput>("SetInput")
        .method<&CA::SetInputs>("SetInputs")
        .method<&CA::RemoveInput>("RemoveInput")
        .method<&CA::RemoveAllInputs>("RemoveAllInputs")
        .method<&CA::PrepareFrame>("PrepareFrame", V)
        .method<&CA::OnSetTime>("OnSetTime", V)
        .method<&CA::OnSetPlayState>("OnSetPlayState", V)
        .method<&CA::op_Implicit>("op_Implicit", S);
}
} // namespace TorvoEngine
