// guisystem.GraphicRaycaster: the raycaster of one canvas. It finds the graphics of that canvas under a
// pointer (deepest first), lets 2D and 3D colliders in front of a camera or world canvas block them, and
// reports each hit with its distance along the camera ray and its place in the draw order.
// guisystem.CanvasHitArrays: what the raycaster asks of each graphic of its canvas, read once and kept
// while nothing it depends on has changed (the hierarchy's structure and activation, the canvas's
// graphic list, the renderers' depths, the poses and rects of the canvas's hierarchy); a raycast then
// tests the pointer against the kept boxes and calls out only for what is code of the graphic's own
// class or of a hit filter, in the same order as before.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/ui/guisystem/events/Raycaster.h"

namespace guisystem
{
struct Graphic;
template <class T> struct IndexedList;

// Which physics colliders may block graphics: bit 0 the 2D ones, bit 1 the 3D ones.
enum class BlockerKinds : int32_t
{
    None = 0,
    TwoD = 1,
    ThreeD = 2,
    All = 3,
};

// One graphic as last prepared: what every raycast reads of it (the outer box, depth, flags) ...
struct PreparedBox
{
    // Outside this box the engine's screen-point test (without a camera) cannot hold.
    float outMinX;
    float outMinY;
    float outMaxX;
    float outMaxY;
    int32_t depth;
    int32_t flags;
    Graphic* graphic;
    TorvoEngine::GameObject* object;

    static constexpr int32_t kOwnAcceptsHits = 1; // the class has its own get_AcceptsHits: ask it
    static constexpr int32_t kAskHitTest = 2;     // AcceptsHitAt is to be asked (a filter above, own code)
    static constexpr int32_t kBoxes = 4;          // the boxes hold (finite corners)
    static constexpr int32_t kNoRect = 8;         // no rect transform: never under the pointer
    static constexpr int32_t kFacesScreen = 16;   // it faces +z strictly (the screen's facing test)
};

// ... and what is read of a graphic inside it.
struct PreparedGraphic
{
    // Strictly inside this box (an axis-aligned rect) the engine's test holds; between the two boxes
    // the engine is asked.
    float inMinX;
    float inMinY;
    float inMaxX;
    float inMaxY;
    TorvoEngine::RectTransform* rect;
    TorvoEngine::Transform* transform;
    TorvoEngine::Vector3 facing; // the rotation applied to +z
};

// A hit found over the prepared arrays: its depth and the graphic's place in them.
struct PreparedHit
{
    int32_t depth;
    int32_t slot;
};

struct CanvasHitArrays : rt::Object
{
    rt::Array<PreparedBox>* m_Boxes;
    rt::Array<PreparedGraphic>* m_Graphics;
    int32_t m_Count;
    TorvoEngine::Canvas* m_Canvas;
    int64_t m_Structure;
    int64_t m_Activation;
    int64_t m_Table;
    int64_t m_Depths;
    int64_t m_Hierarchy;
    int64_t m_Poses;

    // Whether what was prepared for the canvas still stands, apart from the poses and rects of its
    // hierarchy / with them.
    bool HoldsApartFromPoses(TorvoEngine::Canvas* canvas);
    bool Holds(TorvoEngine::Canvas* canvas);
    void Prepare(TorvoEngine::Canvas* canvas);
};

struct GraphicRaycaster : Raycaster
{
    bool m_IgnoreReversedGraphics;
    BlockerKinds m_BlockingObjects;
    TorvoEngine::LayerMask m_BlockingMask;
    TorvoEngine::Canvas* m_Canvas;
    rt::List<Graphic*>* m_Hits;
    CanvasHitArrays* m_Prepared;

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
    // CollectCanvasHits over the prepared arrays: true when they held throughout, and then `slots`
    // names each hit's prepared graphic, deepest first; false when code called on the way changed what
    // they depend on, and then the hits are in m_Hits as CollectCanvasHits leaves them.
    bool CollectPreparedHits(TorvoEngine::Canvas* canvas, TorvoEngine::Camera* camera,
                             TorvoEngine::Vector2 point, std::vector<PreparedHit>& slots);
    // What is left of the prepared graphic `at` when the arrays stopped holding: its screen-point and
    // hit tests, adding it, or nothing.
    enum class LiveStep
    {
        Contains,
        Add,
        Next,
    };
    // The rest of a raycast after the arrays stopped holding at `at`: the hits found so far, graphic
    // `at`'s remaining step, then the live list from at + 1, sorted into m_Hits.
    void GoLive(TorvoEngine::Canvas* canvas, TorvoEngine::Camera* camera, TorvoEngine::Vector2 point,
                const std::vector<PreparedHit>& found, int32_t at, LiveStep step);
    static void CollectLiveHits(IndexedList<Graphic*>* graphics, int32_t from, TorvoEngine::Camera* camera,
                                TorvoEngine::Vector2 point, std::vector<int32_t>& depths);
    static void SortScratchInto(const std::vector<int32_t>& depths, rt::List<Graphic*>* out);
};

void RegisterGraphicRaycasterClasses(rt::Image* image);
} // namespace guisystem
