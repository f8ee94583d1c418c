#pragma once
// Base of objects shared between threads: a reference count that starts at 1 and changes only by atomic
// operations with full barriers. The last Release destroys the object and frees it with the label given.
#include "engine/core/memory/MemoryManager.h"

#include <atomic>
#include <cstdint>

class ThreadSharedObject
{
public:
    ThreadSharedObject() : m_RefCount(1) {}
    ThreadSharedObject(const ThreadSharedObject&) = delete;
    ThreadSharedObject& operator=(const ThreadSharedObject&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_seq_cst); }
    void Release(MemoryLabel label)
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
        {
            this->~ThreadSharedObject();
            LabeledFree(this, label);
        }
    }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_seq_cst); }
    // True when no other holder exists, so the holder may change the object in place. The acquire load
    // pairs with the Release of a holder that just let go: whatever it wrote before is visible here.
    bool IsSoleHolder() const { return m_RefCount.load(std::memory_order_acquire) == 1; }

protected:
    virtual ~ThreadSharedObject() {}

private:
    std::atomic<int32_t> m_RefCount;
};
