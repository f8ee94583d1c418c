// The logging front end, the stack-trace formatter and the unhandled-exception catcher.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/scripting/api/core/BaseTypes.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/tests/ApiTestClasses.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/scripting/api/tests/FakeNative.h"

namespace
{
using namespace TorvoEngine;
using apitest::State;

// Sends messages through the script logger into the fake sink, builds and post-processes stack
// traces, and feeds an exception chain to the unhandled-exception catcher. The sink keeps growing
// across tests, so most checks start from its size at the beginning or look at its last entry. The
// logger's settings and the project folder of the trace formatter are shared state as well, and
// tests that change them put them back.
Logger* TheLogger()
{
    // The cast is unchecked and holds only while the installed logger really is a Logger.
    return reinterpret_cast<Logger*>(Debug::get_logger());
}

struct LoggerSettings : testing::Test
{
    // Runs even when an ASSERT ends the test early, so a leftover filter cannot silence logging in
    // later tests.
    void TearDown() override
    {
        TheLogger()->set_logEnabled(true);
        TheLogger()->set_filterLogType(LogType::Log);
    }
};

TEST_F(LoggerSettings, FilterTypeAndEnabled)
{
    const size_t start = State().log.size();
    // Of the next four calls the filter drops only the plain log. The warning and the error go to
    // the log, and the exception goes to its own list, hence start + 2.
    TheLogger()->set_filterLogType(LogType::Warning);
    Debug::Log(RT_STR("dropped"));
    Debug::LogWarning(RT_STR("warn"));
    Debug::LogError(RT_STR("err"));
    Debug::LogException(rt::NewException<rt::InvalidOperationException>("boom"));
    // An ASSERT, because the following lines index the two new entries.
    ASSERT_EQ(State().log.size(), start + 2);
    EXPECT_EQ(State().log[start].message, "warn");
    EXPECT_EQ(State().log[start + 1].type, LogType::Error);
    ASSERT_FALSE(State().exceptionMessages.empty());
    EXPECT_EQ(State().exceptionMessages.back(), "InvalidOperationException: boom");

    const size_t exceptions = State().exceptionMessages.size();
    // Disabling the logger stops exceptions too, which the type filter alone let through.
    TheLogger()->set_logEnabled(false);
    Debug::LogError(RT_STR("nothing"));
    Debug::LogException(rt::NewException<rt::InvalidOperationException>("nothing"));
    EXPECT_EQ(State().log.size(), start + 2);
    EXPECT_EQ(State().exceptionMessages.size(), exceptions);
}

TEST_F(LoggerSettings, NullMessageAndContext)
{
    // A null message is logged as the text "Null" instead of raising.
    Debug::Log(nullptr);
    EXPECT_EQ(State().log.back().message, "Null");
    // A boxed value is logged as its text form.
    Debug::Log(rt::BoxValue<int32_t>(42));
    EXPECT_EQ(State().log.back().message, "42");
    EXPECT_EQ(State().log.back().type, LogType::Log);
}

TEST(StackTraces, ExceptionWithInnerChainGivesInnerTitleAndRethrowLine)
{
    // Both exceptions are raised and caught rather than only created, so each carries a recorded
    // trace when it is read. The inner one comes first because the outer one takes it as an
    // argument.
    rt::Exception* inner = nullptr;
    rt::Exception* outer = nullptr;
    try
    {
        rt::Frame frame;
        rt::RaiseArgumentException("p", "inner problem");
    }
    catch (const rt::ManagedException& e)
    {
        inner = static_cast<rt::Exception*>(e.Get());
    }
    try
    {
        rt::Frame frame;
        rt::Raise(rt::NewException<rt::InvalidOperationException>("outer problem", inner));
    }
    catch (const rt::ManagedException& e)
    {
        outer = static_cast<rt::Exception*>(e.Get());
    }
    rt::String* message = nullptr;
    rt::String* trace = nullptr;
    StackTraceUtility::ExtractStringFromExceptionInternal(outer, &message, &trace);
    // The title comes from the innermost exception, not from the one passed in.
    EXPECT_THAT(rt::StringToUtf8(message), testing::StartsWith("ArgumentException: inner problem"));
    const std::string text = rt::StringToUtf8(trace);
    const std::string innerTrace = rt::ExceptionGetStackTraceUtf8(inner);
    const std::string outerTrace = rt::ExceptionGetStackTraceUtf8(outer);
    // An empty inner trace would be found at position 0 of any text and make the position check
    // meaningless.
    ASSERT_FALSE(innerTrace.empty());
    const size_t innerAt = text.find(innerTrace);
    const size_t rethrowAt = text.find("Rethrow as InvalidOperationException: outer problem\n");
    // The search starts at the rethrow line, so the outer trace counts only when it follows that
    // line. The expected order is inner trace, rethrow line, outer trace.
    const size_t outerAt = text.find(outerTrace, rethrowAt);
    EXPECT_EQ(innerAt, 0u);
    ASSERT_NE(rethrowAt, std::string::npos);
    EXPECT_GT(rethrowAt, innerAt);
    EXPECT_NE(outerAt, std::string::npos);
    // The trace names the file and line of the raising frames once post-processed.
    const std::string processed = rt::StringToUtf8(StackTraceUtility::PostprocessStacktrace(trace, false));
    EXPECT_THAT(processed, testing::HasSubstr("LoggingTests.cpp:"));
    EXPECT_THAT(processed, testing::HasSubstr(" (at "));
    // Post-processing must have replaced the bracketed offsets with the "(at file:line)" form.
    EXPECT_THAT(processed, testing::Not(testing::HasSubstr("[0x")));

    // Null and an object that is not an exception are both refused with the same exception type.
    EXPECT_THAT(apitest::Raised(
                    []
                    {
                        rt::String* m = nullptr;
                        rt::String* t = nullptr;
                        StackTraceUtility::ExtractStringFromExceptionInternal(nullptr, &m, &t);
                    }),
                testing::StartsWith("ArgumentException"));
    EXPECT_THAT(apitest::Raised(
                    []
                    {
                        rt::String* m = nullptr;
                        rt::String* t = nullptr;
                        StackTraceUtility::ExtractStringFromExceptionInternal(RT_STR("x"), &m, &t);
                    }),
                testing::StartsWith("ArgumentException"));
}

TEST(StackTraces, FormattedFramesNameClassMethodAndLocation)
{
    // An empty folder keeps a prefix set by another test from shortening the paths here.
    StackTraceUtility::SetProjectFolder(rt::StringEmpty());
    rt::Frame frame;
    const std::string text = rt::StringToUtf8(StackTraceUtility::ExtractFormattedStackTrace(0));
    // GoogleTest builds the class name from suite and test name plus "_Test", and the test's code
    // is its TestBody method.
    EXPECT_THAT(text, testing::HasSubstr(
                          "StackTraces_FormattedFramesNameClassMethodAndLocation_Test:TestBody() (at "));
    EXPECT_THAT(text, testing::HasSubstr("LoggingTests.cpp:"));
    // The last frame ends with a newline too, so traces can be joined without adding one.
    EXPECT_EQ(text.back(), '\n');
}

TEST(StackTraces, TraceAskedByNameStartsAtTheCallingScriptMethod)
{
    auto* mover = rt::NewObject<GameObject>(RT_STR("tracer"))->AddComponent<apitest::Mover>();
    // Looked up by name with zero parameters and invoked through the runtime, so the trace is
    // taken inside a script method called by reflection.
    rt::Method* capture = rt::ClassGetMethodFromName(rt::ObjectGetClass(mover), "CaptureTrace", 0);
    rt::RuntimeInvoke(capture, mover, nullptr, nullptr);
    const std::string text = rt::StringToUtf8(mover->lastTrace);
    EXPECT_THAT(text, testing::StartsWith("Tests.Mover:CaptureTrace()\n")) << text;
    // The frame of the extraction call itself must be left out, so the trace opens with its
    // caller.
    EXPECT_THAT(text, testing::Not(testing::HasSubstr("ExtractStackTrace")));
}

TEST(StackTraces, PostprocessRules)
{
    StackTraceUtility::SetProjectFolder(RT_STR("/home/build/"));
    // Each line exercises a rule: a backslash path under the project folder, a native line, a
    // blank line, two adjacent system frames, and a frame in the runtime's own "at ... [0x...] in"
    // format.
    rt::String* raw = RT_STR("Game.Player:Hit() (at /home/build/Game\\Player.cpp:12)\n"
                             "in (native) something\n"
                             "\n"
                             "System.Collections.Foo:Bar() (at /x/a.cpp:1)\n"
                             "System.Collections.Foo:Baz() (at /x/b.cpp:2)\n"
                             "  at Game.Main.Run () [0x00000] in /home/build/Main.cpp:3\n");
    const std::string stripped = rt::StringToUtf8(StackTraceUtility::PostprocessStacktrace(raw, true));
    // The folder prefix goes and the backslash becomes a slash; the native and blank lines vanish.
    // Of the two system frames only the last stays, without its location. The runtime-style frame
    // loses its leading "at" and its offset, and gets the "(at Main.cpp:3)" form.
    EXPECT_EQ(stripped, "Game.Player:Hit() (at Game/Player.cpp:12)\n"
                        "System.Collections.Foo:Baz()\n"
                        "Game.Main.Run () (at Main.cpp:3)\n");
    // Without stripping the system lines stay.
    const std::string kept = rt::StringToUtf8(StackTraceUtility::PostprocessStacktrace(raw, false));
    EXPECT_THAT(kept, testing::HasSubstr("System.Collections.Foo:Bar() (at /x/a.cpp:1)"));
    EXPECT_EQ(rt::StringToUtf8(StackTraceUtility::PostprocessStacktrace(nullptr, true)), "");
    // Clears the shared folder again so later tests see full paths.
    StackTraceUtility::SetProjectFolder(rt::StringEmpty());
    // The argument has to be a string; a boxed integer fails the cast.
    EXPECT_THAT(apitest::Raised([] { StackTraceUtility::IsSystemStacktraceType(rt::BoxValue<int32_t>(1)); }),
                testing::StartsWith("InvalidCastException"));
}

TEST(UnhandledExceptions, CatcherLogsTheChainThenCallsNative)
{
    static int nativeCalls = 0;
    icall::Register<icall::Id::UnhandledExceptionHandler_NativeUnhandledExceptionHandler>([]
                                                                                          { ++nativeCalls; });
    // The static initialiser registers the catcher once per process, even if the test is repeated.
    static const bool registered = []
    {
        UnhandledExceptionHandler::RegisterUECatcher();
        return true;
    }();
    EXPECT_TRUE(registered);
    const int calls = nativeCalls;
    const size_t start = State().log.size();
    rt::Exception* inner = rt::NewException<rt::InvalidOperationException>("inner");
    // Handed straight to the unhandled path, so nothing is thrown through the test itself.
    rt::RaiseUnhandledException(rt::NewException<rt::NotSupportedException>("outer", inner));
    // One log line per exception in the chain, the outer first and then the inner.
    ASSERT_EQ(State().log.size(), start + 2);
    EXPECT_THAT(State().log[start].message, testing::StartsWith("Unhandled Exception: "));
    EXPECT_THAT(State().log[start].message, testing::HasSubstr("outer"));
    EXPECT_THAT(State().log[start + 1].message, testing::StartsWith("Inner Exception: "));
    EXPECT_EQ(State().log[start].type, LogType::Error);
    // The native handler runs once for the whole chain, not once per exception.
    EXPECT_EQ(nativeCalls, calls + 1);
}
} // namespace
