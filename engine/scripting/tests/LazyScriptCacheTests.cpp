// Method lookup by name through the process-wide cache: hits, cached misses, parents, clearing, and
// names whose hashes collide.
#include <gtest/gtest.h>

#include "engine/scripting/LazyScriptCache.h"
#include "engine/scripting/Scripting.h"
#include "engine/scripting/ScriptingConversions.h"
#include "engine/scripting/tests/ScriptingTestClasses.h"

using namespace scripting_detail;

namespace
{
// The cache is shared by the whole process, so it is emptied before and after each test. Entry and
// bucket counts can then be checked as exact numbers.
class LazyScriptCacheTest : public testing::Test
{
protected:
    void SetUp() override
    {
        LazyScriptCache::Clear();
        m_Base = Scripting::ClassFromNameInImage(I(sctest::ScriptingTestImage()), "Tests", "LookBase");
        m_Derived = Scripting::ClassFromNameInImage(I(sctest::ScriptingTestImage()), "Tests", "LookDerived");
    }
    void TearDown() override
    {
        // Without this the colliding hash would stay in force for later tests.
        LazyScriptCache::SetNameHashForTesting(nullptr);
        LazyScriptCache::Clear();
    }
    ScriptingClassPtr m_Base = nullptr;
    ScriptingClassPtr m_Derived = nullptr;
};

// Gives all names the same hash, so the names themselves are what is left to tell the entries of
// one class apart. Any constant would do.
uint32_t EveryNameCollides(const char*, size_t)
{
    return 0x1234u;
}
} // namespace

TEST_F(LazyScriptCacheTest, SearchesOnceThenAnswersFromTheCache)
{
    // Compared as a difference, so searches made by earlier tests do not matter.
    const uint64_t searches = LazyScriptCache::GetSearchCount();
    ScriptingMethodPair first = FindMethodByNameCached(m_Derived, "Alpha");
    ASSERT_TRUE(first);
    EXPECT_EQ(FindMethodByNameCached(m_Derived, "Alpha"), first);
    EXPECT_EQ(LazyScriptCache::GetSearchCount(), searches + 1);

    // A miss is cached too.
    EXPECT_FALSE(FindMethodByNameCached(m_Derived, "Missing"));
    EXPECT_FALSE(FindMethodByNameCached(m_Derived, "Missing"));
    // Four lookups, two searches: one for "Alpha" and one for "Missing". The repeated miss was
    // answered from the cache.
    EXPECT_EQ(LazyScriptCache::GetSearchCount(), searches + 2);
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 2u);
}

TEST_F(LazyScriptCacheTest, ParentMethodsAreCachedUnderTheDerivedClass)
{
    ScriptingMethodPair found = FindMethodByNameCached(m_Derived, "BaseOnly");
    ASSERT_TRUE(found);
    // The entry is kept for the derived class, but the method it holds still belongs to the base.
    EXPECT_EQ(Scripting::MethodGetClass(found.method), m_Base);
    // Static methods are not found: the lookup is for instance methods.
    EXPECT_FALSE(FindMethodByNameCached(m_Derived, "StaticOnly"));
    // The first declared instance method of that name, any parameter count.
    ScriptingMethodPair ping = FindMethodByNameCached(m_Derived, "Ping");
    // Both classes have a "Ping". The search begins at the class it is given, so the derived one
    // hides the base's, which is still found when asking for the base.
    ASSERT_TRUE(ping);
    EXPECT_EQ(Scripting::MethodGetClass(ping.method), m_Derived);
    EXPECT_EQ(Scripting::MethodGetParameterCount(FindMethodByNameCached(m_Base, "Ping").method), 1);
}

TEST_F(LazyScriptCacheTest, ClearMakesTheNextCallSearchAgain)
{
    // Seventeen names, one more than half of the 32 buckets, so the last one makes the table
    // double to 64. Names without a method count too, because misses take up entries.
    const char* names[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I",
                           "J", "K", "L", "M", "N", "O", "P", "Q"};
    for (const char* name : names)
        FindMethodByNameCached(m_Derived, name);
    EXPECT_EQ(LazyScriptCache::GetBucketCount(), 64u); // grown past half of 32
    FindMethodByNameCached(m_Derived, "Alpha");
    LazyScriptCache::Clear();
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 0u);
    // Clearing also brings the table back to its starting size.
    EXPECT_EQ(LazyScriptCache::GetBucketCount(), 32u);
    const uint64_t searches = LazyScriptCache::GetSearchCount();
    EXPECT_TRUE(FindMethodByNameCached(m_Derived, "Alpha"));
    EXPECT_EQ(LazyScriptCache::GetSearchCount(), searches + 1);
}

TEST_F(LazyScriptCacheTest, CollidingNamesKeepTheirOwnMethods)
{
    LazyScriptCache::SetNameHashForTesting(&EveryNameCollides);
    ScriptingMethodPair alpha = FindMethodByNameCached(m_Derived, "Alpha");
    ScriptingMethodPair beta = FindMethodByNameCached(m_Derived, "Beta");
    ASSERT_TRUE(alpha);
    ASSERT_TRUE(beta);
    EXPECT_STREQ(Scripting::MethodGetName(alpha.method), "Alpha");
    EXPECT_STREQ(Scripting::MethodGetName(beta.method), "Beta");
    // A miss among colliding names must not return a neighbour's method. It gets its own entry,
    // the third.
    EXPECT_FALSE(FindMethodByNameCached(m_Derived, "Gamma"));
    EXPECT_EQ(FindMethodByNameCached(m_Derived, "Alpha"), alpha);
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 3u);
}

TEST_F(LazyScriptCacheTest, ManyClassesAndNamesGrowTheTable)
{
    const char* names[] = {"Alpha", "Beta", "Ping", "BaseOnly", "Twice", "Throw", "A", "B", "C", "D"};
    for (int round = 0; round < 3; ++round)
        for (const char* name : names)
        {
            FindMethodByNameCached(m_Base, name);
            FindMethodByNameCached(m_Derived, name);
        }
    // Ten names for two classes make 20 entries, and the second and third rounds add none. 20 is
    // past the limit of 16, so the later rounds also check that entries are still found after the
    // table has grown.
    EXPECT_EQ(LazyScriptCache::GetEntryCount(), 20u);
    EXPECT_TRUE(FindMethodByNameCached(m_Derived, "Twice"));
    // The search goes up to parents, not down to derived classes, and the hit cached for the
    // derived class is not handed to the base.
    EXPECT_FALSE(FindMethodByNameCached(m_Base, "Alpha"));
    // A null class is allowed and gives an empty result.
    EXPECT_FALSE(FindMethodByNameCached(nullptr, "Alpha"));
}
