/*
 * Tests a fixed table of common strings and a counted string type that points into it where it
 * can. The table is one buffer of texts laid end to end, and an index finds a text's copy there by
 * hash. Strings found in the table are neither counted nor allocated, while others live on the
 * heap with a reference count. Tests that look strings up use a fixture which creates the index
 * first; the others read the buffer directly.
 */
#include "engine/core/utilities/SharedConstantStrings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
class SharedConstantStringsTest : public ::testing::Test
{
protected:
    void SetUp() override { CreateCommonStringIndex(); }
};
} // namespace

TEST(CommonStringBuffer, FixedOffsets)
{
    struct Case
    {
        size_t offset;
        const char* text;
    };
    // Offsets follow from the lengths before them: "Array" at 49 takes 5 characters and a
    // terminator, so "Base" starts at 55.
    const Case cases[] = {
        {0, "AABB"},
        {49, "Array"},
        {55, "Base"},
        {222, "int"},
        {427, "m_Name"},
        {548, "PPtr<Component>"},
        {840, "string"},
        {884, "Transform"},
        {934, "unsigned int"},
        {1015, "m_ScriptingClassIdentifier"},
        {1042, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(CommonStringBuffer + c.offset, c.text) << c.offset;

    size_t count = 0;
    // Steps from one text to the next by its length plus the terminator. The last text is empty
    // and still counts as one.
    for (const char* p = CommonStringBuffer; p < CommonStringBuffer + kCommonStringBufferSize;
         p += std::strlen(p) + 1)
        ++count;
    EXPECT_EQ(count, kCommonStringCount);
    EXPECT_EQ(GetCommonEmptyString(), CommonStringBuffer + 1042);
}

TEST(CommonStringBuffer, ElfHash)
{
    EXPECT_EQ(CommonStringHash(""), 0u);
    EXPECT_EQ(CommonStringHash("A"), 65u);
    // Each step multiplies the hash by 16 and adds the character, so "AB" gives 65 * 16 + 66 =
    // 1106.
    EXPECT_EQ(CommonStringHash("AB"), 65u * 16 + 66);
    // Long enough for the top bits to fold back in.
    EXPECT_EQ(CommonStringHash("m_ScriptingClassIdentifier"), 0x03761A22u);
}

TEST_F(SharedConstantStringsTest, LookupMapsOntoTheCommonCopy)
{
    const CommonStringIndex* index = GetCommonStringIndex();
    ASSERT_NE(index, nullptr);
    uint32_t total = 0;
    for (uint32_t b = 0; b < CommonStringIndex::kBucketCount; ++b)
        total += index->GetBucketSize(b);
    // The bucket sizes add up to the table's count, so no text is missing from the index or
    // entered twice.
    EXPECT_EQ(total, kCommonStringCount);

    const std::string transform = "Transform";
    EXPECT_EQ(index->Lookup(transform.c_str()), CommonStringBuffer + 884);
    EXPECT_EQ(index->Lookup("Transformx"), nullptr);
    EXPECT_EQ(index->Lookup("transform"), nullptr);
    EXPECT_EQ(index->Lookup(nullptr), nullptr);
    // A pointer into the buffer is answered as it is, even mid-string.
    EXPECT_EQ(index->Lookup(CommonStringBuffer + 885), CommonStringBuffer + 885);
    for (const char* p = CommonStringBuffer; p < CommonStringBuffer + kCommonStringBufferSize;
         p += std::strlen(p) + 1)
    {
        // The copy lies outside the buffer, so the lookup has to go by content.
        const std::string copy(p);
        EXPECT_EQ(index->Lookup(copy.c_str()), p) << copy;
    }
}

TEST_F(SharedConstantStringsTest, CommonTextsAreNeitherCountedNorAllocated)
{
    RefCountedString a;
    RefCountedString b;
    a.Assign("AABB", kMemString);
    // The temporary string is gone after this statement, so b can't be left pointing at it.
    b.Assign(std::string("AABB").c_str(), kMemString);
    EXPECT_EQ(a.GetText(), CommonStringBuffer);
    EXPECT_EQ(b.GetText(), a.GetText());
    EXPECT_TRUE(a.IsCommon());
    EXPECT_EQ(a.GetRefCount(), 0);

    // Reset leaves the common empty string, whereas Release, used in the next test, leaves null.
    a.Reset();
    EXPECT_TRUE(a.IsCommon());
    EXPECT_STREQ(a.c_str(), "");
    EXPECT_EQ(a.GetText(), GetCommonEmptyString());
}

TEST_F(SharedConstantStringsTest, HeapTextsAreSharedByCount)
{
    RefCountedString a;
    a.Assign("My Vehicle Body", kMemBaseObject);
    EXPECT_FALSE(a.IsCommon());
    EXPECT_EQ(a.GetRefCount(), 1);
    const char* text = a.GetText();
    {
        RefCountedString b(a);
        RefCountedString c;
        c = b;
        // One count each for a, b and c. The two inner ones give theirs back at the end of the
        // scope.
        EXPECT_EQ(a.GetRefCount(), 3);
        EXPECT_EQ(c.GetText(), text);
        RefCountedString& alsoC = c;
        c = alsoC; // sharing with itself changes nothing
        EXPECT_EQ(a.GetRefCount(), 3);
    }
    EXPECT_EQ(a.GetRefCount(), 1);
    EXPECT_STREQ(a.c_str(), "My Vehicle Body");

    // Assigning a part of its own text.
    a.Assign(a.GetText() + 3, kMemBaseObject);
    EXPECT_STREQ(a.c_str(), "Vehicle Body");
    a.Release();
    EXPECT_TRUE(a.IsNull());
}

TEST_F(SharedConstantStringsTest, CountsFromSeveralThreads)
{
    RefCountedString shared;
    shared.Assign("shared between threads", kMemString);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&shared]
            {
                // Each round adds two references and drops both again. An update lost between the
                // four threads would leave the final count different from 1.
                for (int i = 0; i < 20000; ++i)
                {
                    RefCountedString copy(shared);
                    RefCountedString another;
                    another.Copy(copy);
                }
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(shared.GetRefCount(), 1);
}
