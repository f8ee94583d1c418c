// guisystem.GridLayoutGroup: a layout group that gives every child the same cell and fills rows or
// columns from a chosen corner, with a free or a fixed number of columns or rows.
#pragma once

#include "engine/ui/guisystem/layout/LayoutGroup.h"

namespace guisystem
{
// Bit 0: right side, bit 1: bottom side.
enum class GridCorner : int32_t
{
    TopLeft = 0,
    TopRight = 1,
    BottomLeft = 2,
    BottomRight = 3,
};

enum class GridAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};

enum class GridCountRule : int32_t
{
    Free = 0,
    FixedColumns = 1,
    FixedRows = 2,
};

struct GridLayoutGroup : LayoutGroupBase
{
    static constexpr const char* kComponentMenu = "Layout/Grid Layout Group";
    static constexpr int32_t kComponentMenuOrder = 152;

    GridCorner m_OriginCorner;
    GridAxis m_PrimaryAxis;
    TorvoEngine::Vector2 m_CellSize;
    TorvoEngine::Vector2 m_CellSpacing;
    GridCountRule m_CountRule;
    int32_t m_FixedCount;

    void Ctor();

    GridCorner get_OriginCorner() { return m_OriginCorner; }
    void set_OriginCorner(GridCorner value) { SetPropertyAndMarkDirty(m_OriginCorner, value); }
    GridAxis get_PrimaryAxis() { return m_PrimaryAxis; }
    void set_PrimaryAxis(GridAxis value) { SetPropertyAndMarkDirty(m_PrimaryAxis, value); }
    TorvoEngine::Vector2 get_CellSize() { return m_CellSize; }
    void set_CellSize(TorvoEngine::Vector2 value);
    TorvoEngine::Vector2 get_CellSpacing() { return m_CellSpacing; }
    void set_CellSpacing(TorvoEngine::Vector2 value);
    GridCountRule get_CountRule() { return m_CountRule; }
    void set_CountRule(GridCountRule value) { SetPropertyAndMarkDirty(m_CountRule, value); }
    int32_t get_FixedCount() { return m_FixedCount; }
    void set_FixedCount(int32_t value);

    void ComputeHorizontalSizesBody();
    void ComputeVerticalSizesBody();
    void ApplyHorizontalLayoutBody() { ArrangeCells(0); }
    void ApplyVerticalLayoutBody() { ArrangeCells(1); }
    void ArrangeCells(int32_t axis);

    // The number of cells of the given length and gap that fit a length (padding removed); at least 1,
    // and the largest count when a cell and its gap take no room.
    static int32_t CellsThatFit(float length, float padding, float cell, float gap);
    // ceil(n / k) in floating point, k at least 1, minus the margin that keeps a whole quotient whole.
    static int32_t LinesFor(int32_t n, int32_t k);
};

void RegisterGridLayoutGroupClasses(rt::Image* image);
} // namespace guisystem
