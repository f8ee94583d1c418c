#include "engine/player/startup/PlayerStartup.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/animation/KinemorAnimationModule.h"
#include "engine/audio/AudioModule.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CullingGroup.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/LODGroupManager.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RendererScene.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/MessageQueue.h"
#include "engine/core/utilities/PathNameUtility.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/core/utilities/VersionString.h"
#include "engine/files/AsyncReadManager.h"
#include "engine/files/BackgroundWorkerQueue.h"
#include "engine/files/FileOperations.h"
#include "engine/files/FileSystem.h"
#include "engine/files/archive/ArchiveFileSystem.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfx/GraphicsCaps.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/gi/EnlightenRuntimeManager.h"
#include "engine/gi/GIMaterialUpdates.h"
#include "engine/gi/GIMetaPass.h"
#include "engine/imgui/GUIManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/meshes/SkinnedMeshRenderer.h"
#include "engine/meshes/TreeWindManager.h"
#include "engine/network/MasterServerInterface.h"
#include "engine/network/NetworkManager.h"
#include "engine/objects/ApplicationPause.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/BuiltinResources.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PlayerInterface.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticlesModule.h"
#include "engine/physics/PhysicsModule.h"
#include "engine/physics2d/Physics2DManager.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/GlobalEvents.h"
#include "engine/player/bindings/CoreBindings.h"
#include "engine/player/bindings/SceneBindings.h"
#include "engine/player/preload/PreloadManager.h"
#include "engine/player/preload/PreloadSceneServices.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerShaders.h"
#include "engine/player/startup/VRDeviceRegistry.h"
#include "engine/renderloops/RenderLoopHooks.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/renderloops/Skybox.h"
#include "engine/scripting/Coroutine.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/shaders/BuiltinTimeValues.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderVariantCollectionAsset.h"
#include "engine/shaders/parser/ParseShader.h"
#include "engine/text/TextRenderingModule.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"
#include "engine/textures/TextureDecompression.h"
#include "engine/textures/procedural/SubstanceSystem.h"
#include "platform/runtime/Runtime.h"

namespace
{
bool s_EngineInitialized = false;
bool s_GraphicsInitialized = false;
bool s_PlayerServicesInstalled = false;

const char kGlobalManagersFile[] = "globalgamemanagers";
const char kGlobalManagersAssetsFile[] = "globalgamemanagers.assets";

// What the object model asks of the player: scenes, time and the quit request.
class EnginePlayerServices : public PlayerServices
{
public:
    Scene* GetActiveScene() override
    {
        RuntimeSceneManager* scenes = GetSceneManagerPtr();
        return scenes != nullptr ? scenes->GetActiveOrIntegratingScene() : nullptr;
    }
    Scene* GetLastLoadingScene() override
    {
        RuntimeSceneManager* scenes = GetSceneManagerPtr();
        return scenes != nullptr ? scenes->GetLastIntegratingScene() : nullptr;
    }
    void AddRootTransform(Scene* scene, Transform& transform) override
    {
        Scene::AddRootTransform(scene, transform);
    }
    void RemoveRootTransform(Transform& transform) override { Scene::RemoveRootTransform(transform); }

    double GetCurrentTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetCurTime() : 0.0;
    }
    double GetFixedStepTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetFixedTime() : 0.0;
    }
    double GetFrameTime() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetDynamicTime() : 0.0;
    }
    int32_t GetFrameCount() override
    {
        TimeManager* time = GetTimeManagerPtr();
        return time != nullptr ? time->GetFrameCount() : 0;
    }

    void SetQuitRequested(bool requested) override
    {
        if (InputManager* input = GetInputManagerPtr())
            input->SetShouldQuit(requested);
    }
    bool IsQuitRequested() override
    {
        InputManager* input = GetInputManagerPtr();
        return input != nullptr && input->ShouldQuit();
    }
};

// What pause, focus and quit ask of the managers.
class EngineLifecycleServices : public ApplicationLifecycleServices
{
public:
    bool IsBuildSettingsLoaded() override { return GetBuildSettingsPtr() != nullptr; }
    bool IsPlayerSettingsLoaded() override { return GetPlayerSettingsPtr() != nullptr; }
    bool GetRunInBackground() override
    {
        PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr && settings->runInBackground;
    }
    void SetRunInBackground(bool value) override
    {
        if (PlayerSettings* settings = GetPlayerSettingsPtr())
            settings->runInBackground = value;
    }
    // Any pause other than running holds the audio: the player-pause callbacks reach the audio module only
    // for the notified running and background states.
    void PauseAudio(bool paused) override
    {
        if (IAudio* audio = GetAudioModule())
            audio->SetApplicationPause(paused);
    }
    void ShutdownAudioPlayback() override
    {
        if (IAudio* audio = GetAudioModule())
            audio->ShutdownAudioPlayback();
    }
    void SetFirstFrameAfterPause() override
    {
        if (TimeManager* time = GetTimeManagerPtr())
            time->SetPause(true);
    }
    // Leaving the application takes the focus from the screen and releases a locked cursor; quitting also
    // shows the cursor again. The device screen has no windowed mode, so quitting has no full-screen state
    // to leave.
    void ScreenLostApplication() override
    {
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetFocusFlag(false);
            screen->SetCursorLockRequest(false);
        }
    }
    void ScreenLeaveFullscreenAndLock() override
    {
        ScreenLostApplication();
        if (ScreenManager* screen = GetScreenManagerPtr())
        {
            screen->SetCursorOption1(true);
            screen->SetCursorLockState(0);
        }
    }
    // The network managers (slots 13 and 14) shut their peers down when the application quits.
    void NetworkManagersOnApplicationQuit() override
    {
        for (int32_t slot : {int32_t(kNetworkManager), int32_t(kMasterServerInterface)})
            if (Object* manager = GetManagerFromContext(slot))
                static_cast<GameManager*>(manager)->NetworkOnApplicationQuit();
    }
    void StopPreloadManager() override { ::StopPreloadManager(); }
};

