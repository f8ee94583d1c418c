#pragma once
// Base of work that finishes after the call that started it. Shared between
// the main thread and worker threads by reference count; a coroutine waiting
// on the operation is resumed at most once, on the main thread.
#include <cstdint>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/utilities/ThreadSharedObject.h"

class Object;

class AsyncOperation : public ThreadSharedObject
{
public:
    typedef void (*CoroutineCallback)(Object* behaviour, void* userData);
    typedef void (*CoroutineCleanupCallback)(void* userData);

    // The label is the one the object's memory was allocated with; the last
    // Release frees it with that label.
    explicit AsyncOperation(MemoryLabel label = kMemDefault) : m_Label(label) {}

    virtual bool IsDone() = 0;
    virtual float GetProgress() = 0;
    virtual int32_t GetPriority() { return 0; }
    virtual void SetPriority(int32_t) {}
    virtual bool GetAllowSceneActivation() { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    virtual void Release() { ThreadSharedObject::Release(m_Label); }

    // Stores the continuation of a coroutine that yielded this operation.
    void SetCoroutineCallback(CoroutineCallback function, Object* behaviour, void* userData,
                              CoroutineCleanupCallback cleanup);
    // Resumes the waiting coroutine (when its behaviour still exists) and
    // releases its user data; later calls do nothing.
    void InvokeCoroutine();
    // Releases the waiting coroutine's user data without resuming it.
    void CleanupCoroutine();

    bool HasCoroutineCallback() const { return m_CoroutineCallback != nullptr; }
    int32_t GetCoroutineBehaviourInstanceID() const { return m_BehaviourInstanceID; }

protected:
    ~AsyncOperation() override;

private:
    CoroutineCallback m_CoroutineCallback = nullptr;
    CoroutineCleanupCallback m_CoroutineCleanup = nullptr;
    void* m_UserData = nullptr;
    int32_t m_BehaviourInstanceID = 0;
    MemoryLabel m_Label;
};
