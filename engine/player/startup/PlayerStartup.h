#pragma once
// Engine start-up and stop: without graphics (settings loaded, scripts can run), with graphics (the
// remaining managers and the preloaded game-manager assets), the first scene, and the teardown in
// reverse order. Every function runs on the main thread.
#include <string>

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

// Stops the player: the quit notification (scripts may cancel it unless forced), then the engine
// teardown. Answers whether the player stopped.
bool PlayerStop(bool forced);
void CleanupEngine();
void CleanupAllObjects();

bool IsEngineInitialized();
bool IsEngineGraphicsInitialized();
