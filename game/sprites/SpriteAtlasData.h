// One sprite of the atlas table: its id, names, the terms of its pivot shift, its pixel size, the border
// left out of its UVs and its UV rectangle in the atlas texture.
#pragma once

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/math/Color.h"

struct SpriteAtlasData : rt::Object
{
    rt::String* m_id;
    rt::String* m_name;
    rt::String* m_label;
    TorvoEngine::Object* m_reference; // kept; the table leaves it empty
    int32_t m_posX, m_posY;
    int32_t m_frameWidth, m_frameHeight;
    int32_t m_offsetX, m_offsetY;
    int32_t m_pivotX, m_pivotY;
    int32_t m_width, m_height;
    int32_t m_extra;
    int32_t m_border;
    rt::String* m_note;
    TorvoEngine::Rect m_uvRect;

    // Every field in table order (reference and note come after the numbers).
    void Ctor(rt::String* id, rt::String* name, rt::String* label, TorvoEngine::Object* reference,
              int32_t posX, int32_t posY, int32_t frameWidth, int32_t frameHeight, int32_t offsetX,
              int32_t offsetY, int32_t pivotX, int32_t pivotY, int32_t width, int32_t height, int32_t extra,
              int32_t border, rt::String* note);

    static void RegisterClass(rt::Image* image);
};
