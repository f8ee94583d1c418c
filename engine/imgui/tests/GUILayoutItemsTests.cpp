// The layout tree on the script runtime: hints, the sharing of space along a stack, rounding, margins and
// padding, the scroll stack and the replay cursor.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/textures/screen/ScreenManager.h"
#include "engine/imgui/GUIState.h"
#include "engine/imgui/script/GUIAutoLayout.h"
#include "engine/imgui/script/GUILayoutItems.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "platform/runtime/Corlib.h"
#include "platform/runtime/Runtime.h"

namespace
{
using TorvoEngine::GUILayoutHint;
using TorvoEngine::GUILayoutHintKind;
using TorvoEngine::GUILayoutItem;
using TorvoEngine::GUILayoutScrollStack;
using TorvoEngine::GUILayoutStack;
using TorvoEngine::GUILayoutUtility;
using TorvoEngine::GUIStyle;
using TorvoEngine::GUIUtility;
using TorvoEngine::RectOffset;

// A style that does not stretch, with the given margin (left, right, top, bottom).
GUIStyle* FixedStyle(int32_t left = 0, int32_t right = 0, int32_t top = 0, int32_t bottom = 0)
{
    auto* style = rt::New<GUIStyle>();
    style->Ctor();
    style->set_stretchWidth(false);
    style->set_stretchHeight(false);
    RectOffset* margin = style->get_margin();
    margin->set_left(left);
    margin->set_right(right);
    margin->set_top(top);
    margin->set_bottom(bottom);
    return style;
}

GUILayoutItem* Item(float minWidth, float maxWidth, GUIStyle* style = nullptr, float height = 10)
{
    auto* item = rt::New<GUILayoutItem>();
    item->Ctor(style != nullptr ? style : FixedStyle(), minWidth, maxWidth, height, height);
    return item;
}

GUILayoutStack* Stack(bool column, std::initializer_list<GUILayoutItem*> children, GUIStyle* style = nullptr)
{
    auto* stack = rt::New<GUILayoutStack>();
    stack->Ctor();
    stack->m_IsColumn = column;
    if (style != nullptr)
        stack->set_style(style);
    for (GUILayoutItem* child : children)
        stack->AddItem(child);
    return stack;
}

rt::Array<GUILayoutHint*>* Hints(std::initializer_list<GUILayoutHint*> hints)
{
    auto* array = rt::NewArray<GUILayoutHint*>((int32_t)hints.size());
    int32_t i = 0;
    for (GUILayoutHint* hint : hints)
        array->Data()[i++] = hint;
    return array;
}

// The run's calling order: every width before any height.
void Layout(GUILayoutItem* root, float width, float height)
{
    root->MeasureWidth();
    root->ArrangeHorizontal(0, width);
    root->MeasureHeight();
    root->ArrangeVertical(0, height);
}

TEST(GUILayoutItems, ARowSharesSpaceByProportionThenByWeight)
{
    struct Case
    {
        float width;
        float ax, aw, bx, bw;
    };
    const Case cases[] = {
        {30, 0, 10, 10, 20},  // t = 0.25 of b's range
        {100, 0, 10, 10, 50}, // t = 1, no weight: 40 points stay empty
        {20, 0, 10, 10, 10},  // the combined minimum
        {5, 0, 10, 10, 10},   // below the minimum nothing shrinks
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.width);
        GUILayoutItem* a = Item(10, 10);
        GUILayoutItem* b = Item(10, 50);
        Layout(Stack(false, {a, b}), c.width, 10);
        EXPECT_EQ(a->m_LayoutRect.x, c.ax);
        EXPECT_EQ(a->m_LayoutRect.width, c.aw);
        EXPECT_EQ(b->m_LayoutRect.x, c.bx);
        EXPECT_EQ(b->m_LayoutRect.width, c.bw);
    }
}

TEST(GUILayoutItems, TheFillerTakesTheSpaceBeyondTheMaximumByItsWeight)
{
    GUILayoutItem* child = Item(20, 60);
    child->m_StretchX = 1;
    GUILayoutItem* filler = Item(0, 0);
    filler->m_StretchX = 10000;
    GUILayoutStack* row = Stack(false, {child, filler});
    Layout(row, 100, 10);
    EXPECT_EQ(row->m_WeightSumX, 10001);
    // An unhinted stack adds its children's weights and its style's stretch to the weight it had: 1 from
    // the empty style at construction, 10001, and 1 again.
    EXPECT_EQ(row->m_StretchX, 10003);
    EXPECT_EQ(child->m_LayoutRect.x, 0);
    EXPECT_EQ(child->m_LayoutRect.width, 60); // 60 + 40 / 10001, rounded
    EXPECT_EQ(filler->m_LayoutRect.x, 60);
    EXPECT_EQ(filler->m_LayoutRect.width, 40); // 40 x 10000 / 10001, rounded

    // With a weight of 1 each, the extra 40 splits in half.
    GUILayoutItem* left = Item(10, 10);
    left->m_StretchX = 1;
    GUILayoutItem* right = Item(10, 10);
    right->m_StretchX = 1;
    Layout(Stack(false, {left, right}), 60, 10);
    EXPECT_EQ(left->m_LayoutRect.width, 30);
    EXPECT_EQ(right->m_LayoutRect.x, 30);
    EXPECT_EQ(right->m_LayoutRect.width, 30);
}

