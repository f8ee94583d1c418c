// guisystem.GraphicRaycaster: the raycaster of one canvas. It finds the graphics of that canvas under a
// pointer (deepest first), lets 2D and 3D colliders in front of a camera or world canvas block them, and
// reports each hit with its distance along the camera ray and its place in the draw order.
#pragma once

#include <cstdint>

#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/events/Raycaster.h"

namespace guisystem
{
struct Graphic;

// Which physics colliders may block graphics: bit 0 the 2D ones, bit 1 the 3D ones.
enum class BlockerKinds : int32_t
{
    None = 0,
    TwoD = 1,
    ThreeD = 2,
    All = 3,
};

struct GraphicRaycaster : Raycaster
{
    bool m_IgnoreReversedGraphics;
    BlockerKinds m_BlockingObjects;
    TorvoEngine::LayerMask m_BlockingMask;
    TorvoEngine::Canvas* m_Canvas;
    rt::List<Graphic*>* m_Hits;

    static constexpr const char* kComponentMenu = "Event/Graphic Raycaster";

    // Shared by every graphic raycaster; empty between calls.
    static inline rt::List<Graphic*>* SortedScratch = nullptr;

    void Ctor();

    bool get_IgnoreReversedGraphics() { return m_IgnoreReversedGraphics; }
    void set_IgnoreReversedGraphics(bool value) { m_IgnoreReversedGraphics = value; }
    BlockerKinds get_BlockingObjects() { return m_BlockingObjects; }
    void set_BlockingObjects(BlockerKinds value) { m_BlockingObjects = value; }
    TorvoEngine::Canvas* get_CachedCanvas();

    // The overrides of the raycaster base.
    int32_t SortOrderPriorityOverride();
    int32_t RenderOrderPriorityOverride();
    TorvoEngine::Camera* HitCameraOverride();
    void RaycastOverride(PointerEventRecord* record, rt::List<RaycastResult>* results);

    // Appends the graphics of the canvas under the point that take hits there, deepest first.
    static void CollectCanvasHits(TorvoEngine::Canvas* canvas, TorvoEngine::Camera* camera,
                                  TorvoEngine::Vector2 point, rt::List<Graphic*>* out);
    // The order of the scratch sort: the greater depth first.
    static int32_t DepthDescending(Graphic* a, Graphic* b);
    static void StaticSetup();

private:
    bool OverlayMode();
};

void RegisterGraphicRaycasterClasses(rt::Image* image);
} // namespace guisystem
