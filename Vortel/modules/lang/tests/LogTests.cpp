// Log and analytics fan-out and the console logger.
#include "Vortel/modules/lang/Analytics.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/StdoutLogger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <string>
#include <vector>

namespace
{

// Checks the process-wide log and analytics fan-out by registering listeners that keep copies of
// what they receive, logging, and reading the copies back. The listener set and the log's format
// buffer are shared by the whole process, so a test that adds listeners removes them before it
// ends; one left behind would point at a dead stack object and upset later checks for an empty
// set. Collector does not register itself, which lets a test choose the order of registration,
// whereas the console logger registers for its own lifetime.
struct Collector : lang::log::Listener
{
    explicit Collector(std::vector<std::pair<const Collector*, lang::log::Record>>* sink = nullptr)
        : sink(sink)
    {
    }
    void onRecord(const lang::log::Record& r) override
    {
        records.push_back(r);
        if (sink)
            sink->push_back({this, r});
    }
    std::vector<lang::log::Record> records;
    // Not owned, may be null. Several collectors can share one sink, which then shows the order of
    // delivery across listeners; the separate records vectors cannot show that.
    std::vector<std::pair<const Collector*, lang::log::Record>>* sink;
};

// Fills only the fields that the line format depends on; function, line and time are left as
// Record sets them. A null file is a meaningful input here, since it selects the bare form of the
// line.
lang::log::Record makeRecord(const char* file, const char* tag, int level, const char* message)
{
    lang::log::Record r;
    r.file = file;
    r.tag = tag;
    r.level = level;
    r.message = message;
    return r;
}

} // namespace

TEST(Log, LevelNames)
{
    // Covers both sides of the valid range 0 to 5: 6, 7 and -1 must give a name too, not read past
    // a table.
    const std::pair<int, const char*> cases[] = {{0, "AUDIT"},   {1, "ERROR"},   {2, "WARNING"},
                                                 {3, "INFO"},    {4, "DEBUG"},   {5, "VERBOSE"},
                                                 {6, "UNKNOWN"}, {7, "UNKNOWN"}, {-1, "UNKNOWN"}};
    for (const auto& c : cases)
        EXPECT_STREQ(lang::log::levelName(c.first), c.second) << c.first;
}

