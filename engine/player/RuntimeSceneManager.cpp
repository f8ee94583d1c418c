/*
 * Owns the runtime's scenes and takes them from creation through loading, activation, merging and
 * unloading. CreateSceneLoad makes a scene and gives it to an installed factory;
 * PushIntegratingScene and PopIntegratingScene then bracket its integration, and the pop marks it
 * loaded and may make it active. Each scene keeps an intrusive list of root transforms and one
 * instance ID per settings manager slot. The global manager context mirrors the active scene's
 * slots, so code that switches scenes or destroys managers has to keep both in step. Scripts hear
 * of changes through global callbacks, which are forwarded to a replaceable notification object.
 */
#include "engine/interfaces/RuntimeSceneManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PPtr.h"
#include "engine/objects/UnloadUnusedAssets.h"
#include "engine/camera/QualitySettings.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/scripting/Scripting.h"
#include "engine/serialize/IDCollector.h"

namespace
{
SceneScriptNotifications g_NoNotifications;
// Never null: the setter puts the default object back when it is given null, so the callbacks
// below call through it without a test.
SceneScriptNotifications* g_Notifications = &g_NoNotifications;
// Loading is supplied from outside through these three pointers. Without the factory no scene can
// be loaded; the waiter and the releaser are optional, and LoadSceneSync skips whichever is not
// set.
SceneLoadOperationFactory g_LoadFactory = nullptr;
SceneLoadWaiter g_LoadWaiter = nullptr;
SceneLoadReleaser g_LoadReleaser = nullptr;

RegisteredStatic<RuntimeSceneManager> s_SceneManager(kMemSceneManager, 16, "SceneManager", "SceneManager",
                                                     kRegisteredStaticCreateAtStartup, 0);

// Scripts know scenes by handle, and 0 stands for no scene here and in the two callbacks that
// follow.
void OnSceneUnloaded(Scene* scene)
{
    g_Notifications->SceneUnloaded(scene != nullptr ? scene->GetHandle() : 0);
}

void OnAfterSceneAwake(Scene* scene, AwakeFromLoadQueue&, int32_t loadMode)
{
    g_Notifications->SceneLoaded(scene != nullptr ? scene->GetHandle() : 0, loadMode);
}

void OnActiveSceneChanged(Scene* previous, Scene* next)
{
    g_Notifications->ActiveSceneChanged(previous != nullptr ? previous->GetHandle() : 0,
                                        next != nullptr ? next->GetHandle() : 0);
}

// Every scene's settings managers are in use for the collection of unreferenced assets.
void OnAssetCollectionRoots(GenericSlowGarbageCollector& collector)
{
    RuntimeSceneManager* manager = GetSceneManagerPtr();
    if (manager == nullptr)
        return;
    // Settings managers are held by instance ID in their scene's slots, so they are reported by
    // ID; a slot of 0 is empty and is passed over.
    for (size_t i = 0; i != manager->GetSceneCount(); ++i)
        for (int32_t k = 0; k != kSceneSettingsManagerCount; ++k)
            if (const int32_t id = manager->GetSceneAt(i)->GetSettingsManager(k); id != 0)
                collector.GenerateInstanceID(id, kNoTransferFlags);
}

// Accepts a game object or one of its components and answers the game object; for null or an
// object of another kind the result is null.
GameObject* GameObjectOf(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (GameObject* gameObject = dynamic_instanceID_cast<GameObject>(object))
        return gameObject;
    if (Torvo::Component* component = dynamic_instanceID_cast<Torvo::Component>(object))
        return component->GetGameObjectPtr();
    return nullptr;
}

// Each root leaves the scene's list before its game object is destroyed, so the list never holds a
// freed transform (also when no player services unlink it, or a destroy handler destroys another
// root).
void DestroyRoots(Scene& scene)
{
    // Asks for the first root again on each pass instead of stepping along the list, since
    // destroying one object may unlink others. The removal shortens the list even for a root
    // without a game object, so the loop ends.
    while (Transform* root = scene.GetFirstRoot())
    {
        Scene::RemoveRootTransform(*root);
        if (GameObject* gameObject = root->GetGameObjectPtr())
            DestroyObject(gameObject);
    }
}
// Destroys a scene's former settings manager once its slot holds another one; the manager context
// then names the new one where it named the old.
struct ReleaseReplacedSettingsManager
{
    Scene* scene;
    int32_t slot;
    int32_t previous;
    // Runs at the end of the scope that changes the slot, whichever way that scope is left.
    // Nothing happens if the slot was empty before or has ended up with the same manager again.
    ~ReleaseReplacedSettingsManager()
    {
        const int32_t current = scene->GetSettingsManager(slot);
        if (previous == 0 || previous == current)
            return;
        Object* manager = DereferencePPtr(previous);
        if (manager == nullptr)
            return;
        // The context is switched before the old manager is destroyed, so it doesn't name a
        // destroyed object. If another scene's manager is in the context, it stays there.
        if (GetManagerFromContext(kSceneSettings + slot) == manager)
            SetManagerPtrInContext(kSceneSettings + slot, current != 0 ? DereferencePPtr(current) : nullptr);
        DestroyObject(manager);
    }
};
} // namespace

