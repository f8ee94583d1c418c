// Application services: log hooks and their thread rule, the call-out builder, preferences.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "engine/scripting/api/tests/FakeNative.h"
#include "platform/runtime/lib/Collections.h"

namespace
{
using namespace TorvoEngine;
using apitest::Raised;
using apitest::State;

// Counts calls per route and keeps the latest message. The counters are plain integers, so they
// are read only after the worker has been joined.
struct LogSink : rt::Object
{
    int32_t mainCalls;
    int32_t threadedCalls;
    rt::String* last;
    void OnMain(rt::String* message, rt::String*, LogType) { ++mainCalls, last = message; }
    void OnThreaded(rt::String* message, rt::String*, LogType) { ++threadedCalls, last = message; }
};

rt::Class* SinkClass()
{
    // The static local builds the class once, however many tests ask for it; this has to happen
    // before the first rt::New<LogSink>.
    static rt::Class* klass = []
    {
        rt::ClassBuilder<LogSink> b(rt::ImageGetOrCreate("ApiTests.dll"), "Tests", "LogSink");
        b.TORVO_RT_FIELD(LogSink, mainCalls)
            .TORVO_RT_FIELD(LogSink, threadedCalls)
            .TORVO_RT_FIELD(LogSink, last)
            .TORVO_RT_METHOD(LogSink, OnMain)
            .TORVO_RT_METHOD(LogSink, OnThreaded);
        return b.Commit();
    }();
    return klass;
}

TEST(ApplicationLog, MainThreadHandlerOnlyOnMainThreadThreadedEverywhere)
{
    SinkClass();
    auto* sink = rt::New<LogSink>();
    LogCallback* onMain = rt::NewDelegate<LogCallback, &LogSink::OnMain>(sink);
    LogCallback* onThreaded = rt::NewDelegate<LogCallback, &LogSink::OnThreaded>(sink);
    // The count is checked as a difference, so calls made before this test do not matter.
    const int defined = State().logCallbackDefinedCalls;
    Application::add_logMessageReceived(onMain);
    EXPECT_EQ(State().logCallbackDefinedCalls, defined + 1);

    // Only a main-thread handler: a line logged on a worker thread invokes no handler.
    std::thread(
        []
        {
            // The worker attaches to the runtime before it logs and detaches before it ends; the
            // join then keeps the counter reads below from racing with it.
            rt::Thread* t = rt::ThreadAttach(rt::DomainGet());
            Debug::Log(RT_STR("from worker"));
            rt::ThreadDetach(t);
        })
        .join();
    EXPECT_EQ(sink->mainCalls, 0);
    Debug::Log(RT_STR("from main"));
    EXPECT_EQ(sink->mainCalls, 1);
    EXPECT_EQ(rt::StringToUtf8(sink->last), "from main");

    Application::add_logMessageReceivedThreaded(onThreaded);
    Application::add_logMessageReceivedThreaded(onThreaded); // chained twice
    std::thread(
        []
        {
            rt::Thread* t = rt::ThreadAttach(rt::DomainGet());
            Debug::Log(RT_STR("worker again"));
            rt::ThreadDetach(t);
        })
        .join();
    EXPECT_EQ(sink->mainCalls, 1);
    // One logged line reaches the handler twice, once per chained entry, while the main-thread
    // count stays at 1.
    EXPECT_EQ(sink->threadedCalls, 2);

    Application::remove_logMessageReceived(onMain);
    Application::remove_logMessageReceivedThreaded(onThreaded);
    // A removal takes out one entry, so two additions need two removals before the last line goes
    // unheard.
    Application::remove_logMessageReceivedThreaded(onThreaded);
    Debug::Log(RT_STR("unheard"));
    EXPECT_EQ(sink->mainCalls, 1);
    EXPECT_EQ(sink->threadedCalls, 2);
    EXPECT_EQ(Application::s_LogCallbackHandler, nullptr);
}

TEST(ApplicationLog, ConcurrentHandlerChangesAreNotLost)
{
    SinkClass();
    auto* sink = rt::New<LogSink>();
    std::vector<std::thread> threads;
    // Four threads each add 50 delegates, so 200 must remain. If two threads extended the same old
    // chain, one addition would overwrite the other and the count would fall short.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [sink]
            {
                rt::Thread* thread = rt::ThreadAttach(rt::DomainGet());
                for (int i = 0; i < 50; ++i)
                    Application::add_logMessageReceivedThreaded(
                        rt::NewDelegate<LogCallback, &LogSink::OnThreaded>(sink));
                rt::ThreadDetach(thread);
            });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(rt::DelegateGetInvocationCount(Application::s_LogCallbackHandlerThreaded), 200);
    // Drops the whole chain at once, so later log lines do not reach this sink.
    Application::s_LogCallbackHandlerThreaded = nullptr;
}

