/*
 * Lays out a list of item objects in rows and columns around its own position and scrolls them
 * sideways by drag, inertia and arrow presses. All movement goes through m_scroll: Update changes
 * it by tween, drag or coasting, RefreshArrows then holds it between the ends and sets the arrows,
 * and Layout turns it into item positions. Adding or removing an item lays the grid out at once,
 * while an arrow press also asks for a layout through m_relayoutPending. Item events are passed on
 * to m_listener, and a selection also deselects the other items.
 */
#include "game/level/hud/ScrollingItemGrid.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/level/BuildModeController.h"
#include "game/level/hud/ScrollPaging.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace
{
// Null both for a dead item and for one without a live ItemButton, so callers need a single test.
ItemButton* ButtonOf(TE::GameObject* item)
{
    if (!scroll_paging::Live(item))
        return nullptr;
    ItemButton* button = item->GetComponent<ItemButton>();
    return scroll_paging::Live(button) ? button : nullptr;
}

float ScreenWidthUnits()
{
    // The screen's width when its height counts as 20 units: 1600 by 800 gives 40. The casts come
    // before the division, which would otherwise drop the fraction.
    return static_cast<float>(TE::Screen::get_width()) * 20.0f / static_cast<float>(TE::Screen::get_height());
}
} // namespace

void ScrollingItemGrid::Ctor()
{
    ItemGridListener::Ctor();
    m_cellSize = TE::Vector2{10.0f, 10.0f};
    m_previewCount = 20;
    m_maxRows = 1;
    m_fitToScreenWidth = true;
    m_columns = 10;
    m_items = rt::NewObject<rt::List<TE::GameObject*>>();
    m_samples = rt::NewObject<rt::List<ScrollSample*>>();
    // Starting as scrollable makes the first RefreshArrows with content that fits go through its
    // reset, which switches the arrows off.
    m_scrollable = true;
    m_rows = 1;
    m_itemScale = 1.0f;
    // Any value not above zero means that the width is not measured yet.
    m_cachedViewWidth = -1.0f;
}

float ScrollingItemGrid::GetViewWidth()
{
    if (m_fitToScreenWidth)
        return ScreenWidthUnits() - m_leftMargin - m_rightMargin;
    if (m_cachedViewWidth > 0.0f)
        return m_cachedViewWidth;
    const float span = scroll_paging::ArrowSpan(m_leftArrow, m_rightArrow);
    // A failed measurement is not cached, so the next call tries again.
    if (span == 0.0f)
        return 0.0f;
    m_cachedViewWidth = span;
    return m_cachedViewWidth;
}

float ScrollingItemGrid::WorldScale()
{
    TE::Transform* own = get_transform();
    // The world length of one local x unit, which takes in the scale of every parent as well as
    // the grid's own.
    return (own->TransformPoint(Vector3{1.0f, 0.0f, 0.0f}) - own->TransformPoint(Vector3{0.0f, 0.0f, 0.0f}))
        .get_magnitude();
}

void ScrollingItemGrid::Start()
{
    // The reference for Layout and Update: later scales are compared with this one.
    m_startScale = WorldScale();
    m_arrowWidth = scroll_paging::MeasureArrowWidth(m_leftArrow);
    const float n = static_cast<float>(m_columns);
    if (m_fitToScreenWidth &&
        n * m_cellSize.x * 0.5f > ScreenWidthUnits() * 0.5f - m_leftMargin - m_rightMargin)
    {
        // The centre of what the margins leave free: margins of 4 on the left and 2 on the right
        // move the grid, and its frame with it, by 1 to the right.
        const float shift = 0.5f * m_leftMargin - 0.5f * m_rightMargin;
        Vector3 own = get_transform()->get_localPosition();
        own.x += shift;
        get_transform()->set_localPosition(own);
        if (scroll_paging::Live(m_frame))
        {
            Vector3 frame = m_frame->get_transform()->get_localPosition();
            frame.x += shift;
            m_frame->get_transform()->set_localPosition(frame);
        }
    }
    const float view = GetViewWidth();
    m_pageWidth = std::max(view - 2.5f * m_arrowWidth, kMinPageWidth);
    // Starts 0.01 before the start limit of content n columns wide. RefreshArrows treats anything
    // more than 0.001 outside as past the end, so it moves the scroll onto the limit, hides the
    // left arrow, sets m_atStart and lays the items out.
    m_scroll = -(n * m_cellSize.x * 0.5f) - (m_arrowWidth - view / 2.0f) - 0.01f;
    RefreshArrows();
}

