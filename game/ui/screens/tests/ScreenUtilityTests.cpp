// The screens' small utilities: the culture order of names, the group toggle, the registry of component
// types by short name, the pair lists, and the debug facade's argument rule, build gate and formats the
// arguments do not fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/screens/ScreenUtilities.h"
#include "platform/runtime/ClassBuilder.h"

namespace screen_utility_tests
{
namespace TE = TorvoEngine;
using TE::icall::Id;

// The tests call the utilities directly and read what reaches the engine's log from g_logged. Two
// engine functions are replaced once for the whole suite: one answers this flag, so a test changes
// the kind of build by assigning it, the other stores each message with its context object. SetUp
// puts the flag back to true, empties the log and drops the type registry's list, since all three
// are static and would carry over from one test to the next.
bool g_debugBuild = true;
struct LoggedLine
{
    std::string text;
    // Null when the message was logged without an object. The tests only compare the pointer.
    TE::Object* context;
};
std::vector<LoggedLine> g_logged;

// This type and the next are empty because only their identity matters. Both are registered under
// one short name, which differs from their C++ names.
struct FirstKind : TE::MonoBehaviour
{
};
struct SecondKind : TE::MonoBehaviour
{
};

class ScreenUtilityTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        gametest::ReplaceBody<Id::Debug_get_isDebugBuild>([]() -> bool { return g_debugBuild; });
        // The log type is not kept, so the tests tell messages of different levels apart by their
        // text alone.
        gametest::ReplaceBody<Id::DebugLogHandler_Internal_Log>(
            [](TE::LogType, rt::String* message, TE::Object* context)
            { g_logged.push_back({message ? rt::StringToUtf8(message) : "", context}); });
        // Two script component types of one short name in two images: the first image's is found.
        static bool registered = false;
        // The order below matters: the type from image A is registered first, and it is the one
        // the lookup is expected to return.
        if (registered)
            return;
        registered = true;
        rt::ClassBuilder<FirstKind, TE::MonoBehaviour>(rt::ImageGetOrCreate("UtilityTestsA.dll"), "UtilityA",
                                                       "SharedNameComponent", rt::TypeAttr::Public);
        rt::ClassBuilder<SecondKind, TE::MonoBehaviour>(rt::ImageGetOrCreate("UtilityTestsB.dll"), "UtilityB",
                                                        "SharedNameComponent", rt::TypeAttr::Public);
    }
    static void TearDownTestSuite() { gametest::PutBackBodies(); }
    void SetUp() override
    {
        gametest::ResetEngine();
        g_debugBuild = true;
        g_logged.clear();
        ComponentTypeRegistry::s_types = nullptr;
    }
    void TearDown() override { gametest::ResetEngine(); }
    // Builds the managed argument array that the format calls take. The value at position i is the
    // one {i} stands for.
    static rt::Array<rt::Object*>* Args(std::initializer_list<rt::Object*> values)
    {
        auto* args = rt::NewArray<rt::Object*>(static_cast<int32_t>(values.size()));
        int32_t i = 0;
        for (rt::Object* v : values)
            (*args)[i++] = v;
        return args;
    }
};

TEST_F(ScreenUtilityTest, NamesOrderByTheCultureNotByCharacterCodes)
{
    auto* lower = rt::NewObject<TE::GameObject>(rt::StringNew("apple"));
    auto* upper = rt::NewObject<TE::GameObject>(rt::StringNew("Banana"));
    auto* comparer = rt::NewObject<NameComparer>();
    // By character code 'B' is 66 and 'a' is 97, so an ordinal comparison would give the opposite
    // sign.
    EXPECT_LT(comparer->Compare(lower, upper), 0) << "ordinal order would put B first";
    EXPECT_GT(comparer->Compare(upper, lower), 0);
    EXPECT_EQ(comparer->Compare(lower, lower), 0);
    // A null object raises a managed exception; it is not sorted to one end.
    EXPECT_THROW(comparer->Compare(nullptr, lower), rt::ManagedException);
}

TEST_F(ScreenUtilityTest, TheGroupToggleSwitchesEveryObjectFromItsOwnState)
{
    auto* toggle = gametest::Create<GameObjectGroupToggle>();
    toggle->m_objects = rt::NewArray<TE::GameObject*>(2);
    (*toggle->m_objects)[0] = rt::NewObject<TE::GameObject>(rt::StringNew("a"));
    (*toggle->m_objects)[1] = rt::NewObject<TE::GameObject>(rt::StringNew("b"));
    toggle->m_initiallyActive = false;
    toggle->Start();
    EXPECT_FALSE((*toggle->m_objects)[0]->get_activeSelf());
    (*toggle->m_objects)[1]->SetActive(true); // changed by other code
    // Object 0 is off and object 1 is on, yet both end up on: the toggle flips one flag of its
    // own, here from false to true, and gives it to every object. Flipping each object separately
    // would have switched object 1 off.
    toggle->Toggle();
    EXPECT_TRUE((*toggle->m_objects)[0]->get_activeSelf());
    EXPECT_TRUE((*toggle->m_objects)[1]->get_activeSelf());
    toggle->Toggle();
    EXPECT_FALSE((*toggle->m_objects)[0]->get_activeSelf());
    EXPECT_FALSE((*toggle->m_objects)[1]->get_activeSelf());
}

