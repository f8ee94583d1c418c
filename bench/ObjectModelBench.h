#pragma once
// The object model started once for a benchmark program on its main thread: the memory manager, the
// static callbacks and the object model's classes, with the program's own classes registered by
// `registerClasses` before the class table is built and its messages by `afterInitializers` before the
// message tables are.
#include <benchmark/benchmark.h>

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

// The main of a benchmark program over the object model: starts it with `registerClasses`, then runs the
// benchmarks the command line asks for.
inline int RunObjectModelBenchmarks(int argc, char** argv, void (*registerClasses)())
{
    StartBenchObjectModel(registerClasses);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
