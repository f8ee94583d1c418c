// The engine started the way the player starts it, on data files written with the engine's own
// writers: no start-up file gives its exact failure line; with the files, the managers load before
// graphics, the rest and the preloaded assets with graphics, the first scene loads on the preload
// thread with its root object, and the player stops.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/KinemorAnimationModule.h"
#include "engine/animation/bindings/AnimationBinding.h"
#include "engine/audio/AudioManager.h"
#include "engine/audio/AudioModule.h"
#include "engine/camera/Camera.h"
#include "engine/camera/GraphicsSettings.h"
#include "engine/camera/QualitySettings.h"
#include "engine/camera/RenderManager.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/MessageQueue.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/BackgroundWorkerQueue.h"
#include "engine/files/FileSystem.h"
#include "engine/gfx/GfxDeviceNull.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/textures/screen/ScreenManager.h"
#include "engine/imgui/GUIManager.h"
#include "engine/imgui/GUIWindows.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/AddComponent.h"
#include "engine/objects/ApplicationPause.h"
#include "engine/objects/DestroyObject.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectFileWriter.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/PreloadServices.h"
#include "engine/objects/SerializedFile.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/Transform.h"
#include "engine/physics/PhysicsManager.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/ModuleInterfaces.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/player/GlobalEvents.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/interfaces/RuntimeSceneManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/GfxPlayerServices.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/player/tests/timeinput/VirtualClock.h"
#include "engine/renderloops/RenderTexturePool.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/scripting/DelayedCallScheduler.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/YieldedOperation.h"
#include "engine/serialize/MemoryCacher.h"
#include "engine/serialize/SerializedFileFormat.h"
#include "engine/serialize/StreamedBinaryWriter.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ShaderErrors.h"
#include "engine/shaders/ShaderHost.h"
#include "engine/shaders/ShaderParser.h"
#include "engine/shaders/parser/ParserTree.h"
#include "engine/textures/LowerResBlitTexture.h"
#include "engine/textures/procedural/ProceduralMaterial.h"

namespace
{
using objects_test::LogCapture;

// Collects the console lines printed while it exists.
class ConsoleCapture
{
public:
    ConsoleCapture() : m_Previous(GetConsoleHook())
    {
        s_Lines.clear();
        SetConsoleHook(&Hook);
    }
    ~ConsoleCapture() { SetConsoleHook(m_Previous); }
    size_t Count(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& line : s_Lines)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }

private:
    static bool Hook(LogType, const char* format, va_list args)
    {
        char buffer[2048];
        std::vsnprintf(buffer, sizeof(buffer), format, args);
        s_Lines.push_back(buffer);
        return false;
    }
    static inline std::vector<std::string> s_Lines;
    ConsoleHook m_Previous;
};

std::string g_DataFolder;
int g_ModuleRegistrations = 0;
int g_ScreenManagersCreated = 0;

