// The two type filters a control reads an event through: press-like events outside the clip read as
// Ignore, and while a control is hot, events outside the clip reach only the hot (and, for key and
// wheel events, the keyboard) control.
#include <gtest/gtest.h>

#include "engine/interfaces/NativeEvent.h"

namespace imgui_test
{
NativeEvent MakeTyped(int64_t type)
{
    NativeEvent event(0);
    event.type = type;
    return event;
}

TEST(NativeEventFilterTest, FilteredTypeIgnoresOnlyPressLikeEventsOutsideTheClip)
{
    for (int64_t type = 0; type <= 16; ++type)
    {
        const NativeEvent event = MakeTyped(type);
        const bool pressLike = type == 0 || type == 1 || type == 9 || type == 10 || type == 16;
        EXPECT_EQ(type, event.GetFilteredType(true)) << "type " << type;
        EXPECT_EQ(pressLike ? int64_t(kNativeEventIgnore) : type, event.GetFilteredType(false))
            << "type " << type;
    }
    // Types beyond the mask's range pass unchanged rather than shifting past its width.
    EXPECT_EQ(40, MakeTyped(40).GetFilteredType(false));
    EXPECT_EQ(-1, MakeTyped(-1).GetFilteredType(false));
}

TEST(NativeEventFilterTest, TypeForControlHonoursHotAndKeyboardControls)
{
    struct Case
    {
        int64_t type;
        int32_t control;
        NativeEventFilterState state;
        int64_t expected;
    };
    const Case cases[] = {
        // No hot control: the plain filter.
        {kNativeEventMouseDrag, 6, {false, 0, 0}, kNativeEventMouseDrag},
        {kNativeEventMouseDown, 6, {false, 0, 0}, kNativeEventIgnore},
        {kNativeEventMouseDown, 6, {true, 0, 0}, kNativeEventMouseDown},
        {kNativeEventKeyDown, 6, {false, 0, 7}, kNativeEventKeyDown},
        // A hot control keeps pointer events outside the clip to itself.
        {kNativeEventMouseDrag, 5, {false, 5, 0}, kNativeEventMouseDrag},
        {kNativeEventMouseDrag, 6, {false, 5, 0}, kNativeEventIgnore},
        {kNativeEventMouseUp, 5, {false, 5, 0}, kNativeEventMouseUp},
        {kNativeEventMouseUp, 7, {false, 5, 7}, kNativeEventIgnore},
        {kNativeEventMouseDrag, 6, {true, 5, 0}, kNativeEventMouseDrag},
        // Key and wheel events reach the hot and the keyboard control only.
        {kNativeEventKeyDown, 5, {false, 5, 7}, kNativeEventKeyDown},
        {kNativeEventKeyDown, 7, {false, 5, 7}, kNativeEventKeyDown},
        {kNativeEventKeyDown, 6, {false, 5, 7}, kNativeEventIgnore},
        {kNativeEventKeyUp, 6, {true, 5, 7}, kNativeEventKeyUp},
        {kNativeEventScrollWheel, 8, {false, 5, 7}, kNativeEventIgnore},
        {kNativeEventScrollWheel, 7, {false, 5, 7}, kNativeEventScrollWheel},
        // Types above the wheel pass to everyone while a control is hot, the press-like 9, 10 and 16 too.
        {kNativeEventRepaint, 6, {false, 5, 7}, kNativeEventRepaint},
        {kNativeEventUsed, 6, {false, 5, 7}, kNativeEventUsed},
        {10, 6, {false, 5, 7}, 10},
        {kNativeEventMouseEnterWindow, 6, {false, 5, 0}, kNativeEventMouseEnterWindow},
    };
    for (const Case& c : cases)
    {
        const NativeEvent event = MakeTyped(c.type);
        EXPECT_EQ(c.expected, event.GetTypeForControl(c.control, c.state))
            << "type " << c.type << " control " << c.control << " hot " << c.state.hotControl << " keyboard "
            << c.state.keyboardControl << " inside " << c.state.inside;
    }
}

TEST(NativeEventFilterTest, UseMarksTheEventUsed)
{
    NativeEvent event = MakeTyped(kNativeEventMouseDown);
    event.Use();
    EXPECT_EQ(kNativeEventUsed, event.type);
    EXPECT_EQ(kNativeEventUsed, event.GetTypeForControl(3, {false, 0, 0}));
}
} // namespace imgui_test
