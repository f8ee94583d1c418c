/*
 * Forwards engine events to their listeners: each function fetches the process-wide callback
 * record and invokes the one array that belongs to its event, passing its arguments on as they
 * came. Nothing is stored, checked or ordered here, so the caller decides when an event fires and
 * must supply valid arguments.
 */
#include "engine/player/GlobalEvents.h"

#include "engine/core/utilities/CallbackArray.h"

void NotifyLevelWasLoaded()
{
    GetGlobalCallbacks().levelWasLoaded.Invoke();
}
void NotifySceneUnloaded(Scene* scene)
{
    GetGlobalCallbacks().sceneUnloaded.Invoke(scene);
}
void NotifyAfterSceneObjectsUnloaded()
{
    GetGlobalCallbacks().afterSceneObjectsUnloaded.Invoke();
}
// Takes the same three arguments as NotifyAfterSceneAwake, so a listener can pair the two events.
// loadMode is a plain integer that carries a SceneLoadMode value, such as 1 for an additive load.
void NotifyBeforeSceneAwake(Scene* scene, AwakeFromLoadQueue& objects, int32_t loadMode)
{
    GetGlobalCallbacks().beforeSceneAwake.Invoke(scene, objects, loadMode);
}
void NotifyAfterSceneAwake(Scene* scene, AwakeFromLoadQueue& objects, int32_t loadMode)
{
    GetGlobalCallbacks().afterSceneAwake.Invoke(scene, objects, loadMode);
}
void NotifyAssetCollectionRoots(GenericSlowGarbageCollector& collector)
{
    GetGlobalCallbacks().assetCollectionRoots.Invoke(collector);
}
void NotifyAfterLoadCleanup()
{
    GetGlobalCallbacks().afterLoadCleanup.Invoke();
}
void NotifyAfterEngineInitNoGraphics()
{
    GetGlobalCallbacks().afterEngineInitNoGraphics.Invoke();
}
void NotifyAfterEngineGraphicsCoreInit()
{
    GetGlobalCallbacks().afterEngineGraphicsCoreInit.Invoke();
}
void NotifyAfterEngineInitGraphics()
{
    GetGlobalCallbacks().afterEngineInitGraphics.Invoke();
}
void NotifyBeforeObjectsCleanup()
{
    GetGlobalCallbacks().beforeObjectsCleanup.Invoke();
}
void NotifyAfterObjectsCleanup()
{
    GetGlobalCallbacks().afterObjectsCleanup.Invoke();
}
void NotifyPauseStateChanged(bool paused)
{
    GetGlobalCallbacks().pauseStateChanged.Invoke(paused);
}
void NotifyPlayerQuitting()
{
    GetGlobalCallbacks().playerQuitting.Invoke();
}
void NotifyEndOfFrameRendererScene()
{
    GetGlobalCallbacks().endOfFrameRendererScene.Invoke();
}
void NotifyBeforeFirstSceneLoad()
{
    GetGlobalCallbacks().beforeFirstSceneLoad.Invoke();
}
void NotifyActiveSceneChanged(Scene* previousScene, Scene* newScene)
{
    GetGlobalCallbacks().activeSceneChanged.Invoke(previousScene, newScene);
}
// The event is a raw int32_t and is not range-checked; GfxDeviceEventType names 0 for initialize
// and 1 for shutdown.
void NotifyGfxDeviceEventCallbacks(int32_t event)
{
    GetGlobalCallbacks().gfxDeviceEvent.Invoke(event);
}