TEST(GUILayoutItems, SizesAndPositionsRoundHalfToEvenWhilePositionsAddUpUnrounded)
{
    const std::pair<float, float> rounding[] = {{0.5f, 0}, {1.5f, 2},   {2.5f, 2},
                                                {3.5f, 4}, {-2.5f, -2}, {2.4f, 2}};
    for (auto [value, rounded] : rounding)
        EXPECT_EQ(TorvoEngine::RoundLayoutValue(value), rounded) << value;

    std::vector<GUILayoutItem*> items;
    GUILayoutStack* row = Stack(false, {});
    for (int i = 0; i < 4; ++i)
    {
        items.push_back(Item(0.5f, 0.5f));
        row->AddItem(items.back());
    }
    Layout(row, 2, 10);
    const float expected[] = {0, 0, 1, 2}; // 0, 0.5, 1, 1.5
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(items[i]->m_LayoutRect.x, expected[i]) << i;
        EXPECT_EQ(items[i]->m_LayoutRect.width, 0) << i;
    }
}

TEST(GUILayoutItems, NeighboursMarginsCollapseAndOuterMarginsMeetThePadding)
{
    // Right margin 4 then left margin 6: the two stand 6 apart; the first child's left margin (3) is
    // adopted by the unstyled row as its own.
    GUILayoutItem* a = Item(10, 10, FixedStyle(3, 4, 0, 0));
    GUILayoutItem* b = Item(10, 10, FixedStyle(6, 2, 0, 0));
    GUILayoutStack* row = Stack(false, {a, b});
    Layout(row, 26, 10);
    EXPECT_EQ(row->m_ContentMinWidth, 26);
    EXPECT_EQ(row->m_MinWidth, 26);
    EXPECT_EQ(row->get_margin()->get_left(), 3);
    EXPECT_EQ(row->get_margin()->get_right(), 2);
    EXPECT_EQ(a->m_LayoutRect.x, 0);
    EXPECT_EQ(b->m_LayoutRect.x, 16);

    // A styled row: padding left 5 meets the first child's margin 3 (5 wins), right 1 meets 2 (2 wins).
    GUIStyle* padded = FixedStyle();
    RectOffset* padding = padded->get_padding();
    padding->set_left(5);
    padding->set_right(1);
    GUILayoutItem* c = Item(10, 10, FixedStyle(3, 4, 0, 0));
    GUILayoutItem* d = Item(10, 10, FixedStyle(6, 2, 0, 0));
    GUILayoutStack* styled = Stack(false, {c, d}, padded);
    Layout(styled, 33, 10);
    EXPECT_EQ(styled->m_MinWidth, 5 + 26 + 2);
    EXPECT_EQ(styled->get_margin()->get_left(), 0);
    EXPECT_EQ(c->m_LayoutRect.x, 5);
    EXPECT_EQ(d->m_LayoutRect.x, 21);

    // A column: the smallest side margins of the children come off the content; children keep their own.
    GUILayoutItem* e = Item(10, 40, FixedStyle(2, 8, 1, 3));
    GUILayoutItem* f = Item(10, 40, FixedStyle(4, 6, 5, 0));
    GUILayoutStack* column = Stack(true, {e, f});
    Layout(column, 30, 100);
    EXPECT_EQ(column->get_margin()->get_left(), 2);
    EXPECT_EQ(column->get_margin()->get_right(), 6);
    EXPECT_EQ(column->m_ContentMinWidth, 12); // max(10 + 10, 10 + 10) - (2 + 6)
    EXPECT_EQ(e->m_LayoutRect.x, 0);          // 0 - 2 + 2
    EXPECT_EQ(e->m_LayoutRect.width, 28);     // 30 + 8 - 10, within 10..40
    EXPECT_EQ(f->m_LayoutRect.x, 2);          // 0 - 2 + 4
    EXPECT_EQ(f->m_LayoutRect.width, 28);
    // Vertically: bottom 3 then top 5 collapse to 5; the column adopts top 1 and bottom 0.
    EXPECT_EQ(e->m_LayoutRect.y, 0);
    EXPECT_EQ(f->m_LayoutRect.y, 15);
    EXPECT_EQ(column->get_margin()->get_top(), 1);
}

TEST(GUILayoutItems, AWidthHintKeepsTheVerticalMarginsInsideTheStackAndAHeightHintTheHorizontalOnes)
{
    GUILayoutItem* a = Item(10, 10, FixedStyle(0, 0, 7, 9));
    GUILayoutStack* hinted = Stack(true, {a});
    hinted->ApplyHints(Hints({GUILayoutHint::Make(GUILayoutHintKind::WidthFixed, 50.0f)}));
    EXPECT_TRUE(hinted->m_WidthHinted);
    EXPECT_FALSE(hinted->m_HeightHinted);
    Layout(hinted, 50, 100);
    EXPECT_EQ(hinted->m_MinHeight, 7 + 10 + 9);
    EXPECT_EQ(hinted->get_margin()->get_top(), 0);

    GUILayoutItem* b = Item(10, 10, FixedStyle(0, 0, 7, 9));
    GUILayoutStack* plain = Stack(true, {b});
    Layout(plain, 50, 100);
    EXPECT_EQ(plain->m_MinHeight, 10);
    EXPECT_EQ(plain->get_margin()->get_top(), 7);

    // The other way round: a height hint keeps the horizontal margins inside in the width measure, and
    // leaves the vertical ones to be adopted.
    GUILayoutItem* c = Item(10, 10, FixedStyle(7, 9, 3, 4));
    GUILayoutStack* heightHinted = Stack(true, {c});
    heightHinted->ApplyHints(Hints({GUILayoutHint::Make(GUILayoutHintKind::HeightAtLeast, 5.0f)}));
    EXPECT_TRUE(heightHinted->m_HeightHinted);
    EXPECT_FALSE(heightHinted->m_WidthHinted);
    Layout(heightHinted, 50, 100);
    EXPECT_EQ(heightHinted->m_MinWidth, 7 + 10 + 9);
    EXPECT_EQ(heightHinted->get_margin()->get_left(), 0);
    EXPECT_EQ(heightHinted->get_margin()->get_top(), 3);
    EXPECT_EQ(c->m_LayoutRect.x, 7);
}

