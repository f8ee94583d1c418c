// The input event queue and the native event record it copies in and out: dropped types, order,
// search from the back, and command names that survive copies and self-assignment.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/interfaces/GUIEventManager.h"

namespace
{
// With the default null command the event carries no name at all, which the tests tell apart from
// an empty one.
NativeEvent MakeEvent(int64_t type, int32_t display, const char* command = nullptr)
{
    NativeEvent event(display);
    event.type = type;
    event.SetCommandName(command);
    return event;
}
} // namespace

TEST(NativeEvent, ConstructionCopyAndSelfAssignment)
{
    NativeEvent fresh(3);
    EXPECT_EQ(kNativeEventIgnore, fresh.type);
    EXPECT_EQ(3, fresh.displayIndex);
    EXPECT_EQ(nullptr, fresh.commandName);
    EXPECT_STREQ("", fresh.GetCommandName());

    NativeEvent original = MakeEvent(kNativeEventKeyDown, 1, "Copy");
    NativeEvent copy(original);
    // Different pointers show that the copy has its own text instead of sharing the original's.
    EXPECT_NE(original.commandName, copy.commandName);
    EXPECT_STREQ("Copy", copy.commandName);

    NativeEvent& alias = copy;
    // A self-assignment through the reference: an operator that released the old text before
    // copying it would lose "Copy" here.
    copy = alias;
    EXPECT_STREQ("Copy", copy.commandName);

    // Assigning an event without a command must also remove the name the target had.
    copy = fresh;
    EXPECT_EQ(nullptr, copy.commandName);
    EXPECT_EQ(3, copy.displayIndex);
}

TEST(GUIEventManager, QueueDropsIgnoreAndEnterWindowAndKeepsOrder)
{
    GUIEventManager& queue = GetGUIEventManager();
    // The queue is shared, so events left in it would upset the count below.
    queue.Clear();
    queue.QueueEvent(MakeEvent(kNativeEventIgnore, 0));
    queue.QueueEvent(MakeEvent(kNativeEventMouseEnterWindow, 0));
    queue.QueueEvent(MakeEvent(kNativeEventMouseDown, 0, "first"));
    queue.QueueEvent(MakeEvent(kNativeEventMouseUp, 1));
    queue.QueueEvent(MakeEvent(kNativeEventMouseDrag, 0));
    ASSERT_EQ(3, queue.GetEventCount());

    // Display 0 has the mouse down and the drag; the search from the back must find the drag.
    const NativeEvent* last = queue.FindLastEventWithIndex(0);
    ASSERT_NE(nullptr, last);
    EXPECT_EQ(kNativeEventMouseDrag, last->type);
    EXPECT_EQ(nullptr, queue.FindLastEventWithIndex(7));

    // Takes out the mouse up, leaving down and drag.
    queue.RemoveEventAt(1);
    NativeEvent out;
    ASSERT_TRUE(queue.GetNextEvent(out));
    EXPECT_EQ(kNativeEventMouseDown, out.type);
    EXPECT_STREQ("first", out.commandName);
    ASSERT_TRUE(queue.GetNextEvent(out));
    EXPECT_EQ(kNativeEventMouseDrag, out.type);
    // The same record is reused, so "first" from the previous event must not linger.
    EXPECT_EQ(nullptr, out.commandName);
    EXPECT_FALSE(queue.GetNextEvent(out));
}
