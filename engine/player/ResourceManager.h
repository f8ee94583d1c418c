#pragma once
// ResourceManager: the index of assets scripts load by path, a multimap from lower-case path to
// object reference plus each asset's dependency list. Global manager slot 12, read-only after loading.
// A hashed index over the multimap answers the lookups by path; the multimap keeps the byte order the
// stored form and the folder walks use.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/objects/GameManager.h"
#include "engine/objects/PPtr.h"

struct ResourceManager_Dependency
{
    PPtr<Object> m_Object;
    std::vector<PPtr<Object>> m_Dependencies;

    static const char* GetTypeString() { return "ResourceManager_Dependency"; }
    static constexpr bool MightContainPPtr() { return true; }
    // Instantiating it needs engine/objects/PPtrTransfer.h.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Object, "m_Object");
        transfer.Transfer(m_Dependencies, "m_Dependencies");
    }
};

class ResourceManager : public GlobalGameManager
{
    TORVO_DECLARE_CLASS(ResourceManager, GlobalGameManager, 147)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    // Byte-wise key order; equal keys keep their insertion (read) order.
    typedef std::multimap<std::string, PPtr<Object>> Container;
    typedef std::pair<Container::const_iterator, Container::const_iterator> Range;

    ResourceManager(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode) {}
    ~ResourceManager() override {}

    bool HasClassFlag() const override { return true; }

    // The entries stored under the path with ASCII "A".."Z" lower-cased, in container order.
    Range GetPathRange(std::string_view path) const;
    // The same lookup for a caller that mostly wants the first entry: its object reference comes from the
    // index itself, without a walk of the multimap; `first` is the first entry of the range (the end of
    // the container when nothing is stored under the path).
    struct PathMatch
    {
        bool found = false;
        PPtr<Object> object;
        Container::const_iterator first;
    };
    PathMatch FindPath(std::string_view path) const;
    Range GetContainerRange() const { return Range(m_Container.begin(), m_Container.end()); }
    // Loads the script assets the asset depends on (directly or not), then every dependency.
    void PreloadDependencies(int32_t instanceID);

    // Fills the index as a read would (inserting after equal keys; records sorted afterwards).
    void AddResource(const std::string& path, PPtr<Object> object);
    void SetDependentAssets(const std::vector<ResourceManager_Dependency>& records);
    const std::vector<ResourceManager_Dependency>& GetDependentAssets() const { return m_DependentAssets; }

    // The class ID of a stored object not loaded yet, as the persistent manager records it
    // (installed by the persistent manager; without it such objects count as not scripts).
    typedef int32_t (*StoredClassIDQuery)(int32_t instanceID);
    static void SetStoredClassIDQuery(StoredClassIDQuery query);

private:
    // One stored key of the hashed index, a cache line: the low half of its folded hash (the high bits
    // pick its slot), its size, its first entry in the multimap and that entry's object, and the key's
    // bytes when they fit here (a longer key is read from the multimap). Open addressing with linear
    // probing, so a lookup that finds its key reads one slot and nothing of the multimap.
    struct alignas(64) PathSlot
    {
        static constexpr size_t kInlineKey = 40;

        uint32_t tag = 0;
        uint32_t size = 0;
        Container::const_iterator first;
        int32_t firstInstanceID = 0;
        bool used = false;
        char key[kInlineKey];

        bool HoldsKey(std::string_view stored) const;
    };

    const PathSlot* FindSlot(std::string_view path) const;
    PathSlot* FindStoredKey(const std::string& key);
    // Files an entry just inserted (after its key's other entries) in the hashed index.
    void IndexEntry(Container::const_iterator entry);
    void PlaceSlot(const PathSlot& slot, uint64_t hash);
    void RebuildPathIndex();
    void SortDependentAssets();
    const ResourceManager_Dependency* FindDependency(int32_t instanceID) const;
    void Visit(int32_t instanceID, bool scriptsOnly, std::vector<int32_t>& visited);

    Container m_Container;
    std::vector<PathSlot> m_PathSlots; // a power of two of them, at most half in use (or none at all)
    size_t m_PathKeys = 0;
    uint32_t m_PathShift = 0; // the hash's upper bits pick the slot
    std::vector<ResourceManager_Dependency> m_DependentAssets;
};

ResourceManager* GetResourceManagerPtr();

void RegisterResourceManagerClassCallbacks();
