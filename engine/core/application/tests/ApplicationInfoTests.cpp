/*
 * Tests the advertising requests and the bundle string cache against a fake scripting side and a
 * replaceable platform framework. The fixture installs fake hooks that record handles, releases
 * and calls in one FakeScripting reached through a global, because the hooks are plain function
 * pointers without a context argument. It also captures console output, so the tests can check
 * logged errors. Bundle tests steer the platform through environment variables that are restored
 * when each scope ends.
 */
#include "engine/core/application/ApplicationInfo.h"
#include "engine/core/application/PlatformApplicationInfo.h"
#include "engine/core/utilities/Logging.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// A stand-in scripting side: delegates are plain records, handles index a table of them.
struct FakeDelegate
{
    // Being the only member without a default, the name is what the tests give in braces; the
    // other switches are set only where a test needs them.
    std::string name;
    bool collected = false;                                // the handle's target reads as null
    bool throws = false;                                   // the callback raises
    AdvertisingIdentifierRequests* requestAgain = nullptr; // the callback requests once more
    FakeDelegate* againWith = nullptr;
};

// The texts are stored as copies, because the pointers passed to the callback refer to strings
// local to Request.
struct Invocation
{
    std::string name;
    std::string identifier;
    bool trackingEnabled;
    std::string errorMessage;
};

struct FakeScripting
{
    // Entries are never removed, so a handle number is not reused within a test and the freed list
    // identifies each release unambiguously.
    std::vector<FakeDelegate*> handles; // handle h refers to handles[h - 1]
    std::vector<AdvertisingScriptHandle> freed;
    std::vector<Invocation> invocations;
};
FakeScripting* g_Fake = nullptr;

AdvertisingScriptHandle FakeHandleNew(void* object)
{
    g_Fake->handles.push_back(static_cast<FakeDelegate*>(object));
    // The size after the push gives 1 for the first delegate, so 0 is never handed out.
    return g_Fake->handles.size();
}
void FakeHandleFree(AdvertisingScriptHandle handle)
{
    g_Fake->freed.push_back(handle);
}
void* FakeHandleGetTarget(AdvertisingScriptHandle handle)
{
    // The checked access throws for a handle that was never issued, including 0, whose subtraction
    // wraps to a huge index.
    FakeDelegate* d = g_Fake->handles.at(handle - 1);
    return d->collected ? nullptr : d;
}
void FakeInvoke(void* target, const char* identifier, bool trackingEnabled, const char* errorMessage)
{
    FakeDelegate* d = static_cast<FakeDelegate*>(target);
    g_Fake->invocations.push_back({d->name, identifier, trackingEnabled, errorMessage});
    if (d->requestAgain != nullptr)
    {
        AdvertisingIdentifierRequests* requests = d->requestAgain;
        // Cleared before the nested request, so a delegate that requests again with itself does so
        // once instead of recursing without end.
        d->requestAgain = nullptr;
        requests->Request(d->againWith);
    }
    // Thrown after the call was recorded, so a raising callback still counts as an invocation.
    if (d->throws)
        throw std::runtime_error("script exception");
}

