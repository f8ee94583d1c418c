/*
 * Answers the preload code's scene requests by forwarding them to the runtime scene manager, the
 * time manager and the manager context, and sends the scene manager's own loads back through the
 * preload manager. A scene pointer may be null and the scene manager may not exist, so the
 * forwarders test for what they need and otherwise do nothing or return a neutral value. The
 * installer registers one static services object and three free functions that create, wait for
 * and release a scene load.
 */
#include "engine/player/preload/PreloadSceneServices.h"

#include <vector>

#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObjectUtility.h"
#include "engine/player/preload/LoadOperation.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/PPtr.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/interfaces/TimeManager.h"

std::string ScenePreloadServices::GetSceneSharedAssetsPath(Scene* scene)
{
    return scene != nullptr ? scene->GetSharedAssetsPath() : std::string();
}

int32_t ScenePreloadServices::GetSceneBuildIndex(Scene* scene)
{
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

void ScenePreloadServices::MarkSceneLoading(Scene* scene)
{
    if (scene != nullptr)
        scene->SetState(kSceneLoading);
}

bool ScenePreloadServices::IsSceneLoading(Scene* scene)
{
    if (scene == nullptr || GetSceneManagerPtr() == nullptr)
        return false;
    // The record may already be gone when the scene manager unloaded it.
    RuntimeSceneManager& manager = GetSceneManager();
    // The address is looked up among the manager's scenes before its state is read, so a scene
    // that is no longer listed gives false without being dereferenced.
    for (size_t i = 0; i < manager.GetSceneCount(); ++i)
        if (manager.GetSceneAt(i) == scene)
            return scene->GetState() == kSceneLoading;
    return false;
}

void ScenePreloadServices::BeginSceneIntegration(Scene* scene)
{
    if (scene != nullptr && GetSceneManagerPtr() != nullptr)
        GetSceneManager().PushIntegratingScene(scene);
}

void ScenePreloadServices::EndSceneIntegration()
{
    if (GetSceneManagerPtr() != nullptr)
        GetSceneManager().PopIntegratingScene();
}

void ScenePreloadServices::DropLoadingScene(Scene* scene)
{
    if (GetSceneManagerPtr() != nullptr)
        GetSceneManager().DropLoadingScene(scene);
}

void ScenePreloadServices::CollectDontDestroyOnLoad(std::set<int32_t>& instanceIDs)
{
    if (GetSceneManagerPtr() != nullptr)
        GetSceneManager().CollectKeptObjects(instanceIDs);
}

void ScenePreloadServices::DestroyPreviousSceneObjects(const std::set<int32_t>& keep)
{
    if (GetSceneManagerPtr() != nullptr)
        GetSceneManager().UnloadCurrentScenes(keep);
}

void ScenePreloadServices::AssignSceneManagers(Scene* scene, AwakeFromLoadQueue& queue)
{
    if (scene == nullptr || GetSceneManagerPtr() == nullptr)
        return;
    std::vector<Object*> objects;
    // Flattens the queue's lists in list order, since the scene manager takes a single object
    // list.
    for (int32_t list = 0; list < AwakeFromLoadQueue::kListCount; ++list)
        for (const AwakeFromLoadQueue::Item& item : queue.GetList(list))
            objects.push_back(item.object);
    GetSceneManager().LoadSceneSettingsManagers(scene, objects);
}

void ScenePreloadServices::InstallSceneManagers(Scene* scene)
{
    if (scene == nullptr)
        return;
    // Settings manager k goes to context slot kSceneSettings + k. An ID of 0 leaves that slot as
    // it was.
    for (int32_t k = 0; k < kSceneSettingsManagerCount; ++k)
        if (const int32_t id = scene->GetSettingsManager(k); id != 0)
            SetManagerPtrInContext(kSceneSettings + k, DereferencePPtr(id));
}

void ScenePreloadServices::FinishSceneLoad()
{
    if (GetSceneManagerPtr() != nullptr)
        GetSceneManager().CleanupAfterSceneLoad();
    // Does not depend on the scene manager: physics gets its AfterLoad even when there was nothing
    // to clean up.
    if (Object* physics = GetManagerFromContext(kPhysicsManager))
        physics->AfterLoad(kDefaultAwakeFromLoad);
}

void ScenePreloadServices::SendLevelWasLoaded(int32_t buildIndex)
{
    MessageData data = MessageData::Int(buildIndex);
    SendMessageToAllActive(kOnLevelWasLoaded, data);
}

void ScenePreloadServices::TimeManagerDidLoadScene()
{
    if (TimeManager* time = GetTimeManagerPtr())
        time->DidFinishLoadingScene();
}

namespace
{
// Static because only its address is registered, and that address stays in use after
// InstallScenePreloading returns.
ScenePreloadServices s_SceneServices;

LoadSceneOperation* MakeSceneLoad(Scene* scene, const std::string& levelFileName, int32_t mode,
                                  bool synchronous)
{
    return CreateSceneLoadOperation(scene, levelFileName, mode, synchronous);
}

void WaitForSceneLoad(LoadSceneOperation*)
{
    // Finishes the whole queue and not just the given load, so a synchronous scene load also
    // completes unrelated operations queued before it.
    GetPreloadManager().CompleteAllOperations();
}

void ReleaseSceneLoad(LoadSceneOperation* operation)
{
    // Drops the reference the creator holds; the preload manager takes and releases one of its
    // own.
    if (operation != nullptr)
        operation->Release();
}
} // namespace

void InstallScenePreloading()
{
    SetPreloadServices(&s_SceneServices);
    SetSceneLoadOperationFactory(&MakeSceneLoad);
    SetSceneLoadWaiter(&WaitForSceneLoad);
    SetSceneLoadReleaser(&ReleaseSceneLoad);
}
