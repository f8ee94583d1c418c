#pragma once
// Lock-free first-in-first-out queue, many producers and many consumers. The queue always holds
// one spent node (its front); Dequeue answers that spent node carrying the payload of the node
// that was dequeued, which becomes the new spent node. Callers that keep node addresses must take
// them from Dequeue's answer. Every node given to a queue must be allocated with the Thread label
// and 16-byte alignment: destroying the queue frees the node it then holds as spent.
#include "engine/core/threads/LockFreeNode.h"

class LockFreeQueue
{
public:
    // spent: the initial front and back node (its payload is never delivered).
    explicit LockFreeQueue(LockFreeQueueNode* spent);
    LockFreeQueue(const LockFreeQueue&) = delete;
    LockFreeQueue& operator=(const LockFreeQueue&) = delete;

    void Enqueue(LockFreeQueueNode* node) { EnqueueRange(node, node); }

    // first..last must already be chained through their next words.
    void EnqueueRange(LockFreeQueueNode* first, LockFreeQueueNode* last)
    {
        last->SetNext(nullptr);
        LockFreeQueueNode* previous = __atomic_exchange_n(&m_Back, last, __ATOMIC_ACQ_REL);
        AtomicStoreRelease(&previous->m_Next, static_cast<LockFreeNode*>(first));
    }

    LockFreeQueueNode* Dequeue();
    bool IsEmpty() const;

    // The node the queue currently holds as spent (freed by DestroyLockFreeQueue).
    LockFreeQueueNode* GetSpentNode() const
    {
        return reinterpret_cast<LockFreeQueueNode*>(AtomicLoadAcquire(&m_Head.lo));
    }

private:
    AtomicWord2 m_Head; // {spent front node, change count}
    alignas(64) LockFreeQueueNode* m_Back;
};

// The queue record and its first spent node, both allocated with the Thread label.
LockFreeQueue* CreateLockFreeQueue();
void DestroyLockFreeQueue(LockFreeQueue* queue);
// A node allocated the way queues require.
LockFreeQueueNode* AllocateLockFreeQueueNode();
void FreeLockFreeQueueNode(LockFreeQueueNode* node);
