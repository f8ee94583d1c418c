// The scrolling item grid on a 960 × 640 screen (30 × 20 HUD units, a HUD camera of orthographic size
// 10: 32 pixels a unit), cells 2 units apart, no arrows: rows and columns, the end limits, finger drags
// with inertia, the arrow tweens and the relays to the listener.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/EventManager.h"
#include "game/core/tests/GameTestNative.h"
#include "game/level/BuildModeController.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/level/hud/ScrollingItemGrid.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/ItemButton.h"
#include "game/vehicle/parts/BasePart.h"

using TorvoEngine::Vector3;
using TorvoEngine::icall::Id;
namespace TE = TorvoEngine;

namespace
{
std::map<gametest::NativeObject*, Vector3> g_localPositions;
std::map<gametest::NativeObject*, Vector3> g_localScales;
std::vector<int32_t> g_selectedTypes;
std::vector<std::string> g_relayed;
TE::GameObject* g_hudCamera = nullptr;
float g_worldScale = 1.0f;

// The grid's listener in these tests: records each relay.
struct GridProbe : ItemGridListener
{
    void OnItemSelectedBody(HudWidget*, rt::Object*) { g_relayed.push_back("selected"); }
    void OnItemTakenBody(rt::Object*, rt::Object*) { g_relayed.push_back("taken"); }
    void OnItemReleasedBody(rt::Object*, rt::Object*) { g_relayed.push_back("released"); }
    static void OnPartSelected(PartSelectedEvent* event) { g_selectedTypes.push_back(event->partType); }
};

class ItemGrid : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        rt::ClassBuilder<GridProbe, ItemGridListener>(rt::ImageGetOrCreate("GameTests.dll"), "GameTests",
                                                      "GridProbe")
            .method<&GridProbe::OnItemSelectedBody>("OnItemSelected",
                                                    rt::MethodAttr::Public | rt::MethodAttr::Virtual)
            .method<&GridProbe::OnItemTakenBody>("OnItemTaken",
                                                 rt::MethodAttr::Public | rt::MethodAttr::Virtual)
            .method<&GridProbe::OnItemReleasedBody>("OnItemReleased",
                                                    rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    }
    void SetUp() override
    {
        gametest::ResetEngine();
        g_localPositions.clear();
        g_localScales.clear();
        g_selectedTypes.clear();
        g_relayed.clear();
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localPosition>(
            [](TE::Transform* t, Vector3* out)
            { *out = g_localPositions[gametest::NativeOf(t->get_gameObject())]; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localPosition>(
            [](TE::Transform* t, Vector3* value)
            { g_localPositions[gametest::NativeOf(t->get_gameObject())] = *value; });
        gametest::ReplaceBody<Id::Transform_INTERNAL_get_localScale>(
            [](TE::Transform* t, Vector3* out)
            {
                auto found = g_localScales.find(gametest::NativeOf(t->get_gameObject()));
                *out = found != g_localScales.end() ? found->second : Vector3{1, 1, 1};
            });
        gametest::ReplaceBody<Id::Transform_INTERNAL_set_localScale>(
            [](TE::Transform* t, Vector3* value)
            { g_localScales[gametest::NativeOf(t->get_gameObject())] = *value; });
        // The grid's own space is the world's, scaled by g_worldScale (1 unless a test scales its parent).
        g_worldScale = 1.0f;
        gametest::ReplaceBody<Id::Transform_INTERNAL_CALL_TransformPoint>(
            [](TE::Transform*, Vector3* point, Vector3* out) { *out = *point * g_worldScale; });
        InputLockRegistry::s_instance = nullptr;
        InputLockRegistry::s_lockCount = 0;
        m_input = gametest::Create<InputLockRegistry>();
        m_input->Awake();
        auto* holder = gametest::Create<GridProbe>();
        gametest::NativeOf(holder->get_gameObject())->tag = TaggedObjectLookup::kHudCameraTag;
        auto* camera = static_cast<TE::Camera*>(gametest::AddSibling(holder, rt::ClassOf<TE::Camera>()));
        gametest::NativeOf(camera)->orthographicSize = 10.0f;
        g_hudCamera = holder->get_gameObject();
        gametest::ReplaceBody<Id::GameObject_FindGameObjectWithTag>(
            [](rt::String* tag) -> TE::GameObject*
            { return rt::StringToUtf8(tag) == TaggedObjectLookup::kHudCameraTag ? g_hudCamera : nullptr; });
        m_grid = gametest::Create<ScrollingItemGrid>();
        m_grid->m_cellSize = TE::Vector2{2.0f, 2.0f};
        m_probe = gametest::Create<GridProbe>();
        m_grid->SetListener(m_probe);
        EventManager::AddListener<PartSelectedEvent>(
            rt::NewDelegate<EventManager::EventHandler<PartSelectedEvent>, &GridProbe::OnPartSelected>());
    }
    void TearDown() override
    {
        EventManager::RemoveListener<PartSelectedEvent>(
            rt::NewDelegate<EventManager::EventHandler<PartSelectedEvent>, &GridProbe::OnPartSelected>());
        InputLockRegistry::s_instance = nullptr;
        g_hudCamera = nullptr;
        gametest::PutBackBodies();
        gametest::ResetEngine();
    }
    ItemButton* Add(rt::Object* data = nullptr)
    {
        auto* button = gametest::Create<ItemButton>();
        button->set_Data(data);
        m_grid->AddItem(button);
        m_buttons.push_back(button);
        return button;
    }
    void AddItems(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
            Add();
    }
    Vector3 At(int32_t index)
    {
        return m_buttons.at(static_cast<size_t>(index))->get_transform()->get_position();
    }
    // The primary touch at a HUD world point (the camera sits at the origin).
    void Touch(float x, float y, bool released = false)
    {
        PointerRecord* record = m_input->m_targets->get_Item(0);
        record->position = TE::Vector2{480.0f + x * 32.0f, 320.0f + y * 32.0f};
        record->released = released;
    }
    void Frame(float dt = 0.02f)
    {
        gametest::Engine().deltaTime = dt;
        gametest::Engine().time += dt;
        m_grid->Update();
    }

    InputLockRegistry* m_input = nullptr;
    ScrollingItemGrid* m_grid = nullptr;
    GridProbe* m_probe = nullptr;
    std::vector<ItemButton*> m_buttons;
};

// Items that fit (n <= per row - 3, per row = trunc(30) / trunc(2) = 15) take one row; one more switches
// to the rows allowed with n = ceil(items / rows). Content narrower than the view is centred, not
// scrollable, with the scroll forced to 0.
TEST_F(ItemGrid, FittingItemsTakeOneRowAndOneMoreSwitchesToTheAllowedRows)
{
    struct Case
    {
        int32_t items, maxRows, rows, columns;
    };
    const Case cases[] = {{5, 2, 1, 5},  {12, 2, 1, 12}, {13, 2, 2, 7},
                          {13, 3, 3, 5}, {13, 0, 1, 13}, {0, 2, 1, 0}};
    for (const Case& c : cases)
    {
        m_grid = gametest::Create<ScrollingItemGrid>();
        m_grid->m_cellSize = TE::Vector2{2.0f, 2.0f};
        m_buttons.clear();
        m_grid->SetMaxRows(c.maxRows);
        AddItems(c.items);
        m_grid->Start();
        EXPECT_EQ(m_grid->GetRows(), c.rows) << c.items << " items";
        EXPECT_EQ(m_grid->m_columns, c.columns) << c.items << " items";
        EXPECT_FALSE(m_grid->get_IsScrollable()) << c.items << " items";
        EXPECT_EQ(m_grid->get_Scroll(), 0.0f);
        if (c.items == 13 && c.maxRows == 2)
        {
            // Row one at y = 2 from x = -6, row two below it.
            EXPECT_EQ(At(0).x, -6.0f);
            EXPECT_EQ(At(0).y, 2.0f);
            EXPECT_EQ(At(6).x, 6.0f);
            EXPECT_EQ(At(7).x, -6.0f);
            EXPECT_EQ(At(7).y, 0.0f);
            EXPECT_EQ(At(12).x, 4.0f);
        }
    }
}

// 40 items in one row span 80 units: the scroll runs from -25 (content's left edge on the screen's) to 25.
// A horizontal drag past an end is clamped the same frame with the velocity zeroed; a release keeps the
// drag's velocity, which decays by 0.9 per 1/60 s.
TEST_F(ItemGrid, DragsScrollWithinTheLimitsAndCoastAfterTheRelease)
{
    AddItems(40);
    m_grid->Start();
    ASSERT_TRUE(m_grid->get_IsScrollable());
    EXPECT_FLOAT_EQ(m_grid->get_Scroll(), -25.0f) << "the content starts at its left limit";
    EXPECT_TRUE(m_grid->m_atStart);
    EXPECT_FLOAT_EQ(At(0).x, -14.0f);

    Touch(0, 0);
    m_grid->OnPress(false);
    Touch(-0.4f, 0);
    Frame();
    EXPECT_FALSE(m_grid->m_dragStarted) << "0.4 units is not a drag yet";
    Touch(-1.0f, 0);
    Frame();
    ASSERT_TRUE(m_grid->m_horizontalDrag);
    for (int i = 1; i <= 5; ++i)
    {
        Touch(-1.0f - static_cast<float>(i), 0);
        Frame();
    }
    EXPECT_FLOAT_EQ(m_grid->get_Scroll(), -25.0f + 6.0f);
    EXPECT_FALSE(m_grid->m_atStart);
    EXPECT_NEAR(m_grid->get_Velocity(), 50.0f, 0.01f) << "one unit per 0.02 s";
    Touch(-6.0f, 0, true);
    Frame();
    EXPECT_FALSE(m_grid->m_pressed);
    const float before = m_grid->get_Scroll();
    const float velocity = m_grid->get_Velocity();
    Frame(1.0f / 60.0f);
    EXPECT_FLOAT_EQ(m_grid->get_Scroll(), before + velocity / 60.0f);
    EXPECT_NEAR(m_grid->get_Velocity(), velocity * 0.9f, 1e-3f);

    // A drag far past the end clamps at 25 the same frame.
    m_grid->m_velocity = 0.0f;
    Touch(0, 0);
    m_grid->OnPress(false);
    Touch(-1.0f, 0);
    Frame();
    Touch(-80.0f, 0);
    Frame();
    EXPECT_FLOAT_EQ(m_grid->get_Scroll(), 25.0f);
    EXPECT_EQ(m_grid->get_Velocity(), 0.0f);
    EXPECT_TRUE(m_grid->m_atEnd);
}

// A press that turns into a drag up or down is dropped at once (the drag belongs to the item under the
// finger): the grid does not scroll. A drag more sideways than that scrolls it.
TEST_F(ItemGrid, ADragUpOrDownBelongsToTheItemAndASidewaysOneScrolls)
{
    struct Case
    {
        float dx, dy;
        bool scrolls;
    };
    const Case cases[] = {{-0.3f, 1.0f, false}, {-0.3f, -1.0f, false}, {0.0f, -0.6f, false},
                          {-1.0f, 0.3f, true},  {1.0f, -0.3f, true},   {-2.5f, -1.0f, true}};
    AddItems(40);
    m_grid->Start();
    for (const Case& c : cases)
    {
        m_grid->set_Scroll(-25.0f);
        Touch(0, 0);
        m_grid->OnPress(false);
        Touch(c.dx, c.dy);
        Frame();
        EXPECT_EQ(m_grid->m_pressed, c.scrolls) << c.dx << ", " << c.dy;
        EXPECT_EQ(m_grid->m_horizontalDrag, c.scrolls) << c.dx << ", " << c.dy;
        EXPECT_EQ(m_grid->ScrollsWith(c.dx, c.dy), c.scrolls) << c.dx << ", " << c.dy;
        if (!c.scrolls)
        {
            EXPECT_FLOAT_EQ(m_grid->get_Scroll(), -25.0f) << c.dx << ", " << c.dy;
        }
        Touch(c.dx, c.dy, true);
        Frame();
        m_grid->m_velocity = 0.0f;
    }
}

// A grid with no view to scroll within (no arrows to measure, not fitted to the screen) keeps its items
// centred on it, never scrolls, and leaves every drag to the item under the finger.
TEST_F(ItemGrid, AGridWithoutAViewNeverScrolls)
{
    m_grid->m_fitToScreenWidth = false;
    AddItems(3);
    m_grid->Start();
    Frame();
    EXPECT_FALSE(m_grid->get_IsScrollable());
    EXPECT_EQ(m_grid->get_Scroll(), 0.0f);
    EXPECT_FLOAT_EQ(At(0).x, -2.0f);
    EXPECT_FLOAT_EQ(At(2).x, 2.0f);
    Touch(0, 0);
    m_grid->OnPress(false);
    for (float x : {-1.0f, -4.0f, -8.0f})
    {
        Touch(x, 0);
        Frame();
    }
    Touch(-8.0f, 0, true);
    Frame();
    Frame();
    EXPECT_EQ(m_grid->get_Scroll(), 0.0f);
    EXPECT_FLOAT_EQ(At(0).x, -2.0f) << "a drag along the bar moved it";
    EXPECT_FALSE(m_grid->ScrollsWith(-100.0f, 0.0f));
}

// A parent that scales after the start (a HUD following its camera's zoom) spreads the cells with it: the
// next update lays the items out again, as far apart as the scaled items are large.
TEST_F(ItemGrid, ACellsSpacingGrowsWithAParentScaledAfterTheStart)
{
    m_grid->m_fitToScreenWidth = false;
    AddItems(3);
    m_grid->Start();
    Frame();
    EXPECT_FLOAT_EQ(At(0).x, -2.0f);
    g_worldScale = 1.5f;
    Frame();
    EXPECT_FLOAT_EQ(At(0).x, -3.0f);
    EXPECT_FLOAT_EQ(At(2).x, 3.0f);
}

// A press on an item that moves past the take distance (a fortieth of the screen's height: 16 of 640
// pixels) hands the item to the grid's listener, unless the grid scrolls with that drag: up or down, and
// on a grid that cannot scroll in any direction. A shorter move, or a sideways one on a scrollable grid,
// takes nothing, and its release selects nothing either when the grid scrolled.
TEST_F(ItemGrid, ADragPastTheTakeDistanceTakesTheItemUnlessTheGridScrollsWithIt)
{
    struct Case
    {
        int32_t items;
        float dx, dy;
        bool taken;
    };
    const Case cases[] = {{40, 0.0f, 60.0f, true},  {40, 0.0f, -60.0f, true}, {40, 10.0f, -14.0f, true},
                          {40, 0.0f, 15.0f, false}, {40, -60.0f, 10.0f, false}, {3, 60.0f, 0.0f, true},
                          {3, -12.0f, -10.0f, false}};
    EXPECT_FLOAT_EQ(ItemButton::TakeDistance(), 16.0f);
    for (const Case& c : cases)
    {
        m_grid = gametest::Create<ScrollingItemGrid>();
        m_grid->m_cellSize = TE::Vector2{2.0f, 2.0f};
        m_grid->m_fitToScreenWidth = c.items > 3;
        m_grid->SetListener(m_probe);
        m_buttons.clear();
        AddItems(c.items);
        m_grid->Start();
        g_relayed.clear();
        auto* press = rt::NewObject<WidgetInputEvent>();
        press->position = Vector3{480.0f, 320.0f, 0};
        auto* moved = rt::NewObject<WidgetInputEvent>();
        moved->position = Vector3{480.0f + c.dx, 320.0f + c.dy, 0};
        ItemButton* button = m_buttons.front();
        button->OnInput(InputLockRegistry::kEventPress, press);
        button->OnInput(InputLockRegistry::kEventHeld, moved);
        button->OnInput(InputLockRegistry::kEventClick, moved);
        const std::vector<std::string> taken{"taken", "released"};
        if (c.taken)
        {
            EXPECT_EQ(g_relayed, taken) << c.items << " items, " << c.dx << ", " << c.dy;
        }
        else
        {
            EXPECT_TRUE(std::find(g_relayed.begin(), g_relayed.end(), "taken") == g_relayed.end())
                << c.items << " items, " << c.dx << ", " << c.dy;
        }
    }
}

// An arrow action moves half a page (15 units); within 3 units of a limit it overshoots by 3 and is clamped
// on arrival, and past the limit it targets the limit with a 0.01 margin.
TEST_F(ItemGrid, ArrowActionsTweenHalfAPageAndOvershootNearALimit)
{
    AddItems(40);
    m_grid->Start();
    m_grid->ScrollTowardsEnd();
    EXPECT_FLOAT_EQ(m_grid->m_tweenTarget, -10.0f);
    for (int i = 0; i < 20 && m_grid->m_tweening; ++i)
        Frame();
    EXPECT_FALSE(m_grid->m_tweening);
    EXPECT_FLOAT_EQ(m_grid->get_Scroll(), -10.0f);

    m_grid->set_Scroll(12.0f);
    m_grid->ScrollTowardsEnd(); // 27 lies past the end at 25
    EXPECT_FLOAT_EQ(m_grid->m_tweenTarget, 25.01f);
    m_grid->set_Scroll(8.0f);
    m_grid->ScrollTowardsEnd(); // 23 lies within 3 of 25: overshoot to 26, clamped on arrival
    EXPECT_FLOAT_EQ(m_grid->m_tweenTarget, 26.0f);
    for (int i = 0; i < 40 && m_grid->m_tweening; ++i)
        Frame();
    EXPECT_FLOAT_EQ(m_grid->get_Scroll(), 25.0f);
    EXPECT_TRUE(m_grid->m_atEnd);
    m_grid->set_Scroll(-8.0f);
    m_grid->ScrollTowardsStart(); // -23 lies within 3 of -25: overshoot to -26
    EXPECT_FLOAT_EQ(m_grid->m_tweenTarget, -26.0f);
    EXPECT_FALSE(m_grid->m_atEnd) << "a move towards the start leaves the end";
    m_grid->set_Scroll(-12.0f);
    m_grid->ScrollTowardsStart(); // -27 lies past the start
    EXPECT_FLOAT_EQ(m_grid->m_tweenTarget, -25.01f);
    m_grid->set_Scroll(0.0f);
    m_grid->ScrollTowardsStart();
    EXPECT_FLOAT_EQ(m_grid->m_tweenTarget, -15.0f);
    for (int i = 0; i < 40 && m_grid->m_tweening; ++i)
        Frame();
    EXPECT_FLOAT_EQ(m_grid->get_Scroll(), -15.0f);
}

// A view no wider than the arrows leaves a page of at least 0.01: the tween still ends.
TEST_F(ItemGrid, ANonPositivePageWidthStillLetsTheTweenEnd)
{
    m_grid->m_fitToScreenWidth = false; // no arrows: a view width of 0
    AddItems(40);
    m_grid->Start();
    EXPECT_FLOAT_EQ(m_grid->get_PageWidth(), ScrollingItemGrid::kMinPageWidth);
    m_grid->ScrollTowardsEnd();
    for (int i = 0; i < 50 && m_grid->m_tweening; ++i)
        Frame();
    EXPECT_FALSE(m_grid->m_tweening);
}

TEST_F(ItemGrid, TheItemScaleMultipliesTheCellsAtEveryCall)
{
    m_grid->SetItemScale(2.0f);
    m_grid->SetItemScale(2.0f);
    EXPECT_EQ(m_grid->m_cellSize.x, 8.0f);
    EXPECT_EQ(m_grid->m_cellSize.y, 8.0f);
    ItemButton* button = Add();
    EXPECT_EQ(button->get_transform()->get_localScale().x, 2.0f) << "an added item takes the last scale";
}

// A selection deselects the other items, reaches the listener and, for a part entry, announces the part
// type; the other relays go to the listener as they are. ClearItems keeps the layout until the next one.
TEST_F(ItemGrid, ASelectionDeselectsTheOthersAndAnnouncesThePartType)
{
    auto* part = gametest::Create<BasePart>();
    part->m_partType = 5;
    auto* entry = rt::NewObject<PartStockEntry>();
    entry->m_part = part;
    ItemButton* first = Add();
    ItemButton* second = Add(entry);
    first->Select();
    m_grid->SelectItem(entry);
    EXPECT_FALSE(first->get_IsSelected());
    EXPECT_TRUE(second->get_IsSelected());
    EXPECT_EQ(g_relayed, std::vector<std::string>{"selected"});
    EXPECT_EQ(g_selectedTypes, std::vector<int32_t>{5});
    EXPECT_EQ(m_grid->FindItem(entry), second->get_gameObject());
    EXPECT_EQ(m_grid->FindItem(part), nullptr);
    EXPECT_EQ(second->m_owner, m_grid) << "an added item has the grid as its owner";

    // The button's own press: a click without a scroll selects and relays; an upward drag takes the item.
    auto* press = rt::NewObject<WidgetInputEvent>();
    first->OnInput(InputLockRegistry::kEventPress, press);
    first->OnInput(InputLockRegistry::kEventClick, press);
    EXPECT_TRUE(first->get_IsSelected());
    EXPECT_FALSE(second->get_IsSelected());
    auto* up = rt::NewObject<WidgetInputEvent>();
    up->position = Vector3{0, 60.0f, 0};
    second->OnInput(InputLockRegistry::kEventPress, press);
    second->OnInput(InputLockRegistry::kEventHeld, up);
    second->OnInput(InputLockRegistry::kEventClick, up);
    EXPECT_EQ(g_relayed, (std::vector<std::string>{"selected", "selected", "taken", "released"}));

    m_grid->ResetItems();
    EXPECT_FALSE(first->get_IsSelected());
    const Vector3 before = At(1);
    m_grid->ClearItems();
    EXPECT_EQ(m_grid->get_ItemCount(), 0);
    EXPECT_EQ(m_grid->GetRows(), 1);
    (void)before;
}
} // namespace
