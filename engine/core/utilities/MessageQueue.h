#pragma once
// The main-thread message queue: any thread posts messages, the main thread runs them all once per frame.
//
// Nodes (32 bytes, one message pointer each) sit in a lock-free queue and are recycled through a lock-free
// stack of free nodes; nodes and messages are allocated with the MessageLoop label.
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/LockFreeQueue.h"
#include "engine/core/threads/LockFreeStack.h"

#include <new>
#include <utility>

// A posted message: run by Execute on the main thread, then destroyed and freed with MessageLoop.
class QueuedMessage
{
public:
    virtual ~QueuedMessage() = default;
    virtual void Execute() = 0;
};

class MessageQueue
{
public:
    static constexpr int kInitialNodeCount = 8;

    MessageQueue();
    ~MessageQueue();
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // The process-wide queue (created in the start-up pass, or on first use).
    static MessageQueue& Get();
    // The process-wide queue when the start-up pass has made it, else null (nothing is created).
    static MessageQueue* GetIfExists();

    // A free node, or a new one.
    LockFreeQueueNode* TakeNode();
    // Posts message in node; the queue owns both from here on. Any thread.
    void Post(LockFreeQueueNode* node, QueuedMessage* message);
    void Post(QueuedMessage* message) { Post(TakeNode(), message); }
    // Runs, destroys and frees every queued message in posting order. Main thread only.
    void RunAll();
    bool IsEmpty() const { return m_Queue->IsEmpty(); }

private:
    LockFreeQueueNode* AllocateNode();
    void FreeNode(LockFreeQueueNode* node);
    static void DestroyMessage(QueuedMessage* message);

    LockFreeQueue* m_Queue;
    LockFreeStack m_FreeNodes;
};

// Allocates a message of type T with MessageLoop and constructs it; hand it to MessageQueue::Post.
template <typename T, typename... Args> T* NewQueuedMessage(Args&&... args)
{
    void* memory = LabeledAllocate(sizeof(T), alignof(T) < 16 ? 16 : (int32_t)alignof(T), kMemMessageLoop,
                                   kAllocateOptionNone, "", __LINE__);
    return memory ? new (memory) T(std::forward<Args>(args)...) : nullptr;
}
