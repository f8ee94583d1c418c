#include "engine/scripting/Coroutine.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/objects/Object.h"
#include "engine/scripting/DelayedCallScheduler.h"
#include "engine/scripting/ScriptCalls.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/YieldedOperation.h"
#include "platform/runtime/Corlib.h"

using namespace scripting_detail;

namespace
{
DelayedCallScheduler* s_Scheduler = nullptr;
std::atomic<int32_t> s_LiveCoroutines{0};

// Records that ended while a script-side Coroutine object still refers to them: its finaliser frees
// them, or FreeScriptHeldCoroutines at the stop.
std::unordered_set<Coroutine*>& ScriptHeldRecords()
{
    static std::unordered_set<Coroutine*> s_records;
    return s_records;
}

// The script-side Coroutine object is finalised on the collector's finaliser thread while the main
// thread runs and ends coroutines: the hand-over between the two (the set above, a record's
// referenced-by-script flag and its script object) happens under this lock.
std::mutex& ScriptHeldLock()
{
    static std::mutex s_lock;
    return s_lock;
}

void* ScriptHandleSlot(ScriptingObjectPtr handle)
{
    return reinterpret_cast<char*>(handle) + Scripting::kObjectHeaderSize;
}

// Continuation modes: the default (next frame, after the script updates), fixed step, end of frame.
constexpr int32_t kDefaultMode = kDelayedCallScriptUpdate | kDelayedCallNotThisFrame; // 10
constexpr int32_t kFixedMode = kDelayedCallFixedStep;                                 // 1
constexpr int32_t kEndOfFrameMode = kDelayedCallEndOfFrame;                           // 32

// The script-side classes that a yielded value is tested against (null when absent).
struct CoroutineScriptClasses
{
    bool resolved = false;
    rt::Class* waitForSeconds = nullptr;
    rt::Class* waitForFixedUpdate = nullptr;
    rt::Class* waitForEndOfFrame = nullptr;
    rt::Class* coroutine = nullptr;
    rt::Class* enumerator = nullptr;
    rt::Class* asyncOperation = nullptr;
    rt::Class* www = nullptr;
};
CoroutineScriptClasses s_Classes;

const CoroutineScriptClasses& Classes()
{
    if (!s_Classes.resolved)
    {
        s_Classes.waitForSeconds = rt::ClassFromName("TorvoEngine", "WaitForSeconds");
        s_Classes.waitForFixedUpdate = rt::ClassFromName("TorvoEngine", "WaitForFixedUpdate");
        s_Classes.waitForEndOfFrame = rt::ClassFromName("TorvoEngine", "WaitForEndOfFrame");
        s_Classes.coroutine = rt::ClassFromName("TorvoEngine", "Coroutine");
        s_Classes.enumerator = rt::ClassFromName("System.Collections", "IEnumerator");
        s_Classes.asyncOperation = rt::ClassFromName("TorvoEngine", "AsyncOperation");
        s_Classes.www = rt::ClassFromName("TorvoEngine", "WWW");
        s_Classes.resolved = true;
    }
    return s_Classes;
}

bool IsA(rt::Class* klass, rt::Class* wanted)
{
    return wanted != nullptr && rt::ClassIsSubclassOf(klass, wanted, true);
}

int32_t InstanceIDOf(const Coroutine* coroutine)
{
    return coroutine->m_Behaviour != nullptr ? coroutine->m_Behaviour->GetHostInstanceID() : 0;
}

// Calls a getter-like method on the iterator; a thrown exception is logged against the behaviour.
rt::Object* InvokeOnIterator(Coroutine* coroutine, ScriptingMethodPtr method, bool& threw)
{
    rt::Object* exception = nullptr;
    rt::Object* result =
        rt::RuntimeInvoke(M(method), O(coroutine->m_CoroutineEnumerator), nullptr, &exception);
    threw = exception != nullptr;
    if (threw)
        Scripting::LogException(O(exception), InstanceIDOf(coroutine));
    return result;
}

bool NameMatches(Coroutine* coroutine, const char* name)
{
    const char* own = coroutine->GetMethodName();
    return own != nullptr && std::strcmp(own, name) == 0;
}

bool PredicateMethodName(void* userData, void* predicateData)
{
    return NameMatches(static_cast<Coroutine*>(userData), static_cast<const char*>(predicateData));
}

bool PredicateIterator(void* userData, void* predicateData)
{
    return static_cast<Coroutine*>(userData)->m_CoroutineEnumerator == predicateData;
}

bool PredicateRecord(void* userData, void* predicateData)
{
    return userData == predicateData;
}

// A coroutine waiting on a download: one delayed call per pass checks whether the download is done. The
// call holds a reference on the coroutine and one on the download; its clean-up releases both.
struct DownloadWait
{
    Coroutine* coroutine;
    void* download;
};

void ReleaseDownloadWait(void* userData)
{
    DownloadWait* wait = static_cast<DownloadWait*>(userData);
    if (const YieldedDownloadFunctions* downloads = GetYieldedDownloadFunctions())
        downloads->release(wait->download);
    Coroutine* coroutine = wait->coroutine;
    delete wait;
    Coroutine::Release(coroutine);
}

int DownloadWaitCallback(Object* object, void* userData)
{
    DownloadWait* wait = static_cast<DownloadWait*>(userData);
    Coroutine* coroutine = wait->coroutine;
    const YieldedDownloadFunctions* downloads = GetYieldedDownloadFunctions();
    if (coroutine->m_Behaviour != nullptr && downloads != nullptr && s_Scheduler != nullptr &&
        !downloads->isDone(wait->download))
    {
        // Not done yet: the same wait is registered again for the next pass; this call runs no clean-up.
        s_Scheduler->CallDelayed(&DownloadWaitCallback, coroutine->m_Behaviour->GetHostInstanceID(), wait,
                                 &ReleaseDownloadWait, kDefaultMode, 0.0f, 0.0f);
        return 0;
    }
    // Done (or the coroutine was stopped): continue it, then the clean-up releases the wait.
    Coroutine::Continue(object, coroutine);
    return 1;
}

// Matches the download waits whose coroutine passes the wrapped predicate.
struct DownloadPredicate
{
    DelayedCallPredicate predicate;
    void* data;
};

bool PredicateDownloadWait(void* userData, void* predicateData)
{
    const DownloadPredicate* wrapped = static_cast<const DownloadPredicate*>(predicateData);
    Coroutine* coroutine = static_cast<DownloadWait*>(userData)->coroutine;
    return wrapped->predicate == nullptr || wrapped->predicate(coroutine, wrapped->data);
}

// Cancels the behaviour's continuations and download waits whose coroutine passes the predicate (all
// of them without one); each cancelled call's clean-up releases its references.
void CancelContinuations(ScriptBehaviourHost& behaviour, DelayedCallPredicate predicate, void* data)
{
    if (s_Scheduler == nullptr)
        return;
    const int32_t instanceID = behaviour.GetHostInstanceID();
    s_Scheduler->CancelCallDelayed(instanceID, &Coroutine::ContinueCallback, predicate, data);
    DownloadPredicate wrapped = {predicate, data};
    s_Scheduler->CancelCallDelayed(instanceID, &DownloadWaitCallback, &PredicateDownloadWait, &wrapped);
    // The hooks of downloads that continue coroutines themselves: their user data is the coroutine.
    const YieldedDownloadFunctions* downloads = GetYieldedDownloadFunctions();
    if (downloads != nullptr && downloads->cancelWhenDone != nullptr)
        downloads->cancelWhenDone(instanceID, predicate, data);
}

Coroutine* FirstListed(ScriptBehaviourHost& behaviour)
{
    CoroutineListNode& head = behaviour.m_ActiveCoroutines;
    return head.m_Next != &head ? static_cast<Coroutine*>(head.m_Next) : nullptr;
}
} // namespace