TEST(LogDeathTest, NothingHappensWithoutListenersAndNoOffsetIsComputed)
{
    // The threadsafe style runs the test binary anew for the child. A plain fork would inherit the
    // parent's state, where an earlier test may already have had the epoch offset computed.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A fresh process: logging and analytics without listeners format nothing and leave the epoch
    // offset alone.
    EXPECT_EXIT(
        {
            lang::log::print("T", __FILE__, "f", 1, lang::log::ERROR, "x %s", "y");
            lang::analytics::logEvent("e", {{"k", "v"}});
            std::exit(!lang::log::hasListeners() && lang::log::getBufferSize() == 0 &&
                              !lang::log::isEpochOffsetComputed()
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Log, RecordsCarryCallSiteAndFormattedMessage)
{
    Collector c;
    lang::log::addListener(&c);
    LANG_LOG("EventProcessor", lang::log::ERROR, "value %d of %s", 42, "x");
    // An empty tag and a null file are both valid; the null must reach the listener unchanged,
    // because the console logger tells bare text by it.
    lang::log::print("", nullptr, "fn", 7, lang::log::INFO, "bare");
    lang::log::removeListener(&c);
    ASSERT_EQ(c.records.size(), 2u);
    const lang::log::Record& r = c.records[0];
    EXPECT_EQ(r.message, "value 42 of x");
    EXPECT_EQ(r.tag, "EventProcessor");
    EXPECT_EQ(r.level, lang::log::ERROR);
    // The macro picks up the enclosing function, and gtest puts the body of a TEST into a method
    // of this name.
    EXPECT_STREQ(r.function, "TestBody");
    EXPECT_NE(std::string(r.file).find("LogTests.cpp"), std::string::npos);
    EXPECT_GT(r.line, 0);
    // Time stamps are milliseconds since the epoch (after 2020-01-01).
    EXPECT_GT(r.time, 1577836800000LL);
    EXPECT_EQ(c.records[1].file, nullptr);
    EXPECT_EQ(c.records[1].line, 7);
    EXPECT_FALSE(lang::log::hasListeners());
}

TEST(Log, AMessageTheFormatterCannotEncodeIsStillDelivered)
{
    // A wide character the C locale cannot write makes the formatter fail: the record still goes out,
    // with a message that says so, and the next record formats as ever.
    Collector c;
    lang::log::addListener(&c);
    lang::log::print("T", "f", "f", 1, lang::log::WARNING, "wide %ls", L"\u0100");
    lang::log::print("T", "f", "f", 2, lang::log::WARNING, "plain %d", 5);
    lang::log::removeListener(&c);
    ASSERT_EQ(c.records.size(), 2u);
    EXPECT_EQ(c.records[0].message, "encoding error");
    // Only the message is replaced; the rest of the record still describes the failing call.
    EXPECT_EQ(c.records[0].line, 1);
    EXPECT_EQ(c.records[1].message, "plain 5");
}

TEST(Log, LongMessagesGrowTheBufferWhichStartsOverAfterTheLastListener)
{
    Collector c;
    lang::log::addListener(&c);
    EXPECT_EQ(lang::log::getBufferSize(), 512u);
    // The longest message that fits: 511 characters and the terminating null fill the 512 bytes
    // exactly.
    const std::string fits(511, 'a');
    lang::log::print("", "f", "f", 1, 3, "%s", fits.c_str());
    EXPECT_EQ(lang::log::getBufferSize(), 512u);
    const std::string longer(3000, 'b');
    lang::log::print("", "f", "f", 1, 3, "<%s>", longer.c_str());
    // Growth is to the exact need: 3000 characters, two brackets and the terminating null make
    // 3003.
    EXPECT_EQ(lang::log::getBufferSize(), 3003u);
    lang::log::print("", "f", "f", 1, 3, "short");
    EXPECT_EQ(lang::log::getBufferSize(), 3003u);
    ASSERT_EQ(c.records.size(), 3u);
    // Compared only after later messages have reused the buffer, so a record must hold its own
    // text.
    EXPECT_EQ(c.records[0].message, fits);
    EXPECT_EQ(c.records[1].message, "<" + longer + ">");
    EXPECT_EQ(c.records[2].message, "short");
    lang::log::removeListener(&c);
    EXPECT_EQ(lang::log::getBufferSize(), 0u);
    Collector again;
    lang::log::addListener(&again);
    EXPECT_EQ(lang::log::getBufferSize(), 512u);
    lang::log::removeListener(&again);
}

TEST(Log, RegistrationIsIdempotentAndDeliveryFollowsListenerAddress)
{
    std::vector<std::pair<const Collector*, lang::log::Record>> order;
    // Array elements have a known address order. Registering pair[1] first makes delivery by
    // address differ from delivery by registration.
    Collector pair[2] = {Collector(&order), Collector(&order)};
    lang::log::addListener(&pair[1]);
    lang::log::addListener(&pair[0]);
    lang::log::addListener(&pair[1]);
    lang::log::print("t", "f", "f", 1, 3, "m");
    // Two deliveries for three calls of addListener: the repeated pair[1] adds nothing.
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0].first, &pair[0]);
    EXPECT_EQ(order[1].first, &pair[1]);
    lang::log::removeListener(&pair[1]);
    lang::log::print("t", "f", "f", 1, 3, "m2");
    EXPECT_EQ(pair[1].records.size(), 1u);
    EXPECT_EQ(pair[0].records.size(), 2u);
    lang::log::removeListener(&pair[0]);
    // Removing a listener that is no longer registered has no effect.
    lang::log::removeListener(&pair[0]);
    EXPECT_FALSE(lang::log::hasListeners());
}

TEST(StdoutLogger, LineForms)
{
    struct Case
    {
        lang::log::Record record;
        const char* line;
    };
    // With a file, the line is the level, the tag in parentheses unless it is empty, the message
    // and a newline. Without a file, the message stands alone: no level, no tag and no newline,
    // even though the tag is set.
    const Case cases[] = {
        {makeRecord("a.cpp", "EventProcessor", 1, "m"), "[ERROR] (EventProcessor): m\n"},
        {makeRecord("a.cpp", "", 1, "m"), "[ERROR]: m\n"},
        {makeRecord("a.cpp", "lang::Signal", 2, "w"), "[WARNING] (lang::Signal): w\n"},
        {makeRecord("a.cpp", "T", 9, "odd"), "[UNKNOWN] (T): odd\n"},
        {makeRecord(nullptr, "T", 1, "bare text"), "bare text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(loggers::StdoutLogger::formatLine(c.record), c.line);

    testing::internal::CaptureStdout();
    {
        // Registers itself when constructed and leaves the set when destroyed, so the inner scope
        // must end before the last check of this test.
        loggers::StdoutLogger console;
        EXPECT_TRUE(lang::log::hasListeners());
        lang::log::print("EventProcessor", "x.cpp", "f", 1, lang::log::ERROR, "m");
        lang::log::print("", "x.cpp", "f", 1, lang::log::INFO, "n=%d", 5);
        // Bare text brings no newline, so the next line follows it directly in the expected
        // output.
        lang::log::print("Tag", nullptr, "f", 1, lang::log::DEBUG, "raw|");
        lang::log::print("Tag", "x.cpp", "f", 1, lang::log::VERBOSE, "v");
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[ERROR] (EventProcessor): m\n[INFO]: n=5\nraw|[VERBOSE] (Tag): v\n");
    EXPECT_FALSE(lang::log::hasListeners());
}

namespace
{

struct EventCollector : lang::analytics::Listener
{
    void onEvent(const lang::analytics::Record& r) override { records.push_back(r); }
    std::vector<lang::analytics::Record> records;
};

} // namespace

TEST(Analytics, EventsReachEveryListenerWithACopyOfTheParameters)
{
    EventCollector a, b;
    lang::analytics::logEvent("ignored", {});
    lang::analytics::addListener(&a);
    lang::analytics::addListener(&b);
    // A second registration of the same listener must not double its events: a ends with one
    // record, and a single removal is enough.
    lang::analytics::addListener(&a);
    std::map<std::string, std::string> parameters = {{"level", "3"}, {"mode", "race"}};
    lang::analytics::logEvent("level_start", parameters);
    // Changed after the event was logged; the record must still say "3".
    parameters["level"] = "4";
    lang::analytics::removeListener(&a);
    lang::analytics::logEvent("second", {});
    lang::analytics::removeListener(&b);
    EXPECT_FALSE(lang::analytics::hasListeners());
    lang::analytics::logEvent("after", {});
    ASSERT_EQ(a.records.size(), 1u);
    ASSERT_EQ(b.records.size(), 2u);
    EXPECT_EQ(a.records[0].name, "level_start");
    EXPECT_EQ(a.records[0].parameters.at("level"), "3");
    EXPECT_EQ(a.records[0].parameters.size(), 2u);
    EXPECT_GT(a.records[0].time, 1577836800000LL);
    EXPECT_EQ(b.records[1].name, "second");
}

namespace
{

struct CountingLogListener : lang::log::Listener
{
    // Atomic because the main thread reads it while the logging threads add to it.
    std::atomic<int> records{0};
    void onRecord(const lang::log::Record&) override { ++records; }
};

// Listeners come and go while other threads log: a removed listener is never called once removeListener
// has returned, so it may be destroyed at once (ASan reports any late call).
TEST(LogListenerSet, ListenersComeAndGoWhileOtherThreadsLog)
{
    CountingLogListener steady;
    // Stays registered throughout, so removing a passing listener never empties the set while the
    // threads log.
    lang::log::addListener(&steady);
    std::atomic<bool> stop{false};
    std::vector<std::thread> loggers;
    for (int t = 0; t < 3; ++t)
        loggers.emplace_back(
            [&stop]
            {
                while (!stop.load())
                    lang::log::print("T", nullptr, "f", 1, lang::log::INFO, "n %d", 1);
            });
    // Waits for the first record so that the loop below really overlaps with logging. The limit
    // turns a log that delivers nothing into a failed check at the end instead of a hang.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (steady.records.load() == 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    for (int i = 0; i < 300; ++i)
    {
        auto* passing = new CountingLogListener;
        lang::log::addListener(passing);
        std::this_thread::yield();
        lang::log::removeListener(passing);
        delete passing;
    }
    // The threads use stop by reference, so they are joined before it goes out of scope.
    stop = true;
    for (std::thread& t : loggers)
        t.join();
    EXPECT_GT(steady.records.load(), 0);
    lang::log::removeListener(&steady);
    EXPECT_FALSE(lang::log::hasListeners());
    EXPECT_EQ(lang::log::getBufferSize(), 0u);
}

} // namespace

TEST(Log, NarrowedListenersTakeTheirLevelsAndARecordNobodyTakesIsNotFormatted)
{
    struct Narrowed : Collector
    {
        explicit Narrowed(int32_t level) { setAcceptedLevel(level); }
    };
    // A listener takes the levels from 0 up to its accepted one: WARNING is 2 and takes 0, 1 and
    // 2, while -1 lies below every level and takes none.
    Narrowed warnings(lang::log::WARNING), nothing(-1);
    lang::log::addListener(&warnings);
    lang::log::addListener(&nothing);
    for (int level : {lang::log::AUDIT, lang::log::ERROR, lang::log::WARNING, lang::log::INFO, lang::log::DEBUG,
                      lang::log::VERBOSE})
        lang::log::print("t", "f", "f", 1, level, "level %d", level);
    std::vector<std::string> taken;
    for (const auto& r : warnings.records)
        taken.push_back(r.message);
    EXPECT_EQ(taken, (std::vector<std::string>{"level 0", "level 1", "level 2"}));
    EXPECT_TRUE(nothing.records.empty());

    // A message longer than the shared buffer grows it only when some listener takes the record.
    const std::string longText(lang::log::getBufferSize() + 100, 'x');
    const size_t before = lang::log::getBufferSize();
    lang::log::print("t", "f", "f", 1, lang::log::INFO, "%s", longText.c_str());
    // INFO is 3, above what either listener accepts, so the long message is never formatted and
    // the buffer keeps its size.
    EXPECT_EQ(lang::log::getBufferSize(), before);
    lang::log::print("t", "f", "f", 1, lang::log::ERROR, "%s", longText.c_str());
    // Strictly greater, since the terminating null needs a byte beyond the text.
    EXPECT_GT(lang::log::getBufferSize(), longText.size());
    EXPECT_EQ(warnings.records.back().message, longText);
    lang::log::removeListener(&nothing);
    lang::log::removeListener(&warnings);
}