// ---- Scene ----

Scene::Scene(int32_t handle, const std::string& path, const std::string& sharedAssetsPath, int32_t buildIndex)
    : m_Handle(handle)
    , m_Path(path)
    , m_Name(SceneNameFromPath(path))
    , m_SharedAssetsPath(sharedAssetsPath)
    , m_AssetBundleIdentity{}
    , m_BuildIndex(buildIndex)
    , m_State(kSceneUnloaded)
    , m_SettingsManagers{0, 0, 0, 0}
{
    // The head is a sentinel in a circular list, and an empty list is a head linked to itself.
    // Adding and removing therefore need no special case for the first or last root.
    m_RootHead.next = m_RootHead.prev = &m_RootHead;
}

Scene::~Scene()
{
    // The nodes live inside the transforms and point at this scene's head, so they have to be
    // unlinked before the head's memory goes.
    DetachAllRoots();
}

// Appends at the tail, so roots keep the order in which they were added. A transform that is
// already linked is left where it is, even if that is another scene; to move one, call
// RemoveRootTransform first.
void Scene::AddRootTransform(Scene* scene, Transform& transform)
{
    TransformRootListNode& node = transform.GetRootListNode();
    if (scene == nullptr || node.IsLinked())
        return;
    node.owner = &transform;
    node.prev = scene->m_RootHead.prev;
    node.next = &scene->m_RootHead;
    // The old tail is reached through the head's prev, so its next is set before prev is
    // overwritten. With roots A and B, adding C makes B.next and the head's prev both point to C.
    scene->m_RootHead.prev->next = &node;
    scene->m_RootHead.prev = &node;
    transform.SetOwningScene(scene);
}

// Needs no scene argument, because a node in a circular list can be taken out through its
// neighbours alone. The owning scene is cleared even if the node was not linked, so calling this
// twice does no harm to the list.
void Scene::RemoveRootTransform(Transform& transform)
{
    TransformRootListNode& node = transform.GetRootListNode();
    if (node.IsLinked())
    {
        node.prev->next = node.next;
        node.next->prev = node.prev;
        node.prev = node.next = nullptr;
    }
    transform.SetOwningScene(nullptr);
}

// Returns a copy of the order, so a caller can unlink or move roots while walking the result.
std::vector<Transform*> Scene::GetRoots() const
{
    std::vector<Transform*> roots;
    for (const TransformRootListNode* node = m_RootHead.next; node != &m_RootHead; node = node->next)
        roots.push_back(node->owner);
    return roots;
}

Transform* Scene::GetFirstRoot() const
{
    return m_RootHead.next != &m_RootHead ? m_RootHead.next->owner : nullptr;
}

void Scene::DetachAllRoots()
{
    while (m_RootHead.next != &m_RootHead)
        RemoveRootTransform(*m_RootHead.next->owner);
}

// Cuts the folders off first, so a dot in a folder name is not taken for an extension.
// "Levels/v1.2/Intro.unity" gives "Intro", and "a.b.unity" gives "a.b". A leading dot is kept, so
// ".unity" stays as it is. Only '/' counts as a separator.
std::string SceneNameFromPath(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot != 0)
        name.erase(dot);
    return name;
}

void SetSceneScriptNotifications(SceneScriptNotifications* notifications)
{
    g_Notifications = notifications != nullptr ? notifications : &g_NoNotifications;
}

SceneScriptNotifications* GetSceneScriptNotifications()
{
    return g_Notifications;
}

void SetSceneLoadOperationFactory(SceneLoadOperationFactory factory)
{
    g_LoadFactory = factory;
}

