#pragma once
// Stand-ins for managers other subsystems own, registered under their real class IDs and names, and
// a persistent-manager double that serves a "globalgamemanagers" file of them.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PersistentManagerInterface.h"

namespace managers_test
{
#define MANAGERS_TEST_GLOBAL_MANAGER(ClassName, ID)                                                          \
    class ClassName : public GlobalGameManager                                                               \
    {                                                                                                        \
        TORVO_DECLARE_CLASS(ClassName, GlobalGameManager, ID)                                                \
                                                                                                             \
    public:                                                                                                  \
        ClassName(MemoryLabel label, CreationRegistration mode) : GlobalGameManager(label, mode) {}          \
    };

MANAGERS_TEST_GLOBAL_MANAGER(TestPlayerSettings, 129)
MANAGERS_TEST_GLOBAL_MANAGER(TestInputManager, 13)
MANAGERS_TEST_GLOBAL_MANAGER(TestGraphicsSettings, 30)
MANAGERS_TEST_GLOBAL_MANAGER(TestTimeManager, 5)
MANAGERS_TEST_GLOBAL_MANAGER(TestBuildSettings, 141)
MANAGERS_TEST_GLOBAL_MANAGER(TestQualitySettings, 47)
MANAGERS_TEST_GLOBAL_MANAGER(TestRuntimeInitializeOnLoadManager, 300)
#undef MANAGERS_TEST_GLOBAL_MANAGER

class TestRenderSettings : public LevelGameManager
{
    TORVO_DECLARE_CLASS(TestRenderSettings, LevelGameManager, 104)

public:
    TestRenderSettings(MemoryLabel label, CreationRegistration mode) : LevelGameManager(label, mode) {}
};

// The preload data stand-in: its asset list is kept by the double.
class TestPreloadData : public Object
{
    TORVO_DECLARE_CLASS(TestPreloadData, Object, 150)

public:
    TestPreloadData(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
};

// A concrete asset with a name and nothing else.
class TestNamedAsset : public NamedObject
{
    TORVO_DECLARE_CLASS(TestNamedAsset, NamedObject, 1020)

public:
    TestNamedAsset(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode) {}
};

void RegisterManagerTestClassCallbacks();

// Serves files as tables of (path ID -> class ID). Instance IDs are handed out 2, 4, 6 ... in the
// order pairs are first asked for; reading an ID creates an object of the table's class.
class FakeManagerFiles : public PersistentObjectProvider, public ManagerFileProvider
{
public:
    FakeManagerFiles();
    ~FakeManagerFiles() override;

    Object* ReadObjectById(int32_t instanceID) override;

    int32_t GetInstanceIDFromPathAndFileID(const std::string& path, int64_t pathID) override;
    void CollectPreloadDataAssets(Object& preloadData, std::vector<int32_t>& instanceIDs) override;
    void LoadObjectsThreaded(const std::vector<int32_t>& instanceIDs) override;
    bool LoadFileCompletely(const std::string& path) override;

    // The contents of the files: path -> (path ID -> class ID).
    std::map<std::string, std::map<int64_t, int32_t>> m_Files;
    std::map<std::pair<std::string, int64_t>, int32_t> m_IDs;
    std::map<int32_t, std::pair<std::string, int64_t>> m_Locations;
    std::vector<int32_t> m_PreloadAssets;
    std::vector<int32_t> m_Reads;
    std::vector<std::vector<int32_t>> m_ThreadedLoads;
    std::vector<std::string> m_CompleteLoads;
    bool m_FailCompleteLoad = false;
    int32_t m_NextID = 2;
};
} // namespace managers_test
