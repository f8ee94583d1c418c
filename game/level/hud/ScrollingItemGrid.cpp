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
#include "game/level/TaggedObjectLookup.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace
{
bool GridAlive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

TE::Transform* ArrowChild(TE::GameObject* arrow)
{
    if (!GridAlive(arrow))
        return nullptr;
    TE::Transform* child = arrow->get_transform()->Find(rt::StringNew(ScrollingItemGrid::kArrowChildName));
    return GridAlive(child) ? child : nullptr;
}

ItemButton* ButtonOf(TE::GameObject* item)
{
    if (!GridAlive(item))
        return nullptr;
    ItemButton* button = item->GetComponent<ItemButton>();
    return GridAlive(button) ? button : nullptr;
}

// The renderer and the collider of the object, then those of each child in order, depth first.
void SetRenderersAndColliders(TE::Transform* at, bool on)
{
    if (TE::Renderer* renderer = at->GetComponent<TE::Renderer>(); GridAlive(renderer))
        renderer->set_enabled(on);
    if (TE::Collider* collider = at->GetComponent<TE::Collider>(); GridAlive(collider))
        collider->set_enabled(on);
    for (int32_t i = 0; i < at->get_childCount(); ++i)
        SetRenderersAndColliders(at->GetChild(i), on);
}

float ScreenWidthUnits()
{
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
    m_scrollable = true;
    m_rows = 1;
    m_itemScale = 1.0f;
    m_cachedViewWidth = -1.0f;
}

float ScrollingItemGrid::GetViewWidth()
{
    if (m_fitToScreenWidth)
        return ScreenWidthUnits() - m_leftMargin - m_rightMargin;
    if (m_cachedViewWidth > 0.0f)
        return m_cachedViewWidth;
    TE::Transform* left = ArrowChild(m_leftArrow);
    TE::Transform* right = ArrowChild(m_rightArrow);
    TE::Collider* leftCollider = left != nullptr ? left->GetComponent<TE::Collider>() : nullptr;
    TE::Collider* rightCollider = right != nullptr ? right->GetComponent<TE::Collider>() : nullptr;
    if (!GridAlive(leftCollider) || !GridAlive(rightCollider))
        return 0.0f;
    m_cachedViewWidth =
        std::fabs(leftCollider->get_bounds().get_min().x - rightCollider->get_bounds().get_max().x);
    return m_cachedViewWidth;
}

float ScrollingItemGrid::WorldScale()
{
    TE::Transform* own = get_transform();
    return (own->TransformPoint(Vector3{1.0f, 0.0f, 0.0f}) - own->TransformPoint(Vector3{0.0f, 0.0f, 0.0f}))
        .get_magnitude();
}

void ScrollingItemGrid::Start()
{
    m_startScale = WorldScale();
    m_arrowWidth = 0.0f;
    if (TE::Transform* child = ArrowChild(m_leftArrow))
        if (ScreenRelativeSprite* sprite = child->GetComponent<ScreenRelativeSprite>(); GridAlive(sprite))
        {
            const TE::Vector2 size = sprite->GetWorldSize();
            m_arrowWidth = std::fabs((child->get_rotation() * Vector3{size.x, size.y, 0.0f}).x);
        }
    const float n = static_cast<float>(m_columns);
    if (m_fitToScreenWidth &&
        n * m_cellSize.x * 0.5f > ScreenWidthUnits() * 0.5f - m_leftMargin - m_rightMargin)
    {
        const float shift = 0.5f * m_leftMargin - 0.5f * m_rightMargin;
        Vector3 own = get_transform()->get_localPosition();
        own.x += shift;
        get_transform()->set_localPosition(own);
        if (GridAlive(m_frame))
        {
            Vector3 frame = m_frame->get_transform()->get_localPosition();
            frame.x += shift;
            m_frame->get_transform()->set_localPosition(frame);
        }
    }
    const float view = GetViewWidth();
    m_pageWidth = std::max(view - 2.5f * m_arrowWidth, kMinPageWidth);
    m_scroll = -(n * m_cellSize.x * 0.5f) - (m_arrowWidth - view / 2.0f) - 0.01f;
    RefreshArrows();
}

void ScrollingItemGrid::Layout(bool preview)
{
    const float view = GetViewWidth();
    const float half = view / 2.0f;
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
        const int32_t perRow = cellWhole == 0 ? 0 : static_cast<int32_t>(m_pageWidth) / cellWhole;
        if (m_columns > perRow - 3)
        {
            m_rows = std::max(m_maxRows, 1);
            m_columns = (items + m_rows - 1) / m_rows;
        }
        else
            m_rows = 1;
        if (GridAlive(m_frame))
        {
            Vector3 frame = m_frame->get_transform()->get_localPosition();
            frame.y = m_rows > 1 ? static_cast<float>(m_rows - 1) * 0.5f * ch : 0.0f;
            m_frame->get_transform()->set_localPosition(frame);
        }
        if (GridAlive(m_leftArrow))
        {
            Vector3 left = m_leftArrow->get_transform()->get_localPosition();
            left.x = w / 2.0f - half;
            m_leftArrow->get_transform()->set_localPosition(left);
        }
        if (GridAlive(m_rightArrow))
        {
            Vector3 right = m_rightArrow->get_transform()->get_localPosition();
            right.x = half - w / 2.0f;
            m_rightArrow->get_transform()->set_localPosition(right);
        }
    }
    float templateHeight = 0.0f;
    if (GridAlive(m_itemTemplate))
        if (ScreenRelativeSprite* sprite = m_itemTemplate->GetComponent<ScreenRelativeSprite>();
            GridAlive(sprite))
            templateHeight = sprite->GetWorldSize().y;
    const Vector3 p = get_transform()->get_position();
    // Under a parent scaled since the start the cells keep their place against the items, which scale
    // with it.
    m_layoutScale = WorldScale();
    const float grown = m_startScale > 0.0f ? m_layoutScale / m_startScale : 1.0f;
    const float x0 = p.x - (m_scroll + cw * static_cast<float>(m_columns - 1) * 0.5f) * grown;
    float x = x0;
    float y = p.y - 0.5f * templateHeight + ch * static_cast<float>(m_rows - 1) * grown;
    int32_t column = 0, row = 0;
    for (int32_t i = 0; i < slots; ++i)
    {
        Vector3 at{x, y, p.z};
        if (row >= m_rows)
            at = Vector3{100000.0f, 0.0f, 0.0f};
        if (!preview)
            if (TE::GameObject* item = m_items->get_Item(i); GridAlive(item))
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

void ScrollingItemGrid::ShowArrows(bool active)
{
    if (GridAlive(m_leftArrow))
        m_leftArrow->SetActive(active);
    if (GridAlive(m_rightArrow))
        m_rightArrow->SetActive(active);
}

void ScrollingItemGrid::RefreshArrows()
{
    const float half = GetViewWidth() / 2.0f;
    const float w = m_arrowWidth;
    const float left = ContentLeft();
    const bool leftActive = GridAlive(m_leftArrow) && m_leftArrow->get_activeSelf();
    const bool rightActive = GridAlive(m_rightArrow) && m_rightArrow->get_activeSelf();
    if (half <= 0.0f)
    {
        // No view to scroll within (no arrows to measure it by, and not the screen's width): the content
        // stays centred on the grid, as content narrower than its view does, and a drag on it takes an item.
        const bool moved = m_scroll != 0.0f || m_velocity != 0.0f;
        m_scroll = 0.0f;
        m_velocity = 0.0f;
        if (moved)
            Layout(false);
        ShowArrows(false);
        m_scrollable = false;
        return;
    }
    if (left > -half)
    {
        if (leftActive || rightActive || m_scrollable)
        {
            const bool moved = m_scroll != 0.0f || m_velocity != 0.0f;
            m_scroll = 0.0f;
            m_velocity = 0.0f;
            if (moved)
                Layout(false);
            ShowArrows(false);
            m_scrollable = false;
        }
    }
    else if (!(leftActive && rightActive) || !m_scrollable)
    {
        ShowArrows(true);
        if (!m_leftArrowShown)
            SetLeftArrowShown(true);
        if (!m_rightArrowShown)
            SetRightArrowShown(true);
        m_scrollable = true;
    }
    if (!m_scrollable)
    {
        m_scroll = 0.0f;
        return;
    }
    if ((left - m_scroll) - (w - half) > 0.001f)
    {
        m_scroll = left - (w - half);
        m_velocity = 0.0f;
        if (m_leftArrowShown)
            SetLeftArrowShown(false);
        m_atStart = true;
        Layout(false);
    }
    else if (!m_atStart && !m_leftArrowShown)
        SetLeftArrowShown(true);
    if ((-left - m_scroll) - (half - w) < -0.001f)
    {
        m_scroll = -left - (half - w);
        m_velocity = 0.0f;
        if (m_rightArrowShown)
            SetRightArrowShown(false);
        m_atEnd = true;
        Layout(false);
    }
    else if (!m_atEnd && !m_rightArrowShown)
        SetRightArrowShown(true);
}

void ScrollingItemGrid::SetLeftArrowShown(bool on)
{
    if (on == m_leftArrowShown)
        return;
    m_leftArrowShown = on;
    if (GridAlive(m_leftArrow))
        SetRenderersAndColliders(m_leftArrow->get_transform(), on);
}

void ScrollingItemGrid::SetRightArrowShown(bool on)
{
    if (on == m_rightArrowShown)
        return;
    m_rightArrowShown = on;
    if (GridAlive(m_rightArrow))
        SetRenderersAndColliders(m_rightArrow->get_transform(), on);
}

void ScrollingItemGrid::ResetArrows()
{
    m_cachedViewWidth = -1.0f;
    GetViewWidth();
    m_leftArrowShown = m_rightArrowShown = true;
    SetLeftArrowShown(false);
    SetRightArrowShown(false);
    RefreshArrows();
}

Vector3 ScrollingItemGrid::TouchWorldPoint()
{
    TE::Camera* camera = TaggedObjectLookup::FindHudCamera();
    InputLockRegistry* input = InputLockRegistry::get_Instance();
    if (!GridAlive(camera) || !GridAlive(input))
        rt::RaiseNullReferenceException("ScrollingItemGrid: no HUD camera or input manager");
    const PointerRecord* record = input->GetActiveTarget();
    return camera->ScreenToWorldPoint(Vector3{record->position.x, record->position.y, 0.0f});
}

void ScrollingItemGrid::Update()
{
    const float now = TE::Time::get_time();
    const float dt = TE::Time::get_deltaTime();
    if (m_tweening)
    {
        const float d = std::max(std::fabs(m_tweenStart - m_tweenTarget) / (m_pageWidth * 0.5f), 0.1f);
        float f = (now - m_tweenStartTime) * 4.0f / d;
        if (f > 1.0f)
        {
            f = 1.0f;
            m_tweening = false;
        }
        m_scroll = m_tweenStart + (m_tweenTarget - m_tweenStart) * f;
        Layout(false);
    }
    if (m_pressed)
    {
        const Vector3 touch = TouchWorldPoint();
        if (m_dragStarted && m_horizontalDrag)
        {
            const float moved = m_dragStart.x - touch.x;
            m_scroll = moved + m_scrollAtPress;
            if (moved != 0.0f)
                m_atStart = m_atEnd = false;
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
        else if (!m_dragStarted)
        {
            const Vector3 d = touch - m_dragStart;
            if (d.get_magnitude() > 0.5f)
            {
                m_dragStarted = true;
                // A drag up or down belongs to the item under the finger.
                m_horizontalDrag = ScrollsWithBody(touch.x - m_dragStart.x, touch.y - m_dragStart.y);
            }
        }
        const PointerRecord* record = InputLockRegistry::get_Instance()->GetActiveTarget();
        if (record->released || (m_dragStarted && !m_horizontalDrag))
            m_pressed = false;
    }
    if (!m_pressed && std::fabs(m_velocity) > 0.01f)
    {
        const float step = m_velocity * dt;
        m_scroll += step;
        if (step != 0.0f)
            m_atStart = m_atEnd = false;
        m_velocity *= std::pow(0.9f, dt / 0.016666668f);
        Layout(false);
    }
    RefreshArrows();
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
    if (flag || !m_scrollable)
        return;
    m_pressed = true;
    m_dragStart = TouchWorldPoint();
    m_scrollAtPress = m_scroll;
    m_dragStarted = m_horizontalDrag = false;
}

void ScrollingItemGrid::ScrollTowardsStart()
{
    float target = m_scroll - m_pageWidth * 0.5f;
    m_atEnd = false;
    m_relayoutPending = true;
    const float e = ContentLeft() - target;
    const float limit = m_arrowWidth - GetViewWidth() / 2.0f;
    if (std::fabs(e - limit) < 3.0f)
        target -= 3.0f;
    if (e > limit)
        target = ContentLeft() - limit - 0.01f;
    m_tweenTarget = target;
    m_tweenStart = m_scroll;
    m_tweenStartTime = TE::Time::get_time();
    m_tweening = true;
}

void ScrollingItemGrid::ScrollTowardsEnd()
{
    float target = m_scroll + m_pageWidth * 0.5f;
    m_atStart = false;
    m_relayoutPending = true;
    const float e = -ContentLeft() - target;
    const float limit = GetViewWidth() / 2.0f - m_arrowWidth;
    if (std::fabs(e - limit) < 3.0f)
        target += 3.0f;
    if (e < limit)
        target = -ContentLeft() - limit + 0.01f;
    m_tweenTarget = target;
    m_tweenStart = m_scroll;
    m_tweenStartTime = TE::Time::get_time();
    m_tweening = true;
}

void ScrollingItemGrid::SetItemScale(float scale)
{
    m_itemScale = scale;
    m_cellSize = TE::Vector2{m_cellSize.x * scale, m_cellSize.y * scale};
}

void ScrollingItemGrid::AddItem(TE::Component* item)
{
    TE::Transform* transform = item->get_transform();
    transform->set_localScale(transform->get_localScale() * m_itemScale);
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
    m_items->Remove(object);
    TE::Object::Destroy(object);
    Layout(false);
}

void ScrollingItemGrid::ClearItems()
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
        if (TE::GameObject* item = m_items->get_Item(i); GridAlive(item))
            TE::Object::Destroy(item);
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
            OnItemSelected(button, data);
            button->Select();
        }
}

void ScrollingItemGrid::ResetItems()
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
        if (TE::GameObject* item = m_items->get_Item(i); GridAlive(item))
            if (HudWidget* widget = item->GetComponent<HudWidget>(); GridAlive(widget))
                widget->Deselect();
}