void SetSceneLoadWaiter(SceneLoadWaiter waiter)
{
    g_LoadWaiter = waiter;
}

void SetSceneLoadReleaser(SceneLoadReleaser releaser)
{
    g_LoadReleaser = releaser;
}

// ---- RuntimeSceneManager ----

RuntimeSceneManager::RuntimeSceneManager() : m_ActiveScene(nullptr)
{
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneUnloaded.Register(&OnSceneUnloaded);
    callbacks.afterSceneAwake.Register(&OnAfterSceneAwake);
    callbacks.activeSceneChanged.Register(&OnActiveSceneChanged);
    callbacks.assetCollectionRoots.Register(&OnAssetCollectionRoots);
}

RuntimeSceneManager::~RuntimeSceneManager()
{
    // The callbacks go first, so none of them can run into this manager while its scenes are being
    // deleted.
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    callbacks.sceneUnloaded.Unregister(&OnSceneUnloaded);
    callbacks.afterSceneAwake.Unregister(&OnAfterSceneAwake);
    callbacks.activeSceneChanged.Unregister(&OnActiveSceneChanged);
    callbacks.assetCollectionRoots.Unregister(&OnAssetCollectionRoots);
    for (Scene* scene : m_Scenes)
        delete scene;
}

// The handle is drawn from the runtime instance IDs, so scenes and runtime objects share one
// number sequence. The new scene is owned by m_Scenes and starts out unloaded; the caller sets its
// next state.
Scene* RuntimeSceneManager::NewScene(const std::string& path, const std::string& sharedAssetsPath,
                                     int32_t buildIndex)
{
    Scene* scene = new Scene(Object::TakeRuntimeInstanceIdUnlocked(), path, sharedAssetsPath, buildIndex);
    m_Scenes.push_back(scene);
    return scene;
}

// Clears each place where the manager holds the scene before deleting it. It sends no callback and
// destroys no objects, so a loaded scene has to go through UnloadScene first.
void RuntimeSceneManager::RemoveAndFree(Scene* scene)
{
    m_Scenes.erase(std::remove(m_Scenes.begin(), m_Scenes.end(), scene), m_Scenes.end());
    m_IntegratingScenes.erase(std::remove(m_IntegratingScenes.begin(), m_IntegratingScenes.end(), scene),
                              m_IntegratingScenes.end());
    if (m_ActiveScene == scene)
        m_ActiveScene = nullptr;
    delete scene;
}

LoadSceneOperation* RuntimeSceneManager::CreateSceneLoad(const std::string& scenePath,
                                                         const std::string& levelFileName,
                                                         const std::string& sharedAssetsPath,
                                                         const uint8_t* assetBundleIdentity, int32_t buildIndex,
                                                         int32_t mode, bool synchronous, Scene** outScene)
{
    Scene* scene = NewScene(scenePath, sharedAssetsPath, buildIndex);
    // The identity is a fixed block of 16 bytes; without one the scene keeps the zeros from its
    // constructor.
    if (assetBundleIdentity != nullptr)
        std::memcpy(scene->GetAssetBundleIdentity(), assetBundleIdentity, 16);
    if (outScene != nullptr)
        *outScene = scene;
    if (g_LoadFactory == nullptr)
    {
        TORVO_ERROR("Scene loading is not available: no load operation factory is installed");
        // Takes back what was set up above, so a failed call leaves neither a scene in the list
        // nor a pointer to a freed one with the caller.
        RemoveAndFree(scene);
        if (outScene != nullptr)
            *outScene = nullptr;
        return nullptr;
    }
    // Set before the factory runs, so the operation starts with a scene that UnloadScene already
    // refuses to free.
    scene->SetState(kSceneLoading);
    // The factory queues the operation and, for single loads, the unload of unreferenced assets.
    return g_LoadFactory(scene, levelFileName, mode, synchronous);
}

Scene* RuntimeSceneManager::LoadSceneSync(const std::string& scenePath, const std::string& levelFileName,
                                          const std::string& sharedAssetsPath, const uint8_t* assetBundleIdentity,
                                          int32_t buildIndex, int32_t mode)
{
    Scene* scene = nullptr;
    LoadSceneOperation* operation = CreateSceneLoad(scenePath, levelFileName, sharedAssetsPath, assetBundleIdentity,
                                                    buildIndex, mode, true, &scene);
    if (operation == nullptr)
        return nullptr;
    // Waiting comes before releasing, and the operation is not touched after that. The scene
    // belongs to the manager, so it can be returned once the operation is gone.
    if (g_LoadWaiter != nullptr)
        g_LoadWaiter(operation);
    if (g_LoadReleaser != nullptr)
        g_LoadReleaser(operation);
    return scene;
}

