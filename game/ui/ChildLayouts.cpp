/*
 * Computes positions for interface objects on request. GridLayout goes through its transform's
 * children twice, first to count the active ones and fix the sideways offset, then to place them,
 * and at the end invokes m_laidOut. GridFooter hooks its Place into that delegate, so laying out
 * the grid moves the footer too. LineLayout works from its own list, m_items, instead of the
 * transform's children. RegisterClasses makes the three types and their members known to the
 * script runtime.
 */
#include "game/ui/ChildLayouts.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace layout
{
void GridLayout::Ctor()
{
    MonoBehaviour::Ctor();
    m_perLine = 5;
    m_cellWidth = 2.0f;
    m_cellHeight = 2.0f;
}

void GridLayout::Layout()
{
    // Must come first: m_perLine is the divisor of the modulo below, and std::clamp needs its
    // upper bound, m_perLine - 1, to be no less than 0.
    if (m_perLine <= 0)
        m_perLine = 1;
    TE::Transform* transform = get_transform();
    const int32_t count = transform->get_childCount();
    int32_t active = 0;
    for (int32_t i = 0; i < count; ++i)
        if (transform->GetChild(i)->get_gameObject()->get_activeInHierarchy())
            ++active;
    // Index of the last column in the fullest line. With 7 active children, 5 per line and a width
    // of 2, c is 4, so x0 is 8 for right and 4 for centre. The short second row uses the same x0
    // and therefore starts at the same x as the first. With no active children the clamp turns -1
    // into 0.
    const float c = static_cast<float>(std::clamp(active - 1, 0, m_perLine - 1));
    const float x0 = m_alignment == kRight    ? c * m_cellWidth
                     : m_alignment == kCentre ? c * m_cellWidth * 0.5f
                                              : 0.0f;
    int32_t placed = 0, line = 0, column = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        TE::Transform* child = transform->GetChild(i);
        if (!child->get_gameObject()->get_activeInHierarchy())
            continue;
        // Counts placed children, not child indices, so inactive ones leave no gap. The test for
        // placed > 0 keeps the first child from opening a second line.
        if (placed > 0 && placed % m_perLine == 0)
        {
            ++line;
            column = 0;
        }
        const float across = static_cast<float>(column), down = static_cast<float>(line);
        // In column mode a line runs downwards and the next line starts one cell width to the
        // right; x0 is not applied, so m_alignment has no effect there.
        child->set_localPosition(m_direction == kColumns
                                     ? Vector3{down * m_cellWidth, -(across * m_cellHeight), 0.0f}
                                     : Vector3{across * m_cellWidth - x0, -(down * m_cellHeight), 0.0f});
        ++column;
        ++placed;
    }
    // Invoked after the last child has its position, so listeners see the finished grid. The
    // delegate is null while nobody listens.
    if (m_laidOut != nullptr)
        m_laidOut->Invoke();
}

void GridFooter::Ctor()
{
    MonoBehaviour::Ctor();
    m_mode = 1;
}

void GridFooter::Awake()
{
    // Places the footer once by itself, since a layout that ran before the subscription below
    // would not have reached it.
    Place();
    if (!TE::Object::op_Implicit(m_grid))
        return;
    // The delegate is kept in a field so that OnDestroy can hand the same one to remove_LaidOut.
    if (m_handler == nullptr)
        m_handler = rt::NewDelegate<GameAction, &GridFooter::Place>(this);
    m_grid->add_LaidOut(m_handler);
}

void GridFooter::OnDestroy()
{
    // The grid may have been destroyed before the footer, so it is tested before it is used.
    if (TE::Object::op_Implicit(m_grid) && m_handler != nullptr)
        m_grid->remove_LaidOut(m_handler);
}

void GridFooter::Place()
{
    if (m_mode != 1 || !TE::Object::op_Implicit(m_grid))
        return;
    TE::Transform* grid = m_grid->get_transform();
    const float rows = static_cast<float>(grid->get_childCount());
    // Works on world positions: 3 children with a cell height of 2 put the footer 6 units below
    // the grid's position.
    get_transform()->set_position(grid->get_position() +
                                  Vector3{0.0f, -1.0f, 0.0f} * (m_grid->m_cellHeight * rows));
}

void LineLayout::Ctor()
{
    MonoBehaviour::Ctor();
    m_items = rt::NewObject<rt::List<TE::GameObject*>>();
}

