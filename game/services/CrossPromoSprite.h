// One use of an atlas frame by the cross-promotion drawer: the frame's uv and pixel rectangles, its
// pivot and the atlas material, and the quad mesh of its last placement. The placement's top-left
// corner is kept in the rectangle, which is what a press is tested against; that is why every use of
// an image has a sprite of its own.
#pragma once

#include "game/services/PromoAtlas.h"

namespace TorvoEngine
{
struct Mesh;
} // namespace TorvoEngine

struct CrossPromoSprite : rt::Object
{
    TorvoEngine::Material* m_material;
    float m_uMin, m_vMin, m_uMax, m_vMax;
    float m_x, m_y, m_width, m_height;
    float m_pivotX, m_pivotY;
    TorvoEngine::Mesh* m_mesh;

    using Table = rt::Dictionary<rt::String*, CrossPromoSprite*>;

    static CrossPromoSprite* FromFrame(PromoFrame frame, TorvoEngine::Material* material);
    // A sprite of the same frame with a placement of its own (one use of a shared overlay).
    CrossPromoSprite* Copy();
    // An uploaded quad with its pivot at (x, y): corners (left, top) to (left + width, top + height),
    // v flipped (the frame's v runs from the top of the image); the corner is kept for hit tests.
    TorvoEngine::Mesh* BuildMesh(float x, float y, float z);
    // x <= px < x + width and y <= py < y + height of the last placement.
    bool HitTest(float px, float py);

    // The sprites of an atlas's frames for the table: as many as the image-use count of the frame's
    // name (one when the name is not counted, none for a count of 0), named the frame name, then the
    // name + separator + 1, 2, ... A name already in the table keeps its sprite (earlier atlases win).
    static void AddAtlasSprites(Table* table, PromoAtlas* atlas, rt::Dictionary<rt::String*, int32_t>* uses);

    static void RegisterClass(rt::Image* image);
};
