/*
 * Fixes the storage rules of the engine's string types. EngineString and TempString share one
 * typed suite, so each rule on inline text, rounding, growth and self-reference is checked for
 * both. TempString also gets a test on a second thread. LabeledString follows rules of its own,
 * with a smaller inline buffer, exact block sizes and borrowed text, and is tested separately at
 * the end.
 */
#include "engine/core/utilities/EngineString.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

template <typename T> class EngineStringTest : public ::testing::Test
{
};
using StringTypes = ::testing::Types<EngineString, TempString>;
TYPED_TEST_SUITE(EngineStringTest, StringTypes);

// The 22 characters and their terminator take 23 of the object's 24 bytes. One character more
// moves the text to a heap block.
TYPED_TEST(EngineStringTest, InlineUpTo22Characters)
{
    TypeParam empty;
    EXPECT_TRUE(empty.IsInline());
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(sizeof(TypeParam), 24u);

    const std::string t22(22, 'a');
    TypeParam s22(t22.c_str());
    EXPECT_TRUE(s22.IsInline());
    EXPECT_EQ(s22.capacity(), 22u);
    EXPECT_EQ(s22.size(), 22u);
    EXPECT_EQ(s22.view(), t22);
    EXPECT_EQ(s22.c_str()[22], '\0');

    TypeParam s23(std::string(23, 'b'));
    EXPECT_FALSE(s23.IsInline());
    // Block sizes are multiples of 16 and include the terminator: 23 + 1 = 24 bytes round up to
    // 32, which leaves 31 for text.
    EXPECT_EQ(s23.capacity(), 31u); // block of 32
    EXPECT_EQ(s23.view(), std::string(23, 'b'));

    TypeParam s100(std::string(100, 'c'));
    EXPECT_EQ(s100.capacity(), 111u); // 101 rounded to 112
}

TYPED_TEST(EngineStringTest, GrowthRules)
{
    struct Case
    {
        size_t initial;
        size_t appended;
        size_t capacity;
    };
    // Growth asks for the larger of the needed length and twice the current capacity, adds one for
    // the terminator and rounds up to 16. Construction does not double, so 23 characters built at
    // once get 31, while 23 appended to an empty string get 47.
    const Case cases[] = {
        {22, 1, 47},    // max(23, 44) + 1 -> 48
        {0, 23, 47},    // from inline capacity 22 as well
        {23, 8, 31},    // fits the block of 32
        {23, 17, 63},   // max(40, 62) + 1 -> 64
        {23, 100, 127}, // max(123, 62) + 1 -> 128
        {10, 5, 22},    // stays inline
    };
    for (const Case& c : cases)
    {
        TypeParam s(std::string(c.initial, 'x'));
        s.append(std::string(c.appended, 'y').c_str());
        EXPECT_EQ(s.capacity(), c.capacity) << c.initial << "+" << c.appended;
        EXPECT_EQ(s.view(), std::string(c.initial, 'x') + std::string(c.appended, 'y'));
    }
}

TYPED_TEST(EngineStringTest, AssignReusesStorageThatFits)
{
    TypeParam s(std::string(40, 'x'));
    const char* block = s.data();
    const size_t capacity = s.capacity();
    s.assign("short");
    EXPECT_EQ(s.data(), block);
    EXPECT_EQ(s.capacity(), capacity);
    EXPECT_EQ(s.view(), "short");
    // 47 characters fill the block exactly, so it is still reused. Assigning shorter text before
    // this did not give the block up either.
    s = std::string(capacity, 'z');
    EXPECT_EQ(s.data(), block);

    // Larger than the capacity 47: grows from it to max(48, 94) + 1 -> 96.
    ASSERT_EQ(capacity, 47u);
    s.assign(std::string(48, 'w').c_str());
    EXPECT_EQ(s.capacity(), 95u);

    TypeParam self("self assigned text that is long");
    const std::string before = self.ToStdString();
    TypeParam& alsoSelf = self; // the same string under another name: a self-assignment
    self = alsoSelf;
    EXPECT_EQ(self.view(), before);
}

// reserve sizes storage from the larger of the request and the length, without doubling. That is
// why it can shrink a block, and why reserve(23) from inline gives 31 where an append would give
// 47.
TYPED_TEST(EngineStringTest, ReserveMayShrinkOrReturnInline)
{
    TypeParam s(std::string(30, 'r'));
    s.reserve(200);
    EXPECT_EQ(s.capacity(), 207u); // 201 rounded to 208
    s.reserve(0);                  // back to max(0, length) = 30
    EXPECT_EQ(s.capacity(), 31u);
    s.resize(5);
    // With 5 characters left the text fits inline again, so the heap block is dropped and the
    // characters move back into the object.
    s.reserve(0);
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(s.view(), "rrrrr");
    s.reserve(22);
    EXPECT_TRUE(s.IsInline());
    s.reserve(23);
    EXPECT_EQ(s.capacity(), 31u);
    EXPECT_EQ(s.view(), "rrrrr");
}

