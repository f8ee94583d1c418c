/*
 * Finds the clip events that a step of playback passes and calls the script methods they name.
 * FireEventsInSpan takes the length and loop flag from the muscle clip and lets SelectEventsInSpan
 * pick the events; each one goes to FireAnimationEvent, which walks the components of the game
 * object and calls every live script that has the method. The method's parameter type decides
 * which field of the event is passed. The sending state and the animator records sit in the event
 * only around each call, where MakeScriptAnimationEvent can copy them for a method that takes the
 * whole event.
 */
#include "engine/animation/clips/AnimationEventDispatch.h"

#include "engine/animation/clips/AnimationClip.h"
#include "engine/animation/clips/AnimationState.h"
#include "engine/animation/clips/ClipMuscleConstant.h"

#include "engine/core/utilities/Logging.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ImmediateDestroyForbidden.h"
#include "engine/objects/Object.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "platform/runtime/ClassBuilder.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{
constexpr int32_t kMonoBehaviourClassID = 114;
constexpr uint32_t kEventCallErrorLogMode = 1;

void ReportCallError(const char* method, const std::string& className, int32_t instanceID)
{
    // The first snprintf only measures: for a text of 40 characters it returns 40, the string gets
    // 40 characters, and the second call may write 41 bytes, the last being the terminator the
    // string already holds. A negative result leaves an empty message.
    const int size = std::snprintf(nullptr, 0, kAnimationEventCallError, method, className.c_str());
    std::string message(static_cast<size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(message.data(), message.size() + 1, kAnimationEventCallError, method, className.c_str());
    ReportLogEntry(message, __LINE__, kEventCallErrorLogMode, instanceID);
}

bool IsClass(ScriptingClassPtr klass, const char* nameSpace, const char* name)
{
    ScriptingClassPtr other = Scripting::ClassFromName(nameSpace, name);
    // Without the null test, a null class would match a name that was not found, since both would
    // be null.
    return klass != nullptr && klass == other;
}

// The managed class that scripts see for an engine object.
ScriptingClassPtr ManagedClassOf(Object& object)
{
    // A script component is described by its own script class, so a method parameter of that
    // script type can accept it; the class ID alone would not tell two scripts apart.
    if (object.GetClassID() == kMonoBehaviourClassID)
        return static_cast<MonoBehaviour&>(object).GetScriptClass();
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->GetScriptingClassForClassID(object.GetClassID()) : nullptr;
}

ScriptingObjectPtr NewScriptAnimationEvent(const AnimationEvent& event);

// kNone calls the method without arguments, kValue passes the slot (which may hold null for an
// object reference), and kFailure reports the error and makes no call.
enum class Argument
{
    kNone,
    kValue,
    kFailure,
};

// Chooses the argument of the method by its parameters; `slot` receives what the call passes.
Argument ChooseArgument(ScriptingMethodPtr method, const AnimationEvent& event, float& floatValue,
                        int32_t& intValue, void*& slot)
{
    const int count = Scripting::MethodGetParameterCount(method);
    if (count == 0)
        return Argument::kNone;
    if (count > 1)
        return Argument::kFailure;
    ScriptingClassPtr parameter = Scripting::ClassFromType(Scripting::MethodGetParameterType(method, 0));
    if (parameter == nullptr)
        return Argument::kFailure;
    if (IsClass(parameter, "System", "Single"))
    {
        // For a number the slot holds the address of the caller's variable, so that variable must
        // outlive the invocation; for strings and objects the slot is the managed object itself.
        floatValue = event.floatParameter;
        slot = &floatValue;
        return Argument::kValue;
    }
    if (IsClass(parameter, "System", "Int32"))
    {
        intValue = event.intParameter;
        slot = &intValue;
        return Argument::kValue;
    }
    if (IsClass(parameter, "System", "String"))
    {
        slot = Scripting::StringNew(event.stringParameter.c_str());
        return Argument::kValue;
    }
    if (IsClass(parameter, "TorvoEngine", "AnimationEvent"))
    {
        slot = NewScriptAnimationEvent(event);
        return Argument::kValue;
    }
    ScriptingClassPtr engineObject = Scripting::ClassFromName("TorvoEngine", "Object");
    if (engineObject != nullptr && (parameter == engineObject || Scripting::ClassIsSubclassOf(parameter, engineObject)))
    {
        Object* target = event.objectReferenceParameter;
        if (target == nullptr)
        {
            slot = nullptr;
            return Argument::kValue;
        }
        // The referenced object must be of the parameter's class or derive from it. If a method
        // wants one component type and the event refers to another, no branch below accepts it and
        // the result is kFailure; a null reference was already passed as null.
        ScriptingClassPtr actual = ManagedClassOf(*target);
        if (actual != nullptr && (actual == parameter || Scripting::ClassIsSubclassOf(actual, parameter)))
        {
            slot = Scripting::GetOrCreateScriptingObject(target);
            return Argument::kValue;
        }
    }
    if (Scripting::ClassIsEnum(parameter))
    {
        intValue = event.intParameter;
        slot = &intValue;
        return Argument::kValue;
    }
    return Argument::kFailure;
}

void CallOn(MonoBehaviour& behaviour, ScriptingObjectPtr instance, ScriptingMethodPair method, AnimationEvent& event)
{
    float floatValue = 0.0f;
    int32_t intValue = 0;
    void* slot = nullptr;
    const Argument argument = ChooseArgument(method.method, event, floatValue, intValue, slot);
    if (argument == Argument::kFailure)
    {
        ReportCallError(event.functionName.c_str(), behaviour.GetScriptClassName(), behaviour.GetInstanceID());
        return;
    }
    void* arguments[1] = {slot};
    ScriptingObjectPtr exception = nullptr;
    ScriptingObjectPtr result = nullptr;
    {
        ImmediateDestroyForbidden forbidden;
        result = Scripting::RuntimeInvokeWithArguments(method.method, instance, arguments,
                                                       argument == Argument::kNone ? 0 : 1, &exception, false);
    }
    if (exception != nullptr)
    {
        // An exception ends this call alone: FireAnimationEvent still goes on to the next
        // component.
        Scripting::LogException(exception, behaviour.GetInstanceID());
        return;
    }
    // The declared return type is compared, not the type of the result, so a method declared to
    // return object starts no coroutine even if it returns an enumerator.
    ScriptingClassPtr enumerator = Scripting::ClassFromName("System.Collections", "IEnumerator");
    if (result != nullptr && enumerator != nullptr &&
        Scripting::ClassFromType(Scripting::MethodGetReturnType(method.method)) == enumerator)
        behaviour.StartCoroutineFromEnumerator(result);
}
} // namespace

