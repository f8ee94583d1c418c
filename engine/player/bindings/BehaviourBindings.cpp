// Native bodies of TorvoEngine.Behaviour and MonoBehaviour: the enabled state, invokes by name and
// coroutines. Every call has an object receiver.
#include <string>

#include "engine/objects/Behaviour.h"
#include "engine/objects/GameObject.h"
#include "engine/scripting/Coroutine.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/RepeatingInvoke.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/BindingSupport.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

bool GetEnabled(TE::Behaviour* self)
{
    return bindings::Receiver<Behaviour>(self)->GetEnabled();
}
void SetEnabled(TE::Behaviour* self, bool enabled)
{
    bindings::Receiver<Behaviour>(self)->SetEnabled(enabled);
}
// Reads whether the engine has added the behaviour to its manager, which is a separate state from
// the flag that GetEnabled returns.
bool GetIsActiveAndEnabled(TE::Behaviour* self)
{
    return bindings::Receiver<Behaviour>(self)->IsAddedToManager();
}

// Enough for bodies that need nothing beyond the live component. Starting a coroutine, or stopping
// one by enumerator or handle, goes through CoroutineHost instead, which adds its own checks and
// message.
MonoBehaviour* Self(TE::MonoBehaviour* self)
{
    return bindings::Receiver<MonoBehaviour>(self);
}

// A single invoke is a repeating one with a rate of 0: a time of 2 becomes InvokeRepeating(host,
// name, 2, 0). A script that calls InvokeRepeating with a rate of 0 therefore makes the very same
// engine call. The name is passed on as the script string itself, without conversion to engine
// text.
void Invoke(TE::MonoBehaviour* self, rt::String* name, float time)
{
    InvokeRepeating(*Self(self), reinterpret_cast<ScriptingStringPtr>(name), time, 0.0f);
}
void InvokeRepeatingBody(TE::MonoBehaviour* self, rt::String* name, float time, float repeatRate)
{
    InvokeRepeating(*Self(self), reinterpret_cast<ScriptingStringPtr>(name), time, repeatRate);
}
void CancelInvoke(TE::MonoBehaviour* self, rt::String* name)
{
    CancelInvokeByName(*Self(self), reinterpret_cast<ScriptingStringPtr>(name));
}
void CancelInvokeAll(TE::MonoBehaviour* self)
{
    CancelAllInvokes(*Self(self));
}
bool IsInvoking(TE::MonoBehaviour* self, rt::String* name)
{
    return IsInvokingByName(*Self(self), reinterpret_cast<ScriptingStringPtr>(name));
}
bool IsInvokingAll(TE::MonoBehaviour* self)
{
    return IsInvokingAny(*Self(self));
}

// The receiver of a coroutine call: live, with an instance ID, of the script component class.
MonoBehaviour& CoroutineHost(TE::MonoBehaviour* self, const char* failure)
{
    // Resolved as a plain Object first, so that the class can be tested before anything treats it
    // as a MonoBehaviour.
    Object* native = bindings::Receiver<Object>(self);
    if (native->GetInstanceID() == 0 || !native->IsDerivedFromClass(MonoBehaviour::kClassID))
        Scripting::RaiseArgumentException("%s", failure);
    // This cast has no run-time check of its own; it relies on the class test above.
    return *static_cast<MonoBehaviour*>(native);
}
constexpr const char* kStartFailure = "Coroutines can only be started from a MonoBehaviour";
constexpr const char* kStopFailure = "Coroutines can only be stopped on a MonoBehaviour";

