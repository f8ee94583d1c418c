#pragma once
// Sorted sets and maps of 128-bit data hashes as plain arrays: adding appends, removing moves the last
// element into the hole, and the next lookup, walk or content hash sorts (ascending, first word first)
// and drops repeated keys. The content hash chains SpookyHash V2 over the sorted keys, 16 bytes each, from
// the seed (0, 0), and is cached until the next change; two containers with equal content hashes count as
// equal. ComputeAddedAndRemoved walks two sorted containers together.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/utilities/Hash.h"
#include "engine/interfaces/BuildSettings.h"

namespace gi
{
inline const Hash128& KeyOf(const Hash128& hash)
{
    return hash;
}
template <class V>
const Hash128& KeyOf(const std::pair<Hash128, V>& entry)
{
    return entry.first;
}

template <class Entry>
class SortedHashArray
{
public:
    void Add(const Entry& entry)
    {
        m_Entries.push_back(entry);
        m_NeedsSorting = m_HashStale = true;
    }
    // Overwrites the key's element with the last one; nothing when the key is not held.
    void Remove(const Hash128& key)
    {
        auto it = std::find_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e) { return KeyOf(e) == key; });
        if (it == m_Entries.end())
            return;
        *it = m_Entries.back();
        m_Entries.pop_back();
        m_NeedsSorting = m_HashStale = true;
    }
    // Removes every element whose key is in `keys` in one pass, keeping the others' order.
    template <class Keys>
    void RemoveKeys(const Keys& keys)
    {
        if (keys.empty() || m_Entries.empty())
            return;
        std::vector<Hash128> sorted;
        sorted.reserve(keys.size());
        for (const auto& key : keys)
            sorted.push_back(KeyOf(key));
        std::sort(sorted.begin(), sorted.end());
        const auto kept = std::remove_if(m_Entries.begin(), m_Entries.end(), [&](const Entry& e)
                                         { return std::binary_search(sorted.begin(), sorted.end(), KeyOf(e)); });
        if (kept == m_Entries.end())
            return;
        m_Entries.erase(kept, m_Entries.end());
        m_HashStale = true;
    }
    void Clear()
    {
        m_Entries.clear();
        m_Entries.shrink_to_fit();
        m_NeedsSorting = false;
        m_HashStale = true;
    }
    const Entry* Find(const Hash128& key) const
    {
        Sort();
        auto it = LowerBound(key);
        return it != m_Entries.end() && KeyOf(*it) == key ? &*it : nullptr;
    }
    Entry* Find(const Hash128& key) { return const_cast<Entry*>(static_cast<const SortedHashArray&>(*this).Find(key)); }
    bool Contains(const Hash128& key) const { return Find(key) != nullptr; }
    const std::vector<Entry>& Entries() const
    {
        Sort();
        return m_Entries;
    }
    size_t Size() const { return Entries().size(); }
    bool Empty() const { return m_Entries.empty(); }
    bool NeedsSorting() const { return m_NeedsSorting; }
    std::pair<uint64_t, uint64_t> ContentHash() const
    {
        if (m_HashStale)
        {
            Sort();
            uint64_t h1 = 0, h2 = 0;
            for (const Entry& e : m_Entries)
                SpookyHash128(KeyOf(e).bytes, 16, &h1, &h2);
            m_Hash = {h1, h2};
            m_HashStale = false;
        }
        return m_Hash;
    }

private:
    void Sort() const
    {
        if (!m_NeedsSorting)
            return;
        std::stable_sort(m_Entries.begin(), m_Entries.end(),
                         [](const Entry& a, const Entry& b) { return KeyOf(a) < KeyOf(b); });
        m_Entries.erase(std::unique(m_Entries.begin(), m_Entries.end(),
                                    [](const Entry& a, const Entry& b) { return KeyOf(a) == KeyOf(b); }),
                        m_Entries.end());
        m_NeedsSorting = false;
    }
    typename std::vector<Entry>::const_iterator LowerBound(const Hash128& key) const
    {
        return std::lower_bound(m_Entries.begin(), m_Entries.end(), key,
                                [](const Entry& e, const Hash128& k) { return KeyOf(e) < k; });
    }

    mutable std::vector<Entry> m_Entries;
    mutable bool m_NeedsSorting = false;
    mutable std::pair<uint64_t, uint64_t> m_Hash{0, 0};
    mutable bool m_HashStale = false;
};

typedef SortedHashArray<Hash128> SortedHashSet;
template <class V>
using SortedHashMap = SortedHashArray<std::pair<Hash128, V>>;

// Keys only in `desired` go to `added`, elements only in `current` to `removed`; returns their combined
// count. Equal content hashes: 0, both outputs untouched.
template <class Current, class Desired>
size_t ComputeAddedAndRemoved(const SortedHashArray<Current>& current, const SortedHashArray<Desired>& desired,
                              std::vector<Desired>& added, std::vector<Current>& removed)
{
    if (current.ContentHash() == desired.ContentHash())
        return 0;
    const std::vector<Current>& a = current.Entries();
    const std::vector<Desired>& b = desired.Entries();
    size_t i = 0, j = 0, count = 0;
    while (i < a.size() || j < b.size())
    {
        if (j == b.size() || (i < a.size() && KeyOf(a[i]) < KeyOf(b[j])))
            removed.push_back(a[i++]);
        else if (i == a.size() || KeyOf(b[j]) < KeyOf(a[i]))
            added.push_back(b[j++]);
        else
        {
            ++i, ++j;
            continue;
        }
        ++count;
    }
    return count;
}
} // namespace gi