TEST(ApplicationExternal, EvalAppendsSemicolonAndInvocationText)
{
    Application::ExternalEval(RT_STR("f(1)"));
    EXPECT_EQ(State().lastExternalCall, "f(1);");
    Application::ExternalEval(RT_STR("g();"));
    EXPECT_EQ(State().lastExternalCall, "g();");
    // Empty text stays empty, with no semicolon appended, whereas null raises.
    Application::ExternalEval(RT_STR(""));
    EXPECT_EQ(State().lastExternalCall, "");
    // Raised answers with the class and the message, so only the prefix is matched.
    EXPECT_THAT(Raised([] { Application::ExternalEval(nullptr); }),
                testing::StartsWith("NullReferenceException"));

    EXPECT_EQ(
        rt::StringToUtf8(Application::BuildInvocationForArguments(RT_STR("f"), rt::NewArray<rt::Object*>(0))),
        "f();");
    // The list becomes a bracketed array whose items follow the same rules as the arguments: 1
    // stays bare and x is quoted.
    auto* list = rt::NewObject<rt::ArrayList>();
    list->Add(rt::BoxValue<int32_t>(1));
    list->Add(RT_STR("x"));
    auto* args = rt::NewArray<rt::Object*>(5);
    (*args)[0] = RT_STR("a\"b\\c\n");
    (*args)[1] = rt::BoxValue<int32_t>(-3);
    (*args)[2] = rt::BoxValue<float>(1.5f);
    (*args)[3] = nullptr;
    (*args)[4] = list;
    // Text is quoted, with its quote, backslash and newline escaped. Numbers stay bare, and a null
    // element is written as null, unlike a null args array, which raises.
    EXPECT_EQ(rt::StringToUtf8(Application::BuildInvocationForArguments(RT_STR("call"), args)),
              "call(\"a\\\"b\\\\c\\n\", -3, 1.5, null, [1, \"x\"]);");
    EXPECT_EQ(rt::StringToUtf8(Application::ObjectToJSString(rt::BoxValue<char16_t>(u'"'))), "\"\\\"\"");
    // A boxed bool comes out as quoted text, not as a bare literal.
    EXPECT_EQ(rt::StringToUtf8(Application::ObjectToJSString(rt::BoxValue<bool>(true))), "\"True\"");
    EXPECT_THAT(Raised([] { Application::BuildInvocationForArguments(RT_STR("f"), nullptr); }),
                testing::StartsWith("NullReferenceException"));
}

TEST(PlayerPrefsApi, RefusedValueRaises)
{
    PlayerPrefs::SetInt(RT_STR("score"), 12);
    EXPECT_EQ(PlayerPrefs::GetInt(RT_STR("score")), 12);
    // This test stores nothing under the key, so the given default 5 is expected back.
    EXPECT_EQ(PlayerPrefs::GetInt(RT_STR("other"), 5), 5);
    EXPECT_THAT(Raised([] { PlayerPrefs::SetInt(RT_STR("refuse"), 1); }),
                testing::StartsWith("PlayerPrefsException"));
}
} // namespace
