#pragma once
// The engine's start-up stages, in the order the player runs them. Each stage installs what its layer
// needs; the player (through the shell) and every engine test program run these same functions, and a
// test that needs less runs fewer of them.
//
//   1. PreInitializeEngine          main thread, memory manager, global file system, static callbacks
//   2. StartEngineScriptRuntime     script modules, the runtime on the "Managed" folder, its hooks
//   3. PlayerInitEngineNoGraphics   (PlayerStartup.h) settings managers; scripts can run
//   4. PlayerInitEngineGraphics     (PlayerStartup.h) remaining managers, preloaded assets
//   5. LoadFirstSceneEntry          (PlayerStartup.h) the first scene
#include <cstdint>

// Stage 1, once per process (later calls do nothing).
void PreInitializeEngine();

// The core of InitializeEngine (stage 3) for a chosen set of classes and services, in this order: main
// thread, the "BatchDeleteObjects" thread, class registration and the class registry, asynchronous
// reads, the message registry and the manager context's class table, message handlers, the pool of
// temporary render textures, module registration (with the screen manager), the classes' initialisers.
// InitializeEngine fills every step; a test program fills the steps it needs (a null step is skipped).
struct EngineCoreStart
{
    void (*registerClasses)() = nullptr; // hands the classes to the class registry
    void (*startBatchDelete)() = nullptr;
    void (*startAsyncReads)() = nullptr;
    void (*registerMessageHandlers)() = nullptr; // after the message registry exists
    void (*createRenderTexturePool)() = nullptr;
    void (*registerModules)() = nullptr;
};
void StartEngineCore(const EngineCoreStart& start);
// The classes' post-initialisers and the per-class message tables (part of the start-up with graphics).
void BuildEngineClassTables();
// The reverse of StartEngineCore's class part: the classes' clean-ups and the static callbacks' destroy
// pass.
void StopEngineCore();
// The player's very last step, once per process after its clean-up (nothing of the engine runs after it):
// the static callbacks' destroy pass, the global file system and the allocators' shutting-down end of
// frame. Does nothing when stage 1 never ran.
void EngineFinalCleanup();

// A module of script classes and native bodies that registers itself when the runtime starts (the
// engine's script-side library, its native bodies, the game's scripts).
struct ScriptRuntimeModule
{
    const char* name;
    void (*install)(); // arranges the module's registration; runs before the runtime starts
};
// Adds a module to the program's table (before stage 2; a module added twice is kept once). The engine's
// own two modules are always in the table, first.
void RegisterScriptRuntimeModule(const char* name, void (*install)());
// The program's static table of registered script-runtime modules and its length.
const ScriptRuntimeModule* GetRegisteredScriptRuntimeModules();
int32_t GetRegisteredScriptRuntimeModuleCount();

// Stage 2: installs every registered module, starts the runtime on the folder, then installs the
// runtime's hooks (InstallScriptRuntimeHooks). False when the runtime does not start.
bool StartEngineScriptRuntime(const char* managedFolder);

// Every hook the users of a started runtime need, in one place: the script field serialization, the
// component hooks (AddComponent with a script type, the script of a cloned script component) and the
// asynchronous-operation wait of coroutines. StartEngineScriptRuntime runs it; test programs that start
// the runtime on their own script images run it too. Running it again is harmless.
void InstallScriptRuntimeHooks();
void UninstallScriptRuntimeHooks();
