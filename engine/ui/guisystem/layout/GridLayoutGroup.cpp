/*
 * Lays children out in equal cells and reports the room they need. The horizontal size pass
 * collects the children, and the later passes reuse that list, so it has to run first. Under the
 * free count rule the vertical passes also read the rect's current width, so the width must be
 * settled before rows are counted. Placing is split unevenly: axis 0 only fixes anchors and cell
 * size, while axis 1 sets the position on both axes, because the cell counts may depend on both
 * rect dimensions.
 */
#include "engine/ui/guisystem/layout/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/ui/guisystem/GuiSystem.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
// Stored values come from bundles: a NaN or infinite cell size or gap counts as 0.
TE::Vector2 FiniteOrZero(TE::Vector2 v)
{
    // Each component is judged alone: (NaN, 5) becomes (0, 5).
    return TE::Vector2{std::isfinite(v.x) ? v.x : 0.0f, std::isfinite(v.y) ? v.y : 0.0f};
}

// Exact comparison without tolerance. NaN differs from itself, so setting a NaN size again stores
// it and marks the layout dirty again.
bool SameVector(TE::Vector2 a, TE::Vector2 b)
{
    return a.x == b.x && a.y == b.y;
}
} // namespace

void GridLayoutGroup::Ctor()
{
    m_CellSize = TE::Vector2{100.0f, 100.0f};
    m_FixedCount = 2;
    LayoutGroupBase::Ctor();
}

void GridLayoutGroup::set_CellSize(TE::Vector2 value)
{
    if (SameVector(m_CellSize, value))
        return;
    m_CellSize = value;
    MarkDirty();
}

void GridLayoutGroup::set_CellSpacing(TE::Vector2 value)
{
    if (SameVector(m_CellSpacing, value))
        return;
    m_CellSpacing = value;
    MarkDirty();
}

// A value of -3 is stored as 1. A count loaded straight into the serialized field does not pass
// through here, which is why the readers of m_FixedCount clamp it again.
void GridLayoutGroup::set_FixedCount(int32_t value)
{
    SetPropertyAndMarkDirty(m_FixedCount, std::max(1, value));
}

// n cells need n * cell + (n - 1) * gap, so one gap is added to the free length before dividing by
// cell + gap. With length 340, padding 20, cell 100 and gap 10 this is 330.001 / 110, giving 3;
// the 0.001 keeps rounding error from turning an exact fit into 2.
int32_t GridLayoutGroup::CellsThatFit(float length, float padding, float cell, float gap)
{
    const float step = cell + gap;
    // Written as a negated comparison so that NaN is caught too. Two finite values can still add
    // up to infinity, hence the second test.
    if (!(step > 0.0f) || !std::isfinite(step))
        return std::numeric_limits<int32_t>::max();
    return std::max(1, TE::Mathf::FloorToInt((length - padding + gap + 0.001f) / step));
}

// 7 over 3 is 2.333 - 0.001 and rounds up to 3; 6 over 3 is 1.999 and stays 2; no children give 0
// lines.
int32_t GridLayoutGroup::LinesFor(int32_t n, int32_t k)
{
    const float lines = static_cast<float>(n) / static_cast<float>(std::max(1, k)) - 0.001f;
    return std::max(0, TE::Mathf::CeilToInt(lines));
}

void GridLayoutGroup::ComputeHorizontalSizesBody()
{
    // Refreshes m_RectChildren for the whole round; the vertical size pass and both placing passes
    // do not gather again.
    GatherChildren();
    const int32_t n = m_RectChildren->get_Count();
    int32_t minColumns, preferredColumns;
    switch (m_CountRule)
    {
    case GridCountRule::FixedColumns:
        minColumns = preferredColumns = std::max(1, m_FixedCount);
        break;
    case GridCountRule::FixedRows:
        minColumns = preferredColumns = LinesFor(n, m_FixedCount);
        break;
    default:
        // The free rule can shrink to one column and prefers a nearly square block: 10 children
        // have a root of 3.16 and so prefer 4 columns.
        minColumns = 1;
        preferredColumns = TE::Mathf::CeilToInt(std::sqrt(static_cast<float>(n)));
        break;
    }
    const TE::Vector2 c = FiniteOrZero(m_CellSize);
    const TE::Vector2 s = FiniteOrZero(m_CellSpacing);
    const float ph = PaddingSum(0);
    // Every column is counted with a gap and one gap is taken off again: padding 20, cell 100, gap
    // 10 and 3 columns give 20 + 330 - 10 = 340.
    SetAxisTotals(ph + (c.x + s.x) * static_cast<float>(minColumns) - s.x,
                  ph + (c.x + s.x) * static_cast<float>(preferredColumns) - s.x, -1.0f, 0);
}