// Turns a scene name or a build index into the files to load. A buildIndex of -1 means the name
// decides, first through the asset bundles and then through the build settings; with another index
// the name serves only for the error text.
bool RuntimeSceneManager::ResolveSceneLoadTarget(const std::string& name, int32_t buildIndex,
                                                 SceneLoadTarget& target)
{
    target = SceneLoadTarget();
    // A scene of a loaded asset bundle is loaded from the bundle, before the build settings are asked.
    if (SceneBundlePathLookup lookup = GetSceneBundlePathLookup(); buildIndex == -1 && lookup != nullptr)
    {
        std::string bundlePath = lookup(name);
        if (!bundlePath.empty())
        {
            // For a bundle scene one path serves as scene and level name, and the shared assets
            // name is derived from it: "Assets/A.unity" gives "Assets/A.unity.sharedAssets".
            target.scenePath = bundlePath;
            target.levelFileName = bundlePath;
            target.sharedAssetsPath = bundlePath + ".sharedAssets";
            return true;
        }
    }
    BuildSettings* build = GetBuildSettingsPtr();
    int32_t index = buildIndex;
    if (buildIndex == -1)
        index = build != nullptr ? build->GetSceneIndex(name) : -1;
    if (build != nullptr && index >= 0 && index < (int32_t)build->scenes.size())
    {
        target.scenePath = build->scenes[(size_t)index];
        // The level list may be shorter than the scene list; a scene beyond its end gets the
        // numbered name, such as "level3" for index 3.
        target.levelFileName = (size_t)index < build->levels.size() ? build->levels[(size_t)index]
                                                                     : Format("level%d", index);
        target.buildIndex = index;
    }
    else if (buildIndex != -1)
    {
        // An explicit index that can't be resolved fails here without a log entry, unlike an
        // unknown name, which is reported below.
        return false;
    }
    if (target.scenePath.empty() && target.levelFileName.empty())
    {
        const std::string message =
            Format("Scene '%s' (%d) couldn't be loaded because it has not been added to the build settings or the "
                   "AssetBundle has not been loaded.\nTo add a scene to the build settings use the menu File->Build "
                   "Settings...",
                   name.c_str(), buildIndex);
        ReportLogEntry(message, __LINE__, kLogModeError);
        return false;
    }
    // Reached only with a scene from the build settings, so buildIndex was set above: index 2
    // gives "sharedassets2.assets".
    target.sharedAssetsPath = Format("sharedassets%d.assets", target.buildIndex);
    return true;
}

// Builds a scene with no file behind it. The empty object list makes LoadSceneSettingsManagers
// create default managers. Both that and the loaded state have to come before SetActiveScene,
// which refuses a scene that isn't loaded and copies its managers into the context.
Scene* RuntimeSceneManager::CreateEmptyActiveScene()
{
    Scene* scene = NewScene(std::string(), std::string(), -1);
    scene->SetName(std::string());
    LoadSceneSettingsManagers(scene, std::vector<Object*>());
    scene->SetState(kSceneLoaded);
    SetActiveScene(scene);
    return scene;
}

// Returns true only if the active scene really changed; null, a scene not yet loaded and the
// current active scene all give false and send no callback.
bool RuntimeSceneManager::SetActiveScene(Scene* scene)
{
    if (scene == nullptr || !scene->IsLoaded() || scene == m_ActiveScene)
        return false;
    Scene* previous = m_ActiveScene;
    m_ActiveScene = scene;
    // An empty slot leaves the context entry as it was, so the previous scene's manager of that
    // kind may stay in use.
    for (int32_t k = 0; k != kSceneSettingsManagerCount; ++k)
        if (const int32_t id = scene->GetSettingsManager(k); id != 0)
            SetManagerPtrInContext(kSceneSettings + k, DereferencePPtr(id));
    // Sent last, so a handler that asks for the active scene or a settings manager already gets
    // the new one. The previous scene may be null.
    GetGlobalCallbacks().activeSceneChanged.Invoke(previous, scene);
    return true;
}

