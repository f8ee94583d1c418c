#pragma once
// ResourceManager: the index of assets scripts load by path, a multimap from lower-case path to
// object reference plus each asset's dependency list. Global manager slot 12, read-only after loading.
// A hashed index over the multimap answers the lookups by path; the multimap keeps the byte order the
// stored form and the folder walks use.
#include <cstddef>
#include <cstdint>
#include <deque>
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
    ~ResourceManager() override { ForgetFirstObjects(); }

    bool HasClassFlag() const override { return true; }

    // The entries stored under the path with ASCII "A".."Z" lower-cased, in container order.
    Range GetPathRange(std::string_view path) const;
    // The same lookup for a caller that mostly wants the first entry: its object reference comes from the
    // index itself, without a walk of the multimap; `first` is the first entry of the range (the end of
    // the container when nothing is stored under the path). `loaded` is that object when a caller
    // remembered it (see RememberFirstObject) and it still exists under the reference's ID; null
    // otherwise, when the caller dereferences `object` itself.
    struct PathMatch
    {
        bool found = false;
        PPtr<Object> object;
        Object* loaded = nullptr;
        Container::const_iterator first;
        const void* key = nullptr; // the index's record of the path, for RememberFirstObject
    };
    PathMatch FindPath(std::string_view path) const;
    // Remembers the object a caller found behind a match's reference, when it is the registered object
    // of that ID, so that later lookups answer it without the object registry. The index hears of the
    // object's destruction through its destroy event and forgets it then; a rebuild of the index, a
    // remap of references and the manager's own end forget every remembered object.
    void RememberFirstObject(const PathMatch& match, Object* object);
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
    // One stored key of the hashed index, a cache line: its first entry in the multimap and that
    // entry's object, its size, and its bytes when they fit here (a longer key is read from the
    // multimap). The keys are kept in the order they were filed, each at a fixed address (the destroy
    // events of remembered objects name their key by it).
    struct alignas(64) PathKey
    {
        static constexpr size_t kInlineKey = 36;

        Container::const_iterator first;
        int32_t firstInstanceID = 0;
        uint32_t size = 0;
        Object* firstObject = nullptr; // remembered by RememberFirstObject, null when not
        char key[kInlineKey];

        const char* Bytes() const { return size <= kInlineKey ? key : first->first.data(); }
        bool HoldsKey(std::string_view stored) const;
    };
    // A slot of the open-addressed table over the keys (linear probing): the low half of the key's
    // folded hash (the high bits pick its slot) over the key's index plus one, 0 when empty. The table
    // is a sixth of the size the key records take, so its probes stay in the near caches, and a lookup
    // that finds its key reads one key record and nothing of the multimap.
    static uint64_t SlotOf(uint64_t hash, size_t index)
    {
        return (hash << 32) | static_cast<uint64_t>(index + 1);
    }

    const PathKey* FindKey(std::string_view path) const;
    PathKey* FindStoredKey(const std::string& key);
    // Files an entry just inserted (after its key's other entries) in the hashed index.
    void IndexEntry(Container::const_iterator entry);
    void PlaceSlot(uint64_t hash, size_t index);
    static void ForgetDestroyedObject(void* key, Object* object, int32_t eventCode);
    void ForgetFirstObjects();
    void RebuildPathIndex();
    void SortDependentAssets();
    const ResourceManager_Dependency* FindDependency(int32_t instanceID) const;
    void Visit(int32_t instanceID, bool scriptsOnly, std::vector<int32_t>& visited);

    Container m_Container;
    std::vector<uint64_t> m_PathSlots; // a power of two of them, at most three quarters in use (or none)
    std::deque<PathKey> m_PathKeys;
    uint32_t m_PathShift = 0; // the hash's upper bits pick the slot
    std::vector<ResourceManager_Dependency> m_DependentAssets;
};

ResourceManager* GetResourceManagerPtr();

void RegisterResourceManagerClassCallbacks();