void WriteDataFile(const std::string& name, const std::vector<ObjectFileEntry>& objects)
{
    const dynamic_array<uint8_t> bytes = WriteObjectFile(name, objects);
    for (const ObjectFileEntry& entry : objects)
        Object::DeleteInstance(entry.object);
    std::ofstream out(g_DataFolder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

template <class T> T* NewAt(const std::string& file, int64_t pathID)
{
    return MakeObjectAt<T>(file, pathID);
}

void WriteStartupFiles()
{
    // The classes and the persistent manager exist once the engine is initialised (a test may run alone).
    InitializeEngine();
    InitPersistentManager();
    std::vector<ObjectFileEntry> managers;
    managers.push_back(
        {kPlayerSettings + 1, NewAt<PlayerSettings>("globalgamemanagers", kPlayerSettings + 1)});
    managers.push_back({kInputManager + 1, NewAt<InputManager>("globalgamemanagers", kInputManager + 1)});
    managers.push_back(
        {kGraphicsSettings + 1, NewAt<GraphicsSettings>("globalgamemanagers", kGraphicsSettings + 1)});
    managers.push_back({kTimeManager + 1, NewAt<TimeManager>("globalgamemanagers", kTimeManager + 1)});
    BuildSettings* build = NewAt<BuildSettings>("globalgamemanagers", kBuildSettings + 1);
    build->scenes = {"Assets/Scenes/Main.torvo"};
    build->levels = {"level0"};
    managers.push_back({kBuildSettings + 1, build});
    managers.push_back(
        {kQualitySettings + 1, NewAt<QualitySettings>("globalgamemanagers", kQualitySettings + 1)});
    managers.push_back(
        {kRuntimeInitializeOnLoadManager + 1,
         NewAt<RuntimeInitializeOnLoadManager>("globalgamemanagers", kRuntimeInitializeOnLoadManager + 1)});
    WriteDataFile("globalgamemanagers", managers);
    WriteDataFile("globalgamemanagers.assets", {{1, NewAt<PreloadData>("globalgamemanagers.assets", 1)}});
    WriteDataFile("sharedassets0.assets", {{1, NewAt<PreloadData>("sharedassets0.assets", 1)}});

    GameObject* root = NewAt<GameObject>("level0", 1);
    root->SetName("Sample Root");
    Transform* transform = NewAt<Transform>("level0", 2);
    root->AddComponentInternal(transform);
    WriteDataFile("level0", {{1, root}, {2, transform}});
}
} // namespace

TEST(PlayerStartup, WithoutGlobalManagersTheStartFailsWithItsLine)
{
    ConsoleCapture console;
    EXPECT_FALSE(PlayerInitEngineNoGraphics(g_DataFolder, g_DataFolder + "/.."));
    EXPECT_EQ(1u, console.Count("No GlobalGameManagers file was found, quitting player!\n"));
    EXPECT_TRUE(IsEngineInitialized());
}

TEST(PlayerStartup, ManagersSettingsAndTheFirstSceneLoadFromWrittenFiles)
{
    WriteStartupFiles();
    LogCapture log;
    ConsoleCapture console;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(g_DataFolder, g_DataFolder + "/.."));
    // The physics module is published and the kit runs its scene from the start without graphics.
    EXPECT_NE(nullptr, GetPhysicsModule());
    EXPECT_NE(nullptr, GetPxScene());
    // The GUI module is the scripting bridge's, and its manager runs from player-loop hooks 19 and 44.
    EXPECT_NE(nullptr, GetScriptIMGUIModule());
    EXPECT_NE(nullptr, GetGUIManager());
    EXPECT_NE(nullptr, GetGUIWindowCalls()) << "window functions run through the script side";
    EXPECT_NE(nullptr, GetPlayerLoopHooks().m_Slots[19]);
    // The animation module object exists before the classes initialise: the skinned mesh, sprite renderer
    // and rect transform classes registered their bindings through it.
    auto* animation = dynamic_cast<KinemorAnimationModule*>(Kinemor::GetKinemorAnimation());
    ASSERT_NE(nullptr, animation);
    for (int32_t kind : {20, 23, 28})
        EXPECT_NE(nullptr, animation->GetRegisteredBinding(kind)) << kind;
    EXPECT_EQ(20, CreateGenericBinding("", 137, 0, "blendShape.Smile", false).customType);
    EXPECT_EQ(23, CreateGenericBinding("", 212, 0, "m_Sprite", true).customType);
    EXPECT_NE(nullptr, GetPlayerLoopHooks().m_DisplaySlots[kPlayerLoopDisplayHookOverlay -
                                                           kPlayerLoopDisplayHookAfterCameras]);
    // Shader text parses through the parser the start-up installs.
    ShaderErrors errors;
    const char kShaderText[] = "Shader \"Startup\" { SubShader { Pass { } } }";
    std::unique_ptr<Tintwork::ParserShader> tree(ParseShaderText(kShaderText, sizeof(kShaderText) - 1, 4, errors));
    EXPECT_NE(nullptr, tree.get());
    EXPECT_FALSE(errors.HasErrorsOrWarnings());
    for (int32_t slot : {kPlayerSettings, kInputManager, kBuildSettings, kGraphicsSettings, kQualitySettings,
                         kRuntimeInitializeOnLoadManager})
    {
        Object* manager = GetManagerFromContext(slot);
        ASSERT_NE(nullptr, manager) << slot;
        EXPECT_STREQ(GetManagerSlotClassName(slot), Object::ClassIdToName(manager->GetClassID()));
    }
    EXPECT_EQ(nullptr, GetManagerFromContext(kTimeManager)); // loaded with graphics

    ASSERT_TRUE(PlayerInitEngineGraphics());
    EXPECT_EQ(1u, console.Count("Initialize engine version: 3.8.6f1\n"));
    // The engine's initialisation ran the module registrar and made the screen manager, once each.
    EXPECT_EQ(1, g_ModuleRegistrations);
    EXPECT_EQ(1, g_ScreenManagersCreated);
    EXPECT_TRUE(IsScreenManagerCreated());
    // The graphics steps this build has no module for are named, not silently skipped.
    EXPECT_EQ(GetSkippedEngineGraphicsSteps(), (std::vector<std::string>{"global shader property sheet"}));
    // The renderer scene's end-of-frame work listens at the engine's end-of-frame event point, once, and
    // the player loop's end of frame fires that point.
    EXPECT_EQ(1u, GetGlobalCallbacks().endOfFrameRendererScene.GetNumRegistered());
    EXPECT_EQ(&NotifyEndOfFrameRendererScene, GetPlayerLoopServices().rendererSceneEndOfFrame);
    // The start with graphics started the background workers.
    ASSERT_NE(nullptr, BackgroundWorkerQueue::GetIfExists());
    EXPECT_TRUE(BackgroundWorkerQueue::GetIfExists()->IsStarted());
    EXPECT_EQ(54u, GetBuiltinResourceManager().GetResources().size());
    EXPECT_NE(nullptr, GetManagerFromContext(kTimeManager));
    EXPECT_EQ(6, GetQualitySettingsPtr()->GetCurrentIndex() + 1); // "Fantastic" after Reset, no preference

    // Temporary render textures: the pool exists and the player loop releases stale ones every frame; the
    // scene load destroys the free ones and the stop every other one.
    RenderTexturePool* pool = GetRenderTexturePool();
    ASSERT_NE(nullptr, pool);
    EXPECT_EQ(&ReleaseStaleTemporaryRenderTextures, GetPlayerLoopServices().releaseStaleTemporaryRenderTextures);
    // The loop sends the pointer messages through the script side.
    EXPECT_NE(nullptr, GetPlayerLoopServices().sendMouseEventsToScripts);
    // The frame's main-thread work: the background workers' main-thread list, one job of the job
    // queue's main-thread queue per frame (the others wait for the next frames), and every allocator's
    // per-frame maintenance.
    {
        const PlayerLoopServices& services = GetPlayerLoopServices();
        ASSERT_NE(nullptr, services.runMainThreadDispatchQueue);
        ASSERT_NE(nullptr, services.waitForAllJobs);
        ASSERT_NE(nullptr, services.memoryFrameMaintenance);
        ASSERT_NE(nullptr, GetJobQueue());
        static std::vector<int> s_Ran;
        s_Ran.clear();
        JobFence first, second;
        GetJobQueue()->ScheduleMainThreadJob(
            first, [](void*) { s_Ran.push_back(1); }, nullptr);
        GetJobQueue()->ScheduleMainThreadJob(
            second, [](void*) { s_Ran.push_back(2); }, nullptr);
        // A message posted to the main-thread message queue runs in the same step.
        struct PostedMessage : QueuedMessage
        {
            void Execute() override { s_Ran.push_back(0); }
        };
        MessageQueue::Get().Post(NewQueuedMessage<PostedMessage>());
        services.runMainThreadDispatchQueue();
        EXPECT_EQ(s_Ran, std::vector<int>{0});
        EXPECT_TRUE(MessageQueue::Get().IsEmpty());
        s_Ran.clear();
        services.waitForAllJobs();
        EXPECT_EQ(s_Ran, std::vector<int>{1});
        services.memoryFrameMaintenance();
        services.waitForAllJobs();
        EXPECT_EQ(s_Ran, (std::vector<int>{1, 2}));
        EXPECT_TRUE(JobQueue::IsFenceDone(first));
        EXPECT_TRUE(JobQueue::IsFenceDone(second));
        services.waitForAllJobs(); // nothing left: no wait
        // The same step waits for the workers' jobs: rendering reads what they made this frame.
        static std::atomic<int> s_WorkerRuns{0};
        s_WorkerRuns = 0;
        JobFence slow[4];
        for (JobFence& fence : slow)
            GetJobQueue()->ScheduleJob(
                fence,
                [](void*)
                {
                    Thread::Sleep(0.005);
                    s_WorkerRuns.fetch_add(1);
                },
                nullptr, kJobScheduleQueued);
        services.waitForAllJobs();
        EXPECT_EQ(4, s_WorkerRuns.load());
        for (const JobFence& fence : slow)
            EXPECT_TRUE(JobQueue::IsFenceDone(fence));
        // Before rendering, the loop brings the renderers' scene registrations up to date.
        const char* const classes[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
        GameObject* object = CreateGameObject("Pending renderer", classes);
        ASSERT_NE(nullptr, object);
        MeshRenderer* renderer = object->QueryComponent<MeshRenderer>();
        ASSERT_NE(nullptr, renderer);
        EXPECT_FALSE(renderer->IsInScene());
        ASSERT_NE(nullptr, services.rendererBookkeeping);
        services.rendererBookkeeping();
        EXPECT_TRUE(renderer->IsInScene());
        DestroyObject(object);
    }
    RenderTexture* given = pool->GetTempBuffer(64, 64, 0, 0, kTempBufferDeferredCreation, 0, 0, 1);
    RenderTexture* kept = pool->GetTempBuffer(32, 32, 0, 0, kTempBufferDeferredCreation, 0, 0, 1);
    ASSERT_TRUE(given != nullptr && kept != nullptr);
    const int32_t givenID = given->GetInstanceID(), keptID = kept->GetInstanceID();
    pool->ReleaseTempBuffer(given);

    LoadFirstSceneEntry();
    EXPECT_EQ(nullptr, Object::IDToPointer(givenID));
    EXPECT_NE(nullptr, Object::IDToPointer(keptID));
    Scene* scene = GetSceneManager().GetActiveScene();
    ASSERT_NE(nullptr, scene);
    EXPECT_EQ("Assets/Scenes/Main.torvo", scene->GetPath());
    EXPECT_TRUE(scene->IsLoaded());
    const std::vector<Transform*> roots = scene->GetRoots();
    ASSERT_EQ(1u, roots.size());
    ASSERT_NE(nullptr, roots[0]->GetGameObjectPtr());
    EXPECT_STREQ("Sample Root", roots[0]->GetGameObjectPtr()->GetName());
    {
        // The shaders' time counts from the scene load, not from the start of the player.
        TimeManager* time = GetTimeManagerPtr();
        ASSERT_NE(nullptr, time);
        timeinput_test::VirtualClock clock;
        time->SetClock(&clock);
        time->ResetTime(true);
        for (int i = 0; i < 4; ++i)
        {
            clock.Advance(0.25);
            time->Update();
        }
        time->DidFinishLoadingScene();
        clock.Advance(0.25);
        time->Update();
        clock.Advance(0.25);
        time->Update();
        ASSERT_GT(time->GetCurTime(), time->GetTimeSinceSceneLoad());
        double shaderTime = -1.0;
        float dt = 0.0f, sdt = 0.0f;
        ASSERT_NE(nullptr, Tintwork::GetShaderHost());
        Tintwork::GetShaderHost()->GetTime(shaderTime, dt, sdt);
        EXPECT_DOUBLE_EQ(time->GetTimeSinceSceneLoad(), shaderTime);
        time->SetClock(&GetSystemRealTimeClock());
        time->ResetTime(true);
    }
    {
        // Grab passes find the current camera through the shader host: its pixel rectangle and HDR use.
        Tintwork::GrabCamera grab;
        EXPECT_FALSE(Tintwork::GetShaderHost()->GetCurrentCamera(grab));
        const char* const classes[] = {"Transform", "Camera", nullptr};
        GameObject* object = CreateGameObject("Grabbing camera", classes);
        ASSERT_NE(nullptr, object);
        Camera* camera = object->QueryComponent<Camera>();
        ASSERT_NE(nullptr, camera);
        GetRenderManager()->SetCurrentCameraID(camera->GetInstanceID());
        ASSERT_TRUE(Tintwork::GetShaderHost()->GetCurrentCamera(grab));
        const Rectf pixels = camera->GetPixelRect();
        EXPECT_EQ(pixels.x, grab.x);
        EXPECT_EQ(pixels.y, grab.y);
        EXPECT_EQ(pixels.width, grab.width);
        EXPECT_EQ(pixels.height, grab.height);
        EXPECT_EQ(camera->IsUsingHDR(), grab.hdr);
        GetRenderManager()->SetCurrentCameraID(0);
        DestroyObject(object);
    }

    // The background workers stop with the engine's clean-up; the data folder is the current directory
    // while the player runs and not after it stopped.
    ASSERT_TRUE(BackgroundWorkerQueue::Get().IsStarted());
    EXPECT_STRNE("", FileSystem::GetCurrentDirectory());
    EXPECT_TRUE(PlayerStop(true));
    EXPECT_STREQ("", FileSystem::GetCurrentDirectory());
    EXPECT_FALSE(IsEngineInitialized());
    EXPECT_FALSE(BackgroundWorkerQueue::Get().IsStarted());
    EXPECT_EQ(nullptr, GetRenderTexturePool());
    EXPECT_EQ(nullptr, Object::IDToPointer(keptID));
    EXPECT_EQ(nullptr, GetPhysicsModule());
    EXPECT_EQ(nullptr, GetPxPhysics());
    EXPECT_EQ(nullptr, GetScriptIMGUIModule());
    EXPECT_EQ(nullptr, GetGUIManager());
    EXPECT_EQ(nullptr, GetGUIWindowCalls());
    EXPECT_EQ(nullptr, GetPlayerLoopHooks().m_Slots[19]);
    EXPECT_TRUE(GetBuiltinResourceManager().GetResources().empty());
}

// The pause states reach the audio module through the started player's services: a plain pause (state 1)
// and an unnotified one hold the audio as the background pause does.
TEST(PlayerStartup, EveryPauseStateButRunningHoldsTheAudio)
{
    WriteStartupFiles();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(g_DataFolder, g_DataFolder + "/.."));
    // A start after an earlier stop in this process has no audio module of its own: one stands in.
    std::unique_ptr<AudioModule> module;
    if (GetAudioModule() == nullptr)
    {
        module = std::make_unique<AudioModule>();
        SetAudioModule(module.get());
    }
    AudioManager* audio = CreateObjectOfClass<AudioManager>();
    audio->Reset();
    SetManagerPtrInContext(kAudioManager, audio);
    ResetPlayerPauseForTests();
    const struct
    {
        int32_t state;
        bool notify;
        bool paused;
    } steps[] = {{kPlayerPaused, false, true},
                 {kPlayerRunning, false, false},
                 {kPlayerPausedInBackground, false, true},
                 {kPlayerRunning, true, false},
                 {kPlayerPausedInBackground, true, true},
                 {kPlayerPaused, true, true}, // refused while in the background: stays paused
                 {kPlayerRunning, true, false}};
    for (const auto& step : steps)
    {
        SetPlayerPause(step.state, step.notify);
        EXPECT_EQ(step.paused, audio->IsPaused(true)) << step.state << " " << step.notify;
    }
    SetManagerPtrInContext(kAudioManager, nullptr);
    Object::DeleteInstance(audio);
    if (module != nullptr)
        SetAudioModule(nullptr);
    ResetPlayerPauseForTests();
    EXPECT_TRUE(PlayerStop(true));
}