ScriptBehaviourHost::~ScriptBehaviourHost()
{
    while (m_ActiveCoroutines.IsInList())
        Coroutine::Stop(static_cast<Coroutine*>(m_ActiveCoroutines.m_Next));
}

void SetDelayedCallScheduler(DelayedCallScheduler* scheduler)
{
    s_Scheduler = scheduler;
}

DelayedCallScheduler* GetDelayedCallScheduler()
{
    return s_Scheduler;
}

void ResetCoroutineScriptClasses()
{
    s_Classes = CoroutineScriptClasses();
}

int32_t GetLiveCoroutineCount()
{
    return s_LiveCoroutines;
}

void FreeScriptHeldCoroutines()
{
    std::lock_guard<std::mutex> lock(ScriptHeldLock());
    std::unordered_set<Coroutine*> records;
    records.swap(ScriptHeldRecords());
    for (Coroutine* coroutine : records)
    {
        if (coroutine->m_ScriptHandle != nullptr)
            *static_cast<Coroutine**>(ScriptHandleSlot(coroutine->m_ScriptHandle)) = nullptr;
        delete coroutine;
        --s_LiveCoroutines;
    }
}

const char* Coroutine::GetMethodName() const
{
    return m_CoroutineMethod.method != nullptr ? Scripting::MethodGetName(m_CoroutineMethod.method) : nullptr;
}

