// The scrolling item strip on a 960 × 640 screen (30 × 20 HUD units, a HUD camera of orthographic size
// 10: 32 pixels a unit), cells 2 units apart: rows by the items that fit, the arrows hidden when all fit,
// presses that do and do not scroll (a table: an upward move belongs to the item, a downward one
// scrolls), the glide after a flick, paging onto an end, and the selection told to the listener; and the
// stacked list content of a scroll area (each direction, the scroll length past the view, the clear).
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/level/hud/ScrollingItemStrip.h"
#include "game/level/hud/StackedListContent.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/screens/DragScrollPanel.h"

using TorvoEngine::Vector3;
using TorvoEngine::icall::Id;
namespace TE = TorvoEngine;

namespace item_strip_tests
{
std::map<gametest::NativeObject*, Vector3> g_localPositions;
std::vector<std::string> g_heard;
TE::GameObject* g_selectedItem = nullptr;
TE::GameObject* g_hudCamera = nullptr;

// The strip's listener in these tests: records what it hears.
struct StripProbe : StripListener
{
    void OnItemSelectedBody(TE::GameObject* item, rt::Object*)
    {
        g_selectedItem = item;
        g_heard.push_back("selected");
    }
    void OnEvent2Body(rt::Object*, rt::Object*) { g_heard.push_back("event 2"); }
};

class ItemStrip : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
        rt::ClassBuilder<StripProbe, StripListener>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                    "StripProbe")
            .method<&StripProbe::OnItemSelectedBody>("OnItemSelected", V)
            .method<&StripProbe::OnEvent2Body>("OnEvent2", V);
    }
    void SetUp() override
    {
        gametest::ResetEngine();
        g_localPositions.clear();
        g_heard.clear();
        g_selectedItem = nullptr;
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, Vector3* out)
            { *out = g_localPositions[gametest::NativeOf(t->get_gameObject())]; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, Vector3* value)
            { g_localPositions[gametest::NativeOf(t->get_gameObject())] = *value; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
            [](TE::Transform*, Vector3* out) {
                *out = Vector3{1, 1, 1};
            });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>([](TE::Transform*, Vector3*) {});
        InputLockRegistry::s_instance = nullptr;
        InputLockRegistry::s_lockCount = 0;
        m_input = gametest::Create<InputLockRegistry>();
        m_input->Awake();
        auto* holder = gametest::Create<StripProbe>();
        gametest::NativeOf(holder->get_gameObject())->tag = TaggedObjectLookup::kHudCameraTag;
        auto* camera = static_cast<TE::Camera*>(gametest::AddSibling(holder, rt::ClassOf<TE::Camera>()));
        gametest::NativeOf(camera)->orthographicSize = 10.0f;
        g_hudCamera = holder->get_gameObject();
        gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>(
            [](rt::String* tag) -> TE::GameObject*
            { return rt::StringToUtf8(tag) == TaggedObjectLookup::kHudCameraTag ? g_hudCamera : nullptr; });
        m_probe = gametest::Create<StripProbe>();
        Fresh();
    }
    void TearDown() override
    {
        InputLockRegistry::s_instance = nullptr;
        g_hudCamera = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    // A new strip with two arrows (no sprite: 0 units wide) and cells 2 units apart.
    void Fresh()
    {
        m_strip = gametest::Create<ScrollingItemStrip>();
        m_strip->m_spacing = TE::Vector2{2.0f, 2.0f};
        m_strip->m_leftArrow = gametest::Create<StripProbe>()->get_gameObject();
        m_strip->m_rightArrow = gametest::Create<StripProbe>()->get_gameObject();
        m_strip->set_Listener(m_probe);
        m_items.clear();
    }
    StripItem* Add(rt::Object* key = nullptr)
    {
        auto* item = gametest::Create<StripItem>();
        item->set_Key(key);
        gametest::AddSibling(item, rt::ClassOf<StripSelectable>());
        m_strip->AddItem(item);
        m_items.push_back(item);
        return item;
    }
    void AddItems(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Add();
    }
    Vector3 At(size_t index) { return m_items.at(index)->get_transform()->get_position(); }
    // The primary pointer at a HUD world point (the camera sits at the origin).
    void Pointer(float x, float y, bool released = false)
    {
        PointerRecord* record = m_input->m_targets->get_Item(0);
        record->position = TE::Vector2{480.0f + x * 32.0f, 320.0f + y * 32.0f};
        record->released = released;
    }
    void Press(float x, float y)
    {
        Pointer(x, y);
        m_strip->OnInput(InputLockRegistry::kEventPress, nullptr);
    }
    void Frame(float dt = 0.02f)
    {
        gametest::Engine().deltaTime = dt;
        gametest::Engine().time += dt;
        m_strip->Update();
    }
    static bool Active(TE::GameObject* o) { return o->get_activeSelf(); }

    InputLockRegistry* m_input = nullptr;
    ScrollingItemStrip* m_strip = nullptr;
    StripProbe* m_probe = nullptr;
    std::vector<StripItem*> m_items;
};