// A preview walks m_previewCount slots and moves no item; a real layout first derives rows,
// columns and page width from the items. Positions are set in world space, so the grid's own place
// and scale have to be read anew on each call.
void ScrollingItemGrid::Layout(bool preview)
{
    const float view = GetViewWidth();
    const float w = m_arrowWidth;
    const float cw = m_cellSize.x, ch = m_cellSize.y;
    int32_t slots = m_previewCount;
    if (!preview)
    {
        const int32_t items = m_items->get_Count();
        slots = items;
        m_columns = items;
        m_pageWidth = std::max(view - 2.5f * w, kMinPageWidth);
        const int32_t cellWhole = static_cast<int32_t>(cw);
        // Whole numbers only: a page of 31.5 and cells of 2.5 give 31 / 2 = 15 per row. Cells
        // narrower than 1 would divide by zero, so they give 0 and the items always go to the
        // maximum number of rows.
        const int32_t perRow = cellWhole == 0 ? 0 : static_cast<int32_t>(m_pageWidth) / cellWhole;
        // With 15 per row, 12 items stay in one row and 13 are spread over m_maxRows.
        if (m_columns > perRow - 3)
        {
            m_rows = std::max(m_maxRows, 1);
            // Rounded up so that rows times columns hold every item: 13 items in 2 rows make 7
            // columns, the last row being one short.
            m_columns = (items + m_rows - 1) / m_rows;
        }
        else
            m_rows = 1;
        scroll_paging::PlaceFrameAndArrows(m_frame, m_leftArrow, m_rightArrow, m_rows, ch, w, view);
    }
    float templateHeight = 0.0f;
    if (scroll_paging::Live(m_itemTemplate))
        if (ScreenRelativeSprite* sprite = m_itemTemplate->GetComponent<ScreenRelativeSprite>();
            scroll_paging::Live(sprite))
            templateHeight = sprite->GetWorldSize().y;
    const Vector3 p = get_transform()->get_position();
    // Under a parent scaled since the start the cells keep their place against the items, which scale
    // with it.
    m_layoutScale = WorldScale();
    // Stays 1 while no start scale above zero is known, so a layout before Start uses the cell
    // size as it is.
    const float grown = m_startScale > 0.0f ? m_layoutScale / m_startScale : 1.0f;
    // m_scroll is the content's position at the grid's centre. Five columns of 2 at scroll 0 begin
    // 4 to the left of it and end 4 to the right; scroll 1 moves them all left by 1.
    const float x0 = p.x - (m_scroll + cw * static_cast<float>(m_columns - 1) * 0.5f) * grown;
    float x = x0;
    // The first row is the top one and y falls from there, so the last row stays at the same
    // height however many rows there are.
    float y = p.y - 0.5f * templateHeight + ch * static_cast<float>(m_rows - 1) * grown;
    int32_t column = 0, row = 0;
    for (int32_t i = 0; i < slots; ++i)
    {
        Vector3 at{x, y, p.z};
        if (row >= m_rows)
            at = Vector3{100000.0f, 0.0f, 0.0f};
        if (!preview)
            if (TE::GameObject* item = m_items->get_Item(i); scroll_paging::Live(item))
                item->get_transform()->set_position(at);
        // The editing preview draws wire boxes only in the editor, which this player never is.
        x += cw * grown;
        if (++column >= m_columns)
        {
            column = 0;
            x = x0;
            y -= ch * grown;
            ++row;
        }
    }
}

