// Places the visible children of its object on a grid in the object's local plane: rows growing to the
// right, rows growing to the left, or a grid centred on the object with each row centred on its own
// item count. Children that are inactive or have no enabled renderer take no place. Lays out when it
// starts and whenever it is enabled again.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct ChildGridLayout : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kRowsRight = 0;
    static constexpr int32_t kRowsLeft = 1;
    static constexpr int32_t kCentred = 2;

    int32_t m_layout;
    float m_spacingX;
    float m_spacingY;
    int32_t m_columns; // items per row
    bool m_balanced;   // fewer columns for small item counts

    void Ctor();
    // Any enabled renderer among the active components of the transform's object and its descendants.
    static bool HasEnabledRenderer(TorvoEngine::Transform* transform);
    // Direct children whose own active flag is set and that have an enabled renderer.
    int32_t CountVisibleItems();
    int32_t GetColumns();
    // The rows the visible items fill (the last one possibly partial), at least 1.
    int32_t GetRows();
    int32_t GetItemsInRow(int32_t row);
    int32_t GetColumnOf(int32_t index);
    void Layout();
    void Start() { Layout(); }
    void OnEnable() { Layout(); }

    static void RegisterClass(rt::Image* image);
};