bool Coroutine::Step(Coroutine* coroutine)
{
    AddRef(coroutine);
    bool threw = false;
    bool moved = false;
    rt::Object* result = InvokeOnIterator(coroutine, coroutine->m_MoveNext, threw);
    if (!threw && result != nullptr)
        moved = *static_cast<bool*>(rt::Unbox(result));

    const int32_t count = coroutine->m_RefCount;
    Release(coroutine);
    if (count == 1)
        return false; // only the step held it: stopped meanwhile, and now freed
    if (threw)
        return true;

    if (!moved)
    {
        if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
        {
            waiter->m_WaitForCoroutine = nullptr;
            coroutine->m_ContinueWhenFinished = nullptr;
            if (waiter->m_Behaviour != nullptr)
            {
                coroutine->m_DoneRunning = true;
                Step(waiter);
            }
            Release(waiter);
        }
        return true;
    }
    if (coroutine->m_Behaviour != nullptr)
        ProcessCurrent(coroutine);
    return true;
}

void Coroutine::ProcessCurrent(Coroutine* coroutine)
{
    bool threw = false;
    rt::Object* value = InvokeOnIterator(coroutine, coroutine->m_Current, threw);
    if (threw)
        return;
    if (value == nullptr)
    {
        AddRef(coroutine);
        Schedule(coroutine, kDefaultMode, 0.0f);
        return;
    }
    HandleYield(coroutine, O(value));
}

