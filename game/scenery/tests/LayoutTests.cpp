// The row layout's fit rule (gaps to a quarter, then the whole row scaled), its re-arrangement on a
// screen change and on the R key; the grid's items and preview cells; the name order of objects.
#include <gtest/gtest.h>

#include "engine/scripting/api/core/InternalCalls.h"
#include "game/core/tests/GameTestNative.h"
#include "game/scenery/Layouts.h"
#include "game/scenery/SpriteSeams.h"
#include "game/scenery/tests/SceneryTestEngine.h"

namespace
{
using TorvoEngine::Vector2;
using TorvoEngine::Vector3;

// Gives every object the same 2 by 1 size, so the expected positions follow from plain numbers and
// no sprite component is needed.
Vector2 TwoByOne(TorvoEngine::GameObject*)
{
    return Vector2{2, 1};
}

class Row : public ::testing::Test
{
protected:
    void SetUp() override
    {
        scenerytest::Reset();
        game::scenery::SetSpriteWorldSize(&TwoByOne);
    }
    void TearDown() override
    {
        // The size function is shared by the whole process; left installed, it would answer for
        // tests that run later.
        game::scenery::SetSpriteWorldSize(nullptr);
        gametest::ResetEngine();
    }
    TorvoEngine::Component* Item(bool shown = true)
    {
        // The component only serves to give the item an object. The far-off start at (-99, -99)
        // shows up an item that the row did not move.
        auto* item = scenerytest::CreateAt<GridLayout>(Vector3{-99, -99, 0});
        scenerytest::AddRenderer(item, shown);
        items.push_back(item);
        return item;
    }
    RowLayout* Make(Vector3 at, int n)
    {
        row = scenerytest::CreateAt<RowLayout>(at);
        for (int i = 0; i < n; ++i)
            row->m_items->Add(Item()->get_gameObject());
        // Set by hand because most tests call Arrange without Start, and Start is where the row
        // measures its items.
        row->m_itemWidth = 2;
        return row;
    }
    float X(size_t i) { return scenerytest::WorldPosition(items[i]).x; }
    std::vector<TorvoEngine::Component*> items;
    RowLayout* row = nullptr;
};

TEST_F(Row, FitsByShrinkingTheGapsThenTheRow)
{
    // A is half the view's width in world units, 10 * w / h, so 13.33 for 1024 by 768. At full
    // gaps the item centres are 3 apart (width 2 plus gap 1), and ten items reach 9 * 3 / 2 = 13.5
    // to each side.
    const struct
    {
        float w, h;
        int n;
        float firstX, step, scale;
    } cases[] = {
        // A = 13.33: half 13.5 does not fit; with the gaps at a quarter (step 2.25, half 10.125) it does.
        {1024, 768, 10, -10.125f, 2.25f, 1.0f},
        // A = 26.67: the full gaps fit.
        {2048, 768, 10, -13.5f, 3.0f, 1.0f},
        // A = 10: even step 2.25 does not fit: c = (10 - 1.125) / 10.125.
        {768, 768, 10, -8.875f, 2.25f * (8.875f / 10.125f), 8.875f / 10.125f},
        {1024, 768, 1, 0.0f, 0.0f, 1.0f},
        // One item on a screen narrower than the item is not scaled (the factor would divide by 0).
        {10, 768, 1, 0.0f, 0.0f, 1.0f},
    };
    for (const auto& c : cases)
    {
        // Each case builds a new row; without this, X would go on reading the items of the first
        // one.
        items.clear();
        Make(Vector3{0, 3, 0}, c.n);
        row->Arrange(c.w, c.h);
        for (int i = 0; i < c.n; ++i)
        {
            // Positions are read in world space, so the row's own scale is already in the step:
            // 2.25 * 0.8765 = 1.972 in the scaled case, which puts the tenth item at 8.875, the
            // mirror of the first.
            EXPECT_NEAR(X(static_cast<size_t>(i)), c.firstX + static_cast<float>(i) * c.step, 1e-4f)
                << c.w << " #" << i;
            EXPECT_FLOAT_EQ(scenerytest::WorldPosition(items[static_cast<size_t>(i)]).y, 3.0f);
        }
        EXPECT_NEAR(scenerytest::LocalScale(row).x, c.scale, 1e-6f) << c.w;
        EXPECT_EQ(scenerytest::LocalScale(row).y, 1.0f);
    }
}

TEST_F(Row, HiddenItemsTakeNoPlaceAndAnEmptyRowMovesNothing)
{
    Make(Vector3{5, 0, 0}, 0);
    row->Arrange(1024, 768);
    EXPECT_EQ(scenerytest::LocalScale(row).x, 1.0f);
    row->m_items->Add(Item()->get_gameObject());
    row->m_items->Add(Item(false)->get_gameObject());
    row->m_items->Add(Item()->get_gameObject());
    row->Arrange(1024, 768);
    // The two shown items are centred on the row's x of 5 at a step of 3: 5 - 1.5 = 3.5 and 5 +
    // 1.5 = 6.5. The hidden one between them leaves no hole and keeps its starting place.
    EXPECT_FLOAT_EQ(X(0), 3.5f);
    EXPECT_FLOAT_EQ(X(1), -99.0f);
    EXPECT_FLOAT_EQ(X(2), 6.5f);
}

TEST_F(Row, MeasuresAtStartAndRearrangesOnScreenChangesAndTheKey)
{
    Make(Vector3{}, 2);
    // Starting from a width of 0 shows that Start takes the size from the installed sprite
    // function and then arranges with it; the flag is cleared once the measuring is done.
    row->m_itemWidth = 0;
    row->m_measureAtStart = true;
    row->Start();
    EXPECT_FALSE(row->m_measureAtStart);
    EXPECT_EQ(row->m_itemWidth, 2.0f);
    EXPECT_EQ(row->m_itemHeight, 1.0f);
    EXPECT_FLOAT_EQ(X(0), -1.5f);
    row->Update(); // a new screen size (first frame)
    // Puts the item where no arrangement would, so the following updates show whether the row was
    // arranged again.
    scenerytest::Move(items[0], Vector3{40, 0, 0});
    row->Update(); // the same size, no key: nothing moves
    EXPECT_EQ(X(0), 40.0f);
    scenerytest::ScreenState().keyDown = true;
    row->Update();
    EXPECT_FLOAT_EQ(X(0), -1.5f);
    scenerytest::ScreenState().keyDown = false;
    // Add arranges at once for the current screen.
    row->Add(Item()->get_gameObject());
    // Three items at a step of 3 are at -3, 0 and 3, with no Update in between.
    EXPECT_FLOAT_EQ(X(0), -3.0f);
    EXPECT_FLOAT_EQ(X(2), 3.0f);
}

std::vector<std::pair<Vector3, Vector3>> g_cubes;

TEST(GridLayout, CollectsClearsAndPreviewsItsCells)
{
    scenerytest::Reset();
    game::scenery::SetSpriteWorldSize(&TwoByOne);
    TorvoEngine::icall::Register<TorvoEngine::icall::Id::Gizmos_INTERNAL_CALL_DrawWireCube>(
        [](Vector3* center, Vector3* size) { g_cubes.emplace_back(*center, *size); });
    auto* grid = scenerytest::CreateAt<GridLayout>(Vector3{0, 10, 1});
    EXPECT_EQ(grid->m_columns, 5);
    EXPECT_EQ(grid->m_previewCount, 20);
    auto* a = scenerytest::CreateAt<RowLayout>(Vector3{});
    auto* b = scenerytest::CreateAt<RowLayout>(Vector3{});
    grid->Add(a);
    grid->Add(b);
    EXPECT_EQ(grid->m_items->get_Count(), 2);
    grid->Clear();
    EXPECT_EQ(grid->m_items->get_Count(), 0);
    // Clear destroys the items' objects as well as emptying the list, so a caller must not go on
    // using an object it has added.
    EXPECT_TRUE(TorvoEngine::Object::RtIsNull(a->get_gameObject()));
    EXPECT_TRUE(TorvoEngine::Object::RtIsNull(b->get_gameObject()));

    g_cubes.clear();
    grid->OnDrawGizmos();
    EXPECT_TRUE(g_cubes.empty()); // no preview prefab
    grid->m_previewPrefab = scenerytest::CreateAt<RowLayout>(Vector3{})->get_gameObject();
    grid->m_previewCount = 7;
    grid->m_columns = 3;
    grid->OnDrawGizmos();
    ASSERT_EQ(g_cubes.size(), 7u);
    // Cells are 10 apart both ways, and the three columns are centred on the grid's x of 0. The
    // first row lies half a sprite height below the grid's y: 10 - 0.5 = 9.5. The seventh cell
    // opens a third row at the left column, so a short row is not centred.
    const float xs[] = {-10, 0, 10, -10, 0, 10, -10};
    const float ys[] = {9.5f, 9.5f, 9.5f, -0.5f, -0.5f, -0.5f, -10.5f};
    for (size_t i = 0; i < 7; ++i)
    {
        EXPECT_FLOAT_EQ(g_cubes[i].first.x, xs[i]) << i;
        EXPECT_FLOAT_EQ(g_cubes[i].first.y, ys[i]) << i;
        EXPECT_FLOAT_EQ(g_cubes[i].first.z, 1.0f);
        EXPECT_FLOAT_EQ(g_cubes[i].second.x, 2.0f);
        EXPECT_FLOAT_EQ(g_cubes[i].second.y, 1.0f);
    }
    game::scenery::SetSpriteWorldSize(nullptr);
    gametest::ResetEngine();
}

TEST(ObjectNameComparison, OrdersByCultureRuleAndRefusesNull)
{
    scenerytest::Reset();
    auto named = [](const char* name)
    {
        auto* c = scenerytest::CreateAt<RowLayout>(Vector3{});
        gametest::NativeOf(c->get_gameObject())->name = name;
        return c->get_gameObject();
    };
    // An ordinal comparison would fail here, since capitals have lower codes: it puts Banana
    // before apple and A before a. The culture rule compares the letters first and lets case
    // decide only a tie, small letter first; a prefix comes before the longer name.
    const struct
    {
        const char *a, *b;
        int32_t want;
    } pairs[] = {{"apple", "Banana", -1},
                 {"b", "A", 1},
                 {"a", "A", -1},
                 {"Item10", "Item10", 0},
                 {"Item", "Item2", -1}};
    for (const auto& p : pairs)
        EXPECT_EQ(ObjectNameComparison::Compare(named(p.a), named(p.b)), p.want) << p.a << " vs " << p.b;
    EXPECT_THROW(ObjectNameComparison::Compare(nullptr, named("x")), rt::ManagedException);
    gametest::ResetEngine();
}
} // namespace
