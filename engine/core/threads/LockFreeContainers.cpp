#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/LockFreeQueue.h"
#include "engine/core/threads/LockFreeStack.h"

#include <new>

LockFreeStack* CreateLockFreeStack()
{
    // A whole cache line: a busy stack's head must not share its line with another record.
    static_assert(sizeof(LockFreeStack) <= 64, "a stack record fits one cache line");
    void* memory = TORVO_MALLOC_ALIGNED(kMemThread, 64, 64);
    return new (memory) LockFreeStack();
}

void DestroyLockFreeStack(LockFreeStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~LockFreeStack();
    TORVO_FREE(kMemThread, stack);
}

LockFreeQueueNode* AllocateLockFreeQueueNode()
{
    void* memory = TORVO_MALLOC_ALIGNED(kMemThread, sizeof(LockFreeQueueNode), 16);
    LockFreeQueueNode* node = new (memory) LockFreeQueueNode();
    node->m_Next = nullptr;
    node->m_Payload[0] = node->m_Payload[1] = node->m_Payload[2] = nullptr;
    return node;
}

void FreeLockFreeQueueNode(LockFreeQueueNode* node)
{
    TORVO_FREE(kMemThread, node);
}

LockFreeQueue::LockFreeQueue(LockFreeQueueNode* spent)
    : m_Head{reinterpret_cast<uint64_t>(spent), 0}, m_Back(spent)
{
    spent->SetNext(nullptr);
}

LockFreeQueueNode* LockFreeQueue::Dequeue()
{
    AtomicWord2 head = AtomicLoad128Unsynchronized(&m_Head);
    for (;;)
    {
        LockFreeQueueNode* spent = reinterpret_cast<LockFreeQueueNode*>(head.lo);
        LockFreeQueueNode* next = static_cast<LockFreeQueueNode*>(AtomicLoadAcquire(&spent->m_Next));
        if (next == nullptr)
        {
            // The two words of the head were read one after the other; the queue is empty only if
            // a second read shows the same head (the change count never repeats).
            const AtomicWord2 again = AtomicLoad128Unsynchronized(&m_Head);
            if (again == head)
                return nullptr;
            head = again;
            continue;
        }
        void* payload0 = next->GetPayload(0);
        void* payload1 = next->GetPayload(1);
        void* payload2 = next->GetPayload(2);
        if (AtomicCompareExchange128(&m_Head, &head,
                                     AtomicWord2{reinterpret_cast<uint64_t>(next), head.hi + 1}))
        {
            spent->SetPayload(0, payload0);
            spent->SetPayload(1, payload1);
            spent->SetPayload(2, payload2);
            spent->SetNext(nullptr);
            return spent;
        }
    }
}

bool LockFreeQueue::IsEmpty() const
{
    return GetSpentNode()->GetNext() == nullptr;
}

LockFreeQueue* CreateLockFreeQueue()
{
    LockFreeQueueNode* spent = AllocateLockFreeQueueNode();
    void* memory = TORVO_MALLOC_ALIGNED(kMemThread, sizeof(LockFreeQueue), 64);
    return new (memory) LockFreeQueue(spent);
}

void DestroyLockFreeQueue(LockFreeQueue* queue)
{
    if (queue == nullptr)
        return;
    // The spent front node is the one node the queue owns (the back node too once it is empty);
    // nodes still enqueued belong to whoever enqueued them.
    FreeLockFreeQueueNode(queue->GetSpentNode());
    queue->~LockFreeQueue();
    TORVO_FREE(kMemThread, queue);
}