void Coroutine::HandleYield(Coroutine* coroutine, ScriptingObjectPtr value)
{
    const CoroutineScriptClasses& classes = Classes();
    rt::Class* klass = rt::ObjectGetClass(O(value));

    if (IsA(klass, classes.waitForSeconds))
    {
        AddRef(coroutine);
        const float seconds = *reinterpret_cast<const float*>(reinterpret_cast<const char*>(value) +
                                                              Scripting::kObjectHeaderSize);
        Schedule(coroutine, kDefaultMode, seconds);
        return;
    }
    if (IsA(klass, classes.waitForFixedUpdate))
    {
        AddRef(coroutine);
        Schedule(coroutine, kFixedMode, 0.0f);
        return;
    }
    if (IsA(klass, classes.waitForEndOfFrame))
    {
        AddRef(coroutine);
        Schedule(coroutine, kEndOfFrameMode, -1.0f);
        return;
    }
    if (IsA(klass, classes.enumerator))
    {
        AddRef(coroutine);
        Coroutine* nested = coroutine->m_Behaviour != nullptr
                                ? CreateCoroutine(*coroutine->m_Behaviour, value, ScriptingMethodPair{})
                                : nullptr;
        if (nested != nullptr)
        {
            nested->m_ContinueWhenFinished = coroutine;
            coroutine->m_WaitForCoroutine = nested;
            return;
        }
        Schedule(coroutine, kDefaultMode, 0.0f);
        return;
    }
    if (IsA(klass, classes.coroutine))
    {
        Coroutine* other =
            *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(value) + Scripting::kObjectHeaderSize);
        if (other == nullptr || other == coroutine)
        {
            // A script-side Coroutine that refers to no record (or to itself) waits one frame.
            AddRef(coroutine);
            Schedule(coroutine, kDefaultMode, 0.0f);
            return;
        }
        if (other->m_DoneRunning)
        {
            Continue(coroutine->m_Behaviour != nullptr ? coroutine->m_Behaviour->GetHostObject() : nullptr,
                     coroutine);
            return;
        }
        if (other->m_ContinueWhenFinished != nullptr)
        {
            ReportLogEntry(
                "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can "
                "wait for another coroutine!",
                __LINE__, kLogModeLog, InstanceIDOf(coroutine));
            return;
        }
        AddRef(coroutine);
        other->m_ContinueWhenFinished = coroutine;
        coroutine->m_WaitForCoroutine = other;
        return;
    }
    if (IsA(klass, classes.www))
    {
        // The script-side object keeps the native download's address first; without one nothing resumes
        // this coroutine.
        void* download =
            *reinterpret_cast<void**>(reinterpret_cast<char*>(value) + Scripting::kObjectHeaderSize);
        if (download == nullptr)
            return;
        AddRef(coroutine);
        const YieldedDownloadFunctions* downloads = GetYieldedDownloadFunctions();
        if (downloads == nullptr || coroutine->m_Behaviour == nullptr || s_Scheduler == nullptr)
        {
            Schedule(coroutine, kDefaultMode, 0.0f);
            return;
        }
        if (downloads->callWhenDone != nullptr)
        {
            // The download's hook continues the coroutine once it is done; its removal releases the
            // coroutine's reference taken above.
            downloads->callWhenDone(
                download,
                [](Object* object, void* userData)
                { Coroutine::Continue(object, static_cast<Coroutine*>(userData)); },
                coroutine->m_Behaviour->GetHostInstanceID(), coroutine,
                [](void* userData) { Coroutine::Release(static_cast<Coroutine*>(userData)); });
            return;
        }
        downloads->addRef(download);
        DownloadWait* wait = new DownloadWait{coroutine, download};
        s_Scheduler->CallDelayed(&DownloadWaitCallback, coroutine->m_Behaviour->GetHostInstanceID(), wait,
                                 &ReleaseDownloadWait, kDefaultMode, 0.0f, 0.0f);
        return;
    }
    if (IsA(klass, classes.asyncOperation))
    {
        AddRef(coroutine);
        // The script-side object keeps the native operation's address first.
        void* operation =
            *reinterpret_cast<void**>(reinterpret_cast<char*>(value) + Scripting::kObjectHeaderSize);
        const YieldedOperationFunctions* ops = GetYieldedOperationFunctions();
        if (ops == nullptr || operation == nullptr || ops->isDone(operation) ||
            coroutine->m_Behaviour == nullptr)
        {
            Schedule(coroutine, kDefaultMode, 0.0f);
            return;
        }
        if (ops->hasCoroutineCallback(operation))
        {
            ReportLogEntry("This asynchronous operation is already being yielded from another coroutine. An "
                           "asynchronous operation can only be yielded once.",
                           __LINE__, kLogModeError, InstanceIDOf(coroutine));
            Schedule(coroutine, kDefaultMode, 0.0f);
            return;
        }
        ops->setCoroutineCallback(operation, &AsyncOperationCallback, coroutine->m_Behaviour->GetHostObject(),
                                  coroutine, &ReleaseCallback);
        if (void* previous = coroutine->m_AsyncOperation)
        {
            ops->cleanupCoroutine(previous);
            ops->release(previous);
        }
        coroutine->m_AsyncOperation = operation;
        ops->addRef(operation);
        return;
    }
    AddRef(coroutine);
    Schedule(coroutine, kDefaultMode, 0.0f);
}

