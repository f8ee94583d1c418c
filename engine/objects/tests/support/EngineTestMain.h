#pragma once
// The one main of the engine test programs (library engine_testsupport). It runs the engine's own
// start-up stages (engine/player/startup/EngineStartup.h) for what the program asks, then the tests,
// then the stop in reverse:
//
//   beforeStart, PreInitializeEngine, StartEngineCore (object-model classes plus registerClasses,
//   registerMessageHandlers, batch delete when asked), BuildEngineClassTables, afterStart,
//   the tests, beforeStop, StopEngineCore, afterStop.
struct EngineTestStartup
{
    // Before the engine's pre-initialisation (environment, registrations into the static callback list).
    void (*beforeStart)() = nullptr;
    // The classes of the program, after the object model's.
    void (*registerClasses)() = nullptr;
    // After the message registry exists, before the message tables are built.
    void (*registerMessageHandlers)() = nullptr;
    // Starts the "BatchDeleteObjects" thread (and stops it at the end).
    bool batchDelete = false;
    // Whether the main runs the engine's pre-initialisation (main thread, memory manager, file system,
    // static callbacks); false for a group that starts nothing of the engine.
    bool preInitialize = true;
    // Whether the main runs the engine core's start-up at all; false for a program whose tests run the
    // engine's whole start-up themselves (only the pre-initialisation runs first).
    bool engineCore = true;
    // After the start-up (script runtime, managers, first objects); false ends the program with 1.
    bool (*afterStart)() = nullptr;
    void (*beforeStop)() = nullptr;
    void (*afterStop)() = nullptr;
};

// Each group of test sources (one torvo_test call) says what it starts with
//
//   TORVO_ENGINE_TEST_STARTUP() { EngineTestStartup startup; ...; return startup; }
//
// in one of its files, or names a start-up file it shares with other groups (torvo_test STARTUP, as the
// game's groups on the engine do: game/core/tests/GameOnEngineTestStartup.cpp); a test that needs less
// starts less, through the same functions. The groups of one layer link into one program: the build lists
// the groups with their source files, and the main gives every process the start-up of the group whose
// tests it runs (platform/appkit/testing/TestGroups.h). A run that selects tests of several groups runs
// each group in a process of its own, as separate programs would.
bool RegisterEngineTestStartup(const char* file, EngineTestStartup (*startup)());
#define TORVO_ENGINE_TEST_STARTUP()                                                                        \
    static EngineTestStartup TorvoEngineTestStartup();                                                     \
    [[maybe_unused]] static const bool s_TorvoEngineTestStartupRegistered =                                \
        RegisterEngineTestStartup(__FILE__, &TorvoEngineTestStartup);                                      \
    static EngineTestStartup TorvoEngineTestStartup()

// Runs the selected tests (gtest already initialised) with the given start-up.
int RunEngineTests(const EngineTestStartup& startup);
