// One atlas sprite stretched over columns × rows cells without distorting its border: the UV rectangle
// is cut into thirds each way, the first and last columns (rows) show the outer thirds and every cell
// between them the middle third. The sibling ScreenRelativeSprite names the sprite and gives the scale.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/math/Color.h"

namespace TorvoEngine
{
struct MeshFilter;
}
struct SpriteAtlasData;
struct SharedLookupTable;

struct SlicedSpriteMesh : TorvoEngine::MonoBehaviour
{
    int32_t m_columns;
    int32_t m_rows;
    int32_t m_builtWidth; // pixels of the last built mesh
    int32_t m_builtHeight;
    TorvoEngine::Rect m_builtRect;
    SharedLookupTable* m_table; // cached by the edit-time refresh
    SpriteAtlasData* m_entry;   // resolved at start in play mode

    void Ctor();
    int32_t get_Columns() { return m_columns; }
    void SetColumns(int32_t n);
    void Rebuild(SpriteAtlasData* entry);
    void RefreshInEditor();
    void Start();
    void OnDestroy();
    void OnValidate() { RefreshInEditor(); }
    // The UV rectangle of cell (c, r): the third of the entry's rectangle that the cell shows.
    TorvoEngine::Rect CellUVRect(int32_t c, int32_t r, SpriteAtlasData* entry);

    static void RegisterClass(rt::Image* image);

private:
    void BuildMesh(TorvoEngine::MeshFilter* filter, int32_t cw, int32_t ch, SpriteAtlasData* entry,
                   int32_t shiftX, int32_t shiftY);
};
