#pragma once
// The runtime scene manager: the scenes of the running player, the active one, the objects kept
// across single-mode loads and each scene's four per-scene settings managers. Scene loads run on the
// preload thread; their load operation calls back into this manager while it integrates on the main
// thread.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/objects/transform/Transform.h"

class AwakeFromLoadQueue;
class LoadSceneOperation;

enum SceneState : int32_t
{
    kSceneUnloaded = 0,
    kSceneLoading = 1,
    kSceneLoaded = 2,
};

// Scene load modes.
enum SceneLoadOperationMode : int32_t
{
    kSceneLoadModeSingle = 0,
    kSceneLoadModeAdditive = 1,
    kSceneLoadModeFirstScene = 2,
};

constexpr int32_t kSceneSettingsManagerCount = 4; // manager-context slots 23 to 26

// One scene record, owned by the manager. Its root transforms form a circular list through a head
// node held here; each linked root points back to its scene.
class Scene
{
public:
    Scene(int32_t handle, const std::string& path, const std::string& sharedAssetsPath, int32_t buildIndex);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    int32_t GetHandle() const { return m_Handle; }
    const std::string& GetPath() const { return m_Path; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    const std::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    int32_t GetState() const { return m_State; }
    void SetState(int32_t state) { m_State = state; }
    bool IsLoaded() const { return m_State == kSceneLoaded; }
    uint8_t* GetAssetBundleIdentity() { return m_AssetBundleIdentity; }

    int32_t GetSettingsManager(int32_t index) const { return m_SettingsManagers[index]; }
    void SetSettingsManager(int32_t index, int32_t instanceID) { m_SettingsManagers[index] = instanceID; }

    // Links the transform at the end of the root list (nothing when it is already linked) and makes
    // this scene its owning scene.
    static void AddRootTransform(Scene* scene, Transform& transform);
    // Unlinks the transform when linked; its owning scene becomes null in every case.
    static void RemoveRootTransform(Transform& transform);
    // The linked roots in list order.
    std::vector<Transform*> GetRoots() const;
    // The first root transform, or null for a scene without roots.
    Transform* GetFirstRoot() const;
    bool HasRoots() const { return m_RootHead.next != &m_RootHead; }
    // Unlinks every root, clearing their scene pointers.
    void DetachAllRoots();

private:
    int32_t m_Handle;
    std::string m_Path;
    std::string m_Name;
    std::string m_SharedAssetsPath;
    uint8_t m_AssetBundleIdentity[16];
    int32_t m_BuildIndex;
    int32_t m_State;
    int32_t m_SettingsManagers[kSceneSettingsManagerCount];
    TransformRootListNode m_RootHead;
};

// The last path component without its extension.
std::string SceneNameFromPath(const std::string& path);

// The script side's scene events; the scripting bridge installs its implementation.
class SceneScriptNotifications
{
public:
    virtual ~SceneScriptNotifications() = default;
    virtual void SceneUnloaded(int32_t /*handle*/) {}
    virtual void SceneLoaded(int32_t /*handle*/, int32_t /*loadMode*/) {}
    virtual void ActiveSceneChanged(int32_t /*previousHandle*/, int32_t /*newHandle*/) {}
};
// Null installs the silent default, so the scene events never call through a null pointer.
void SetSceneScriptNotifications(SceneScriptNotifications* notifications);
// The installed notifications (the silent default when none was installed); never null.
SceneScriptNotifications* GetSceneScriptNotifications();

// What a scene load resolves to.
struct SceneLoadTarget
{
    std::string scenePath;
    std::string levelFileName;
    std::string sharedAssetsPath;
    int32_t buildIndex = -1;
};

class RuntimeSceneManager
{
public:
    RuntimeSceneManager();
    virtual ~RuntimeSceneManager();