// Leaving for the background takes the focus from the screen and drops the cursor lock request; quitting also
// shows the cursor and unlocks it.
TEST(PlayerStartup, BackgroundAndQuitReleaseTheScreensFocusAndCursor)
{
    class Screen : public ScreenManager
    {
    public:
        int32_t GetWidth() const override { return 64; }
        int32_t GetHeight() const override { return 64; }
        void SetCursorLockState(int32_t state) override { calls.push_back("lock " + std::to_string(state)); }
        void SetCursorOption1(bool visible) override { calls.push_back(visible ? "show" : "hide"); }
        std::vector<std::string> calls;
    };
    WriteStartupFiles();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(g_DataFolder, g_DataFolder + "/.."));
    ScreenManager* previous = GetScreenManagerPtr();
    Screen screen;
    SetScreenManager(&screen);
    screen.SetFocusFlag(true);
    screen.SetCursorLockRequest(true);
    screen.calls.clear();
    ResetPlayerPauseForTests();
    SetPlayerPause(kPlayerPausedInBackground, false);
    EXPECT_FALSE(screen.GetFocusFlag());
    EXPECT_FALSE(screen.GetCursorLockRequest());
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"show", "lock 0"}));
    screen.calls.clear();
    GetApplicationLifecycleServices().ScreenLeaveFullscreenAndLock();
    EXPECT_EQ(screen.calls, (std::vector<std::string>{"show", "lock 0", "show", "lock 0"}));
    ResetPlayerPauseForTests();
    SetScreenManager(previous);
    EXPECT_TRUE(PlayerStop(true));
}

