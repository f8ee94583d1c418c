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
#include "game/level/TaggedObjectLookup.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace item_strip
{
bool Live(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

TE::Transform* ArrowChild(TE::GameObject* arrow)
{
    if (!Live(arrow))
        return nullptr;
    TE::Transform* child = arrow->get_transform()->Find(rt::StringNew(ScrollingItemStrip::kArrowChildName));
    return Live(child) ? child : nullptr;
}

template <class T> T* On(TE::GameObject* object)
{
    if (!Live(object))
        return nullptr;
    T* found = object->GetComponent<T>();
    return Live(found) ? found : nullptr;
}

// The renderer and the collider of the object, then those of each child, depth first.
void SetRenderersAndColliders(TE::Transform* at, bool on)
{
    if (TE::Renderer* renderer = at->GetComponent<TE::Renderer>(); Live(renderer))
        renderer->set_enabled(on);
    if (TE::Collider* collider = at->GetComponent<TE::Collider>(); Live(collider))
        collider->set_enabled(on);
    for (int32_t i = 0; i < at->get_childCount(); ++i)
        SetRenderersAndColliders(at->GetChild(i), on);
}

float ScreenAspect()
{
    return static_cast<float>(TE::Screen::get_width()) / static_cast<float>(TE::Screen::get_height());
}
} // namespace item_strip

void StripSelectable::DeselectBody()
{
    ++m_deselections;
    if (StripItem* item = item_strip::On<StripItem>(get_gameObject()))
        item->m_selected = false;
}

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

float ScrollingItemStrip::GetVisibleWidth()
{
    if (m_fitScreen)
        return 20.0f * item_strip::ScreenAspect() - m_margin;
    if (m_visibleWidthCache > 0.0f)
        return m_visibleWidthCache;
    TE::Transform* left = item_strip::ArrowChild(m_leftArrow);
    TE::Transform* right = item_strip::ArrowChild(m_rightArrow);
    TE::Collider* leftCollider = left != nullptr ? left->GetComponent<TE::Collider>() : nullptr;
    TE::Collider* rightCollider = right != nullptr ? right->GetComponent<TE::Collider>() : nullptr;
    if (!item_strip::Live(leftCollider) || !item_strip::Live(rightCollider))
        return 0.0f;
    m_visibleWidthCache =
        std::fabs(leftCollider->get_bounds().get_min().x - rightCollider->get_bounds().get_max().x);
    return m_visibleWidthCache;
}

void ScrollingItemStrip::Start()
{
    m_arrowWidth = 0.0f;
    if (TE::Transform* child = item_strip::ArrowChild(m_leftArrow))
    {
        if (auto* sprite = child->GetComponent<ScreenRelativeSprite>(); item_strip::Live(sprite))
        {
            const TE::Vector2 size = sprite->GetWorldSize();
            m_arrowWidth = std::fabs((child->get_rotation() * Vector3{size.x, size.y, 0.0f}).x);
        }
    }
    const float columns = static_cast<float>(m_columns);
    if (m_fitScreen && columns * m_spacing.x * 0.5f > 10.0f * item_strip::ScreenAspect() - m_margin)
    {
        for (TE::Transform* moved :
             {get_transform(), item_strip::Live(m_frame) ? m_frame->get_transform() : nullptr})
        {
            if (moved == nullptr)
                continue;
            Vector3 at = moved->get_localPosition();
            at.x += m_margin * 0.5f;
            moved->set_localPosition(at);
        }
    }
    const float w = GetVisibleWidth();
    m_pageWidth = w - 2.5f * m_arrowWidth;
    // The first column against the left arrow.
    m_scroll = m_spacing.x * (columns * -0.5f) - (m_arrowWidth - 0.5f * w) - 0.01f;
    ClampScroll();
}

void ScrollingItemStrip::PlaceFrameAndArrows(float w)
{
    if (item_strip::Live(m_frame))
    {
        Vector3 at = m_frame->get_transform()->get_localPosition();
        at.y = m_rowsUsed > 1 ? static_cast<float>(m_rowsUsed - 1) * 0.5f * m_spacing.y : 0.0f;
        m_frame->get_transform()->set_localPosition(at);
    }
    if (item_strip::Live(m_leftArrow))
    {
        Vector3 at = m_leftArrow->get_transform()->get_localPosition();
        at.x = m_arrowWidth * 0.5f - w * 0.5f;
        m_leftArrow->get_transform()->set_localPosition(at);
    }
    if (item_strip::Live(m_rightArrow))
    {
        Vector3 at = m_rightArrow->get_transform()->get_localPosition();
        at.x = w * 0.5f - m_arrowWidth * 0.5f;
        m_rightArrow->get_transform()->set_localPosition(at);
    }
}

void ScrollingItemStrip::Layout(bool preview)
{
    const float pitchX = m_spacing.x, pitchY = m_spacing.y;
    int32_t cells = m_gizmoCount;
    if (!preview)
    {
        const int32_t count = m_items->get_Count();
        cells = count;
        m_columns = count;
        const float w = GetVisibleWidth();
        m_pageWidth = w - 2.5f * m_arrowWidth;
        const int32_t pitch = static_cast<int32_t>(pitchX);
        const int32_t perPage = pitch != 0 ? static_cast<int32_t>(m_pageWidth) / pitch : 0;
        if (perPage - 3 < count)
        {
            m_rowsUsed = std::max(m_rowCount, 1);
            m_columns = (count + m_rowsUsed - 1) / m_rowsUsed;
        }
        else
            m_rowsUsed = 1;
        PlaceFrameAndArrows(w);
    }
    float templateHeight = 0.0f;
    if (auto* sprite = item_strip::On<ScreenRelativeSprite>(m_template))
        templateHeight = sprite->GetWorldSize().y;
    const Vector3 p = get_transform()->get_position();
    const float startX = p.x - (m_scroll + pitchX * static_cast<float>(m_columns - 1) * 0.5f);
    float x = startX;
    float y = p.y - 0.5f * templateHeight + pitchY * static_cast<float>(m_rowsUsed - 1);
    int32_t column = 0, row = 0;
    for (int32_t i = 0; i < cells; ++i)
    {
        // Items beyond the last row are parked far away rather than deactivated.
        const Vector3 at = row < m_rowsUsed ? Vector3{x, y, p.z} : Vector3{100000.0f, 0.0f, 0.0f};
        // The editor's preview draws wire boxes, and this player is never the editor.
        if (!preview)
        {
            if (TE::GameObject* item = m_items->get_Item(i); item_strip::Live(item))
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

void ScrollingItemStrip::SetArrowsActive(bool active)
{
    if (item_strip::Live(m_leftArrow))
        m_leftArrow->SetActive(active);
    if (item_strip::Live(m_rightArrow))
        m_rightArrow->SetActive(active);
}

void ScrollingItemStrip::ClampScroll()
{
    const float w = GetVisibleWidth();
    const bool leftActive = item_strip::Live(m_leftArrow) && m_leftArrow->get_activeSelf();
    const bool rightActive = item_strip::Live(m_rightArrow) && m_rightArrow->get_activeSelf();
    if (ContentWidth() < w)
    {
        // Everything fits. (A strip without arrows that is already unscrollable has nothing to undo.)
        if (leftActive || rightActive || m_scrollable)
        {
            const bool moved = m_scroll != 0.0f || m_velocity != 0.0f;
            m_scroll = 0.0f;
            m_velocity = 0.0f;
            if (moved)
                Layout(false);
            SetArrowsActive(false);
            m_scrollable = false;
        }
    }
    else if (!(leftActive && rightActive) || !m_scrollable)
    {
        SetArrowsActive(true);
        if (!m_leftArrowEnabled)
            SetLeftArrowEnabled(true);
        if (!m_rightArrowEnabled)
            SetRightArrowEnabled(true);
        m_scrollable = true;
    }
    if (!m_scrollable)
    {
        m_scroll = 0.0f;
        return;
    }
    if (const float left = LeftLimit(); left - m_scroll > 0.001f)
    {
        m_scroll = left;
        m_velocity = 0.0f;
        SetLeftArrowEnabled(false);
        m_atLeftEnd = true;
        Layout(false);
    }
    else if (!m_atLeftEnd)
        SetLeftArrowEnabled(true);
    if (const float right = RightLimit(); right - m_scroll < -0.001f)
    {
        m_scroll = right;
        m_velocity = 0.0f;
        SetRightArrowEnabled(false);
        m_atRightEnd = true;
        Layout(false);
    }
    else if (!m_atRightEnd)
        SetRightArrowEnabled(true);
}

void ScrollingItemStrip::SetLeftArrowEnabled(bool on)
{
    if (on == m_leftArrowEnabled)
        return;
    m_leftArrowEnabled = on;
    if (item_strip::Live(m_leftArrow))
        item_strip::SetRenderersAndColliders(m_leftArrow->get_transform(), on);
}

void ScrollingItemStrip::SetRightArrowEnabled(bool on)
{
    if (on == m_rightArrowEnabled)
        return;
    m_rightArrowEnabled = on;
    if (item_strip::Live(m_rightArrow))
        item_strip::SetRenderersAndColliders(m_rightArrow->get_transform(), on);
}

void ScrollingItemStrip::ResetArrows()
{
    m_visibleWidthCache = -1.0f;
    GetVisibleWidth();
    m_leftArrowEnabled = m_rightArrowEnabled = true;
    SetLeftArrowEnabled(false);
    SetRightArrowEnabled(false);
    ClampScroll();
}

void ScrollingItemStrip::StartAnimation(float target)
{
    m_targetScroll = target;
    m_animStartScroll = m_scroll;
    m_animStartTime = TE::Time::get_time();
    m_animating = true;
}

void ScrollingItemStrip::PageLeft()
{
    float target = m_scroll - m_pageWidth * 0.5f;
    m_atRightEnd = false;
    m_relayoutRequested = true;
    const float left = LeftLimit();
    if (std::fabs(left - target) < kEndSnap)
        target -= kEndSnap;
    if (target < left)
        target = left - 0.01f;
    StartAnimation(target);
}

void ScrollingItemStrip::PageRight()
{
    float target = m_scroll + m_pageWidth * 0.5f;
    m_atLeftEnd = false;
    m_relayoutRequested = true;
    const float right = RightLimit();
    if (std::fabs(right - target) < kEndSnap)
        target += kEndSnap;
    if (target > right)
        target = right + 0.01f;
    StartAnimation(target);
}

Vector3 ScrollingItemStrip::PointerWorldPoint()
{
    TE::Camera* camera = TaggedObjectLookup::FindHudCamera();
    InputLockRegistry* input = InputLockRegistry::get_Instance();
    if (!item_strip::Live(camera) || !item_strip::Live(input))
        rt::RaiseNullReferenceException("ScrollingItemStrip: no HUD camera or input manager");
    const PointerRecord* record = input->GetActiveTarget();
    return camera->ScreenToWorldPoint(Vector3{record->position.x, record->position.y, 0.0f});
}

void ScrollingItemStrip::OnInputBody(int32_t type, rt::Object*)
{
    if (type != InputLockRegistry::kEventPress || !m_scrollable)
        return;
    m_dragging = true;
    m_dragStart = PointerWorldPoint();
    m_scrollAtDragStart = m_scroll;
    m_dragDecided = m_horizontalDrag = false;
}

void ScrollingItemStrip::Update()
{
    const float now = TE::Time::get_time();
    const float dt = TE::Time::get_deltaTime();
    if (m_animating)
    {
        const float d = std::max(std::fabs(m_animStartScroll - m_targetScroll) / (m_pageWidth * 0.5f), 0.1f);
        float f = (now - m_animStartTime) * 4.0f / d;
        if (f > 1.0f)
        {
            f = 1.0f;
            m_animating = false;
        }
        m_scroll = m_animStartScroll + (m_targetScroll - m_animStartScroll) * f;
        Layout(false);
    }
    if (m_dragging)
    {
        const Vector3 pointer = PointerWorldPoint();
        if (m_dragDecided && m_horizontalDrag)
        {
            const float scroll = m_scrollAtDragStart + (m_dragStart.x - pointer.x);
            if (scroll != m_scroll)
                m_atLeftEnd = m_atRightEnd = false;
            m_scroll = scroll;
            while (m_samples->get_Count() > 0 && m_samples->get_Item(0)->m_time < now - 0.1f)
                m_samples->RemoveAt(0);
            if (m_samples->get_Count() > 0)
            {
                ScrollSample* oldest = m_samples->get_Item(0);
                if (now - oldest->m_time > 0.0f)
                    m_velocity = (m_scroll - oldest->m_scroll) / (now - oldest->m_time);
            }
            auto* sample = rt::NewObject<ScrollSample>();
            sample->m_time = now;
            sample->m_scroll = m_scroll;
            m_samples->Add(sample);
            Layout(false);
        }
        else if (!m_dragDecided && (pointer - m_dragStart).get_magnitude() > kDragDecision)
        {
            m_dragDecided = true;
            // An upward move belongs to the item under the pointer; a downward one scrolls the strip.
            m_horizontalDrag = !(std::fabs(m_dragStart.x - pointer.x) < (pointer.y - m_dragStart.y) * 2.5f);
        }
        const PointerRecord* record = InputLockRegistry::get_Instance()->GetActiveTarget();
        if (record->released || (m_dragDecided && !m_horizontalDrag))
            m_dragging = false;
    }
    if (!m_dragging && std::fabs(m_velocity) > 0.01f)
    {
        const float step = m_velocity * dt;
        m_scroll += step;
        if (step != 0.0f)
            m_atLeftEnd = m_atRightEnd = false;
        m_velocity *= std::pow(0.9f, dt / 0.016666668f);
        Layout(false);
    }
    ClampScroll();
    if (m_relayoutRequested)
    {
        Layout(false);
        m_relayoutRequested = false;
    }
}

void ScrollingItemStrip::SetItemScale(float scale)
{
    m_itemScale = scale;
    m_spacing = TE::Vector2{m_spacing.x * scale, m_spacing.y * scale};
}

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
    m_items->Remove(object);
    TE::Object::Destroy(object);
    Layout(false);
}

void ScrollingItemStrip::Clear()
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
    {
        if (TE::GameObject* item = m_items->get_Item(i); item_strip::Live(item))
            TE::Object::Destroy(item);
    }
    m_items->Clear();
}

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
        if (item_strip::Live(m_listener))
            m_listener->OnItemSelected(item, key);
        entry->Select();
    }
}

void ScrollingItemStrip::DeselectAll()
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
    {
        if (StripSelectable* selectable = item_strip::On<StripSelectable>(m_items->get_Item(i)))
            selectable->Deselect();
    }
}

void ScrollingItemStrip::ForwardEvent1(rt::Object* a, rt::Object* b)
{
    if (item_strip::Live(m_listener))
        m_listener->OnEvent1(a, b);
}

void ScrollingItemStrip::ForwardEvent2(rt::Object* a, rt::Object* b)
{
    if (item_strip::Live(m_listener))
        m_listener->OnEvent2(a, b);
}

void ScrollingItemStrip::ForwardEvent3(rt::Object* a, rt::Object* b, float x, float y, float z)
{
    if (item_strip::Live(m_listener))
        m_listener->OnEvent3(a, b, x, y, z);
}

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

void RegisterScrollingItemStripClasses(rt::Image* image)
{
    StripListener::RegisterClass(image);
    StripItem::RegisterClass(image);
    StripSelectable::RegisterClass(image);
    ScrollingItemStrip::RegisterClass(image);
}