TEST(GUILayoutItems, HintsConstrainTheSizesInArrayOrder)
{
    struct Case
    {
        const char* name;
        std::vector<GUILayoutHint*> hints;
        float minWidth, maxWidth, minHeight, maxHeight;
        int32_t stretchX, stretchY;
    };
    using K = GUILayoutHintKind;
    const Case cases[] = {
        {"fixed",
         {GUILayoutHint::Make(K::WidthFixed, 40.0f), GUILayoutHint::Make(K::HeightFixed, 12.0f)},
         40,
         40,
         12,
         12,
         0,
         0},
        {"at most below the min", {GUILayoutHint::Make(K::WidthAtMost, 5.0f)}, 5, 5, 20, 30, 0, 1},
        {"at least above the max", {GUILayoutHint::Make(K::WidthAtLeast, 90.0f)}, 90, 90, 20, 30, 1, 1},
        {"height at least then at most",
         {GUILayoutHint::Make(K::HeightAtLeast, 50.0f), GUILayoutHint::Make(K::HeightAtMost, 40.0f)},
         10,
         60,
         40,
         40,
         1,
         0},
        {"weights",
         {GUILayoutHint::Make(K::WidthWeight, 3), GUILayoutHint::Make(K::HeightWeight, 7)},
         10,
         60,
         20,
         30,
         3,
         7},
        {"kinds 8 to 12 change nothing",
         {GUILayoutHint::Make(static_cast<K>(8), 1.0f), GUILayoutHint::Make(static_cast<K>(12), 1)},
         10,
         60,
         20,
         30,
         1,
         1},
    };
    GUIStyle* stretching = FixedStyle();
    stretching->set_stretchWidth(true);
    stretching->set_stretchHeight(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto* hints = rt::NewArray<GUILayoutHint*>((int32_t)c.hints.size());
        for (size_t i = 0; i < c.hints.size(); ++i)
            hints->Data()[i] = c.hints[i];
        auto* item = rt::New<GUILayoutItem>();
        item->CtorWithHints(stretching, hints, 10, 60, 20, 30);
        EXPECT_EQ(item->m_MinWidth, c.minWidth);
        EXPECT_EQ(item->m_MaxWidth, c.maxWidth);
        EXPECT_EQ(item->m_MinHeight, c.minHeight);
        EXPECT_EQ(item->m_MaxHeight, c.maxHeight);
        EXPECT_EQ(item->m_StretchX, c.stretchX);
        EXPECT_EQ(item->m_StretchY, c.stretchY);
    }

    // After the hints a non-zero max below the min is raised to it, even for an empty array.
    auto* item = rt::New<GUILayoutItem>();
    item->CtorWithHints(stretching, Hints({}), 30, 10, 5, 0);
    EXPECT_EQ(item->m_MaxWidth, 30);
    EXPECT_EQ(item->m_MaxHeight, 0);

    // A separation hint acts on stacks: the gap between children.
    GUILayoutItem* a = Item(10, 10);
    GUILayoutItem* b = Item(10, 10);
    GUILayoutStack* row = Stack(false, {a, b});
    row->ApplyHints(Hints({GUILayoutHint::Make(K::Separation, 4)}));
    Layout(row, 100, 10);
    EXPECT_EQ(row->m_ContentMinWidth, 24);
    EXPECT_EQ(b->m_LayoutRect.x, 14);
}

TEST(GUILayoutItems, BadHintsAndAMissingStyleFailTheCall)
{
    auto expectRaise = [](auto&& call, rt::Class* expected)
    {
        try
        {
            call();
            ADD_FAILURE() << "no error";
        }
        catch (const rt::ManagedException& raised)
        {
            EXPECT_EQ(rt::ObjectGetClass(raised.Get()), expected);
        }
    };
    GUIStyle* style = FixedStyle();
    expectRaise(
        [&]
        {
            auto* item = rt::New<GUILayoutItem>();
            item->CtorWithHints(style, Hints({GUILayoutHint::Make(GUILayoutHintKind::WidthFixed, 3)}), 0, 0,
                                0, 0);
        },
        rt::ClassOf<rt::InvalidCastException>());
    expectRaise(
        [&]
        {
            auto* item = rt::New<GUILayoutItem>();
            item->CtorWithHints(style, Hints({nullptr}), 0, 0, 0, 0);
        },
        rt::ClassOf<rt::NullReferenceException>());
    expectRaise(
        [&]
        {
            auto* item = rt::New<GUILayoutItem>();
            item->CtorWithHints(nullptr, nullptr, 0, 0, 0, 0);
        },
        rt::ClassOf<rt::NullReferenceException>());

    // The plain constructor takes the empty style for an absent one.
    auto* item = rt::New<GUILayoutItem>();
    item->Ctor(nullptr, 1, 2, 3, 4);
    EXPECT_EQ(item->m_Style, GUIStyle::get_none());
}

