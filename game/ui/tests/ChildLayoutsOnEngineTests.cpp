// The list screens' child layouts on the real engine: the grid's places in rows and columns for each
// alignment (inactive children keep their places and take none), the listener after every layout, the
// footer that follows the grid's last row, and the line layout's directions with its centred row and
// column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/ui/ChildLayouts.h"
#include "platform/runtime/ClassBuilder.h"

namespace child_layout_tests
{
namespace TE = TorvoEngine;
using TE::Vector3;

// The listener is a free function without a target object, so its count has to live in a global;
// SetUp clears it for each test.
int g_laidOut = 0;
void CountLayout()
{
    ++g_laidOut;
}

class ChildLayoutsOnEngine : public testing::Test
{
protected:
    void SetUp() override { g_laidOut = 0; }
    void TearDown() override
    {
        // Newest first, so children go before their parent and the footer before the grid it
        // follows. Objects that are already destroyed are skipped.
        for (auto it = m_made.rbegin(); it != m_made.rend(); ++it)
            if (TE::Object::op_Implicit(*it))
                TE::Object::DestroyImmediate(*it);
    }
    TE::GameObject* Make(const char* name, TE::GameObject* parent)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        if (parent != nullptr)
            m_made.back()->get_transform()->set_parent(parent->get_transform());
        m_made.back()->get_transform()->set_localPosition(Vector3{99, 99, 99});
        return m_made.back();
    }
    // Builds a new grid at the origin and points m_children at its entries only. Earlier grids
    // stay in m_made until TearDown. The inactive list holds indices in creation order and must
    // stay below children, as they are not checked.
    layout::GridLayout* Grid(int children, std::vector<int> inactive = {})
    {
        TE::GameObject* root = Make("Grid", nullptr);
        root->get_transform()->set_localPosition(Vector3{0, 0, 0});
        auto* grid = root->AddComponent<layout::GridLayout>();
        m_children.clear();
        for (int i = 0; i < children; ++i)
            m_children.push_back(Make("Entry", root));
        for (int i : inactive)
            m_children[static_cast<size_t>(i)]->SetActive(false);
        return grid;
    }
    // Gives a place as text so that whole lists can be compared and printed. The cast drops
    // fractions, so it suits only places on whole units, and z is not covered.
    std::string At(size_t i)
    {
        const Vector3 p = m_children[i]->get_transform()->get_localPosition();
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }

    rt::Frame m_frame;
    std::vector<TE::GameObject*> m_made;
    std::vector<TE::GameObject*> m_children;
};

TEST_F(ChildLayoutsOnEngine, TheGridPlacesItsActiveChildrenByDirectionAndAlignment)
{
    struct Case
    {
        const char* name;
        int children;
        std::vector<int> inactive;
        // As the places show, direction 0 fills rows and 1 fills columns. Alignment 0 starts a row
        // at the origin, 1 ends it there and 2 centres it on the origin.
        int32_t direction, alignment, perLine;
        std::vector<std::string> places; // of every child, inactive ones where they were (99, 99)
    };
    // Spacing is not set, so the steps of 2 are the component's defaults. Seven children in lines
    // of three put child 6 in column 0 of row 2, at 0,-4. Three centred children start at -2,
    // right alignment puts the last of two at 0, and with direction 1 the third child opens a
    // second column at x = 2.
    const std::vector<Case> cases = {
        {"three centred in lines of five", 3, {}, 0, 2, 5, {"-2,0", "0,0", "2,0"}},
        {"seven in lines of three", 7, {}, 0, 0, 3, {"0,0", "2,0", "4,0", "0,-2", "2,-2", "4,-2", "0,-4"}},
        {"right aligned", 2, {}, 0, 1, 5, {"-2,0", "0,0"}},
        {"an inactive child takes no place", 3, {1}, 0, 0, 5, {"0,0", "99,99", "2,0"}},
        {"columns ignore the alignment", 3, {}, 1, 2, 2, {"0,0", "0,-2", "2,0"}},
        {"no entries per line count as one", 2, {}, 0, 0, 0, {"0,0", "0,-2"}},
    };
    for (const Case& row : cases)
    {
        layout::GridLayout* grid = Grid(row.children, row.inactive);
        grid->m_direction = row.direction;
        grid->m_alignment = row.alignment;
        grid->m_perLine = row.perLine;
        grid->Layout();
        std::vector<std::string> places;
        for (size_t i = 0; i < m_children.size(); ++i)
            places.push_back(At(i));
        EXPECT_EQ(places, row.places) << row.name;
    }
}

