// Which of a style's eight states a control draws with: only states with a background are taken, focus
// may show the hover look unhovered, and an "on" control without an onNormal background falls back to
// normal.
#include <gtest/gtest.h>

#include "engine/imgui/GUIStyleDrawing.h"

#include <initializer_list>

namespace imgui_test
{
GUIStyle StyleWithBackgrounds(std::initializer_list<int32_t> states)
{
    GUIStyle style;
    for (int32_t index : states)
        style.states[index].background = 100 + index;
    return style;
}

TEST(GUIStyleStateTest, SelectionTakesOnlyStatesWithABackground)
{
    const struct
    {
        std::initializer_list<int32_t> backgrounds;
        bool hover, active, on, focus;
        GUIStyleStateIndex expected;
    } cases[] = {
        {{0, 1, 2, 3}, false, false, false, false, kStyleStateNormal},
        {{0, 1, 2, 3}, true, false, false, false, kStyleStateHover},
        {{0, 2, 3}, true, false, false, false, kStyleStateNormal},
        {{0, 1, 2, 3}, true, true, false, false, kStyleStateActive},
        {{0, 1, 3}, true, true, false, false, kStyleStateHover},
        {{0, 1, 2, 3}, false, true, false, false, kStyleStateNormal},
        {{0, 1, 2, 3}, false, false, false, true, kStyleStateFocused},
        {{0, 1, 2}, false, false, false, true, kStyleStateHover},
        {{0, 1, 2, 3}, true, true, false, true, kStyleStateActive},
        {{0, 4, 5, 6, 7}, true, false, true, false, kStyleStateOnHover},
        {{0, 4, 5, 6, 7}, true, true, true, true, kStyleStateOnActive},
        {{0, 4, 5, 6, 7}, false, false, true, true, kStyleStateOnFocused},
        {{0, 4}, false, false, true, false, kStyleStateOnNormal},
        {{0, 1, 2, 3}, false, false, true, false, kStyleStateNormal},
        {{0, 1, 2, 3}, true, false, true, false, kStyleStateNormal},
    };
    int row = 0;
    for (const auto& c : cases)
    {
        const GUIStyle style = StyleWithBackgrounds(c.backgrounds);
        EXPECT_EQ(c.expected, SelectStyleState(style, c.hover, c.active, c.on, c.focus)) << "row " << row;
        ++row;
    }
}
} // namespace imgui_test