// The screen manager's engine life ends with the stop: the engine lets go of it and destroys the blit
// texture it made for it, and a later start asks the shell's factory again.
TEST(PlayerStartup, TheStopLetsGoOfTheScreenManagerAndItsBlitTexture)
{
    class Screen : public ScreenManager
    {
    public:
        int32_t GetWidth() const override { return 64; }
        int32_t GetHeight() const override { return 64; }
    };
    WriteStartupFiles();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(g_DataFolder, g_DataFolder + "/.."));
    Screen screen;
    SetScreenManager(&screen);
    const int32_t textureID = screen.GetLowerResBlitTexture()->GetInstanceID();
    EXPECT_TRUE(PlayerStop(true));
    EXPECT_EQ(GetScreenManagerPtr(), nullptr);
    EXPECT_FALSE(IsScreenManagerCreated());
    EXPECT_EQ(Object::IDToPointer(textureID), nullptr);
    ASSERT_NE(screen.GetLowerResBlitTexture(), nullptr) << "made anew on the next use";

    const int created = g_ScreenManagersCreated;
    ASSERT_TRUE(PlayerInitEngineNoGraphics(g_DataFolder, g_DataFolder + "/.."));
    EXPECT_EQ(created + 1, g_ScreenManagersCreated);
    EXPECT_TRUE(IsScreenManagerCreated());
    EXPECT_TRUE(PlayerStop(true));
    screen.DestroyLowerResBlitTexture();
}