std::vector<std::string>* g_ConsoleLines = nullptr;
bool CaptureConsole(LogType, const char* format, va_list args)
{
    char buffer[2048];
    va_list copy;
    // Formatting uses up a va_list, so it works on a copy and leaves the caller's args usable.
    // Text beyond 2047 characters is cut off.
    va_copy(copy, args);
    std::vsnprintf(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    g_ConsoleLines->push_back(buffer);
    return false;
}

// Each test gets its own request list, fake and captured lines, so neither handle numbers nor
// pending entries carry over from one test to the next.
class AdvertisingRequestsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_Fake = &m_Fake;
        g_ConsoleLines = &m_Lines;
        // The hook in place beforehand is remembered so that TearDown can put it back.
        m_PreviousHook = GetConsoleHook();
        SetConsoleHook(&CaptureConsole);
        const AdvertisingIdentifierScriptingHooks hooks = {&FakeHandleNew, &FakeHandleFree,
                                                           &FakeHandleGetTarget, &FakeInvoke};
        SetAdvertisingIdentifierScriptingHooks(&hooks);
    }
    void TearDown() override
    {
        // The hooks go first because they dereference g_Fake, which is cleared below. The request
        // list is destroyed after this, and its destructor calls no hook.
        SetAdvertisingIdentifierScriptingHooks(nullptr);
        SetAdvertisingSupportForTesting(false, nullptr, false);
        SetConsoleHook(m_PreviousHook);
        g_Fake = nullptr;
        g_ConsoleLines = nullptr;
    }

    // Matches a part of a line, so the tests need not know what else the message contains.
    bool Logged(const char* text) const
    {
        for (const std::string& line : m_Lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    FakeScripting m_Fake;
    std::vector<std::string> m_Lines;
    ConsoleHook m_PreviousHook = nullptr;
    AdvertisingIdentifierRequests m_Requests;
};

// Sets a variable, or unsets it for a null value, and restores the former state at the end of the
// scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* old = std::getenv(name);
        m_HadValue = old != nullptr;
        // Copied at once, because the text returned by getenv may change or vanish when the
        // variable is set below.
        if (m_HadValue)
            m_Old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        // The flag tells a variable that was set to an empty text from one that was not set at
        // all; m_Old is empty in both cases.
        if (m_HadValue)
            setenv(m_Name, m_Old.c_str(), 1);
        else
            unsetenv(m_Name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass literals.
    const char* m_Name;
    bool m_HadValue;
    std::string m_Old;
};
} // namespace

// Needs a platform without an installed framework, so tests that install one have to remove it
// before they end.
TEST(PlatformAdvertising, NoAdvertisingSupportOnLinux)
{
    EXPECT_EQ(nullptr, GetAdvertisingIdentifier());
    EXPECT_FALSE(IsAdvertisingTrackingEnabled());

    AdvertisingIdentifierRequests requests;
    // Stale values show that a fetch without a framework resets both fields instead of leaving
    // them alone.
    requests.m_AdvertisingIdentifier = "stale";
    requests.m_TrackingEnabled = true;
    EXPECT_TRUE(FetchAdvertisingIdentifier(requests));
    EXPECT_TRUE(requests.m_AdvertisingIdentifier.empty());
    EXPECT_FALSE(requests.m_TrackingEnabled);
}

TEST(PlatformAdvertising, IdentifierIsCachedAndRefreshedWhenThePlatformChangesIt)
{
    SetAdvertisingSupportForTesting(true, "ID-ONE", true);
    const char* first = GetAdvertisingIdentifier();
    ASSERT_NE(nullptr, first);
    EXPECT_STREQ("ID-ONE", first);
    // Compares addresses, not texts: an unchanged identifier must not be assigned again.
    EXPECT_EQ(first, GetAdvertisingIdentifier()); // the same cached text
    EXPECT_TRUE(IsAdvertisingTrackingEnabled());

    SetAdvertisingSupportForTesting(true, "ID-TWO", false);
    EXPECT_STREQ("ID-TWO", GetAdvertisingIdentifier());
    EXPECT_FALSE(IsAdvertisingTrackingEnabled());

    // An empty identifier stands for none.
    SetAdvertisingSupportForTesting(true, "", true);
    EXPECT_EQ(nullptr, GetAdvertisingIdentifier());

    SetAdvertisingSupportForTesting(false, nullptr, false);
    EXPECT_EQ(nullptr, GetAdvertisingIdentifier());
}

