#pragma once
// Lock-free last-in-first-out stack of nodes. The head is {top node, change count}; every change
// increments the count so a compare-and-swap that saw a recycled top fails. Nodes must stay valid
// memory while the stack is in use (users recycle them instead of freeing them).
#include "engine/core/threads/LockFreeNode.h"

class LockFreeStack
{
public:
    LockFreeStack() : m_Head{0, 0} {}
    LockFreeStack(const LockFreeStack&) = delete;
    LockFreeStack& operator=(const LockFreeStack&) = delete;

    void Push(LockFreeNode* node) { PushRange(node, node); }

    // first..last must already be chained through their next words.
    void PushRange(LockFreeNode* first, LockFreeNode* last)
    {
        AtomicWord2 head = AtomicLoad128Unsynchronized(&m_Head);
        for (;;)
        {
            last->SetNext(reinterpret_cast<LockFreeNode*>(head.lo));
            const AtomicWord2 desired = {reinterpret_cast<uint64_t>(first), head.hi + 1};
            if (AtomicCompareExchange128(&m_Head, &head, desired))
                return;
        }
    }

    LockFreeNode* Pop()
    {
        AtomicWord2 head = AtomicLoad128Unsynchronized(&m_Head);
        for (;;)
        {
            LockFreeNode* top = reinterpret_cast<LockFreeNode*>(head.lo);
            if (top == nullptr)
                return nullptr;
            const AtomicWord2 desired = {reinterpret_cast<uint64_t>(top->GetNext()), head.hi + 1};
            if (AtomicCompareExchange128(&m_Head, &head, desired))
                return top;
        }
    }

    // Takes the whole chain.
    LockFreeNode* PopAll()
    {
        AtomicWord2 head = AtomicLoad128Unsynchronized(&m_Head);
        for (;;)
        {
            if (head.lo == 0)
                return nullptr;
            const AtomicWord2 desired = {0, head.hi + 1};
            if (AtomicCompareExchange128(&m_Head, &head, desired))
                return reinterpret_cast<LockFreeNode*>(head.lo);
        }
    }

    bool IsEmpty() const { return AtomicLoadAcquire(&m_Head.lo) == 0; }

    // The node on top at the time of the call; a hint only (it may be taken at any moment).
    LockFreeNode* PeekTop() const { return reinterpret_cast<LockFreeNode*>(AtomicLoadAcquire(&m_Head.lo)); }

private:
    AtomicWord2 m_Head;
};

// The stack record itself, allocated with the Thread label on a cache line of its own.
LockFreeStack* CreateLockFreeStack();
void DestroyLockFreeStack(LockFreeStack* stack);
