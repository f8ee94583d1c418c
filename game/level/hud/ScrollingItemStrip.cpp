/*
 * Places selectable items in columns and rows centred on the strip's own position and shifts them
 * all by one value, m_scroll. Arrow paging, dragging and coasting each change that value; Update
 * runs them in this order, then ClampScroll applies the two end limits, and Layout turns the
 * scroll into item positions. Start measures the arrow width, which the page width and the end
 * limits depend on. Selection runs apart from scrolling: items are found by key, the others are
 * deselected, and the listener is told before the chosen item is marked.
 */
#include "game/level/hud/ScrollingItemStrip.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/level/hud/ScrollPaging.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace item_strip
{
// Gives null both for an object that is not live and for a missing component, so callers need only
// one test before they use the result.
template <class T> T* On(TE::GameObject* object)
{
    if (!scroll_paging::Live(object))
        return nullptr;
    T* found = object->GetComponent<T>();
    return scroll_paging::Live(found) ? found : nullptr;
}

// Both sides are cast before the division; in integers 1920 / 1080 would give 1 instead of about
// 1.78.
float ScreenAspect()
{
    return static_cast<float>(TE::Screen::get_width()) / static_cast<float>(TE::Screen::get_height());
}
} // namespace item_strip

// The selected flag lives in the StripItem beside this component, so deselecting reaches across to
// it. An object without a StripItem only has its count raised.
void StripSelectable::DeselectBody()
{
    ++m_deselections;
    if (StripItem* item = item_strip::On<StripItem>(get_gameObject()))
        item->m_selected = false;
}

// The numbers set before the lists are defaults for fields registered as public. The item scale
// starts at 1 because AddItem multiplies by it, and the width cache starts at -1 because
// GetVisibleWidth takes any value that is not positive as not yet measured.
void ScrollingItemStrip::Ctor()
{
    HudElement::Ctor();
    m_columns = 10;
    m_spacing = TE::Vector2{10.0f, 10.0f};
    m_gizmoCount = 20;
    m_rowCount = 1;
    m_fitScreen = true;
    m_items = rt::NewObject<rt::List<TE::GameObject*>>();
    m_samples = rt::NewObject<rt::List<ScrollSample*>>();
    m_scrollable = true;
    m_rowsUsed = 1;
    m_itemScale = 1.0f;
    m_visibleWidthCache = -1.0f;
}

// The width the strip may fill, in HUD units. Fitted to the screen, it is worked out afresh on
// each call: at 1920 × 1080 with a margin of 2 it is 35.56 - 2 = 33.56. Otherwise it is the span
// between the arrows, measured once and kept until ResetArrows drops it.
float ScrollingItemStrip::GetVisibleWidth()
{
    if (m_fitScreen)
        return 20.0f * item_strip::ScreenAspect() - m_margin;
    if (m_visibleWidthCache > 0.0f)
        return m_visibleWidthCache;
    const float span = scroll_paging::ArrowSpan(m_leftArrow, m_rightArrow);
    // A zero span is returned but not cached, so the next call measures again.
    if (span == 0.0f)
        return 0.0f;
    m_visibleWidthCache = span;
    return m_visibleWidthCache;
}

void ScrollingItemStrip::Start()
{
    m_arrowWidth = scroll_paging::MeasureArrowWidth(m_leftArrow);
    const float columns = static_cast<float>(m_columns);
    // Compares half the content with half the screen less the margin. Content too wide for that
    // moves right by half the margin, and the frame moves with it so that both keep the same
    // centre.
    if (m_fitScreen && columns * m_spacing.x * 0.5f > 10.0f * item_strip::ScreenAspect() - m_margin)
    {
        for (TE::Transform* moved :
             {get_transform(), scroll_paging::Live(m_frame) ? m_frame->get_transform() : nullptr})
        {
            // The list holds null in place of a frame that is not live.
            if (moved == nullptr)
                continue;
            Vector3 at = moved->get_localPosition();
            at.x += m_margin * 0.5f;
            moved->set_localPosition(at);
        }
    }
    const float w = GetVisibleWidth();
    // A page leaves out two and a half arrow widths: a view of 30 with arrows 2 wide gives a page
    // of 25. Layout uses the same formula, so the two must change together.
    m_pageWidth = w - 2.5f * m_arrowWidth;
    // The first column against the left arrow.
    m_scroll = m_spacing.x * (columns * -0.5f) - (m_arrowWidth - 0.5f * w) - 0.01f;
    // The starting scroll comes from the arrow position alone, so the end limits are applied to it
    // here, before the first Update.
    ClampScroll();
}

