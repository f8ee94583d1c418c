// Objects and pointers, identifiers, templates and exceptions.
#include "Vortel/modules/lang/Exception.h"
#include "Vortel/modules/lang/Format.h"
#include "Vortel/modules/lang/Functor.h"
#include "Vortel/modules/lang/Identifier.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/lang/Object.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{

struct Tracked : lang::Object
{
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

struct Derived : Tracked
{
    using Tracked::Tracked;
};

} // namespace

TEST(Object, CountBlockIsMadeOnFirstReferenceAndLastReleaseDeletes)
{
    int deaths = 0;
    auto* object = new Tracked(&deaths);
    EXPECT_FALSE(object->hasCountBlock());
    {
        lang::Ptr<Tracked> p(object);
        EXPECT_TRUE(object->hasCountBlock());
        EXPECT_EQ(object->getStrongCount(), 1u);
        lang::Ptr<Tracked> copy = p;
        lang::Ptr<lang::Object> base = copy;
        EXPECT_EQ(object->getStrongCount(), 3u);
        lang::Ptr<Tracked> moved = std::move(copy);
        EXPECT_FALSE(copy);
        EXPECT_EQ(object->getStrongCount(), 3u);
        base.reset();
        EXPECT_EQ(object->getStrongCount(), 2u);
    }
    EXPECT_EQ(deaths, 1);

    // A stack object never referenced through a Ptr has no block and is simply destroyed.
    {
        Tracked onStack(&deaths);
        EXPECT_FALSE(onStack.hasCountBlock());
    }
    EXPECT_EQ(deaths, 2);
}

TEST(Object, CopyOfAnObjectDoesNotShareCounts)
{
    int deaths = 0;
    lang::Ptr<Tracked> a(new Tracked(&deaths));
    Tracked copy(*a);
    EXPECT_FALSE(copy.hasCountBlock());
    EXPECT_EQ(a->getStrongCount(), 1u);
}

TEST(Object, ConcurrentFirstReferencesInstallOneBlock)
{
    for (int round = 0; round < 20; ++round)
    {
        int deaths = 0;
        auto* object = new Derived(&deaths);
        std::atomic<bool> go{false};
        std::vector<lang::Ptr<Tracked>> held(4);
        std::vector<std::thread> threads;
        for (int i = 0; i < 4; ++i)
            threads.emplace_back(
                [&, i]
                {
                    while (!go.load())
                        std::this_thread::yield();
                    held[i] = object;
                });
        go = true;
        for (auto& t : threads)
            t.join();
        EXPECT_EQ(object->getStrongCount(), 4u);
        held.clear();
        EXPECT_EQ(deaths, 1);
    }
}

TEST(Identifier, InterningAndLookup)
{
    const lang::Identifier empty("");
    EXPECT_EQ(empty.getHandle(), 0u);
    EXPECT_STREQ(empty.getText(), "<na>");
    EXPECT_STREQ(lang::Identifier().getText(), "<na>");
    EXPECT_STREQ(lang::Identifier::textOf(0), "<na>");

    const lang::Identifier a("BaseTests.alpha");
    const lang::Identifier again(std::string("BaseTests.alpha"));
    const lang::Identifier b("BaseTests.beta");
    EXPECT_NE(a.getHandle(), 0u);
    EXPECT_EQ(a, again);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a.getText(), "BaseTests.alpha");
    EXPECT_STREQ(lang::Identifier::textOf(b.getHandle()), "BaseTests.beta");
    EXPECT_STREQ(lang::Identifier::fromHandle(a.getHandle()).getText(), "BaseTests.alpha");
    EXPECT_STREQ(lang::Identifier::textOf(lang::Identifier::usedSlots()), "<identifier handle out of range>");
    EXPECT_STREQ(lang::Identifier::textOf(0xFFFFFFFFu), "<identifier handle out of range>");
}

