#pragma once
// Records carried by the lock-free containers. The next word is read by other threads while a
// container operation retries (possibly through a node that has moved on to another container),
// so it is always accessed atomically, with release and acquire order so whatever a reader
// reaches through it is initialised.
#include "engine/core/threads/AtomicOps.h"

// Any record whose first word is the address of the next node (null at the end).
struct LockFreeNode
{
    LockFreeNode* m_Next;

    LockFreeNode* GetNext() const { return AtomicLoadAcquire(&m_Next); }
    void SetNext(LockFreeNode* next) { AtomicStoreRelease(&m_Next, next); }
};

// A node of LockFreeQueue: next, then three payload words. The queue moves payloads between
// nodes, so the payload is read and written atomically as well.
struct LockFreeQueueNode : LockFreeNode
{
    void* m_Payload[3];

    void* GetPayload(int i) const { return AtomicLoadRelaxed(&m_Payload[i]); }
    void SetPayload(int i, void* value) { AtomicStoreRelaxed(&m_Payload[i], value); }
};
