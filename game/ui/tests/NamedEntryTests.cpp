// Named entries order by name with the culture-aware comparison (letters before case, accents after the
// plain letter), and an entry without a name cannot be ordered.
#include <gtest/gtest.h>

#include "engine/scripting/api/tests/ApiTestSupport.h"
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
} // namespace named_entry_tests
