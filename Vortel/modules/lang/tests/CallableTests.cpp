// The move-only callable of the event queue and the list that holds them: every kind of callable (bytes
// that move as they are, a callable with a destructor, one too large for the entry, an empty one) is
// called once, destroyed once, and moves through a growing list and a swap without losing anything.
#include "Vortel/modules/lang/CallableList.h"
#include "Vortel/modules/lang/InlineCallable.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

using lang::CallableList;
using lang::InlineCallable;

struct Counts
{
    int calls = 0;
    int destroyed = 0; // of the callables' shared state, once all copies are gone
};

// A callable for each kind, sharing its counts through a pointer (the trivial one) or a shared_ptr whose
// deleter counts the destruction (the others).
InlineCallable make(const std::string& kind, Counts& counts)
{
    std::shared_ptr<int> owner(new int(0),
                               [&counts](int* p)
                               {
                                   ++counts.destroyed;
                                   delete p;
                               });
    if (kind == "trivial")
        return InlineCallable([c = &counts] { ++c->calls; });
    if (kind == "with destructor")
        return InlineCallable([owner, c = &counts] { ++c->calls; });
    if (kind == "large")
    {
        std::array<char, 200> padding{};
        return InlineCallable([owner, padding, c = &counts] { c->calls += 1 + padding[0]; });
    }
    if (kind == "std::function")
        return InlineCallable(std::function<void()>([owner, c = &counts] { ++c->calls; }));
    return InlineCallable(std::function<void()>());
}

TEST(InlineCallable, EveryKindIsCalledAndDestroyedOnceThroughMovesAndAGrowingList)
{
    // Each made callable's shared state is destroyed once: with the callable, or when make() returns for
    // the kinds that do not capture it.
    struct Case
    {
        const char* kind;
        bool empty;
    };
    const Case cases[] = {
        {"trivial", false},         // a pointer: its bytes move as they are
        {"with destructor", false}, // a shared_ptr: moved and destroyed through the table
        {"large", false},           // too large for the entry: on the heap
        {"std::function", false},   // a std::function, larger than the entry: on the heap
        {"empty", true},            // an empty std::function: an empty callable
    };
    for (const Case& c : cases)
    {
        Counts counts;
        {
            CallableList list;
            constexpr int kEach = 100; // several growths of the list
            for (int i = 0; i < kEach; ++i)
            {
                InlineCallable callable = make(c.kind, counts);
                EXPECT_EQ(static_cast<bool>(callable), !c.empty) << c.kind;
                InlineCallable moved(std::move(callable));
                EXPECT_FALSE(callable) << c.kind << ": moved from";
                list.push_back(std::move(moved));
            }
            CallableList other;
            other.swap(list);
            EXPECT_TRUE(list.empty());
            ASSERT_EQ(other.size(), size_t(kEach));
            for (InlineCallable& entry : other)
            {
                InlineCallable taken = std::move(entry);
                if (taken)
                    taken();
            }
            EXPECT_EQ(counts.calls, c.empty ? 0 : kEach) << c.kind;
            EXPECT_EQ(counts.destroyed, kEach) << c.kind << ": all gone once run";
            // Entries not taken out are destroyed by the list.
            for (int i = 0; i < 10; ++i)
                list.push_back(make(c.kind, counts));
        }
        EXPECT_EQ(counts.calls, c.empty ? 0 : 100) << c.kind;
        EXPECT_EQ(counts.destroyed, 110) << c.kind << ": the list destroys what it holds";
    }
}

TEST(InlineCallable, AssignmentDestroysTheOldCallableAndResetEmpties)
{
    Counts first;
    Counts second;
    InlineCallable callable = make("with destructor", first);
    callable = make("large", second);
    EXPECT_EQ(first.destroyed, 1);
    callable();
    EXPECT_EQ(second.calls, 1);
    callable.reset();
    EXPECT_FALSE(callable);
    EXPECT_EQ(second.destroyed, 1);
}

} // namespace
