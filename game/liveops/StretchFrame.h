// A rectangular frame of nine sprite pieces (four corners, four edges, the centre) and two side
// decorations laid out around a box of a width and height by the local positions and scales of the
// pieces' transforms; the edges stretch along their local x axis.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Transform.h"

struct StretchFrame : TorvoEngine::MonoBehaviour
{
    // 0 top-left, 1 top, 2 top-right, 3 right, 4 bottom-right, 5 bottom, 6 bottom-left, 7 left, 8 centre.
    rt::Array<TorvoEngine::Transform*>* m_pieces;
    rt::Array<TorvoEngine::Vector3>* m_offsets;
    // 0 the right decoration, 1 the left one.
    rt::Array<TorvoEngine::Transform*>* m_sides;
    float m_width;
    float m_height;
    bool m_autoLayout;

    void Ctor();
    float InnerWidth();
    float InnerHeight();
    float HalfInnerWidth() { return InnerWidth() * 0.5f; }
    float HalfInnerHeight() { return InnerHeight() * 0.5f; }
    void Layout();
    // The two entry points: at start, and when the designer asks for the layout again.
    void Start() { Layout(); }
    void UpdateLayout() { Layout(); }

    static void RegisterClass(rt::Image* image);
};