void GridLayoutGroup::ComputeVerticalSizesBody()
{
    const int32_t n = m_RectChildren->get_Count();
    const TE::Vector2 c = FiniteOrZero(m_CellSize);
    const TE::Vector2 s = FiniteOrZero(m_CellSpacing);
    int32_t rows;
    switch (m_CountRule)
    {
    case GridCountRule::FixedRows:
        rows = std::max(1, m_FixedCount);
        break;
    case GridCountRule::FixedColumns:
        rows = LinesFor(n, m_FixedCount);
        break;
    default:
    {
        // Uses the width the rect has now, not the preferred one. If 3 columns fit, 7 children
        // need 3 rows; a width applied after this would leave the height computed for the wrong
        // column count.
        const int32_t columns = CellsThatFit(RectSize(0), PaddingSum(0), c.x, s.x);
        rows = TE::Mathf::CeilToInt(static_cast<float>(n) / static_cast<float>(columns));
        break;
    }
    }
    // Minimum and preferred height are the same, since the row count is already settled at this
    // point.
    const float h = PaddingSum(1) + (c.y + s.y) * static_cast<float>(rows) - s.y;
    SetAxisTotals(h, h, -1.0f, 1);
}

void GridLayoutGroup::ArrangeCells(int32_t axis)
{
    const TE::Vector2 c = FiniteOrZero(m_CellSize);
    const int32_t n = m_RectChildren->get_Count();
    if (axis == 0)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            TE::RectTransform* child = m_RectChildren->get_Item(i);
            // GatherChildren drops the tracker's records at the start of a round, so they are
            // added anew here.
            DrivenPropertyTracker::Add(this, child, DrivenProperties::FitAndCover);
            child->set_anchorMin(TE::Vector2{0.0f, 1.0f});
            child->set_anchorMax(TE::Vector2{0.0f, 1.0f});
            child->set_sizeDelta(c);
        }
        return;
    }
    // Besides having nothing to place, an empty grid must stop here because std::clamp with bounds
    // 1 and 0 is undefined.
    if (n == 0)
        return;
    const TE::Vector2 s = FiniteOrZero(m_CellSpacing);
    int32_t cx, cy;
    switch (m_CountRule)
    {
    case GridCountRule::FixedColumns:
        cx = std::max(1, m_FixedCount);
        cy = LinesFor(n, m_FixedCount);
        break;
    case GridCountRule::FixedRows:
        cy = std::max(1, m_FixedCount);
        cx = LinesFor(n, m_FixedCount);
        break;
    default:
        cx = CellsThatFit(RectSize(0), PaddingSum(0), c.x, s.x);
        cy = CellsThatFit(RectSize(1), PaddingSum(1), c.y, s.y);
        break;
    }
    // LinesFor can return 0 for a very small quotient: 1 child over 2000 is 0.0005 - 0.001, which
    // rounds up to 0. Either count may become perLine, which is a divisor below.
    cx = std::max(1, cx);
    cy = std::max(1, cy);
    // perLine decides where a line wraps; ax and ay are the columns and rows used for aligning and
    // mirroring the block. Two children where five columns fit give ax = 2, so the block is
    // centred as two cells, not five. This also brings the huge count from CellsThatFit down to n.
    int32_t perLine, ax, ay;
    if (m_PrimaryAxis == GridAxis::Horizontal)
    {
        perLine = cx;
        ax = std::clamp(cx, 1, n);
        ay = std::clamp(cy, 1, TE::Mathf::CeilToInt(static_cast<float>(n) / static_cast<float>(cx)));
    }
    else
    {
        perLine = cy;
        ay = std::clamp(cy, 1, n);
        ax = std::clamp(cx, 1, TE::Mathf::CeilToInt(static_cast<float>(n) / static_cast<float>(cy)));
    }
    const float neededX = static_cast<float>(ax) * c.x + static_cast<float>(ax - 1) * s.x;
    const float neededY = static_cast<float>(ay) * c.y + static_cast<float>(ay - 1) * s.y;
    const float startX = StartOffset(0, neededX);
    const float startY = StartOffset(1, neededY);
    const int32_t corner = static_cast<int32_t>(m_OriginCorner);
    for (int32_t i = 0; i < n; ++i)
    {
        int32_t col, row;
        if (m_PrimaryAxis == GridAxis::Horizontal)
        {
            col = i % perLine;
            row = i / perLine;
        }
        else
        {
            col = i / perLine;
            row = i % perLine;
        }
        // Mirrors the index within the block: with ax = 3, column 0 becomes 2. BottomRight has
        // both bits set and mirrors both axes.
        if ((corner & 1) != 0)
            col = ax - 1 - col;
        if ((corner & 2) != 0)
            row = ay - 1 - row;
        TE::RectTransform* child = m_RectChildren->get_Item(i);
        PlaceChildAlongAxis(child, 0, startX + (c.x + s.x) * static_cast<float>(col), c.x);
        PlaceChildAlongAxis(child, 1, startY + (c.y + s.y) * static_cast<float>(row), c.y);
    }
}

