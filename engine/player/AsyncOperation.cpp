/*
 * Holds one coroutine continuation, which is consumed either by resuming it or by cleaning it up.
 * The callback pointer doubles as the pending flag: both consuming methods return when it is null
 * and clear it before calling out.
 */
#include "engine/player/AsyncOperation.h"

#include "engine/objects/PPtr.h"

AsyncOperation::~AsyncOperation() {}

void AsyncOperation::SetCoroutineCallback(CoroutineCallback function, Object* behaviour, void* userData,
                                          CoroutineCleanupCallback cleanup)
{
    m_CoroutineCallback = function;
    m_CoroutineCleanup = cleanup;
    m_UserData = userData;
    // Stores the ID, not the pointer, so InvokeCoroutine can detect a behaviour destroyed in the
    // meantime.
    m_BehaviourInstanceID = GetInstanceIdOfObject(behaviour);
}

void AsyncOperation::InvokeCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    // Clear first so a continuation that completes other work cannot run this one again.
    CoroutineCallback function = m_CoroutineCallback;
    m_CoroutineCallback = nullptr;
    Object* object = DereferencePPtr(m_BehaviourInstanceID);
    if (object != nullptr)
        function(object, m_UserData);
    // Runs even when the behaviour is gone, since the user data still needs releasing.
    if (m_CoroutineCleanup != nullptr)
        m_CoroutineCleanup(m_UserData);
}

void AsyncOperation::CleanupCoroutine()
{
    if (m_CoroutineCallback == nullptr)
        return;
    m_CoroutineCallback = nullptr;
    if (m_CoroutineCleanup != nullptr)
        m_CoroutineCleanup(m_UserData);
}
