#pragma once
// The one main of the engine test programs (library engine_testsupport). It runs the engine's own
// start-up stages (engine/player/startup/EngineStartup.h) for what the program asks, then the tests,
// then the stop in reverse:
//
//   beforeStart, PreInitializeEngine, StartEngineCore (object-model classes plus registerClasses,
//   registerMessageHandlers, batch delete when asked), BuildEngineClassTables, afterStart,
//   the tests, beforeStop, StopEngineCore, afterStop.
//
// Each test program defines GetEngineTestStartup to say what it starts; a test that needs less starts
// less, through the same functions.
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
    // Whether the main runs the engine core's start-up at all; false for a program whose tests run the
    // engine's whole start-up themselves (only the pre-initialisation runs first).
    bool engineCore = true;
    // After the start-up (script runtime, managers, first objects); false ends the program with 1.
    bool (*afterStart)() = nullptr;
    void (*beforeStop)() = nullptr;
    void (*afterStop)() = nullptr;
};
EngineTestStartup GetEngineTestStartup();

// Runs the tests with the given start-up; what main does with GetEngineTestStartup().
int RunEngineTests(int argc, char** argv, const EngineTestStartup& startup);