void ScrollingItemGrid::RefreshArrows()
{
    const float view = GetViewWidth();
    if (view / 2.0f <= 0.0f)
    {
        // No view to scroll within (no arrows to measure it by, and not the screen's width): the content
        // stays centred on the grid, as content narrower than its view does, and a drag on it takes an item.
        const bool moved = m_scroll != 0.0f || m_velocity != 0.0f;
        m_scroll = 0.0f;
        m_velocity = 0.0f;
        if (moved)
            Layout(false);
        scroll_paging::SetArrowsActive(m_leftArrow, m_rightArrow, false);
        m_scrollable = false;
        return;
    }
    // Content 30 wide in a view of 20 with arrows of 2 has the ends -7 and 7. At -7 its left edge
    // lies at -8, just where the left arrow, from -10 to -8, stops.
    const float contentWidth = -2.0f * ContentLeft();
    const scroll_paging::Ends ends = scroll_paging::EndsOf(contentWidth, view, m_arrowWidth);
    // The ends are worked out once before the call, so a layout made inside it does not change
    // them. Content exactly as wide as the view does not count as fitting.
    scroll_paging::KeepWithinEnds(
        {m_scroll, m_velocity, m_scrollable, m_atStart, m_atEnd},
        {m_leftArrow, m_rightArrow, m_leftArrowShown, m_rightArrowShown}, ContentLeft() > -view / 2.0f,
        [&] { return ends; }, [this] { Layout(false); });
}

void ScrollingItemGrid::SetLeftArrowShown(bool on)
{
    scroll_paging::ShowArrow(m_leftArrow, m_leftArrowShown, on);
}

void ScrollingItemGrid::SetRightArrowShown(bool on)
{
    scroll_paging::ShowArrow(m_rightArrow, m_rightArrowShown, on);
}

void ScrollingItemGrid::ResetArrows()
{
    // The width is dropped and measured again before HideArrows switches off the colliders it is
    // measured by. RefreshArrows then decides anew which arrows to show.
    m_cachedViewWidth = -1.0f;
    GetViewWidth();
    scroll_paging::HideArrows({m_leftArrow, m_rightArrow, m_leftArrowShown, m_rightArrowShown});
    RefreshArrows();
}

// The order matters: tween, drag and inertia move the scroll first, RefreshArrows then corrects
// it, and the pending layout comes last, so that it uses the corrected scroll.
void ScrollingItemGrid::Update()
{
    const float now = TE::Time::get_time();
    const float dt = TE::Time::get_deltaTime();
    if (m_tweening)
    {
        // TweenScroll clears m_tweening on arrival, so the final position is still laid out below.
        m_scroll = scroll_paging::TweenScroll(now, m_tweenStartTime, m_tweenStart, m_tweenTarget, m_pageWidth,
                                              m_tweening);
        Layout(false);
    }
    if (m_pressed)
    {
        const Vector3 touch = scroll_paging::PointerWorldPoint("ScrollingItemGrid");
        if (m_dragStarted && m_horizontalDrag)
        {
            // The content follows the finger: pressed at x 5 and now at 3, the scroll is 2 more
            // than at the press. Counting from the press rather than the last frame keeps errors
            // from adding up.
            const float moved = m_dragStart.x - touch.x;
            m_scroll = moved + m_scrollAtPress;
            // Off the end again, so RefreshArrows may show the arrow that was hidden there.
            if (moved != 0.0f)
                m_atStart = m_atEnd = false;
            scroll_paging::SampleVelocity(m_samples, now, m_scroll, m_velocity);
            Layout(false);
        }
        else if (!m_dragStarted)
        {
            const Vector3 d = touch - m_dragStart;
            // Up to 0.5 units the press may still be a tap. Beyond that the direction is judged
            // once and kept for the rest of the press; scrolling begins in the next frame and
            // takes in the distance already moved.
            if (d.get_magnitude() > 0.5f)
            {
                m_dragStarted = true;
                // A drag up or down belongs to the item under the finger.
                m_horizontalDrag = ScrollsWithBody(touch.x - m_dragStart.x, touch.y - m_dragStart.y);
            }
        }
        const PointerRecord* record = InputLockRegistry::get_Instance()->GetActiveTarget();
        // Read after the move above, so the frame of the release still scrolls. A drag that does
        // not scroll gives up the press, and the grid ignores the rest of that touch.
        if (record->released || (m_dragStarted && !m_horizontalDrag))
            m_pressed = false;
    }
    // Inertia runs only without a press and ends at 0.01: released at 10 units per second, it
    // takes 66 frames of 1/60 s to get below that.
    if (!m_pressed && std::fabs(m_velocity) > 0.01f)
    {
        if (scroll_paging::Coast(m_scroll, m_velocity, dt))
            m_atStart = m_atEnd = false;
        Layout(false);
    }
    RefreshArrows();
    // The tolerance is relative to the start scale, so rounding does not cause a layout every
    // frame. Layout stores the new scale, which makes this test false again.
    if (m_startScale > 0.0f && std::fabs(WorldScale() - m_layoutScale) > 1e-4f * m_startScale)
        m_relayoutPending = true;
    if (m_relayoutPending)
    {
        Layout(false);
        m_relayoutPending = false;
    }
}

