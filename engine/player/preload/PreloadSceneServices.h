#pragma once
// The preload services a player installs: the scene parts of PreloadServices answered by the runtime
// scene manager, the time manager and the game objects; the rest keeps the base answers until the
// graphics, audio and procedural-material modules provide theirs (derive and override).
#include "engine/objects/PreloadServices.h"

class ScenePreloadServices : public PreloadServices
{
public:
    std::string GetSceneSharedAssetsPath(Scene* scene) override;
    int32_t GetSceneBuildIndex(Scene* scene) override;
    void MarkSceneLoading(Scene* scene) override;
    bool IsSceneLoading(Scene* scene) override;
    void BeginSceneIntegration(Scene* scene) override;
    void EndSceneIntegration() override;
    void DropLoadingScene(Scene* scene) override;
    void CollectDontDestroyOnLoad(std::set<int32_t>& instanceIDs) override;
    void DestroyPreviousSceneObjects(const std::set<int32_t>& keep) override;
    void AssignSceneManagers(Scene* scene, AwakeFromLoadQueue& queue) override;
    void InstallSceneManagers(Scene* scene) override;
    void FinishSceneLoad() override;
    void SendLevelWasLoaded(int32_t buildIndex) override;
    void TimeManagerDidLoadScene() override;
};

// Installs the services above (kept for the run) and the scene manager's load-operation factory,
// waiter and releaser, so scene loads run as LoadSceneOperations on the preload manager.
void InstallScenePreloading();