// Each start of the process has the modules the stop took down: the clean-up callbacks destroy the physics,
// audio, animation and the other modules' objects, and the next start makes them again (the registrars
// themselves run only once). The script runtime is one of them: the stop shuts it down with its hooks and
// the shell's next start (its runtime stage, then the engine's) runs it again.
TEST(PlayerStartup, ASecondStartInTheProcessHasEveryModuleAgain)
{
    struct Module
    {
        const char* name;
        bool (*present)();
    };
    const Module modules[] = {
        {"physics", [] { return GetPhysicsModule() != nullptr; }},
        {"physics 2D", [] { return GetPhysics2DModule() != nullptr; }},
        {"audio", [] { return GetAudioModule() != nullptr; }},
        {"animation", [] { return Kinemor::GetKinemorAnimation() != nullptr; }},
        {"text", [] { return GetTextRenderingModule() != nullptr; }},
        {"particles", [] { return GetParticlesModule() != nullptr; }},
        {"realtime GI", [] { return GetEnlightenModule() != nullptr; }},
        {"script runtime", [] { return IsScriptingRuntimeStarted() && GetDelayedCallScheduler() != nullptr; }},
        {"script runtime hooks",
         [] { return GetYieldedOperationFunctions() != nullptr && GetYieldedDownloadFunctions() != nullptr; }},
    };
    WriteStartupFiles();
    const int registrations = g_ModuleRegistrations;
    for (int start = 1; start <= 2; ++start)
    {
        ASSERT_TRUE(StartEngineScriptRuntime((g_DataFolder + "/Managed").c_str())) << "start " << start;
        ASSERT_TRUE(PlayerInitEngineNoGraphics(g_DataFolder, g_DataFolder + "/..")) << "start " << start;
        for (const Module& m : modules)
            EXPECT_TRUE(m.present()) << m.name << " after start " << start;
        EXPECT_TRUE(PlayerStop(true));
        for (const Module& m : modules)
            EXPECT_FALSE(m.present()) << m.name << " after stop " << start;
    }
    EXPECT_EQ(g_ModuleRegistrations, registrations) << "the registrars ran at the first start only";
}

