/*
 * Lets script code read, edit, connect, cast and destroy native playables through handles made of
 * a node pointer and a version. Most calls pass their handle through CheckPlayable, which raises a
 * script exception or yields the native playable, and then forward to that playable or to the
 * graph functions. Playables travel back to script through WriteHandle, so script receives a node
 * and version instead of the playable's own address. Edits barred by a lock flag log an error and
 * leave the graph alone. RegisterPlayableBindings ties the bodies to their call ids.
 */
#include "engine/animation/director/PlayableBindings.h"

#include "engine/core/utilities/Logging.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/api/animation/Animator.h"
#include "engine/scripting/api/core/InternalCalls.h"

namespace
{
namespace icall = TorvoEngine::icall;
using icall::Id;
using ScriptPlayable = TorvoEngine::Experimental::Director::Playable;
using TorvoEngine::Experimental::Director::PlayState;

// A playable's lock flags refuse the edit with the error that names the flag.
bool InputsMayChange(const ::Playable* playable)
{
    // A refusal is logged, not raised, so the script carries on and the caller has to skip the
    // edit itself.
    if ((playable->GetLockFlags() & kPlayableLockInputs) == 0)
        return true;
    TORVO_ERROR("Cannot change inputs on playables where canChangeInputs is false.");
    return false;
}

// Only retypes the two fields. The result may still be null or stale, so callers validate it
// before reading the node's playable.
PlayableHandle ToHandle(const ScriptPlayable* handle)
{
    return {static_cast<PlayableHandleNode*>(handle->m_Handle), handle->m_Version};
}

void WriteHandle(ScriptPlayable* out, ::Playable* playable)
{
    // A null playable becomes {nullptr, 10}, not {nullptr, 0}. The non-zero version lets
    // CheckPlayable report it as null instead of as never created.
    const PlayableHandle handle = playable != nullptr ? playable->GetHandle() : AbsentPlayableHandle();
    out->m_Handle = handle.node;
    out->m_Version = handle.version;
}

bool IsValidInternal(ScriptPlayable* self)
{
    // Skips CheckPlayable on purpose of the call: a bad handle must give an answer here, not an
    // exception.
    return IsValid(ToHandle(self));
}
int32_t GetInputCountInternal(ScriptPlayable* self)
{
    return CheckPlayable(self)->GetInputCount();
}
int32_t GetOutputCountInternal(ScriptPlayable* self)
{
    return CheckPlayable(self)->GetOutputCount();
}
void GetInputInternal(ScriptPlayable* self, int32_t index, ScriptPlayable* out)
{
    // An empty port and an index out of range both give a null input, so script gets the absent
    // handle in either case.
    WriteHandle(out, CheckPlayable(self)->GetInput(index));
}
void GetOutputInternal(ScriptPlayable* self, int32_t index, ScriptPlayable* out)
{
    WriteHandle(out, CheckPlayable(self)->GetOutput(index));
}
float GetInputWeightInternal(ScriptPlayable* self, int32_t index)
{
    return GetInputWeight(CheckPlayable(self), index);
}
void SetInputWeightFromIndexInternal(ScriptPlayable* self, int32_t index, float weight)
{
    ::Playable* playable = CheckPlayable(self);
    if ((playable->GetLockFlags() & kPlayableLockWeights) != 0)
        TORVO_ERROR("Cannot change weights on playables where canSetWeights is false.");
    else
        SetInputWeight(playable, index, weight);
}
PlayState GetPlayStateInternal(ScriptPlayable* self)
{
    return static_cast<PlayState>(CheckPlayable(self)->GetPlayState());
}
void SetPlayStateInternal(ScriptPlayable* self, PlayState state)
{
    CheckPlayable(self)->SetPlayState(static_cast<int32_t>(state));
}
double GetTimeInternal(ScriptPlayable* self)
{
    // A playable whose class does not override GetTime answers 0.0, whatever time was set.
    return CheckPlayable(self)->GetTime();
}
void SetTimeInternal(ScriptPlayable* self, double time)
{
    CheckPlayable(self)->SetTime(time);
}
double GetDurationInternal(ScriptPlayable* self)
{
    return CheckPlayable(self)->GetDuration();
}
void SetDurationInternal(ScriptPlayable* self, double duration)
{
    CheckPlayable(self)->SetDuration(duration);
}
void InternalDestroy(ScriptPlayable* self)
{
    ::Playable* playable = CheckPlayable(self);
    // Destruction runs in two stages: the handle's version is bumped at once, which makes script
    // copies stale, while the queued subtree is destroyed later by DrainDeferredPlayableDestroys.
    if ((playable->GetLockFlags() & kPlayableLockDestroy) != 0)
        TORVO_ERROR("Cannot destroy playables where canDestroy is false.");
    else
        DestroyPlayableFromScript(playable);
}
bool ConnectInternal(ScriptPlayable* source, ScriptPlayable* target, int32_t sourcePort, int32_t targetPort)
{
    ::Playable* to = CheckPlayable(target);
    ::Playable* from = CheckPlayableArgument(source, true);
    // Both handles are checked first, so a bad one raises even when the inputs are locked. Only
    // the target's flag matters, because the connection changes the target's inputs. A null source
    // handle is allowed and reaches Connect as a null pointer.
    if (!InputsMayChange(to))
        return false;
    return Connect(from, to, sourcePort, targetPort);
}
void DisconnectInternal(ScriptPlayable* target, int32_t index)
{
    ::Playable* playable = CheckPlayable(target);
    // The result is dropped, so a bad index disconnects nothing and script is not told.
    if (InputsMayChange(playable))
        Disconnect(playable, index);
}
// The mixer script code makes: a generic playable of kind 3, which animation evaluation looks through to
// its first input, with no script callbacks of its own.
class GenericMixer : public ::Playable
{
public:
    // The callback index starts at 0, which HasNoScriptCallbacks does not count as native; -1 is
    // the value that does.
    GenericMixer() : ::Playable(3) { SetCallbackIndex(-1); }
};

void GenericMixerInternalCreate(TorvoEngine::Experimental::Director::GenericMixerPlayable* out)
{
    WriteHandle(&out->m_Playable, new GenericMixer());
}

// A null address or an unrelated class raises, but a stale version just returns null, so script
// can tell an outdated handle from a wrong cast.
rt::Object* CastToInternal(rt::Object* type, void* address, int32_t version)
{
    PlayableHandleNode* node = static_cast<PlayableHandleNode*>(address);
    if (node == nullptr)
        Scripting::RaiseNullException("%s", "(null)");
    // For example, a handle that kept version 11 while its node has moved on to 12 ends here,
    // before the node's playable is used.
    if (node->version != version)
        return nullptr;
    if (node->playable == nullptr)
        Scripting::RaiseNullException("%s", "(null)");
    ScriptingClassPtr klass = Scripting::ClassFromTypeObject(reinterpret_cast<ScriptingObjectPtr>(type));
    ScriptingObjectPtr object = node->playable->CreateScriptObject(klass);
    if (object == nullptr)
        Scripting::RaiseInvalidCastException("%s", "Invalid cast between unrelated Playable types");
    return reinterpret_cast<rt::Object*>(object);
}
} // namespace