// Derives the column and row counts from the items, places the frame and arrows, then puts each
// item in its cell, filling a row before starting the next. A preview pass takes its cell count
// from m_gizmoCount, keeps the current columns and rows, and moves no item.
void ScrollingItemStrip::Layout(bool preview)
{
    const float pitchX = m_spacing.x, pitchY = m_spacing.y;
    int32_t cells = m_gizmoCount;
    if (!preview)
    {
        const int32_t count = m_items->get_Count();
        cells = count;
        // One row holding all the items is assumed first; the branch below replaces the column
        // count when several rows are wanted. ContentWidth reads this member, so the end limits
        // follow the item count only once a layout has run.
        m_columns = count;
        const float w = GetVisibleWidth();
        m_pageWidth = w - 2.5f * m_arrowWidth;
        const int32_t pitch = static_cast<int32_t>(pitchX);
        // Both numbers are cut to whole units before dividing, so a page of 25 and a spacing of 2
        // give 12 columns. A spacing below 1 is cut to 0 and would divide by zero without the
        // test; it then counts as no columns per page.
        const int32_t perPage = pitch != 0 ? static_cast<int32_t>(m_pageWidth) / pitch : 0;
        // The extra rows come into use three columns before the page is full: with 12 columns per
        // page, 9 items stay in one row and 10 go to m_rowCount rows.
        if (perPage - 3 < count)
        {
            m_rowsUsed = std::max(m_rowCount, 1);
            // Rounds up so that a partly filled last row still has its place: 11 items in 2 rows
            // give (11 + 1) / 2 = 6 columns, filled as 6 and 5.
            m_columns = (count + m_rowsUsed - 1) / m_rowsUsed;
        }
        else
            m_rowsUsed = 1;
        scroll_paging::PlaceFrameAndArrows(m_frame, m_leftArrow, m_rightArrow, m_rowsUsed, m_spacing.y,
                                           m_arrowWidth, w);
    }
    // Stays 0 without a live template or its sprite, and the rows are then not lowered by half a
    // cell.
    float templateHeight = 0.0f;
    if (auto* sprite = item_strip::On<ScreenRelativeSprite>(m_template))
        templateHeight = sprite->GetWorldSize().y;
    const Vector3 p = get_transform()->get_position();
    // Centre of the first column. At scroll 0, five columns 2 apart start 4 left of the strip and
    // end 4 right of it; a larger scroll moves them all left.
    const float startX = p.x - (m_scroll + pitchX * static_cast<float>(m_columns - 1) * 0.5f);
    float x = startX;
    // The first row is the highest and later rows step down, so the last one always lies half a
    // template height below the strip's position, however many rows there are.
    float y = p.y - 0.5f * templateHeight + pitchY * static_cast<float>(m_rowsUsed - 1);
    int32_t column = 0, row = 0;
    for (int32_t i = 0; i < cells; ++i)
    {
        // Items beyond the last row are parked far away rather than deactivated.
        const Vector3 at = row < m_rowsUsed ? Vector3{x, y, p.z} : Vector3{100000.0f, 0.0f, 0.0f};
        // The editor's preview draws wire boxes, and this player is never the editor.
        if (!preview)
        {
            // An item destroyed elsewhere stays in the list and keeps its cell; it is only skipped
            // when positions are set.
            if (TE::GameObject* item = m_items->get_Item(i); scroll_paging::Live(item))
                item->get_transform()->set_position(at);
        }
        x += pitchX;
        if (++column >= m_columns)
        {
            column = 0;
            x = startX;
            y -= pitchY;
            ++row;
        }
    }
}

