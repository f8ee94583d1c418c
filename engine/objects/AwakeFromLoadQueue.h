#pragma once
// The awake-from-load queue: a batch of objects sorted into fourteen lists by class, whose AfterLoad
// calls then run list by list (managers, game objects, transforms, assets, ..., script behaviours).
#include <cstdint>

#include "engine/core/memory/MemoryLabels.h"
#include "engine/core/utilities/DynamicArray.h"

class Object;

class AwakeFromLoadQueue
{
public:
    static constexpr int32_t kListCount = 14;

    struct Item
    {
        Object* object;
        int32_t instanceID;
        int32_t classID;
    };

    explicit AwakeFromLoadQueue(MemoryLabel label);
    AwakeFromLoadQueue(const AwakeFromLoadQueue&) = delete;
    AwakeFromLoadQueue& operator=(const AwakeFromLoadQueue&) = delete;

    // The list an object of the class goes to.
    static int32_t DetermineList(int32_t classID);

    // Room for n more entries in lists 1 to 13.
    void Reserve(size_t n);
    void Add(Object& object);
    // Under the registry lock: writes each entry's class ID into its object and enters it in the map.
    void RegisterAll();
    void AwakeAllSortedById(int32_t awakeMode);
    void AwakeAll(int32_t awakeMode, bool checkConsistency);
    static void AwakeObject(Object& object, int32_t awakeMode);
    void Clear();
    // Drops the entries of objects destroyed since they were added (after RegisterAll).
    void DropDestroyed();

    const dynamic_array<Item>& GetList(int32_t index) const { return m_Lists[index]; }
    bool IsEmpty() const;

private:
    dynamic_array<Item> m_Lists[kListCount];
};