::Playable* CheckPlayable(const ScriptPlayable* handle)
{
    const PlayableHandle h = ToHandle(handle);
    // The version is tested before the node because a default handle {nullptr, 0} fails both
    // tests, and this message is the one that fits it. {nullptr, 10} passes here and is reported
    // as null below.
    if (h.version == 0)
        Scripting::RaiseInvalidOperationException(
            "%s", "This playable is invalid. To create a valid playable, please use the Create method for your "
                  "playable type");
    if (h.node == nullptr)
        Scripting::RaiseNullException("%s", "This playable is null. Call IsValid() on playables to verify that they "
                                            "are valid before calling methods on them.");
    // Reads the node, so it has to follow the null test.
    if (!IsValid(h) || h.node->playable == nullptr)
        Scripting::RaiseInvalidOperationException("%s", "This playable is invalid. It may have been deleted.");
    return h.node->playable;
}

::Playable* CheckPlayableArgument(const ScriptPlayable* handle, bool allowNull)
{
    const PlayableHandle h = ToHandle(handle);
    // Raises even when null is allowed: {nullptr, 0} was never created, whereas {nullptr, 10} is a
    // deliberate null and can return nullptr below.
    if (h.version == 0)
        Scripting::RaiseArgumentException("%s", "The playable passed as an argument is invalid. To create a valid "
                                                "playable, please use the appropriate Create method");
    if (h.node != nullptr)
    {
        if (!IsValid(h) || h.node->playable == nullptr)
            Scripting::RaiseInvalidOperationException(
                "%s", "The playable passed as an argument is invalid. It may have been deleted.");
        return h.node->playable;
    }
    if (!allowNull)
        Scripting::RaiseArgumentNullException("The playable passed as an argument is null. Call IsValid() on "
                                              "playables to verify that they are valid before you use them.");
    return nullptr;
}

// The bodies have internal linkage, so a new one stays out of script's reach until it is given a
// line here with its own id.
void RegisterPlayableBindings()
{
    icall::Register<Id::Playable_INTERNAL_CALL_IsValidInternal>(&IsValidInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_GetInputCountInternal>(&GetInputCountInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_GetOutputCountInternal>(&GetOutputCountInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_GetInputInternal>(&GetInputInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_GetOutputInternal>(&GetOutputInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_GetInputWeightInternal>(&GetInputWeightInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_SetInputWeightFromIndexInternal>(&SetInputWeightFromIndexInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_GetPlayStateInternal>(&GetPlayStateInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_SetPlayStateInternal>(&SetPlayStateInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_GetTimeInternal>(&GetTimeInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_SetTimeInternal>(&SetTimeInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_GetDurationInternal>(&GetDurationInternal);
    icall::Register<Id::Playable_INTERNAL_CALL_SetDurationInternal>(&SetDurationInternal);
    icall::Register<Id::Playables_INTERNAL_CALL_InternalDestroy>(&InternalDestroy);
    icall::Register<Id::Playables_INTERNAL_CALL_ConnectInternal>(&ConnectInternal);
    icall::Register<Id::Playables_INTERNAL_CALL_DisconnectInternal>(&DisconnectInternal);
    icall::Register<Id::Playables_CastToInternal>(&CastToInternal);
    icall::Register<Id::GenericMixerPlayable_InternalCreate>(&GenericMixerInternalCreate);
}