// One page holds trunc(30) / trunc(2) = 15 cells; up to 12 items take one row, more take the rows set.
// Items that fit hide both arrows and hold the scroll at 0.
TEST_F(ItemStrip, ItemsThatFitTakeOneRowAndHideTheArrowsMoreTakeTheRowsSet)
{
    struct Case
    {
        int32_t items, rowCount, rows, columns;
        bool scrollable;
    } cases[] = {{5, 2, 1, 5, false},  {12, 2, 1, 12, false}, {13, 2, 2, 7, false},
                 {13, 3, 3, 5, false}, {40, 1, 1, 40, true},  {40, 2, 2, 20, true}};
    for (const Case& c : cases)
    {
        Fresh();
        m_strip->set_RowCount(c.rowCount);
        AddItems(c.items);
        m_strip->Start();
        EXPECT_EQ(m_strip->get_RowsUsed(), c.rows) << c.items << " items";
        EXPECT_EQ(m_strip->m_columns, c.columns) << c.items << " items";
        EXPECT_EQ(m_strip->m_scrollable, c.scrollable) << c.items << " items";
        EXPECT_EQ(Active(m_strip->m_leftArrow), c.scrollable) << c.items << " items";
        EXPECT_EQ(Active(m_strip->m_rightArrow), c.scrollable) << c.items << " items";
        if (!c.scrollable)
        {
            EXPECT_EQ(m_strip->m_scroll, 0.0f) << c.items << " items";
        }
        if (c.items == 13 && c.rowCount == 2)
        {
            // Row one at y = 2 from x = -6, row two below it.
            EXPECT_EQ(At(0).x, -6.0f);
            EXPECT_EQ(At(0).y, 2.0f);
            EXPECT_EQ(At(7).x, -6.0f);
            EXPECT_EQ(At(7).y, 0.0f);
        }
    }
}

// 40 items span 80 units: the scroll runs from -25 to 25 and starts at -25, the left arrow off. A press
// that moves 0.4 units does not scroll; one that moves 1 unit sideways scrolls by exactly that.
TEST_F(ItemStrip, APressScrollsOnlyOnceItMovesHalfAUnitThenByExactlyItsMove)
{
    AddItems(40);
    m_strip->Start();
    ASSERT_TRUE(m_strip->m_scrollable);
    EXPECT_FLOAT_EQ(m_strip->m_scroll, -25.0f);
    EXPECT_TRUE(m_strip->m_atLeftEnd);
    EXPECT_FALSE(m_strip->m_leftArrowEnabled);
    EXPECT_TRUE(m_strip->m_rightArrowEnabled);
    Press(0, 0);
    Pointer(-0.4f, 0);
    Frame();
    EXPECT_FALSE(m_strip->m_dragDecided);
    EXPECT_FLOAT_EQ(m_strip->m_scroll, -25.0f);
    Pointer(-1.0f, 0);
    Frame();
    ASSERT_TRUE(m_strip->m_horizontalDrag);
    Frame();
    EXPECT_FLOAT_EQ(m_strip->m_scroll, -24.0f);
    EXPECT_FALSE(m_strip->m_atLeftEnd) << "moved off the end";
    EXPECT_TRUE(m_strip->m_leftArrowEnabled);
    Pointer(-1.0f, 0, true);
    Frame();
    EXPECT_FALSE(m_strip->m_dragging) << "the release ends the following";
}