// The scene services of the preload manager, plus the script runtime for the loading thread (it
// creates script instances while reading script components) and the quality level's upload budget.
class EnginePreloadServices : public ScenePreloadServices
{
public:
    void AttachThreadToScriptRuntime() override
    {
        if (IsScriptingRuntimeStarted())
            s_AttachedThread = Scripting::ThreadAttach(Scripting::DomainGet());
    }
    void DetachThreadFromScriptRuntime() override
    {
        if (s_AttachedThread != nullptr)
            Scripting::ThreadDetach(s_AttachedThread);
        s_AttachedThread = nullptr;
    }
    void GetAsyncUploadSettings(int32_t& timeSlice, int32_t& bufferSize) override
    {
        QualitySettings* quality = GetQualitySettingsPtr();
        if (quality == nullptr || quality->GetLevels().empty())
            return ScenePreloadServices::GetAsyncUploadSettings(timeSlice, bufferSize);
        timeSlice = quality->GetCurrent().asyncUploadTimeSlice;
        bufferSize = quality->GetCurrent().asyncUploadBufferSize;
    }

    // Loads wait for the procedural generation system, when the module made one.
    void ProceduralBeginLoad() override
    {
        if (ISubstanceSystem* system = GetSubstanceSystem())
            system->BeginLoad();
    }
    bool ProceduralIsBusy() override
    {
        ISubstanceSystem* system = GetSubstanceSystem();
        return system != nullptr && system->IsBusy();
    }
    void ProceduralIntegrateMainThread(bool blocking) override
    {
        if (ISubstanceSystem* system = GetSubstanceSystem())
            system->Update(blocking);
    }
    void ProceduralWaitForAll(LoadProgress& progress) override
    {
        ISubstanceSystem* system = GetSubstanceSystem();
        if (system == nullptr)
            return;
        SubstanceWaitProgress wait;
        wait.progress = progress.progressOut;
        wait.scale = progress.scale;
        wait.total = static_cast<int32_t>(progress.total);
        wait.done = static_cast<int32_t>(progress.current);
        system->WaitForAll(&wait);
        progress.total = static_cast<float>(wait.total);
        progress.current = static_cast<float>(wait.done);
    }

    void HideOnScreenKeyboard() override
    {
        if (s_KeyboardHider != nullptr)
            s_KeyboardHider();
    }

    static inline void (*s_KeyboardHider)() = nullptr;

private:
    static inline thread_local ScriptingThreadPtr s_AttachedThread = nullptr;
};

EnginePlayerServices s_PlayerServices;
EngineLifecycleServices s_LifecycleServices;
EnginePreloadServices s_PreloadServices;

// The player loop's pointer messages: the script-side SendMouseEvents.DoSendMouseEvents(1) (cameras that
// draw into a texture skipped), found by name in the common table; nothing while the script classes do
// not offer it.
void SendMouseEventsToScripts()
{
    if (!IsScriptingRuntimeStarted() || GetMonoManagerPtr() == nullptr)
        return;
    const ScriptingMethodPair method = GetCommonScriptingClasses().sendMouseEventsDoSendMouseEvents;
    if (!method.IsValid())
        return;
    ScriptingInvocation invocation(method);
    invocation.AddInt(1);
    invocation.Invoke(nullptr);
}

void InstallPlayerServices()
{
    if (s_PlayerServicesInstalled)
        return;
    s_PlayerServicesInstalled = true;
    GetPlayerLoopServices().sendMouseEventsToScripts = &SendMouseEventsToScripts;
    SetPlayerServices(&s_PlayerServices);
    SetApplicationLifecycleServices(&s_LifecycleServices);
    InstallScenePreloading();
    SetPreloadServices(&s_PreloadServices);
}

