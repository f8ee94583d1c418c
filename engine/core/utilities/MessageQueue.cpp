/*
 * Carries messages from posting threads to the thread that runs them. Post stores the message in a
 * node and enqueues it; RunAll dequeues, executes and destroys each message, then puts the node on
 * the free list for TakeNode to reuse. Nodes therefore return to the allocator only in the
 * destructor.
 */
#include "engine/core/utilities/MessageQueue.h"

#include "engine/core/utilities/RegisteredStatic.h"

namespace
{
RegisteredStatic<MessageQueue> g_MessageQueue(kMemMessageLoop, 16, "MessageQueue", "Utilities",
                                              kRegisteredStaticCreateAtStartup, 0);
}

MessageQueue& MessageQueue::Get()
{
    return *g_MessageQueue.Get();
}

MessageQueue* MessageQueue::GetIfExists()
{
    return g_MessageQueue.GetIfExists();
}

LockFreeQueueNode* MessageQueue::AllocateNode()
{
    void* memory =
        LabeledAllocate(sizeof(LockFreeQueueNode), 16, kMemMessageLoop, kAllocateOptionNone, "", __LINE__);
    LockFreeQueueNode* node = static_cast<LockFreeQueueNode*>(memory);
    node->m_Next = nullptr;
    for (void*& payload : node->m_Payload)
        payload = nullptr;
    return node;
}

void MessageQueue::FreeNode(LockFreeQueueNode* node)
{
    LabeledFree(node, kMemMessageLoop);
}

MessageQueue::MessageQueue()
{
    static_assert(sizeof(LockFreeQueueNode) == 32, "message nodes are 32 bytes");
    void* memory = LabeledAllocate(sizeof(LockFreeQueue), alignof(LockFreeQueue), kMemMessageLoop,
                                   kAllocateOptionNone, "", __LINE__);
    // Nine nodes are allocated up front: one that the queue is built around and eight for the free
    // list.
    m_Queue = new (memory) LockFreeQueue(AllocateNode());
    for (int i = 0; i < kInitialNodeCount; ++i)
        m_FreeNodes.Push(AllocateNode());
}

MessageQueue::~MessageQueue()
{
    // Messages nobody ran are destroyed without running, so that nothing leaks at shut-down.
    while (LockFreeQueueNode* node = m_Queue->Dequeue())
    {
        DestroyMessage(static_cast<QueuedMessage*>(node->GetPayload(0)));
        FreeNode(node);
    }
    // The queue still holds one node after draining, and it must be fetched before the queue is
    // destroyed.
    FreeNode(m_Queue->GetSpentNode());
    m_Queue->~LockFreeQueue();
    LabeledFree(m_Queue, kMemMessageLoop);
    while (LockFreeNode* node = m_FreeNodes.Pop())
        FreeNode(static_cast<LockFreeQueueNode*>(node));
}

LockFreeQueueNode* MessageQueue::TakeNode()
{
    if (LockFreeNode* node = m_FreeNodes.Pop())
        return static_cast<LockFreeQueueNode*>(node);
    return AllocateNode();
}

void MessageQueue::Post(LockFreeQueueNode* node, QueuedMessage* message)
{
    // The payload must be set before Enqueue, since the running thread may take the node at once.
    // It also replaces the stale pointer a recycled node still carries.
    node->SetPayload(0, message);
    m_Queue->Enqueue(node);
}

// The pointer freed must be the start of the allocation, so a message type needs QueuedMessage at
// offset zero.
void MessageQueue::DestroyMessage(QueuedMessage* message)
{
    if (message == nullptr)
        return;
    message->~QueuedMessage();
    LabeledFree(message, kMemMessageLoop);
}

void MessageQueue::RunAll()
{
    // Messages posted during Execute are picked up by this same loop.
    while (LockFreeQueueNode* node = m_Queue->Dequeue())
    {
        QueuedMessage* message = static_cast<QueuedMessage*>(node->GetPayload(0));
        if (message != nullptr)
            message->Execute();
        DestroyMessage(message);
        // Recycling comes last, because another thread may reuse the node as soon as it is pushed.
        m_FreeNodes.Push(node);
    }
}