Vector3 LineLayout::GetDirection(int32_t code)
{
    switch (code)
    {
    case 0:
    case kCentredRow:
        return Vector3{1.0f, 0.0f, 0.0f};
    case 1:
        return Vector3{-1.0f, 0.0f, 0.0f};
    case 2:
    case kCentredColumn:
        return Vector3{0.0f, -1.0f, 0.0f};
    // Code 3 and unknown codes both end up here, as up.
    default:
        return Vector3{0.0f, 1.0f, 0.0f};
    }
}

void LineLayout::Layout()
{
    const Vector3 step = GetDirection(m_lineDirection) * m_spacing;
    Vector3 at{};
    int32_t active = 0;
    for (TE::GameObject* item : *m_items)
        if (TE::Object::op_Implicit(item) && item->get_activeSelf())
            ++active;
    // Shifts the start by half the line's length so that the middle falls on the origin: 3 active
    // items spaced by 2 start at x = -2 and go on to 0 and 2. The column starts at +2 instead,
    // because its step points down.
    if (m_lineDirection == kCentredRow)
        at.x = m_spacing * static_cast<float>(1 - active) * 0.5f;
    else if (m_lineDirection == kCentredColumn)
        at.y = m_spacing * static_cast<float>(active - 1) * 0.5f;
    for (TE::GameObject* item : *m_items)
    {
        // Tests the item's own flag, so a line under an inactive parent can still be laid out.
        // Null and destroyed entries take no place.
        if (!TE::Object::op_Implicit(item) || !item->get_activeSelf())
            continue;
        item->get_transform()->set_localPosition(at);
        at = at + step;
    }
}

void LineLayout::RemoveItem(TE::GameObject* item)
{
    // The entry leaves the list before the object is destroyed, so m_items does not go on holding
    // a destroyed object.
    m_items->Remove(item);
    if (TE::Object::op_Implicit(item))
        TE::Object::Destroy(item);
}

void RegisterClasses(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Public;
    // Used for the delegate fields, which are hooked up at run time and are not part of the stored
    // data.
    constexpr uint32_t Kept = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    constexpr uint32_t S = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    rt::ClassBuilder<GridLayout, TE::MonoBehaviour>(image, kNamespace, "GridLayout", S)
        .TORVO_RT_FIELD(GridLayout, m_direction, P)
        .TORVO_RT_FIELD(GridLayout, m_alignment, P)
        .TORVO_RT_FIELD(GridLayout, m_perLine, P)
        .TORVO_RT_FIELD(GridLayout, m_cellWidth, P)
        .TORVO_RT_FIELD(GridLayout, m_cellHeight, P)
        .TORVO_RT_FIELD(GridLayout, m_laidOut, Kept)
        .constructor<&GridLayout::Ctor>()
        .TORVO_RT_METHOD(GridLayout, Layout)
        .TORVO_RT_METHOD(GridLayout, Refresh)
        .TORVO_RT_METHOD(GridLayout, get_CellWidth)
        .TORVO_RT_METHOD(GridLayout, get_CellHeight)
        .TORVO_RT_METHOD(GridLayout, add_LaidOut)
        .TORVO_RT_METHOD(GridLayout, remove_LaidOut);
    rt::ClassBuilder<GridFooter, TE::MonoBehaviour>(image, kNamespace, "GridFooter", S)
        .TORVO_RT_FIELD(GridFooter, m_grid, P)
        .TORVO_RT_FIELD(GridFooter, m_mode, P)
        .TORVO_RT_FIELD(GridFooter, m_handler, Kept)
        .constructor<&GridFooter::Ctor>()
        .TORVO_RT_METHOD(GridFooter, Awake)
        .TORVO_RT_METHOD(GridFooter, OnDestroy)
        .TORVO_RT_METHOD(GridFooter, Place);
    rt::ClassBuilder<LineLayout, TE::MonoBehaviour>(image, kNamespace, "LineLayout", S)
        .TORVO_RT_FIELD(LineLayout, m_lineDirection, P)
        .TORVO_RT_FIELD(LineLayout, m_spacing, P)
        .TORVO_RT_FIELD(LineLayout, m_items, P)
        .constructor<&LineLayout::Ctor>()
        .TORVO_RT_METHOD(LineLayout, Start)
        .TORVO_RT_METHOD(LineLayout, Layout)
        .TORVO_RT_METHOD(LineLayout, RemoveItem)
        .TORVO_RT_METHOD(LineLayout, GetDirection, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
} // namespace layout