// A press that moves mostly upward (|dx| < 2.5 dy) stops following; any other decided move, a downward
// one among them, scrolls.
TEST_F(ItemStrip, AnUpwardPressStopsFollowingAndADownwardOneScrolls)
{
    struct Case
    {
        float dx, dy;
        bool scrolls;
    } cases[] = {{-0.3f, 1.0f, false}, {-0.3f, 0.6f, false}, {0.0f, 0.6f, false}, {-0.3f, -1.0f, true},
                 {0.0f, -0.6f, true},  {-1.0f, 0.3f, true},  {1.0f, -0.3f, true}};
    AddItems(40);
    m_strip->Start();
    for (const Case& c : cases)
    {
        m_strip->m_scroll = 0.0f;
        m_strip->m_velocity = 0.0f;
        Press(0, 0);
        Pointer(c.dx, c.dy);
        Frame();
        EXPECT_TRUE(m_strip->m_dragDecided) << c.dx << ", " << c.dy;
        EXPECT_EQ(m_strip->m_dragging, c.scrolls) << c.dx << ", " << c.dy;
        Frame();
        EXPECT_NEAR(m_strip->m_scroll, c.scrolls ? -c.dx : 0.0f, 1e-5f) << c.dx << ", " << c.dy;
        Pointer(c.dx, c.dy, true);
        Frame();
    }
}

// A flick leaves its speed, which glides on at 0.9 per 1/60 s: half of it after about 6.6 frames, and it
// stops once below 0.01 units a second.
TEST_F(ItemStrip, AFlickGlidesOnAndHalvesInAboutSixAndAHalfFrames)
{
    AddItems(40);
    m_strip->Start();
    Press(0, 0);
    Pointer(-1.0f, 0);
    Frame();
    for (int i = 1; i <= 4; ++i)
    {
        Pointer(-1.0f - 0.2f * static_cast<float>(i), 0);
        Frame();
    }
    EXPECT_NEAR(m_strip->m_velocity, 10.0f, 1e-3f) << "0.2 units per 0.02 s";
    Pointer(-1.8f, 0, true);
    Frame();
    const float start = m_strip->m_velocity;
    int frames = 0;
    while (m_strip->m_velocity > start * 0.5f && frames < 100)
    {
        Frame(1.0f / 60.0f);
        ++frames;
    }
    EXPECT_EQ(frames, 7) << "0.9^6 > 0.5 > 0.9^7";
    for (int i = 0; i < 200; ++i)
        Frame(1.0f / 60.0f);
    EXPECT_LT(std::fabs(m_strip->m_velocity), 0.01f);
    const float stopped = m_strip->m_scroll;
    Frame(1.0f / 60.0f);
    EXPECT_EQ(m_strip->m_scroll, stopped);
}