void MakeScriptAnimationEvent(const AnimationEvent& event, TorvoEngine::AnimationEvent& out)
{
    out.m_Time = event.time;
    out.m_FunctionName = rt::StringNew(event.functionName.c_str());
    out.m_StringParameter = rt::StringNew(event.stringParameter.c_str());
    Object* target = event.objectReferenceParameter;
    out.m_ObjectReferenceParameter =
        target != nullptr ? reinterpret_cast<TorvoEngine::Object*>(Scripting::GetOrCreateScriptingObject(target)) : nullptr;
    out.m_FloatParameter = event.floatParameter;
    out.m_IntParameter = event.intParameter;
    out.m_MessageOptions = event.messageOptions;
    // A legacy state takes precedence over the animator's clip record; with neither present the
    // value is 0.
    out.m_FiredBy = event.stateSender != nullptr      ? TorvoEngine::AnimationEvent::kFiredByLegacy
                    : event.animatorClipInfo != nullptr ? TorvoEngine::AnimationEvent::kFiredByAnimator
                                                        : 0;
    out.m_LegacyState = event.stateSender != nullptr
                            ? reinterpret_cast<TorvoEngine::AnimationState*>(event.stateSender->GetScriptWrapper())
                            : nullptr;
    // The animator's state and clip records of the firing clip; zero for legacy events.
    out.m_AnimatorStateInfo =
        event.animatorStateInfo != nullptr ? *event.animatorStateInfo : TorvoEngine::AnimatorStateInfo{};
    out.m_AnimatorClipInfo =
        event.animatorClipInfo != nullptr ? *event.animatorClipInfo : TorvoEngine::AnimatorClipInfo{};
}

