#include "engine/player/startup/EngineStartup.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/files/FileSystem.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/Object.h"

// The start-up stages that every engine test program runs too. They reach only the object model: what
// a stage needs beyond it comes in as a function, so a test program links only what it starts.
namespace
{
bool s_PreInitialized = false;
bool s_ProcessShutDown = false;

void Run(void (*step)())
{
    if (step != nullptr)
        step();
}
} // namespace

void PreInitializeEngine()
{
    if (s_PreInitialized)
        return;
    s_PreInitialized = true;
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    FileSystem::Create();
    GetStaticCallbackList().RunCreate();
}

void StartEngineCore(const EngineCoreStart& start)
{
    CurrentThread::SetAsMainThread();
    Run(start.startBatchDelete);
    Run(start.registerClasses);
    Object::InitializeAllClasses();
    Run(start.startAsyncReads);
    CreateMessageRegistry();
    InitializeManagerContext();
    Run(start.registerMessageHandlers);
    Run(start.createRenderTexturePool);
    Run(start.registerModules);
    Object::CallClassInitializers();
}

void BuildEngineClassTables()
{
    Object::CallClassPostInitializers();
    BuildMessageTables();
}

void StopEngineCore()
{
    Object::CallClassCleanups();
    GetStaticCallbackList().RunDestroy();
}

void EngineFinalCleanup()
{
    if (!s_PreInitialized || s_ProcessShutDown)
        return;
    s_ProcessShutDown = true;
    GetStaticCallbackList().RunDestroy();
    FileSystem::Destroy();
    MemoryManager::EndFrame(true);
    MemoryManager::DetachThread();
}
