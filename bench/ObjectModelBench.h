#pragma once
// The object model started once for a benchmark program on its main thread: the memory manager, the
// static callbacks and the object model's classes, with the program's own classes registered by
// `registerClasses` before the class table is built and its messages by `afterInitializers` before the
// message tables are.
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"

inline void StartBenchObjectModel(void (*registerClasses)() = nullptr, void (*afterInitializers)() = nullptr)
{
    static bool s_Started = false;
    if (s_Started)
        return;
    s_Started = true;
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    RegisterObjectModelClassCallbacks();
    if (registerClasses != nullptr)
        registerClasses();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    if (afterInitializers != nullptr)
        afterInitializers();
    Object::CallClassPostInitializers();
    BuildMessageTables();
}
