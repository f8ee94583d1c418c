#pragma once
// The groups of a test program. Each torvo_test call (cmake/Torvo.cmake) is a group of test sources; the
// groups of one layer link into one program, whose group table the build writes (TestGroup). Every
// process of such a program runs the tests of one group, with that group's start-up and environments
// only, as when each group was a program of its own: the group that TORVO_TEST_GROUP names (the build's
// test entries, cmake/run-test-group.sh), or else the group of every test the filter selects. A run whose
// filter selects tests of several groups runs each group in a process of its own, one after the other.
//
// A group's start-up (what its process starts before the tests and stops after them) is given by the
// program's main: platform/appkit/testing/TestMain.cpp (TORVO_TEST_STARTUP) for the platform's, the SDK's
// and the tools' programs, engine/objects/tests/support/EngineTestMain.h for the engine's and the game's.
#include <string_view>

namespace testing
{
class Environment;
}

// One group of a test program: its name, its source files (relative to the source root, separated by
// newlines) and the file of the start-up it shares with other groups (torvo_test STARTUP; empty when the
// group's own files register its start-up, or none).
struct TestGroup
{
    const char* name;
    const char* files;
    const char* startup;
};
// The groups of the program, written by the build.
extern const TestGroup kTestGroups[];
extern const int kTestGroupCount;

namespace ak::testing
{
// The group a compiled source file (absolute, or relative to the build folder) belongs to: the group that
// lists the file, or else the group with a file in the longest folder that holds it (a test written in a
// header next to the group's sources); -1 for none.
int GroupOfFile(std::string_view file);

// Whether the group lists the source file (a support file may be listed by several groups).
bool GroupListsFile(int group, std::string_view file);

// Whether the start-up a file registers is the group's: the file the group names as its start-up, or else
// a file the group lists, or else a file of the group (GroupOfFile: a header next to its sources) that no
// group names as its start-up.
bool IsStartupOfGroup(int group, std::string_view file);

// Registers a global environment of the groups that list `file`: it is set up only in a process that runs
// the tests of one of them (TORVO_TEST_GROUP_ENVIRONMENT).
bool RegisterGroupEnvironment(const char* file, ::testing::Environment* (*make)());

// Registers a preparation of the groups that list `file`: it runs in a process that runs the tests of one of
// them, before the group's start-up (TORVO_TEST_GROUP_PREPARATION).
bool RegisterGroupPreparation(const char* file, void (*prepare)());

// The main of a grouped test program: initialises gtest, chooses the process's group, lists the tests or
// runs each selected group apart, or else calls run(group) (-1: the tests of no group), which starts the
// group, runs the tests (RUN_ALL_TESTS) and stops it, and returns the exit code.
int RunTestGroups(int argc, char** argv, int (*run)(int group));
} // namespace ak::testing

// In a test support file: `TORVO_TEST_GROUP_ENVIRONMENT(MyEnvironment);` sets the environment up for the
// groups that list the file only, whatever else links into the program.
#define TORVO_TEST_GROUP_ENVIRONMENT(Type)                                                                 \
    [[maybe_unused]] static const bool s_TorvoTestGroupEnvironment_##Type =                               \
        ::ak::testing::RegisterGroupEnvironment(__FILE__, []() -> ::testing::Environment* { return new Type; })

// In a test file: `TORVO_TEST_GROUP_PREPARATION(Function);` runs `void Function()` before the start-up of the
// groups that list the file only (a registration into the script runtime's start-up, say), where a static
// initialiser would run it in every process of the program.
#define TORVO_TEST_GROUP_PREPARATION(Function)                                                             \
    [[maybe_unused]] static const bool s_TorvoTestGroupPreparation_##Function =                           \
        ::ak::testing::RegisterGroupPreparation(__FILE__, &Function)