void ScrollingItemGrid::OnItemSelectedBody(HudWidget* widget, rt::Object* data)
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
        if (TE::GameObject* item = m_items->get_Item(i); GridAlive(item))
            if (HudWidget* other = item->GetComponent<HudWidget>(); GridAlive(other) && other != widget)
                other->Deselect();
    if (GridAlive(m_listener))
        m_listener->OnItemSelected(widget, data);
    if (auto* entry = rt::As<PartStockEntry>(data); entry != nullptr && GridAlive(entry->m_part))
    {
        auto* event = rt::NewObject<PartSelectedEvent>();
        event->partType = entry->m_part->m_partType;
        EventManager::Send<PartSelectedEvent>(event);
    }
}

void ScrollingItemGrid::OnItemTakenBody(rt::Object* widget, rt::Object* data)
{
    if (GridAlive(m_listener))
        m_listener->OnItemTaken(widget, data);
}

void ScrollingItemGrid::OnItemReleasedBody(rt::Object* widget, rt::Object* data)
{
    if (GridAlive(m_listener))
        m_listener->OnItemReleased(widget, data);
}

void ScrollingItemGrid::OnItemDroppedBody(rt::Object* widget, rt::Object* data, Vector3 position)
{
    if (GridAlive(m_listener))
        m_listener->OnItemDropped(widget, data, position);
}

void ScrollingItemGrid::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ScrollSample>(image, game::kGameNamespace, "ScrollSample", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(ScrollSample, m_time, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(ScrollSample, m_scroll, rt::FieldAttr::Public);
    using G = ScrollingItemGrid;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t H = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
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