TEST(GUILayoutItems, AnEmptyStackMeasuresAsItsPadding)
{
    GUIStyle* padded = FixedStyle();
    padded->get_padding()->set_left(3);
    padded->get_padding()->set_right(4);
    padded->get_padding()->set_top(1);
    padded->get_padding()->set_bottom(2);
    padded->set_fixedWidth(80);
    padded->set_stretchWidth(true);
    GUILayoutStack* empty = Stack(false, {}, padded);
    empty->m_StretchX = 5;
    empty->MeasureWidth();
    empty->MeasureHeight();
    EXPECT_EQ(empty->m_MinWidth, 7);
    EXPECT_EQ(empty->m_MaxWidth, 7);
    EXPECT_EQ(empty->m_MinHeight, 3);
    EXPECT_EQ(empty->m_MaxHeight, 3);
    EXPECT_EQ(empty->m_StretchX, 5);
    EXPECT_EQ(empty->m_WeightSumX, 100);
}

TEST(GUILayoutItems, AScrollStackTooNarrowForItsContentShowsTheHorizontalBar)
{
    auto* scroll = rt::New<GUILayoutScrollStack>();
    scroll->Ctor();
    GUILayoutItem* wide = Item(500, 500, nullptr, 50);
    scroll->AddItem(wide);
    GUIStyle* bar = FixedStyle(0, 0, 2, 0);
    bar->set_fixedHeight(15);
    scroll->m_BarStyleX = bar;
    scroll->m_BarStyleY = bar;
    scroll->MeasureWidth();
    EXPECT_EQ(scroll->m_MinWidth, 32); // held to 32 without a width hint
    EXPECT_EQ(scroll->m_InnerMinWidth, 500);
    scroll->ArrangeHorizontal(0, 300);
    EXPECT_TRUE(scroll->m_ShowBarX);
    EXPECT_EQ(scroll->m_ViewWidth, 500);
    EXPECT_EQ(scroll->m_LayoutRect.width, 300);
    EXPECT_EQ(wide->m_LayoutRect.width, 500);
    scroll->MeasureHeight();
    EXPECT_EQ(scroll->m_MinHeight, 32); // 50 + 15 + 2, then held to 32 without a height hint
    scroll->ArrangeVertical(0, 200);
    EXPECT_EQ(scroll->m_ViewHeight, 200 - 17);
}

TEST(GUILayoutItems, ATallScrollContentIsRearrangedAtTheNarrowerWidth)
{
    auto* scroll = rt::New<GUILayoutScrollStack>();
    scroll->Ctor();
    GUILayoutItem* tall = Item(10, 400, nullptr, 500);
    tall->m_StretchX = 1;
    scroll->AddItem(tall);
    GUIStyle* bar = FixedStyle(3, 0, 0, 0);
    bar->set_fixedWidth(12);
    scroll->m_BarStyleY = bar;
    Layout(scroll, 300, 200);
    EXPECT_FALSE(scroll->m_ShowBarX);
    EXPECT_EQ(scroll->m_ViewWidth, 300 - 15);
    EXPECT_EQ(tall->m_LayoutRect.width, 285);
    EXPECT_EQ(scroll->m_LayoutRect.width, 300);
    EXPECT_EQ(scroll->m_ViewHeight, 500);
    EXPECT_EQ(scroll->m_LayoutRect.height, 200);
}

TEST(GUILayoutItems, TheReplayCursorHandsOutChildrenInOrderThenFails)
{
    GUILayoutItem* a = Item(1, 1);
    GUILayoutItem* b = Item(1, 1);
    GUILayoutStack* stack = Stack(true, {a, b});
    EXPECT_EQ(stack->NextItem(), a);
    EXPECT_EQ(stack->NextItem(), b);
    try
    {
        stack->NextItem();
        FAIL() << "no error past the end";
    }
    catch (const rt::ManagedException& raised)
    {
        EXPECT_EQ(rt::ObjectGetClass(raised.Get()), rt::ClassOf<rt::ArgumentException>());
        EXPECT_NE(rt::ExceptionGetMessageUtf8(raised.Get()).find("item 2 of a stack that recorded 2 items"),
                  std::string::npos);
    }
    EXPECT_EQ(stack->m_ReplayIndex, 2);
    stack->RewindReplay();
    EXPECT_EQ(stack->NextItem(), a);

    const std::string dump = rt::StringToUtf8(stack->DumpText());
    EXPECT_NE(dump.find("GUILayoutStack"), std::string::npos);
    EXPECT_NE(dump.find("     "), std::string::npos); // the children are indented
}

// The trees live in class-wide maps to the engine's stop; each test drops them as the stop does.
class GUILayoutUtilityTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        GUILayoutUtility::ResetStatics();
        TorvoEngine::Event::s_Current = nullptr;
    }
};

// Makes an event of the type current, as the native dispatch does before a pass.
void SetEvent(TorvoEngine::EventType type)
{
    auto* event = rt::New<TorvoEngine::Event>();
    event->Ctor();
    event->set_type((int32_t)type);
    TorvoEngine::Event::s_Current = event;
}

