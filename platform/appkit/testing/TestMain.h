#pragma once
// The main of the platform's, the SDK's and the tools' test programs (library platform_appkit_testmain),
// over the group main (TestGroups.h): each process runs the tests of one group, after the start-up that
// group names (torvo_test STARTUP) or registers in one of its files, and stops it after them:
//
//   TORVO_TEST_STARTUP() { TestStartup startup; startup.beforeTests = ...; return startup; }
//
// A group with no start-up runs its tests as gtest's own main would.
struct TestStartup
{
    void (*beforeTests)() = nullptr;
    void (*afterTests)() = nullptr;
};

bool RegisterTestStartup(const char* file, TestStartup (*startup)());
#define TORVO_TEST_STARTUP()                                                                               \
    static TestStartup TorvoTestStartup();                                                                 \
    [[maybe_unused]] static const bool s_TorvoTestStartupRegistered =                                      \
        RegisterTestStartup(__FILE__, &TorvoTestStartup);                                                  \
    static TestStartup TorvoTestStartup()