// Module registrars, run by the first InitializeEngine of the process.
constexpr int32_t kMaxModuleRegistrars = 64;
void (*s_ModuleRegistrars[kMaxModuleRegistrars])() = {};
int32_t s_ModuleRegistrarCount = 0;
bool s_ModulesRegistered = false;
void (*s_CreateScreenManager)() = nullptr;
bool s_ScreenManagerCreated = false;
void RendererSceneEndOfFrame();
EngineGraphicsSteps MakeDefaultGraphicsSteps()
{
    EngineGraphicsSteps steps;
    // The renderer scene's end-of-frame work listens at the engine's end-of-frame event point, which the
    // player loop fires after presenting; another start in the same process does not add it twice.
    steps.registerEndOfFrameRendererScene = []
    {
        CallbackArray<>& endOfFrame = GetGlobalCallbacks().endOfFrameRendererScene;
        if (!endOfFrame.IsRegistered(&RendererSceneEndOfFrame))
            endOfFrame.Register(&RendererSceneEndOfFrame);
    };
    // The fixed vertex layouts (sprites, lines, the normals-only extra stream) get their shared records.
    steps.createVertexFormats = &ResolveStaticVertexFormats;
    // The background worker queue, which the clean-up stops again.
    steps.startBackgroundWorkers = [] { BackgroundWorkerQueue::Get().Start(); };
    // The shaders' built-in time values from the current time.
    steps.setShaderTimeValues = []
    {
        if (IsGfxDevice())
            Tintwork::SetBuiltinTimeAndColorSpaceValues(-1.0f, GetGfxDevice());
    };
    return steps;
}
EngineGraphicsSteps s_GraphicsSteps = MakeDefaultGraphicsSteps();

std::string DeviceGraphicsAPIUnsupportedReason()
{
    if (!IsGfxDevice())
        return std::string();
    return CheckGraphicsAPIRequirement(GetGraphicsCaps(), GetRealGfxDevice().GetRenderer());
}

// The registration runs at the first start only: the registrars fill the player-loop hooks and the
// module callback arrays, which stay for the process. Every start then runs the modules' start-up
// callbacks, whose objects the stop's clean-up callbacks destroyed, so a second start in one process has
// its physics, audio, animation and other modules again.
void RunModuleRegistration()
{
    EngineInitCallbacks& modules = GetEngineInitCallbacks();
    if (!s_ModulesRegistered)
    {
        s_ModulesRegistered = true;
        for (int32_t i = 0; i < s_ModuleRegistrarCount; ++i)
            s_ModuleRegistrars[i]();
        RegisterVRDeviceInterfaceStartup();
        // What registered itself in the static callback list is created now.
        GetStaticCallbackList().RunCreate();
        modules.RunFirstStageOnce();
    }
    modules.initialize.Invoke();
}

void IntegrateFinishedLoads()
{
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloadingFrame();
}

// The work other threads queued for the main thread: the background workers' list (while the workers
// are not started the list is kept for later), then the messages posted to the main-thread queue.
void RunMainThreadDispatchQueue()
{
    if (BackgroundWorkerQueue* queue = BackgroundWorkerQueue::GetIfExists())
        queue->ExecuteMainThreadJobs();
    if (MessageQueue* messages = MessageQueue::GetIfExists())
        messages->RunAll();
}

// The wait before rendering: the frame's turn of the job queue's main-thread queue (at most one job; the
// others wait for the next frames), then every job the workers still have, so rendering reads finished
// results.
void FinishOutstandingJobs()
{
    ExecuteMainThreadJob();
    WaitForAllJobs();
}

// Every allocator's per-frame maintenance (the frame's temporary memory is given back).
void EndMemoryFrame()
{
    MemoryManager::EndFrame(false);
}

void RunCoreMainThreadCallbacks()
{
    // Log entries made on other threads reach the scripts here, on the main thread.
    DrainScriptLogQueue();
    // Culling groups whose script objects were finalized undisposed are destroyed here, on the main
    // thread, never on the finalizer's.
    DestroyQueuedCullingGroups();
}

// Runs a graphics step, or counts it as one this build does not have yet.
template <typename Step> void RunGraphicsStep(Step step, const char* name)
{
    if (step != nullptr)
        step();
    else
        GetSkippedEngineGraphicsSteps().push_back(name);
}

std::string s_DataFolder;
bool s_FirstSceneFailed = false;

// A first scene that cannot be loaded is reported with one error line naming it and the reason; the
// shell asks FirstSceneFailedToLoad afterwards and ends the process with a failure.
void ReportFirstSceneFailure(const std::string& scenePath, const std::string& reason)
{
    s_FirstSceneFailed = true;
    const std::string message = "The first scene '" + scenePath + "' could not be loaded: " + reason;
    ReportLogEntry(message, __FILE__, __LINE__, kLogModeError);
}

void PrintLine(const std::string& line)
{
    LogConsolePrintf("%s", line.c_str());
}

// The frame's rendering steps served by the render manager and the renderer scene.
void StoreMotionVectorData()
{
    RenderManager* manager = GetRenderManager();
    if (manager == nullptr || !manager->AnyCameraNeedsMotionVectors())
        return;
    if (RendererScene* scene = GetRendererScenePtr())
        scene->StorePreviousFrameMatrices();
    manager->UpdatePreviousFrameMatrices();
}