void Coroutine::AsyncOperationCallback(Object* object, void* userData)
{
    // The record keeps its reference on the operation until it yields another one or ends: the
    // operation is running this callback.
    Continue(object, static_cast<Coroutine*>(userData));
}

void Coroutine::Schedule(Coroutine* coroutine, int32_t mode, float delay)
{
    // The reference for the continuation is already taken; without a behaviour or a scheduler it goes
    // at once.
    if (coroutine->m_Behaviour == nullptr || s_Scheduler == nullptr)
    {
        if (s_Scheduler == nullptr)
            ReportLogEntry("Coroutine continue failure", __LINE__, kLogModeError, InstanceIDOf(coroutine));
        Release(coroutine);
        return;
    }
    s_Scheduler->CallDelayed(&ContinueCallback, coroutine->m_Behaviour->GetHostInstanceID(), coroutine,
                             &ReleaseCallback, mode, delay, 0.0f);
}

bool Coroutine::Continue(Object* object, Coroutine* coroutine)
{
    if (coroutine->m_Behaviour != nullptr && object == coroutine->m_Behaviour->GetHostObject())
    {
        Step(coroutine);
        return true;
    }
    // A stopped coroutine's continuation only releases.
    if (coroutine->m_Behaviour != nullptr)
        ReportLogEntry("Coroutine continue failure", __LINE__, kLogModeError, InstanceIDOf(coroutine));
    return true;
}

int Coroutine::ContinueCallback(Object* object, void* userData)
{
    return Continue(object, static_cast<Coroutine*>(userData)) ? 1 : 0;
}

void Coroutine::ReleaseCallback(void* userData)
{
    Release(static_cast<Coroutine*>(userData));
}

void Coroutine::Release(Coroutine* coroutine)
{
    // Only the release that reaches 0 tears the record down; one made by a clean-up that this tear-down
    // runs (below zero) does nothing.
    if (--coroutine->m_RefCount != 0)
        return;

    coroutine->m_DoneRunning = true;
    if (Coroutine* waiter = coroutine->m_ContinueWhenFinished)
    {
        coroutine->m_ContinueWhenFinished = nullptr;
        waiter->m_WaitForCoroutine = nullptr;
        Release(waiter);
    }
    if (Coroutine* awaited = coroutine->m_WaitForCoroutine)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitForCoroutine = nullptr;
    }
    if (void* operation = coroutine->m_AsyncOperation)
    {
        // A callback still stored would resume a freed record when the operation completes.
        coroutine->m_AsyncOperation = nullptr;
        if (const YieldedOperationFunctions* ops = GetYieldedOperationFunctions())
        {
            if (ops->hasCoroutineCallback(operation))
                ops->cleanupCoroutine(operation);
            ops->release(operation);
        }
    }
    coroutine->RemoveFromList();
    coroutine->m_Behaviour = nullptr;
    Scripting::GCHandleFree(coroutine->m_CoroutineEnumeratorGCHandle);
    coroutine->m_CoroutineEnumeratorGCHandle = 0;
    coroutine->m_CoroutineEnumerator = nullptr;
    std::lock_guard<std::mutex> lock(ScriptHeldLock());
    if (!coroutine->m_IsReferencedByMono)
    {
        delete coroutine;
        --s_LiveCoroutines;
        return;
    }
    ScriptHeldRecords().insert(coroutine);
}