TEST(Identifier, MurmurHashKnownValues)
{
    // Published test values of the 32-bit variant.
    EXPECT_EQ(lang::murmurHash3("", 0, 0), 0u);
    EXPECT_EQ(lang::murmurHash3("", 0, 1), 0x514E28B7u);
    EXPECT_EQ(lang::murmurHash3("\xff\xff\xff\xff", 4, 0), 0x76293B50u);
    EXPECT_EQ(lang::murmurHash3("!Ce\x87", 4, 0), 0xF55B516Bu);
    EXPECT_EQ(lang::murmurHash3("Hello, world!", 13, 1234), 0xFAF6CDB3u);
}

namespace
{

struct StderrListener : lang::log::Listener
{
    void onRecord(const lang::log::Record& r) override
    {
        std::fprintf(stderr, "[%s] (%s): %s\n", lang::log::levelName(r.level), r.tag.c_str(),
                     r.message.c_str());
    }
};

// Fills the table in a fresh process; every slot up to the last is usable, the next name stops the
// process with an error line instead of writing past the table.
void fillIdentifierTable()
{
    StderrListener listener;
    lang::log::addListener(&listener);
    const uint32_t start = lang::Identifier::usedSlots();
    for (uint32_t i = start; i < lang::Identifier::kTableSize; ++i)
    {
        const lang::Identifier id("fill." + std::to_string(i));
        if (id.getHandle() != i)
            std::exit(3);
    }
    if (std::string(lang::Identifier::textOf(lang::Identifier::kTableSize - 1)) !=
        "fill." + std::to_string(lang::Identifier::kTableSize - 1))
        std::exit(4);
    // Names already present still resolve.
    if (lang::Identifier("fill.100").getHandle() != 100 && start <= 100)
        std::exit(5);
    const lang::Identifier overflow("one.too.many");
    std::exit(0);
}

} // namespace

TEST(IdentifierDeathTest, FullTableStopsWithErrorLog)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(fillIdentifierTable(),
                 "\\[ERROR\\] \\(lang::Identifier\\): Identifier table full \\(32768 slots\\), "
                 "cannot intern 'one.too.many'");
}

struct FormatCase
{
    const char* text;
    std::vector<lang::Format::Argument> args;
    const char* expected;
};

TEST(Format, RendersPlaceholdersAndSpecs)
{
    const std::vector<FormatCase> cases = {
        {"plain", {}, "plain"},
        {"a\\{0}", {}, "a{0}"},
        {"a\\\\b", {}, "a\\b"},
        {"end\\", {}, "end"},
        {"abc{", {}, "abc{"},
        {"a}b", {}, "a}b"},
        {"{0}", {"x"}, "x"},
        {"{0,000}", {"text"}, "text"},
        {"{1}-{0}", {"a", "b"}, "b-a"},
        {"{0}{0}", {7}, "77"},
        {"{0}", {3.14159}, "3.14159"},
        {"{0,0.00}", {3.14159}, "3.14"},
        {"{0,#}", {3.14159}, "3"},
        {"{0,000}", {3.14159}, "003"},
        {"{0,#.##}", {2.5}, "2.50"},
        {"{0,.}", {2.5}, "2.5"},
        {"{0,00.0}", {-1.25}, "-1.2"},
        {"{0,x}", {255}, "ff"},
        {"{0,X}", {255}, "FF"},
        {"{0,d}", {255}, "255"},
        {"{0,i}", {255.9}, "255"},
        {"{0,d}", {-1.5}, "-1"},
        {"{0,0x}", {255}, "ff"},
        {"{0x}", {255}, "ff"},
        {"{0,x}", {-1}, "0"},
        {"{0,d}", {1e20}, "2147483647"},
        {"{0,X}", {1e20}, "FFFFFFFF"},
        {"{0}", {1e20}, "1e+20"},
        {"{0}", {true}, "1"},
        {"n={0} t={1}", {42, std::string("s")}, "n=42 t=s"},
        {"{9}", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, "9"},
    };
    for (const FormatCase& c : cases)
    {
        lang::Format f(c.text);
        for (const auto& a : c.args)
            f.add(a);
        EXPECT_EQ(lang::format(f), c.expected) << c.text;
    }
}