// One OnGUI pass of an owner with automatic layout, bracketed as the native dispatch brackets it; the
// use-layout flag is set unless the layout kind is 0, or as given.
template <class F>
void Pass(TorvoEngine::EventType type, int32_t owner, int32_t layoutKind, F&& body, int32_t useLayout = -1)
{
    SetEvent(type);
    GetCurrentGUIState().onGUIDepth = 1;
    GUIUtility::BeginGUI(0, owner, useLayout >= 0 ? useLayout : layoutKind);
    body();
    GUIUtility::EndGUI(layoutKind);
    GetCurrentGUIState().onGUIDepth = 0;
}

void ExpectRect(const TorvoEngine::Rect& r, float x, float y, float w, float h)
{
    EXPECT_EQ(r.x, x);
    EXPECT_EQ(r.y, y);
    EXPECT_EQ(r.width, w);
    EXPECT_EQ(r.height, h);
}

TEST_F(GUILayoutUtilityTest, RequestsGetThePlaceholderOnLayoutAndTheArrangedRectsAfterwards)
{
    using TorvoEngine::EventType;
    GUIStyle* style = FixedStyle(0, 0, 0, 0);
    auto body = [&](std::vector<TorvoEngine::Rect>& rects)
    {
        rects.push_back(GUILayoutUtility::ReserveRectSized(40, 20, style, nullptr));
        GUILayoutUtility::OpenStack(GUIStyle::get_none(), nullptr, rt::ClassOf<GUILayoutStack>())
            ->m_IsColumn = false;
        rects.push_back(GUILayoutUtility::ReserveRectSized(30, 10, style, nullptr));
        rects.push_back(GUILayoutUtility::ReserveRectRange(50, 50, 10, 10, style, nullptr));
        GUILayoutUtility::CloseStack();
    };
    std::vector<TorvoEngine::Rect> layout, repaint, used;
    Pass(EventType::Layout, 9101, 1, [&] { body(layout); });
    Pass(EventType::Repaint, 9101, 1, [&] { body(repaint); });
    Pass(EventType::Used, 9101, 1, [&] { body(used); });
    ASSERT_EQ(layout.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        ExpectRect(layout[i], 0, 0, 1, 1);
        ExpectRect(used[i], 0, 0, 1, 1);
    }
    // Each child at its size (the root is capped by the screen, which may be small here), the row's two
    // side by side under the first.
    ExpectRect(repaint[0], 0, 0, 40, 20);
    ExpectRect(repaint[1], 0, 20, 30, 10);
    ExpectRect(repaint[2], 30, 20, 50, 10);

    // Another owner, and a window with the same number, have trees of their own.
    TorvoEngine::GUILayoutTree* owner = GUILayoutUtility::SelectTree(9101, false);
    EXPECT_NE(GUILayoutUtility::SelectTree(9102, false), owner);
    EXPECT_NE(GUILayoutUtility::SelectTree(9101, true), owner);
    EXPECT_EQ(GUILayoutUtility::SelectTree(9101, false), owner);
    EXPECT_EQ(GUILayoutUtility::s_CurrentTree->m_CurrentStack, owner->m_CurrentStack);
}

TEST_F(GUILayoutUtilityTest, TheFullScreenRunGivesTheRootTheScreenWidth)
{
    using TorvoEngine::EventType;
    // The root takes its maximum, capped by the screen, with kind 1, and the whole screen with kind 2.
    struct WideScreen : ScreenManager
    {
        int32_t GetWidth() const override { return 800; }
        int32_t GetHeight() const override { return 600; }
    } screen;
    ScreenManager* const old = GetScreenManagerPtr();
    SetScreenManager(&screen);
    struct Restore
    {
        ScreenManager* old;
        ~Restore() { SetScreenManager(old); }
    } restore{old};
    const float screenWidth = (float)TorvoEngine::Screen::get_width() / GUIUtility::get_pixelsPerPoint();
    struct Case
    {
        int32_t kind;
        float rootWidth;
    };
    // The item's maximum is half the screen, so the two kinds differ on any screen.
    ASSERT_GT(screenWidth, 2.0f);
    const float maximum = std::floor(screenWidth / 2);
    const Case cases[] = {{1, maximum}, {2, screenWidth}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        Pass(EventType::Layout, 9110 + c.kind, c.kind,
             [&] { GUILayoutUtility::ReserveRectRange(10, maximum, 10, 10, FixedStyle(), nullptr); });
        EXPECT_EQ(GUILayoutUtility::SelectTree(9110 + c.kind, false)->m_CurrentStack->m_LayoutRect.width,
                  c.rootWidth);
    }
}

