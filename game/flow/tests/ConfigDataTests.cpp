// Configuration sections and the typed configuration reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/flow/ConfigData.h"
#include "game/flow/FlowConstants.h"
#include "game/ui/GameConfiguration.h"
#include "platform/runtime/lib/Collections.h"
#include "platform/runtime/lib/Format.h"

namespace
{
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}
// Null maps to a marker text, so a comparison against expected text fails readably and null stays
// distinct from an empty string.
std::string U(rt::String* text)
{
    return text ? rt::StringToUtf8(text) : "<null>";
}
// Each section built here is named "s", whatever key the caller files it under. The thresholds
// section further down is found all the same, so lookups go by the dictionary key and not by the
// section's own name.
ConfigData* Section(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    auto* table = rt::NewObject<rt::Hashtable>();
    for (auto& e : entries)
        table->set_Item(S(e.first), S(e.second));
    return rt::NewObject<ConfigData>(S("s"), table);
}

TEST(ConfigData, KeysAndValuesMoveTogether)
{
    // The cast gives the null a pointer type, because a bare nullptr forwarded through a template
    // would arrive as std::nullptr_t. A null table counts as no entries, and the key list is then
    // an empty array, not null.
    ConfigData* empty = rt::NewObject<ConfigData>(S("e"), static_cast<rt::Hashtable*>(nullptr));
    EXPECT_EQ(empty->get_Count(), 0);
    EXPECT_FALSE(empty->HasKey(S("a")));
    EXPECT_EQ(empty->GetKeys()->Length(), 0);

    ConfigData* c = Section({{"a", "1"}, {"b", "2"}, {"c", "3"}});
    // Overwrites a slot in the returned array; the second GetKeys call must still see "a".
    c->GetKeys()->Data()[0] = S("z");
    EXPECT_EQ(U(c->GetKeys()->Data()[0]), "a") << "copies";
    c->Add(S("A"), S("4")); // keys are case-sensitive
    // Takes out the first entry, so the rest have to close up. If keys and values did not shift
    // together, the two lookups below would read another entry's value.
    c->Remove(S("a"));
    EXPECT_EQ(U(c->GetValue(S("b"))), "2");
    EXPECT_EQ(U(c->GetValue(S("A"))), "4");
    // Add refuses a key that is present; the three calls after it refuse one that is missing, here
    // the "a" removed above.
    EXPECT_THROW(c->Add(S("b"), S("x")), rt::ManagedException);
    EXPECT_THROW(c->GetValue(S("a")), rt::ManagedException);
    EXPECT_THROW(c->SetValue(S("a"), S("x")), rt::ManagedException);
    EXPECT_THROW(c->Remove(S("a")), rt::ManagedException);
    // The entries are now b=2, b=3 and A=4, since a rename does not check whether the new key is
    // taken.
    c->RenameKey(S("c"), S("b")); // two equal keys: the first wins
    EXPECT_EQ(U(c->GetValue(S("b"))), "2");
    // Renaming a missing key changes nothing and does not throw, unlike Remove and SetValue.
    c->RenameKey(S("none"), S("x"));
    EXPECT_EQ(c->get_Count(), 3);
    // A table holds one entry per key, so the two "b" entries collapse and three become two.
    EXPECT_EQ(c->ToTable()->get_Count(), 2);

    auto* bad = rt::NewObject<rt::Hashtable>();
    // A boxed integer is not converted to text: the constructor throws on it.
    bad->set_Item(S("n"), rt::BoxValue<int32_t>(1));
    EXPECT_THROW(rt::NewObject<ConfigData>(S("b"), bad), rt::ManagedException);
}

