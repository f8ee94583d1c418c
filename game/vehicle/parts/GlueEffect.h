// The glue power-up on the vehicle's root object and the markers it shows. Every glue-capable part
// (types 5 and 18) gets a GlueVisual recording which of its sides (left 1, right 2, up 4, down 8)
// carry a marker, and one marker per side where it touches a neighbour that faces it or is glue-capable
// itself; two glue-capable neighbours share one marker (the first one processed makes it). Markers are
// clones of the game data's marker prefabs (the second for glue type 3), children of their part.
#pragma once

#include "game/vehicle/parts/BasePart.h"

struct Contraption;

// The marker mask of one glue-capable part.
struct GlueVisual : TorvoEngine::MonoBehaviour
{
    int32_t m_sides;

    static void RegisterClass(rt::Image* image);
};

struct GlueEffect : TorvoEngine::MonoBehaviour
{
    // The glue type of the last update; 1 once a marker was removed.
    int32_t m_kind;

    static constexpr int32_t kLeft = 1;
    static constexpr int32_t kRight = 2;
    static constexpr int32_t kUp = 4;
    static constexpr int32_t kDown = 8;
    // Markers sit half a cell out from the part, just in front of it.
    static constexpr float kMarkerOffset = 0.5f;
    static constexpr float kMarkerDepth = -0.01f;

    int32_t get_Kind() { return m_kind; }
    static bool IsGlueCapable(int32_t partType) { return partType == 5 || partType == 18; }
    // Rebuilds every marker for glue type `kind`; types 0 and 1 change nothing.
    void Apply(Contraption* vehicle, int32_t kind);
    // The markers of one side of a part, by its neighbour there (none: null).
    void UpdateSide(BasePart* part, GlueVisual* mask, BasePart* neighbour, int32_t side, int32_t kind);
    // Whether the neighbour attaches toward the part on the given side of the part.
    static bool FacesPart(BasePart* neighbour, int32_t side);
    static int32_t OppositeSide(int32_t side);
    // Removes every marker and every mask of the vehicle's glue-capable parts.
    static void RemoveFrom(Contraption* vehicle);
    // Whether some part of the vehicle carries a mask.
    static bool AnyPartGlued(Contraption* vehicle);
    // A marker on the side of the mask's part.
    static void CreateMarker(GlueVisual* mask, int32_t side, int32_t kind);
    // Removes the side's markers and its bit; the glue type becomes 1.
    void RemoveMarker(GlueVisual* mask, int32_t side);
    // Whether a child is a marker (named after either marker prefab).
    static bool IsMarker(TorvoEngine::GameObject* child);

    static void RegisterClass(rt::Image* image);
};

void RegisterGlueClasses(rt::Image* image);