// Hands the scroll state and the arrows to the shared paging code. The limits and the layout go in
// as callables that read the members when they are called, so they see the scroll, columns and
// spacing of that moment. Content exactly as wide as the view does not count as narrower.
void ScrollingItemStrip::ClampScroll()
{
    scroll_paging::KeepWithinEnds(
        {m_scroll, m_velocity, m_scrollable, m_atLeftEnd, m_atRightEnd},
        {m_leftArrow, m_rightArrow, m_leftArrowEnabled, m_rightArrowEnabled},
        ContentWidth() < GetVisibleWidth(),
        [this] { return scroll_paging::EndsOf(ContentWidth(), GetVisibleWidth(), m_arrowWidth); },
        [this] { Layout(false); });
}

void ScrollingItemStrip::SetLeftArrowEnabled(bool on)
{
    scroll_paging::ShowArrow(m_leftArrow, m_leftArrowEnabled, on);
}

void ScrollingItemStrip::SetRightArrowEnabled(bool on)
{
    scroll_paging::ShowArrow(m_rightArrow, m_rightArrowEnabled, on);
}

// The cache is dropped first, since otherwise GetVisibleWidth would return the old span. The new
// span is taken before the arrows are hidden, and ClampScroll then works from the new width.
void ScrollingItemStrip::ResetArrows()
{
    m_visibleWidthCache = -1.0f;
    GetVisibleWidth();
    scroll_paging::HideArrows({m_leftArrow, m_rightArrow, m_leftArrowEnabled, m_rightArrowEnabled});
    ClampScroll();
}

// Only records the move; Update carries it out frame by frame. The start is the scroll of this
// moment, so a second arrow press during a move continues from where the items are rather than
// jumping.
void ScrollingItemStrip::StartAnimation(float target)
{
    m_targetScroll = target;
    m_animStartScroll = m_scroll;
    m_animStartTime = TE::Time::get_time();
    m_animating = true;
}

// Clears the flag of the end being left and asks for a layout, which Update does after the clamp.
// PageRight mirrors this with the other flag and limit.
void ScrollingItemStrip::PageLeft()
{
    m_atRightEnd = false;
    m_relayoutRequested = true;
    StartAnimation(scroll_paging::PageTarget(m_scroll, m_pageWidth, LeftLimit(), true,
                                             scroll_paging::Overshoot::CutAtOnce));
}

void ScrollingItemStrip::PageRight()
{
    m_atLeftEnd = false;
    m_relayoutRequested = true;
    StartAnimation(scroll_paging::PageTarget(m_scroll, m_pageWidth, RightLimit(), false,
                                             scroll_paging::Overshoot::CutAtOnce));
}

// Only a press is handled here, and only while the strip can scroll. The release is read from the
// pointer record in Update. Whether the press is a drag stays open until the pointer has moved far
// enough.
void ScrollingItemStrip::OnInputBody(int32_t type, rt::Object*)
{
    if (type != InputLockRegistry::kEventPress || !m_scrollable)
        return;
    m_dragging = true;
    m_dragStart = scroll_paging::PointerWorldPoint("ScrollingItemStrip");
    m_scrollAtDragStart = m_scroll;
    m_dragDecided = m_horizontalDrag = false;
}