TEST_F(GUILayoutUtilityTest, OutOfStepCallsRaiseInsteadOfReadingPastTheStacks)
{
    using TorvoEngine::EventType;
    auto raises = [](auto&& call, rt::Class* expected) -> std::string
    {
        try
        {
            call();
            ADD_FAILURE() << "no error";
        }
        catch (const rt::ManagedException& raised)
        {
            EXPECT_EQ(rt::ObjectGetClass(raised.Get()), expected);
            return rt::ExceptionGetMessageUtf8(raised.Get());
        }
        return {};
    };
    // Closing the root: the empty open-stack list is never popped or read.
    SetEvent(EventType::Layout);
    GUILayoutUtility::BeginOwnerLayout(9120);
    raises([] { GUILayoutUtility::CloseStack(); }, rt::ClassOf<rt::InvalidOperationException>());
    raises([] { GUILayoutUtility::CloseStack(); }, rt::ClassOf<rt::InvalidOperationException>());

    // A replayed stack where an item was recorded.
    GUILayoutUtility::BeginOwnerLayout(9121);
    GUILayoutUtility::ReserveRectSized(5, 5, FixedStyle(), nullptr);
    SetEvent(EventType::Repaint);
    GUILayoutUtility::BeginOwnerLayout(9121);
    const std::string mismatch = raises(
        [] { GUILayoutUtility::OpenStack(GUIStyle::get_none(), nullptr, rt::ClassOf<GUILayoutStack>()); },
        rt::ClassOf<rt::ArgumentException>());
    EXPECT_NE(mismatch.find("on a Repaint event"), std::string::npos) << mismatch;
    // A stack kind outside the stack family.
    raises([] { GUILayoutUtility::CreateStack(rt::ClassOf<GUILayoutItem>()); },
           rt::ClassOf<rt::ArgumentException>());
    EXPECT_EQ(rt::ObjectGetClass(GUILayoutUtility::CreateStack(rt::ClassOf<GUILayoutScrollStack>())),
              rt::ClassOf<GUILayoutScrollStack>());
}

TEST_F(GUILayoutUtilityTest, AWindowRootWithoutSizeHintsIsArrangedEmpty)
{
    using TorvoEngine::EventType;
    SetEvent(EventType::Layout);
    GUILayoutUtility::BeginWindowLayout(9130, FixedStyle(), nullptr);
    GUILayoutUtility::ReserveRectSized(40, 20, FixedStyle(), nullptr);
    GUILayoutUtility::RunLayout();
    GUILayoutStack* root = GUILayoutUtility::s_CurrentTree->m_CurrentStack;
    EXPECT_EQ(root->m_OwnerWindow, 9130);
    EXPECT_EQ(root->m_LayoutRect.width, 0);
    EXPECT_EQ(root->m_LayoutRect.height, 0);

    // Forced width and height hints give the root exactly that size.
    using K = GUILayoutHintKind;
    GUILayoutUtility::BeginWindowLayout(
        9131, FixedStyle(),
        Hints({GUILayoutHint::Make(K::WidthFixed, 25.0f), GUILayoutHint::Make(K::HeightFixed, 15.0f)}));
    GUILayoutUtility::ReserveRectSized(40, 20, FixedStyle(), nullptr);
    GUILayoutUtility::RunLayout();
    root = GUILayoutUtility::s_CurrentTree->m_CurrentStack;
    EXPECT_EQ(root->m_LayoutRect.width, 25);
    EXPECT_EQ(root->m_LayoutRect.height, 15);
}
// A window root forced to 100 x 200, so that its children are arranged at a known width whatever the
// screen of the test is.
rt::Array<GUILayoutHint*>* ForcedWindowSize()
{
    using K = GUILayoutHintKind;
    return Hints({GUILayoutHint::Make(K::WidthFixed, 100.0f), GUILayoutHint::Make(K::HeightFixed, 200.0f)});
}

TEST_F(GUILayoutUtilityTest, AWrappingStyleIsMeasuredAtItsPlacedWidthAndAnotherOnceWithItsConstraints)
{
    using TorvoEngine::EventType;
    // Padded styles: without a font here, the sizes are those of the paddings.
    auto padded = [](bool wrap)
    {
        GUIStyle* style = FixedStyle();
        style->set_stretchWidth(true);
        style->set_wordWrap(wrap);
        RectOffset* padding = style->get_padding();
        padding->set_left(30);
        padding->set_right(30);
        padding->set_top(3);
        padding->set_bottom(4);
        return style;
    };
    GUIStyle* wrapping = padded(true);
    GUIStyle* single = padded(false);
    auto* text = rt::New<TorvoEngine::GUIContent>();
    text->CtorWithText(rt::StringNew("aaaa bbbb cccc dddd"));
    auto* atMost = Hints({GUILayoutHint::Make(GUILayoutHintKind::WidthAtMost, 50.0f)});

    SetEvent(EventType::Layout);
    GetCurrentGUIState().onGUIDepth = 1;
    GUILayoutUtility::BeginWindowLayout(9140, FixedStyle(), ForcedWindowSize());
    GUILayoutUtility::ReserveRectWithHints(text, wrapping, nullptr);
    GUILayoutUtility::ReserveRectWithHints(text, single, atMost);
    GUILayoutUtility::RunLayout();
    GetCurrentGUIState().onGUIDepth = 0;

    GUILayoutStack* root = GUILayoutUtility::s_CurrentTree->m_CurrentStack;
    ASSERT_EQ(root->m_Items->get_Count(), 2);
    GUILayoutItem* wrapped = (*root->m_Items)[0];
    GUILayoutItem* fixed = (*root->m_Items)[1];
    // The wrapping style records an item measured by the layout run: its widths from the content, its
    // height at the width it was given, the root's 100.
    EXPECT_EQ(rt::ObjectGetClass(wrapped), rt::ClassOf<TorvoEngine::GUILayoutWrappedItem>());
    EXPECT_EQ(wrapped->m_MinWidth, 60);
    EXPECT_EQ(wrapped->m_LayoutRect.width, 100);
    EXPECT_EQ(wrapped->m_MinHeight, wrapping->CalcHeight(text, 100));
    EXPECT_EQ(wrapped->m_MinHeight, 7);
    EXPECT_EQ(wrapped->m_LayoutRect.height, 7);
    // The other is measured once when it is recorded, then held to the at-most width by its hint.
    EXPECT_EQ(rt::ObjectGetClass(fixed), rt::ClassOf<GUILayoutItem>());
    EXPECT_EQ(single->CalcSizeWithConstraints(text, {50, 0}).x, 60);
    EXPECT_EQ(fixed->m_MinWidth, 50);
    EXPECT_EQ(fixed->m_MaxWidth, 50);
    EXPECT_EQ(fixed->m_StretchX, 0);
    EXPECT_EQ(fixed->m_LayoutRect.width, 50);
    EXPECT_EQ(fixed->m_LayoutRect.y, 7);
}

