// The scrollbar and the scroll view on an overlay canvas, driven through their event handlers and the
// late update on the virtual clock: stepped values and handle anchors, drags and the page repeat of a
// held press, navigation along the axis; the scroll view's normalized position, rubber band, drag,
// fling, elastic return, clamping, wheel, its scrollbars and visibility, and the guarded cases (a frame
// of no time while dragging, a position set without content, a forced update from inside a rebuild).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/objects/DestroyObject.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/controls/ScrollRect.h"
#include "engine/ui/guisystem/controls/Scrollbar.h"
#include "engine/ui/guisystem/core/CanvasRebuildRegistry.h"
#include "engine/ui/guisystem/events/EventSystem.h"
#include "engine/ui/guisystem/tests/FrameClock.h"
#include "engine/ui/guisystem/tests/GuiSystemTestClasses.h"
#include "engine/ui/guisystem/tests/OverlayCanvasFixture.h"
#include "platform/runtime/ClassBuilder.h"

namespace guisystem_scroll_tests
{
namespace TE = TorvoEngine;
using namespace guisystem;

// A rebuildable that, in the graphic phase, asks a scroll view that has not been laid out for a
// position (which forces a canvas update from inside the running one).
struct PositionAsker : rt::Object
{
    ScrollRect* view;
    int32_t asked;

    void Rebuild(RebuildPhase phase)
    {
        if (phase != RebuildPhase::BeforeRender || view == nullptr)
            return;
        ++asked;
        view->m_LayoutBuiltOnce = false;
        CanvasRebuildRegistry::QueueLayoutRebuild(view->AsRebuildable());
        view->set_horizontalPosition(0.5f);
    }
    TE::Transform* get_transform() { return nullptr; }
    void LayoutRebuildDone() {}
    void GraphicRebuildDone() {}
    bool IsDestroyed() { return false; }
    IRebuildable* AsRebuildable() { return reinterpret_cast<IRebuildable*>(this); }
};

void RegisterTestClasses()
{
    rt::Image* image = rt::ImageGetOrCreate("GuiSystemScrollTests.dll");
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<PositionAsker>(image, "GuiSystemTests", "PositionAsker")
        .implements<IRebuildable>()
        .TORVO_RT_FIELD(PositionAsker, view)
        .TORVO_RT_FIELD(PositionAsker, asked)
        .TORVO_RT_METHOD(PositionAsker, Rebuild, V)
        .TORVO_RT_METHOD(PositionAsker, get_transform, V)
        .TORVO_RT_METHOD(PositionAsker, LayoutRebuildDone, V)
        .TORVO_RT_METHOD(PositionAsker, GraphicRebuildDone, V)
        .TORVO_RT_METHOD(PositionAsker, IsDestroyed, V);
    rt::ImageSetupAll(image);
}

class Scrolling : public guisystem_tests::OverlayCanvasTest
{
protected:
    void SetUp() override
    {
        OverlayCanvasTest::SetUp();
        m_system = Script(MakeObject("EventSystem", nullptr))->AddComponent<EventSystem>();
    }
    void TearDown() override
    {
        OverlayCanvasTest::TearDown();
        EventSystem::set_current(nullptr);
    }
    // A rect under the given parent with its bottom-left corner at (x, y) of the parent's corner.
    TE::RectTransform* Place(::GameObject* go, float x, float y, float w, float h)
    {
        auto* rect = static_cast<TE::RectTransform*>(Script(go)->get_transform());
        rect->set_anchorMin(TE::Vector2{0, 0});
        rect->set_anchorMax(TE::Vector2{0, 0});
        rect->set_pivot(TE::Vector2{0, 0});
        rect->set_anchoredPosition(TE::Vector2{x, y});
        rect->set_sizeDelta(TE::Vector2{w, h});
        return rect;
    }
    // A 100 x 100 view at (100, 100) of the screen, its content pinned by its top-left corner to the
    // view's top-left corner, laid out once.
    ScrollRect* MakeView(ScrollMovement movement, float contentWidth, float contentHeight)
    {
        ::GameObject* go = MakeObject("Scroll View", m_canvasObject);
        Place(go, 100, 100, 100, 100);
        auto* content = static_cast<TE::RectTransform*>(Script(MakeObject("Content", go))->get_transform());
        content->set_anchorMin(TE::Vector2{0, 1});
        content->set_anchorMax(TE::Vector2{0, 1});
        content->set_pivot(TE::Vector2{0, 1});
        content->set_anchoredPosition(TE::Vector2{0, 0});
        content->set_sizeDelta(TE::Vector2{contentWidth, contentHeight});
        auto* view = Script(go)->AddComponent<ScrollRect>();
        view->set_content(content);
        view->set_movement(movement);
        TE::Canvas::ForceCanvasUpdate();
        return view;
    }
    PointerEventRecord* Pointer(float x, float y, PointerButton button = PointerButton::Left)
    {
        auto* record = rt::NewObject<PointerEventRecord>(m_system);
        record->pointerPosition = TE::Vector2{x, y};
        record->whichButton = button;
        return record;
    }
    // A left drag from the view's centre by (dx, dy) in the given number of frames, each followed by a
    // late update; the drag ends after the last.
    void Drag(ScrollRect* view, float dx, float dy, int frames = 4, bool end = true)
    {
        PointerEventRecord* record = Pointer(150, 150);
        view->HandleDragPrepare(record);
        view->HandleDragStart(record);
        for (int i = 1; i <= frames; ++i)
        {
            record->pointerPosition = TE::Vector2{150 + dx * i / frames, 150 + dy * i / frames};
            view->HandleDrag(record);
            Late(view);
        }
        if (end)
            view->HandleDragEnd(record);
    }
    void Late(ScrollRect* view, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
        {
            m_clock.Advance();
            view->LateUpdate();
        }
    }
    static ::GameObject* Native(TE::Component* c)
    {
        return static_cast<::Component*>(c->GetNativePointer())->GetGameObjectPtr();
    }
    static float ContentX(ScrollRect* view) { return view->get_content()->get_anchoredPosition().x; }
    static float ContentY(ScrollRect* view) { return view->get_content()->get_anchoredPosition().y; }

