/*
 * Checks how CallbackArray stores, removes and calls functions, the slot positions inside
 * GlobalCallbacks, and the run-once stage of EngineInitCallbacks. The small callbacks append a
 * label to g_Calls, so comparing that vector with a literal list shows which functions ran and in
 * what order. Tests of refused registrations route log messages into g_Errors through the global
 * logMessage array. Both vectors are shared, so a test that compares one clears it first.
 */
#include "engine/core/utilities/CallbackArray.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Calls;

void First()
{
    g_Calls.push_back("first");
}
void Second()
{
    g_Calls.push_back("second");
}
void Third()
{
    g_Calls.push_back("third");
}
// The pointer goes straight into a std::string, so the registered user data must be non-null,
// zero-terminated text that is still alive when Invoke runs.
void WithData(void* userData)
{
    g_Calls.push_back(std::string("data:") + static_cast<const char*>(userData));
}
void WithArgument(int value)
{
    g_Calls.push_back("arg:" + std::to_string(value));
}
void WithDataAndArgument(void* userData, int value)
{
    g_Calls.push_back(std::string(static_cast<const char*>(userData)) + ":" + std::to_string(value));
}

std::vector<std::string> g_Errors;
// Keeps errors alone, so messages of other types cannot upset the exact comparison of g_Errors.
void CollectErrors(const std::string& message, const std::string&, LogType type, bool)
{
    if (type == kLogTypeError)
        g_Errors.push_back(message);
}
} // namespace

TEST(CallbackArray, InvokesInRegistrationOrderWithUserData)
{
    g_Calls.clear();
    // A writable array rather than a const literal, because user data is passed as a plain void*.
    static char tag[] = "tag";
    CallbackArray<> array;
    EXPECT_TRUE(array.Register(&First));
    EXPECT_TRUE(array.Register(&WithData, tag));
    EXPECT_TRUE(array.Register(&Second, nullptr, nullptr));
    array.Invoke();
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first", "data:tag", "second"}));

    g_Calls.clear();
    CallbackArray<int> withArgs;
    withArgs.Register(&WithArgument);
    // User data arrives ahead of the argument given to Invoke, hence "tag:5" for tag and 5.
    withArgs.Register(&WithDataAndArgument, tag);
    withArgs.Invoke(5);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"arg:5", "tag:5"}));
}

TEST(CallbackArray, UnregisterKeepsTheOthersInOrder)
{
    CallbackArray<> array;
    array.Register(&First);
    array.Register(&Second);
    array.Register(&Third);
    array.Register(&Second);
    array.Unregister(&Second); // the first occurrence only
    g_Calls.clear();
    array.Invoke();
    // The entries behind the removed one close up by one place. Moving the last entry into the gap
    // instead would give first, second, third.
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"first", "third", "second"}));

    array.Unregister(&WithData); // absent: nothing changes
    EXPECT_EQ(array.GetNumRegistered(), 3u);
    EXPECT_TRUE(array.IsRegistered(&Third));
    array.Unregister(&Third);
    EXPECT_FALSE(array.IsRegistered(&Third));
    EXPECT_EQ(array.GetNumRegistered(), 2u);
}

TEST(CallbackArray, FullArrayReportsAndIgnoresTheRegistration)
{
    g_Errors.clear();
    GetGlobalCallbacks().logMessage.Register(&CollectErrors);
    SetConsoleHook([](LogType, const char*, va_list) { return false; });

    CallbackArray<> array;
    // The same function fills every slot, so duplicates are accepted and each takes a slot of its
    // own.
    for (uint32_t i = 0; i < CallbackArray<>::kMaxCallback; ++i)
        EXPECT_TRUE(array.Register(&First));
    // The registration that takes the last slot is still silent; the next one is refused and
    // reported.
    EXPECT_TRUE(g_Errors.empty());
    EXPECT_FALSE(array.Register(&Second));
    // The limit is written out as 64, so a changed kMaxCallback shows up here.
    EXPECT_EQ(array.GetNumRegistered(), 64u);
    EXPECT_FALSE(array.IsRegistered(&Second));

    // The hook and the collector are process-wide and must come off before the test ends, or later
    // tests would still log through them. The checks above are EXPECT, since a failing ASSERT
    // would leave the function before this cleanup.
    SetConsoleHook(nullptr);
    GetGlobalCallbacks().logMessage.Unregister(&CollectErrors);
    EXPECT_EQ(g_Errors, (std::vector<std::string>{"Callback registration failed. Increase kMaxCallback."}));
}

TEST(CallbackArray, RegistrationWithoutAnyFunctionIsRefused)
{
    g_Errors.clear();
    GetGlobalCallbacks().logMessage.Register(&CollectErrors);
    SetConsoleHook([](LogType, const char*, va_list) { return false; });

    CallbackArray<> array;
    EXPECT_FALSE(array.Register(nullptr, nullptr, nullptr));
    // The cast selects the overload that takes user data. Non-null user data does not make up for
    // the missing function, and each of the two refusals logs its own message.
    EXPECT_FALSE(array.Register(static_cast<CallbackArray<>::FunctionTypeWithUserData>(nullptr), &g_Errors));
    EXPECT_EQ(array.GetNumRegistered(), 0u);
    array.Invoke(); // nothing stored, nothing called

    SetConsoleHook(nullptr);
    GetGlobalCallbacks().logMessage.Unregister(&CollectErrors);
    EXPECT_EQ(g_Errors, (std::vector<std::string>{"Callback registration failed. No function given.",
                                                  "Callback registration failed. No function given."}));
}