Scene* RuntimeSceneManager::GetSceneByHandle(int32_t handle) const
{
    for (Scene* scene : m_Scenes)
        if (scene->GetHandle() == handle)
            return scene;
    return nullptr;
}

// While the first scene is being integrated there is no active scene yet, so the scene in progress
// stands in for it.
Scene* RuntimeSceneManager::GetActiveOrIntegratingScene() const
{
    if (m_ActiveScene != nullptr)
        return m_ActiveScene;
    return GetLastIntegratingScene();
}

void RuntimeSceneManager::PushIntegratingScene(Scene* scene)
{
    m_IntegratingScenes.push_back(scene);
}

// Finishes the scene pushed last. It is marked loaded before SetActiveScene, which would otherwise
// refuse it. An active scene is not displaced, so a scene loaded in addition to others stays in
// the background.
void RuntimeSceneManager::PopIntegratingScene()
{
    if (m_IntegratingScenes.empty())
        return;
    Scene* scene = m_IntegratingScenes.back();
    m_IntegratingScenes.pop_back();
    scene->SetState(kSceneLoaded);
    if (m_ActiveScene == nullptr)
        SetActiveScene(scene);
}

void RuntimeSceneManager::DropLoadingScene(Scene* scene)
{
    // The pointer is only compared with the list and not followed until it is found there, so a
    // scene that was already removed is ignored.
    if (scene != nullptr && std::find(m_Scenes.begin(), m_Scenes.end(), scene) != m_Scenes.end())
        RemoveAndFree(scene);
}

size_t RuntimeSceneManager::GetLoadedSceneCount() const
{
    return (size_t)std::count_if(m_Scenes.begin(), m_Scenes.end(), [](Scene* s) { return s->IsLoaded(); });
}

// Empties each slot before its manager is destroyed, so the scene doesn't name an object on its
// way out. The context entry is cleared only if it holds this very manager; after another scene
// became active, it holds that scene's.
void RuntimeSceneManager::DestroySettingsManagers(Scene* scene)
{
    for (int32_t k = 0; k != kSceneSettingsManagerCount; ++k)
    {
        const int32_t id = scene->GetSettingsManager(k);
        scene->SetSettingsManager(k, 0);
        if (id == 0)
            continue;
        Object* manager = DereferencePPtr(id);
        if (manager != nullptr && GetManagerFromContext(kSceneSettings + k) == manager)
            SetManagerPtrInContext(kSceneSettings + k, nullptr);
        if (manager != nullptr)
            DestroyObject(manager);
    }
}

// Frees a scene together with its objects. A scene in the unloaded state skips the middle part and
// is removed without callbacks. The result is false for an unknown scene, one still loading and
// the last loaded one.
bool RuntimeSceneManager::UnloadScene(Scene* scene)
{
    if (scene == nullptr || std::find(m_Scenes.begin(), m_Scenes.end(), scene) == m_Scenes.end())
        return false;
    if (scene->GetState() == kSceneLoading)
        return false;
    if (scene->GetState() == kSceneLoaded)
    {
        // The count includes this scene, so 1 means no other loaded scene could take over as the
        // active one.
        if (GetLoadedSceneCount() == 1)
        {
            const std::string message = Format(
                "Unloading the last scene %s(build index: %d), is not supported. Please use "
                "SceneManager.LoadScene()/EditorSceneManager.OpenScene() to switch to another scene.",
                scene->GetPath().c_str(), scene->GetBuildIndex());
            ReportLogEntry(message, __LINE__, kLogModeWarning);
            return false;
        }
        if (scene == m_ActiveScene)
        {
            // Cleared before the search, so activeSceneChanged reports no previous scene and
            // scripts receive handle 0 for it. The first other loaded scene in list order takes
            // over.
            m_ActiveScene = nullptr;
            for (Scene* other : m_Scenes)
                if (other != scene && other->IsLoaded())
                {
                    SetActiveScene(other);
                    break;
                }
        }
        DestroyRoots(*scene);
        // Comes after the roots are destroyed but before the settings managers are, so a handler
        // can still reach the scene and its settings.
        GetGlobalCallbacks().sceneUnloaded.Invoke(scene);
        DestroySettingsManagers(scene);
        scene->SetState(kSceneUnloaded);
    }
    RemoveAndFree(scene);
    return true;
}