void ScrollingItemGrid::OnPressBody(bool flag)
{
    // Content that fits its view has nowhere to scroll, so no press is recorded for it.
    if (flag || !m_scrollable)
        return;
    m_pressed = true;
    m_dragStart = scroll_paging::PointerWorldPoint("ScrollingItemGrid");
    m_scrollAtPress = m_scroll;
    m_dragStarted = m_horizontalDrag = false;
}

void ScrollingItemGrid::ScrollTowardsStart()
{
    // Lets the right arrow come back once the scroll leaves the end; m_atStart is left for
    // RefreshArrows to set on arrival.
    m_atEnd = false;
    m_relayoutPending = true;
    const float start = scroll_paging::EndsOf(-2.0f * ContentLeft(), GetViewWidth(), m_arrowWidth).start;
    // With start -7 and page 15, a press at scroll 1 steps to -6.5, within 3 of the start, and so
    // aims at -9.5. RefreshArrows holds the scroll at -7 while the tween runs past it.
    m_tweenTarget = scroll_paging::PageTarget(m_scroll, m_pageWidth, start, true,
                                              scroll_paging::Overshoot::KeptUntilArrival);
    m_tweenStart = m_scroll;
    m_tweenStartTime = TE::Time::get_time();
    m_tweening = true;
}

void ScrollingItemGrid::ScrollTowardsEnd()
{
    m_atStart = false;
    m_relayoutPending = true;
    const float end = scroll_paging::EndsOf(-2.0f * ContentLeft(), GetViewWidth(), m_arrowWidth).end;
    m_tweenTarget = scroll_paging::PageTarget(m_scroll, m_pageWidth, end, false,
                                              scroll_paging::Overshoot::KeptUntilArrival);
    // The tween begins at the current scroll, so a press during a running one goes on from there
    // without a jump.
    m_tweenStart = m_scroll;
    m_tweenStartTime = TE::Time::get_time();
    m_tweening = true;
}

void ScrollingItemGrid::SetItemScale(float scale)
{
    m_itemScale = scale;
    // The cells change at once, but items take the scale only in AddItem: those already in the
    // grid keep theirs, so set it before adding any.
    m_cellSize = TE::Vector2{m_cellSize.x * scale, m_cellSize.y * scale};
}

void ScrollingItemGrid::AddItem(TE::Component* item)
{
    TE::Transform* transform = item->get_transform();
    transform->set_localScale(transform->get_localScale() * m_itemScale);
    // The owner is set so that the button can report to this grid; an item without a button is
    // still placed.
    if (ItemButton* button = ButtonOf(item->get_gameObject()))
        button->SetOwner(this);
    m_items->Add(item->get_gameObject());
    Layout(false);
}

void ScrollingItemGrid::RemoveItem(TE::Component* item)
{
    if (ItemButton* button = ButtonOf(item->get_gameObject()))
        button->SetOwner(nullptr);
    TE::GameObject* object = item->get_gameObject();
    // Out of the list before the layout below, so the cells close up over the gap.
    m_items->Remove(object);
    TE::Object::Destroy(object);
    Layout(false);
}

