#pragma once
// Coroutines: managed iterators that a script component runs step by step across frames. Each yielded
// value says when the next step runs (next frame, after seconds, at the next fixed step, at the end
// of the frame, when another coroutine ends, when a download or an asynchronous operation completes).
// Main thread only, except the release of a record by its script-side object, which the collector may
// finalise on another thread.
#include <cstdint>

#include "engine/scripting/ScriptBehaviourHost.h"
#include "engine/scripting/ScriptingTypes.h"

class Object;

struct Coroutine : CoroutineListNode
{
    ScriptingObjectPtr m_CoroutineEnumerator = nullptr;
    uint32_t m_CoroutineEnumeratorGCHandle = 0;
    ScriptingMethodPair m_CoroutineMethod;
    ScriptingMethodPtr m_MoveNext = nullptr;
    ScriptingMethodPtr m_Current = nullptr;
    ScriptBehaviourHost* m_Behaviour = nullptr;
    int32_t m_RefCount = 0;
    bool m_IsReferencedByMono = false; // a script-side Coroutine object refers to this record
    ScriptingObjectPtr m_ScriptHandle = nullptr; // that object, while it does (no GC reference)
    bool m_DoneRunning = false;
    Coroutine* m_ContinueWhenFinished = nullptr; // the one coroutine waiting for this one
    Coroutine* m_WaitForCoroutine = nullptr;     // the coroutine this one waits for
    void* m_AsyncOperation = nullptr;            // the operation this one waits for (one reference)

    // One step: MoveNext, then what the yielded value asks for. Answers false when the coroutine was
    // stopped during the step.
    static bool Step(Coroutine* coroutine);
    // The continuation of every delayed call: steps when the object is still the coroutine's behaviour.
    static bool Continue(Object* object, Coroutine* coroutine);
    static void AddRef(Coroutine* coroutine) { ++coroutine->m_RefCount; }
    static void Release(Coroutine* coroutine);
    // Takes the coroutine off its behaviour so that no pending continuation steps it, and gives back the
    // reference held for an awaited coroutine or for an operation that has not completed.
    static void Stop(Coroutine* coroutine);
    // From the script-side Coroutine object's finalisation.
    static void ReleaseFromScript(Coroutine* coroutine);

    // Delayed-call entry points.
    static int ContinueCallback(Object* object, void* userData);
    static void ReleaseCallback(void* userData);
    // The completion callback given to a yielded asynchronous operation.
    static void AsyncOperationCallback(Object* object, void* userData);

    const char* GetMethodName() const;

private:
    static void ProcessCurrent(Coroutine* coroutine);
    static void HandleYield(Coroutine* coroutine, ScriptingObjectPtr value);
    static void Schedule(Coroutine* coroutine, int32_t mode, float delay);
};

// Makes the record and runs its first step. Answers the record while it still runs, else null.
Coroutine* CreateCoroutine(ScriptBehaviourHost& behaviour, ScriptingObjectPtr iterator,
                           ScriptingMethodPair method);
// Starts a coroutine from a call result when the method returns the core iterator interface.
Coroutine* StartCoroutineIfIterator(ScriptBehaviourHost& behaviour, ScriptingMethodPair method,
                                    ScriptingObjectPtr result);
// Null stays null; otherwise a script-side Coroutine object that refers to the record.
ScriptingObjectPtr WrapCoroutine(Coroutine* coroutine);

// Script-side entry points.
ScriptingObjectPtr StartCoroutineFromIterator(ScriptBehaviourHost& behaviour, ScriptingObjectPtr iterator);
Coroutine* StartCoroutineByName(ScriptBehaviourHost& behaviour, const char* name,
                                ScriptingObjectPtr argument);
ScriptingObjectPtr StartCoroutineByNameWrapped(ScriptBehaviourHost& behaviour, const char* name,
                                               ScriptingObjectPtr argument);
void StopCoroutineByName(ScriptBehaviourHost& behaviour, const char* name);
void StopCoroutineByIterator(ScriptBehaviourHost& behaviour, ScriptingObjectPtr iterator);
void StopCoroutineByHandle(ScriptBehaviourHost& behaviour, Coroutine* coroutine);
void StopAllCoroutines(ScriptBehaviourHost& behaviour);

// Forgets the script classes the yield tests use (after the script classes change).
void ResetCoroutineScriptClasses();
// Records alive now (tests).
int32_t GetLiveCoroutineCount();
// Frees every record that only its script-side Coroutine object keeps (the coroutine ended or was
// stopped and the object's finaliser has not run), detaching the object so that a later finalisation
// does nothing. The runtime runs no finalisers before the player stops, so the stop calls this once
// the behaviours are gone.
void FreeScriptHeldCoroutines();
