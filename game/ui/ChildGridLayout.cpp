/*
 * Places an object's visible children on a grid by setting their local positions. Layout goes
 * through the children in order, numbers those it places and turns each number into a row and
 * column using the counts from the other methods. Those counts are taken afresh from the children
 * on every call and nothing is cached, so Layout has to run again after children appear or vanish.
 */
#include "game/ui/ChildGridLayout.h"

#include <algorithm>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void ChildGridLayout::Ctor()
{
    m_columns = 4;
}

bool ChildGridLayout::HasEnabledRenderer(TE::Transform* transform)
{
    rt::Array<TE::Renderer*>* renderers =
        TE::Deref(transform)->get_gameObject()->GetComponentsInChildren<TE::Renderer>();
    // One enabled renderer anywhere in the result is enough; a null or empty array means not
    // visible.
    for (int32_t i = 0; renderers != nullptr && i < renderers->Length(); ++i)
        if ((*renderers)[i]->get_enabled())
            return true;
    return false;
}

int32_t ChildGridLayout::CountVisibleItems()
{
    TE::Transform* transform = get_transform();
    int32_t count = 0;
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        TE::Transform* child = transform->GetChild(i);
        if (child->get_gameObject()->get_activeSelf() && HasEnabledRenderer(child))
            ++count;
    }
    return count;
}

int32_t ChildGridLayout::GetColumns()
{
    if (!m_balanced)
        return m_columns;
    const int32_t n = CountVisibleItems();
    // A balanced grid splits a small number of items over two rows. With m_columns = 4, six or
    // more items use all 4 columns, five give ceil(2.5) = 3 (rows of 3 and 2), and none give 0.
    if (n >= 2 * m_columns - 2)
        return m_columns;
    return TE::Mathf::CeilToInt(static_cast<float>(n) / 2.0f);
}

// A column count of zero or less (a scene setting, or a balanced grid with no items) divides as one
// column, so a bad setting lays out a single column instead of failing.
namespace child_grid
{
int32_t Divisor(int32_t columns)
{
    return std::max(columns, 1);
}
} // namespace child_grid

int32_t ChildGridLayout::GetRows()
{
    const int32_t n = CountVisibleItems();
    const int32_t c = child_grid::Divisor(GetColumns());
    // Division rounded up, and at least one row: 5 items in 3 columns give (5 + 2) / 3 = 2, while
    // no items give 1.
    return std::max((n + c - 1) / c, 1);
}

int32_t ChildGridLayout::GetItemsInRow(int32_t row)
{
    const int32_t c = GetColumns();
    // With 5 items in 3 columns, rows 0, 1 and 2 hold 3, 2 and 0. The inner max keeps the upper
    // bound from falling below the lower one, which std::clamp does not allow.
    return std::clamp(CountVisibleItems() - row * c, 0, std::max(c, 0));
}

int32_t ChildGridLayout::GetColumnOf(int32_t index)
{
    return index % child_grid::Divisor(GetColumns());
}

void ChildGridLayout::Layout()
{
    TE::Transform* transform = get_transform();
    // Counts placed children only, so a skipped child leaves no gap.
    int32_t k = 0;
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
    {
        TE::Transform* child = transform->GetChild(i);
        if (!HasEnabledRenderer(child) || !child->get_gameObject()->get_activeInHierarchy())
            continue;
        const int32_t c = child_grid::Divisor(GetColumns());
        const int32_t r = k / c;
        float x = 0.0f, y = 0.0f;
        switch (m_layout)
        {
        case kRowsRight:
            x = static_cast<float>(k) * m_spacingX;
            y = static_cast<float>(r) * m_spacingY;
            break;
        case kRowsLeft:
            x = -static_cast<float>(k) * m_spacingX;
            y = static_cast<float>(r) * m_spacingY;
            break;
        case kCentred:
        {
            const float j = static_cast<float>(k % c);
            const float m = static_cast<float>(GetItemsInRow(r));
            const float rows = static_cast<float>(GetRows());
            // Each row is centred by its own item count. Five items in 3 columns with spacing 2
            // and 1 give x = -2, 0, 2 at y = 0.5, then x = -1, 1 at y = -0.5. The minus sign on y
            // puts later rows lower.
            x = m_spacingX * (j - m / 2.0f + 0.5f);
            y = -m_spacingY * (static_cast<float>(r) - rows / 2.0f + 0.5f);
            break;
        }
        default:
            return; // an unknown layout moves nothing from the first placed child on
        }
        // Overwrites the whole local position, so any depth offset a child had becomes 0.
        child->set_localPosition(TE::Vector3{x, y, 0.0f});
        ++k;
    }
}

void ChildGridLayout::RegisterClass(rt::Image* image)
{
    using L = ChildGridLayout;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<L, TE::MonoBehaviour>(image, game::kGameNamespace, "ChildGridLayout",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_layout, Pub)
        .TORVO_RT_FIELD(L, m_spacingX, Pub)
        .TORVO_RT_FIELD(L, m_spacingY, Pub)
        .TORVO_RT_FIELD(L, m_columns, Pub)
        .TORVO_RT_FIELD(L, m_balanced, Pub)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, CountVisibleItems)
        .TORVO_RT_METHOD(L, GetColumns)
        .TORVO_RT_METHOD(L, GetRows)
        .TORVO_RT_METHOD(L, GetItemsInRow)
        .TORVO_RT_METHOD(L, GetColumnOf)
        .TORVO_RT_METHOD(L, Layout)
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, OnEnable);
}