// Paging towards an end from closer than 3 units of it lands exactly on the limit and switches that
// arrow off; paging back starts from it.
TEST_F(ItemStrip, PagingOntoAnEndLandsOnTheLimitAndSwitchesItsArrowOff)
{
    AddItems(40);
    m_strip->Start();
    ASSERT_FLOAT_EQ(m_strip->m_pageWidth, 30.0f);
    m_strip->m_scroll = -8.0f; // half a page on is -23, within 3 of -25
    m_strip->m_atLeftEnd = false;
    Frame();
    ASSERT_TRUE(m_strip->m_leftArrowEnabled);
    m_strip->PageLeft();
    EXPECT_FLOAT_EQ(m_strip->m_targetScroll, -25.01f);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FALSE(m_strip->m_animating);
    EXPECT_FLOAT_EQ(m_strip->m_scroll, -25.0f);
    EXPECT_FALSE(m_strip->m_leftArrowEnabled);
    EXPECT_TRUE(m_strip->m_atLeftEnd);
    m_strip->PageRight();
    EXPECT_FLOAT_EQ(m_strip->m_targetScroll, -10.0f);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_FLOAT_EQ(m_strip->m_scroll, -10.0f);
    EXPECT_TRUE(m_strip->m_leftArrowEnabled);
}

// A selection deselects every other item, tells the listener the item and its key, then selects the
// item; the strip finds items by key, tells a removed item it has no strip, and passes events on.
TEST_F(ItemStrip, ASelectionDeselectsTheOthersAndTellsTheListener)
{
    rt::Object* keyA = gametest::Create<StripProbe>();
    rt::Object* keyB = gametest::Create<StripProbe>();
    StripItem* a = Add(keyA);
    StripItem* b = Add(keyB);
    EXPECT_EQ(a->m_strip, m_strip);
    m_strip->Select(keyA);
    EXPECT_TRUE(a->get_IsSelected());
    m_strip->Select(keyB);
    EXPECT_TRUE(b->get_IsSelected());
    EXPECT_FALSE(a->get_IsSelected());
    EXPECT_EQ(g_selectedItem, b->get_gameObject());
    EXPECT_EQ((std::vector<std::string>{"selected", "selected"}), g_heard);
    EXPECT_EQ(b->get_gameObject()->GetComponent<StripSelectable>()->m_deselections, 1) << "only the others";
    EXPECT_EQ(m_strip->FindItem(keyA), a->get_gameObject());
    m_strip->ForwardEvent2(keyA, keyB);
    EXPECT_EQ(g_heard.back(), "event 2");
    m_strip->RemoveItem(a);
    EXPECT_EQ(a->m_strip, nullptr);
    EXPECT_EQ(m_strip->FindItem(keyA), nullptr);
    m_strip->DeselectAll();
    EXPECT_FALSE(b->get_IsSelected());
}
Vector3 g_boxSize{}, g_boxCentre{};

// A list of items 2 high and 5 wide in a view 5 long, on an area that starts at the origin.
class StackedList : public testing::Test
{
protected:
    void SetUp() override
    {
        gametest::ResetEngine();
        g_boxSize = g_boxCentre = Vector3{};
        // Local positions are the test engine's world positions (nothing here is moved by a parent).
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, Vector3* v) { gametest::NativeOf(t->get_gameObject())->position = *v; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, Vector3* v) { *v = gametest::NativeOf(t->get_gameObject())->position; });
        gametest::ReplaceBody<Id::BoxCollider_INTERNAL_get_size>([](TE::BoxCollider*, Vector3* v)
                                                                 { *v = g_boxSize; });
        gametest::ReplaceBody<Id::BoxCollider_INTERNAL_set_size>([](TE::BoxCollider*, Vector3* v)
                                                                 { g_boxSize = *v; });
        gametest::ReplaceBody<Id::BoxCollider_INTERNAL_get_center>([](TE::BoxCollider*, Vector3* v)
                                                                   { *v = g_boxCentre; });
        gametest::ReplaceBody<Id::BoxCollider_INTERNAL_set_center>([](TE::BoxCollider*, Vector3* v)
                                                                   { g_boxCentre = *v; });
        m_list = gametest::Create<StackedListContent>();
        m_area = static_cast<DragScrollPanel*>(gametest::AddSibling(m_list, rt::ClassOf<DragScrollPanel>()));
        gametest::AddSibling(m_list, rt::ClassOf<TE::BoxCollider>());
        m_area->m_axisMode = DragScrollPanel::kVertical;
        m_area->Start();
        m_list->m_itemHeight = 2.0f;
        m_list->m_itemWidth = 5.0f;
        m_list->m_viewLength = 5.0f;
        m_list->Awake();
    }
    void TearDown() override
    {
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    TE::GameObject* Add()
    {
        TE::GameObject* item = gametest::Create<StripItem>()->get_gameObject();
        m_list->AddItem(item);
        return item;
    }
    static Vector3 At(TE::GameObject* item) { return gametest::NativeOf(item)->position; }

    StackedListContent* m_list = nullptr;
    DragScrollPanel* m_area = nullptr;
};

