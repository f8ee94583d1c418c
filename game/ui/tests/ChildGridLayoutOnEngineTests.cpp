// The child grid layout on the real engine: the three layouts' positions from the visible children (a
// child counts only while active with an enabled renderer), balanced columns for small counts, an
// unknown layout that moves nothing, and the layout run by the engine when the component starts.
#include <gtest/gtest.h>

#include <vector>

#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "game/ui/ChildGridLayout.h"
#include "platform/runtime/ClassBuilder.h"

namespace child_grid_tests
{
namespace TE = TorvoEngine;
using TE::Vector3;

// Each test gets a fresh grid object with x spacing 2 and y spacing 3, so the expected coordinates
// are multiples or halves of those numbers. m_made holds every object created through Make, for
// cleanup; m_items holds only the children made by Item, in creation order, and is what At
// indexes.
class ChildGridOnEngine : public testing::Test
{
protected:
    void SetUp() override
    {
        m_root = Make("Grid", nullptr);
        m_grid = m_root->AddComponent<ChildGridLayout>();
        ASSERT_NE(m_grid, nullptr);
        m_grid->m_spacingX = 2.0f;
        m_grid->m_spacingY = 3.0f;
    }
    void TearDown() override
    {
        // Creation order puts the grid first, and destroying it takes its children with it. The
        // op_Implicit test then skips those children, as well as items a test destroyed itself, so
        // nothing is destroyed twice.
        for (TE::GameObject* go : m_made)
            if (TE::Object::op_Implicit(go))
                TE::Object::DestroyImmediate(go);
    }
    TE::GameObject* Make(const char* name, TE::GameObject* parent)
    {
        m_made.push_back(rt::NewObject<TE::GameObject>(rt::StringNew(name)));
        if (parent != nullptr)
            m_made.back()->get_transform()->set_parent(parent->get_transform());
        return m_made.back();
    }
    // A child with a renderer (on itself or, with `nested`, on a grandchild), placed away from the grid.
    TE::GameObject* Item(bool nested = false)
    {
        TE::GameObject* item = Make("Item", m_root);
        // With nested set, the renderer sits on a new child of the item. That carrier goes into
        // m_made but not into m_items, because the layout is expected to move the item and not its
        // art.
        TE::GameObject* carrier = nested ? Make("Art", item) : item;
        carrier->AddComponent<TE::SpriteRenderer>();
        // No layout in these tests produces 99, so a child still at this place was not moved.
        item->get_transform()->set_localPosition(Vector3{99, 99, 99});
        m_items.push_back(item);
        return item;
    }
    void Items(int n)
    {
        for (int i = 0; i < n; ++i)
            Item();
    }
    Vector3 At(size_t i) { return m_items[i]->get_transform()->get_localPosition(); }

