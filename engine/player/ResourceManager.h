#pragma once
// ResourceManager: the index of assets scripts load by path, a multimap from lower-case path to
// object reference plus each asset's dependency list. Global manager slot 12, read-only after loading.
#include <cstdint>
#include <map>
#include <string>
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
    Range GetPathRange(const std::string& path) const;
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
    void SortDependentAssets();
    const ResourceManager_Dependency* FindDependency(int32_t instanceID) const;
    void Visit(int32_t instanceID, bool scriptsOnly, std::vector<int32_t>& visited);

    Container m_Container;
    std::vector<ResourceManager_Dependency> m_DependentAssets;
};

ResourceManager* GetResourceManagerPtr();

void RegisterResourceManagerClassCallbacks();