// Early in the frame, judging the cameras of the frame before.
void ApplyRendererSceneChanges()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->ReportBecameInvisible();
}

void PrepareAndRenderOffscreenCameras()
{
    if (RenderManager* manager = GetRenderManager())
    {
        manager->PrepareForRender();
        manager->RenderOffscreenCameras();
    }
}

void RenderCamerasForDisplay(int32_t display)
{
    if (RenderManager* manager = GetRenderManager())
        manager->RenderCameras(display);
}

void BatchModeRender()
{
    if (RenderManager* manager = GetRenderManager())
    {
        manager->PrepareForRender();
        manager->UpdateForBatchMode();
    }
}

// Before the frame's rendering: the renderers' pending scene registrations (those queued during the
// last flush too) and the bounds of the scene nodes that moved.
void RendererBookkeeping()
{
    // The particle renderers are up to date already: the particle manager's end of update (player-loop
    // slot 35, just before this step) finished their frame.
    RendererScene* scene = GetRendererScenePtr();
    if (scene == nullptr)
        return;
    FlushPendingRendererSceneUpdates(true);
    scene->UpdateDirtyBounds();
}

// The frame's intermediate renderers go at its end: the engine-wide ones and every camera's.
void RendererSceneEndOfFrame()
{
    if (RenderManager* manager = GetRenderManager())
        manager->ClearAllIntermediateRenderers();
    else if (RendererScene* scene = GetRendererScenePtr())
        scene->ClearIntermediateRenderers();
}

float CameraInverseDeltaTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetInvDeltaTime() : 0.0f;
}

double CameraRealTime()
{
    TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetRealtime() : 0.0;
}

void ScreenSize(int32_t& width, int32_t& height)
{
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        width = screen->GetWidth();
        height = screen->GetHeight();
    }
}

bool RenderTextureSize(int32_t instanceID, int32_t& width, int32_t& height)
{
    RenderTexture* texture = dynamic_instanceID_cast<RenderTexture>(Object::IDToPointer(instanceID));
    if (texture == nullptr)
        return false;
    width = texture->GetDataWidth();
    height = texture->GetDataHeight();
    return true;
}

// The temporary render-texture pool, its per-frame release of textures unused for 15 frames and the
// release of every free one after a scene load.
void StartRenderTexturePool()
{
    CreateRenderTexturePool();
    GetPlayerLoopServices().releaseStaleTemporaryRenderTextures = &ReleaseStaleTemporaryRenderTextures;
    CallbackArray<>& afterLoad = GetGlobalCallbacks().afterLoadCleanup;
    if (!afterLoad.IsRegistered(&ReleaseAllFreeTemporaryRenderTextures))
        afterLoad.Register(&ReleaseAllFreeTemporaryRenderTextures);
}

int32_t DefaultRenderingPath()
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetMobileRenderingPath() : 1;
}

// The back buffer becomes the target before the on-screen cameras and after the frame's rendering.
void BindBackBuffer()
{
    if (IsGfxDevice())
        RenderTexture::SetActive(nullptr);
}

// The tree wind of the frame, from the wind zones at the time manager's current time.
void UpdateTreeWind()
{
    const TimeManager* time = GetTimeManagerPtr();
    TreeWindManager::UpdateHook(time != nullptr ? time->GetCurTime() : 0.0);
}

// The frame's one skinning batch over the visible skinned renderers.
void UpdateSkinnedMeshes()
{
    SkinnedMeshRenderer::SkinAllVisible(true, nullptr);
}

void InstallRenderingServices(PlayerLoopServices& services)
{
    services.storeMotionVectorData = &StoreMotionVectorData;
    services.applyRendererSceneChanges = &ApplyRendererSceneChanges;
    services.prepareCameraList = &PrepareAndRenderOffscreenCameras;
    services.renderCamerasForDisplay = &RenderCamerasForDisplay;
    services.batchModeRender = &BatchModeRender;
    services.rendererSceneEndOfFrame = &NotifyEndOfFrameRendererScene;
    services.rendererBookkeeping = &RendererBookkeeping;
    services.updateSkinnedMeshes = &UpdateSkinnedMeshes;
    SetPlayerLoopHook(kTreeWindPlayerLoopSlot, &UpdateTreeWind);
    services.bindDefaultRenderTarget = &BindBackBuffer;
    CameraServices& camera = GetCameraServices();
    camera.getDefaultRenderingPath = &DefaultRenderingPath;
    camera.getInverseDeltaTime = &CameraInverseDeltaTime;
    camera.getRenderTextureSize = &RenderTextureSize;
    camera.getScreenSize = &ScreenSize;
    SetLODRealTimeFunc(&CameraRealTime);
}
} // namespace

