#pragma once
// The engine's global event points: each function invokes one array of the
// process-wide callback record, so the code that reaches an event point does
// not need to know which modules listen to it.
#include <cstdint>

class Scene;
class AwakeFromLoadQueue;
class GenericSlowGarbageCollector;

// Load modes passed to the scene-awake events.
enum SceneLoadMode : int32_t
{
    kSceneLoadSingle = 0,
    kSceneLoadAdditive = 1
};

// Graphics device events passed to gfxDeviceEvent.
enum GfxDeviceEventType : int32_t
{
    kGfxDeviceEventInitialize = 0,
    kGfxDeviceEventShutdown = 1
};

void NotifyLevelWasLoaded();
void NotifySceneUnloaded(Scene* scene);
void NotifyAfterSceneObjectsUnloaded();
void NotifyBeforeSceneAwake(Scene* scene, AwakeFromLoadQueue& objects, int32_t loadMode);
void NotifyAfterSceneAwake(Scene* scene, AwakeFromLoadQueue& objects, int32_t loadMode);
void NotifyAssetCollectionRoots(GenericSlowGarbageCollector& collector);
void NotifyAfterLoadCleanup();
void NotifyAfterEngineInitNoGraphics();
void NotifyAfterEngineGraphicsCoreInit();
void NotifyAfterEngineInitGraphics();
void NotifyBeforeObjectsCleanup();
void NotifyAfterObjectsCleanup();
void NotifyPauseStateChanged(bool paused);
void NotifyPlayerQuitting();
void NotifyEndOfFrameRendererScene();
void NotifyBeforeFirstSceneLoad();
void NotifyActiveSceneChanged(Scene* previousScene, Scene* newScene);
void NotifyGfxDeviceEventCallbacks(int32_t event);
