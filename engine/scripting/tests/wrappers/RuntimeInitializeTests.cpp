// The run-time-initialise-on-load manager's calls through the script manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/RuntimeInitializeOnLoadManager.h"
#include "engine/scripting/ScriptingInvocation.h"
#include "engine/scripting/tests/wrappers/WrappersTestClasses.h"

namespace
{
using wrtest::Calls;

// Holds the log entry's values by copy, so the tests can read them after the observer has
// returned.
struct LoggedException
{
    std::string message;
    uint32_t mode;
    int32_t instanceID;
};
// The observer is a lambda without captures and cannot reach the fixture, so it records into this
// static list. The list outlives a single test, which is why SetUp empties it.
std::vector<LoggedException>& Exceptions()
{
    static std::vector<LoggedException> entries;
    return entries;
}

struct RuntimeInitializeInvocationTest : testing::Test
{
    RuntimeInitializeOnLoadManager* m = CreateObjectOfClass<RuntimeInitializeOnLoadManager>();

    void SetUp() override
    {
        Calls().clear();
        Exceptions().clear();
        Scripting::SetScriptExceptionLogObserver(
            [](const LogEntry& e) {
                Exceptions().push_back({e.message, e.mode, e.instanceID});
            });
        // Class infos refer to these two tables by index. boot sets neither index and is found in
        // Game.Boot, entry 0; absent points at entry 1, a namespace without such a class.
        m->m_AssemblyNames = {"Assembly-CSharp.dll", "Missing.dll"};
        m->m_NamespaceNames = {"Game.Boot", "Nowhere"};
        RuntimeInitializeClassInfo boot;
        boot.m_ClassName = "Boot";
        RuntimeInitializeClassInfo child; // the methods live in its base class
        child.m_ClassName = "BootChild";
        RuntimeInitializeClassInfo absent;
        absent.m_NamespaceIndex = 1;
        absent.m_ClassName = "Boot";
        RuntimeInitializeClassInfo otherAssembly; // the assembly name does not narrow the search
        otherAssembly.m_AssemblyNameIndex = 1;
        otherAssembly.m_ClassName = "Boot";
        m->m_ClassInfos = {boot, child, absent, otherAssembly};
        // The execution orders in the tests are positions in this list, and the first number of an
        // entry is a position in m_ClassInfos. So 0 is Early, 1 Throws and 2 Late on boot, 3 is
        // Early on absent, 4 NoSuchMethod, 5 Late on child, 6 Early on otherAssembly, 7
        // WithArgument and 8 Instance. Inserting an entry anywhere but at the end shifts the
        // numbers used below.
        m->m_ClassMethodInfos = {{0, "Early", 0}, {0, "Throws", 0},       {0, "Late", 0},
                                 {2, "Early", 0}, {0, "NoSuchMethod", 0}, {1, "Late", 0},
                                 {3, "Early", 0}, {0, "WithArgument", 0}, {0, "Instance", 0}};
    }
    void TearDown() override
    {
        // The observer is global to the scripting layer, so it is taken off again before the next
        // test.
        Scripting::SetScriptExceptionLogObserver(nullptr);
        Object::DeleteInstance(m);
    }
};

TEST_F(RuntimeInitializeInvocationTest, EngineListThenGameListThroughTheScriptManager)
{
    // The engine's list runs first although the game's list is just as long due: 2 gives Late,
    // then 0, 1, 0, 5, 6 give Early, Throws, Early, Late (inherited by BootChild) and Early.
    m->m_BeforeTorvoMethodExecutionOrders = {2};
    m->m_BeforeMethodExecutionOrders = {0, 1, 0, 5, 6};
    objects_test::LogCapture log;
    m->ExecuteInitializeOnLoad(true);
    // The throwing method is reported and the rest still run; the same index runs twice.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Boot.Late", "Boot.Early", "Boot.Throws", "Boot.Early",
                                                 "Boot.Late", "Boot.Early"}));
    ASSERT_EQ(Exceptions().size(), 1u);
    EXPECT_EQ(Exceptions()[0].mode, Scripting::kScriptExceptionLogMode);
    EXPECT_NE(Exceptions()[0].message.find("boot failed"), std::string::npos);
    // The exception is logged with the manager as its context object, since a static method has no
    // instance to point to.
    EXPECT_EQ(Exceptions()[0].instanceID, m->GetInstanceID());
}

TEST_F(RuntimeInitializeInvocationTest, MissingClassesAndUncallableMethodsAreSkippedSilently)
{
    // 3, 4, 7 and 8 each fail to give a callable method for a different reason. The valid 2 stands
    // last to prove that none of them ends the loop.
    m->m_AfterMethodExecutionOrders = {3, 4, 7, 8, 2};
    objects_test::LogCapture log;
    m->ExecuteInitializeOnLoad(false);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Boot.Late"}));
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_TRUE(Exceptions().empty());
}

TEST_F(RuntimeInitializeInvocationTest, OutOfRangeIndexIsSkippedWithAnErrorAndTheRestRun)
{
    // One index above the nine entries and one below zero, placed between two valid ones. Each is
    // reported with its number, and Late after them still runs.
    m->m_BeforeMethodExecutionOrders = {0, 42, -1, 2};
    objects_test::LogCapture log;
    m->ExecuteInitializeOnLoad(true);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Boot.Early", "Boot.Late"}));
    EXPECT_EQ(log.Count("Runtime initialize method index 42 is out of range"), 1u);
    EXPECT_EQ(log.Count("Runtime initialize method index -1 is out of range"), 1u);
}

TEST_F(RuntimeInitializeInvocationTest, OnlyTheFirstSceneLoadRunsTheLists)
{
    m->m_BeforeTorvoMethodExecutionOrders = {0};
    m->m_AfterMethodExecutionOrders = {2};
    // The class initialiser of the start-up registered both scene-load callbacks.
    SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, m);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // Both callbacks are invoked for each of these modes and must leave the lists alone; mode 2
    // further down is the one that runs them.
    for (int32_t mode : {0, 1, 3})
    {
        GetGlobalCallbacks().beforeSceneAwake.Invoke(nullptr, queue, mode);
        GetGlobalCallbacks().afterSceneAwake.Invoke(nullptr, queue, mode);
    }
    EXPECT_TRUE(Calls().empty());
    // The before callback runs the engine list with Early, the after callback the other list with
    // Late.
    GetGlobalCallbacks().beforeSceneAwake.Invoke(nullptr, queue, 2);
    GetGlobalCallbacks().afterSceneAwake.Invoke(nullptr, queue, 2);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Boot.Early", "Boot.Late"}));
    // The slot has to be emptied here, because TearDown deletes the manager and the context would
    // be left with a dangling pointer.
    SetManagerPtrInContext(kRuntimeInitializeOnLoadManager, nullptr);
}
} // namespace
