/*
 * Two containers for game objects and a name comparison. The grid stores and destroys its items
 * but does not place them; its layout arithmetic serves a wire preview drawn with gizmos. The row
 * does place its items: Measure takes the size from the first item, and Arrange centres the
 * visible items on the row's transform, tightening the gap and then squeezing the row when the
 * view is too narrow. Arrange runs on Add, at Start if asked for, on a change of screen size and
 * on a key press, and it relies on the width Measure stored last.
 */
#include "game/scenery/Layouts.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "game/scenery/SpriteSeams.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

using TorvoEngine::GameObject;
using TorvoEngine::Vector2;
using TorvoEngine::Vector3;
namespace TE = TorvoEngine;

void GridLayout::Ctor()
{
    MonoBehaviour::Ctor();
    m_columns = 5;
    m_spacing = Vector2{10.0f, 10.0f};
    m_previewCount = 20;
    m_items = rt::NewList<GameObject*>();
}

// Keeps the component's game object, so that Clear destroys the whole object and not just the
// component.
void GridLayout::Add(TE::Component* component)
{
    m_items->Add(TE::Deref(component)->get_gameObject());
}

void GridLayout::Clear()
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
        TE::Object::Destroy(m_items->get_Item(i));
    // Emptied after the loop so that the list keeps no references to destroyed objects.
    m_items->Clear();
}

void GridLayout::OnDrawGizmos()
{
    if (!TE::Object::op_Implicit(m_previewPrefab))
        return;
    const Vector3 p = get_transform()->get_position();
    const Vector2 s = game::scenery::SpriteWorldSize(m_previewPrefab);
    // Centres the columns on the transform: 5 columns at spacing 10 start at -20 and end at +20.
    // The row begins half a sprite down, which puts its top edge at the transform's height.
    const float x0 = p.x - m_spacing.x * static_cast<float>(m_columns - 1) * 0.5f;
    float x = x0;
    float y = p.y - s.y * 0.5f;
    int32_t inRow = 0;
    for (int32_t i = 0; i < m_previewCount; ++i)
    {
        TE::Gizmos::DrawWireCube(Vector3{x, y, p.z}, Vector3{s.x, s.y, 0.0f});
        // The position wraps after m_columns boxes, so 20 previews in 5 columns make four rows,
        // each one spacing lower.
        if (++inRow < m_columns)
            x += m_spacing.x;
        else
        {
            inRow = 0;
            x = x0;
            y -= m_spacing.y;
        }
    }
}

void RowLayout::Ctor()
{
    MonoBehaviour::Ctor();
    m_gap = 1.0f;
    m_items = rt::NewList<GameObject*>();
}

// The new item is not measured; the row is laid out with the width already stored.
void RowLayout::Add(GameObject* item)
{
    m_items->Add(item);
    Arrange(static_cast<float>(TE::Screen::get_width()), static_cast<float>(TE::Screen::get_height()));
}

// The first item stands for all of them, so the row expects items of equal size. An empty or
// missing list leaves the old size in place.
void RowLayout::Measure()
{
    if (m_items == nullptr || m_items->get_Count() < 1)
        return;
    const Vector2 size = game::scenery::SpriteWorldSize(m_items->get_Item(0));
    m_itemWidth = size.x;
    m_itemHeight = size.y;
}

namespace
{
// Items without an enabled renderer take no place in the row.
bool TakesPlace(GameObject* item)
{
    auto* renderer = TE::Deref(item)->GetComponent<TE::Renderer>();
    return TE::Object::op_Implicit(renderer) && renderer->get_enabled();
}
} // namespace