// The player's load services hand a load's progress record to the generation system's wait and take back
// what it counted: the snapshots it waited for join the total and the done count, and the operation's
// progress is written through the record's output at its scale.
TEST(PlayerStartup, ALoadsWaitForTheProceduralGenerationCountsInItsProgress)
{
    class WaitingSystem : public ISubstanceSystem
    {
    public:
        void QueueSubstance(ProceduralMaterial&) override {}
        bool QueueLinking(ProceduralMaterial&) override { return false; }
        void AddAnimated(ProceduralMaterial&) override {}
        void RemoveAnimated(ProceduralMaterial&) override {}
        void RemoveUser(ProceduralMaterial&, void*) override {}
        // Two snapshots to link: the wait counts them in and ends with both linked.
        void WaitForAll(SubstanceWaitProgress* progress) override
        {
            ++waits;
            ASSERT_NE(progress, nullptr);
            progress->total += 2;
            progress->done += 2;
            if (progress->progress != nullptr)
                progress->progress->store(float(progress->done) * progress->scale / float(progress->total));
        }
        void Update(bool) override {}
        bool IsBusy() const override { return true; }
        void BeginLoad() override {}
        int waits = 0;
    };
    WriteStartupFiles();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(g_DataFolder, g_DataFolder + "/.."));
    ISubstanceSystem* installed = GetSubstanceSystem();
    WaitingSystem system;
    SetSubstanceSystem(&system);
    std::atomic<float> output{0.0f};
    LoadProgress progress;
    progress.progressOut = &output;
    progress.scale = 0.9f;
    progress.total = 6.0f;
    progress.current = 6.0f;
    GetPreloadServices().ProceduralWaitForAll(progress);
    SetSubstanceSystem(installed);
    EXPECT_EQ(system.waits, 1);
    EXPECT_FLOAT_EQ(progress.total, 8.0f);
    EXPECT_FLOAT_EQ(progress.current, 8.0f);
    EXPECT_FLOAT_EQ(output.load(), 0.9f);
    EXPECT_TRUE(PlayerStop(true));
}