TEST_F(GUILayoutUtilityTest, EachLayoutEventMeasuresAFreshTreeOnce)
{
    using TorvoEngine::EventType;
    // A row of a stretching item and a filler in the root column. Its weight is set once by its measure:
    // 1 from the empty style at construction, its children's 1 + 10000, and 1 for the style's stretch.
    GUIStyle* stretching = FixedStyle();
    stretching->set_stretchWidth(true);
    GUILayoutStack* rows[2] = {};
    for (int pass = 0; pass < 2; ++pass)
    {
        Pass(EventType::Layout, 9150, 1,
             [&]
             {
                 TorvoEngine::GUIAutoLayout::BeginRow(nullptr);
                 GUILayoutUtility::ReserveRectRange(10, 20, 10, 10, stretching, nullptr);
                 TorvoEngine::GUIAutoLayout::Filler();
                 TorvoEngine::GUIAutoLayout::EndRow();
             });
        GUILayoutStack* root = GUILayoutUtility::SelectTree(9150, false)->m_CurrentStack;
        ASSERT_EQ(root->m_Items->get_Count(), 1);
        rows[pass] = static_cast<GUILayoutStack*>((*root->m_Items)[0]);
        EXPECT_EQ(rows[pass]->m_WeightSumX, 10001);
        EXPECT_EQ(rows[pass]->m_StretchX, 10003);
        EXPECT_EQ(root->m_WeightSumX, 10003);
    }
    EXPECT_NE(rows[0], rows[1]);
}

// A Layout event replaces the owner's root; the requests that follow fill the replaced root's plain items
// in again. Every rectangle must be the one a tree recorded from nothing gives: fewer, more and other
// requests than the last time, with margins, stretching and a wrapped-free content request; and an item
// recorded in two stacks is handed out once.
TEST_F(GUILayoutUtilityTest, ANewLayoutEventFillsTheReplacedItemsInAsNewOnes)
{
    using TorvoEngine::EventType;
    GUIStyle* fixed = FixedStyle(2, 3, 1, 2);
    GUIStyle* stretching = FixedStyle(1, 1, 4, 0);
    stretching->set_stretchWidth(true);
    // Round r of the body: its counts and sizes change from round to round.
    auto body = [&](int round, std::vector<TorvoEngine::Rect>& rects)
    {
        const int items = round == 1 ? 2 : round == 2 ? 9 : round == 3 ? 10 : 5;
        for (int i = 0; i < items; ++i)
        {
            if (i == items / 2)
                GUILayoutUtility::OpenStack(GUIStyle::get_none(), nullptr, rt::ClassOf<GUILayoutStack>())
                    ->m_IsColumn = (round % 2) == 0;
            GUIStyle* style = (i + round) % 3 == 0 ? stretching : fixed;
            const float w = (float)(10 + 7 * i + round);
            rects.push_back(GUILayoutUtility::ReserveRectRange(w, w + (float)(i % 2) * 20, 5 + (float)i,
                                                               5 + (float)(i * round), style, nullptr));
        }
        GUILayoutUtility::CloseStack();
    };
    auto replayed = [&](int32_t owner, int round)
    {
        std::vector<TorvoEngine::Rect> layout, repaint;
        Pass(EventType::Layout, owner, 1, [&] { body(round, layout); });
        Pass(EventType::Repaint, owner, 1, [&] { body(round, repaint); });
        return repaint;
    };
    // The plain items of a tree, in recording order, those of its inner stacks included.
    std::function<void(GUILayoutStack*, std::vector<GUILayoutItem*>&)> plainItems =
        [&](GUILayoutStack* stack, std::vector<GUILayoutItem*>& items)
    {
        for (int32_t i = 0; i < stack->m_Items->get_Count(); ++i)
        {
            GUILayoutItem* item = (*stack->m_Items)[i];
            if (rt::ObjectGetClass(item) == rt::ClassOf<GUILayoutItem>())
                items.push_back(item);
            else
                plainItems(static_cast<GUILayoutStack*>(item), items);
        }
    };
    std::vector<GUILayoutItem*> firstItems;
    for (int round = 0; round < 4; ++round)
    {
        const std::vector<TorvoEngine::Rect> again = replayed(9160, round);
        const std::vector<TorvoEngine::Rect> fresh = replayed(9170 + round, round);
        ASSERT_EQ(again.size(), fresh.size()) << round;
        for (size_t i = 0; i < fresh.size(); ++i)
        {
            ExpectRect(again[i], fresh[i].x, fresh[i].y, fresh[i].width, fresh[i].height);
        }
        GUILayoutStack* root = GUILayoutUtility::SelectTree(9160, false)->m_CurrentStack;
        std::vector<GUILayoutItem*> items;
        plainItems(root, items);
        ASSERT_EQ(items.size(), again.size()) << round;
        if (round == 0)
            firstItems = items;
        if (round == 1)
        {
            // The first round's objects were filled in again.
            for (GUILayoutItem* item : items)
            {
                EXPECT_NE(std::find(firstItems.begin(), firstItems.end(), item), firstItems.end());
            }
        }
        if (round == 2)
        {
            // The first item recorded once more, in the inner stack: the next round gets it once.
            static_cast<GUILayoutStack*>((*root->m_Items)[root->m_Items->get_Count() - 1])->AddItem(items[0]);
        }
        if (round == 3)
        {
            for (size_t i = 0; i < items.size(); ++i)
            {
                EXPECT_EQ(std::find(items.begin(), items.begin() + (ptrdiff_t)i, items[i]),
                          items.begin() + (ptrdiff_t)i)
                    << i;
            }
        }
    }
}