// The fixture installs no framework by default, so the delegate receives an empty identifier and
// false.
TEST_F(AdvertisingRequestsTest, CallsTheQueuedDelegateOnceAndFreesItsHandle)
{
    FakeDelegate d{"first"};
    EXPECT_TRUE(m_Requests.Request(&d));
    ASSERT_EQ(1u, m_Fake.invocations.size());
    EXPECT_EQ("first", m_Fake.invocations[0].name);
    EXPECT_EQ("", m_Fake.invocations[0].identifier);
    EXPECT_FALSE(m_Fake.invocations[0].trackingEnabled);
    EXPECT_EQ("", m_Fake.invocations[0].errorMessage);
    // The first delegate queued in a fresh fake gets handle 1.
    EXPECT_EQ(std::vector<AdvertisingScriptHandle>{1}, m_Fake.freed);
    EXPECT_EQ(0, m_Requests.GetPendingCount());

    // A second request calls only the new delegate.
    FakeDelegate e{"second"};
    EXPECT_TRUE(m_Requests.Request(&e));
    ASSERT_EQ(2u, m_Fake.invocations.size());
    EXPECT_EQ("second", m_Fake.invocations[1].name);
}

TEST_F(AdvertisingRequestsTest, PassesThePlatformValuesAndTheErrorMessage)
{
    SetAdvertisingSupportForTesting(true, "6D92078A-8246-4BA4-AE5B-76104861E7DC", true);
    // A fetch does not write the error message, so the text set here reaches the callback
    // unchanged.
    m_Requests.m_ErrorMessage = "not yet";
    FakeDelegate d{"d"};
    EXPECT_TRUE(m_Requests.Request(&d));
    ASSERT_EQ(1u, m_Fake.invocations.size());
    EXPECT_EQ("6D92078A-8246-4BA4-AE5B-76104861E7DC", m_Fake.invocations[0].identifier);
    EXPECT_TRUE(m_Fake.invocations[0].trackingEnabled);
    EXPECT_EQ("not yet", m_Fake.invocations[0].errorMessage);
    EXPECT_EQ(m_Requests.m_AdvertisingIdentifier, "6D92078A-8246-4BA4-AE5B-76104861E7DC");
}

// The state affects only the return value: 1 answers false, while 0 and 2 answer true.
TEST_F(AdvertisingRequestsTest, StateOneAnswersFalse)
{
    EXPECT_EQ(0, m_Requests.m_State);
    m_Requests.m_State = 1;
    FakeDelegate d{"d"};
    EXPECT_FALSE(m_Requests.Request(&d));
    // The delegate is still called and released.
    EXPECT_EQ(1u, m_Fake.invocations.size());
    EXPECT_EQ(1u, m_Fake.freed.size());
    m_Requests.m_State = 2;
    EXPECT_TRUE(m_Requests.Request(&d));
}

TEST_F(AdvertisingRequestsTest, CollectedTargetIsNotCalledButItsHandleIsFreed)
{
    FakeDelegate d{"gone"};
    d.collected = true;
    EXPECT_TRUE(m_Requests.Request(&d));
    EXPECT_TRUE(m_Fake.invocations.empty());
    EXPECT_EQ(std::vector<AdvertisingScriptHandle>{1}, m_Fake.freed);
}

// The outer delegate holds handle 1 and is already detached when it queues the inner one as handle
// 2. The nested request calls and frees 2 before the outer call returns, and 1 is freed after
// that.
TEST_F(AdvertisingRequestsTest, CallbackThatRequestsAgainIsServedWithoutCorruptingTheList)
{
    FakeDelegate inner{"inner"};
    FakeDelegate outer{"outer"};
    outer.requestAgain = &m_Requests;
    outer.againWith = &inner;
    EXPECT_TRUE(m_Requests.Request(&outer));
    ASSERT_EQ(2u, m_Fake.invocations.size());
    EXPECT_EQ("outer", m_Fake.invocations[0].name);
    EXPECT_EQ("inner", m_Fake.invocations[1].name);
    // Each handle freed exactly once.
    EXPECT_EQ((std::vector<AdvertisingScriptHandle>{2, 1}), m_Fake.freed);
    EXPECT_EQ(0, m_Requests.GetPendingCount());
}