void AddEngineModuleRegistrar(void (*registrar)())
{
    if (registrar == nullptr || s_ModulesRegistered)
        return;
    for (int32_t i = 0; i < s_ModuleRegistrarCount; ++i)
    {
        if (s_ModuleRegistrars[i] == registrar)
            return;
    }
    if (s_ModuleRegistrarCount < kMaxModuleRegistrars)
        s_ModuleRegistrars[s_ModuleRegistrarCount++] = registrar;
}

void SetScreenManagerFactory(void (*create)())
{
    s_CreateScreenManager = create;
}

bool IsScreenManagerCreated()
{
    return s_ScreenManagerCreated;
}

void SetEngineGraphicsSteps(const EngineGraphicsSteps& steps)
{
    s_GraphicsSteps = steps;
}

std::vector<std::string>& GetSkippedEngineGraphicsSteps()
{
    static std::vector<std::string> s_Skipped;
    return s_Skipped;
}

bool IsEngineInitialized()
{
    return s_EngineInitialized;
}

bool IsEngineGraphicsInitialized()
{
    return s_GraphicsInitialized;
}

bool InitializeEngine()
{
    if (s_EngineInitialized)
        return true;
    s_EngineInitialized = true;
    // Shader text from assets is parsed by the flex and bison parser.
    Tintwork::InstallShaderParser();
    AddEngineModuleRegistrar(&RegisterPhysicsModule);
    // The 2D physics manager exists before the 2D settings class initialises (it creates the world).
    AddEngineModuleRegistrar(&RegisterPhysics2DModule);
    // The audio module drives the audio manager from the player loop and the pause state.
    AddEngineModuleRegistrar(&RegisterAudioModule);
    // The text rendering module: its interface, the frame's text hook and the device and scene-load
    // callbacks.
    AddEngineModuleRegistrar(&RegisterTextRenderingModule);
    // The immediate-mode GUI: the scripting bridge's GUI module and the dispatch of input events and
    // repaints to OnGUI behaviours (player-loop hooks 19 and 44).
    AddEngineModuleRegistrar(&RegisterIMGUIModule);
    // The particle module: the render manager completes the frame's particle jobs through it.
    AddEngineModuleRegistrar(&RegisterParticlesModule);
    // The animation module object: the custom bindings of other classes and the bone mapping of skinned
    // meshes go through it; it exists before the classes initialise.
    AddEngineModuleRegistrar(&RegisterAnimationModule);
    // Procedural materials: the generation system over our procedural-texture kit (its worker, the
    // player-loop step and the load hooks).
    AddEngineModuleRegistrar(&RegisterProceduralMaterialsModule);
    // The realtime GI runtime: the IEnlighten module, player-loop hook 36 and the lightmap settings'
    // scene-load hooks, over our GI kit's worker.
    AddEngineModuleRegistrar(&gi::RegisterEnlightenModule);
    EngineCoreStart start;
    start.registerClasses = &RegisterAllEngineClassCallbacks;
    start.startBatchDelete = &InitializeBatchDelete;
    start.startAsyncReads = [] { CreateAsyncReadManager(); };
    start.createRenderTexturePool = &StartRenderTexturePool;
    start.registerModules = []
    {
        RunModuleRegistration();
        // The platform's screen manager comes from the shell, which registered its factory.
        if (s_CreateScreenManager != nullptr && !s_ScreenManagerCreated)
        {
            s_CreateScreenManager();
            s_ScreenManagerCreated = true;
        }
    };
    StartEngineCore(start);
    return true;
}

bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder)
{
    FileSystem::SetCurrentDirectory(dataFolder.c_str());
    s_DataFolder = dataFolder;
    InitPersistentManager();
    RegisterBuiltinResourcePaths(applicationFolder);
    GetPersistentManager().SetDataFolder(dataFolder);
    if (!InitializeEngine())
    {
        PrintLine("PlayerInitEngineNoGraphics: InitializeEngine failed\n");
        return false;
    }
    InstallPlayerServices();

    // The player data archive, in front of the local files when present.
    static bool s_ArchiveHandlerInstalled = false;
    if (!s_ArchiveHandlerInstalled)
    {
        s_ArchiveHandlerInstalled = true;
        InstallArchiveDataArchiveHandler();
    }
    const std::string archivePath = AppendPathName(dataFolder, "data.torvo3d");
    if (FileSystem* fileSystem = GetFileSystem(); fileSystem != nullptr && IsFileCreated(archivePath.c_str()))
        fileSystem->MountDataArchive(dataFolder.c_str(), archivePath.c_str());

    if (!IsFileCreated(AppendPathName(dataFolder, kGlobalManagersFile).c_str()))
    {
        PrintLine("No GlobalGameManagers file was found, quitting player!\n");
        return false;
    }
    const std::string error = LoadGlobalManagersNoGraphics(kGlobalManagersFile);
    if (!error.empty())
    {
        PrintLine("PlayerInitEngineNoGraphics settings: " + error + "\n");
        return false;
    }
    GetGlobalCallbacks().afterEngineInitNoGraphics.Invoke();
    return true;
}

