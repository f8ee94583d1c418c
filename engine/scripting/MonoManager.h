#pragma once
// The script runtime's start and shutdown, and MonoManager (class 116, context slot 5): the
// scripting manager that knows which script assemblies the player opens and which script assets
// (MonoScript) exist. Its after-load step opens the assemblies, fills the core class table, rebuilds
// the class-ID maps and installs the log stack-trace provider.
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/scripting/ScriptingManager.h"

class MonoScript;

class MonoManager : public ScriptingManager
{
    TORVO_DECLARE_CLASS(MonoManager, GlobalGameManager, 116)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    MonoManager(MemoryLabel label, CreationRegistration mode);
    ~MonoManager() override;

    void AfterLoad(int32_t awakeMode) override;

    // Opens every named assembly (an empty name or a failed open leaves a null image) and registers
    // the unhandled-exception catcher.
    void LoadAssemblies();

    // Index of an image in the loaded-image list, or -1; the image at an index (null when outside).
    int32_t GetAssemblyIndex(ScriptingImagePtr image) const;
    ScriptingImagePtr GetAssemblyImage(int32_t index) const;
    int32_t GetAssemblyCount() const { return static_cast<int32_t>(m_AssemblyImages.size()); }

    const std::vector<std::string>& GetAssemblyNames() const { return m_AssemblyNames; }
    void SetAssemblyNames(const std::vector<std::string>& names) { m_AssemblyNames = names; }

    // The first registered script (ascending instance ID) whose class name equals `className` /
    // whose cached class is `klass`. Entries of destroyed scripts are erased on the way.
    MonoScript* FindRuntimeScriptByName(const char* className);
    MonoScript* FindRuntimeScriptByClass(ScriptingClassPtr klass);
    // Enters the script's instance ID into the registered set. A script made at run time belongs to no
    // file: the manager it registered with destroys it when the manager goes.
    void RegisterRuntimeScript(MonoScript& script);

private:
    std::vector<std::string> m_AssemblyNames;
    std::vector<ScriptingImagePtr> m_AssemblyImages;
    // The scripts registered here at run time, which this manager destroys (the registered set also
    // lists loaded scripts, and a manager read from a file lists scripts it did not make).
    std::set<int32_t> m_MadeScripts;
};

MonoManager& GetMonoManager();
MonoManager* GetMonoManagerPtr();

// Hands MonoManager (after GlobalGameManager) to the class registry.
void RegisterMonoManagerClassCallbacks();

// Internal-call registration lists: run by StartScriptingRuntime, in the order added, before the
// runtime is initialised. A list added after the start runs at once.
typedef void (*InternalCallRegistrationList)();
void AddInternalCallRegistrationList(InternalCallRegistrationList list);

// Starts the runtime once: registers the internal calls, hands it the command line and folders,
// initialises it (the process's LC_NUMERIC stays "C"), installs the object model's scripting bridge
// and the delayed-call scheduler of coroutines. Answers true.
bool StartScriptingRuntime(const char* dataFolder, const char* configFolder, int argc,
                           const char* const* argv);
// Removes the log stack-trace provider, drops the class tables, then shuts the runtime down.
void ShutdownScriptingRuntime();
// The scheduler that runs coroutine continuations as delayed calls of the engine's delayed-call manager
// (StartScriptingRuntime installs it; tests that start the runtime themselves may install it too).
class DelayedCallScheduler;
DelayedCallScheduler& GetDelayedCallManagerScheduler();
bool IsScriptingRuntimeStarted();
// Whether the runtime started next runs finalizers on a thread of its own (default true).
void SetScriptingRuntimeUsesFinalizerThread(bool use);
// The runtime option word (1 until the start clears it).
uint32_t GetScriptingRuntimeOptionWord();

namespace Scripting
{
// Class search of the script manager: the core library first, then each loaded assembly in list
// order (null entries skipped). Without a MonoManager every registered image is searched. The
// assembly name does not restrict the search.
ScriptingClassPtr ClassFromName(const char* assemblyName, const char* nameSpace, const char* name);
} // namespace Scripting
