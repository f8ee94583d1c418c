/*
 * Covers a list of create and destroy callbacks ordered by number, and a holder that uses such a
 * list to manage one object. Callbacks receive a user data pointer and log to a shared event
 * vector, which the ordering tests clear first and then compare with the expected sequence. The
 * holder tests count constructions and destructions instead. Each test makes its own list, so no
 * entries carry over from one to the next.
 */
#include "engine/core/utilities/RegisteredStatic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Events;

// Passed to the callbacks as a bare pointer, so it must stay alive until the last pass that uses
// it has run.
struct Tagged
{
    StaticCallbackList* list;
    const char* name;
};

void CreateTagged(void* userData)
{
    g_Events.push_back(std::string("create ") + static_cast<Tagged*>(userData)->name);
}
void DestroyTagged(void* userData)
{
    g_Events.push_back(std::string("destroy ") + static_cast<Tagged*>(userData)->name);
}

// Global because it is registered from inside a callback and must still exist after that callback
// returns.
Tagged g_Late{nullptr, "late"};
// Adds an entry to the list while the list is running its create pass. Its order of -100 is lower
// than that of the entries already there.
void CreateAndAddAnother(void* userData)
{
    Tagged* self = static_cast<Tagged*>(userData);
    g_Events.push_back(std::string("create ") + self->name);
    g_Late.list = self->list;
    self->list->Add(&CreateTagged, &DestroyTagged, -100, &g_Late);
}

// The counters are static and shared by all instances, so a test has to reset them before it
// counts.
struct Counted
{
    static int constructed;
    static int destroyed;
    int value = 42;
    Counted() { ++constructed; }
    ~Counted() { ++destroyed; }
};
int Counted::constructed = 0;
int Counted::destroyed = 0;
} // namespace

TEST(StaticCallbackList, CreatesInAscendingOrderAndDestroysInReverse)
{
    g_Events.clear();
    auto list = std::make_unique<StaticCallbackList>();
    Tagged five{list.get(), "5"};
    Tagged minusOne{list.get(), "-1"};
    Tagged zero{list.get(), "0"};
    Tagged destroyOnly{list.get(), "destroy-only"};
    list->Add(&CreateTagged, &DestroyTagged, 5, &five);
    list->Add(&CreateTagged, &DestroyTagged, -1, &minusOne);
    // Register hands back its first argument, here 7.
    EXPECT_EQ(list->Register(7, &CreateTagged, &DestroyTagged, 0, &zero), 7);
    // An entry without a create function is skipped in the create pass but keeps its place in the
    // destroy pass: the orders 5, 3, 0, -1 put it right after "5".
    list->Add(nullptr, &DestroyTagged, 3, &destroyOnly);

    list->RunCreate();
    list->RunCreate(); // each entry once
    list->RunDestroy();
    const std::vector<std::string> expected = {
        "create -1", "create 0", "create 5", "destroy 5", "destroy destroy-only", "destroy 0", "destroy -1"};
    EXPECT_EQ(g_Events, expected);
}

TEST(StaticCallbackList, EntriesAddedDuringThePassRunInIt)
{
    g_Events.clear();
    auto list = std::make_unique<StaticCallbackList>();
    Tagged adder{list.get(), "adder"};
    Tagged other{list.get(), "other"};
    list->Add(&CreateAndAddAnother, &DestroyTagged, 0, &adder);
    list->Add(&CreateTagged, &DestroyTagged, 1, &other);
    list->RunCreate();
    // The late entry runs last despite its order of -100. The entries known at the start of the
    // pass go first, and what they add follows.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"create adder", "create other", "create late"}));
    EXPECT_EQ(list->GetCount(), 3);

    // A second pass creates only what was added since.
    Tagged newer{list.get(), "newer"};
    list->Add(&CreateTagged, &DestroyTagged, 9, &newer);
    g_Events.clear();
    list->RunCreate();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"create newer"}));
}

TEST(StaticCallbackList, The401stEntryEndsTheProcess)
{
    auto list = std::make_unique<StaticCallbackList>();
    for (int i = 0; i < StaticCallbackList::kMaxEntries; ++i)
        list->Add(nullptr, nullptr, i, nullptr);
    EXPECT_EQ(list->GetCount(), 400);
    // The statement runs in a child process, so the exit does not end the test run.
    EXPECT_EXIT(list->Add(nullptr, nullptr, 0, nullptr), ::testing::ExitedWithCode(255), "");
}

TEST(RegisteredStatic, CreationModes)
{
    Counted::constructed = 0;
    Counted::destroyed = 0;
    auto list = std::make_unique<StaticCallbackList>();

    // The object exists as soon as the constructor returns, without any pass over the list.
    RegisteredStatic<Counted> now(kMemUtility, 16, "Now", "Tests", kRegisteredStaticCreateNow, 0, *list);
    EXPECT_NE(now.GetIfExists(), nullptr);
    EXPECT_EQ(Counted::constructed, 1);

    // This one waits for RunCreate, so the count goes from 1 to 2 there.
    RegisteredStatic<Counted> atStartup(kMemUtility, 16, "AtStartup", "", kRegisteredStaticCreateAtStartup, 0,
                                        *list);
    RegisteredStatic<Counted> lazy(kMemUtility, 64, "Lazy", "", kRegisteredStaticCreateOnFirstUse, 0, *list);
    EXPECT_EQ(atStartup.GetIfExists(), nullptr);
    list->RunCreate();
    ASSERT_NE(atStartup.GetIfExists(), nullptr);
    EXPECT_EQ(atStartup.GetIfExists()->value, 42);
    EXPECT_EQ(lazy.GetIfExists(), nullptr); // not created by the pass
    EXPECT_EQ(Counted::constructed, 2);

    // The first Get builds the object and later calls return the same one, so the count stops at
    // 3.
    Counted* object = lazy.Get();
    ASSERT_NE(object, nullptr);
    // The second constructor argument is the alignment, 64 for this holder.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % 64, 0u);
    EXPECT_EQ(lazy.Get(), object);
    EXPECT_EQ(Counted::constructed, 3);

    // One pass destroys the objects of all three modes, and the holders then report null again
    // rather than a stale pointer.
    list->RunDestroy();
    EXPECT_EQ(Counted::destroyed, 3);
    EXPECT_EQ(now.GetIfExists(), nullptr);
    EXPECT_EQ(atStartup.GetIfExists(), nullptr);
    EXPECT_EQ(lazy.GetIfExists(), nullptr);
}

TEST(RegisteredStatic, NamesKeepAtMost31Characters)
{
    auto list = std::make_unique<StaticCallbackList>();
    // 40 characters are cut to 31, and a null area reads as an empty string.
    const std::string longName(40, 'n');
    RegisteredStatic<Counted> holder(kMemUtility, 16, longName.c_str(), nullptr,
                                     kRegisteredStaticCreateOnFirstUse, 0, *list);
    EXPECT_EQ(std::string(holder.GetName()), std::string(31, 'n'));
    EXPECT_STREQ(holder.GetArea(), "");
    EXPECT_EQ(holder.GetLabel(), kMemUtility);
    EXPECT_EQ(list->GetCount(), 1); // the destroy function is registered in every mode
}
