// The engine start of the canvas UI benchmarks: the engine's core with the object model, transforms
// (rect transforms among them) and behaviours, and its script runtime with the UI library and the
// program's own classes, registered by the given module.
#pragma once

#include <cstdlib>

#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/meshes/Mesh.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/Scripting.h"
#include "engine/shaders/Material.h"
#include "engine/text/Font.h"
#include "engine/ui/UIClasses.h"
#include "platform/runtime/Runtime.h"

namespace uibench
{
inline void RegisterEngineClasses()
{
    RegisterObjectModelClassCallbacks();
    RegisterTransformClassCallbacks();
    RegisterRectTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterTagManagerClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
}

// The classes a text graphic draws with: named objects, shaders, meshes, textures, fonts and the canvas.
inline void RegisterTextEngineClasses()
{
    RegisterNamedObjectClassCallbacks();
    RegisterShadersClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterTextureClassCallbacks();
    RegisterFontClass();
    RegisterUIClassCallbacks();
}

// `moreEngineClasses`, when given, registers further engine classes after those above.
inline void StartEngine(const char* moduleName, void (*registerClasses)(), void (*moreEngineClasses)() = nullptr)
{
    static void (*s_more)() = nullptr;
    s_more = moreEngineClasses;
    static void (*s_register)() = nullptr;
    s_register = registerClasses;
    RegisterLazyScriptCache();
    RegisterScriptRuntimeModule(moduleName, [] { rt::RuntimeAddStartupRegistration(s_register); });
    PreInitializeEngine();
    EngineCoreStart core;
    core.registerClasses = []
    {
        RegisterEngineClasses();
        if (s_more != nullptr)
            s_more();
    };
    core.startBatchDelete = &InitializeBatchDelete;
    StartEngineCore(core);
    BuildEngineClassTables();
    SetScriptingRuntimeUsesFinalizerThread(false);
    if (!StartEngineScriptRuntime("Data/Managed"))
        std::abort();
    MonoManager* mono = CreateObjectOfClass<MonoManager>();
    SetManagerPtrInContext(kMonoManager, mono);
    mono->FillCoreScriptingClasses();
    mono->RebuildClassIDMap();
    GetCommonScriptingClasses();
    SetManagerPtrInContext(kDelayedCallManager, CreateObjectOfClass<DelayedCallManager>());
    SetManagerPtrInContext(kTagManager, CreateObjectOfClass<TagManager>());
}
} // namespace uibench