    // Creates the scene record and its load operation, marks the scene loading and queues the
    // operation (with an unload of unreferenced assets for single loads). The caller owns one
    // reference to the operation.
    LoadSceneOperation* CreateSceneLoad(const std::string& scenePath, const std::string& levelFileName,
                                        const std::string& sharedAssetsPath, const uint8_t* assetBundleIdentity,
                                        int32_t buildIndex, int32_t mode, bool synchronous, Scene** outScene);
    // Loads and integrates at once; answers the scene.
    Scene* LoadSceneSync(const std::string& scenePath, const std::string& levelFileName,
                         const std::string& sharedAssetsPath, const uint8_t* assetBundleIdentity, int32_t buildIndex,
                         int32_t mode);
    // Resolves a scene name (index -1) or a build index to the files to load.
    bool ResolveSceneLoadTarget(const std::string& name, int32_t buildIndex, SceneLoadTarget& target);

    Scene* CreateEmptyActiveScene();
    bool SetActiveScene(Scene* scene);
    Scene* GetActiveScene() const { return m_ActiveScene; }
    virtual Scene* GetSceneByHandle(int32_t handle) const;
    // The active scene, else the top of the integrating stack, else null.
    Scene* GetActiveOrIntegratingScene() const;
    Scene* GetLastIntegratingScene() const
    {
        return m_IntegratingScenes.empty() ? nullptr : m_IntegratingScenes.back();
    }
    void PushIntegratingScene(Scene* scene);
    // Marks the top scene loaded and makes it active when none is.
    void PopIntegratingScene();
    // Removes a scene whose load never finished.
    void DropLoadingScene(Scene* scene);

    bool UnloadScene(Scene* scene);
    virtual void MergeScenes(Scene* source, Scene* destination);
    void UnloadAllScenes();
    // Destroys the objects of the current scenes except `keep` (and persistent objects), then
    // unloads every scene.
    void UnloadCurrentScenes(const std::set<int32_t>& keep);

    bool DontDestroyOnLoad(Object* object);
    // The kept objects that still exist and what they reference; dead entries are dropped.
    void CollectKeptObjects(std::set<int32_t>& instanceIDs);
    // Takes the scene's settings managers from the loaded objects, creating the missing ones.
    void LoadSceneSettingsManagers(Scene* scene, const std::vector<Object*>& loadedObjects);
    void CleanupAfterSceneLoad();

    size_t GetSceneCount() const { return m_Scenes.size(); }
    Scene* GetSceneAt(size_t index) const { return m_Scenes[index]; }
    size_t GetLoadedSceneCount() const;
    const std::vector<int32_t>& GetKeptObjects() const { return m_KeptObjects; }
    void ClearKeptObjects() { m_KeptObjects.clear(); }

private:
    Scene* NewScene(const std::string& path, const std::string& sharedAssetsPath, int32_t buildIndex);
    void RemoveAndFree(Scene* scene);
    void DestroySettingsManagers(Scene* scene);

    std::vector<Scene*> m_Scenes;
    Scene* m_ActiveScene;
    std::vector<Scene*> m_IntegratingScenes;
    std::vector<int32_t> m_KeptObjects;
};

// The process-wide manager (created and destroyed by the static callback list).
RuntimeSceneManager& GetSceneManager();
RuntimeSceneManager* GetSceneManagerPtr();

// What CreateSceneLoad uses to make and queue the load operation; the loading code installs it.
typedef LoadSceneOperation* (*SceneLoadOperationFactory)(Scene* scene, const std::string& levelFileName,
                                                          int32_t mode, bool synchronous);
void SetSceneLoadOperationFactory(SceneLoadOperationFactory factory);
// Waits until the preload thread has finished everything queued; installed with the factory.
typedef void (*SceneLoadWaiter)(LoadSceneOperation* operation);
void SetSceneLoadWaiter(SceneLoadWaiter waiter);
typedef void (*SceneLoadReleaser)(LoadSceneOperation* operation);
void SetSceneLoadReleaser(SceneLoadReleaser releaser);
// The path of a scene of a loaded asset bundle by its name, empty when no loaded bundle holds it; the
// asset-bundle manager installs it when it is created.
typedef std::string (*SceneBundlePathLookup)(const std::string& sceneName);
void SetSceneBundlePathLookup(SceneBundlePathLookup lookup);
SceneBundlePathLookup GetSceneBundlePathLookup();
