#pragma once
// The object-model start-up of the fuzz targets that read engine records: the main thread, the engine heap,
// the static callbacks, the object model's own classes plus the given registrars, class and message
// initialisation, and a quiet log.
#include <initializer_list>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/MessageRegistry.h"
#include "engine/objects/NamedObject.h"
#include "fuzz/QuietLog.h"

namespace fuzz
{

inline void StartEngineObjects(std::initializer_list<void (*)()> registerClasses)
{
    CurrentThread::SetAsMainThread();
    MemoryManager::AttachThread(0x100000);
    GetStaticCallbackList().RunCreate();
    RegisterObjectModelClassCallbacks();
    RegisterNamedObjectClassCallbacks();
    for (void (*registerClass)() : registerClasses)
        registerClass();
    Object::InitializeAllClasses();
    Object::CallClassInitializers();
    CreateMessageRegistry();
    Object::CallClassPostInitializers();
    BuildMessageTables();
    QuietEngineLog();
}

} // namespace fuzz
