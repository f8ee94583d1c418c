// The start-up of a test group that builds a sample bundle and runs it through the player's start-up on
// the software rasteriser: a scratch application folder made from `ScratchTemplate` (its path kept in
// `*Scratch`), the group's environment that builds and loads the bundle, and the folder removed after the
// engine stops. Also the player's own start-up stages for the built bundle and their tear-down.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/gfxdevices/opengles/GfxDeviceGLES.h"
#include "engine/gfxdevices/opengles/tests/GlesDeviceTest.h"
#include "engine/meshes/MeshVertexFormat.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/renderloops/Skybox.h"
#include "tools/player/DemoScripts.h"
#include "tools/player/tests/SampleBundleBuild.h"

template <class Environment, std::string* Scratch, const char* ScratchTemplate>
EngineTestStartup PlayerBundleTestStartup()
{
    EngineTestStartup startup;
    startup.beforeStart = []
    {
        gles_test::UseSoftwareRasterizer();
        setenv("LP_NUM_THREADS", "2", 0);
        std::string folder = ScratchTemplate;
        if (mkdtemp(folder.data()) == nullptr)
            return;
        *Scratch = folder;
        setenv("TORVO_APP_ROOT", Scratch->c_str(), 1);
        ::testing::AddGlobalTestEnvironment(new Environment());
    };
    startup.engineCore = false;
    startup.afterStart = [] { return !Scratch->empty(); };
    startup.afterStop = []
    {
        GetStaticCallbackList().RunDestroy();
        if (!Scratch->empty())
            std::filesystem::remove_all(*Scratch);
    };
    return startup;
}

// The player's start-up stages for the bundle whose data folder is `data` in the application folder
// `application`, with the sample's scripts registered as the player registers them, on the OpenGL ES
// device, up to (not including) the first scene's load: the caller runs LoadFirstSceneEntry itself,
// after whatever its group sets up before the scene wakes. `installShellBindings`, when not null, adds
// script bindings of the shell's own before the runtime starts, as the shell's launch adds them.
// A failing stage ends the start-up with a fatal failure; call it under ASSERT_NO_FATAL_FAILURE.
inline void StartPlayerUpToFirstScene(const std::string& data, const std::string& application,
                                      void (*installShellBindings)())
{
    RegisterScriptRuntimeModule("Assembly-CSharp", &InstallDemoScripts);
    if (installShellBindings != nullptr)
        installShellBindings();
    ASSERT_TRUE(StartEngineScriptRuntime((data + "/Managed").c_str()));
    ASSERT_TRUE(InitializeEngine());
    InitPersistentManager();
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, application));
    InstallGfxDeviceGLES();
    ASSERT_NE(nullptr, CreateGfxDevice(kGfxCreateDirect));
    ASSERT_TRUE(PlayerInitEngineGraphics());
    ResolveStaticVertexFormats();
}

// The tear-down of StartPlayerUpToFirstScene: the skybox's buffers go while the device lives, then the
// player stops and the device goes.
inline void StopPlayerStages()
{
    ReleaseSkyboxBuffers();
    PlayerStop(true);
    DestroyGfxDevice();
}

// The player's time manager on a clock the test moves, from construction to destruction (then the system
// clock again); the longest frame is 10 s, so a test's steps pass whole.
class SteppedPlayerTime
{
public:
    SteppedPlayerTime()
    {
        m_time = static_cast<TimeManager*>(GetManagerFromContext(kTimeManager));
        m_time->SetClock(&m_clock);
        m_time->ResetTime(true);
        m_time->SetMaximumDeltaTime(10.0f);
    }
    ~SteppedPlayerTime() { m_time->SetClock(nullptr); }
    SteppedPlayerTime(const SteppedPlayerTime&) = delete;
    SteppedPlayerTime& operator=(const SteppedPlayerTime&) = delete;

    TimeManager& Time() { return *m_time; }
    void Advance(double seconds) { m_clock.now += seconds; }

private:
    struct Clock : RealTimeClock
    {
        double now = 100.0;
        double GetTimeSinceStartup() override { return now; }
    };
    TimeManager* m_time = nullptr;
    Clock m_clock;
};
