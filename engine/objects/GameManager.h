#pragma once
// Managers: engine-wide settings and services that are engine objects of their own. Project-wide
// managers derive from GlobalGameManager and live for the whole run; per-scene managers derive from
// LevelGameManager. Every manager has a fixed slot in the manager context (27 slots), through which
// other code reaches it; the global slots are filled from the file "globalgamemanagers".
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/Object.h"

class GameManager : public Object
{
    TORVO_DECLARE_CLASS(GameManager, Object, 9)

public:
    GameManager(MemoryLabel label, CreationRegistration mode) : Object(label, mode) {}
    ~GameManager() override {}

    // Empties every context slot that holds this manager.
    void CleanupBeforeDestroy() override;

    // Operations of managers, after Object's.
    virtual bool IsManagerObject() const { return true; }
    // Network shut-down when the application quits (network managers only).
    virtual void NetworkOnApplicationQuit() {}
    // The per-frame network update the player loop calls on slots 13 and 14.
    virtual void NetworkUpdate() {}
};

class GlobalGameManager : public GameManager
{
    TORVO_DECLARE_CLASS(GlobalGameManager, GameManager, 6)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    GlobalGameManager(MemoryLabel label, CreationRegistration mode) : GameManager(label, mode) {}
    ~GlobalGameManager() override {}
    // The registered name of the object's class.
    const char* GetName() const override;
};

class LevelGameManager : public GameManager
{
    TORVO_DECLARE_CLASS(LevelGameManager, GameManager, 3)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    LevelGameManager(MemoryLabel label, CreationRegistration mode) : GameManager(label, mode) {}
    ~LevelGameManager() override {}
    const char* GetName() const override;
};

// The slots of the manager context, in slot order, with the registered class name each slot holds: one
// table for the slot numbers and the names. The global managers (loaded from "globalgamemanagers") come
// first, then the managers of the loaded level.
#define TORVO_GLOBAL_MANAGER_SLOTS(X)                                                                      \
    X(kPlayerSettings, "PlayerSettings")                                                                   \
    X(kInputManager, "InputManager")                                                                       \
    X(kTagManager, "TagManager")                                                                           \
    X(kAudioManager, "AudioManager")                                                                       \
    X(kScriptMapper, "ScriptMapper")                                                                       \
    X(kMonoManager, "MonoManager")                                                                         \
    X(kGraphicsSettings, "GraphicsSettings")                                                               \
    X(kTimeManager, "TimeManager")                                                                         \
    X(kDelayedCallManager, "DelayedCallManager")                                                           \
    X(kPhysicsManager, "PhysicsManager")                                                                   \
    X(kBuildSettings, "BuildSettings")                                                                     \
    X(kQualitySettings, "QualitySettings")                                                                 \
    X(kResourceManager, "ResourceManager")                                                                 \
    X(kNetworkManager, "NetworkManager")                                                                   \
    X(kMasterServerInterface, "MasterServerInterface")                                                     \
    X(kNavMeshAreas, "NavMeshAreas")                                                                       \
    X(kPhysics2DSettings, "Physics2DSettings")                                                             \
    X(kTorvoAdsSettings, "TorvoAdsSettings")                                                               \
    X(kClusterInputManager, "ClusterInputManager")                                                         \
    X(kRuntimeInitializeOnLoadManager, "RuntimeInitializeOnLoadManager")                                   \
    X(kCloudWebServicesManager, "CloudWebServicesManager")                                                 \
    X(kTorvoAnalyticsManager, "TorvoAnalyticsManager")                                                     \
    X(kTorvoConnectSettings, "TorvoConnectSettings")
#define TORVO_LEVEL_MANAGER_SLOTS(X)                                                                       \
    X(kSceneSettings, "SceneSettings")                                                                     \
    X(kRenderSettings, "RenderSettings")                                                                   \
    X(kLightmapSettings, "LightmapSettings")                                                               \
    X(kNavMeshSettings, "NavMeshSettings")

#define TORVO_MANAGER_SLOT_ENUM(slot, className) slot,
enum ManagerSlot : int32_t
{
    TORVO_GLOBAL_MANAGER_SLOTS(TORVO_MANAGER_SLOT_ENUM)
    kGlobalManagerCount,
    kLastGlobalManagerSlot = kGlobalManagerCount - 1, // so that the level slots follow the global ones
    TORVO_LEVEL_MANAGER_SLOTS(TORVO_MANAGER_SLOT_ENUM)
    kManagerCount,
};
#undef TORVO_MANAGER_SLOT_ENUM
static_assert(kDelayedCallManager == 8 && kGlobalManagerCount == 23 && kSceneSettings == 23 &&
                  kManagerCount == 27,
              "manager slot numbers are part of the file format");

struct ManagerContext
{
    Object* m_Managers[kManagerCount];
    int32_t m_ManagerClassIDs[kManagerCount];
};

ManagerContext& GetManagerContext();
// The registered class name each slot must hold.
const char* GetManagerSlotClassName(int32_t slot);
// Looks the class ID of every slot up by its class name (-1 when the class is not registered). Runs
// once during initialisation, after class registration and before any manager is loaded.
void InitializeManagerContext();

Object* GetManagerFromContext(int32_t slot);
inline void* GetManagerPtrFromContext(int32_t slot)
{
    return GetManagerFromContext(slot);
}
bool HasManagerInContext(int32_t slot);
void SetManagerPtrInContext(int32_t slot, Object* manager);

// What the manager loading needs of the persistent manager and of the preload data, beyond the
// object lookups of PersistentManagerInterface.h. The persistent manager installs its
// implementation; without one no manager file can be read.
class ManagerFileProvider
{
public:
    virtual ~ManagerFileProvider() = default;
    // The instance ID of the object (path, path ID), allocated when the object was never seen.
    virtual int32_t GetInstanceIDFromPathAndFileID(const std::string& path, int64_t pathID) = 0;
    // The instance IDs of a preload data object's asset list, in list order.
    virtual void CollectPreloadDataAssets(Object& preloadData, std::vector<int32_t>& instanceIDs) = 0;
    virtual void LoadObjectsThreaded(const std::vector<int32_t>& instanceIDs) = 0;
    // Loads every object of the file; false when it cannot be registered or opened.
    virtual bool LoadFileCompletely(const std::string& path) = 0;
};
ManagerFileProvider* GetManagerFileProvider();
void SetManagerFileProvider(ManagerFileProvider* provider);

// Loads the managers needed before graphics (slots 0, 1, 10, 6, 11, 19). Empty text on success,
// else the failure text naming the slot's class and number.
std::string LoadGlobalManagersNoGraphics(const std::string& path);
// Loads the global managers whose bit is set in the mask, then the preload data and its file.
std::string LoadGlobalManagersWithGraphics(const std::string& managerPath, const std::string& preloadDataPath,
                                           uint32_t slotMask);

// Hands the three manager base classes to the class registry.
void RegisterGameManagerClassCallbacks();
