/*
 * Collects loaded objects into lists by class, then registers them and runs their AfterLoad in
 * list order. The expected sequence is Add for each object, RegisterAll, then an awake pass. The
 * passes look each entry up by instance ID and skip it unless it resolves to the same object, so
 * an entry that is not registered is passed over too. They leave the lists filled; Clear empties
 * them.
 */
#include "engine/objects/AwakeFromLoadQueue.h"

#include <algorithm>

#include "engine/objects/Object.h"
#include "engine/objects/ScriptingBridgeInterface.h"

AwakeFromLoadQueue::AwakeFromLoadQueue(MemoryLabel label)
{
    for (dynamic_array<Item>& list : m_Lists)
        list.set_label(label);
}

int32_t AwakeFromLoadQueue::DetermineList(int32_t classID)
{
    // Order matters: these IDs return before the broad test for descent from 2, which would
    // otherwise send any of them that descend from it to list 11. No class maps to list 6.
    if (classID == 4 || classID == 224)
        return 2;
    if (classID == 114)
        return 13;
    if (classID == 1)
        return 1;
    if (classID == 95)
        return 12;
    if (classID == 50 || classID == 54)
        return 9;
    if (IsClassDerivedFrom(classID, 53))
        return 10;
    if (classID == 223)
        return 8;
    if (IsClassDerivedFrom(classID, 2))
        return 11;
    if (IsClassDerivedFrom(classID, 9))
        return 0;
    if (classID == 21)
        return 5;
    if (classID == 48)
        return 4;
    if (classID == 27)
        return 3;
    return 7;
}

void AwakeFromLoadQueue::Reserve(size_t n)
{
    // The split by class is not known yet, so each of the 13 lists gets room for all n: 100
    // objects reserve room for 1300 more entries.
    for (int32_t i = 1; i < kListCount; ++i)
        m_Lists[i].reserve(m_Lists[i].size() + n);
}

void AwakeFromLoadQueue::Add(Object& object)
{
    const int32_t classID = object.GetClassID();
    m_Lists[DetermineList(classID)].push_back(Item{&object, object.GetInstanceID(), classID});
}

void AwakeFromLoadQueue::RegisterAll()
{
    ObjectRegistryScopedLock lock;
    for (dynamic_array<Item>& list : m_Lists)
        for (Item& item : list)
        {
            item.object->SetStoredClassID(item.classID);
            Object::RegisterInstanceUnlocked(item.object);
        }
}

namespace
{
// An entry's object, when its instance ID still resolves to it. A destroyed object is skipped; it is
// never read again from a file for the awake pass.
Object* Resolve(const AwakeFromLoadQueue::Item& item)
{
    // The stored pointer is only compared, not followed, so it may dangle; the comparison also
    // rejects a different object that now holds the same ID.
    Object* object = Object::IDToPointer(item.instanceID);
    return object == item.object ? object : nullptr;
}

int32_t ExecutionOrderKey(const AwakeFromLoadQueue::Item& item)
{
    Object* object = Resolve(item);
    if (object == nullptr || !object->IsDerivedFromClass(114))
        return 0;
    return GetScriptingBridge().GetScriptExecutionOrder(object);
}
} // namespace

void AwakeFromLoadQueue::AwakeAllSortedById(int32_t awakeMode)
{
    for (dynamic_array<Item>& list : m_Lists)
    {
        std::sort(list.begin(), list.end(),
                  [](const Item& a, const Item& b) { return a.instanceID < b.instanceID; });
        // Each entry is resolved just before its call, because an earlier AfterLoad may have
        // destroyed its object.
        for (size_t i = 0; i < list.size(); ++i)
            if (Object* object = Resolve(list[i]))
                object->AfterLoad(awakeMode);
    }
}

void AwakeFromLoadQueue::AwakeAll(int32_t awakeMode, bool checkConsistency)
{
    // Lists 1 and 2 are checked before any AfterLoad runs, even those of list 0; the other lists
    // are checked in their own turn below, so no list is checked twice.
    if (checkConsistency)
        for (int32_t l = 1; l <= 2; ++l)
            for (size_t i = 0; i < m_Lists[l].size(); ++i)
                if (Object* object = Resolve(m_Lists[l][i]))
                    object->CheckConsistency();

    for (int32_t l = 0; l < kListCount; ++l)
    {
        dynamic_array<Item>& list = m_Lists[l];
        if (l == 13)
        {
            struct Keyed
            {
                int32_t key;
                Item item;
            };
            // Keys are fetched once per entry, so the comparison does not call the scripting
            // bridge. Lower keys go first and, within a key, higher instance IDs: (0, 10), (0,
            // -4), (-100, 7) sorts to (-100, 7), (0, 10), (0, -4).
            dynamic_array<Keyed> keyed(kMemTempAlloc);
            keyed.reserve(list.size());
            for (const Item& item : list)
                keyed.push_back(Keyed{ExecutionOrderKey(item), item});
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const Keyed& a, const Keyed& b)
                             {
                                 if (a.key != b.key)
                                     return a.key < b.key;
                                 return a.item.instanceID > b.item.instanceID;
                             });
            for (size_t i = 0; i < list.size(); ++i)
                list[i] = keyed[i].item;
        }
        if (checkConsistency && l != 1 && l != 2)
            for (size_t i = 0; i < list.size(); ++i)
                if (Object* object = Resolve(list[i]))
                    object->CheckConsistency();
        for (size_t i = 0; i < list.size(); ++i)
            if (Object* object = Resolve(list[i]))
                object->AfterLoad(awakeMode);
    }
}

void AwakeFromLoadQueue::AwakeObject(Object& object, int32_t awakeMode)
{
    object.AfterLoad(awakeMode);
}

void AwakeFromLoadQueue::DropDestroyed()
{
    for (dynamic_array<Item>& list : m_Lists)
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [](const Item& item) { return Resolve(item) == nullptr; }),
                   list.end());
}

void AwakeFromLoadQueue::Clear()
{
    for (dynamic_array<Item>& list : m_Lists)
    {
        // The swap hands the old storage to the temporary, which goes at the end of the scope; the
        // new array keeps the list's memory label.
        dynamic_array<Item> empty(list.get_label());
        list.swap(empty);
    }
}

bool AwakeFromLoadQueue::IsEmpty() const
{
    for (const dynamic_array<Item>& list : m_Lists)
        if (!list.empty())
            return false;
    return true;
}
