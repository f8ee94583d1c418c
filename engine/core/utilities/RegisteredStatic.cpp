/*
 * Keeps create and destroy callbacks in a fixed table and ties holders of process-wide objects to
 * it. A holder registers through Init, which passes its own address as the user data of its
 * callbacks. The start-up pass sorts the table and runs it forwards; the shut-down pass walks the
 * same table backwards.
 */
#include "engine/core/utilities/RegisteredStatic.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
constinit StaticCallbackList s_StaticCallbackList;

void CopyName(char (&dst)[32], const char* src)
{
    if (src == nullptr)
    {
        dst[0] = '\0';
        return;
    }
    std::strncpy(dst, src, sizeof(dst) - 1);
    dst[sizeof(dst) - 1] = '\0';
}
} // namespace

StaticCallbackList& GetStaticCallbackList()
{
    return s_StaticCallbackList;
}

void StaticCallbackList::Add(StaticCallback create, StaticCallback destroy, int32_t order, void* userData)
{
    if (m_Count >= kMaxEntries)
        std::_Exit(-1);
    Entry& entry = m_Entries[m_Count];
    entry.order = order;
    entry.userData = userData;
    entry.create = create;
    entry.destroy = destroy;
    entry.created = false;
    m_Count++;
}

void StaticCallbackList::RunCreate()
{
    // std::sort is not stable, so entries with equal order numbers may run in any sequence among
    // themselves.
    std::sort(m_Entries, m_Entries + m_Count,
              [](const Entry& a, const Entry& b) { return a.order < b.order; });
    // The count is read again after every call: entries that a create function
    // adds run in this same pass, after the others.
    for (int32_t i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.create != nullptr && !entry.created)
        {
            // Set before the call, so a pass started from inside the create function does not run
            // this entry again.
            entry.created = true;
            entry.create(entry.userData);
        }
    }
}

void StaticCallbackList::RunDestroy()
{
    for (int32_t i = m_Count - 1; i >= 0; --i)
    {
        const Entry& entry = m_Entries[i];
        // Called even when the object was never created, so a destroy function has to accept that
        // case.
        if (entry.destroy != nullptr)
            entry.destroy(entry.userData);
    }
}

void RegisteredStaticBase::Init(const char* name, const char* area, int32_t mode, int32_t order,
                                StaticCallbackList& list, StaticCallback create, StaticCallback destroy)
{
    CopyName(m_Name, name);
    CopyName(m_Area, area);
    // Only start-up mode registers a create function, but every mode registers destroy. The list
    // keeps the holder's address, so the holder must still exist when the passes run.
    list.Add(mode == kRegisteredStaticCreateAtStartup ? create : nullptr, destroy, order, this);
}

void* RegisteredStaticBase::Allocate(uint64_t size) const
{
    return LabeledAllocate(size, static_cast<int32_t>(m_Alignment), m_Label, kAllocateOptionNone, "",
                           __LINE__);
}

void RegisteredStaticBase::Free(void* block) const
{
    LabeledFree(block, m_Label);
}
