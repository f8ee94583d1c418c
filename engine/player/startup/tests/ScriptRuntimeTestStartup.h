// The script start-up shared by the engine test groups that drive script components: the runtime started
// through the player's script start-up (the script-side engine classes, every engine module's native
// bodies and the program's own script modules), then a MonoManager in context slot 5 whose class maps know
// them, and the delayed-call and tag managers. Use from the group's afterStart and beforeStop.
#pragma once

#include "engine/objects/DelayedCallManager.h"
#include "engine/objects/TagManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/startup/EngineStartup.h"
#include "engine/scripting/MonoManager.h"
#include "engine/scripting/ScriptingManager.h"
#include "platform/runtime/Runtime.h"

namespace script_test
{
struct ScriptManagers
{
    MonoManager* mono = nullptr;
    DelayedCallManager* delayedCalls = nullptr;
    TagManager* tags = nullptr;
};

inline ScriptManagers& Managers()
{
    static ScriptManagers managers;
    return managers;
}

// `afterRuntime` runs once the runtime is up and before the class maps are built (a group registers its
// own script classes there).
inline bool StartScriptRuntimeWithManagers(void (*afterRuntime)() = nullptr)
{
    SetScriptingRuntimeUsesFinalizerThread(false);
    if (!StartEngineScriptRuntime("Data/Managed"))
        return false;
    if (afterRuntime != nullptr)
        afterRuntime();
    ScriptManagers& m = Managers();
    m.mono = CreateObjectOfClass<MonoManager>();
    SetManagerPtrInContext(kMonoManager, m.mono);
    m.mono->FillCoreScriptingClasses();
    m.mono->RebuildClassIDMap();
    {
        objects_test::LogCapture quiet;
        GetCommonScriptingClasses();
    }
    m.delayedCalls = CreateObjectOfClass<DelayedCallManager>();
    SetManagerPtrInContext(kDelayedCallManager, m.delayedCalls);
    m.tags = CreateObjectOfClass<TagManager>();
    SetManagerPtrInContext(kTagManager, m.tags);
    return true;
}

inline void StopScriptRuntimeWithManagers()
{
    ScriptManagers& m = Managers();
    rt::GCWaitForPendingFinalizers();
    SetManagerPtrInContext(kTagManager, nullptr);
    Object::DeleteInstance(m.tags);
    SetManagerPtrInContext(kDelayedCallManager, nullptr);
    Object::DeleteInstance(m.delayedCalls);
    UninstallScriptRuntimeHooks();
    SetManagerPtrInContext(kMonoManager, nullptr);
    Object::DeleteInstance(m.mono);
    m = ScriptManagers();
    ShutdownScriptingRuntime();
}
} // namespace script_test