bool InitializeEngineGraphics()
{
    if (s_GraphicsInitialized)
        return true;
    PrintLine(std::string("Initialize engine version: ") + kEngineVersionString + "\n");
    GetSkippedEngineGraphicsSteps().clear();
    // Uploads of formats the GPU lacks are decoded or converted by the texture code.
    InstallTexturePixelHooks();
    CreateJobQueue();
    RunGraphicsStep(s_GraphicsSteps.startBackgroundWorkers, "background workers");
    RunGraphicsStep(s_GraphicsSteps.createGlobalPropertySheet, "global shader property sheet");
    BuildEngineClassTables();
    GetBuiltinResourceManager().InitializeResources();
    RunGraphicsStep(s_GraphicsSteps.createVertexFormats, "predefined vertex formats");
    // The shader system of this build unless a module installed its own.
    RunGraphicsStep(s_GraphicsSteps.initializeShaderSystem != nullptr ? s_GraphicsSteps.initializeShaderSystem
                                                                      : &InitializePlayerShaderSystem,
                    "shader system");
    RunGraphicsStep(s_GraphicsSteps.registerEndOfFrameRendererScene, "end-of-frame renderer scene");
    s_GraphicsInitialized = true;
    GetGlobalCallbacks().afterEngineGraphicsCoreInit.Invoke();
    return true;
}

bool PlayerInitEngineGraphics()
{
    if (!InitializeEngineGraphics())
    {
        PrintLine("PlayerInitEngineGraphics: InitializeEngineGraphics failed\n");
        return false;
    }
    // The graphics API check of the device made, unless a module installed a check of its own.
    std::string (*gpuCheck)() = s_GraphicsSteps.gpuUnsupportedReason != nullptr
                                    ? s_GraphicsSteps.gpuUnsupportedReason
                                    : &DeviceGraphicsAPIUnsupportedReason;
    if (const std::string reason = gpuCheck(); !reason.empty())
    {
        PrintLine("PlayerInitEngineGraphics: GPU not supported; " + reason + "\n");
        return false;
    }
    const std::string error =
        LoadGlobalManagersWithGraphics(kGlobalManagersFile, kGlobalManagersAssetsFile, 0xFFFFFFFFu);
    if (!error.empty())
    {
        PrintLine("PlayerInitEngineGraphics: " + error + "\n");
        return false;
    }
    // A data set built without networking settings still gets its network manager, with the reset values.
    if (!HasManagerInContext(kNetworkManager))
    {
        NetworkManager* network = CreateObjectOfClass<NetworkManager>();
        network->Reset();
        SetManagerPtrInContext(kNetworkManager, network);
    }
    if (!HasManagerInContext(kMasterServerInterface))
        SetManagerPtrInContext(kMasterServerInterface, CreateObjectOfClass<MasterServerInterface>());
    RunGraphicsStep(s_GraphicsSteps.setShaderTimeValues, "shader time values");
    PlayerLoopServices& services = GetPlayerLoopServices();
    services.integrateFinishedLoads = &IntegrateFinishedLoads;
    services.runCoreMainThreadCallbacks = &RunCoreMainThreadCallbacks;
    services.runMainThreadDispatchQueue = &RunMainThreadDispatchQueue;
    services.waitForAllJobs = &FinishOutstandingJobs;
    services.memoryFrameMaintenance = &EndMemoryFrame;
    InstallRenderingServices(services);
    InstallRenderLoopHooks();
    // The GI environment of a skybox ambient is the skybox rendered into six faces on this device.
    gi::SetGISkyboxCaptureRenderer(&CaptureSkyboxFaces);
    // The GI's albedo and emission are the systems' renderers drawn with their meta passes on this device.
    gi::SetGIMetaPassRenderer(&gi::RenderMetaPassImage);
    // The preloaded shader-variant collections are warmed up on this device.
    SetShaderVariantWarmUpHandler(&WarmUpShaderVariantCollectionObject);
    if (GraphicsSettings* graphics = GetGraphicsSettingsPtr())
        graphics->WarmupPreloadedShaders();
    GetGlobalCallbacks().afterEngineInitGraphics.Invoke();
    return true;
}

