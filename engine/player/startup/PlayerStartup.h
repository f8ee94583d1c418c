#pragma once
// Engine start-up and stop: without graphics (settings loaded, scripts can run), with graphics (the
// remaining managers and the preloaded game-manager assets), the first scene, and the teardown in
// reverse order. Every function runs on the main thread.
#include <string>
#include <vector>

class LoadSceneOperation;

// Hands every engine class's lifecycle callbacks to the class registry (before the classes are
// initialised). Idempotent.
void RegisterAllEngineClassCallbacks();

// The non-graphics core initialisation (threads, class registration, message tables, manager context).
// Its body runs once per process; answers true.
bool InitializeEngine();
// Loads the settings needed before graphics from "globalgamemanagers" in the data folder. False after
// printing one console line.
bool PlayerInitEngineNoGraphics(const std::string& dataFolder, const std::string& applicationFolder);

bool InitializeEngineGraphics();
// Loads every global manager and the preloaded game-manager assets. False after printing one line.
bool PlayerInitEngineGraphics();

// Starts the first scene of the build settings ("level0", build index 0, first-scene mode); with async
// false the load completes before returning (and null is answered).
LoadSceneOperation* PlayerLoadFirstScene(bool async);
// The shell's first-scene entry: an empty active scene first, then the first scene.
LoadSceneOperation* LoadFirstSceneEntry();
// True when the last synchronous first-scene load reported that its scene could not be loaded.
bool FirstSceneFailedToLoad();

// Stops the player: the quit notification (scripts may cancel it unless forced), then the engine
// teardown. Answers whether the player stopped.
bool PlayerStop(bool forced);
void CleanupEngine();
void CleanupAllObjects();
// Destroys every object scripts made at run time that nothing else destroys (not loaded from a file, not
// kept loaded, not a manager, not an asset bundle); CleanupAllObjects runs it once the root game objects
// and the temporary render textures are gone.
void DestroyRunTimeScriptAssets();

// A module registrar fills the module's player-loop hooks and interfaces; the first InitializeEngine of
// the process runs every registrar, then the static callback list, then the module initialisation
// callbacks. Every InitializeEngine then invokes the modules' start-up callbacks, which CleanupEngine's
// clean-up callbacks undo, so each start of the process has every module. Add before the first
// InitializeEngine (later additions are ignored).
void AddEngineModuleRegistrar(void (*registrar)());
// The platform's screen manager is created by InitializeEngine through the factory the shell sets.
void SetScreenManagerFactory(void (*create)());
bool IsScreenManagerCreated();

// The graphics steps of the start-up with graphics that the graphics modules provide. A step without
// a function is not run; it is listed in GetSkippedEngineGraphicsSteps (by name, filled again by each
// start-up with graphics), so a build missing one says so instead of silently doing nothing.
struct EngineGraphicsSteps
{
    void (*startBackgroundWorkers)() = nullptr;
    void (*createGlobalPropertySheet)() = nullptr;
    void (*createVertexFormats)() = nullptr;
    void (*initializeShaderSystem)() = nullptr;
    void (*registerEndOfFrameRendererScene)() = nullptr;
    // The reason this GPU is not supported, empty when it is.
    std::string (*gpuUnsupportedReason)() = nullptr;
    void (*setShaderTimeValues)() = nullptr;
};
void SetEngineGraphicsSteps(const EngineGraphicsSteps& steps);
std::vector<std::string>& GetSkippedEngineGraphicsSteps();

bool IsEngineInitialized();
bool IsEngineGraphicsInitialized();

// The shell's on-screen keyboard: a scene load puts it away through this (null: there is none).
void SetOnScreenKeyboardHider(void (*hide)());
