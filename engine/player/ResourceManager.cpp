#include "engine/player/ResourceManager.h"

#include <algorithm>

#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"

TORVO_IMPLEMENT_CLASS(ResourceManager, "ResourceManager")

namespace
{
constexpr int32_t kMonoScriptClassID = 115;
ResourceManager::StoredClassIDQuery g_StoredClassIDQuery = nullptr;
} // namespace

void ResourceManager::SetStoredClassIDQuery(StoredClassIDQuery query)
{
    g_StoredClassIDQuery = query;
}

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(1);

    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (auto& entry : m_Container)
            transfer.Transfer(entry.second, "second");
        for (ResourceManager_Dependency& record : m_DependentAssets)
        {
            transfer.Transfer(record.m_Object, "m_Object");
            for (PPtr<Object>& dependency : record.m_Dependencies)
                transfer.Transfer(dependency, "data");
        }
        return;
    }

    std::vector<std::pair<std::string, PPtr<Object>>> entries;
    if constexpr (!TransferFunction::IsReading())
        entries.assign(m_Container.begin(), m_Container.end());
    transfer.TransferWithTypeString(entries, "m_Container", "map");
    if constexpr (TransferFunction::IsReading())
    {
        if (transfer.DidReadLastProperty())
        {
            m_Container.clear();
            for (auto& entry : entries)
                m_Container.emplace(std::move(entry.first), entry.second);
        }
    }
    transfer.Transfer(m_DependentAssets, "m_DependentAssets");
    if constexpr (TransferFunction::IsReading())
        SortDependentAssets();
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(ResourceManager)

void ResourceManager::AddResource(const std::string& path, PPtr<Object> object)
{
    m_Container.emplace(path, object);
}

void ResourceManager::SetDependentAssets(const std::vector<ResourceManager_Dependency>& records)
{
    m_DependentAssets = records;
    SortDependentAssets();
}

void ResourceManager::SortDependentAssets()
{
    std::sort(m_DependentAssets.begin(), m_DependentAssets.end(),
              [](const ResourceManager_Dependency& a, const ResourceManager_Dependency& b)
              { return a.m_Object.GetInstanceID() < b.m_Object.GetInstanceID(); });
}

ResourceManager::Range ResourceManager::GetPathRange(const std::string& path) const
{
    std::string key = path;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return m_Container.equal_range(key);
}

const ResourceManager_Dependency* ResourceManager::FindDependency(int32_t instanceID) const
{
    auto it = std::lower_bound(m_DependentAssets.begin(), m_DependentAssets.end(), instanceID,
                               [](const ResourceManager_Dependency& record, int32_t id)
                               { return record.m_Object.GetInstanceID() < id; });
    if (it == m_DependentAssets.end() || it->m_Object.GetInstanceID() != instanceID)
        return nullptr;
    return &*it;
}

void ResourceManager::Visit(int32_t instanceID, bool scriptsOnly, std::vector<int32_t>& visited)
{
    if (std::find(visited.begin(), visited.end(), instanceID) != visited.end())
        return;
    const ResourceManager_Dependency* record = FindDependency(instanceID);
    if (record == nullptr)
        return;
    visited.push_back(instanceID);
    // Copied: loading runs other code, which must not invalidate the walk.
    const std::vector<PPtr<Object>> dependencies = record->m_Dependencies;
    for (const PPtr<Object>& dependency : dependencies)
    {
        const int32_t id = dependency.GetInstanceID();
        if (scriptsOnly)
        {
            int32_t classID = 0;
            if (Object* live = Object::IDToPointer(id))
                classID = live->GetClassID();
            else if (g_StoredClassIDQuery != nullptr)
                classID = g_StoredClassIDQuery(id);
            if (classID == kMonoScriptClassID)
                (void)dependency.Dereference();
        }
        else
        {
            (void)dependency.Dereference();
        }
        Visit(id, scriptsOnly, visited);
    }
}

void ResourceManager::PreloadDependencies(int32_t instanceID)
{
    std::vector<int32_t> visited;
    Visit(instanceID, true, visited);
    visited.clear();
    Visit(instanceID, false, visited);
}

ResourceManager* GetResourceManagerPtr()
{
    return dynamic_instanceID_cast<ResourceManager>(GetManagerFromContext(kResourceManager));
}

void RegisterResourceManagerClassCallbacks()
{
    RegisterClassCallbacks(ResourceManager::kClassID, &ResourceManager::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
