// Navigation out of a selectable control on an overlay canvas: the default record, the typed equality
// under engine-object equality, and which neighbour each mode finds (automatic search along the mode's
// axes, the explicit targets as they stand, none at all).
#include <gtest/gtest.h>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/ui/guisystem/controls/Navigation.h"
#include "engine/ui/guisystem/controls/Selectable.h"
#include "engine/ui/guisystem/tests/OverlayCanvasFixture.h"

namespace guisystem_navigation_tests
{
namespace TE = TorvoEngine;
using namespace guisystem;

class NavigationTest : public guisystem_tests::OverlayCanvasTest
{
protected:
    // A 100 x 50 control with its bottom-left corner at (x, y) of the screen.
    Selectable* MakeControl(const char* name, float x, float y)
    {
        ::GameObject* go = MakeObject(name, m_canvasObject);
        auto* rect = static_cast<TE::RectTransform*>(Script(go)->get_transform());
        rect->set_anchorMin(TE::Vector2{0, 0});
        rect->set_anchorMax(TE::Vector2{0, 0});
        rect->set_pivot(TE::Vector2{0, 0});
        rect->set_anchoredPosition(TE::Vector2{x, y});
        rect->set_sizeDelta(TE::Vector2{100, 50});
        return Script(go)->AddComponent<Selectable>();
    }
    static Navigation Record(NavigationMode mode, Selectable* up = nullptr, Selectable* right = nullptr)
    {
        Navigation n = Navigation::DefaultNavigation();
        n.m_Mode = mode;
        n.m_SelectOnUp = up;
        n.m_SelectOnRight = right;
        return n;
    }
};

TEST_F(NavigationTest, TheDefaultIsAutomaticAndEqualityComparesModesAndTargets)
{
    const Navigation n = Navigation::DefaultNavigation();
    EXPECT_EQ(n.m_Mode, NavigationMode::Automatic);
    EXPECT_EQ(n.m_SelectOnUp, nullptr);
    EXPECT_EQ(n.m_SelectOnDown, nullptr);
    EXPECT_EQ(n.m_SelectOnLeft, nullptr);
    EXPECT_EQ(n.m_SelectOnRight, nullptr);

    Selectable* a = MakeControl("A", 100, 100);
    Selectable* b = MakeControl("B", 400, 100);
    EXPECT_TRUE(Record(NavigationMode::Explicit, a).Equals(Record(NavigationMode::Explicit, a)));
    EXPECT_FALSE(Record(NavigationMode::Explicit, a).Equals(Record(NavigationMode::Explicit, b)));
    EXPECT_FALSE(Record(NavigationMode::Explicit, a).Equals(Record(NavigationMode::Automatic, a)));
    // Targets destroyed on both sides equal null, and so each other.
    const Navigation left = Record(NavigationMode::Explicit, a, nullptr);
    const Navigation right = Record(NavigationMode::Explicit, nullptr, b);
    TE::Object::DestroyImmediate(a->get_gameObject());
    TE::Object::DestroyImmediate(b->get_gameObject());
    EXPECT_TRUE(left.Equals(right));
}

TEST_F(NavigationTest, EachModeFindsItsOwnNeighbours)
{
    Selectable* from = MakeControl("From", 100, 100);
    Selectable* east = MakeControl("East", 400, 100);
    Selectable* north = MakeControl("North", 100, 400);
    struct Case
    {
        const char* name;
        Navigation navigation;
        Selectable* right;
        Selectable* above;
    };
    const Case cases[] = {
        {"automatic", Record(NavigationMode::Automatic), east, north},
        {"horizontal only", Record(NavigationMode::Horizontal), east, nullptr},
        {"vertical only", Record(NavigationMode::Vertical), nullptr, north},
        {"none", Record(NavigationMode::None), nullptr, nullptr},
        // Explicit: the targets as given, a null one finds nothing and no search is made instead.
        {"explicit", Record(NavigationMode::Explicit, nullptr, north), north, nullptr},
    };
    for (const Case& c : cases)
    {
        from->set_navigation(c.navigation);
        EXPECT_EQ(from->NeighbourOnRight(), c.right) << c.name;
        EXPECT_EQ(from->NeighbourAbove(), c.above) << c.name;
        EXPECT_EQ(from->NeighbourOnLeft(), nullptr) << c.name;
        EXPECT_EQ(from->NeighbourBelow(), nullptr) << c.name;
    }
}
} // namespace guisystem_navigation_tests
