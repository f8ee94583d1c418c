// guisystem.Navigation: how directional input leaves a selectable control: not at all, by a search along
// one axis or both, or to four chosen neighbours. A value record stored with the control.
#pragma once

#include <cstdint>

#include "platform/runtime/ClassBuilder.h"

namespace guisystem
{
struct Selectable;

// Bit 1 enables the search left and right, bit 2 up and down; Explicit has neither bit.
enum class NavigationMode : int32_t
{
    None = 0,
    Horizontal = 1,
    Vertical = 2,
    Automatic = 3,
    Explicit = 4,
};

struct Navigation
{
    NavigationMode m_Mode;
    Selectable* m_SelectOnUp;
    Selectable* m_SelectOnDown;
    Selectable* m_SelectOnLeft;
    Selectable* m_SelectOnRight;

    NavigationMode get_mode() { return m_Mode; }
    void set_mode(NavigationMode value) { m_Mode = value; }
    Selectable* get_selectOnUp() { return m_SelectOnUp; }
    void set_selectOnUp(Selectable* value) { m_SelectOnUp = value; }
    Selectable* get_selectOnDown() { return m_SelectOnDown; }
    void set_selectOnDown(Selectable* value) { m_SelectOnDown = value; }
    Selectable* get_selectOnLeft() { return m_SelectOnLeft; }
    void set_selectOnLeft(Selectable* value) { m_SelectOnLeft = value; }
    Selectable* get_selectOnRight() { return m_SelectOnRight; }
    void set_selectOnRight(Selectable* value) { m_SelectOnRight = value; }

    bool SearchesHorizontally() const { return (static_cast<int32_t>(m_Mode) & 1) != 0; }
    bool SearchesVertically() const { return (static_cast<int32_t>(m_Mode) & 2) != 0; }

    // Automatic, no explicit targets: every selectable starts with it.
    static Navigation DefaultNavigation();
    // The modes as integers, then the targets up, down, left, right under the engine-object equality
    // (a destroyed control equals null).
    bool Equals(const Navigation& other) const;
    bool EqualsNavigation(Navigation other) { return Equals(other); }
};

void RegisterNavigationClasses(rt::Image* image);
} // namespace guisystem
