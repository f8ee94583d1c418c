#pragma once
// What the preload manager and its load operations ask of their neighbours: the graphics device
// (asynchronous uploads), the quality settings (upload budget), the procedural-material system, the
// audio module, the script runtime (thread attachment), the on-screen keyboard, the time manager and
// the scene manager. Each owner installs its implementation with SetPreloadServices; until then the
// base answers "nothing to do" (no uploads, nothing busy, no scene manager).
#include <cstdint>
#include <set>
#include <string>
#include <vector>

class AwakeFromLoadQueue;
class Object;
struct LoadProgress;
class Scene; // the player's scene record, opaque here

class PreloadServices
{
public:
    virtual ~PreloadServices() = default;

    // Script runtime: the preload thread attaches while it runs.
    virtual void AttachThreadToScriptRuntime() {}
    virtual void DetachThreadFromScriptRuntime() {}

    // Quality settings: the current level's "asyncUploadTimeSlice" and "asyncUploadBufferSize".
    virtual void GetAsyncUploadSettings(int32_t& timeSlice, int32_t& bufferSize)
    {
        timeSlice = 2;
        bufferSize = 4;
    }
    // Graphics device: one step of the asynchronous texture upload with the budget, when a device exists.
    virtual void SetAsyncUploadSettings(int32_t timeSlice, int32_t bufferSize);
    // Starts the asynchronous upload of an object that needs one: true with a non-zero handle and data
    // (the handle is the request's completion counter, the data the value it had when queued). Texture
    // code queues its own requests, so the base starts none.
    virtual bool QueueUploadIfNeeded(Object& /*object*/, uint64_t& /*handle*/, uint64_t& /*data*/)
    {
        return false;
    }
    // Whether the request's completion counter has moved on from the queued value.
    virtual bool IsUploadComplete(uint64_t handle, uint64_t data);

    // Procedural-material system.
    virtual void ProceduralBeginLoad() {}
    virtual bool ProceduralIsBusy() { return false; }
    virtual void ProceduralIntegrateMainThread(bool /*force*/) {}
    // On the preload thread, after a load read its objects: waits until the generation system is idle,
    // adding its link snapshots to the load's progress record (total and done) and writing the progress.
    virtual void ProceduralWaitForAll(LoadProgress& /*progress*/) {}

    // Audio module: called before the objects of the previous scenes are destroyed.
    virtual void AudioPrepareSceneSwitch() {}
    // On-screen keyboard.
    virtual void HideOnScreenKeyboard() {}
    // Time manager's scene-load hook.
    virtual void TimeManagerDidLoadScene() {}

    // Scene manager.
    virtual std::string GetSceneSharedAssetsPath(Scene* /*scene*/) { return std::string(); }
    virtual int32_t GetSceneBuildIndex(Scene* /*scene*/) { return -1; }
    virtual void MarkSceneLoading(Scene* /*scene*/) {}
    virtual bool IsSceneLoading(Scene* /*scene*/) { return false; }
    virtual void BeginSceneIntegration(Scene* /*scene*/) {}
    virtual void EndSceneIntegration() {}
    virtual void DropLoadingScene(Scene* /*scene*/) {}
    // Objects reachable through owning references from the don't-destroy list.
    virtual void CollectDontDestroyOnLoad(std::set<int32_t>& /*instanceIDs*/) {}
    // Destroys the objects of the scenes being replaced, except those in `keep` (the don't-destroy
    // objects, marked for the length of the switch).
    virtual void DestroyPreviousSceneObjects(const std::set<int32_t>& /*keep*/) {}
    virtual void AssignSceneManagers(Scene* /*scene*/, AwakeFromLoadQueue& /*queue*/) {}
    virtual void InstallSceneManagers(Scene* /*scene*/) {}
    virtual void FinishSceneLoad() {}
    // "OnLevelWasLoaded" (build index) to every active game object.
    virtual void SendLevelWasLoaded(int32_t /*buildIndex*/) {}
    // Orders the preload asset list for loading with the dependency names (asset-bundle layer).
    virtual void OrderPreloadAssets(std::vector<int32_t>& /*instanceIDs*/,
                                    const std::vector<std::string>& /*dependencies*/)
    {
    }
    // The unused-asset collector (byte as given to the unload operation).
    virtual void UnloadUnusedAssets(bool includeMonoReferences);
};

// Never null: the installed services or the built-in ones described above.
PreloadServices& GetPreloadServices();
void SetPreloadServices(PreloadServices* services);