void RuntimeSceneManager::MergeScenes(Scene* source, Scene* destination)
{
    if (source == nullptr || destination == nullptr || source == destination)
        return;
    // Walks a copy, because each step takes a node out of the source list. The roots end up behind
    // those of the destination, in their old order.
    for (Transform* root : source->GetRoots())
    {
        // Has to come before the add, which ignores a transform that is still linked.
        Scene::RemoveRootTransform(*root);
        Scene::AddRootTransform(destination, *root);
    }
    // The source has no roots left at this point, so unloading it does not destroy the objects
    // that moved.
    UnloadScene(source);
}

// Empties the manager without destroying game objects: roots are only detached, so a caller that
// wants them gone destroys them first, as UnloadCurrentScenes does. Scenes still loading survive,
// and no scene is active afterwards.
void RuntimeSceneManager::UnloadAllScenes()
{
    // A pass of its own, so every loaded scene is announced while the others still exist.
    for (Scene* scene : m_Scenes)
        if (scene->IsLoaded())
            GetGlobalCallbacks().sceneUnloaded.Invoke(scene);
    std::vector<Scene*> remaining;
    for (Scene* scene : m_Scenes)
    {
        if (scene->GetState() == kSceneLoading)
        {
            remaining.push_back(scene);
            continue;
        }
        if (scene->IsLoaded())
        {
            DestroySettingsManagers(scene);
            scene->DetachAllRoots();
        }
        delete scene;
    }
    m_Scenes.swap(remaining);
    // Drops the integrating scenes that were deleted above. The comparison is by pointer against
    // the survivors, so a deleted scene is not read.
    m_IntegratingScenes.erase(std::remove_if(m_IntegratingScenes.begin(), m_IntegratingScenes.end(),
                                             [this](Scene* s) {
                                                 return std::find(m_Scenes.begin(), m_Scenes.end(), s) ==
                                                        m_Scenes.end();
                                             }),
                              m_IntegratingScenes.end());
    m_ActiveScene = nullptr;
}

// Destroys the game objects that are neither persistent nor listed in keep, then the scenes. The
// candidates are gathered as IDs and not as pointers, since destroying one object can take others
// on the list with it.
void RuntimeSceneManager::UnloadCurrentScenes(const std::set<int32_t>& keep)
{
    const auto start = std::chrono::steady_clock::now();
    dynamic_array<int32_t, alignof(int32_t)> ids;
    Object::FindObjectIdsOfType(GameObject::kClassID, ids, false);
    std::vector<int32_t> doomed;
    for (int32_t id : ids)
    {
        Object* object = DereferencePPtr(id);
        if (object != nullptr && !object->IsPersistent() && keep.count(id) == 0)
            doomed.push_back(id);
    }
    // Roots first, with their hierarchies; then whatever is left.
    for (int32_t id : doomed)
    {
        // Looked up afresh on each pass, because an earlier root may have taken this object along.
        // An object without a transform counts as a root.
        GameObject* gameObject = dynamic_instanceID_cast<GameObject>(DereferencePPtr(id));
        Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
        if (gameObject != nullptr && (transform == nullptr || transform->GetParent() == nullptr))
        {
            // Out of its scene's root list first: the scenes are detached below, after the
            // transform is gone.
            if (transform != nullptr)
                Scene::RemoveRootTransform(*transform);
            DestroyObject(gameObject);
        }
    }
    // IDs whose objects went with a root no longer resolve and are skipped; the rest are destroyed
    // one by one.
    for (int32_t id : doomed)
        if (Object* object = DereferencePPtr(id))
            DestroyObject(object);
    UnloadAllScenes();
    GetGlobalCallbacks().afterSceneObjectsUnloaded.Invoke();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    LogConsolePrintf("UnloadTime: %f ms\n", ms);
}

// Marks a root game object to outlive scene changes. Its ID is remembered for CollectKeptObjects,
// and its transform leaves the scene's root list, so DestroyRoots doesn't reach it when that scene
// is unloaded. A child is refused with a warning.
bool RuntimeSceneManager::DontDestroyOnLoad(Object* object)
{
    GameObject* gameObject = GameObjectOf(object);
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    if (gameObject == nullptr || (transform != nullptr && transform->GetParent() != nullptr))
    {
        ReportLogEntry("DontDestroyOnLoad only work for root GameObjects or components on root GameObjects.", 0, "",
                       __LINE__, kLogModeWarning, 0, object != nullptr ? object->GetInstanceID() : 0);
        return false;
    }
    const int32_t id = gameObject->GetInstanceID();
    // Keeps the list free of duplicates when the same object is passed again.
    if (std::find(m_KeptObjects.begin(), m_KeptObjects.end(), id) == m_KeptObjects.end())
        m_KeptObjects.push_back(id);
    if (transform != nullptr)
        Scene::RemoveRootTransform(*transform);
    return true;
}

