#include "engine/player/startup/EngineStartup.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/animation/clips/AnimationClipBindings.h"
#include "engine/audio/AudioBindings.h"
#include "engine/imgui/script/IMGUIScript.h"
#include "engine/physics/PhysicsBindings.h"
#include "engine/physics2d/Physics2DBindings.h"
#include "engine/player/bindings/CoreBindings.h"
#include "engine/player/bindings/SceneBindings.h"
#include "engine/player/bindings/SceneEventBindings.h"
#include "engine/player/web/WWWBindings.h"
#include "engine/renderloops/RenderTexturePoolBindings.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "engine/text/TextBindings.h"
#include "engine/ui/canvas/CanvasBindings.h"
#include "engine/ui/guisystem/GuiSystem.h"

namespace
{
// The engine's own modules first, then what the program adds; a fixed table, so its address is stable.
constexpr int32_t kMaxScriptRuntimeModules = 32;
ScriptRuntimeModule s_Modules[kMaxScriptRuntimeModules] = {
    {"TorvoEngine", &TorvoEngine::InstallEngineScriptingApi},
    {"TorvoEngine immediate-mode GUI", &TorvoEngine::InstallIMGUIScriptClasses},
    {"TorvoEngine native bodies", &InstallCoreBindings},
    {"TorvoEngine scene bodies", &InstallSceneBindings},
    {"TorvoEngine scene events", &InstallSceneEventBindings},
    {"TorvoEngine download bodies", &InstallWWWBindings},
    {"TorvoEngine temporary render-texture bodies", &InstallRenderTexturePoolBindings},
    {"TorvoEngine text bodies", &InstallTextBindings},
    {"TorvoEngine 2D physics bodies", &InstallPhysics2DBindings},
    {"TorvoEngine 3D physics bodies", &InstallPhysicsBindings},
    {"TorvoEngine audio bodies", &InstallAudioBindings},
    {"TorvoEngine animation clip bodies", &InstallAnimationClipBindings},
    {"TorvoEngine canvas bodies", &InstallCanvasBindings},
    {"guisystem", &guisystem::InstallGuiSystem},
};
// The engine's own entries, the filled rows above (constant-initialised: programs add their modules
// from static initialisers, which may run before any dynamic initialisation of this file).
int32_t s_ModuleCount = 14;
// The rows installed so far: a module's classes and native bodies outlive a runtime shutdown, so a later
// start of the runtime in the process installs only the rows added since (a class made twice is fatal).
int32_t s_InstalledModuleCount = 0;
} // namespace

void RegisterScriptRuntimeModule(const char* name, void (*install)())
{
    if (install == nullptr)
        return;
    for (int32_t i = 0; i < s_ModuleCount; ++i)
    {
        if (s_Modules[i].install == install)
            return;
    }
    if (s_ModuleCount >= kMaxScriptRuntimeModules)
    {
        // A module left out would fail much later with its classes "never registered": stop here, with
        // its name. This runs from static initialisers, before any log exists.
        std::fprintf(stderr, "The script-runtime module table is full (%d rows): \"%s\" cannot be added\n",
                     int(kMaxScriptRuntimeModules), name != nullptr ? name : "");
        std::abort();
    }
    s_Modules[s_ModuleCount++] = ScriptRuntimeModule{name, install};
}

const ScriptRuntimeModule* GetRegisteredScriptRuntimeModules()
{
    return s_Modules;
}

int32_t GetRegisteredScriptRuntimeModuleCount()
{
    return s_ModuleCount;
}

bool StartEngineScriptRuntime(const char* managedFolder)
{
    for (; s_InstalledModuleCount < s_ModuleCount; ++s_InstalledModuleCount)
        s_Modules[s_InstalledModuleCount].install();
    // The runtime is handed a command line of one empty argument.
    static const char* const kArguments[] = {""};
    if (!StartScriptingRuntime(managedFolder, managedFolder, 1, kArguments))
        return false;
    InstallScriptRuntimeHooks();
    return true;
}