// The Body methods are bound to the names that LayoutGroupBase leaves abstract or, for
// ComputeHorizontalSizes, binds to GatherChildren. That is why the grid's own horizontal pass has
// to call GatherChildren itself.
void RegisterGridLayoutGroupClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    ClassBuilder<GridCorner>(image, kNamespace, "GridCorner")
        .value("TopLeft", GridCorner::TopLeft)
        .value("TopRight", GridCorner::TopRight)
        .value("BottomLeft", GridCorner::BottomLeft)
        .value("BottomRight", GridCorner::BottomRight);
    ClassBuilder<GridAxis>(image, kNamespace, "GridAxis")
        .value("Horizontal", GridAxis::Horizontal)
        .value("Vertical", GridAxis::Vertical);
    ClassBuilder<GridCountRule>(image, kNamespace, "GridCountRule")
        .value("Free", GridCountRule::Free)
        .value("FixedColumns", GridCountRule::FixedColumns)
        .value("FixedRows", GridCountRule::FixedRows);
    using G = GridLayoutGroup;
    ClassBuilder<G, LayoutGroupBase>(image, kNamespace, "GridLayoutGroup", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* {
                return NewObject<TE::ComponentMenuAttribute>(StringNew(G::kComponentMenu), G::kComponentMenuOrder);
            }))
        .TORVO_RT_FIELD(G, m_OriginCorner, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_PrimaryAxis, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_CellSize, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_CellSpacing, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_CountRule, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_FixedCount, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .constructor<&G::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(G, get_OriginCorner)
        .TORVO_RT_METHOD(G, set_OriginCorner)
        .TORVO_RT_METHOD(G, get_PrimaryAxis)
        .TORVO_RT_METHOD(G, set_PrimaryAxis)
        .TORVO_RT_METHOD(G, get_CellSize)
        .TORVO_RT_METHOD(G, set_CellSize)
        .TORVO_RT_METHOD(G, get_CellSpacing)
        .TORVO_RT_METHOD(G, set_CellSpacing)
        .TORVO_RT_METHOD(G, get_CountRule)
        .TORVO_RT_METHOD(G, set_CountRule)
        .TORVO_RT_METHOD(G, get_FixedCount)
        .TORVO_RT_METHOD(G, set_FixedCount)
        .method<&G::ComputeHorizontalSizesBody>("ComputeHorizontalSizes", V)
        .method<&G::ComputeVerticalSizesBody>("ComputeVerticalSizes", V)
        .method<&G::ApplyHorizontalLayoutBody>("ApplyHorizontalLayout", V)
        .method<&G::ApplyVerticalLayoutBody>("ApplyVerticalLayout", V);
}
} // namespace guisystem