TE::Coroutine* StartCoroutineAuto(TE::MonoBehaviour* self, rt::IEnumerator* routine)
{
    // Checked before the host, so a null routine raises the null error even when the receiver
    // would fail too.
    Scripting::NullCheck(routine);
    MonoBehaviour& host = CoroutineHost(self, kStartFailure);
    return reinterpret_cast<TE::Coroutine*>(
        host.StartCoroutineFromEnumerator(bindings::AsScripting(routine)));
}
// Only the name must be non-null. The value is optional here and goes to the host as it came, null
// included.
TE::Coroutine* StartCoroutineByNameBody(TE::MonoBehaviour* self, rt::String* name, rt::Object* value)
{
    Scripting::NullCheck(name);
    MonoBehaviour& host = CoroutineHost(self, kStartFailure);
    ScriptingObjectPtr result;
    {
        // The host gets a pointer into this text, so the text must outlive the call; the result is
        // declared outside the block to be returned after the text is gone.
        const std::string text = bindings::ToEngine(name);
        result = host.StartCoroutineManaged(text.c_str(), bindings::AsScripting(value));
    }
    return reinterpret_cast<TE::Coroutine*>(result);
}
// The receiver comes from Self, so kStopFailure is not raised on this path, unlike in the two
// other bodies that stop a single coroutine.
void StopCoroutineByNameBody(TE::MonoBehaviour* self, rt::String* name)
{
    MonoBehaviour* host = Self(self);
    const std::string text = bindings::ToEngine(name);
    host->StopCoroutine(text.c_str());
}
void StopCoroutineViaEnumerator(TE::MonoBehaviour* self, rt::IEnumerator* routine)
{
    Scripting::NullCheck(routine);
    CoroutineHost(self, kStopFailure).StopCoroutineFromEnumerator(bindings::AsScripting(routine));
}
void StopCoroutineAuto(TE::MonoBehaviour* self, TE::Coroutine* routine)
{
    Scripting::NullCheck(routine);
    // ReleaseCoroutine clears this pointer, so a handle that was already released raises here
    // instead of passing a null record to StopCoroutine.
    Scripting::NullCheck(routine->m_NativePtr);
    CoroutineHost(self, kStopFailure).StopCoroutine(static_cast<::Coroutine*>(routine->m_NativePtr));
}
void StopAllCoroutinesBody(TE::MonoBehaviour* self)
{
    Self(self)->StopAllCoroutines();
}
bool GetUseGUILayout(TE::MonoBehaviour* self)
{
    return Self(self)->GetUseGUILayout();
}
void SetUseGUILayout(TE::MonoBehaviour* self, bool use)
{
    Self(self)->SetUseGUILayout(use);
}
// The coroutine handle's finaliser: releases the engine record; a handle of 0 does nothing.
void ReleaseCoroutine(TE::Coroutine* self)
{
    // A null handle or record is a normal case here, not an error as in StopCoroutineAuto.
    if (self == nullptr || self->m_NativePtr == nullptr)
        return;
    ::Coroutine* record = static_cast<::Coroutine*>(self->m_NativePtr);
    // Cleared before the record is given up, so the handle does not keep a pointer to it and a
    // second call returns at the test above.
    self->m_NativePtr = nullptr;
    ::Coroutine::ReleaseFromScript(record);
}
} // namespace

void RegisterBehaviourBindings()
{
    icall::Register<Id::Behaviour_get_enabled>(&GetEnabled);
    icall::Register<Id::Behaviour_set_enabled>(&SetEnabled);
    icall::Register<Id::Behaviour_get_isActiveAndEnabled>(&GetIsActiveAndEnabled);
    icall::Register<Id::MonoBehaviour_Invoke>(&Invoke);
    icall::Register<Id::MonoBehaviour_InvokeRepeating>(&InvokeRepeatingBody);
    icall::Register<Id::MonoBehaviour_CancelInvoke>(&CancelInvoke);
    icall::Register<Id::MonoBehaviour_Internal_CancelInvokeAll>(&CancelInvokeAll);
    icall::Register<Id::MonoBehaviour_IsInvoking>(&IsInvoking);
    icall::Register<Id::MonoBehaviour_Internal_IsInvokingAll>(&IsInvokingAll);
    // Among the calls that start or stop one coroutine, the Auto entries take an enumerator or a
    // coroutine handle, and the entries without that suffix take a method name. Each body's
    // parameters have to follow its entry.
    icall::Register<Id::MonoBehaviour_StartCoroutine_Auto>(&StartCoroutineAuto);
    icall::Register<Id::MonoBehaviour_StartCoroutine>(&StartCoroutineByNameBody);
    icall::Register<Id::MonoBehaviour_StopCoroutine>(&StopCoroutineByNameBody);
    icall::Register<Id::MonoBehaviour_StopCoroutineViaEnumerator_Auto>(&StopCoroutineViaEnumerator);
    icall::Register<Id::MonoBehaviour_StopCoroutine_Auto>(&StopCoroutineAuto);
    icall::Register<Id::MonoBehaviour_StopAllCoroutines>(&StopAllCoroutinesBody);
    icall::Register<Id::MonoBehaviour_get_useGUILayout>(&GetUseGUILayout);
    icall::Register<Id::MonoBehaviour_set_useGUILayout>(&SetUseGUILayout);
    icall::Register<Id::Coroutine_ReleaseCoroutine>(&ReleaseCoroutine);
}
