#pragma once
// Lists through which an object (a mesh, an animation clip, a controller) messages the objects that
// depend on it. An end is either a single-slot DependentLink or another DependentList (two lists
// linked both ways, each entry holding the index of its partner entry).
#include <cstdint>

#include "engine/core/utilities/DynamicArray.h"

class Object;
class DependentList;
struct EngineMessage;
struct MessageData;

// A single-slot end: in at most one list at a time.
struct DependentLink
{
    explicit DependentLink(Object* owner) : owner(owner) {}
    ~DependentLink() { Unlink(); }
    DependentLink(const DependentLink&) = delete;
    DependentLink& operator=(const DependentLink&) = delete;

    bool IsLinked() const { return list != nullptr; }
    void Unlink();

    Object* owner;
    DependentList* list = nullptr;
    int32_t index = -1;
};

class DependentList
{
public:
    explicit DependentList(Object* owner) : m_Owner(owner), m_Entries(kMemBaseObject) {}
    ~DependentList() { Clear(); }
    DependentList(const DependentList&) = delete;
    DependentList& operator=(const DependentList&) = delete;

    // Unlinks the end from any list it is in, then appends it here.
    void Add(DependentLink& link);
    // Appends to each list an entry pointing to the other.
    static void LinkBothWays(DependentList& a, DependentList& b);
    // Moves the last entry into the place of entry i and shrinks, updating the moved entry's partner.
    void RemoveAt(int32_t index);
    // Detaches every partner, then frees the storage.
    void Clear();
    // Delivers the message to the owning object of every partner, from the last entry to the first;
    // dependents that unlink themselves meanwhile are neither skipped nor visited twice.
    void SendToAll(const EngineMessage& message, MessageData& data);

    int32_t GetCount() const { return static_cast<int32_t>(m_Entries.size()); }
    Object* GetOwner() const { return m_Owner; }
    Object* GetPartnerOwner(int32_t index) const;

private:
    struct Entry
    {
        DependentLink* link;  // the single-slot end, or null
        DependentList* list;  // the other list, or null
        int32_t partnerIndex; // the partner entry's index in the other list (-1 for a single-slot end)
    };

    Object* m_Owner;
    dynamic_array<Entry> m_Entries;
};
