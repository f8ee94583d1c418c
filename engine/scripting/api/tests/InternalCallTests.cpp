// The shared list of internal calls and the script-side slots.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <string_view>
#include <set>
#include <string>
#include <thread>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"

namespace
{
using namespace TorvoEngine;
using icall::Id;

// Parses the text of each listed internal call and compares its parameter count with the arity of
// the C++ signature, then exercises the slots that bind a name to a body. The slot tests cover a
// call that never resolves, one that resolves after a late registration, and one resolved by
// several threads at once. Registrations and static counters outlive a single test, so counts are
// taken relative to a starting value and one name must stay unregistered throughout the program.
int NameParameterCount(const std::string& name)
{
    const size_t open = name.find('(');
    if (name[open + 1] == ')')
        return 0;
    // Commas only separate parameters, so "F(A,B,C)" has two commas and yields 3; the empty list
    // has already returned 0.
    int commas = 0;
    for (size_t i = open; i < name.size(); ++i)
        commas += name[i] == ',';
    return commas + 1;
}

// "TorvoEngine.<Class>::<Method>(<Type>[[]][&],...)": class and type names of letters, digits, '_', '.'
// and '/', the method of letters, digits and '_' (or ".ctor"), each parameter an array ("[]") or by address
// ("&") or both.
bool IsWellFormedCallName(std::string_view name)
{
    // The cast matters because isalnum is undefined for a negative char value.
    auto isTypeChar = [](char c) { return std::isalnum((unsigned char)c) || c == '_' || c == '.' || c == '/'; };
    auto isMethodChar = [](char c) { return std::isalnum((unsigned char)c) || c == '_'; };
    size_t at = 0;
    // Consumes as many accepted characters as possible and fails on an empty run, which is what
    // rejects an empty class or parameter name.
    auto run = [&](auto accepts)
    {
        const size_t start = at;
        while (at < name.size() && accepts(name[at]))
            ++at;
        return at > start;
    };
    // Moves forward only on a match, so a failed attempt leaves the position unchanged for the
    // next alternative.
    auto literal = [&](std::string_view text)
    {
        if (name.substr(at, text.size()) != text)
            return false;
        at += text.size();
        return true;
    };
    if (!literal("TorvoEngine.") || !run(isTypeChar))
        return false;
    // The class name ran up to "::" (':' is not a type character); a constructor's method name is ".ctor".
    if (!literal("::") || !(literal(".ctor") || run(isMethodChar)) || !literal("("))
        return false;
    // The position must also be at the end of the name, so "ToString() " with a trailing space is
    // refused.
    if (literal(")"))
        return at == name.size();
    // Each round reads one type, its optional suffixes and then ")" or ",". A comma leads back to
    // a required type, so both "(,System.Int32)" and "(System.Int32,)" fail.
    for (;;)
    {
        if (!run(isTypeChar))
            return false;
        // Both results are ignored because the suffixes are optional, but their order is fixed:
        // "[]&" passes, while "&[]" stops at the bracket.
        literal("[]");
        literal("&");
        if (literal(")"))
            return at == name.size();
        if (!literal(","))
            return false;
    }
}

TEST(InternalCallList, TheNameGrammarAcceptsAndRefuses)
{
    // The refused names each break one rule. For ".ctorX", the literal ".ctor" matches and the
    // leftover "X" is not "("; for ".cctor", neither the literal nor a method character matches
    // the start.
    const struct
    {
        const char* name;
        bool wellFormed;
    } cases[] = {
        {"TorvoEngine.Object::ToString()", true},
        {"TorvoEngine.Rendering.CommandBuffer::Blit(TorvoEngine.Texture,System.Int32[]&)", true},
        {"TorvoEngine.Transform::INTERNAL_get_position(TorvoEngine.Vector3&)", true},
        {"TorvoEngine.Object::ToString", false},
        {"TorvoEngine.Object::ToString() ", false},
        {"Engine.Object::ToString()", false},
        {"TorvoEngine.Object::To.String()", false},
        {"TorvoEngine.Object::F(,System.Int32)", false},
        {"TorvoEngine.Object::F(System.Int32,)", false},
        {"TorvoEngine.Object::F(System.Int32 x)", false},
        {"TorvoEngine.::F()", false},
        {"TorvoEngine.Ping::.ctor(System.String)", true},
        {"TorvoEngine.Ping::.cctor()", false},
        {"TorvoEngine.Ping::.ctorX()", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.wellFormed, IsWellFormedCallName(c.name)) << c.name;
}

TEST(InternalCallList, NamesAreWellFormedUniqueAndMatchTheirSignatures)
{
    std::set<std::string> seen;
    // Relies on the ids running without gaps from 0 to kCount - 1.
    for (int i = 0; i < icall::kCount; ++i)
    {
        const std::string name = icall::Name(static_cast<Id>(i));
        SCOPED_TRACE(name);
        EXPECT_TRUE(IsWellFormedCallName(name));
        EXPECT_TRUE(seen.insert(name).second) << "listed twice";
        // The C++ signature has the name's parameters, plus the receiver for instance calls.
        const int listed = NameParameterCount(name);
        // The name does not tell whether a call is static, so both are accepted: two listed
        // parameters allow an arity of 2, or 3 with a receiver.
        const int arity = icall::SignatureArity(static_cast<Id>(i));
        EXPECT_TRUE(arity == listed || arity == listed + 1) << arity << " vs " << listed;
        // A value-type result of a getter comes back through the one address parameter.
        if (name.find("::INTERNAL_get_") != std::string::npos ||
            name.find("::INTERNAL_set_") != std::string::npos)
        {
            // The receiver is absent from the name, so an instance accessor lists 1 although its
            // arity is 2. Setters pass their value through one parameter as well.
            EXPECT_EQ(listed, 1);
        }
    }
}

TEST(InternalCallList, ExactNamesOfTheWatchedCalls)
{
    // Compared as literal text, since a misspelled but well-formed name would pass the grammar
    // check.
    EXPECT_STREQ(icall::Name(Id::Transform_INTERNAL_get_position),
                 "TorvoEngine.Transform::INTERNAL_get_position(TorvoEngine.Vector3&)");
    EXPECT_STREQ(icall::Name(Id::Application_RequestAdvertisingIdentifierAsync),
                 "TorvoEngine.Application::RequestAdvertisingIdentifierAsync(TorvoEngine.Application/"
                 "AdvertisingIdentifierCallback)");
    EXPECT_STREQ(icall::Name(Id::Object_get_name), "TorvoEngine.Object::get_name()");
}

TEST(InternalCallList, ListUnregisteredNamesWhatTheNativeSideLacks)
{
    // The test doubles register a subset; every other listed name is reported, and only those.
    const std::vector<const char*> missing = icall::ListUnregistered();
    // Copied into std::string because a set of char pointers would compare addresses instead of
    // text.
    std::set<std::string> names(missing.begin(), missing.end());
    EXPECT_TRUE(names.count(icall::Name(Id::Object_DoesObjectWithInstanceIDExist)));
    EXPECT_FALSE(names.count(icall::Name(Id::Transform_INTERNAL_get_position)));
    for (const char* name : missing)
        EXPECT_EQ(rt::LookupInternalCall(name), nullptr) << name;
    // At least one name must be registered, so a function that simply returned the whole list
    // would fail.
    EXPECT_LT(missing.size(), static_cast<size_t>(icall::kCount));
}

TEST(InternalCallSlot, UnregisteredCallRaisesOnEveryCall)
{
    // No body is ever registered under this name in the test program.
    const std::string expected =
        std::string("MissingMethodException: ") + icall::Name(Id::Object_DoesObjectWithInstanceIDExist);
    for (int i = 0; i < 3; ++i)
    {
        // rfind from position 0 can only match at the start, which makes this a prefix test.
        EXPECT_EQ(apitest::Raised([] { Object::DoesObjectWithInstanceIDExist(2); }).rfind(expected, 0), 0u);
        // A failed lookup must not mark the slot as resolved, or later calls would stop raising.
        EXPECT_FALSE(icall::IsResolved(Id::Object_DoesObjectWithInstanceIDExist));
    }
}

TEST(InternalCallSlot, FailedResolutionIsRetriedOnceTheBodyIsRegistered)
{
    // Static because the registered lambda captures nothing and stays in place after the test
    // ends.
    static int opened = 0;
    // Once the slot is resolved the failure cannot be seen again, so a repeated run skips this
    // half.
    if (!icall::IsResolved(Id::Application_OpenURL))
    {
        EXPECT_THAT(apitest::Raised([] { Application::OpenURL(RT_STR("http://127.0.0.1/")); }),
                    testing::StartsWith("MissingMethodException"));
        icall::Register<Id::Application_OpenURL>([](rt::String*) { ++opened; });
    }
    const int before = opened;
    Application::OpenURL(RT_STR("http://127.0.0.1/"));
    // The second call checks that the body is still reached after the slot has been resolved.
    Application::OpenURL(RT_STR("http://127.0.0.1/"));
    EXPECT_EQ(opened, before + 2);
    EXPECT_TRUE(icall::IsResolved(Id::Application_OpenURL));
}

TEST(InternalCallSlot, ResolvedSlotIsSharedSafelyAcrossThreads)
{
    // Several threads resolve one slot at once; all see the same body.
    static std::atomic<int> calls{0};
    // The counter is atomic because four threads increment it at once; a plain int would lose
    // counts.
    icall::Register<Id::Debug_Break>([] { calls.fetch_add(1); });
    const int before = calls.load();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            []
            {
                // Each thread attaches to the runtime before its first script call and detaches
                // itself after the last.
                rt::Thread* thread = rt::ThreadAttach(rt::DomainGet());
                for (int i = 0; i < 1000; ++i)
                    Debug::Break();
                rt::ThreadDetach(thread);
            });
    // All threads must finish before the count is read: 4 threads times 1000 calls gives 4000.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(calls.load() - before, 4000);
}
} // namespace