    // A scrollbar of 200 x 20 at (100, 300) of the screen with a stretched handle in a stretched area.
    Scrollbar* MakeScrollbar(ScrollbarDirection direction)
    {
        ::GameObject* go = MakeObject("Scrollbar", m_canvasObject);
        Place(go, 100, 300, 200, 20);
        auto* bar = Script(go)->AddComponent<Scrollbar>();
        ::GameObject* area = MakeObject("Sliding Area", go);
        Stretched(area);
        TE::RectTransform* handle = Stretched(MakeObject("Handle", area));
        bar->set_direction(direction);
        bar->set_handle(handle);
        return bar;
    }

    guisystem_tests::FrameClock m_clock;
    EventSystem* m_system = nullptr;
};

// --- the scrollbar ---------------------------------------------------------------------------------------

TEST_F(Scrolling, ScrollbarValuesSnapToTheirStepsAndPlaceTheHandle)
{
    Scrollbar* bar = MakeScrollbar(ScrollbarDirection::LeftToRight);
    struct Case
    {
        int32_t steps;
        float stored;
        float value;
        float stepSize;
    };
    for (const Case& c : {Case{5, 0.375f, 0.5f, 0.25f}, Case{5, 0.3f, 0.25f, 0.25f}, Case{0, 0.375f, 0.375f, 0.1f},
                          Case{1, 0.6f, 0.6f, 0.1f}, Case{3, 2.0f, 1.0f, 0.5f}})
    {
        SCOPED_TRACE(c.steps);
        bar->set_stepCount(c.steps);
        bar->set_value(c.stored);
        EXPECT_FLOAT_EQ(bar->get_value(), c.value) << "halves of a step round to even";
        EXPECT_FLOAT_EQ(bar->get_StepSize(), c.stepSize);
    }
    bar->set_stepCount(0);
    bar->set_size(1.5f);
    EXPECT_EQ(bar->get_size(), 1.0f);

    // Reversed directions place the handle from the far end.
    bar->set_size(0.2f);
    bar->set_value(0.0f);
    bar->set_direction(ScrollbarDirection::RightToLeft);
    EXPECT_FLOAT_EQ(bar->get_handle()->get_anchorMin().x, 0.8f);
    EXPECT_FLOAT_EQ(bar->get_handle()->get_anchorMax().x, 1.0f);
    EXPECT_FLOAT_EQ(bar->get_handle()->get_anchorMin().y, 0.0f);
    bar->set_direction(ScrollbarDirection::BottomToTop);
    bar->set_value(0.5f);
    EXPECT_FLOAT_EQ(bar->get_handle()->get_anchorMin().y, 0.4f);
    EXPECT_FLOAT_EQ(bar->get_handle()->get_anchorMax().y, 0.6f);
    EXPECT_FLOAT_EQ(bar->get_handle()->get_anchorMax().x, 1.0f);

    // Without a handle nothing is placed and drags are ignored.
    bar->set_handle(nullptr);
    EXPECT_EQ(bar->m_Track, nullptr);
    bar->HandleDrag(Pointer(120, 310));
    EXPECT_FLOAT_EQ(bar->get_value(), 0.5f);
}

TEST_F(Scrolling, DraggingTheScrollbarHandleMovesTheValueFromWhereItWasGrabbed)
{
    for (ScrollbarDirection direction : {ScrollbarDirection::LeftToRight, ScrollbarDirection::RightToLeft})
    {
        SCOPED_TRACE(static_cast<int>(direction));
        Scrollbar* bar = MakeScrollbar(direction);
        bar->set_value(0.0f);
        // The handle covers 40 of the 200 track pixels from its start end; grabbed 10 right of its centre.
        const float handleCentre = direction == ScrollbarDirection::LeftToRight ? 120.0f : 280.0f;
        PointerEventRecord* record = Pointer(handleCentre + 10, 310);
        bar->HandleDragPrepare(record);
        EXPECT_FALSE(record->applyDragThreshold);
        bar->HandleDragStart(record);
        EXPECT_FLOAT_EQ(bar->m_GrabOffset.x, 10.0f);
        record->pointerPosition.x += direction == ScrollbarDirection::LeftToRight ? 80.0f : -80.0f;
        bar->HandleDrag(record);
        EXPECT_NEAR(bar->get_value(), 0.5f, 1e-5f) << "80 of the 160 free pixels";
        record->whichButton = PointerButton::Right;
        record->pointerPosition.x = 100;
        bar->HandleDrag(record);
        EXPECT_NEAR(bar->get_value(), 0.5f, 1e-5f) << "the right button drags nothing";

        // With a handle as large as the track nothing is left to drag.
        record->whichButton = PointerButton::Left;
        bar->set_size(1.0f);
        bar->HandleDrag(record);
        EXPECT_NEAR(bar->get_value(), 0.5f, 1e-5f);
        DestroyObject(Native(bar));
    }
}

TEST_F(Scrolling, HoldingThePointerOnTheTrackPagesTowardsItEveryFrame)
{
    struct Case
    {
        ScrollbarDirection direction;
        float start;
        float first;
        float second;
    };
    // Left of the handle's pivot the value drops by one size per frame, reversed or not (a reversed
    // handle then moves away from the pointer).
    for (const Case& c : {Case{ScrollbarDirection::LeftToRight, 1.0f, 0.8f, 0.6f},
                          Case{ScrollbarDirection::RightToLeft, 0.5f, 0.3f, 0.1f}})
    {
        SCOPED_TRACE(static_cast<int>(c.direction));
        Scrollbar* bar = MakeScrollbar(c.direction);
        bar->set_value(c.start);
        PointerEventRecord* record = Pointer(101, 310);
        bar->HandlePointerPress(record);
        EXPECT_TRUE(bar->m_HeldNotDragging);
        EXPECT_NEAR(bar->get_value(), c.first, 1e-5f) << "the first step comes at once";
        bindtest::RunFrame();
        EXPECT_NEAR(bar->get_value(), c.second, 1e-5f);
        bar->HandlePointerRelease(record);
        EXPECT_FALSE(bar->m_HeldNotDragging);
        bindtest::RunFrame();
        bindtest::RunFrame();
        EXPECT_NEAR(bar->get_value(), c.second, 1e-5f) << "released: the routine ended";
        DestroyObject(Native(bar));
    }

    // A drag that starts ends the paging too.
    Scrollbar* bar = MakeScrollbar(ScrollbarDirection::LeftToRight);
    bar->set_value(1.0f);
    PointerEventRecord* record = Pointer(101, 310);
    bar->HandlePointerPress(record);
    bar->HandleDragStart(record);
    bindtest::RunFrame();
    EXPECT_NEAR(bar->get_value(), 0.8f, 1e-5f);
}

TEST_F(Scrolling, ArrowsAlongTheScrollbarsAxisChangeTheValueAndNeverNavigate)
{
    Scrollbar* bar = MakeScrollbar(ScrollbarDirection::LeftToRight);
    bar->set_value(0.5f);
    auto* move = rt::NewObject<MoveEventRecord>(m_system);
    struct Case
    {
        ScrollbarDirection direction;
        NavDirection key;
        float expected;
    };
    for (const Case& c : {Case{ScrollbarDirection::LeftToRight, NavDirection::Left, 0.4f},
                          Case{ScrollbarDirection::RightToLeft, NavDirection::Left, 0.6f},
                          Case{ScrollbarDirection::LeftToRight, NavDirection::Right, 0.6f},
                          Case{ScrollbarDirection::BottomToTop, NavDirection::Up, 0.6f},
                          Case{ScrollbarDirection::TopToBottom, NavDirection::Down, 0.6f},
                          Case{ScrollbarDirection::LeftToRight, NavDirection::None, 0.5f}})
    {
        bar->set_direction(c.direction);
        bar->set_value(0.5f);
        move->direction = c.key;
        bar->HandleMove(move);
        EXPECT_NEAR(bar->get_value(), c.expected, 1e-5f) << static_cast<int>(c.key);
    }
    EXPECT_EQ(bar->NeighbourOnLeft(), nullptr);

    // Turned upright with its layout: the rect's axes swap.
    bar->ChangeDirection(ScrollbarDirection::BottomToTop, true);
    const TE::Vector2 size = static_cast<TE::RectTransform*>(bar->get_transform())->get_sizeDelta();
    EXPECT_EQ(size.x, 20.0f);
    EXPECT_EQ(size.y, 200.0f);
}

// --- the scroll view ---------------------------------------------------------------------------------------

TEST_F(Scrolling, TheRubberBandNeverStretchesPastOneViewSize)
{
    EXPECT_NEAR(ScrollRect::RubberBand(100, 100), 35.48f, 0.01f);
    EXPECT_NEAR(ScrollRect::RubberBand(-100, 100), -35.48f, 0.01f);
    EXPECT_EQ(ScrollRect::RubberBand(0, 100), 0.0f);
    EXPECT_LT(ScrollRect::RubberBand(1e6f, 100), 100.0f);
}

TEST_F(Scrolling, ADragMovesTheContentToItsNormalizedPosition)
{
    ScrollRect* view = MakeView(ScrollMovement::Elastic, 300, 100);
    EXPECT_TRUE(view->m_LayoutBuiltOnce);
    EXPECT_FLOAT_EQ(view->get_horizontalPosition(), 0.0f);
    Drag(view, -50, 0);
    EXPECT_FLOAT_EQ(ContentX(view), -50.0f);
    EXPECT_FLOAT_EQ(view->get_horizontalPosition(), 0.25f);

    // Setting the position it already has moves nothing and keeps the velocity.
    view->set_velocity(TE::Vector2{7, 0});
    view->set_horizontalPosition(0.25f);
    EXPECT_EQ(view->get_velocity().x, 7.0f);
    view->set_horizontalPosition(1.0f);
    EXPECT_FLOAT_EQ(ContentX(view), -200.0f);
    EXPECT_EQ(view->get_velocity().x, 0.0f);

    // The right button moves nothing and does not stop gliding.
    view->set_velocity(TE::Vector2{7, 0});
    PointerEventRecord* right = Pointer(150, 150, PointerButton::Right);
    view->HandleDragPrepare(right);
    view->HandleDragStart(right);
    right->pointerPosition.x = 190;
    view->HandleDrag(right);
    EXPECT_FLOAT_EQ(ContentX(view), -200.0f);
    EXPECT_EQ(view->get_velocity().x, 7.0f);
}

TEST_F(Scrolling, AFlingKeepsTheDecelerationsShareEachSecondAndStopsBelowOne)
{
    ScrollRect* view = MakeView(ScrollMovement::Unrestricted, 300, 100);
    view->set_velocity(TE::Vector2{-1000, 0});
    Late(view, 16); // one second
    EXPECT_NEAR(view->get_velocity().x, -135.0f, 0.05f) << "13.5 % left after a second";
    Late(view, 64);
    EXPECT_EQ(view->get_velocity().x, 0.0f);
    const float stopped = ContentX(view);
    Late(view, 4);
    EXPECT_EQ(ContentX(view), stopped);

    // Without inertia a released drag stops at once.
    view->set_useInertia(false);
    Drag(view, 40, 0);
    EXPECT_EQ(view->get_velocity().x, 0.0f);
    const float released = ContentX(view);
    Late(view, 4);
    EXPECT_EQ(ContentX(view), released);
}

TEST_F(Scrolling, AnElasticPullSpringsBackToTheEdge)
{
    ScrollRect* view = MakeView(ScrollMovement::Elastic, 300, 100);
    Drag(view, 50, 0, 4, false);
    // 50 past the edge shows as the rubber band of 50 over a view of 100.
    EXPECT_NEAR(ContentX(view), -ScrollRect::RubberBand(-50, 100), 0.01f);
    view->HandleDragEnd(Pointer(200, 150));
    Late(view, 32);
    EXPECT_LE(std::fabs(ContentX(view)), 1.0f);
    EXPECT_GE(ContentX(view), 0.0f) << "the return does not overshoot";
}

TEST_F(Scrolling, AClampedViewNeverShowsBeyondItsContent)
{
    ScrollRect* view = MakeView(ScrollMovement::Clamped, 300, 300);
    auto inside = [&]
    {
        view->RefreshBounds();
        const TE::Vector2 overflow = view->ContentOverflow(TE::Vector2{0, 0});
        EXPECT_EQ(overflow.x, 0.0f);
        EXPECT_EQ(overflow.y, 0.0f);
    };
    Drag(view, 80, -80);
    EXPECT_EQ(ContentX(view), 0.0f);
    EXPECT_EQ(ContentY(view), 0.0f);
    inside();
    Drag(view, -500, 500);
    EXPECT_FLOAT_EQ(ContentX(view), -200.0f);
    EXPECT_FLOAT_EQ(ContentY(view), 200.0f);
    inside();
    view->set_velocity(TE::Vector2{-5000, 5000});
    for (int i = 0; i < 20; ++i)
    {
        Late(view);
        inside();
    }
    PointerEventRecord* wheel = Pointer(150, 150);
    wheel->wheelDelta = TE::Vector2{0, 1000};
    view->HandleScroll(wheel);
    EXPECT_FLOAT_EQ(ContentY(view), 0.0f) << "the wheel's y is turned: up moves the content down";
    inside();
}

TEST_F(Scrolling, AWheelOnAViewOfOneAxisMovesAlongIt)
{
    ScrollRect* view = MakeView(ScrollMovement::Unrestricted, 100, 300);
    view->set_scrollsHorizontally(false);
    view->set_wheelScale(2.0f);
    PointerEventRecord* wheel = Pointer(150, 150);
    wheel->wheelDelta = TE::Vector2{10, 0};
    view->HandleScroll(wheel);
    EXPECT_FLOAT_EQ(ContentY(view), 20.0f) << "the sideways wheel moves the vertical view";
    EXPECT_FLOAT_EQ(ContentX(view), 0.0f);
    EXPECT_EQ(view->get_velocity().y, 0.0f) << "the wheel does not glide";
}

TEST_F(Scrolling, ScrollbarsFollowTheContentAndHideWhenNothingScrolls)
{
    ScrollRect* view = MakeView(ScrollMovement::Elastic, 300, 100);
    Scrollbar* horizontal = MakeScrollbar(ScrollbarDirection::LeftToRight);
    Scrollbar* vertical = MakeScrollbar(ScrollbarDirection::BottomToTop);
    view->set_horizontalBar(horizontal);
    view->set_verticalBar(vertical);
    view->set_verticalBarVisibility(ScrollbarVisibility::AutoHide);
    TE::Canvas::ForceCanvasUpdate();
    EXPECT_FLOAT_EQ(horizontal->get_size(), 100.0f / 300.0f);
    Drag(view, -50, 0);
    EXPECT_FLOAT_EQ(horizontal->get_value(), 0.25f);
    Late(view);
    EXPECT_FALSE(vertical->get_gameObject()->get_activeSelf()) << "100 of content in 100 of view";

    // The scrollbar drives the view back.
    horizontal->set_value(1.0f);
    EXPECT_FLOAT_EQ(ContentX(view), -200.0f);
}

// Scrollbars that expand the viewport: with content that scrolls only vertically, the viewport fills
// the scroll view less the vertical bar's width and gap, the horizontal bar hides and leaves the corner
// free; a bar that is not a child of the scroll view turns expansion off for both.
TEST_F(Scrolling, ExpandingScrollbarsShrinkTheViewportForTheBarThatIsNeeded)
{
    // The viewport is given before the first layout: the view keeps the rect it first resolved.
    ::GameObject* go = MakeObject("Scroll View", m_canvasObject);
    Place(go, 100, 100, 100, 100);
    TE::RectTransform* viewport = Place(MakeObject("Viewport", go), 10, 10, 50, 50);
    TE::RectTransform* content = Place(MakeObject("Content", Native(viewport)), 0, 0, 70, 300);
    Scrollbar* horizontal = MakeScrollbar(ScrollbarDirection::LeftToRight);
    Scrollbar* vertical = MakeScrollbar(ScrollbarDirection::BottomToTop);
    auto* view = Script(go)->AddComponent<ScrollRect>();
    view->set_viewport(viewport);
    view->set_content(content);
    for (Scrollbar* bar : {horizontal, vertical})
        bar->get_transform()->SetParent(view->get_transform(), false);
    static_cast<TE::RectTransform*>(vertical->get_transform())->set_sizeDelta(TE::Vector2{20, 100});
    view->set_horizontalBar(horizontal);
    view->set_verticalBar(vertical);
    view->set_horizontalBarVisibility(ScrollbarVisibility::AutoHideAndExpandViewport);
    view->set_verticalBarVisibility(ScrollbarVisibility::AutoHideAndExpandViewport);
    view->set_verticalBarGap(5);
    TE::Canvas::ForceCanvasUpdate();
    Late(view);
    EXPECT_TRUE(view->m_VerticalBarExpands && view->m_HorizontalBarExpands);
    EXPECT_EQ(viewport->get_anchorMin(), (TE::Vector2{0, 0}));
    EXPECT_EQ(viewport->get_anchorMax(), (TE::Vector2{1, 1}));
    EXPECT_FLOAT_EQ(viewport->get_sizeDelta().x, -25.0f) << "the vertical bar's width and gap";
    EXPECT_FLOAT_EQ(viewport->get_sizeDelta().y, 0.0f) << "nothing for the horizontal bar";
    EXPECT_TRUE(vertical->get_gameObject()->get_activeSelf());
    EXPECT_FALSE(horizontal->get_gameObject()->get_activeSelf()) << "nothing to scroll along x";
    auto* bar = static_cast<TE::RectTransform*>(horizontal->get_transform());
    EXPECT_FLOAT_EQ(bar->get_sizeDelta().x, -25.0f) << "the horizontal bar leaves the corner free";

    // Setting the position it already has moves nothing and keeps the velocity.
    view->set_velocity(TE::Vector2{3, 4});
    view->set_verticalPosition(view->get_verticalPosition());
    EXPECT_EQ(view->get_velocity().y, 4.0f);

    vertical->get_transform()->SetParent(Script(m_canvasObject)->get_transform(), false);
    view->set_verticalBarVisibility(ScrollbarVisibility::AutoHideAndExpandViewport); // re-caches
    TE::Canvas::ForceCanvasUpdate();
    EXPECT_FALSE(view->m_VerticalBarExpands);
    EXPECT_FALSE(view->m_HorizontalBarExpands) << "one bar elsewhere turns expansion off for both";
}

TEST_F(Scrolling, AFrameOfNoTimeWhileDraggingMeasuresNoVelocity)
{
    ScrollRect* view = MakeView(ScrollMovement::Unrestricted, 300, 100);
    Drag(view, -40, 0, 2, false);
    PointerEventRecord* record = Pointer(100, 150);
    view->HandleDrag(record);
    m_clock.Hold();
    ASSERT_EQ(TE::Time::get_unscaledDeltaTime(), 0.0f);
    view->LateUpdate();
    EXPECT_TRUE(std::isfinite(view->get_velocity().x)) << view->get_velocity().x;
    EXPECT_LT(view->get_velocity().x, 0.0f) << "the earlier frames' measure stays";
}

TEST_F(Scrolling, APositionSetWithoutContentIsIgnored)
{
    ::GameObject* go = MakeObject("Empty View", m_canvasObject);
    Place(go, 100, 100, 100, 100);
    auto* view = Script(go)->AddComponent<ScrollRect>();
    view->set_horizontalPosition(0.5f);
    view->set_normalizedPosition(TE::Vector2{0.25f, 0.75f});
    EXPECT_FALSE(view->IsOperational());
    view->LateUpdate();
    view->HandleScroll(Pointer(150, 150));
}

TEST_F(Scrolling, AForcedUpdateFromInsideARebuildDoesNothing)
{
    ScrollRect* view = MakeView(ScrollMovement::Elastic, 300, 100);
    auto* asker = rt::NewObject<PositionAsker>();
    rt::Ref<PositionAsker> hold(asker);
    asker->view = view;
    CanvasRebuildRegistry::QueueGraphicRebuild(asker->AsRebuildable());
    TE::Canvas::ForceCanvasUpdate();
    EXPECT_EQ(asker->asked, 1);
    EXPECT_FALSE(view->m_LayoutBuiltOnce) << "the nested update ran no layout phase";
    EXPECT_FLOAT_EQ(ContentX(view), -100.0f) << "the position is set all the same";
    asker->view = nullptr;
    TE::Canvas::ForceCanvasUpdate();
    EXPECT_TRUE(view->m_LayoutBuiltOnce);
}
} // namespace guisystem_scroll_tests