// The order matters: everything that moves the scroll comes before ClampScroll, and the requested
// layout comes after it so that the items end up at the clamped scroll.
void ScrollingItemStrip::Update()
{
    const float now = TE::Time::get_time();
    const float dt = TE::Time::get_deltaTime();
    if (m_animating)
    {
        m_scroll = scroll_paging::TweenScroll(now, m_animStartTime, m_animStartScroll, m_targetScroll,
                                              m_pageWidth, m_animating);
        Layout(false);
    }
    if (m_dragging)
    {
        const Vector3 pointer = scroll_paging::PointerWorldPoint("ScrollingItemStrip");
        // The frame that decides the direction does not scroll yet; following starts one frame
        // later.
        if (m_dragDecided && m_horizontalDrag)
        {
            // Measured from the press and not from the last frame, so errors do not add up. A
            // pointer 3 units left of the press gives a scroll 3 higher, and the items move 3 left
            // with it.
            const float scroll = m_scrollAtDragStart + (m_dragStart.x - pointer.x);
            // A pointer held still leaves the end flags as they are; only a real change of scroll
            // clears them.
            if (scroll != m_scroll)
                m_atLeftEnd = m_atRightEnd = false;
            m_scroll = scroll;
            scroll_paging::SampleVelocity(m_samples, now, m_scroll, m_velocity);
            Layout(false);
        }
        else if (!m_dragDecided && (pointer - m_dragStart).get_magnitude() > kDragDecision)
        {
            // Decided once per press. The item wins only if the upward part is more than 0.4 of
            // the sideways part: 1 across and 0.3 up scrolls, since 1 is not below 0.75, while 1
            // across and 0.5 up goes to the item, since 1 is below 1.25.
            m_dragDecided = true;
            // An upward move belongs to the item under the pointer; a downward one scrolls the strip.
            m_horizontalDrag = !(std::fabs(m_dragStart.x - pointer.x) < (pointer.y - m_dragStart.y) * 2.5f);
        }
        const PointerRecord* record = InputLockRegistry::get_Instance()->GetActiveTarget();
        // A drag given to the item ends here for good; the strip follows the pointer again only
        // after a new press.
        if (record->released || (m_dragDecided && !m_horizontalDrag))
            m_dragging = false;
    }
    // Coasting waits while the pointer is followed and can start in the very frame of the release,
    // because the flag has just been cleared above. Speeds of 0.01 or less, in either direction,
    // count as rest.
    if (!m_dragging && std::fabs(m_velocity) > 0.01f)
    {
        if (scroll_paging::Coast(m_scroll, m_velocity, dt))
            m_atLeftEnd = m_atRightEnd = false;
        Layout(false);
    }
    ClampScroll();
    if (m_relayoutRequested)
    {
        Layout(false);
        m_relayoutRequested = false;
    }
}

// Items take the scale when they are added, so those already in the strip keep their size. The
// spacing is multiplied by each call in turn: 10 becomes 5 after a call with 0.5.
void ScrollingItemStrip::SetItemScale(float scale)
{
    m_itemScale = scale;
    m_spacing = TE::Vector2{m_spacing.x * scale, m_spacing.y * scale};
}

// The list keeps the game object, not the component passed in. An object without a StripItem is
// still laid out, but FindItem and Select pass over it.
void ScrollingItemStrip::AddItem(TE::Component* item)
{
    TE::Transform* transform = item->get_transform();
    transform->set_localScale(transform->get_localScale() * m_itemScale);
    if (StripItem* entry = item_strip::On<StripItem>(item->get_gameObject()))
        entry->SetStrip(this);
    m_items->Add(item->get_gameObject());
    Layout(false);
}

void ScrollingItemStrip::RemoveItem(TE::Component* item)
{
    TE::GameObject* object = item->get_gameObject();
    if (StripItem* entry = item_strip::On<StripItem>(object))
        entry->SetStrip(nullptr);
    // Taken out of the list before the layout, so that the remaining items close the gap.
    m_items->Remove(object);
    TE::Object::Destroy(object);
    Layout(false);
}

// Destroys the live items and empties the list. The scroll is kept, and the column count stays
// until the next layout.
void ScrollingItemStrip::Clear()
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
    {
        if (TE::GameObject* item = m_items->get_Item(i); scroll_paging::Live(item))
            TE::Object::Destroy(item);
    }
    m_items->Clear();
}

// Keys are compared by reference, so an equal but separate key object does not match. The first
// match in the order of adding wins; without one the result is null.
TE::GameObject* ScrollingItemStrip::FindItem(rt::Object* key)
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
    {
        if (StripItem* entry = item_strip::On<StripItem>(m_items->get_Item(i));
            entry && entry->get_Key() == key)
            return m_items->get_Item(i);
    }
    return nullptr;
}