void RuntimeSceneManager::CollectKeptObjects(std::set<int32_t>& instanceIDs)
{
    for (size_t i = 0; i < m_KeptObjects.size();)
    {
        if (DereferencePPtr(m_KeptObjects[i]) == nullptr)
        {
            // Replaces a dead entry with the last one and looks at the same position again, so i
            // is not advanced. With 10, 20, 30 and 10 gone, the list becomes 30, 20 and 30 is
            // checked next. The order of the list doesn't matter, as the result is a set.
            m_KeptObjects[i] = m_KeptObjects.back();
            m_KeptObjects.pop_back();
            continue;
        }
        // Adds what the kept object refers to as well, so the objects it depends on are in the set
        // too.
        CollectStrongReferences(m_KeptObjects[i], instanceIDs);
        ++i;
    }
}

// Fills each settings slot from the loaded objects, or with a new default manager if none of them
// has the right class. Expects the managers' class IDs to be in the manager context already.
void RuntimeSceneManager::LoadSceneSettingsManagers(Scene* scene, const std::vector<Object*>& loadedObjects)
{
    for (int32_t k = 0; k != kSceneSettingsManagerCount; ++k)
    {
        // A manager the scene held before (an empty scene's defaults) is replaced below; it is
        // destroyed then rather than left behind.
        const int32_t previous = scene->GetSettingsManager(k);
        // Its destructor runs at the end of each pass, including those cut short by continue, when
        // the slot has its final value.
        ReleaseReplacedSettingsManager replaced{scene, k, previous};
        // Emptied so that 0 can mean "none found yet" in the search below.
        scene->SetSettingsManager(k, 0);
        const int32_t classID = GetManagerContext().m_ManagerClassIDs[kSceneSettings + k];
        if (classID < 0)
            continue;
        for (Object* object : loadedObjects)
        {
            if (object == nullptr || object->GetClassID() != classID)
                continue;
            // The first object of the class wins; a later one is reported and left out of the
            // slot.
            if (scene->GetSettingsManager(k) == 0)
                scene->SetSettingsManager(k, object->GetInstanceID());
            else
                ReportLogEntry(
                    Format("Multiple managers are loaded of type: %s", Object::ClassIdToName(classID)),
                    __LINE__, kLogModeError);
        }
        if (scene->GetSettingsManager(k) != 0)
            continue;
        Object* created = Object::CreateByClassId(classID, 0, kMemBaseObject, kRegisterNow);
        if (created == nullptr)
            continue;
        // A created manager has no stored data, so it gets its defaults, a name and the call that
        // follows a load before the slot names it.
        created->Reset();
        created->SetName(Object::ClassIdToName(classID));
        created->AfterLoad(0);
        scene->SetSettingsManager(k, created->GetInstanceID());
    }
}

// Runs the housekeeping due after a scene load. Each service is used only if it is present, so
// this also works in a player without scripts, renderers or quality settings.
void RuntimeSceneManager::CleanupAfterSceneLoad()
{
    GetGlobalCallbacks().afterLoadCleanup.Invoke();
    // The graphics devices keep no per-load state (their reset of dynamic resources does nothing).
    ClearReportedOnceMessages();
    // What the loaded scene replaced is garbage now: a full collection while the script runtime runs.
    if (Scripting::DomainGet() != nullptr)
        Scripting::CollectGarbage();
    // The loaded renderers' scene registrations and bounds, as the frame's bookkeeping does them.
    if (void (*bookkeeping)() = GetPlayerLoopServices().rendererBookkeeping)
        bookkeeping();
    if (DelayedCallManager* delayed = GetDelayedCallManagerPtr())
        delayed->Update(16);
    if (QualitySettings* quality = GetQualitySettingsPtr())
        quality->ApplyCurrentLevel();
}

// For callers that know the manager exists, because the result is dereferenced without a test;
// where it may be gone, GetSceneManagerPtr answers null instead.
RuntimeSceneManager& GetSceneManager()
{
    return *s_SceneManager.Get();
}

RuntimeSceneManager* GetSceneManagerPtr()
{
    return s_SceneManager.GetIfExists();
}
