#pragma once
// Unloading unused assets: a mark-and-sweep pass over every live object. Scene components, objects
// flagged not to be unloaded and what the registered root providers declare are the roots; everything
// reachable through object references stays; the rest is deleted through batched deletion.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/serialize/GenerateIDFunctor.h"

class Object;

class GenericSlowGarbageCollector : public GenerateIDFunctor
{
public:
    struct Entry
    {
        Object* object;
        uint32_t bits; // 0..28 class ID, 29 marked, 30 stored in a file, 31 do not unload
    };
    enum : uint32_t
    {
        kClassIdMask = 0x1FFFFFFFu,
        kMarkedBit = 1u << 29,
        kPersistentBit = 1u << 30,
        kDoNotUnloadBit = 1u << 31,
    };

    GenericSlowGarbageCollector();
    ~GenericSlowGarbageCollector() override;
    GenericSlowGarbageCollector(const GenericSlowGarbageCollector&) = delete;
    GenericSlowGarbageCollector& operator=(const GenericSlowGarbageCollector&) = delete;

    // Marks the entry of the ID when it is a candidate not yet marked; answers the ID unchanged.
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override;

    // The steps of one collection (UnloadUnusedAssets runs them in order).
    void BuildTable();
    void BuildMap();
    void MarkAll();
    // Instance IDs of the unmarked entries, and of those that are script components.
    void CollectUnmarked(std::vector<int32_t>& all, std::vector<int32_t>& scripts) const;
    size_t GetTableSize() const;

private:
    struct State;
    void MarkEntry(size_t index, bool asRoot);
    void Visit(size_t index);
    State* m_State;
};

typedef void (*UnusedAssetRootCallback)(GenericSlowGarbageCollector& collector);
// Other subsystems (managers, asset bundles, the script side) declare the objects they keep.
void RegisterUnusedAssetRootCallback(UnusedAssetRootCallback callback);
void UnregisterUnusedAssetRootCallback(UnusedAssetRootCallback callback);

// Runs one collection; answers the number of objects deleted.
int32_t UnloadUnusedAssets(bool traceScriptReferences);
bool IsLeafClassForUnusedAssets(int32_t classID);
