/*
 * Checks who owns the units of a UTF16String after building, copying, borrowing and assigning, and
 * when reference-counted weak pointer data is destroyed. Units() copies the contents into a vector
 * so that strings compare by value, while the pointer comparisons show whether a block is shared.
 */
#include "engine/core/memory/MemoryManager.h"
#include "engine/core/utilities/UTF16String.h"
#include "engine/core/utilities/WeakPtrSharedData.h"

#include <gtest/gtest.h>

#include <new>
#include <vector>

namespace
{
std::vector<uint16_t> Units(const UTF16String& s)
{
    // An empty string has null data and length 0, which gives an empty range.
    return std::vector<uint16_t>(s.data, s.data + s.length);
}
} // namespace

TEST(UTF16String, BuildsFromUtf8AndOwnsItsBlock)
{
    UTF16String s("h\xC3\xA9llo \xE2\x82\xAC");
    EXPECT_TRUE(s.owns);
    EXPECT_EQ((std::vector<uint16_t>{'h', 0xE9, 'l', 'l', 'o', ' ', 0x20AC}), Units(s));
}

TEST(UTF16String, EmptyAndInvalidInput)
{
    UTF16String empty("");
    EXPECT_EQ(nullptr, empty.data);
    EXPECT_EQ(0, empty.length);
    EXPECT_FALSE(empty.owns);

    // C0 80 is an overlong form, so the whole conversion fails and even the valid "a" is dropped.
    // The literal is split because the escape \x80 would otherwise swallow the hex digits b and c.
    UTF16String invalid("a\xC0\x80" "bc");
    EXPECT_EQ(0, invalid.length);

    UTF16String copyOfEmpty(empty);
    EXPECT_EQ(nullptr, copyOfEmpty.data);
}

TEST(UTF16String, CopiesDuplicateAndBorrowsDoNot)
{
    UTF16String a("abc");
    UTF16String b(a);
    EXPECT_NE(a.data, b.data);
    EXPECT_EQ(Units(a), Units(b));

    const uint16_t script[] = {'x', 'y'};
    UTF16String borrowed;
    borrowed.BorrowString(script, 2);
    EXPECT_FALSE(borrowed.owns);
    EXPECT_EQ(script, borrowed.data);

    // A copy of a borrowing string owns its own units.
    UTF16String owned(borrowed);
    EXPECT_TRUE(owned.owns);
    EXPECT_NE(script, owned.data);
    EXPECT_EQ((std::vector<uint16_t>{'x', 'y'}), Units(owned));

    UTF16String& alsoA = a; // the same string under another name: a self-assignment
    a = alsoA;
    EXPECT_EQ((std::vector<uint16_t>{'a', 'b', 'c'}), Units(a));
    // b held its own block before; assigning from a borrowing string must still leave it an owner.
    b = borrowed;
    EXPECT_TRUE(b.owns);
    EXPECT_EQ((std::vector<uint16_t>{'x', 'y'}), Units(b));
}

namespace
{
struct Target
{
    int value;
};
int g_Destroyed = 0;
struct CountingData : WeakPtrData<Target>
{
    using WeakPtrData<Target>::WeakPtrData;
    ~CountingData() override { ++g_Destroyed; }
};
} // namespace

TEST(WeakPtrSharedData, LastReleaseDestroysWithItsLabel)
{
    Target t{7};
    void* block = TORVO_MALLOC(kMemAudio, sizeof(CountingData));
    // The label passed here matches the one the block was allocated with. The count starts at 1,
    // so the second Release below is the last.
    CountingData* data = new (block) CountingData(&t, kMemAudio);
    EXPECT_EQ(kMemAudio, data->GetMemoryLabel());
    EXPECT_EQ(&t, data->Get());
    data->AddRef();
    EXPECT_EQ(2, data->GetRefCount());
    data->Release();
    EXPECT_EQ(0, g_Destroyed);
    // Clear drops the target but not the data object, so holders can still ask and get null.
    data->Clear();
    EXPECT_EQ(nullptr, data->Get());
    data->Release();
    EXPECT_EQ(1, g_Destroyed);
}