// The material made at run time for renderers without one is kept loaded, so the object cleanup passes it
// over; it goes with its class at the stop instead of outliving the process's last clean-up.
TEST(PlayerStartup, TheStopFreesTheRunTimeDefaultMaterial)
{
    WriteStartupFiles();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(g_DataFolder, g_DataFolder + "/.."));
    Material* material = GetDefaultMaterial();
    ASSERT_NE(material, nullptr);
    const int32_t materialID = material->GetInstanceID();
    EXPECT_TRUE(PlayerStop(true));
    EXPECT_EQ(Object::IDToPointer(materialID), nullptr);
}

// What coroutines ask of a yielded operation and of a yielded download comes with the script runtime's
// hooks and goes with them: a table left installed would outlive the objects it calls into.
TEST(PlayerStartup, TheScriptRuntimeHooksInstallAndRemoveBothYieldTables)
{
    InstallScriptRuntimeHooks();
    EXPECT_NE(nullptr, GetYieldedOperationFunctions());
    EXPECT_NE(nullptr, GetYieldedDownloadFunctions());
    UninstallScriptRuntimeHooks();
    EXPECT_EQ(nullptr, GetYieldedOperationFunctions());
    EXPECT_EQ(nullptr, GetYieldedDownloadFunctions());
}

// The device services frame a render: the frame begins before the displays are drawn, and the frame's
// per-frame resources go after them, before the default target is bound again.
TEST(PlayerStartup, TheDeviceServicesBeginTheFrameAndReleaseItsResourcesAfterTheDisplays)
{
    static std::vector<std::string> s_Calls;
    class Device : public GfxDeviceNull
    {
    public:
        void BeginFrame() override
        {
            s_Calls.push_back("begin");
            GfxDeviceNull::BeginFrame();
        }
        void ResetDynamicResources() override { s_Calls.push_back("release"); }
    };
    const PlayerLoopServices saved = GetPlayerLoopServices();
    GfxDevice* previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    {
        Device device;
        SetGfxDevice(&device);
        s_Calls.clear();
        InstallGfxPlayerLoopServices();
        PlayerLoopServices& services = GetPlayerLoopServices();
        services.prepareCameraList = nullptr;
        services.bindDefaultRenderTarget = [] { s_Calls.push_back("bind"); };
        services.getDisplayCount = [] { return 1; };
        services.renderCamerasForDisplay = [](int32_t) { s_Calls.push_back("display"); };
        EXPECT_TRUE(RenderFrame());
        EXPECT_EQ(s_Calls, (std::vector<std::string>{"bind", "begin", "display", "release", "bind"}));
        device.EndFrame();

        SetGfxDevice(nullptr);
        s_Calls.clear();
        services.releasePerFrameRenderResources();
        EXPECT_TRUE(s_Calls.empty()) << "no device, nothing to release";
        RemoveGfxPlayerLoopServices();
        EXPECT_EQ(nullptr, GetPlayerLoopServices().releasePerFrameRenderResources);
    }
    SetGfxDevice(previous);
    GetPlayerLoopServices() = saved;
}

std::string g_StartupDataFolder;

namespace
{
std::string s_Scratch;

void BeforeStart()
{
    char scratch[] = "/tmp/torvo-startup-XXXXXX";
    if (mkdtemp(scratch) == nullptr)
        return;
    s_Scratch = scratch;
    setenv("TORVO_APP_ROOT", scratch, 1);
    g_DataFolder = s_Scratch + "/Data";
    g_StartupDataFolder = g_DataFolder;
    std::system(("mkdir -p " + g_DataFolder).c_str());
    // What a module and the shell hand the engine's initialisation.
    AddEngineModuleRegistrar([] { ++g_ModuleRegistrations; });
    SetScreenManagerFactory([] { ++g_ScreenManagersCreated; });
}
} // namespace

// The tests run the engine's whole start-up themselves: the main only pre-initialises.
TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = &BeforeStart;
    startup.engineCore = false;
    startup.afterStart = [] { return !s_Scratch.empty(); };
    startup.afterStop = []
    {
        GetStaticCallbackList().RunDestroy();
        if (!s_Scratch.empty())
            std::system((std::string("rm -rf ") + s_Scratch).c_str());
    };
    return startup;
}