TYPED_TEST(EngineStringTest, AppendingFromItselfWhileGrowing)
{
    TypeParam s("0123456789abcdefghijkl"); // 22, inline
    // The source is the string's own storage. 44 characters do not fit in 22, and 87 do not fit in
    // the resulting 47, so both appends reallocate while still reading from the old storage.
    s.append(s.c_str(), s.size());
    EXPECT_EQ(s.view(), "0123456789abcdefghijkl0123456789abcdefghijkl");
    s.append(s.c_str() + 1, s.size() - 1);
    EXPECT_EQ(s.size(), 87u);
    EXPECT_EQ(s.view().substr(44), "123456789abcdefghijkl0123456789abcdefghijkl");
    // Characters 80 to 86 of the 87 are moved to the front of the same string, so the source must
    // survive the write.
    s.assign(s.c_str() + 80, 7);
    EXPECT_EQ(s.view(), "fghijkl");
}

TYPED_TEST(EngineStringTest, CopyMoveAndEdit)
{
    TypeParam a(std::string(50, 'm'));
    TypeParam b(a);
    EXPECT_NE(a.data(), b.data());
    EXPECT_EQ(a, b);
    const char* block = a.data();
    TypeParam c(std::move(a));
    // A move hands over the heap block itself and leaves the source empty and inline. Inline text
    // lives inside the object, so the move of d below has to bring the characters across.
    EXPECT_EQ(c.data(), block);
    EXPECT_TRUE(a.empty());
    EXPECT_TRUE(a.IsInline());

    TypeParam d("inline");
    TypeParam e(std::move(d));
    EXPECT_EQ(e, "inline");
    e += '!';
    e.push_back('?');
    EXPECT_EQ(e, "inline!?");
    // Removes "nl" from "inline!?". In the remaining "iine!?" the e stands at index 3, and three
    // characters from index 2 are "ne!".
    e.erase(1, 2);
    EXPECT_EQ(e, "iine!?");
    EXPECT_EQ(e.find('e'), 3u);
    EXPECT_EQ(e.substr(2, 3), "ne!");
    e.resize(8, '.');
    EXPECT_EQ(e, "iine!?..");
    e.clear();
    EXPECT_TRUE(e.empty());
    // Swaps a heap string with an inline one, so the two kinds of storage have to change sides.
    c.swap(e);
    EXPECT_EQ(e.size(), 50u);
    EXPECT_TRUE(c.empty());
}

TEST(TempString, FreedOnTheThreadThatMadeIt)
{
    std::thread worker(
        []
        {
            // 64 characters are past the inline limit, so the string owns a heap block. It is
            // made, extended and destroyed inside the lambda, all on the worker thread and before
            // join returns.
            TempString s(std::string(64, 't'));
            s.append("more");
            EXPECT_EQ(s.size(), 68u);
        });
    worker.join();
}

TEST(LabeledString, InlineHeapAndBorrowed)
{
    LabeledString s(kMemString);
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(sizeof(LabeledString), 32u);

    s.Assign("seven77");
    EXPECT_TRUE(s.IsInline());
    EXPECT_EQ(s.capacity(), 7u);
    EXPECT_EQ(s, "seven77");

    // Eight characters are one too many for the inline buffer. The block is n + 1 = 9 bytes with
    // no rounding, unlike the two types above.
    s.Assign("eight888");
    EXPECT_FALSE(s.IsInline());
    EXPECT_EQ(s.capacity(), 8u); // exactly n
    const char* block = s.c_str();
    s.Assign("four"); // fits the owned block: kept
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s, "four");
    s.Assign("ninenine9"); // does not fit: a new block of n + 1
    EXPECT_EQ(s.capacity(), 9u);

    static const char kBorrowed[] = "borrowed text";
    s.AssignBorrowed(kBorrowed, sizeof(kBorrowed) - 1);
    EXPECT_EQ(s.c_str(), kBorrowed);
    EXPECT_FALSE(s.IsOwned());
    // Borrowed text reports capacity 0, so no assignment can count as fitting into it, and the
    // caller's characters stay untouched.
    EXPECT_EQ(s.capacity(), 0u);
    s.Assign("abc"); // borrowed storage is replaced, never written
    EXPECT_TRUE(s.IsInline());
    EXPECT_STREQ(kBorrowed, "borrowed text");

    LabeledString heap("a longer labelled text", 22, kMemTempAlloc);
    LabeledString moved(std::move(heap));
    EXPECT_EQ(moved, "a longer labelled text");
    // The label travels with a moved string, as the heap block was allocated under it.
    EXPECT_EQ(moved.GetLabel(), kMemTempAlloc);
    EXPECT_TRUE(heap.empty());
    LabeledString copy(moved);
    EXPECT_NE(copy.c_str(), moved.c_str());
    EXPECT_EQ(copy, "a longer labelled text");

    LabeledString small("tiny", 4, kMemString);
    LabeledString movedSmall(std::move(small));
    EXPECT_TRUE(movedSmall.IsInline());
    EXPECT_EQ(movedSmall, "tiny");

    // The source lies inside the string being replaced, so its 6 characters must be read before
    // the old text is overwritten or released.
    copy.Assign(copy.c_str() + 2, 6); // from its own text
    EXPECT_EQ(copy, "longer");
}