void ScrollingItemGrid::ClearItems()
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
        if (TE::GameObject* item = m_items->get_Item(i); scroll_paging::Live(item))
            TE::Object::Destroy(item);
    // No layout follows, so m_columns and m_rows keep their values until the next one.
    m_items->Clear();
}

TE::GameObject* ScrollingItemGrid::FindItem(rt::Object* data)
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
        if (ItemButton* button = ButtonOf(m_items->get_Item(i));
            button != nullptr && button->get_Data() == data)
            return m_items->get_Item(i);
    return nullptr;
}

void ScrollingItemGrid::SelectItem(rt::Object* data)
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
        if (ItemButton* button = ButtonOf(m_items->get_Item(i));
            button != nullptr && button->get_Data() == data)
        {
            // Called before Select, since the handler deselects the other items and tells the
            // listener first. The loop goes on after a match, so every button with this data is
            // selected.
            OnItemSelected(button, data);
            button->Select();
        }
}

void ScrollingItemGrid::ResetItems()
{
    // Only deselects: the items stay in the grid and the listener is not called from here.
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
        if (TE::GameObject* item = m_items->get_Item(i); scroll_paging::Live(item))
            if (HudWidget* widget = item->GetComponent<HudWidget>(); scroll_paging::Live(widget))
                widget->Deselect();
}

void ScrollingItemGrid::OnItemSelectedBody(HudWidget* widget, rt::Object* data)
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
        if (TE::GameObject* item = m_items->get_Item(i); scroll_paging::Live(item))
            if (HudWidget* other = item->GetComponent<HudWidget>();
                scroll_paging::Live(other) && other != widget)
                other->Deselect();
    if (scroll_paging::Live(m_listener))
        m_listener->OnItemSelected(widget, data);
    // Data of another type, or an entry without a live part, still reaches the listener but sends
    // no event.
    if (auto* entry = rt::As<PartStockEntry>(data); entry != nullptr && scroll_paging::Live(entry->m_part))
    {
        auto* event = rt::NewObject<PartSelectedEvent>();
        event->partType = entry->m_part->m_partType;
        EventManager::Send<PartSelectedEvent>(event);
    }
}

// Taking, releasing and dropping are only passed on; the grid changes nothing of its own, and
// without a live listener they end here.
void ScrollingItemGrid::OnItemTakenBody(rt::Object* widget, rt::Object* data)
{
    if (scroll_paging::Live(m_listener))
        m_listener->OnItemTaken(widget, data);
}

void ScrollingItemGrid::OnItemReleasedBody(rt::Object* widget, rt::Object* data)
{
    if (scroll_paging::Live(m_listener))
        m_listener->OnItemReleased(widget, data);
}

void ScrollingItemGrid::OnItemDroppedBody(rt::Object* widget, rt::Object* data, Vector3 position)
{
    if (scroll_paging::Live(m_listener))
        m_listener->OnItemDropped(widget, data, position);
}

