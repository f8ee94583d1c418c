// torvo_player: the player program. It starts from a bundle folder holding "Data" (--bundle, else
// $TORVO_BUNDLE, else the program's folder), connects the shell's entry points to the engine's start-up,
// frames and stop, and runs headless for a number of frames (--frames, default 300) or in a window
// (--window; headless when no window can be opened). --script "<refresh>:<command>;..." gives the
// headless run scripted lifecycle and touch events (resign, activate, background, ...);
// --check-builtins loads a few built-in resources after the start-up with graphics.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Classes/PlayerEntryPoints.h"
#include "Classes/TorvoMain.h"
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/Object.h"
#include "engine/objects/PreloadManager.h"
#include "engine/player/PlayerLoop.h"
#include "engine/player/TimeManager.h"
#include "engine/player/startup/BuiltinResourceManager.h"
#include "engine/player/startup/PlayerStartup.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/scripting/bindings/CoreBindings.h"
#include "engine/scripting/serialization/MonoBehaviourFieldTransfer.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/Sdl.h"
#include "tools/player/DemoScripts.h"

namespace
{
// The time manager reads the platform's media clock, so headless runs are on the virtual clock.
class MediaClock : public RealTimeClock
{
public:
    double GetTimeSinceStartup() override { return ak::CurrentMediaTime() - m_Start; }
    double m_Start = ak::CurrentMediaTime();
};
MediaClock* s_Clock = nullptr;
bool s_CheckBuiltins = false;

// Loads a few rows of the default resource file and says what came back (--check-builtins).
void CheckBuiltinResources()
{
    const std::pair<int32_t, const char*> rows[] = {
        {kBuiltinMaterialClassID, "Arial.ttf"},
        {kBuiltinMonoScriptClassID, "GUISkin"},
        {kBuiltinMonoScriptClassID, "DeveloperConsole"},
        {kBuiltinShaderClassID, "Internal-ErrorShader.shader"}, // no shader class in this build yet
    };
    for (const auto& [classID, name] : rows)
    {
        Object* object = GetBuiltinResourceManager().GetResource(classID, name);
        std::printf("Built-in resource %s: %s\n", name,
                    object != nullptr ? Object::ClassIdToName(object->GetClassID()) : "none");
    }
}

void PreInitialize()
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    FileSystem::Create();
    GetStaticCallbackList().RunCreate();
}

bool StartScriptRuntime(const char* managedFolder)
{
    TorvoEngine::InstallEngineScriptingApi();
    InstallCoreBindings();
    InstallDemoScripts();
    if (!StartScriptingRuntime(managedFolder, managedFolder, 0, nullptr))
        return false;
    // Script components read and write their script fields through the field serialization.
    InstallScriptFieldSerialization();
    return true;
}

bool InitEngineNoGraphics(const char* dataFolder, const char* bundlePath)
{
    return PlayerInitEngineNoGraphics(dataFolder, bundlePath);
}

void IntegrateFinishedLoads()
{
    if (PreloadManager* preload = GetPreloadManagerPtr())
        preload->UpdatePreloadingFrame();
}

void RunCoreMainThreadCallbacks()
{
    // Log entries made on other threads reach the scripts here, on the main thread.
    DrainScriptLogQueue();
}

bool InitEngineGraphics()
{
    if (!PlayerInitEngineGraphics())
        return false;
    if (s_CheckBuiltins)
        CheckBuiltinResources();
    if (TimeManager* time = GetTimeManagerPtr())
    {
        s_Clock = new MediaClock();
        time->SetClock(s_Clock);
        time->ResetTime(true);
    }
    PlayerLoopServices services = GetPlayerLoopServices();
    services.integrateFinishedLoads = &IntegrateFinishedLoads;
    services.runCoreMainThreadCallbacks = &RunCoreMainThreadCallbacks;
    SetPlayerLoopServices(services);
    return true;
}

void LoadFirstScene()
{
    LoadFirstSceneEntry();
}

void StopPlayer(bool forced)
{
    if (GetDemoUpdateCount() > 0)
        std::printf("Player stopping after %d frames of the camera mover\n", GetDemoUpdateCount());
    else
        std::printf("Player stopping\n");
    PlayerStop(forced);
}

// Removes "--name value" or "--name" from the arguments; answers the value ("" for a flag).
bool TakeOption(std::vector<char*>& args, const char* name, bool hasValue, std::string& value)
{
    for (size_t i = 1; i < args.size(); ++i)
    {
        if (std::strcmp(args[i], name) != 0)
            continue;
        const size_t count = hasValue && i + 1 < args.size() ? 2 : 1;
        value = count == 2 ? args[i + 1] : "";
        args.erase(args.begin() + (long)i, args.begin() + (long)(i + count));
        return true;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    std::string value;
    int64_t frames = 300;
    if (TakeOption(args, "--frames", true, value))
        frames = std::atoll(value.c_str());
    if (TakeOption(args, "--bundle", true, value))
        ak::Bundle::SetMainBundlePath(std::filesystem::absolute(value).lexically_normal().string());
    std::string script;
    TakeOption(args, "--script", true, script);
    const bool window = TakeOption(args, "--window", false, value);
    s_CheckBuiltins = TakeOption(args, "--check-builtins", false, value);

    PlayerEngineHooks hooks;
    hooks.preInitialize = &PreInitialize;
    hooks.startScriptRuntime = &StartScriptRuntime;
    hooks.initEngineNoGraphics = &InitEngineNoGraphics;
    hooks.initEngineGraphics = &InitEngineGraphics;
    hooks.loadFirstScene = &LoadFirstScene;
    hooks.playerStop = &StopPlayer;
    SetPlayerEngineHooks(hooks);

    std::unique_ptr<ak::Backend> backend;
    if (window)
    {
        backend = ak::CreateSdlBackend(ak::SdlOptions{});
        if (backend == nullptr)
            std::fprintf(stderr,
                         "torvo_player: no window could be opened, running headless for %lld frames\n",
                         (long long)frames);
    }
    if (backend == nullptr)
    {
        ak::HeadlessOptions options;
        options.maxFrames = frames;
        auto headless = std::make_unique<ak::HeadlessBackend>(std::move(options));
        std::string error;
        if (!script.empty() && !headless->AddScript(script, &error))
        {
            std::fprintf(stderr, "torvo_player: bad --script: %s\n", error.c_str());
            return 2;
        }
        backend = std::move(headless);
    }
    else if (!script.empty())
        std::fprintf(stderr, "torvo_player: --script applies to headless runs only\n");
    args.push_back(nullptr);
    return TorvoMain((int)args.size() - 1, args.data(), std::move(backend));
}
