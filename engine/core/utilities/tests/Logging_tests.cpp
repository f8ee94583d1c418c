/*
 * Drives the logging functions through their public calls and compares the console text, the
 * callback arguments and the stack-trace provider's input with exact expectations. A report's mode
 * word selects a log type, which selects a stack-trace policy; the policy decides between the
 * short and the long console form and whether the provider is asked. Console hook, provider,
 * policies and callback list are process-wide, so the fixture resets or restores them around its
 * tests. Checks that need untouched start-up state run in a child process. Console output is read
 * by redirecting stdout for the span of a capture.
 */
#include "engine/core/utilities/Logging.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/core/utilities/tests/StdoutCapture.h"

namespace
{
// The arguments of one callback run, copied so that they can be examined after the report has
// returned.
struct ReceivedLog
{
    std::string message;
    std::string stackTrace;
    LogType type;
    bool isMainThread;
};

// Guards the push in RecordingCallback, which worker threads reach at the same time. Tests read
// and clear the vector without the lock, so they must join their threads first.
std::mutex g_ReceivedMutex;
std::vector<ReceivedLog> g_Received;

void RecordingCallback(const std::string& message, const std::string& trace, LogType type, bool isMainThread)
{
    std::lock_guard<std::mutex> lock(g_ReceivedMutex);
    g_Received.push_back({message, trace, type, isMainThread});
}

// Keeps process-wide logging state from leaking between tests: policies are saved and put back,
// while hook and provider are cleared on both sides. A test that registers a callback other than
// RecordingCallback must remove it itself.
class LoggingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < kLogTypeCount; ++i)
            m_SavedPolicies[i] = GetStackTraceLogType(static_cast<LogType>(i));
        SetConsoleHook(nullptr);
        SetStackTraceProvider(nullptr);
        g_Received.clear();
    }
    void TearDown() override
    {
        for (int i = 0; i < kLogTypeCount; ++i)
            SetStackTraceLogType(static_cast<LogType>(i), m_SavedPolicies[i]);
        SetConsoleHook(nullptr);
        SetStackTraceProvider(nullptr);
        // Runs after every test of the fixture, including those that never registered this
        // callback.
        GetGlobalCallbacks().logMessage.Unregister(&RecordingCallback);
    }
    static void ResetDefaultPolicies()
    {
        // The order matters: setting all types after the one for log would overwrite its "None".
        SetStackTraceLogTypeForAll(kStackTraceLogScriptOnly);
        SetStackTraceLogType(kLogTypeLog, kStackTraceLogNone);
    }

    // Indexed by the numeric value of LogType; filled in SetUp and written back in TearDown.
    StackTraceLogType m_SavedPolicies[kLogTypeCount];
};

// Makes one report with instance ID 0 and returns exactly what it wrote to stdout. Registered
// callbacks and an installed hook still take part.
std::string Report(const char* message, int32_t errorNumber, const char* file, int32_t line, uint32_t mode)
{
    StdoutCapture capture;
    ReportLogEntry(message, errorNumber, file, line, mode, 0, 0);
    return capture.Finish();
}
} // namespace

TEST(LoggingClassification, ModeWordsToLogTypes)
{
    struct Case
    {
        uint32_t mode;
        LogType type;
    };
    // Combined bits show which one wins. 0x4 alone is a log, but 0x804 is an error; 0x20001 is an
    // exception despite its 0x1 bit; 0x202 is an assert although 0x200 alone is a warning. 0x4000
    // decides nothing beside 0x200, so 0x4200 stays a warning.
    const Case cases[] = {
        {0x1, kLogTypeError},         {0x2, kLogTypeAssert},        {0x4, kLogTypeLog},
        {0x11, kLogTypeError},        {0x200, kLogTypeWarning},     {0x804, kLogTypeError},
        {0x8011, kLogTypeError},      {0x40001, kLogTypeError},     {0x4100, kLogTypeError},
        {0x204000, kLogTypeAssert},   {0x4200, kLogTypeWarning},    {0x4400, kLogTypeLog},
        {0x24000, kLogTypeException}, {0x20104, kLogTypeException}, {0x20001, kLogTypeException},
        {0x40, kLogTypeError},        {0x2000, kLogTypeError},      {0x100000, kLogTypeError},
        {0x80, kLogTypeWarning},      {0x1000, kLogTypeWarning},    {0x0, kLogTypeLog},
        {0x400, kLogTypeLog},         {0x4000, kLogTypeLog},        {0x202, kLogTypeAssert},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogModeToLogType(c.mode), c.type) << std::hex << "mode 0x" << c.mode;
}