// A key that no item has changes nothing, not even the current selection.
void ScrollingItemStrip::Select(rt::Object* key)
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
    {
        TE::GameObject* item = m_items->get_Item(i);
        StripItem* entry = item_strip::On<StripItem>(item);
        if (entry == nullptr || entry->get_Key() != key)
            continue;
        for (int32_t j = 0; j < m_items->get_Count(); ++j)
        {
            if (j == i)
                continue;
            if (StripSelectable* other = item_strip::On<StripSelectable>(m_items->get_Item(j)))
                other->Deselect();
        }
        // The listener is called after the others are deselected but before this item is selected,
        // so a listener that reads the item's selected flag still sees its earlier value.
        if (scroll_paging::Live(m_listener))
            m_listener->OnItemSelected(item, key);
        entry->Select();
    }
}

// Unlike Select, this tells the listener nothing.
void ScrollingItemStrip::DeselectAll()
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
    {
        if (StripSelectable* selectable = item_strip::On<StripSelectable>(m_items->get_Item(i)))
            selectable->Deselect();
    }
}

// This and the next two pass their arguments on unchanged; without a live listener the event is
// dropped.
void ScrollingItemStrip::ForwardEvent1(rt::Object* a, rt::Object* b)
{
    if (scroll_paging::Live(m_listener))
        m_listener->OnEvent1(a, b);
}

void ScrollingItemStrip::ForwardEvent2(rt::Object* a, rt::Object* b)
{
    if (scroll_paging::Live(m_listener))
        m_listener->OnEvent2(a, b);
}

void ScrollingItemStrip::ForwardEvent3(rt::Object* a, rt::Object* b, float x, float y, float z)
{
    if (scroll_paging::Live(m_listener))
        m_listener->OnEvent3(a, b, x, y, z);
}

// Each Body method is registered under its plain name as virtual, and the plain methods in the
// header dispatch through the same Body pointer. The two must stay paired for an override to be
// reached.
void StripListener::RegisterClass(rt::Image* image)
{
    using L = StripListener;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "StripListener", rt::TypeAttr::Public)
        .constructor<&L::Ctor>()
        .method<&L::OnItemSelectedBody>("OnItemSelected", V)
        .method<&L::OnEvent1Body>("OnEvent1", V)
        .method<&L::OnEvent2Body>("OnEvent2", V)
        .method<&L::OnEvent3Body>("OnEvent3", V);
}

