// The argument records' equality, hash and text; the list stack's empty cases.
#include <gtest/gtest.h>

#include "game/core/GenericRecords.h"

namespace
{
// Checks value semantics on records that the small helpers allocate anew at each call, so two
// equal records are distinct objects and Equals cannot pass by identity. The stack test likewise
// works on runtime objects alone. The component tests further down run on the test engine instead,
// and their fixture resets it before and after each test, so no object or name leaks into the
// next.
ServerCallIntArgs* Ints(int32_t a, int32_t b, int32_t c)
{
    return rt::NewObject<ServerCallIntArgs>(a, b, c);
}
// Only `c` may be null: it stays a null reference in the record, while `a` and `b` go straight to
// StringNew.
ServerCallTextArgs* Texts(const char* a, const char* b, const char* c)
{
    return rt::NewObject<ServerCallTextArgs>(rt::StringNew(a), rt::StringNew(b),
                                             c ? rt::StringNew(c) : nullptr);
}

TEST(ArgumentRecords, IntHashesAreThoseOfTheBackend)
{
    // Exact values are pinned, not just equality between records; the all-zero record must not
    // hash to zero either.
    EXPECT_EQ(Ints(1, 2, 3)->GetHashCode(), -1564936584);
    EXPECT_EQ(Ints(0, 0, 0)->GetHashCode(), -1481192236);
}

TEST(ArgumentRecords, EqualRecordsHashAlikeAndEachFieldCounts)
{
    EXPECT_TRUE(Texts("k", "v", "Int")->Equals(Texts("k", "v", "Int")));
    EXPECT_EQ(Texts("k", "v", "Int")->GetHashCode(), Texts("k", "v", "Int")->GetHashCode());
    EXPECT_FALSE(Texts("k", "v", "Int")->Equals(Texts("k", "w", "Int")));
    // A null field against a set one must compare unequal, and a record of another type gives
    // false as well.
    EXPECT_FALSE(Texts("k", "v", "Int")->Equals(Texts("k", "v", nullptr)));
    EXPECT_FALSE(Texts("k", "v", "Int")->Equals(Ints(1, 2, 3)));
    EXPECT_FALSE(Ints(1, 2, 3)->Equals(Ints(1, 2, 4)));
}

TEST(ArgumentRecords, TextFormNamesEachField)
{
    // A null text prints as nothing, which leaves two spaces before the closing brace.
    EXPECT_EQ(rt::StringToUtf8(Texts("coins", "5", nullptr)->ToString()),
              "{ key = coins, diff = 5, kind =  }");
    EXPECT_EQ(rt::StringToUtf8(Ints(1, -2, 3)->ToString()), "{ first = 1, second = -2, third = 3 }");
}

TEST(ListStackTest, EmptyPopAndPeekGiveTheDefault)
{
    auto* stack = rt::NewObject<ListStack<rt::String*>>();
    EXPECT_EQ(stack->Pop(), nullptr);
    EXPECT_EQ(stack->Peek(), nullptr);
    EXPECT_EQ(stack->TopIndex(), -1);
    rt::String* a = rt::StringNew("a");
    rt::String* b = rt::StringNew("b");
    stack->Push(a);
    stack->Push(b);
    EXPECT_EQ(stack->Peek(), b);
    EXPECT_EQ(stack->Pop(), b);
    EXPECT_EQ(stack->Pop(), a);
    // Two pushes and two pops end at 0, so the Pop on the empty stack above did not lower the
    // count.
    EXPECT_EQ(stack->Count(), 0);
    EXPECT_EQ(rt::NewObject<ListStack<int32_t>>()->Pop(), 0);
}
} // namespace

#include "game/core/tests/GameTestClasses.h"
#include "game/core/tests/GameTestNative.h"

namespace
{
class ComponentLookupTest : public testing::Test
{
protected:
    void SetUp() override { gametest::ResetEngine(); }
    void TearDown() override { gametest::ResetEngine(); }
};

TEST_F(ComponentLookupTest, ChildComponentsHaveOneEntryPerDirectChild)
{
    auto* root = gametest::Create<gametest::Plain>();
    auto* first = gametest::Create<gametest::Panel>();
    auto* second = gametest::Create<gametest::Plain>();
    auto* third = gametest::Create<gametest::Panel>();
    auto* grandchild = gametest::Create<gametest::Panel>();
    gametest::Place(first, "First", root);
    gametest::Place(second, "Second", root);
    gametest::Place(third, "Third", root);
    gametest::Place(grandchild, "Grandchild", first);

    rt::Array<gametest::Panel*>* found = GetChildComponents<gametest::Panel>(root);
    ASSERT_EQ(found->Length(), 3);
    EXPECT_EQ((*found)[0], first);
    // A child without a Panel keeps its slot as null, so indices match the child order; the
    // grandchild adds no fourth entry.
    EXPECT_EQ((*found)[1], nullptr);
    EXPECT_EQ((*found)[2], third);
}

TEST_F(ComponentLookupTest, GetOrAddAddsOnlyWhenMissing)
{
    auto* panel = gametest::Create<gametest::Panel>();
    EXPECT_EQ(GetOrAddComponent<gametest::Panel>(panel), panel);
    gametest::Plain* added = GetOrAddComponent<gametest::Plain>(panel);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->get_gameObject(), panel->get_gameObject());
    EXPECT_EQ(GetOrAddComponent<gametest::Plain>(panel), added);
    EXPECT_EQ(panel->get_gameObject()->GetComponents<gametest::Plain>()->Length(), 1) << "nothing added";
    // A destroyed component counts as none: a new one takes its place.
    gametest::Destroy(added);
    gametest::Plain* fresh = GetOrAddComponent<gametest::Plain>(panel);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, added);
    // The pointer test alone would also accept a destroyed wrapper; this conversion asks whether
    // the engine object is alive.
    EXPECT_TRUE(TorvoEngine::Object::op_Implicit(fresh));
    added = fresh;
    gametest::Place(panel, "Named", nullptr);
    // Place named the game object that both components share, so the Plain is found by the name
    // given through the panel.
    EXPECT_EQ(FindComponentByName<gametest::Plain>(rt::StringNew("Named")), added);
    EXPECT_EQ(FindComponentByName<gametest::Plain>(rt::StringNew("Unnamed")), nullptr);
}
} // namespace