TEST(LoggingClassification, ModeWordsToPrinters)
{
    struct Case
    {
        uint32_t mode;
        LogType printer;
    };
    // The printer type is a separate mapping and can differ from the log type. 0x804 is an error
    // that prints as a log, 0x1000 is a warning that prints as an error, and 0x0 is a log that
    // prints as an error. In 0x206 the 0x4 bit wins over 0x2 and 0x200.
    const Case cases[] = {
        {0x804, kLogTypeLog},      {0x4, kLogTypeLog},       {0x400, kLogTypeLog},
        {0x4400, kLogTypeLog},     {0x200, kLogTypeWarning}, {0x80, kLogTypeWarning},
        {0x4200, kLogTypeWarning}, {0x2, kLogTypeAssert},    {0x204000, kLogTypeAssert},
        {0x1, kLogTypeError},      {0x11, kLogTypeError},    {0x100, kLogTypeError},
        {0x20000, kLogTypeError},  {0x1000, kLogTypeError},  {0x0, kLogTypeError},
        {0x206, kLogTypeLog},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogModeToPrinterType(c.mode), c.printer) << std::hex << "mode 0x" << c.mode;
}

TEST_F(LoggingTest, StartValuesOfThePolicies)
{
    // A fresh process holds "ScriptOnly" everywhere except for log.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The "threadsafe" style starts the test program anew for the child, so policies set by
    // earlier tests are gone, and SetUp only reads them. The exit code carries the answer back to
    // the parent, and _Exit leaves without running TearDown or exit handlers.
    EXPECT_EXIT(
        {
            const bool ok = GetStackTraceLogType(kLogTypeError) == kStackTraceLogScriptOnly &&
                            GetStackTraceLogType(kLogTypeAssert) == kStackTraceLogScriptOnly &&
                            GetStackTraceLogType(kLogTypeWarning) == kStackTraceLogScriptOnly &&
                            GetStackTraceLogType(kLogTypeLog) == kStackTraceLogNone &&
                            GetStackTraceLogType(kLogTypeException) == kStackTraceLogScriptOnly &&
                            GetStackTraceLogType(kLogTypeConsole) == kStackTraceLogScriptOnly;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LoggingTest, ConsoleLineForms)
{
    ResetDefaultPolicies();
    struct Case
    {
        uint32_t mode;
        int32_t errorNumber;
        const char* expected;
    };
    // In the long form a space stands between the trace and the line break before the bracket.
    // With an empty trace that space is left alone on the second line. An error number of 0 drops
    // the "Error:" part, and the short form drops the number even when it is 7.
    const Case cases[] = {
        // Errors get the long form with an empty stack trace and error part.
        {0x1, 0, "Broken thing\n \n(Filename: Source.cpp Line: 42)\n\n"},
        {0x1, 7, "Broken thing\n \n(Error: 7 Filename: Source.cpp Line: 42)\n\n"},
        {0x11, -3, "Broken thing\n \n(Error: -3 Filename: Source.cpp Line: 42)\n\n"},
        // Information messages: policy "None" gives the short form.
        {0x4, 0, "Broken thing\n"},
        {0x4, 7, "Broken thing\n"},
        {0x200, 0, "Broken thing\n \n(Filename: Source.cpp Line: 42)\n\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Report("Broken thing", c.errorNumber, "Source.cpp", 42, c.mode), c.expected)
            << std::hex << "mode 0x" << c.mode;
}

TEST_F(LoggingTest, LongMessagesKeepTheLongForm)
{
    ResetDefaultPolicies();
    // Far longer than the 1023-character pieces LogConsoleText makes by default; a report must
    // come out uncut and still end with its file and line.
    const std::string message(5000, 'm');
    EXPECT_EQ(Report(message.c_str(), 0, "Big.cpp", 8, 0x1),
              message + "\n \n(Filename: Big.cpp Line: 8)\n\n");
}

TEST_F(LoggingTest, PolicyNoneGivesShortFormUnlessBitsEightOrNine)
{
    SetStackTraceLogTypeForAll(kStackTraceLogNone);
    EXPECT_EQ(Report("plain", 0, "f.cpp", 1, 0x1), "plain\n");
    EXPECT_EQ(Report("plain", 0, "f.cpp", 1, 0x4), "plain\n");
    EXPECT_EQ(Report("plain", 0, "f.cpp", 1, 0x2), "plain\n");
    // Bits 8 and 9 force the long form.
    EXPECT_EQ(Report("warned", 0, "f.cpp", 1, 0x200), "warned\n \n(Filename: f.cpp Line: 1)\n\n");
    // Counted from zero, 0x100 is bit 8 and 0x200 is bit 9. 0x4100 below adds 0x4000 to show that
    // another bit does not cancel the effect.
    EXPECT_EQ(Report("script", 0, "f.cpp", 1, 0x100), "script\n \n(Filename: f.cpp Line: 1)\n\n");
    EXPECT_EQ(Report("script", 0, "f.cpp", 1, 0x4100), "script\n \n(Filename: f.cpp Line: 1)\n\n");
}

TEST_F(LoggingTest, FullPolicyUsesTheNotSupportedText)
{
    GetGlobalCallbacks().logMessage.Register(&RecordingCallback);
    // Only the error policy needs changing, since mode 0x1 maps to the error type.
    SetStackTraceLogType(kLogTypeError, kStackTraceLogFull);
    const std::string out = Report("full", 0, "", 9, 0x1);
    EXPECT_EQ(out, "full\nStacktrace is not supported on this platform. \n(Filename:  Line: 9)\n\n");
    ASSERT_EQ(g_Received.size(), 1u);
    // The callback gets the bare text; the space after it in the console output belongs to the
    // long form's format.
    EXPECT_EQ(g_Received[0].stackTrace, "Stacktrace is not supported on this platform.");
    EXPECT_STREQ(kStackTraceNotSupportedText, "Stacktrace is not supported on this platform.");
}

namespace
{
// The provider is a plain function pointer without user data, so it can hand its observations to
// the test only through globals.
int g_ProviderCalls = 0;
uint32_t g_ProviderMode = 0;
// Fills every output with a value that can be told apart later. The stack trace repeats the
// incoming arguments, the postprocessed text adds a prefix to it, and the line is raised rather
// than replaced, so that the result also proves which line came in.
void TestProvider(const char* message, std::string& postprocessed, std::string& stackTrace,
                  int32_t errorNumber, std::string& file, int32_t* line, uint32_t mode, int32_t instanceID)
{
    ++g_ProviderCalls;
    g_ProviderMode = mode;
    stackTrace = Format("at Script.Method() for '%s' err %d obj %d", message, errorNumber, instanceID);
    postprocessed = "post:" + stackTrace;
    file = "Script.cs";
    *line = *line + 100;
}
} // namespace

TEST_F(LoggingTest, ProviderFillsTracesAndMayChangeFileAndLine)
{
    GetGlobalCallbacks().logMessage.Register(&RecordingCallback);
    SetStackTraceLogTypeForAll(kStackTraceLogScriptOnly);
    SetStackTraceProvider(&TestProvider);
    g_ProviderCalls = 0;

    StdoutCapture capture;
    ReportLogEntry("oops", 5, "Engine.cpp", 3, 0x1, 77, 0);
    const std::string out = capture.Finish();

    EXPECT_EQ(g_ProviderCalls, 1);
    EXPECT_EQ(g_ProviderMode, 0x1u);
    EXPECT_EQ(
        out,
        "oops\nat Script.Method() for 'oops' err 5 obj 77 \n(Error: 5 Filename: Script.cs Line: 103)\n\n");
    ASSERT_EQ(g_Received.size(), 1u);
    // Callbacks receive the postprocessed trace, while the console line above shows the raw one
    // without "post:".
    EXPECT_EQ(g_Received[0].stackTrace, "post:at Script.Method() for 'oops' err 5 obj 77");

    // Policy "None" and "Full" never ask the provider.
    SetStackTraceLogTypeForAll(kStackTraceLogNone);
    Report("quiet", 0, "", 0, 0x1);
    SetStackTraceLogTypeForAll(kStackTraceLogFull);
    Report("full", 0, "", 0, 0x1);
    EXPECT_EQ(g_ProviderCalls, 1);
}

TEST_F(LoggingTest, CallbacksRunInOrderWithTypeAndMainThreadFlag)
{
    // Static, so the lambdas can use it without a capture; a capturing lambda would not convert to
    // a function pointer. It outlives the test, hence the clear.
    static std::vector<std::string> order;
    order.clear();
    auto first = [](const std::string& m, const std::string&, LogType, bool)
    { order.push_back("first:" + m); };
    auto second = [](void* userData, const std::string& m, const std::string&, LogType t, bool main) {
        order.push_back(
            Format("%s:%s:%d:%d", static_cast<const char*>(userData), m.c_str(), t, main ? 1 : 0));
    };
    static char tag[] = "second";
    LogCallbackArray& callbacks = GetGlobalCallbacks().logMessage;
    // The unary plus turns the lambda into a function pointer. Unregistering below converts the
    // same lambda again and gets the same pointer.
    callbacks.Register(+first);
    callbacks.Register(+second, tag);

    ResetDefaultPolicies();
    Report("hello", 0, "", 0, 0x200);
    std::thread other([] { Report("from worker", 0, "", 0, 0x4); });
    // The join has to come before the callbacks are removed and before order is read, since the
    // worker writes to it too.
    other.join();
    // TearDown removes only RecordingCallback, so these two must go here or they would also run in
    // later tests.
    callbacks.Unregister(+first);
    callbacks.Unregister(+second);

    // The numbers are log type and main-thread flag: 2:1 is a warning from the main thread, 3:0 a
    // log from the worker.
    const std::vector<std::string> expected = {"first:hello", "second:hello:2:1", "first:from worker",
                                               "second:from worker:3:0"};
    EXPECT_EQ(order, expected);
}

namespace
{
int g_OuterCalls = 0;
// Reports from within a report. If nested reports were let through, this would call itself without
// end.
void ReportingCallback(const std::string&, const std::string&, LogType, bool)
{
    ++g_OuterCalls;
    ReportLogEntry("nested from callback", 0, "", 0, 0x1, 0, 0);
}
// Returning true lets the outer message be printed after the hook, so the test can see that only
// the nested text is absent.
bool ReportingHook(LogType, const char*, va_list)
{
    ReportLogEntry("nested from hook", 0, "", 0, 0x1, 0, 0);
    return true;
}
} // namespace

TEST_F(LoggingTest, ReportsFromInsideTheOutputStepAreDropped)
{
    ResetDefaultPolicies();
    g_OuterCalls = 0;
    GetGlobalCallbacks().logMessage.Register(&ReportingCallback);
    SetConsoleHook(&ReportingHook);
    const std::string out = Report("outer", 0, "", 0, 0x4);
    GetGlobalCallbacks().logMessage.Unregister(&ReportingCallback);
    // A nested report that got through, from the callback or the hook, would run this callback
    // again and raise the count above 1.
    EXPECT_EQ(g_OuterCalls, 1);
    EXPECT_EQ(out, "outer\n");

    // The flag is cleared after the step: the next report prints normally.
    EXPECT_EQ(Report("after", 0, "", 0, 0x4), "after\n");
}

namespace
{
// Keeps the format string beside the expanded text, so a test can check both which format was
// chosen and what it yields.
struct HookRecord
{
    LogType type;
    std::string format;
    std::string text;
};
std::vector<HookRecord> g_HookRecords;
bool g_HookAnswer = false;
// Expands the message as printf would, cut at 1023 characters, and so uses up args. The answer
// decides about the normal output: false suppresses it, true lets it follow.
bool RecordingHook(LogType type, const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    g_HookRecords.push_back({type, format, buffer});
    return g_HookAnswer;
}
} // namespace

TEST_F(LoggingTest, ConsoleHookSeesPrinterTypeAndFormat)
{
    ResetDefaultPolicies();
    g_HookRecords.clear();
    SetConsoleHook(&RecordingHook);
    g_HookAnswer = false;
    StdoutCapture capture;
    // The hook is given the printer type: 0x804 arrives as a log but still has the long form,
    // because its policy follows the error type.
    ReportLogEntry("as log", 0, "x.cpp", 2, 0x804, 0, 0);
    ReportLogEntry("as warning", 0, "x.cpp", 2, 0x200, 0, 0);
    ReportLogEntry("as assert", 0, "x.cpp", 2, 0x2, 0, 0);
    // Direct console output passes through the hook as well, under a type of its own, and is
    // suppressed in the same way.
    LogConsolePrintf("plain %d\n", 5);
    const std::string suppressed = capture.Finish();
    EXPECT_EQ(suppressed, "");

    ASSERT_EQ(g_HookRecords.size(), 4u);
    EXPECT_EQ(g_HookRecords[0].type, kLogTypeLog);
    EXPECT_EQ(g_HookRecords[0].format, "%s %s(%sFilename: %s Line: %i)%s");
    EXPECT_EQ(g_HookRecords[0].text, "as log\n \n(Filename: x.cpp Line: 2)\n\n");
    EXPECT_EQ(g_HookRecords[1].type, kLogTypeWarning);
    EXPECT_EQ(g_HookRecords[2].type, kLogTypeAssert);
    EXPECT_EQ(g_HookRecords[3].type, kLogTypeConsole);
    EXPECT_EQ(g_HookRecords[3].text, "plain 5\n");

    g_HookAnswer = true;
    StdoutCapture again;
    ReportLogEntry("shown", 0, "", 0, 0x4, 0, 0);
    // The hook has already read its argument list by now, and the normal output must still come
    // out intact.
    EXPECT_EQ(again.Finish(), "shown\n");
    EXPECT_EQ(g_HookRecords.back().format, "%s\n");
}

TEST_F(LoggingTest, ConsolePrintfRunsNoCallbacks)
{
    GetGlobalCallbacks().logMessage.Register(&RecordingCallback);
    StdoutCapture capture;
    LogConsolePrintf("value=%d %s", 12, "units");
    // No line feed is added; the text appears just as formatted.
    EXPECT_EQ(capture.Finish(), "value=12 units");
    EXPECT_TRUE(g_Received.empty());
}

TEST_F(LoggingTest, ConsoleTextPieces)
{
    struct Case
    {
        std::string text;
        int32_t maxPiece;
        std::string expected;
    };
    const std::string longLine(3000, 'x');
    // Carriage returns and line feeds both end a line, and empty lines vanish. With a limit of 3,
    // "abcdefg" becomes abc, def and g, while a line of exactly 3 leaves no empty piece behind. A
    // limit of 0 prints nothing. A limit of -1 cuts at 1023, so 3000 characters give 1023 + 1023 +
    // 954.
    const Case cases[] = {
        {"\r\n\r\nA\r\nB", -1, "A\nB\n"},
        {"abcdefg\nhi", 3, "abc\ndef\ng\nhi\n"},
        {"abc\n\n\r\ndef\r", 3, "abc\ndef\n"},
        {"\n\n", -1, ""},
        {"", -1, ""},
        {"no progress possible", 0, ""},
        {longLine, -1,
         std::string(1023, 'x') + "\n" + std::string(1023, 'x') + "\n" + std::string(954, 'x') + "\n"},
    };
    for (const Case& c : cases)
    {
        StdoutCapture capture;
        LogConsoleText(c.text.c_str(), c.maxPiece);
        EXPECT_EQ(capture.Finish(), c.expected) << "text of length " << c.text.size();
    }
}

TEST_F(LoggingTest, LoggingFromSeveralThreads)
{
    ResetDefaultPolicies();
    GetGlobalCallbacks().logMessage.Register(&RecordingCallback);
    constexpr int kThreads = 4;
    constexpr int kMessages = 200;
    StdoutCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t]
            {
                // Odd numbers report errors in the long form and even ones logs in the short form,
                // so the two forms compete for the console.
                for (int i = 0; i < kMessages; ++i)
                {
                    const std::string message = Format("thread %d message %d", t, i);
                    ReportLogEntry(message.c_str(), 0, "Worker.cpp", i, (i % 2) ? 0x1 : 0x4, 0, 0);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    const std::string out = capture.Finish();

    // All 800 reports must arrive. Dropping nested reports must not hit a report that another
    // thread happens to make at the same moment.
    EXPECT_EQ(g_Received.size(), size_t(kThreads * kMessages));
    for (const ReceivedLog& r : g_Received)
        EXPECT_FALSE(r.isMainThread);
    // Every line arrives whole: each message appears exactly once in its form.
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kMessages; ++i)
        {
            // The line feed straight after the number keeps "message 1" from matching inside
            // "message 10". Each long form also carries its own i as the line number.
            const std::string expected =
                (i % 2) ? Format("thread %d message %d\n \n(Filename: Worker.cpp Line: %d)\n\n", t, i, i)
                        : Format("thread %d message %d\n", t, i);
            const size_t at = out.find(expected);
            ASSERT_NE(at, std::string::npos) << expected;
            // Searching on from the next character shows that there is no second copy.
            EXPECT_EQ(out.find(expected, at + 1), std::string::npos) << expected;
        }
}

TEST_F(LoggingTest, ReportedOnceBeforeStartupReportsEveryTime)
{
    // Before the start-up pass the set does not exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Needs a new process because other tests call RunCreate, after which the second "early" would
    // be dropped. The start policy for logs is "None", hence the short form.
    EXPECT_EXIT(
        {
            StdoutCapture capture;
            ReportLogEntryOnce("early", 0x4, 0);
            ReportLogEntryOnce("early", 0x4, 0);
            std::_Exit(capture.Finish() == "early\nearly\n" ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LoggingTest, ReportedOnceSet)
{
    // Creates the set of reported messages. Clearing it next removes entries that an earlier test
    // may have left, which would swallow the first report here.
    GetStaticCallbackList().RunCreate();
    ClearReportedOnceMessages();
    ResetDefaultPolicies();

    StdoutCapture capture;
    // Text, mode and instance ID together form the key; a report is dropped only when all three
    // have been seen before.
    ReportLogEntryOnce("once", 0x4, 0);
    ReportLogEntryOnce("once", 0x4, 0);
    ReportLogEntryOnce("once", 0x4, 10);   // other instance ID
    ReportLogEntryOnce("once", 0x804, 10); // other mode (an error: the long form)
    ReportLogEntryOnce("once", 0x804, 10);
    ReportLogEntryOnce("onc", 0x4, 0); // a prefix is another text
    ClearReportedOnceMessages();
    ReportLogEntryOnce("once", 0x4, 0);
    // Five of the seven reports print: the first, the one with ID 10, the long form for 0x804,
    // "onc", and "once" again after the clearing.
    EXPECT_EQ(capture.Finish(), "once\nonce\nonce\n \n(Filename:  Line: 0)\n\nonc\nonce\n");
}

TEST_F(LoggingTest, ReportedOnceSetFromSeveralThreads)
{
    GetStaticCallbackList().RunCreate();
    ClearReportedOnceMessages();
    GetGlobalCallbacks().logMessage.Register(&RecordingCallback);
    // Answering false keeps the console quiet; the callbacks still run, and they are what this
    // test counts.
    SetConsoleHook([](LogType, const char*, va_list) { return false; });

    constexpr int kThreads = 4;
    constexpr int kDistinct = 100;
    std::atomic<int> go{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&go]
            {
                // Each thread signs in and then waits until all four have, so that they start
                // together and really compete for the same entries.
                go.fetch_add(1);
                while (go.load() < kThreads)
                    std::this_thread::yield();
                // Four threads times three rounds times 100 texts make 1200 calls for 100 keys.
                // The instance ID depends on i alone, so every thread builds the same key for the
                // same text.
                for (int round = 0; round < 3; ++round)
                    for (int i = 0; i < kDistinct; ++i)
                        ReportLogEntryOnce(Format("shared warning %d", i), 0x200, i % 7);
            });
    for (std::thread& thread : threads)
        thread.join();

    std::map<std::string, int> counts;
    for (const ReceivedLog& r : g_Received)
        counts[r.message]++;
    // The size check catches lost messages, and the loop below catches any that were delivered
    // twice.
    EXPECT_EQ(counts.size(), size_t(kDistinct));
    for (const auto& entry : counts)
        EXPECT_EQ(entry.second, 1) << entry.first;
}

TEST_F(LoggingTest, ConsoleHookInstalledOnlyWhenStdoutHasNoPosition)
{
    // A regular file has a position: no hook, one line feed written.
    {
        StdoutCapture capture;
        EXPECT_FALSE(InstallConsoleHookIfNoConsole());
        EXPECT_EQ(capture.Finish(), "\n");
        EXPECT_EQ(GetConsoleHook(), nullptr);
    }
    // A pipe has none: the hook is installed.
    int fds[2];
    // Asserted before stdout is redirected, so a failure here returns with the console untouched.
    ASSERT_EQ(::pipe(fds), 0);
    // Text still in the stdio buffer must go to the real stdout; otherwise it would land in the
    // pipe ahead of the expected line feed.
    std::fflush(stdout);
    const int saved = ::dup(1);
    ::dup2(fds[1], 1);
    // Results are only stored while stdout is the pipe. They are checked after it is restored, so
    // that failure messages reach the console.
    const bool installed = InstallConsoleHookIfNoConsole();
    const bool hookSet = GetConsoleHook() != nullptr;
    SetConsoleHook(nullptr);
    // Pushes the buffered output into the pipe while descriptor 1 still refers to it.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::close(fds[1]);
    char c = 0;
    // Both write ends are closed by now, so an empty pipe would return 0 here instead of blocking.
    EXPECT_EQ(::read(fds[0], &c, 1), 1);
    EXPECT_EQ(c, '\n');
    ::close(fds[0]);
    EXPECT_TRUE(installed);
    EXPECT_TRUE(hookSet);
}

namespace
{
// Every field of a report that the stack-trace provider is handed, as one comparable text.
std::vector<std::string> g_SeenEntries;

// Records what it is handed and changes nothing, so the console shows the file and line exactly as
// the report passed them.
void EntryRecordingProvider(const char* message, std::string&, std::string&, int32_t errorNumber,
                            std::string& file, int32_t* line, uint32_t mode, int32_t instanceID)
{
    g_SeenEntries.push_back(Format("message '%s' error %d file '%s' line %d mode 0x%x instance %d", message,
                                   errorNumber, file.c_str(), *line, mode, instanceID));
}

// The entry one report hands on and the console text it writes.
std::string EntryAndConsole(void (*report)())
{
    // Drops the entries of the previous report, so the returned text describes this one alone.
    g_SeenEntries.clear();
    StdoutCapture capture;
    report();
    const std::string console = capture.Finish();
    std::string seen;
    for (const std::string& entry : g_SeenEntries)
        seen += entry + "\n";
    return seen + console;
}
} // namespace

TEST_F(LoggingTest, ShortFormsWriteTheSameEntryAsTheFullForm)
{
    // With a provider under "ScriptOnly" every report reaches it and prints its file and line.
    SetStackTraceLogTypeForAll(kStackTraceLogScriptOnly);
    // Must be set together with the policy above: under "None" or "Full" the provider would not be
    // asked and no entries would be recorded.
    SetStackTraceProvider(&EntryRecordingProvider);
    GetGlobalCallbacks().logMessage.Register(&RecordingCallback);

    struct Case
    {
        const char* form;
        void (*shortForm)();
        void (*fullForm)();
    };
    // Each pair spells out what a short form fills in: error number 0, an empty file, instance 0
    // and a last argument of 0. The cast on the null text selects the const char* overload.
    const Case cases[] = {
        {"text, line, mode", [] { ReportLogEntry("plain text", 12, kLogModeError); },
         [] { ReportLogEntry("plain text", 0, "", 12, kLogModeError, 0, 0); }},
        {"text, line, mode, instance", [] { ReportLogEntry("with object", 13, kLogModeWarning, 77); },
         [] { ReportLogEntry("with object", 0, "", 13, kLogModeWarning, 77, 0); }},
        {"null text", [] { ReportLogEntry(static_cast<const char*>(nullptr), 1, kLogModeError); },
         [] { ReportLogEntry(nullptr, 0, "", 1, kLogModeError, 0, 0); }},
        {"string, line, mode", [] { ReportLogEntry(Format("formatted %d", 3), 0, kLogModeLog); },
         [] { ReportLogEntry("formatted 3", 0, "", 0, kLogModeLog, 0, 0); }},
        {"string, line, mode, instance",
         [] { ReportLogEntry(std::string("from a string"), 14, kLogModeFatalError, -5); },
         [] { ReportLogEntry("from a string", 0, "", 14, 0x11, -5, 0); }},
        {"text, file, line, mode", [] { ReportLogEntry("with a file", "Engine.cpp", 15, kLogModeAssert); },
         [] { ReportLogEntry("with a file", 0, "Engine.cpp", 15, kLogModeAssert, 0, 0); }},
        {"string, file, line, mode, instance",
         [] { ReportLogEntry(std::string("string and file"), "Other.cpp", 16, 0x8011, 8); },
         [] {
             // One side uses the number and the other the named constant, so this pair also pins
             // the constant to 0x8011, as 0x11 does for kLogModeFatalError above.
             ReportLogEntry("string and file", 0, "Other.cpp", 16, kLogModeFatalErrorDontExtractStacktrace, 8,
                            0);
         }},
    };
    for (const Case& c : cases)
    {
        g_Received.clear();
        const std::string shortResult = EntryAndConsole(c.shortForm);
        const std::string fullResult = EntryAndConsole(c.fullForm);
        EXPECT_EQ(shortResult, fullResult) << c.form;
        // Equal results could both be wrong in the same way. The capital "Line: " occurs only in
        // the long console form, so finding it proves that one was printed.
        EXPECT_NE(shortResult.find("Line: "), std::string::npos) << c.form;
        // One entry from each form. The checks below index both, so a different count has to stop
        // the test here.
        ASSERT_EQ(g_Received.size(), 2u) << c.form;
        EXPECT_EQ(g_Received[0].message, g_Received[1].message) << c.form;
        EXPECT_EQ(g_Received[0].type, g_Received[1].type) << c.form;
    }
}

TEST_F(LoggingTest, MacrosReportTheLineTheyStandOn)
{
    SetStackTraceLogTypeForAll(kStackTraceLogScriptOnly);
    SetStackTraceProvider(&EntryRecordingProvider);
    g_SeenEntries.clear();
    StdoutCapture capture;
    // Has to stay directly above the macro, because the expected number is the line after this
    // one.
    const int32_t line = __LINE__ + 1;
    TORVO_WARNING_OBJ(std::string("from the macro"), 9);
    // The line number is never negative, so the condition is false and the assertion reports.
    TORVO_ASSERT_MSG(line < 0, "asserted");
    // Has to stay directly below the assertion, for the same reason.
    const int32_t assertLine = __LINE__ - 1;
    // The captured text is discarded; capturing only keeps the two reports off the console while
    // the provider records them.
    capture.Finish();
    ASSERT_EQ(g_SeenEntries.size(), 2u);
    EXPECT_EQ(g_SeenEntries[0],
              Format("message 'from the macro' error 0 file '' line %d mode 0x200 instance 9", line));
    EXPECT_EQ(g_SeenEntries[1],
              Format("message 'asserted' error 0 file '' line %d mode 0x2 instance 0", assertLine));
}
