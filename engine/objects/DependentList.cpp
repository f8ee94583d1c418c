/*
 * Keeps both ends of a dependency in step, so that either side may go away first. An entry's
 * partner stores the entry's index, which lets a single entry be dropped without a search; in
 * return, moving an entry means writing its new index into the partner. Unlink starts from the
 * dependent's end and Clear from the list's end, and both use RemoveAt to close the gap in a list.
 */
#include "engine/objects/DependentList.h"

#include "engine/objects/MessageRegistry.h"

void DependentLink::Unlink()
{
    if (list != nullptr)
        list->RemoveAt(index);
    list = nullptr;
    index = -1;
}

void DependentList::Add(DependentLink& link)
{
    link.Unlink();
    m_Entries.push_back(Entry{&link, nullptr, -1});
    link.list = this;
    link.index = static_cast<int32_t>(m_Entries.size() - 1);
}

void DependentList::LinkBothWays(DependentList& a, DependentList& b)
{
    const int32_t indexInA = static_cast<int32_t>(a.m_Entries.size());
    // If both are the same list, the first push shifts the second: with 3 entries present, the
    // pair takes 3 and 4, each naming the other.
    const int32_t indexInB = static_cast<int32_t>(b.m_Entries.size()) + (&a == &b ? 1 : 0);
    a.m_Entries.push_back(Entry{nullptr, &b, indexInB});
    b.m_Entries.push_back(Entry{nullptr, &a, indexInA});
}

void DependentList::RemoveAt(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_Entries.size())
        return;
    const int32_t last = static_cast<int32_t>(m_Entries.size() - 1);
    if (index != last)
    {
        m_Entries[index] = m_Entries[last];
        Entry& moved = m_Entries[index];
        if (moved.link != nullptr)
            moved.link->index = index;
        else if (moved.list != nullptr)
            moved.list->m_Entries[moved.partnerIndex].partnerIndex = index;
    }
    m_Entries.pop_back();
}

void DependentList::Clear()
{
    while (!m_Entries.empty())
    {
        const Entry entry = m_Entries.back();
        m_Entries.pop_back();
        if (entry.link != nullptr)
        {
            entry.link->list = nullptr;
            entry.link->index = -1;
        }
        else if (entry.list != nullptr && entry.list != this)
        {
            // Pairs within this list need no call, as the loop pops both halves.
            entry.list->RemoveAt(entry.partnerIndex);
        }
    }
    dynamic_array<Entry> empty(m_Entries.get_label());
    m_Entries.swap(empty);
}

Object* DependentList::GetPartnerOwner(int32_t index) const
{
    const Entry& entry = m_Entries[index];
    if (entry.link != nullptr)
        return entry.link->owner;
    return entry.list != nullptr ? entry.list->m_Owner : nullptr;
}

void DependentList::SendToAll(const EngineMessage& message, MessageData& data)
{
    int32_t position = GetCount();
    while (position > 0)
    {
        --position;
        SendMessageToObject(GetPartnerOwner(position), message, data);
        // Several entries may have gone during the call: at position 6 with 4 left, the next one
        // visited is 3.
        if (GetCount() < position)
            position = GetCount();
    }
}
