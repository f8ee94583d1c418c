// The layouts of the game's list screens, reward panels and result screens: a grid that places its
// active children in rows or columns (left, right or centred) and then tells a listener; a footer that
// stays just below the last row of such a grid; a line of objects with a fixed spacing. They live in the
// script namespace "Layout": the scenery's GridLayout (a grid that collects generated objects) keeps the
// plain name.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/flow/AssetBundleRecords.h"
#include "platform/runtime/List.h"

namespace layout
{
inline constexpr const char* kNamespace = "Layout";

struct GridLayout : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kRows = 0, kColumns = 1;
    static constexpr int32_t kLeft = 0, kRight = 1, kCentre = 2;

    int32_t m_direction;
    int32_t m_alignment;
    int32_t m_perLine;
    float m_cellWidth;
    float m_cellHeight;
    GameAction* m_laidOut; // told after every layout

    void Ctor();
    // Places the active children (inactive ones keep their places and take none); entries per line of 0
    // or less become 1.
    void Layout();
    void Refresh() { Layout(); }
    float get_CellWidth() { return m_cellWidth; }
    float get_CellHeight() { return m_cellHeight; }
    void add_LaidOut(GameAction* handler) { rt::EventAdd(m_laidOut, handler); }
    void remove_LaidOut(GameAction* handler) { rt::EventRemove(m_laidOut, handler); }
};

// Keeps its object just below the grid's last row: the grid's position less one cell height per child
// (inactive children count too), in mode 1 only; it follows every layout of the grid.
struct GridFooter : TorvoEngine::MonoBehaviour
{
    GridLayout* m_grid;
    int32_t m_mode;
    GameAction* m_handler;

    void Ctor();
    void Awake();
    void OnDestroy();
    void Place();
};

// Places its items in one line with a fixed spacing: right, left, down, up, a row centred on the object
// or a column centred on it. Inactive items keep their positions.
struct LineLayout : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kCentredRow = 4, kCentredColumn = 5;

    int32_t m_lineDirection;
    float m_spacing;
    rt::List<TorvoEngine::GameObject*>* m_items;

    void Ctor();
    void Start() { Layout(); }
    void Layout();
    // Takes the object out of the line and destroys it (the line is not laid out again).
    void RemoveItem(TorvoEngine::GameObject* item);
    static TorvoEngine::Vector3 GetDirection(int32_t code);
};

void RegisterClasses(rt::Image* image);
} // namespace layout