LoadSceneOperation* PlayerLoadFirstScene(bool async)
{
    s_FirstSceneFailed = false;
    RuntimeSceneManager& scenes = GetSceneManager();
    scenes.ClearKeptObjects();
    if (TimeManager* time = GetTimeManagerPtr())
        time->ResetTime(true);
    BuildSettings* build = GetBuildSettingsPtr();
    const std::string scenePath =
        build != nullptr && !build->scenes.empty() ? build->scenes[0] : std::string();
    const uint8_t* noBundle = nullptr;
    if (async)
        return scenes.CreateSceneLoad(scenePath, "level0", "sharedassets0.assets", noBundle, 0,
                                      kSceneLoadModeFirstScene, false, nullptr);
    const char kFirstLevel[] = "level0";
    if (const std::string levelPath = AppendPathName(s_DataFolder, kFirstLevel);
        !s_DataFolder.empty() && !IsFileCreated(levelPath.c_str()))
    {
        std::error_code code;
        const bool present = std::filesystem::exists(levelPath, code);
        ReportFirstSceneFailure(scenePath, std::string("its level file \"") + kFirstLevel +
                                               (present ? "\" is not a readable file" : "\" does not exist"));
        return nullptr;
    }
    const char kFirstShared[] = "sharedassets0.assets";
    scenes.LoadSceneSync(scenePath, kFirstLevel, kFirstShared, noBundle, 0,
                         kSceneLoadModeFirstScene);
    if (const std::string error = GetPersistentManager().GetLoadErrorMessage(kFirstLevel); !error.empty())
        ReportFirstSceneFailure(scenePath, error);
    // Its shared assets load with it: a damaged one leaves the scene's references into it null.
    else if (const std::string shared = GetPersistentManager().GetUnreadableReason(kFirstShared, true);
             !shared.empty())
        ReportFirstSceneFailure(scenePath, std::string("its shared assets file \"") + kFirstShared + "\": " + shared);
    // And the files its objects point into (its shared assets among them, when it uses them).
    else if (const std::string external = GetPersistentManager().GetUnreadableExternal(kFirstLevel);
             !external.empty())
        ReportFirstSceneFailure(scenePath, "a file it names, " + external);
    return nullptr;
}

bool FirstSceneFailedToLoad()
{
    return s_FirstSceneFailed;
}

LoadSceneOperation* LoadFirstSceneEntry()
{
    GetSceneManager().CreateEmptyActiveScene();
    GetGlobalCallbacks().beforeFirstSceneLoad.Invoke();
    return PlayerLoadFirstScene(false);
}

namespace
{
// Bit 16 of the flag word (hide flag 4): objects kept through a scene load, and the engine's built-in
// resources (hidden and not saved), which live on for the next start in the same process.
constexpr uint32_t kHideFlagKeepLoaded = 4;

bool IsKeptLoaded(const Object& object)
{
    return (object.GetHideFlags() & kHideFlagKeepLoaded) != 0;
}

bool IsManagerInContext(const Object* object)
{
    for (int32_t slot = 0; slot < kManagerCount; ++slot)
        if (GetManagerFromContext(slot) == object)
            return true;
    return false;
}

// Destroys every root game object, with its hierarchy, whose keep-loaded flag is clear unless kept ones
// go too, and whose persistent flag is clear unless loaded ones go too.
void DestroyRootGameObjects(bool withKeptLoaded, bool withPersistent)
{
    dynamic_array<int32_t, alignof(int32_t)> ids;
    Object::FindObjectIdsOfType(GameObject::kClassID, ids, false);
    for (int32_t id : ids)
    {
        GameObject* gameObject = dynamic_instanceID_cast<GameObject>(Object::IDToPointer(id));
        if (gameObject == nullptr || (!withPersistent && gameObject->IsPersistent()) ||
            (!withKeptLoaded && IsKeptLoaded(*gameObject)))
            continue;
        Transform* transform = gameObject->GetTransform();
        if (transform == nullptr || transform->GetParent() == nullptr)
            DestroyObject(gameObject);
    }
}

// Deletes every object alive that is neither kept loaded nor a manager of the context: what was loaded
// from files, and what the engine's caches made. Game objects of loaded hierarchies go with their
// hierarchies first, so no component or transform is freed while its hierarchy still names it.
void DeleteObjectsNotKeptLoaded()
{
    DestroyRootGameObjects(false, true);
    dynamic_array<int32_t, alignof(int32_t)> ids;
    Object::FindObjectIdsOfType(kClassObject, ids, false);
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || IsKeptLoaded(*object) || IsManagerInContext(object))
            continue;
        // A component left over here names a game object that may be gone already.
        if (object->IsDerivedFromClass(kClassComponent))
            static_cast<Torvo::Component*>(object)->SetGameObjectInternal(nullptr);
        Object::DeleteInstance(object);
    }
}
} // namespace

void CleanupAllObjects()
{
    GetGlobalCallbacks().beforeObjectsCleanup.Invoke();
    DestroyRootGameObjects(false, false);
    DestroyRootGameObjects(true, false);
    // The fonts' caches of laid-out text hold hidden meshes; then every temporary render texture, taken
    // or free, before the objects scripts hold go.
    if (TextRendering::ITextRendering* text = GetTextRenderingModule())
        text->DestroyAllTextMeshGenerators();
    if (RenderTexturePool* pool = GetRenderTexturePool())
        pool->ReleaseAll();
    DestroyRunTimeScriptAssets();
    DeleteObjectsNotKeptLoaded();
    GetGlobalCallbacks().afterObjectsCleanup.Invoke();
    // The managers, from the last slot down to 1.
    for (int32_t slot = kManagerCount - 1; slot >= 1; --slot)
    {
        Object* manager = GetManagerFromContext(slot);
        if (manager == nullptr)
            continue;
        SetManagerPtrInContext(slot, nullptr);
        Object::DeleteInstance(manager);
    }
    // Last, the player settings (read by every step above) and what the managers' deletion or the
    // callbacks left behind.
    if (Object* settings = GetManagerFromContext(0))
    {
        SetManagerPtrInContext(0, nullptr);
        Object::DeleteInstance(settings);
    }
    DeleteObjectsNotKeptLoaded();
    // The materials kept loaded drop their built sheets, which the next start builds again.
    CleanupMaterialCaches();
}

