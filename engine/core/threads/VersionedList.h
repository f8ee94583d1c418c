#pragma once
// A chain of nodes paired with a version in one 128-bit word, changed only as a pair. Nodes are
// appended only while the version still has an expected value, so nothing is added to a list
// that was closed with a newer version.
#include "engine/core/threads/LockFreeNode.h"

class VersionedList
{
public:
    VersionedList() : m_Word{0, 0} {}

    void Reset() { Store(nullptr, 0); }

    void Load(LockFreeNode** list, uint64_t* version)
    {
        const AtomicWord2 value = AtomicLoad128(&m_Word);
        *list = reinterpret_cast<LockFreeNode*>(value.lo);
        *version = value.hi;
    }

    LockFreeNode* GetList() const { return reinterpret_cast<LockFreeNode*>(AtomicLoadAcquire(&m_Word.lo)); }

    uint64_t GetVersion() const
    {
        const uint64_t version = AtomicLoadAcquire(&m_Word.hi);
        TORVO_TSAN_ACQUIRE(&m_Word);
        return version;
    }

    void Store(LockFreeNode* list, uint64_t version)
    {
        AtomicStore128(&m_Word, AtomicWord2{reinterpret_cast<uint64_t>(list), version});
    }

    // {list, version} becomes {null, version + 1}; answers the list, or null when the word differed.
    LockFreeNode* TakeList(LockFreeNode* list, uint64_t version)
    {
        AtomicWord2 expected = {reinterpret_cast<uint64_t>(list), version};
        if (AtomicCompareExchange128(&m_Word, &expected, AtomicWord2{0, version + 1}))
            return list;
        return nullptr;
    }

    // {list, version} becomes {newList, newVersion}; false when the word differed.
    bool CompareExchange(LockFreeNode* list, uint64_t version, LockFreeNode* newList, uint64_t newVersion)
    {
        AtomicWord2 expected = {reinterpret_cast<uint64_t>(list), version};
        return AtomicCompareExchange128(&m_Word, &expected,
                                        AtomicWord2{reinterpret_cast<uint64_t>(newList), newVersion});
    }

    // Prepends first..last while the version is the expected one; false once it differs.
    bool TryPushRange(LockFreeNode* first, LockFreeNode* last, uint64_t version)
    {
        AtomicWord2 current = AtomicLoad128Unsynchronized(&m_Word);
        while (current.hi == version)
        {
            last->SetNext(reinterpret_cast<LockFreeNode*>(current.lo));
            if (AtomicCompareExchange128(&m_Word, &current,
                                         AtomicWord2{reinterpret_cast<uint64_t>(first), version}))
                return true;
        }
        return false;
    }

    // Stores {null, version} and answers the list it held.
    LockFreeNode* CloseWithVersion(uint64_t version)
    {
        return reinterpret_cast<LockFreeNode*>(AtomicExchange128(&m_Word, AtomicWord2{0, version}).lo);
    }

private:
    AtomicWord2 m_Word; // {first node of the chain, version}
};