// A vertical list: each item goes one height below the last, the area's content moves to show it, the
// collider grows downwards, and the scroll length is what the items pass the view by (at least the area's
// minimum).
TEST_F(StackedList, AVerticalListStacksDownAndScrollsByWhatPassesTheView)
{
    struct Case
    {
        float itemY, offsetY, sizeY, centreY, scrollLength;
    } cases[] = {
        {0.0f, -1.0f, -2.0f, 0.0f, 0.0f},
        {-2.0f, 1.0f, -4.0f, -1.0f, 0.0f},
        {-4.0f, 3.0f, -6.0f, -2.0f, 1.0f},
        {-6.0f, 5.0f, -8.0f, -3.0f, 3.0f},
    };
    ASSERT_EQ(m_list->m_area, m_area);
    int i = 0;
    for (const Case& c : cases)
    {
        TE::GameObject* item = Add();
        EXPECT_EQ(At(item).y, c.itemY) << "item " << i;
        EXPECT_EQ(m_area->m_target.y, c.offsetY) << "item " << i;
        EXPECT_EQ(g_boxSize.y, c.sizeY) << "item " << i;
        EXPECT_EQ(g_boxCentre.y, c.centreY) << "item " << i;
        EXPECT_EQ(m_area->get_ScrollLength(), c.scrollLength) << "item " << i;
        EXPECT_EQ(m_area->m_maximum.y, c.scrollLength) << "the area scrolls up that far, item " << i;
        ++i;
    }
    EXPECT_EQ(g_boxSize.x, 0.0f) << "a vertical list keeps its width";

    // Never below the area's minimum length; a clear starts the list and the area again.
    m_list->Clear();
    EXPECT_EQ(m_list->get_Count(), 0);
    EXPECT_EQ(m_list->m_next.y, 0.0f);
    m_area->m_minimumLength = 2.0f;
    m_area->Reset();
    EXPECT_EQ(m_area->get_ScrollLength(), 2.0f);
    for (int k = 0; k < 3; ++k)
        Add();
    EXPECT_EQ(m_area->get_ScrollLength(), 2.0f) << "6 - 5 is below the minimum";
    TE::GameObject* fourth = Add();
    EXPECT_EQ(At(fourth).y, -6.0f);
    EXPECT_EQ(m_area->get_ScrollLength(), 3.0f);
}

// A horizontal list grows its collider to the right, and the next place also moves by (-height, width).
TEST_F(StackedList, AHorizontalListGrowsRightAndMovesItsNextPlaceOnByHeightAndWidth)
{
    m_area->m_axisMode = DragScrollPanel::kHorizontal;
    TE::GameObject* first = Add();
    EXPECT_EQ(At(first).x, 0.0f);
    EXPECT_EQ(g_boxSize.x, 5.0f);
    EXPECT_EQ(g_boxCentre.x, 5.0f);
    EXPECT_EQ(g_boxSize.y, 0.0f) << "the height stays";
    TE::GameObject* second = Add();
    EXPECT_EQ(At(second).x, 3.0f);
    EXPECT_EQ(At(second).y, 5.0f);
    EXPECT_EQ(g_boxSize.x, 8.0f);
    EXPECT_EQ(g_boxCentre.x, 6.5f);
}
} // namespace item_strip_tests