TEST_F(ScreenUtilityTest, TheRegistryFindsTheFirstTypeOfANameAndRefusesANullTarget)
{
    rt::Object* found = ComponentTypeRegistry::FindType(rt::StringNew("SharedNameComponent"));
    ASSERT_NE(found, nullptr);
    // Comparing classes settles which of the two types was found, as their short names are equal.
    EXPECT_EQ(rt::ClassFromTypeObject(found), rt::ClassOf<FirstKind>());
    EXPECT_EQ(ComponentTypeRegistry::FindType(rt::StringNew("NoSuchComponent")), nullptr);
    EXPECT_EQ(ComponentTypeRegistry::FindType(rt::StringNew("")), nullptr);
    EXPECT_EQ(ComponentTypeRegistry::FindType(nullptr), nullptr);
    // The name is one that FindType resolves, so the exception comes from the null target, while
    // the failed lookups above merely return null.
    EXPECT_THROW(ComponentTypeRegistry::AddComponentByName(nullptr, rt::StringNew("SharedNameComponent")),
                 rt::ManagedException);
}

TEST_F(ScreenUtilityTest, PairListsKeepThePairsInOrder)
{
    auto* pairs = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    // "b" goes in before "a", so lists sorted by key would fail. Key 0 is "b" and value 1 is "1",
    // the partner of "a": the same index in both lists gives one pair.
    pairs->Add(rt::StringNew("b"), rt::StringNew("2"));
    pairs->Add(rt::StringNew("a"), rt::StringNew("1"));
    auto* lists = rt::NewObject<StringPairLists>(nullptr, pairs);
    ASSERT_EQ(lists->m_keys->get_Count(), 2);
    EXPECT_EQ(rt::StringToUtf8(lists->m_keys->get_Item(0)), "b");
    EXPECT_EQ(rt::StringToUtf8(lists->m_values->get_Item(1)), "1");
    // The cast gives the null pointer the dictionary type the constructor expects. A null
    // dictionary yields empty lists, not null ones, so callers can read the count.
    auto* empty = rt::NewObject<StringPairLists>(nullptr, static_cast<rt::Dictionary<rt::String*, rt::String*>*>(nullptr));
    EXPECT_EQ(empty->m_keys->get_Count(), 0);
    EXPECT_FLOAT_EQ(rt::NewObject<UnitScaleRecord>()->m_scale, 1.0f);
}

TEST_F(ScreenUtilityTest, FormatsFollowTheArgumentRuleAndTheBuildGate)
{
    auto* object = rt::NewObject<TE::GameObject>(rt::StringNew("ctx"));
    // A lone engine object is taken as the context of the message, not as the value for {0}, so
    // the braces stay in the text.
    DebugHelper::LogFormat(rt::StringNew("{0} of {1}"), Args({object}));
    DebugHelper::LogFormat(rt::StringNew("{0} of {1}"), Args({rt::StringNew("3"), rt::StringNew("5")}));
    // There are two arguments, so index 7 does not exist. The whole format is logged untouched:
    // not even {0}, which has a value, is filled in.
    DebugHelper::LogFormat(rt::StringNew("%s {0} {7}"), Args({rt::StringNew("x"), rt::StringNew("y")}));
    ASSERT_EQ(g_logged.size(), 3u);
    EXPECT_EQ(g_logged[0].text, "{0} of {1}") << "one engine object: the format itself, with context";
    EXPECT_EQ(g_logged[0].context, object);
    EXPECT_EQ(g_logged[1].text, "3 of 5");
    EXPECT_EQ(g_logged[1].context, nullptr);
    EXPECT_EQ(g_logged[2].text, "%s {0} {7}") << "an index past the arguments leaves the text as it is";

    g_debugBuild = false;
    // Drops the three lines logged above, so the list at the end holds only what passes with the
    // flag off.
    g_logged.clear();
    DebugHelper::Log(rt::StringNew("plain"));
    DebugHelper::LogFormat(rt::StringNew("{0}"), Args({rt::StringNew("a"), rt::StringNew("b")}));
    DebugHelper::LogWarning(rt::StringNew("warning"));
    DebugHelper::LogWarningFormat(rt::StringNew("w{0}"), Args({rt::StringNew("1"), rt::StringNew("2")}));
    DebugHelper::LogError(rt::StringNew("error"));
    DebugHelper::LogErrorFormat(rt::StringNew("e{1}"), Args({rt::StringNew("1"), rt::StringNew("2")}));
    std::vector<std::string> texts;
    for (const LoggedLine& line : g_logged)
        texts.push_back(line.text);
    // With the flag off, Log, LogFormat and LogWarning stay silent, while LogWarningFormat and
    // both error calls still log. The warning pair therefore differs: only the formatted one gets
    // through. "w{0}" takes the first argument and gives "w1", "e{1}" takes the second and gives
    // "e2".
    EXPECT_EQ(texts, (std::vector<std::string>{"w1", "error", "e2"}));
}
} // namespace screen_utility_tests