TEST(GlobalCallbacks, FortyEightArraysWithTheLogArrayAt44)
{
    // Dividing an offset by one array size gives a slot number only while arrays with different
    // argument lists are equally large. With 48 arrays the slots run from 0 to 47.
    static_assert(sizeof(CallbackArray<>) == sizeof(LogCallbackArray), "arrays share one layout");
    EXPECT_EQ(sizeof(GlobalCallbacks), 48 * sizeof(CallbackArray<>));
    EXPECT_EQ(offsetof(GlobalCallbacks, logMessage), 44 * sizeof(CallbackArray<>));
    EXPECT_EQ(offsetof(GlobalCallbacks, preloadThreadWake), 4 * sizeof(CallbackArray<>));
    EXPECT_EQ(offsetof(GlobalCallbacks, pauseStateChanged), 23 * sizeof(CallbackArray<>));
    EXPECT_EQ(&GetGlobalCallbacks(), &GetGlobalCallbacks());
}

TEST(EngineInitCallbacks, CreatedOnFirstUseAndFirstStageRunsOnce)
{
    EngineInitCallbacks& callbacks = GetEngineInitCallbacks();
    EXPECT_EQ(&callbacks, &GetEngineInitCallbacks());
    // The lambda captures nothing and reaches its results through static locals. The record is
    // shared by the whole process, so runs gets to 1 only if nothing has run the first stage
    // before.
    static int runs = 0;
    static EngineInitCallbacks* seen = nullptr;
    callbacks.firstStage.Register(
        [](EngineInitCallbacks* record)
        {
            ++runs;
            seen = record;
        });
    callbacks.RunFirstStageOnce();
    callbacks.RunFirstStageOnce();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(seen, &callbacks);
    EXPECT_NE(callbacks.started, 0u);
}

TEST(GlobalCallbacks, RenderingArraysSitInTheirSlots)
{
    EXPECT_EQ(offsetof(GlobalCallbacks, beforeCameraRender), 31 * sizeof(CallbackArray<>));
    EXPECT_EQ(offsetof(GlobalCallbacks, afterCulling), 33 * sizeof(CallbackArray<>));
    EXPECT_EQ(offsetof(GlobalCallbacks, rendererVisible), 34 * sizeof(CallbackArray<>));
    EXPECT_EQ(offsetof(GlobalCallbacks, logMessage), 44 * sizeof(CallbackArray<>));
}

namespace
{
// Callbacks without parameters have no other way to reach the array that is calling them, so this
// must point to it before Invoke starts.
CallbackArray<>* g_Invoked = nullptr;
void RemovesItself()
{
    g_Calls.push_back("removes-itself");
    g_Invoked->Unregister(&RemovesItself);
}
void RemovesFirst()
{
    g_Calls.push_back("removes-first");
    g_Invoked->Unregister(&First);
}
void AddsThird()
{
    g_Calls.push_back("adds-third");
    g_Invoked->Register(&Third);
}
} // namespace

// Invoke walks by index and reads the count again before every call: a removal
// at or below the current entry moves the next one into the current index, which
// is then skipped in that pass; an entry added during the pass is called in it.
TEST(CallbackArray, ChangesDuringInvokeFollowTheIndexWalk)
{
    struct Case
    {
        const char* name;
        std::vector<CallbackArray<>::FunctionType> entries;
        std::vector<std::string> firstPass;
        std::vector<std::string> secondPass;
    };
    // In the first case index 0 removes itself, Second slides into index 0 and the walk goes on at
    // index 1, now Third. In the second case index 1 removes index 0, so Second lands on index 1
    // and index 2 is Third. In the last case the count grows from 2 to 3 during the first pass and
    // to 4 during the second, so Third is called twice there.
    const Case cases[] = {
        {"removal of the current entry skips the next",
         {&RemovesItself, &Second, &Third},
         {"removes-itself", "third"},
         {"second", "third"}},
        {"removal below the current entry skips the next",
         {&First, &RemovesFirst, &Second, &Third},
         {"first", "removes-first", "third"},
         {"removes-first", "second", "third"}},
        {"an entry added during the pass is called in it",
         {&First, &AddsThird},
         {"first", "adds-third", "third"},
         {"first", "adds-third", "third", "third"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CallbackArray<> array;
        g_Invoked = &array;
        for (CallbackArray<>::FunctionType f : c.entries)
            array.Register(f);
        g_Calls.clear();
        array.Invoke();
        EXPECT_EQ(g_Calls, c.firstPass);
        // The second pass runs on the array as the first one left it, which shows that a skipped
        // entry is still registered.
        g_Calls.clear();
        array.Invoke();
        EXPECT_EQ(g_Calls, c.secondPass);
        g_Invoked = nullptr;
    }
}