TEST(ConfigData, TypedReadsFallBackToTheDefault)
{
    auto* sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    sections->set_Item(S("s"), Section({{"i", " -12 "},
                                        {"d", "1.5"},
                                        {"f", "1,234.5"},
                                        {"p", "(2.5)"},
                                        {"b", "TRUE"},
                                        {"one", "1"},
                                        {"t", "text"}}));
    using game::ConfigValue;
    // Number parsing accepts surrounding spaces and a leading sign; the float reads below also
    // take group separators, and parentheses as a minus.
    EXPECT_EQ(ConfigValue<int32_t>(sections, S("s"), S("i")), -12);
    EXPECT_EQ(ConfigValue<int32_t>(sections, S("s"), S("d")), 0) << "a decimal point is no int";
    EXPECT_EQ(ConfigValue<float>(sections, S("s"), S("f")), 1234.5f);
    EXPECT_EQ(ConfigValue<float>(sections, S("s"), S("p")), -2.5f);
    EXPECT_EQ(ConfigValue<float>(sections, S("s"), S("t")), 0.0f);
    EXPECT_TRUE(ConfigValue<bool>(sections, S("s"), S("b")));
    // Only the word form is shown to read as true, in any of the cases tried; "1" falls back to
    // false.
    EXPECT_FALSE(ConfigValue<bool>(sections, S("s"), S("one")));
    EXPECT_EQ(U(ConfigValue<rt::String*>(sections, S("s"), S("t"))), "text");
    EXPECT_EQ(ConfigValue<rt::String*>(sections, S("s"), S("absent")), nullptr);
    EXPECT_EQ(ConfigValue<int32_t>(sections, S("other"), S("i")), 0);
    EXPECT_EQ(ConfigValue<int32_t>(nullptr, S("s"), S("i")), 0);
}
// The game configuration reads its own sections through the same typed read; a threshold is -1 only
// when its section or name is absent.
TEST(ConfigData, TheGameConfigurationReadsItsSections)
{
    // These members are static and outlive the test, so it clears them on entry and again at the
    // end.
    GameConfiguration::s_sections = nullptr;
    EXPECT_EQ(GameConfiguration::GetValue<int32_t>(S("s"), S("i")), 0);
    EXPECT_EQ(GameConfiguration::GetThreshold(S("plays")), -1) << "no configuration yet";

    GameConfiguration::s_sections = rt::NewObject<rt::Dictionary<rt::String*, ConfigData*>>();
    GameConfiguration::s_sections->set_Item(S("s"), Section({{"i", " 7 "}, {"f", "(1,000.5)"}, {"b", "True"}}));
    EXPECT_EQ(GameConfiguration::GetThreshold(S("plays")), -1) << "no thresholds section";
    GameConfiguration::s_sections->set_Item(S(game::kThresholdsSection), Section({{"plays", "3"}, {"bad", "x"}}));

    EXPECT_EQ(GameConfiguration::GetValue<int32_t>(S("s"), S("i")), 7);
    EXPECT_EQ(GameConfiguration::GetValue<float>(S("s"), S("f")), -1000.5f);
    EXPECT_TRUE(GameConfiguration::GetValue<bool>(S("s"), S("b")));
    EXPECT_EQ(GameConfiguration::GetValue<rt::String*>(S("s"), S("absent")), nullptr);
    EXPECT_TRUE(GameConfiguration::HasValue(S("s"), S("i")));
    EXPECT_FALSE(GameConfiguration::HasValue(S("other"), S("i")));
    EXPECT_EQ(GameConfiguration::GetSection(S("other")), nullptr);
    EXPECT_EQ(GameConfiguration::GetThreshold(S("plays")), 3);
    EXPECT_EQ(GameConfiguration::GetThreshold(S("absent")), -1);
    EXPECT_EQ(GameConfiguration::GetThreshold(S("bad")), 0) << "present but unparsable: the int default";
    GameConfiguration::s_sections = nullptr;
}

// The handler is passed as a template argument, a plain function without captures, so its calls
// are counted in a global.
int g_readyCalls = 0;
void CountReady()
{
    ++g_readyCalls;
}

// The received configuration text: each member that is an object of text entries becomes a section,
// the others are dropped, and the configuration is ready (its handlers told) once a JSON object was read.
TEST(ConfigData, TheReceivedConfigurationBuildsItsSectionsAndSetsItReady)
{
    // One numeric entry drops its whole section: in the second case "daily" is lost while "offers"
    // stays. An empty object still makes a section, and an empty root is still ready with none.
    const struct
    {
        const char* text;
        bool ready;
        std::vector<std::string> sections;
    } cases[] = {
        {R"({"daily": {"prompt_limit": "3"}, "offers": {"type": "Gadget"}})", true, {"daily", "offers"}},
        {R"({"daily": {"prompt_limit": 3}, "offers": {"type": "Gadget"}})", true, {"offers"}},
        {R"({"daily": "3", "list": [1], "offers": {}})", true, {"offers"}},
        {R"({})", true, {}},
        {R"(["daily"])", false, {}},
        {"not json", false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Starting from null shows that the load itself creates the dictionary, even for text it
        // cannot read.
        GameConfiguration::s_sections = nullptr;
        GameConfiguration::s_isReady = false;
        GameConfiguration::s_ready = nullptr;
        g_readyCalls = 0;
        GameConfiguration::add_Ready(rt::NewDelegate<GameAction, &CountReady>());
        auto* configuration = rt::NewObject<GameConfiguration>();
        configuration->OnDataFileLoaded(S(c.text));
        EXPECT_EQ(GameConfiguration::get_IsReady(), c.ready);
        EXPECT_EQ(g_readyCalls, c.ready ? 1 : 0);
        ASSERT_NE(GameConfiguration::s_sections, nullptr) << "replaced before anything else";
        // The equal count, together with the lookup of each name, rules out extra sections as well
        // as missing ones.
        EXPECT_EQ(GameConfiguration::s_sections->get_Count(), static_cast<int32_t>(c.sections.size()));
        for (const std::string& name : c.sections)
            EXPECT_NE(GameConfiguration::GetSection(S(name.c_str())), nullptr) << name;
    }
    // The last case was unreadable text, which left an empty dictionary, so the read gives the
    // null default.
    EXPECT_EQ(GameConfiguration::GetValue<rt::String*>(S("offers"), S("type")), nullptr);
    GameConfiguration::s_sections = nullptr;
    GameConfiguration::s_isReady = false;
    // Drops the handler, so that a later load in the same process does not call CountReady.
    GameConfiguration::s_ready = nullptr;
}
} // namespace
