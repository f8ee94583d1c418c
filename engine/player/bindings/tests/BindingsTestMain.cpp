// The binding tests run against one engine start-up (memory manager, static callbacks, the object
// model's classes with transforms, behaviours, script components, script assets, the tag manager and
// the managers, meshes, the 3D and 2D physics and the animation classes, message tables), one runtime
// start with the script-side engine classes, the core bodies and the game classes, the persistent
// manager, and a MonoManager in context slot 5 whose class maps know them.
#include <gtest/gtest.h>

#include "engine/network/NetworkManager.h"

#include "engine/objects/tests/support/EngineTestMain.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/ui/UIClasses.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/meshes/Mesh.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Behaviour.h"
#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/objects/transform/RectTransform.h"
#include "engine/objects/transform/Transform.h"
#include "engine/particles/ParticleClasses.h"
#include "engine/physics/PhysicsClasses.h"
#include "engine/physics2d/Physics2DSettings.h"
#include "engine/interfaces/BuildSettings.h"
#include "engine/interfaces/InputManager.h"
#include "engine/player/ResourceManager.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/player/assetbundles/AssetBundle.h"
#include "engine/player/bindings/CoreBindings.h"
#include "engine/player/bindings/tests/BindingsTestClasses.h"
#include "engine/player/bindings/tests/SceneBindingTestClasses.h"
#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/MonoBehaviour.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/MonoScript.h"
#include "engine/scripting/ScriptingManager.h"
#include "engine/scripting/ScriptingObjectOperations.h"
#include "engine/scripting/TextAsset.h"
#include "engine/scripting/api/core/EngineApi.h"
#include "platform/runtime/Runtime.h"

// The class registrations of the rendering classes, fonts and text meshes, the 3D and 2D physics and
// the audio classes (their headers carry names that clash in this unity build).
void RegisterShadersClassCallbacks();
void RegisterTextureClassCallbacks();
void RegisterMeshesClassCallbacks();
void RegisterMeshClassCallbacks();
void RegisterCameraClassCallbacks();
void RegisterGraphicsSettingsClassCallbacks();
void RegisterPhysicsClassCallbacks();
void RegisterPhysics2DClassCallbacks();
// The 2D physics module (its manager), made before the classes initialise as the player's module
// start-up does, since the 2D world takes the module when its settings class initialises.
void CreatePhysics2DManager();
void DestroyPhysics2DManager();
void RegisterTextClassCallbacks();
void RegisterAudioClassCallbacks();
void RegisterAnimationClassCallbacks();

namespace
{
MonoManager* s_MonoManager = nullptr;
DelayedCallManager* s_DelayedCalls = nullptr;
TagManager* s_Tags = nullptr;
Physics2DSettings* s_Physics2DSettings = nullptr;

void RegisterClasses()
{
    RegisterTransformClassCallbacks();
    RegisterRectTransformClassCallbacks();
    RegisterBehaviourClassCallbacks();
    RegisterGameManagerClassCallbacks();
    RegisterDelayedCallManagerClassCallbacks();
    RegisterTagManagerClassCallbacks();
    RegisterMonoBehaviourClassCallbacks();
    RegisterTextAssetClassCallbacks();
    RegisterMonoScriptClassCallbacks();
    RegisterMonoManagerClassCallbacks();
    RegisterTimeManagerClassCallbacks();
    RegisterInputManagerClassCallbacks();
    RegisterResourceManagerClassCallbacks();
    RegisterAssetBundleClassCallbacks();
    RegisterBuildSettingsClassCallbacks();
    // The rendering classes as the player registers them, fonts and text meshes, the 3D physics and the
    // audio and particle classes.
    RegisterNamedObjectClassCallbacks();
    RegisterShadersClassCallbacks();
    RegisterTextureClassCallbacks();
    RegisterMeshesClassCallbacks();
    RegisterMeshClassCallbacks();
    RegisterCameraClassCallbacks();
    RegisterGraphicsSettingsClassCallbacks();
    RegisterPhysicsClassCallbacks();
    RegisterPhysics2DClassCallbacks();
    RegisterTextClassCallbacks();
    RegisterAudioClassCallbacks();
    RegisterParticlesClassCallbacks();
    RegisterNetworkManagerClassCallbacks();
    RegisterUIClassCallbacks();
    RegisterAnimationClassCallbacks();
}

bool AfterStart()
{
    // The player's runtime start: the engine's script modules, the runtime, then its hooks.
    rt::RuntimeAddStartupRegistration(&bindtest::RegisterBindingsTestClasses);
    rt::RuntimeAddStartupRegistration(&scenetest::RegisterSceneBindingTestClasses);
    SetScriptingRuntimeUsesFinalizerThread(false);
    if (!StartEngineScriptRuntime("Data/Managed"))
        return false;
    // Bundles, default resources and scene files load through the persistent manager, as in the player.
    InitPersistentManager();

    s_MonoManager = CreateObjectOfClass<MonoManager>();
    SetManagerPtrInContext(kMonoManager, s_MonoManager);
    s_MonoManager->FillCoreScriptingClasses();
    s_MonoManager->RebuildClassIDMap();
    {
        objects_test::LogCapture quiet;
        GetCommonScriptingClasses();
    }
    s_DelayedCalls = CreateObjectOfClass<DelayedCallManager>();
    SetManagerPtrInContext(kDelayedCallManager, s_DelayedCalls);
    s_Tags = CreateObjectOfClass<TagManager>();
    SetManagerPtrInContext(kTagManager, s_Tags);
    SetManagerPtrInContext(kResourceManager, CreateObjectOfClass<ResourceManager>());
    // The 2D physics settings, which the 2D module's queries read.
    s_Physics2DSettings = CreateObjectOfClass<Physics2DSettings>();
    s_Physics2DSettings->Reset();
    SetManagerPtrInContext(kPhysics2DSettings, s_Physics2DSettings);
    s_Physics2DSettings->AfterLoad(0);
    return true;
}

void BeforeStop()
{
    // Script-side coroutine handles release their engine records when finalised.
    rt::GCWaitForPendingFinalizers();
    rt::GCWaitForPendingFinalizers();

    // The resource tests replace the manager to empty its index: the one in the context now is deleted.
    ResourceManager* resources = GetResourceManagerPtr();
    SetManagerPtrInContext(kResourceManager, nullptr);
    Object::DeleteInstance(resources);
    SetManagerPtrInContext(kPhysics2DSettings, nullptr);
    Object::DeleteInstance(s_Physics2DSettings);
    SetManagerPtrInContext(kTagManager, nullptr);
    Object::DeleteInstance(s_Tags);
    SetManagerPtrInContext(kDelayedCallManager, nullptr);
    Object::DeleteInstance(s_DelayedCalls);
    UninstallScriptRuntimeHooks();
    SetManagerPtrInContext(kMonoManager, nullptr);
    Object::DeleteInstance(s_MonoManager);
    ShutdownScriptingRuntime();
    CleanupPersistentManager();
}
} // namespace

TORVO_ENGINE_TEST_STARTUP()
{
    EngineTestStartup startup;
    startup.beforeStart = [] { RegisterLazyScriptCache(); };
    startup.registerClasses = &RegisterClasses;
    startup.registerMessageHandlers = &CreatePhysics2DManager;
    startup.batchDelete = true;
    startup.afterStart = &AfterStart;
    startup.beforeStop = &BeforeStop;
    startup.afterStop = &DestroyPhysics2DManager;
    return startup;
}