    rt::Frame m_frame;
    std::vector<TE::GameObject*> m_made;
    std::vector<TE::GameObject*> m_items;
    TE::GameObject* m_root = nullptr;
    ChildGridLayout* m_grid = nullptr;
};

TEST_F(ChildGridOnEngine, ColumnsAndRowsFromTheVisibleCount)
{
    struct Case
    {
        int items;
        int32_t columns;
        bool balanced;
        // What GetColumns returns, which can be below the configured number when balanced: 3 items
        // use 2 of 4 columns and 5 use 3, while 6 and 8 keep all 4. Unbalanced, 2 items still
        // report 3 columns.
        int32_t usedColumns;
        // Nine items in 4 columns need 3 rows, the last holding 9 - 8 = 1. An empty grid still
        // reports one row, with 0 items in it.
        int32_t rows;
        int32_t lastRowItems;
    };
    const Case cases[] = {
        {9, 4, false, 4, 3, 1}, {3, 4, true, 2, 2, 1}, {5, 4, true, 3, 2, 2},  {6, 4, true, 4, 2, 2},
        {8, 4, true, 4, 2, 4},  {1, 4, true, 1, 1, 1}, {0, 4, false, 4, 1, 0}, {2, 3, false, 3, 1, 2},
    };
    for (const Case& c : cases)
    {
        // The cases share one grid, so the previous children must be gone before the next count.
        // DestroyImmediate removes them at once; a leftover would be added to CountVisibleItems.
        for (TE::GameObject* item : m_items)
            TE::Object::DestroyImmediate(item);
        m_items.clear();
        Items(c.items);
        m_grid->m_columns = c.columns;
        m_grid->m_balanced = c.balanced;
        SCOPED_TRACE(testing::Message()
                     << c.items << " items, " << c.columns << " columns" << (c.balanced ? " balanced" : ""));
        EXPECT_EQ(m_grid->CountVisibleItems(), c.items);
        EXPECT_EQ(m_grid->GetColumns(), c.usedColumns);
        EXPECT_EQ(m_grid->GetRows(), c.rows);
        EXPECT_EQ(m_grid->GetItemsInRow(c.rows - 1), c.lastRowItems);
        // A row index just past the end gives 0, not a negative remainder.
        EXPECT_EQ(m_grid->GetItemsInRow(c.rows), 0);
        // Columns wrap around: with 4 columns, item 5 is in column 1. With a single column, item 2
        // is in column 0, which is why the expectation is 1 % usedColumns and not plain 1.
        EXPECT_EQ(m_grid->GetColumnOf(c.usedColumns + 1), 1 % c.usedColumns);
    }
}

TEST_F(ChildGridOnEngine, TheThreeLayouts)
{
    Items(6);
    // Six items use 4 columns whether or not the grid is balanced, so m_balanced can keep its
    // default here.
    m_grid->m_columns = 4;
    // k: 0 1 2 3 | 4 5 (rows of 4 and 2)
    m_grid->m_layout = ChildGridLayout::kRowsRight;
    m_grid->Layout();
    EXPECT_EQ(At(0), (Vector3{0, 0, 0}));
    // Item 3 lies at 2 * 3 = 6. Item 4 opens the second row but keeps counting along x, to 2 * 4 =
    // 8, and only y steps back to the row number, 3 * 1 = 3.
    EXPECT_EQ(At(3), (Vector3{6, 0, 0}));
    EXPECT_EQ(At(4), (Vector3{8, 3, 0})) << "x follows the running number, y steps per row";
    m_grid->m_layout = ChildGridLayout::kRowsLeft;
    m_grid->Layout();
    EXPECT_EQ(At(1), (Vector3{-2, 0, 0}));
    // The same places mirrored in x: -2 * 5 = -10, while y still grows upwards by row.
    EXPECT_EQ(At(5), (Vector3{-10, 3, 0}));
    m_grid->m_layout = ChildGridLayout::kCentred;
    m_grid->Layout();
    // Row 0 of 4: x = 2 (j - 2 + 0.5); two rows: y = -3 (r - 1 + 0.5). Row 1 of 2: x = 2 (j - 1 + 0.5).
    const Vector3 expected[] = {{-3, 1.5f, 0}, {-1, 1.5f, 0},  {1, 1.5f, 0},
                                {3, 1.5f, 0},  {-1, -1.5f, 0}, {1, -1.5f, 0}};
    // Item 4 is the first of row 1, so x = 2 * (0 - 1 + 0.5) = -1 and y = -3 * (1 - 1 + 0.5) =
    // -1.5. These halves are exact in floating point, which lets the comparison be exact.
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(At(i), expected[i]) << "item " << i;
}

TEST_F(ChildGridOnEngine, NineCentredItemsOfFourColumns)
{
    Items(9);
    // m_columns is left at its default, and the expected places need that to be 4: rows of 4, 4
    // and 1. Three rows give y = -3 * (r - 1.5 + 0.5), that is 3, 0 and -3.
    m_grid->m_layout = ChildGridLayout::kCentred;
    m_grid->Layout();
    EXPECT_EQ(At(8), (Vector3{0, -3, 0})) << "the last row's single item is centred";
    EXPECT_FLOAT_EQ(At(4).y, 0.0f) << "the middle row sits on the object";
    EXPECT_FLOAT_EQ(At(0).y, 3.0f);
}

TEST_F(ChildGridOnEngine, HiddenChildrenTakeNoPlace)
{
    TE::GameObject* a = Item();
    TE::GameObject* dark = Item();
    TE::GameObject* off = Item();
    TE::GameObject* nested = Item(true);
    TE::GameObject* bare = Make("Bare", m_root); // no renderer at all
    bare->get_transform()->set_localPosition(Vector3{7, 7, 7});
    // This child stays active and loses only its renderer, while the next keeps its renderer and
    // is made inactive, so each condition is tested by itself.
    dark->GetComponent<TE::SpriteRenderer>()->set_enabled(false);
    off->SetActive(false);
    EXPECT_EQ(m_grid->CountVisibleItems(), 2);
    m_grid->m_layout = ChildGridLayout::kRowsRight;
    m_grid->Layout();
    EXPECT_EQ(a->get_transform()->get_localPosition(), (Vector3{0, 0, 0}));
    EXPECT_EQ(nested->get_transform()->get_localPosition(), (Vector3{2, 0, 0}))
        << "a renderer below the child counts, and the child takes the next number";
    for (TE::GameObject* kept : {dark, off, bare})
        EXPECT_EQ(kept->get_transform()->get_localPosition(),
                  (kept == bare ? Vector3{7, 7, 7} : Vector3{99, 99, 99}));

    // With the grid's own object inactive the count still reads the children's own flags; the walk
    // places none of them.
    m_root->SetActive(false);
    EXPECT_EQ(m_grid->CountVisibleItems(), 2);
    // The first layout left this child at the origin, exactly where another layout would put it.
    // Moving it away first makes an unwanted placement show.
    a->get_transform()->set_localPosition(Vector3{5, 5, 5});
    m_grid->Layout();
    EXPECT_EQ(a->get_transform()->get_localPosition(), (Vector3{5, 5, 5}));
}

TEST_F(ChildGridOnEngine, AnUnknownLayoutMovesNothing)
{
    Items(3);
    m_grid->m_layout = 7;
    m_grid->Layout();
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(At(i), (Vector3{99, 99, 99}));
}

TEST_F(ChildGridOnEngine, TheEngineLaysOutWhenTheComponentStarts)
{
    Items(2);
    // Layout is not called by the test; the frame starts the component, which does it. SetUp has
    // already set the spacing by then, so item 1 lands at 2 * 1 = 2 in the default layout.
    bindtest::RunFrame();
    EXPECT_EQ(At(1), (Vector3{2, 0, 0}));
}
} // namespace child_grid_tests
