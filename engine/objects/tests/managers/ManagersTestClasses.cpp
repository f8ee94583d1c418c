#include "engine/objects/tests/managers/ManagersTestClasses.h"

#include "engine/objects/ClassRegistry.h"

TORVO_IMPLEMENT_CLASS(managers_test::TestPlayerSettings, "PlayerSettings")
TORVO_IMPLEMENT_CLASS(managers_test::TestInputManager, "InputManager")
TORVO_IMPLEMENT_CLASS(managers_test::TestGraphicsSettings, "GraphicsSettings")
TORVO_IMPLEMENT_CLASS(managers_test::TestTimeManager, "TimeManager")
TORVO_IMPLEMENT_CLASS(managers_test::TestBuildSettings, "BuildSettings")
TORVO_IMPLEMENT_CLASS(managers_test::TestQualitySettings, "QualitySettings")
TORVO_IMPLEMENT_CLASS(managers_test::TestRuntimeInitializeOnLoadManager, "RuntimeInitializeOnLoadManager")
TORVO_IMPLEMENT_CLASS(managers_test::TestRenderSettings, "RenderSettings")
TORVO_IMPLEMENT_CLASS(managers_test::TestPreloadData, "PreloadData")
TORVO_IMPLEMENT_CLASS(managers_test::TestNamedAsset, "TestNamedAsset")

namespace managers_test
{
// The IDs repeat those given to TORVO_DECLARE_CLASS in the header, so a changed ID has to change
// in both places.
void RegisterManagerTestClassCallbacks()
{
    RegisterClassCallbacks(129, &TestPlayerSettings::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(13, &TestInputManager::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(30, &TestGraphicsSettings::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(5, &TestTimeManager::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(141, &TestBuildSettings::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(47, &TestQualitySettings::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(300, &TestRuntimeInitializeOnLoadManager::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
    RegisterClassCallbacks(104, &TestRenderSettings::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(150, &TestPreloadData::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(1020, &TestNamedAsset::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}

FakeManagerFiles::FakeManagerFiles()
{
    SetPersistentObjectProvider(this);
    SetManagerFileProvider(this);
}

FakeManagerFiles::~FakeManagerFiles()
{
    // Both hooks go back to null, not to an earlier provider, so two doubles with overlapping
    // lifetimes do not nest.
    SetPersistentObjectProvider(nullptr);
    SetManagerFileProvider(nullptr);
}

Object* FakeManagerFiles::ReadObjectById(int32_t instanceID)
{
    // Recorded before any lookup, so reads that end in null are listed too.
    m_Reads.push_back(instanceID);
    auto location = m_Locations.find(instanceID);
    if (location == m_Locations.end())
        return nullptr;
    // An ID may exist for a pair that m_Files does not hold, because IDs are given out without
    // checking the contents; such a read returns null.
    auto file = m_Files.find(location->second.first);
    if (file == m_Files.end())
        return nullptr;
    auto entry = file->second.find(location->second.second);
    if (entry == file->second.end())
        return nullptr;
    Object* object = Object::CreateByClassId(entry->second, instanceID, kMemBaseObject, kRegisterNow);
    if (object != nullptr)
        Object::SetIsPersistent(object, true);
    return object;
}

int32_t FakeManagerFiles::GetInstanceIDFromPathAndFileID(const std::string& path, int64_t pathID)
{
    auto it = m_IDs.find({path, pathID});
    if (it != m_IDs.end())
        return it->second;
    const int32_t id = m_NextID;
    m_NextID += 2;
    // m_IDs and m_Locations are inverses and must be filled together: without the second entry
    // ReadObjectById could not resolve the new ID.
    m_IDs[{path, pathID}] = id;
    m_Locations[id] = {path, pathID};
    return id;
}

void FakeManagerFiles::CollectPreloadDataAssets(Object&, std::vector<int32_t>& instanceIDs)
{
    // Replaces whatever the caller's vector held; the preload object itself is ignored.
    instanceIDs = m_PreloadAssets;
}

void FakeManagerFiles::LoadObjectsThreaded(const std::vector<int32_t>& instanceIDs)
{
    m_ThreadedLoads.push_back(instanceIDs);
}

bool FakeManagerFiles::LoadFileCompletely(const std::string& path)
{
    // The path is recorded even when m_FailCompleteLoad makes the call report failure.
    m_CompleteLoads.push_back(path);
    return !m_FailCompleteLoad;
}
} // namespace managers_test