void RowLayout::Arrange(float w, float h)
{
    int32_t n = 0;
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
        n += TakesPlace(m_items->get_Item(i)) ? 1 : 0;
    // Half the view's width, from the half height and the aspect ratio: at 1024 by 768 it is 4/3
    // of kHalfViewHeight.
    const float a = w * kHalfViewHeight / h;
    float step = m_itemWidth + m_gap;
    // Distance from the row's centre to the centre of its first item. Four items of width 2 with
    // gap 1 have step 3 and half 4.5, and need 4.5 + 1.5 = 6 on each side.
    float half = static_cast<float>(n - 1) * step * 0.5f;
    if (!(half <= a - step * 0.5f))
    {
        // First remedy: a quarter of the gap. In that example the step drops to 2.25 and half to
        // 3.375, so 4.5 on each side is enough.
        step = m_itemWidth + m_gap * 0.25f;
        half = static_cast<float>(n - 1) * step * 0.5f;
    }
    float c = 1.0f;
    // A single item (half 0) is never scaled: the factor would divide by zero.
    if (!(half <= a - step * 0.5f) && half > 0.0f)
    {
        // Second remedy: squeeze horizontally until the row just fits. With 4 available on each
        // side, c = (4 - 1.125) / 3.375, about 0.85, and the outer centres land at 2.875 from the
        // middle.
        c = (a - step * 0.5f) / half;
        get_transform()->set_localScale(Vector3{c, 1.0f, 1.0f});
    }
    else
        get_transform()->set_localScale(Vector3::get_one());
    // Positions are set in world space, which the local scale does not adjust, so c has to be
    // applied to the start and to each step as well.
    Vector3 point = get_transform()->get_position() - Vector3{half * c, 0.0f, 0.0f};
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
    {
        GameObject* item = m_items->get_Item(i);
        // Items that take no place keep their old position, so one that is shown again stands
        // there until the next Arrange.
        if (!TakesPlace(item))
            continue;
        item->get_transform()->set_position(point);
        point = point + Vector3{step * c, 0.0f, 0.0f};
    }
}

void RowLayout::Start()
{
    if (!m_measureAtStart)
        return;
    Measure();
    // Uses a fixed size and does not record it as the last screen size, so Update still compares
    // the real screen with its own remembered values.
    Arrange(1024.0f, 768.0f);
    m_measureAtStart = false;
}

void RowLayout::Update()
{
    const float w = static_cast<float>(TE::Screen::get_width());
    const float h = static_cast<float>(TE::Screen::get_height());
    // Exact comparison works because both values are converted from whole pixel counts. Switching
    // an item's renderer on or off is not noticed here; that needs another Arrange.
    if (w != m_lastScreenWidth || h != m_lastScreenHeight)
    {
        Arrange(w, h);
        m_lastScreenWidth = w;
        m_lastScreenHeight = h;
    }
    if (TE::Input::GetKeyDown(kRearrangeKey))
        Arrange(w, h);
}

// Culture-sensitive, so the order can differ between language settings. Equal names give 0, and
// both objects must be non-null.
int32_t ObjectNameComparison::Compare(TE::Object* a, TE::Object* b)
{
    rt::String* first = TE::Deref(a)->get_name();
    rt::String* second = TE::Deref(b)->get_name();
    return rt::StringCompare(first, second, rt::StringComparison::CurrentCulture);
}

void RegisterLayoutClasses(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t S = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    using G = GridLayout;
    rt::ClassBuilder<G, TE::MonoBehaviour>(image, ns, "GridLayout", S)
        .TORVO_RT_FIELD(G, m_previewPrefab, P)
        .TORVO_RT_FIELD(G, m_columns, P)
        .TORVO_RT_FIELD(G, m_spacing, P)
        .TORVO_RT_FIELD(G, m_previewCount, P)
        .TORVO_RT_FIELD(G, m_items, P)
        .constructor<&G::Ctor>()
        .TORVO_RT_METHOD(G, Add)
        .TORVO_RT_METHOD(G, Clear)
        .TORVO_RT_METHOD(G, OnDrawGizmos, rt::MethodAttr::Private);
    using R = RowLayout;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, ns, "RowLayout", S)
        .TORVO_RT_FIELD(R, m_gap, P)
        .TORVO_RT_FIELD(R, m_items, P)
        .TORVO_RT_FIELD(R, m_measureAtStart, P)
        .TORVO_RT_FIELD(R, m_itemWidth, P)
        .TORVO_RT_FIELD(R, m_itemHeight, P)
        .TORVO_RT_FIELD(R, m_lastScreenWidth, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(R, m_lastScreenHeight, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, get_Items)
        .TORVO_RT_METHOD(R, Add)
        .TORVO_RT_METHOD(R, Measure)
        .TORVO_RT_METHOD(R, Arrange)
        .TORVO_RT_METHOD(R, Start, rt::MethodAttr::Private)
        .TORVO_RT_METHOD(R, Update, rt::MethodAttr::Private);
    // Registered without a constructor, as its one method is static.
    rt::ClassBuilder<ObjectNameComparison>(image, ns, "ObjectNameComparison", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(ObjectNameComparison, Compare, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