// Request must return normally here: the exception ends inside it and shows only as a logged line.
TEST_F(AdvertisingRequestsTest, RaisingCallbackIsLoggedAndStillReleased)
{
    FakeDelegate d{"raises"};
    d.throws = true;
    EXPECT_TRUE(m_Requests.Request(&d));
    EXPECT_EQ(1u, m_Fake.invocations.size());
    EXPECT_EQ(std::vector<AdvertisingScriptHandle>{1}, m_Fake.freed);
    EXPECT_TRUE(Logged("Advertising identifier callback raised an exception"));
}

TEST_F(AdvertisingRequestsTest, WithoutScriptingHooksTheDelegateIsDroppedWithAnError)
{
    // Removes the hooks that SetUp installed; the second removal in TearDown changes nothing.
    SetAdvertisingIdentifierScriptingHooks(nullptr);
    FakeDelegate d{"d"};
    EXPECT_TRUE(m_Requests.Request(&d));
    EXPECT_TRUE(m_Fake.invocations.empty());
    // No handle was created, so there is nothing to release for the dropped delegate.
    EXPECT_TRUE(m_Fake.handles.empty());
    EXPECT_TRUE(Logged("Advertising identifier callback dropped"));
    EXPECT_EQ(0, m_Requests.GetPendingCount());
}

// Uses the shared objects instead of local ones, and checks by address that repeated calls answer
// the same instance.
TEST(AdvertisingRequests, ProcessWideObjectIsStable)
{
    AdvertisingIdentifierRequests& a = GetAdvertisingIdentifierRequests();
    EXPECT_EQ(&a, &GetAdvertisingIdentifierRequests());
    EXPECT_EQ(0, a.m_State);
    EXPECT_EQ(&GetApplicationInfoCache(), &GetApplicationInfoCache());
}

// Every block uses a local cache, so the process-wide one is not filled with test values.
TEST(ApplicationInfo, BundleStringsComeFromTheEnvironmentOrDefaults)
{
    {
        ScopedEnvironment identifier("TORVO_BUNDLE_IDENTIFIER", nullptr);
        ScopedEnvironment version("TORVO_BUNDLE_VERSION", "");
        ScopedEnvironment name("TORVO_BUNDLE_NAME", nullptr);
        ApplicationInfoCache cache;
        EXPECT_EQ(GetBundleIdentifier(cache), "com.torvo.player");
        EXPECT_EQ(GetBundleVersion(cache), "1.0"); // empty counts as not set
        EXPECT_EQ(GetBundleName(cache), "Torvo");
    }
    {
        ScopedEnvironment identifier("TORVO_BUNDLE_IDENTIFIER", "org.example.game");
        ScopedEnvironment version("TORVO_BUNDLE_VERSION", "2.7.1");
        ApplicationInfoCache cache;
        EXPECT_EQ(GetBundleIdentifier(cache), "org.example.game");
        EXPECT_EQ(GetBundleVersion(cache), "2.7.1");
        EXPECT_EQ(cache.m_BundleIdentifier, "org.example.game");

        // Filled once: later changes of the bundle do not reach a filled cache.
        setenv("TORVO_BUNDLE_VERSION", "3.0", 1);
        // The cached text is not empty, so the platform is not asked and the new value 3.0 stays
        // unseen.
        EXPECT_EQ(GetBundleVersion(cache), "2.7.1");
        // An emptied cache string is filled again.
        cache.m_BundleVersion.clear();
        // The version variable still holds 3.0 from the setenv above; the scope object restores
        // its former state at the end of the block.
        EXPECT_EQ(GetBundleVersion(cache), "3.0");

        // The answer is a copy.
        EngineString copy = GetBundleIdentifier(cache);
        copy = "changed";
        EXPECT_EQ(GetBundleIdentifier(cache), "org.example.game");
    }
}