TEST(Format, ErrorsCarryTemplateAndPosition)
{
    struct ErrorCase
    {
        const char* text;
        int args;
        const char* message;
    };
    const ErrorCase cases[] = {
        {"{0", 1, "Failed to format \"{0\", '}' not found after 1"},
        {"ab{0", 1, "Failed to format \"ab{0\", '}' not found after 3"},
        {"{}", 1, "Failed to format \"{}\", argument index not found at 1"},
        {"{a}", 1, "Failed to format \"{a}\", digit expected at 1"},
        {"{1}", 1, "Failed to format \"{1}\", invalid argument index at 1"},
        {"x {0} {0", 1, "Failed to format \"x {0} {0\", '}' not found after 7"},
        {"{0}", 0, "Failed to format \"{0}\", invalid argument index at 1"},
    };
    for (const ErrorCase& c : cases)
    {
        lang::Format f(c.text);
        for (int i = 0; i < c.args; ++i)
            f.add(i);
        try
        {
            lang::format(f);
            ADD_FAILURE() << "no error for " << c.text;
        }
        catch (const lang::FormatException& e)
        {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Format, LongRenderingsComeOutWhole)
{
    const std::string big(5000, 'q');
    EXPECT_EQ(lang::format(lang::Format("<{0}>", big)), "<" + big + ">");
    // Numbers with very long fixed renderings are written whole as well.
    const std::string huge = lang::format(lang::Format(std::string(600, 'a') + "{0,0.0000000000}", 1e300));
    EXPECT_EQ(huge.size(), 600u + 301u + 11u);
    EXPECT_EQ(huge.substr(600, 2), "10");
}

TEST(Format, ArgumentsFromTextRangesAndNumbers)
{
    const char range[] = "abcdef";
    lang::Format f("{0}|{1}|{2}", lang::Format::Argument(range + 1, range + 3), 2u, 'A');
    EXPECT_EQ(f.getArgumentCount(), 3u);
    EXPECT_EQ(lang::format(f), "bc|2|65");
    // Arguments beyond ten are ignored.
    lang::Format many("{9}");
    for (int i = 0; i < 12; ++i)
        many.add(i);
    EXPECT_EQ(many.getArgumentCount(), 10u);
}

TEST(Exception, MessageIsRenderedOnceAndCopiedAsIs)
{
    try
    {
        throw lang::Exception(lang::Format("bad value {0} in {1}", 3, "file"));
    }
    catch (const lang::Throwable& e)
    {
        EXPECT_STREQ(e.what(), "bad value 3 in file");
        EXPECT_EQ(e.getFormat().getTemplate(), "bad value {0} in {1}");
        EXPECT_EQ(e.getFormat().getArgumentCount(), 2u);
        const lang::Throwable copy(e);
        EXPECT_STREQ(copy.what(), "bad value 3 in file");
    }
    // A malformed template raises the format error from the constructor.
    EXPECT_THROW(lang::Exception(lang::Format("broken {x}", 1)), lang::FormatException);
    try
    {
        throw lang::Exception(lang::Format("broken {"));
    }
    catch (const lang::Exception& e)
    {
        EXPECT_STREQ(e.what(), "broken {");
    }
    static_assert(std::is_base_of_v<std::exception, lang::Throwable>);
    static_assert(std::is_base_of_v<lang::Exception, lang::FormatException>);
    static_assert(std::is_base_of_v<lang::Exception, lang::ThreadInterruptedException>);
}

TEST(Functor, CallsItsFunction)
{
    int calls = 0;
    lang::Functor f([&] { ++calls; });
    f();
    f();
    EXPECT_EQ(calls, 2);
    EXPECT_THROW(lang::Functor()(), std::bad_function_call);
}