TEST_F(GUILayoutUtilityTest, LayoutKindZeroArrangesNothingAndTheEndStillRestoresTheOwnersTree)
{
    using TorvoEngine::EventType;
    GUIStyle* style = FixedStyle();
    Pass(
        EventType::Layout, 9160, 0,
        [&]
        {
            GUILayoutUtility::ReserveRectSized(40, 20, style, nullptr);
            TorvoEngine::GUIContent::TempContentText(rt::StringNew("kept until the end"));
            // A window's tree selected inside the pass, as a window function does.
            GUILayoutUtility::SelectTree(9160, true);
        },
        1);
    TorvoEngine::GUILayoutTree* owner = GUILayoutUtility::SelectTree(9160, false);
    GUILayoutUtility::SelectTree(9160, true);
    GUILayoutStack* root = owner->m_CurrentStack;
    ASSERT_EQ(root->m_Items->get_Count(), 1);
    ExpectRect((*root->m_Items)[0]->m_LayoutRect, 0, 0, 0, 0);
    ExpectRect(root->m_LayoutRect, 0, 0, 0, 0);
    EXPECT_EQ(TorvoEngine::GUIContent::s_Text->m_Text, nullptr);

    // The end of a pass makes the owner's tree current again.
    Pass(
        EventType::Repaint, 9160, 0,
        [&]
        {
            GUILayoutUtility::ReserveRectSized(40, 20, style, nullptr);
            GUILayoutUtility::SelectTree(9160, true);
        },
        1);
    EXPECT_EQ(GUILayoutUtility::s_CurrentTree->m_CurrentStack, owner->m_CurrentStack);
}

TEST_F(GUILayoutUtilityTest, AUsedEventAppendsFreshStacksAndAnswersThePlaceholder)
{
    using TorvoEngine::EventType;
    GUIStyle* style = FixedStyle();
    auto body = [&]
    {
        GUILayoutUtility::ReserveRectSized(40, 20, style, nullptr);
        GUILayoutUtility::OpenStack(GUIStyle::get_none(), nullptr, rt::ClassOf<GUILayoutStack>());
        const TorvoEngine::Rect inner = GUILayoutUtility::ReserveRectSized(30, 10, style, nullptr);
        GUILayoutUtility::CloseStack();
        return inner;
    };
    Pass(EventType::Layout, 9170, 1, body);
    GUILayoutStack* root = GUILayoutUtility::SelectTree(9170, false)->m_CurrentStack;
    ASSERT_EQ(root->m_Items->get_Count(), 2);
    GUILayoutItem* recordedStack = (*root->m_Items)[1];
    TorvoEngine::Rect inner{};
    Pass(EventType::Used, 9170, 1, [&] { inner = body(); });
    ExpectRect(inner, 0, 0, 1, 1);
    // The recorded children stay, the new stack comes after them and nothing was replayed.
    ASSERT_EQ(root->m_Items->get_Count(), 3);
    EXPECT_EQ((*root->m_Items)[1], recordedStack);
    EXPECT_EQ(static_cast<GUILayoutStack*>((*root->m_Items)[2])->m_Items->get_Count(), 0);
    EXPECT_EQ(root->m_ReplayIndex, 0);
    EXPECT_EQ(GUILayoutUtility::s_CurrentTree->m_CurrentStack, root);
}
TEST_F(GUILayoutUtilityTest, OutsideAPassOnlyTheSizedFormsOfReserveRectAnswer)
{
    using TorvoEngine::EventType;
    ASSERT_EQ(GetCurrentGUIState().onGUIDepth, 0);
    SetEvent(EventType::Layout);
    GUILayoutUtility::BeginOwnerLayout(9180);
    auto* content = rt::New<TorvoEngine::GUIContent>();
    content->CtorWithText(rt::StringNew("x"));
    try
    {
        GUILayoutUtility::ReserveRectForContent(content, FixedStyle());
        ADD_FAILURE() << "no error outside a pass";
    }
    catch (const rt::ManagedException& raised)
    {
        EXPECT_EQ(rt::ObjectGetClass(raised.Get()), rt::ClassOf<rt::ArgumentException>());
    }
    // Nothing was recorded for it; the sized form records and answers the placeholder.
    GUILayoutStack* root = GUILayoutUtility::s_CurrentTree->m_CurrentStack;
    EXPECT_EQ(root->m_Items->get_Count(), 0);
    ExpectRect(GUILayoutUtility::ReserveRectSized(10, 10, FixedStyle(), nullptr), 0, 0, 1, 1);
    EXPECT_EQ(root->m_Items->get_Count(), 1);
}
} // namespace
