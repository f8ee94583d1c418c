// A band shaped as a rounded cap on a straight base: its lower edge is the chord across a wedge at the
// chord distance, its upper edge the far arc of the circle that touches both wedge sides at the disc
// radius; the outline object gets a wider band. Rebuilt only when the radius, the wedge angle or the
// chord distance changed.
#pragma once

#include "game/level/DiscMesh.h"

struct RoundedCapMesh : DiscMesh
{
    float m_wedgeAngle;
    float m_chordDistance;
    TorvoEngine::Vector3 m_arcCentre;
    float m_builtWedgeAngle;
    float m_builtChordDistance;

    void Ctor();
    void Refresh() { RebuildMesh(); }
    void RebuildMeshBody();
    // Row 0 of a band: n points from a to b (the last one exactly b); row 1: n points of the circle of
    // the centre and radius, through the arc angles from the last to the first.
    static void FillRows(rt::Array<TorvoEngine::Vector3>* vertices, int32_t n, TorvoEngine::Vector3 a,
                         TorvoEngine::Vector3 b, TorvoEngine::Vector3 centre, float radius, const float* angles);
    // The strip's 2n - 2 triangles, their diagonals mirrored at the middle.
    static void FillTriangles(rt::Array<int32_t>* triangles, int32_t n);

    static void RegisterClass(rt::Image* image);
};
