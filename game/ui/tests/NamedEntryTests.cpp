// Named entries order by name with the culture-aware comparison (letters before case, accents after the
// plain letter), and an entry without a name cannot be ordered.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/tests/ApiTestSupport.h"
#include "game/core/tests/GameTestNative.h"
#include "game/ui/NamedEntry.h"
#include "platform/runtime/ClassBuilder.h"

namespace named_entry_tests
{
NamedEntry* Entry(const char* name)
{
    auto* entry = rt::NewObject<NamedEntry>();
    entry->Ctor(name != nullptr ? rt::StringNew(name) : nullptr, nullptr);
    return entry;
}

TEST(NamedEntries, OrderByNameWithTheCultureAwareComparison)
{
    const struct
    {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"apple", "banana", -1}, {"banana", "apple", 1}, {"same", "same", 0}, {"apple", "Banana", -1}};
    for (const auto& c : cases)
    {
        const int32_t order = Entry(c.a)->CompareTo(Entry(c.b));
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " / " << c.b;
    }
    EXPECT_EQ(
        apitest::Raised([] { Entry(nullptr)->CompareTo(Entry("a")); }).rfind("ArgumentNullException", 0), 0u);
}
// Engine objects sort by their names in the same order; the integer pair keeps its two words.
TEST(NamedEntries, EngineObjectsCompareByNameAndThePairIsTwoPlainWords)
{
    auto named = [](const char* name)
    {
        auto* object = rt::NewObject<TorvoEngine::GameObject>(rt::StringNew(name));
        return static_cast<TorvoEngine::Object*>(object);
    };
    EXPECT_LT(NameOrder::CompareByName(named("apple"), named("Banana")), 0);
    EXPECT_GT(NameOrder::CompareByName(named("cherry"), named("Banana")), 0);
    EXPECT_EQ(NameOrder::CompareByName(named("same"), named("same")), 0);
    IntPairRecord pair{};
    pair.Ctor(7, -3);
    int32_t words[2];
    std::memcpy(words, &pair, sizeof(words));
    EXPECT_EQ(words[0], 7);
    EXPECT_EQ(words[1], -3);
    gametest::ResetEngine();
}
} // namespace named_entry_tests