void DestroyRunTimeScriptAssets()
{
    // What scripts made at run time (materials, script data objects, meshes, textures, ...) belongs to no
    // file and to no game object: nothing else destroys it. Loaded objects leave with their files, managers
    // with their slots, asset bundles through their own unloading, game objects and their components with
    // their hierarchies; the engine's built-in resources are kept loaded and serve the next start.
    const int32_t assetBundleClass = Object::ClassNameToId("AssetBundle");
    dynamic_array<int32_t, alignof(int32_t)> ids;
    Object::FindObjectIdsOfType(kClassObject, ids, false);
    for (int32_t id : ids)
    {
        Object* object = Object::IDToPointer(id);
        if (object == nullptr || object->IsPersistent() || object->GetCachedScriptObject() == nullptr ||
            IsKeptLoaded(*object) || IsManagerInContext(object))
            continue;
        if (assetBundleClass >= 0 && object->IsDerivedFromClass(assetBundleClass))
            continue;
        // Game objects and the components on them go with their hierarchies (a damaged scene may leave a
        // component naming a game object already freed); a script data object has no game object.
        if (object->IsDerivedFromClass(kClassGameObject))
            continue;
        if (object->IsDerivedFromClass(kClassComponent) &&
            static_cast<Torvo::Component*>(object)->GetGameObjectPtr() != nullptr)
            continue;
        DestroyObject(object);
    }
}

void CleanupEngine()
{
    if (!s_EngineInitialized)
        return;
    // Work the GPU was given finishes before the objects it draws from go.
    if (IsGfxDevice())
        GetGfxDevice().FinishRendering();
    CleanupAllObjects();
    // The script instances of the destroyed objects are garbage now; their finalisers free the native records
    // they held (a layout group's padding, ...), which nothing else frees before exit.
    if (IsScriptingRuntimeStarted())
        rt::GCWaitForPendingFinalizers();
    // Kept loaded, so the object cleanup left them; the class clean-up runs only at the first stop.
    DestroyBuiltinMaterials();
    Object::CallClassCleanups();
    // The modules' clean-up callbacks (the physics modules free their interface objects).
    GetEngineInitCallbacks().cleanup.Invoke();
    // Coroutine records whose script objects' finalisers would free them: no finaliser runs before exit.
    FreeScriptHeldCoroutines();
    // The graphics part: only what start-up with graphics created.
    if (s_GraphicsInitialized)
    {
        ShutdownPlayerShaderSystem();
        if (BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr())
            resources->DestroyAllResources();
        s_GraphicsInitialized = false;
    }
    DestroyRenderTexturePool();
    CleanupBatchDelete();
    // The background workers stop before the job queue goes; a later start in this process starts them again.
    if (BackgroundWorkerQueue* background = BackgroundWorkerQueue::GetIfExists())
        background->Stop();
    DestroyJobQueue();
    // Last, the screen manager. Its object is the shell's, which reads the screen record before the engine
    // starts and after it stops: the engine destroys what it made for it and lets go of it, and the next
    // start registers it again through the shell's factory.
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->DestroyLowerResBlitTexture();
    SetScreenManager(nullptr);
    s_ScreenManagerCreated = false;
    s_EngineInitialized = false;
}

bool PlayerStop(bool forced)
{
    SetPlayerPause(kPlayerPausedInBackground, true);
    if (!RequestQuit(forced))
    {
        SetPlayerPause(kPlayerRunning, true);
        return false;
    }
    GetGlobalCallbacks().playerQuitting.Invoke();
    ReleasePreloadManager();
    // Operations the scripts still hold (an unfinished scene load, an unload of unused assets): their
    // wrappers' finalisers would give them back, and none runs before exit.
    ReleaseScriptHeldAsyncOperations();
    CleanupEngine();
    // The script runtime goes with the engine it served: its hooks first, then the runtime itself (its log
    // stack-trace provider first of all). The next start starts it again on its modules.
    if (IsScriptingRuntimeStarted())
    {
        UninstallScriptRuntimeHooks();
        ShutdownScriptingRuntime();
    }
    CleanupPersistentManager();
    // The behaviours of loaded objects went with their files, leaving their coroutines' records too.
    FreeScriptHeldCoroutines();
    // The data folder stops being the current directory: a relative path no longer reaches the stopped
    // player's data, and the next start sets its own.
    FileSystem::SetCurrentDirectory("");
    return true;
}

void SetOnScreenKeyboardHider(void (*hide)())
{
    EnginePreloadServices::s_KeyboardHider = hide;
}