bool FireAnimationEvent(AnimationEvent& event, Torvo::Component* component, AnimationState* sendingState,
                        const TorvoEngine::AnimatorStateInfo* stateInfo,
                        const TorvoEngine::AnimatorClipInfo* clipInfo)
{
    GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return false;
    // The count is read again after every component: components a handler adds are visited too.
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        if (gameObject->GetComponentClassIDAtIndex(i) != kMonoBehaviourClassID)
            continue;
        auto& behaviour = static_cast<MonoBehaviour&>(gameObject->GetComponentAtIndex(i));
        ScriptingObjectPtr instance = behaviour.GetInstance();
        ScriptingClassPtr klass = behaviour.GetScriptClass();
        if (instance == nullptr || klass == nullptr)
            continue;
        const ScriptingMethodPair method = Scripting::FindMethodByName(klass, event.functionName.c_str(), 0);
        if (method.method == nullptr)
            continue;
        // These pointers belong to the caller, so they are set just before each call and cleared
        // right after it; the event keeps none of them once the walk is over.
        event.stateSender = sendingState;
        event.animatorStateInfo = stateInfo;
        event.animatorClipInfo = clipInfo;
        CallOn(behaviour, instance, method, event);
        event.stateSender = nullptr;
        event.animatorStateInfo = nullptr;
        event.animatorClipInfo = nullptr;
    }
    // True means the object was active and its components were visited, even if none had the
    // method or a call failed.
    return true;
}

namespace
{
ScriptingObjectPtr NewScriptAnimationEvent(const AnimationEvent& event)
{
    auto* value = rt::NewObject<TorvoEngine::AnimationEvent>();
    MakeScriptAnimationEvent(event, *value);
    return reinterpret_cast<ScriptingObjectPtr>(value);
}
} // namespace

void SelectEventsInSpan(const std::vector<AnimationEvent>& events, float length, bool loops, bool reverse,
                        float from, float to, const std::function<void(const AnimationEvent&)>& fire)
{
    if (from == to)
        return;
    int32_t cycles = 1;
    // A looping clip is laid out again for each cycle up to the end of the span. With length 2 and
    // a span from 3 to 5, floor(5 / 2) + 1 gives 3 cycles, offset by 0, 2 and 4; an event at 0.5
    // is tried at 0.5, 2.5 and 4.5, and fires once, at 4.5.
    if (to > length && loops && length > 0.0f)
    {
        const float quotient = std::floor(to / length);
        // The cap is tested in floating point before the cast, so a huge quotient cannot overflow
        // the integer. A quotient that is not finite leaves one cycle.
        if (std::isfinite(quotient))
            cycles = quotient + 1.0f >= kMaxEventSpanCycles ? kMaxEventSpanCycles : static_cast<int32_t>(quotient) + 1;
        if (cycles < 1)
            return;
    }
    const int32_t count = static_cast<int32_t>(events.size());
    if (from < to)
    {
        if (reverse)
            return;
        for (int32_t k = 0; k < cycles; ++k)
        {
            for (int32_t i = 0; i < count; ++i)
            {
                const float shifted = events[i].time + static_cast<float>(k) * length;
                // Relies on the events being in time order: once one lies past the end, the rest
                // of this cycle does too. An event exactly at the end fires here and not in a
                // following span that starts there, because the start is excluded.
                if (shifted > to)
                    break;
                if (from < shifted)
                    fire(events[i]);
            }
        }
        return;
    }
    for (int32_t k = 0; k < cycles; ++k)
    {
        for (int32_t i = count - 1; i >= 0; --i)
        {
            const float shifted = events[i].time + static_cast<float>(k) * length;
            if (shifted <= to)
                break;
            if (shifted < from)
                fire(events[i]);
        }
    }
}

void FireEventsInSpan(AnimationClip& clip, Torvo::Component* component,
                      const TorvoEngine::AnimatorStateInfo* stateInfo,
                      const TorvoEngine::AnimatorClipInfo* clipInfo, bool reverse, float from, float to)
{
    const ClipMuscleConstant* muscleClip = clip.GetMuscleClip();
    // Without a muscle clip the length is 0 and nothing loops, so the events are tried once at
    // their stored times.
    const float length = muscleClip != nullptr ? muscleClip->m_StopTime - muscleClip->m_StartTime : 0.0f;
    const bool loops = muscleClip != nullptr && muscleClip->m_LoopTime;
    // A copy: a handler may add events to the clip and so reallocate its list.
    const std::vector<AnimationEvent> events = clip.GetEvents();
    SelectEventsInSpan(events, length, loops, reverse, from, to, [&](const AnimationEvent& event) {
        // FireAnimationEvent writes the dispatch fields into its event, so it gets a copy of its
        // own. The null state marks the event as not sent by a legacy state.
        AnimationEvent fired = event;
        FireAnimationEvent(fired, component, nullptr, stateInfo, clipInfo);
    });
}