TEST_F(ChildLayoutsOnEngine, TheListenerHearsEveryLayoutAndTheFooterFollowsTheLastRow)
{
    layout::GridLayout* grid = Grid(0);
    // The delegate's target is null because CountLayout is not a member of any object.
    grid->add_LaidOut(rt::NewDelegate<GameAction, &CountLayout>(nullptr));
    grid->Layout();
    EXPECT_EQ(g_laidOut, 1) << "no active child: the listener still runs";
    // A place away from the origin shows that the footer takes both x and y from the grid's world
    // position.
    grid->get_transform()->set_position(Vector3{1, 5, 0});
    for (int i = 0; i < 4; ++i)
        Make("Entry", grid->get_gameObject());
    grid->get_transform()->GetChild(3)->get_gameObject()->SetActive(false);

    TE::GameObject* footerObject = Make("Footer", nullptr);
    // The object is inactive while the component is added, so the footer does not wake until
    // m_grid has been set.
    footerObject->SetActive(false);
    auto* footer = footerObject->AddComponent<layout::GridFooter>();
    footer->m_grid = grid;
    footerObject->SetActive(true); // wakes: placed, then following the grid
    // Four children of 2 units (the inactive one counts): 8 below the grid.
    const Vector3 placed = footerObject->get_transform()->get_position();
    EXPECT_FLOAT_EQ(placed.x, 1.0f);
    // The grid is at y = 5 and 4 * 2 = 8 units are taken off, which gives -3.
    EXPECT_FLOAT_EQ(placed.y, -3.0f);
    Make("Entry", grid->get_gameObject());
    // The fifth child moves the footer to 5 - 5 * 2 = -5 through the refresh alone; the test does
    // not touch the footer.
    grid->Refresh();
    EXPECT_FLOAT_EQ(footerObject->get_transform()->get_position().y, -5.0f);
    // One call from the first Layout and one from Refresh. Waking the footer added none.
    EXPECT_EQ(g_laidOut, 2);
    footer->m_mode = 0;
    // A sixth child would put a following footer at -7, so staying at -5 shows that it no longer
    // moves.
    Make("Entry", grid->get_gameObject());
    grid->Layout();
    EXPECT_FLOAT_EQ(footerObject->get_transform()->get_position().y, -5.0f) << "mode 0 does not follow";
}

TEST_F(ChildLayoutsOnEngine, TheLineLayoutSpacesItsActiveItemsAlongItsDirection)
{
    struct Case
    {
        int32_t code;
        std::vector<std::string> places;
    };
    // Code 0 runs right, 1 left, 2 down and 3 up; 4 centres a row and 5 centres a column that
    // starts at the top. An unknown code such as 9 gives the same places as 3.
    const std::vector<Case> cases = {
        {0, {"0,0", "2,0", "4,0"}}, {1, {"0,0", "-2,0", "-4,0"}}, {2, {"0,0", "0,-2", "0,-4"}},
        {3, {"0,0", "0,2", "0,4"}}, {4, {"-2,0", "0,0", "2,0"}},  {5, {"0,2", "0,0", "0,-2"}},
        {9, {"0,0", "0,2", "0,4"}},
    };
    TE::GameObject* root = Make("Line", nullptr);
    // The root stays inactive for the whole test, yet its items are placed. The layout therefore
    // goes by each item's own active flag and not by whether its parents are active.
    root->SetActive(false);
    auto* line = root->AddComponent<layout::LineLayout>();
    line->m_spacing = 2.0f;
    m_children.clear();
    for (int i = 0; i < 3; ++i)
    {
        m_children.push_back(Make("Item", root));
        // The list can be filled straight after AddComponent, although the component has not woken
        // on its inactive object.
        line->m_items->Add(m_children.back());
    }
    for (const Case& row : cases)
    {
        // The same items are laid out again for every code, so a layout has to set both
        // coordinates. After code 1 leaves item 1 at -2,0, code 2 must give 0,-2 and not -2,-2.
        line->m_lineDirection = row.code;
        line->Layout();
        std::vector<std::string> places;
        for (size_t i = 0; i < m_children.size(); ++i)
            places.push_back(At(i));
        EXPECT_EQ(places, row.places) << "code " << row.code;
    }
    // An inactive item keeps its place; the centred row counts only the active ones.
    m_children[1]->get_transform()->set_localPosition(Vector3{99, 99, 99});
    m_children[1]->SetActive(false);
    line->m_lineDirection = layout::LineLayout::kCentredRow;
    line->Layout();
    // Two active items, 2 apart and centred, lie at -1 and 1. Counting the inactive one would
    // leave them at -2 and 2.
    EXPECT_EQ(At(0), "-1,0");
    EXPECT_EQ(At(1), "99,99");
    EXPECT_EQ(At(2), "1,0");
    line->RemoveItem(m_children[2]);
    // Only the removed item leaves the list; the inactive one is still in it.
    EXPECT_EQ(line->m_items->get_Count(), 2);
}
} // namespace child_layout_tests