void ScrollingItemGrid::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ScrollSample>(image, game::kGameNamespace, "ScrollSample", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ScrollSample, m_time, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ScrollSample, m_scroll, rt::FieldAttr::Public);
    using G = ScrollingItemGrid;
    constexpr uint32_t P = rt::FieldAttr::Public;
    // Marked as not serialized: these hold working state that the code sets at run time, unlike
    // the public fields above them.
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    // The methods ending in Body are registered as virtual under the names without it, so a call
    // by the virtual name arrives at them. A new field or method has to be added to this list to
    // be known to the runtime.
    rt::ClassBuilder<G, ItemGridListener>(image, game::kGameNamespace, "ScrollingItemGrid",
                                          rt::TypeAttr::Public)
        .TORVO_RT_FIELD(G, m_leftArrow, P)
        .TORVO_RT_FIELD(G, m_rightArrow, P)
        .TORVO_RT_FIELD(G, m_frame, P)
        .TORVO_RT_FIELD(G, m_itemTemplate, P)
        .TORVO_RT_FIELD(G, m_cellSize, P)
        .TORVO_RT_FIELD(G, m_previewCount, P)
        .TORVO_RT_FIELD(G, m_maxRows, P)
        .TORVO_RT_FIELD(G, m_fitToScreenWidth, P)
        .TORVO_RT_FIELD(G, m_leftMargin, P)
        .TORVO_RT_FIELD(G, m_rightMargin, P)
        .TORVO_RT_FIELD(G, m_columns, H)
        .TORVO_RT_FIELD(G, m_listener, H)
        .TORVO_RT_FIELD(G, m_items, H)
        .TORVO_RT_FIELD(G, m_pressed, H)
        .TORVO_RT_FIELD(G, m_dragStarted, H)
        .TORVO_RT_FIELD(G, m_horizontalDrag, H)
        .TORVO_RT_FIELD(G, m_dragStart, H)
        .TORVO_RT_FIELD(G, m_scrollAtPress, H)
        .TORVO_RT_FIELD(G, m_scroll, H)
        .TORVO_RT_FIELD(G, m_tweenTarget, H)
        .TORVO_RT_FIELD(G, m_tweenStart, H)
        .TORVO_RT_FIELD(G, m_tweening, H)
        .TORVO_RT_FIELD(G, m_tweenStartTime, H)
        .TORVO_RT_FIELD(G, m_velocity, H)
        .TORVO_RT_FIELD(G, m_samples, H)
        .TORVO_RT_FIELD(G, m_scrollable, H)
        .TORVO_RT_FIELD(G, m_arrowWidth, H)
        .TORVO_RT_FIELD(G, m_pageWidth, H)
        .TORVO_RT_FIELD(G, m_atStart, H)
        .TORVO_RT_FIELD(G, m_atEnd, H)
        .TORVO_RT_FIELD(G, m_relayoutPending, H)
        .TORVO_RT_FIELD(G, m_rows, H)
        .TORVO_RT_FIELD(G, m_itemScale, H)
        .TORVO_RT_FIELD(G, m_cachedViewWidth, H)
        .TORVO_RT_FIELD(G, m_startScale, H)
        .TORVO_RT_FIELD(G, m_layoutScale, H)
        .TORVO_RT_FIELD(G, m_leftArrowShown, H)
        .TORVO_RT_FIELD(G, m_rightArrowShown, H)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, Start)
        .TORVO_RT_METHOD(G, Update)
        .TORVO_RT_METHOD(G, AddItem)
        .TORVO_RT_METHOD(G, RemoveItem)
        .TORVO_RT_METHOD(G, ClearItems)
        .TORVO_RT_METHOD(G, FindItem)
        .TORVO_RT_METHOD(G, SelectItem)
        .TORVO_RT_METHOD(G, ResetItems)
        .TORVO_RT_METHOD(G, GetRows)
        .TORVO_RT_METHOD(G, SetMaxRows)
        .TORVO_RT_METHOD(G, SetListener)
        .TORVO_RT_METHOD(G, SetItemScale)
        .method<&G::OnItemSelectedBody>("OnItemSelected", V)
        .method<&G::OnItemTakenBody>("OnItemTaken", V)
        .method<&G::OnItemReleasedBody>("OnItemReleased", V)
        .method<&G::OnItemDroppedBody>("OnItemDropped", V)
        .method<&G::OnPressBody>("OnPress", V)
        .method<&G::IsDraggingBody>("get_IsDragging", V)
        .method<&G::ScrollsWithBody>("ScrollsWith", V)
        .TORVO_RT_METHOD(G, ScrollTowardsStart)
        .TORVO_RT_METHOD(G, ScrollTowardsEnd)
        .TORVO_RT_METHOD(G, Layout)
        .TORVO_RT_METHOD(G, RefreshArrows)
        .TORVO_RT_METHOD(G, ResetArrows)
        .TORVO_RT_METHOD(G, SetLeftArrowShown)
        .TORVO_RT_METHOD(G, SetRightArrowShown);
}