void Coroutine::Stop(Coroutine* coroutine)
{
    coroutine->RemoveFromList();
    coroutine->m_Behaviour = nullptr;
    if (Coroutine* awaited = coroutine->m_WaitForCoroutine)
    {
        awaited->m_ContinueWhenFinished = nullptr;
        coroutine->m_WaitForCoroutine = nullptr;
        Release(coroutine);
        return;
    }
    // An operation that may never complete: drop the completion callback (its clean-up gives back the
    // reference the wait holds) and the record's reference on the operation. An operation whose callback
    // already ran holds nothing of this record.
    void* operation = coroutine->m_AsyncOperation;
    const YieldedOperationFunctions* ops = GetYieldedOperationFunctions();
    if (operation != nullptr && ops != nullptr && ops->hasCoroutineCallback(operation))
    {
        AddRef(coroutine); // the clean-up may drop the last reference while the record is still used here
        coroutine->m_AsyncOperation = nullptr;
        ops->cleanupCoroutine(operation);
        ops->release(operation);
        Release(coroutine);
    }
}

void Coroutine::ReleaseFromScript(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    std::lock_guard<std::mutex> lock(ScriptHeldLock());
    if (!coroutine->m_IsReferencedByMono)
        return;
    // A record that has not ended yet (its last release has not come) is left to that release, which
    // frees it once the script no longer refers to it. Only an ended record is in the set; the count is
    // the main thread's and is not read here.
    if (ScriptHeldRecords().erase(coroutine) == 0)
    {
        coroutine->m_IsReferencedByMono = false;
        coroutine->m_ScriptHandle = nullptr;
        return;
    }
    if (coroutine->IsInList())
    {
        TORVO_ERROR("coroutine->IsInList()");
        coroutine->RemoveFromList();
    }
    delete coroutine;
    --s_LiveCoroutines;
}

Coroutine* CreateCoroutine(ScriptBehaviourHost& behaviour, ScriptingObjectPtr iterator,
                           ScriptingMethodPair method)
{
    rt::Method* moveNext = iterator != nullptr
                               ? rt::ObjectGetVirtualMethod(O(iterator), rt::CoreMethodIEnumeratorMoveNext())
                               : nullptr;
    rt::Method* current = iterator != nullptr
                              ? rt::ObjectGetVirtualMethod(O(iterator), rt::CoreMethodIEnumeratorGetCurrent())
                              : nullptr;
    if (moveNext == nullptr || current == nullptr)
    {
        const std::string message = method.method != nullptr ? Format("Coroutine '%s' couldn't be started!",
                                                                      Scripting::MethodGetName(method.method))
                                                             : std::string("Coroutine couldn't be started!");
        ReportLogEntry(message, __LINE__, kLogModeLog, behaviour.GetHostInstanceID());
        return nullptr;
    }

    Coroutine* coroutine = new Coroutine();
    ++s_LiveCoroutines;
    coroutine->m_CoroutineEnumerator = iterator;
    coroutine->m_CoroutineEnumeratorGCHandle = Scripting::GCHandleNew(iterator);
    coroutine->m_CoroutineMethod = method;
    coroutine->m_MoveNext = M(moveNext);
    coroutine->m_Current = M(current);
    coroutine->m_Behaviour = &behaviour;
    coroutine->m_RefCount = 1;
    coroutine->InsertBefore(&behaviour.m_ActiveCoroutines);

    Coroutine::Step(coroutine);
    const int32_t count = coroutine->m_RefCount;
    Coroutine::Release(coroutine);
    return count < 2 ? nullptr : coroutine;
}

Coroutine* StartCoroutineIfIterator(ScriptBehaviourHost& behaviour, ScriptingMethodPair method,
                                    ScriptingObjectPtr result)
{
    if (result == nullptr || method.method == nullptr)
        return nullptr;
    rt::Class* returnClass = rt::ClassFromType(rt::MethodGetReturnType(M(method.method)));
    if (returnClass == nullptr || returnClass != Classes().enumerator)
        return nullptr;
    return CreateCoroutine(behaviour, result, method);
}

ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return nullptr;
    rt::Class* klass = Classes().coroutine;
    if (klass == nullptr)
        return nullptr;
    ScriptingObjectPtr wrapper = Scripting::ObjectNew(C(klass));
    if (wrapper == nullptr)
        return nullptr;
    coroutine->m_IsReferencedByMono = true;
    coroutine->m_ScriptHandle = wrapper;
    *static_cast<Coroutine**>(ScriptHandleSlot(wrapper)) = coroutine;
    return wrapper;
}