// The fields are not serialized, so key, strip and selection have to be set at run time.
void StripItem::RegisterClass(rt::Image* image)
{
    using I = StripItem;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<I, HudElement>(image, game::kGameNamespace, "StripItem", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(I, m_key, H)
        .TORVO_RT_FIELD(I, m_strip, H)
        .TORVO_RT_FIELD(I, m_selected, H)
        .constructor<&I::Ctor>()
        .method<&I::SelectBody>("Select", V)
        .TORVO_RT_METHOD(I, get_Key)
        .TORVO_RT_METHOD(I, set_Key)
        .TORVO_RT_METHOD(I, SetStrip)
        .TORVO_RT_METHOD(I, get_IsSelected);
}

void StripSelectable::RegisterClass(rt::Image* image)
{
    using S = StripSelectable;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<S, HudElement>(image, game::kGameNamespace, "StripSelectable", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(S, m_deselections, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&S::Ctor>()
        .method<&S::DeselectBody>("Deselect", V);
}

// The fields up to m_margin are public settings; those from m_listener on are private run-time
// state and are not serialized. OnInput is the one virtual method here.
void ScrollingItemStrip::RegisterClass(rt::Image* image)
{
    using G = ScrollingItemStrip;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<G, HudElement>(image, game::kGameNamespace, "ScrollingItemStrip", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(G, m_leftArrow, P)
        .TORVO_RT_FIELD(G, m_rightArrow, P)
        .TORVO_RT_FIELD(G, m_frame, P)
        .TORVO_RT_FIELD(G, m_template, P)
        .TORVO_RT_FIELD(G, m_columns, P)
        .TORVO_RT_FIELD(G, m_spacing, P)
        .TORVO_RT_FIELD(G, m_gizmoCount, P)
        .TORVO_RT_FIELD(G, m_rowCount, P)
        .TORVO_RT_FIELD(G, m_fitScreen, P)
        .TORVO_RT_FIELD(G, m_margin, P)
        .TORVO_RT_FIELD(G, m_listener, H)
        .TORVO_RT_FIELD(G, m_items, H)
        .TORVO_RT_FIELD(G, m_dragging, H)
        .TORVO_RT_FIELD(G, m_dragDecided, H)
        .TORVO_RT_FIELD(G, m_horizontalDrag, H)
        .TORVO_RT_FIELD(G, m_dragStart, H)
        .TORVO_RT_FIELD(G, m_scrollAtDragStart, H)
        .TORVO_RT_FIELD(G, m_scroll, H)
        .TORVO_RT_FIELD(G, m_targetScroll, H)
        .TORVO_RT_FIELD(G, m_animStartScroll, H)
        .TORVO_RT_FIELD(G, m_animating, H)
        .TORVO_RT_FIELD(G, m_animStartTime, H)
        .TORVO_RT_FIELD(G, m_velocity, H)
        .TORVO_RT_FIELD(G, m_samples, H)
        .TORVO_RT_FIELD(G, m_scrollable, H)
        .TORVO_RT_FIELD(G, m_arrowWidth, H)
        .TORVO_RT_FIELD(G, m_pageWidth, H)
        .TORVO_RT_FIELD(G, m_atLeftEnd, H)
        .TORVO_RT_FIELD(G, m_atRightEnd, H)
        .TORVO_RT_FIELD(G, m_relayoutRequested, H)
        .TORVO_RT_FIELD(G, m_rowsUsed, H)
        .TORVO_RT_FIELD(G, m_itemScale, H)
        .TORVO_RT_FIELD(G, m_visibleWidthCache, H)
        .TORVO_RT_FIELD(G, m_leftArrowEnabled, H)
        .TORVO_RT_FIELD(G, m_rightArrowEnabled, H)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, Start)
        .TORVO_RT_METHOD(G, Update)
        .method<&G::OnInputBody>("OnInput", V)
        .TORVO_RT_METHOD(G, AddItem)
        .TORVO_RT_METHOD(G, RemoveItem)
        .TORVO_RT_METHOD(G, Clear)
        .TORVO_RT_METHOD(G, FindItem)
        .TORVO_RT_METHOD(G, Select)
        .TORVO_RT_METHOD(G, DeselectAll)
        .TORVO_RT_METHOD(G, PageLeft)
        .TORVO_RT_METHOD(G, PageRight)
        .TORVO_RT_METHOD(G, SetItemScale)
        .TORVO_RT_METHOD(G, set_RowCount)
        .TORVO_RT_METHOD(G, get_RowsUsed)
        .TORVO_RT_METHOD(G, set_Listener)
        .TORVO_RT_METHOD(G, SetLeftArrowEnabled)
        .TORVO_RT_METHOD(G, SetRightArrowEnabled)
        .TORVO_RT_METHOD(G, ResetArrows)
        .TORVO_RT_METHOD(G, ForwardEvent1)
        .TORVO_RT_METHOD(G, ForwardEvent2)
        .TORVO_RT_METHOD(G, ForwardEvent3)
        .TORVO_RT_METHOD(G, GetVisibleWidth)
        .TORVO_RT_METHOD(G, Layout)
        .TORVO_RT_METHOD(G, ClampScroll);
}

// The single entry point for the strip's classes; a new one needs its own call here.
void RegisterScrollingItemStripClasses(rt::Image* image)
{
    StripListener::RegisterClass(image);
    StripItem::RegisterClass(image);
    StripSelectable::RegisterClass(image);
    ScrollingItemStrip::RegisterClass(image);
}