ScriptingObjectPtr StartCoroutineFromIterator(ScriptBehaviourHost& behaviour, ScriptingObjectPtr iterator)
{
    if (!behaviour.IsHostGameObjectActive())
    {
        ReportLogEntry(Format("Coroutine couldn't be started because the the game object '%s' is inactive!",
                              behaviour.GetHostName().c_str()),
                       __LINE__, kLogModeError, behaviour.GetHostInstanceID());
        return nullptr;
    }
    return WrapCoroutine(CreateCoroutine(behaviour, iterator, ScriptingMethodPair{}));
}

Coroutine* StartCoroutineByName(ScriptBehaviourHost& behaviour, const char* name, ScriptingObjectPtr argument)
{
    if (!behaviour.IsHostGameObjectActive())
    {
        ReportLogEntry(
            Format("Coroutine '%s' couldn't be started because the the game object '%s' is inactive!", name,
                   behaviour.GetHostName().c_str()),
            __LINE__, kLogModeError, behaviour.GetHostInstanceID());
        return nullptr;
    }
    ScriptingMethodPair method = FindInstanceMethod(behaviour, name);
    if (!method)
    {
        ReportLogEntry(Format("Coroutine '%s' couldn't be started!", name), __LINE__, kLogModeError,
                       behaviour.GetHostInstanceID());
        return nullptr;
    }
    return InvokeMethodOrCoroutine(behaviour, method, argument);
}

ScriptingObjectPtr StartCoroutineByNameWrapped(ScriptBehaviourHost& behaviour, const char* name,
                                               ScriptingObjectPtr argument)
{
    return WrapCoroutine(StartCoroutineByName(behaviour, name, argument));
}

void StopCoroutineByName(ScriptBehaviourHost& behaviour, const char* name)
{
    if (name == nullptr)
        return;
    CancelContinuations(behaviour, &PredicateMethodName, const_cast<char*>(name));
    for (CoroutineListNode* node = behaviour.m_ActiveCoroutines.m_Next; node != &behaviour.m_ActiveCoroutines;
         node = node->m_Next)
    {
        Coroutine* coroutine = static_cast<Coroutine*>(node);
        if (NameMatches(coroutine, name))
        {
            Coroutine::Stop(coroutine);
            break;
        }
    }
}

void StopCoroutineByIterator(ScriptBehaviourHost& behaviour, ScriptingObjectPtr iterator)
{
    if (iterator == nullptr)
        return;
    CancelContinuations(behaviour, &PredicateIterator, iterator);
    for (CoroutineListNode* node = behaviour.m_ActiveCoroutines.m_Next; node != &behaviour.m_ActiveCoroutines;
         node = node->m_Next)
    {
        Coroutine* coroutine = static_cast<Coroutine*>(node);
        if (coroutine->m_CoroutineEnumerator == iterator)
        {
            Coroutine::Stop(coroutine);
            break;
        }
    }
}

void StopCoroutineByHandle(ScriptBehaviourHost& behaviour, Coroutine* coroutine)
{
    if (coroutine == nullptr)
        return;
    // Held across the cancellation, whose cleanup may drop the last reference.
    Coroutine::AddRef(coroutine);
    CancelContinuations(behaviour, &PredicateRecord, coroutine);
    if (coroutine->m_Behaviour == &behaviour)
        Coroutine::Stop(coroutine);
    Coroutine::Release(coroutine);
}

void StopAllCoroutines(ScriptBehaviourHost& behaviour)
{
    if (!behaviour.m_ActiveCoroutines.IsInList())
        return;
    CancelContinuations(behaviour, nullptr, nullptr);
    while (Coroutine* coroutine = FirstListed(behaviour))
        Coroutine::Stop(coroutine);
}
