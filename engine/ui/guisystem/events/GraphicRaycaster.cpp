/*
 * Finds the graphics of one canvas under a pointer and appends them as results, deepest first.
 * RaycastOverride rules out wrong displays and points off the screen, measures the nearest
 * blocker, then has CollectPreparedHits test the point against arrays that CanvasHitArrays keeps
 * per raycaster and rebuilds when a version counter has moved. Graphics and filters may run code
 * of their own during the tests; if that invalidates the arrays, GoLive finishes the walk on the
 * canvas's current list and leaves its hits in m_Hits instead. SortedScratch is shared by all
 * raycasters and has to be empty between walks.
 */
#include "engine/ui/guisystem/events/GraphicRaycaster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/utilities/BoundedIntroSort.h"
#include "engine/objects/ActivationVersion.h"
#include "engine/objects/StructureVersion.h"
#include "engine/scripting/api/core/Attributes.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/physics/Physics2D.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/ui/RectTransform.h"
#include "engine/ui/canvas/DrawDepthVersion.h"
#include "engine/ui/guisystem/GuiSystem.h"
#include "engine/ui/guisystem/core/Graphic.h"
#include "engine/ui/guisystem/events/ObjectText.h"

namespace guisystem
{
namespace TE = TorvoEngine;

namespace
{
constexpr TE::Vector3 kForward{0.0f, 0.0f, 1.0f};
// How far blocking rays reach when no camera gives a clip range. Canvases in overlay mode cast no
// blocking rays at all.
constexpr float kOverlayBlockingDistance = 100.0f;

bool Has(BlockerKinds kinds, BlockerKinds bit)
{
    return (static_cast<int32_t>(kinds) & static_cast<int32_t>(bit)) != 0;
}

bool InPixelRange(float f)
{
    // The range a float may have to convert to int32_t: beyond it the conversion is undefined. The
    // upper bound is strict because 2147483648 is one past the largest int32_t, and NaN fails both
    // comparisons.
    return f > -2147483648.0f && f < 2147483648.0f;
}

// The boxes of the engine's screen-point test for a rect's world corners, without a camera. Outside
// the corners' bounds widened by twice the test's own margin it never holds (the margin's rounding
// cannot reach that far); strictly inside an axis-aligned rect it always holds (one of its two upright
// edges lies right of the point, so the crossing count is odd). Corners that are no finite numbers
// leave both boxes off.
void PrepareBoxes(const TE::Vector3 c[4], PreparedBox& p, PreparedGraphic& inner)
{
    float minX = c[0].x, maxX = c[0].x, minY = c[0].y, maxY = c[0].y;
    bool finite = true;
    for (int i = 0; i < 4; ++i)
    {
        minX = std::min(minX, c[i].x);
        maxX = std::max(maxX, c[i].x);
        minY = std::min(minY, c[i].y);
        maxY = std::max(maxY, c[i].y);
        // Tracked apart from the bounds, since std::min and std::max can drop a NaN operand and
        // leave bounds that look sound.
        finite = finite && std::isfinite(c[i].x) && std::isfinite(c[i].y);
    }
    // Without kBoxes each point goes to the engine's own test, so nothing is decided from bad
    // corners.
    if (!finite)
        return;
    const float size =
        std::max(std::max(std::fabs(minX), std::fabs(maxX)), std::max(std::fabs(minY), std::fabs(maxY)));
    // The margin grows with the coordinates, as float rounding does. For corners between 0 and
    // 1000 the size is 1000 and the margin about 0.02, so the outer box runs from -0.02 to
    // 1000.02.
    const float margin = 2.0f * (1e-5f * size + 1e-30f);
    p.outMinX = minX - margin;
    p.outMaxX = maxX + margin;
    p.outMinY = minY - margin;
    p.outMaxY = maxY + margin;
    // Corners 0 to 1 run along y in an upright rect and along x in one turned by a quarter. At any
    // other angle the bounds cover points outside the rect, so they can't prove a hit.
    const bool upright = c[0].x == c[1].x && c[2].x == c[3].x && c[1].y == c[2].y && c[3].y == c[0].y;
    const bool turned = c[0].y == c[1].y && c[2].y == c[3].y && c[1].x == c[2].x && c[3].x == c[0].x;
    const float inf = std::numeric_limits<float>::infinity();
    const bool open = (upright || turned) && minX < maxX && minY < maxY;
    // The infinities are swapped to make an empty box: no point lies strictly inside it, so a
    // tilted or flat rect is left to the engine's test.
    inner.inMinX = open ? minX : inf;
    inner.inMaxX = open ? maxX : -inf;
    inner.inMinY = open ? minY : inf;
    inner.inMaxY = open ? maxY : -inf;
    p.flags |= PreparedBox::kBoxes;
}

bool Overrides(Graphic* graphic, rt::Method* declared)
{
    // Looks up the method the graphic's own class would run; if it is still the declared one,
    // nothing overrides it and the caller can skip the virtual call.
    return rt::ObjectGetVirtualMethod(graphic, declared) != declared;
}

// Scratch lists of hits, one per raycast running on the thread (a filter's code may raycast again).
struct HitScratch
{
    std::vector<PreparedHit> lists[4];
    int depth = 0;
};
thread_local HitScratch t_hitScratch;

// Claims the thread's list for the current nesting depth and gives it back on destruction.
// Instances have to end in the reverse order of their creation, which holds for locals on the
// stack.
class ScratchHits
{
public:
    ScratchHits() : m_depth(t_hitScratch.depth++)
    {
        // Depths 0 to 3 reuse the thread's lists, whose capacity survives clear. A fifth nested
        // raycast, at depth 4, falls back to a list of its own.
        m_list = m_depth < 4 ? &t_hitScratch.lists[m_depth] : &m_own;
        m_list->clear();
    }
    ~ScratchHits() { --t_hitScratch.depth; }
    // A copy would lower the depth a second time when destroyed, and two raycasts would then share
    // one list.
    ScratchHits(const ScratchHits&) = delete;
    ScratchHits& operator=(const ScratchHits&) = delete;
    std::vector<PreparedHit>& List() { return *m_list; }

private:
    int m_depth;
    std::vector<PreparedHit>* m_list;
    std::vector<PreparedHit> m_own;
};
} // namespace

// --- CanvasHitArrays ----------------------------------------------------------------------------------

bool CanvasHitArrays::HoldsApartFromPoses(TE::Canvas* canvas)
{
    // Compares counters instead of contents: any move in structure, activation, the canvas's
    // graphic table or draw depths makes the prepared data stale, as does asking for another
    // canvas.
    return m_Canvas == canvas && m_Structure == static_cast<int64_t>(StructureVersion::Get()) &&
           m_Activation == static_cast<int64_t>(ActivationVersion::Get()) &&
           m_Table == CanvasGraphicTable::Version() &&
           m_Depths == static_cast<int64_t>(DrawDepthVersion::Get());
}

bool CanvasHitArrays::Holds(TE::Canvas* canvas)
{
    if (!HoldsApartFromPoses(canvas))
        return false;
    // Both numbers have to match: the pose version and the hierarchy value that is read along with
    // it.
    int64_t hierarchy = 0;
    const int64_t poses = canvas->get_transform()->GetHierarchyPoseVersion(&hierarchy);
    return poses == m_Poses && hierarchy == m_Hierarchy;
}

void CanvasHitArrays::Prepare(TE::Canvas* canvas)
{
    // When only poses or rects of the hierarchy changed, what each graphic is and asks stands: its boxes
    // and facing are read again.
    const bool posesOnly = HoldsApartFromPoses(canvas);
    IndexedList<Graphic*>* graphics = CanvasGraphicTable::GraphicsOf(canvas);
    // In a poses-only pass the table version is unchanged, so the stored count still fits the
    // slots.
    const int32_t count = posesOnly ? m_Count : graphics->get_Count();
    // Both arrays are made together with the same length, so testing one is enough. They only
    // grow, starting at 16 slots. A poses-only pass doesn't get here, as its count already fitted,
    // so no kept data is lost.
    if (m_Graphics == nullptr || m_Graphics->Length() < count)
    {
        m_Boxes = rt::NewArray<PreparedBox>(std::max<int32_t>(count, 16));
        m_Graphics = rt::NewArray<PreparedGraphic>(std::max<int32_t>(count, 16));
    }
    rt::Method* ownAcceptsHits = rt::MethodOf<&Graphic::AcceptsHitsBody>();
    rt::Method* ownHitTest = rt::MethodOf<&Graphic::AcceptsHitAtBody>();
    TE::Vector3 corners[4];
    // Nothing asked here runs code of the graphics' classes or of filters: the engine's answers only.
    for (int32_t i = 0; i < count; ++i)
    {
        PreparedBox& b = m_Boxes->Data()[i];
        PreparedGraphic& p = m_Graphics->Data()[i];
        if (!posesOnly)
        {
            Graphic* graphic = graphics->get_Item(i);
            // Slots are reused between passes, so flags and boxes of an earlier graphic have to be
            // wiped first.
            b = PreparedBox{};
            p = PreparedGraphic{};
            b.graphic = graphic;
            b.object = graphic->get_gameObject();
            b.depth = graphic->get_Depth();
            // Marks a class with its own getter, which has to be called on each raycast. For the
            // others CollectPreparedHits reads the m_AcceptsHits field directly.
            if (Overrides(graphic, ownAcceptsHits))
                b.flags |= PreparedBox::kOwnAcceptsHits;
            // AcceptsHitAt is called later only for graphics marked here: those that override it,
            // are inactive or disabled, or have filters on their way up. For the rest a point
            // inside the rect is accepted without the call.
            if (Overrides(graphic, ownHitTest) || !graphic->get_isActiveAndEnabled() ||
                graphic->HitWalkHasFilters())
                b.flags |= PreparedBox::kAskHitTest;
            p.rect = graphic->get_CachedRectTransform();
            if (TE::Object::op_Equality(p.rect, nullptr))
                b.flags |= PreparedBox::kNoRect;
            p.transform = b.object->get_transform();
        }
        // Clears just the two flags computed below. The others describe what the graphic is and
        // have to survive a poses-only pass.
        b.flags &= ~(PreparedBox::kBoxes | PreparedBox::kFacesScreen);
        if ((b.flags & PreparedBox::kNoRect) == 0)
        {
            p.rect->GetEngineWorldCorners(corners);
            PrepareBoxes(corners, b, p);
        }
        // Kept as a vector because a camera's direction is known only at raycast time. The flag
        // answers the case without a camera: a graphic turned half round the y axis faces (0, 0,
        // -1), its dot product is -1 and the flag stays off.
        p.facing = p.transform->get_rotation() * kForward;
        if (TE::Vector3::Dot(kForward, p.facing) > 0.0f)
            b.flags |= PreparedBox::kFacesScreen;
    }
    m_Count = count;
    m_Canvas = canvas;
    // Read last: the reads above may have laid out a rect or made the hierarchy's pose block.
    m_Structure = static_cast<int64_t>(StructureVersion::Get());
    m_Activation = static_cast<int64_t>(ActivationVersion::Get());
    m_Table = CanvasGraphicTable::Version();
    m_Depths = static_cast<int64_t>(DrawDepthVersion::Get());
    m_Poses = canvas->get_transform()->GetHierarchyPoseVersion(&m_Hierarchy);
}

void GraphicRaycaster::Ctor()
{
    m_IgnoreReversedGraphics = true;
    m_BlockingObjects = BlockerKinds::None;
    // -1 has all bits set, so blockers on every layer count by default.
    m_BlockingMask = TE::LayerMask{-1};
    m_Hits = rt::NewList<Graphic*>();
    m_Prepared = rt::NewObject<CanvasHitArrays>();
    Raycaster::Ctor();
}

void GraphicRaycaster::StaticSetup()
{
    // One list for all raycasters. Its entries pair up by position with a separate list of depths,
    // so leftovers from one walk would shift the next.
    SortedScratch = rt::NewList<Graphic*>();
}

TE::Canvas* GraphicRaycaster::get_CachedCanvas()
{
    // Looked up again whenever the stored canvas compares equal to null, so a missing canvas is
    // searched for on each call.
    if (TE::Object::op_Equality(m_Canvas, nullptr))
        m_Canvas = GetComponent<TE::Canvas>();
    return m_Canvas;
}

bool GraphicRaycaster::OverlayMode()
{
    return get_CachedCanvas()->get_renderMode() == TE::RenderMode::ScreenSpaceOverlay;
}

int32_t GraphicRaycaster::SortOrderPriorityOverride()
{
    // The smallest int32_t ranks other canvases behind overlay ones in EventSystem::HitOrder;
    // among themselves they tie and are ordered by later keys.
    return OverlayMode() ? get_CachedCanvas()->get_sortingOrder() : std::numeric_limits<int32_t>::min();
}

int32_t GraphicRaycaster::RenderOrderPriorityOverride()
{
    return OverlayMode() ? get_CachedCanvas()->get_renderOrder() : std::numeric_limits<int32_t>::min();
}

TE::Camera* GraphicRaycaster::HitCameraOverride()
{
    TE::Canvas* canvas = get_CachedCanvas();
    const TE::RenderMode mode = canvas->get_renderMode();
    // Null means the point is tested in screen space. That holds for overlay canvases and for
    // camera canvases whose camera is missing, while a world-space canvas without a camera falls
    // back to the main one.
    if (mode == TE::RenderMode::ScreenSpaceOverlay)
        return nullptr;
    TE::Camera* camera = canvas->get_worldCamera();
    if (mode == TE::RenderMode::ScreenSpaceCamera && !Exists(camera))
        return nullptr;
    return Exists(camera) ? camera : TE::Camera::get_main();
}

void GraphicRaycaster::RaycastOverride(PointerEventRecord* record, rt::List<RaycastResult>* results)
{
    TE::Canvas* canvas = get_CachedCanvas();
    if (!Exists(canvas))
        return;

    // The display the pointer is on; positions on other displays are relative to theirs. The display
    // query takes whole pixels: a position that is no number or lies past any pixel is on no screen.
    const TE::Vector2 q = record->pointerPosition;
    if (!InPixelRange(q.x) || !InPixelRange(q.y))
        return;
    const TE::Vector3 relative = TE::Display::RelativeMouseAt(TE::Vector3{q.x, q.y, 0.0f});
    const int32_t display = canvas->get_targetDisplay();
    // z carries the number of the display under the pointer. Small whole numbers are exact in a
    // float, so plain comparison works. A canvas on display 1 goes on with (200, 300, 1) and
    // returns for (200, 300, 0).
    if (relative.z != static_cast<float>(display))
        return;
    const TE::Vector3 e = relative.z == 0.0f ? TE::Vector3{q.x, q.y, 0.0f} : relative;

    TE::Camera* camera = get_hitCamera();

    // Outside the camera's viewport or the screen nothing is hit (a NaN position fails every test).
    TE::Vector2 v;
    if (camera == nullptr)
    {
        float w = static_cast<float>(TE::Screen::get_width());
        float h = static_cast<float>(TE::Screen::get_height());
        rt::Array<TE::Display*>* displays = TE::Display::displays;
        // The screen's size serves the first display and any index outside the list; other
        // displays give their own system size.
        if (display > 0 && displays != nullptr && display < displays->Length())
        {
            w = static_cast<float>((*displays)[display]->get_systemWidth());
            h = static_cast<float>((*displays)[display]->get_systemHeight());
        }
        // Scales pixels to 0..1, as the camera branch does: (960, 540) on a 1920 by 1080 screen
        // becomes (0.5, 0.5).
        v = TE::Vector2{e.x / w, e.y / h};
    }
    else
    {
        const TE::Vector3 viewport = camera->ScreenToViewportPoint(e);
        v = TE::Vector2{viewport.x, viewport.y};
    }
    // Both borders count as inside. The test is written as a negated conjunction so that NaN leads
    // to the return.
    if (!(v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f))
        return;

    // The nearest blocker along the camera ray.
    float hitDistance = std::numeric_limits<float>::max();
    const TE::Ray ray = camera != nullptr ? camera->ScreenPointToRay(e) : TE::Ray{};
    const bool overlay = canvas->get_renderMode() == TE::RenderMode::ScreenSpaceOverlay;
    if (!overlay && m_BlockingObjects != BlockerKinds::None)
    {
        const float dist = camera != nullptr ? camera->get_farClipPlane() - camera->get_nearClipPlane()
                                             : kOverlayBlockingDistance;
        const int32_t mask = TE::LayerMask::op_Implicit(m_BlockingMask);
        if (Has(m_BlockingObjects, BlockerKinds::ThreeD))
        {
            TE::RaycastHit hit{};
            if (TE::Physics::Raycast(ray, hit, dist, mask))
                hitDistance = hit.get_distance();
        }
        if (Has(m_BlockingObjects, BlockerKinds::TwoD))
        {
            const TE::RaycastHit2D hit = TE::Physics2D::Raycast(
                TE::Vector2{ray.m_Origin.x, ray.m_Origin.y}, TE::Vector2{ray.m_Direction.x, ray.m_Direction.y},
                dist, mask);
            if (Exists(hit.get_collider()))
                hitDistance = hit.get_fraction() * dist;
        }
    }

    m_Hits->Clear();
    ScratchHits scratch;
    std::vector<PreparedHit>& prepared = scratch.List();
    // True means the hits are slots in the arrays, already sorted. False means GoLive has put
    // sorted graphics into m_Hits and the arrays no longer apply.
    const bool kept = CollectPreparedHits(canvas, camera, TE::Vector2{e.x, e.y}, prepared);
    const TE::Vector3 cameraForward =
        camera != nullptr ? camera->get_transform()->get_rotation() * kForward : kForward;
    // Nothing in the loops runs code that could change the canvas's sorting or what was prepared.
    const int32_t sortLayerId = canvas->get_sortingLayerID();
    const int32_t sortOrder = canvas->get_sortingOrder();
    if (kept)
    {
        const PreparedBox* boxes = m_Prepared->m_Boxes->Data();
        const PreparedGraphic* graphics = m_Prepared->m_Graphics->Data();
        const bool ignoreReversed = m_IgnoreReversedGraphics;
        RaycastResult common{};
        common.raycaster = this;
        common.sortLayerId = sortLayerId;
        common.sortOrder = sortOrder;
        common.screenPoint = TE::Vector2{e.x, e.y};
        for (const PreparedHit& h : prepared)
        {
            const PreparedBox& b = boxes[h.slot];
            // Without a camera the facing is tested against +z, as prepared.
            if (ignoreReversed &&
                (camera == nullptr ? (b.flags & PreparedBox::kFacesScreen) == 0
                                   : !(TE::Vector3::Dot(cameraForward, graphics[h.slot].facing) > 0.0f)))
                continue;
            // Stays 0 without a camera or in overlay mode, so such hits tie on distance and later
            // keys order them.
            float distance = 0.0f;
            if (camera != nullptr && !overlay)
            {
                TE::Transform* t = graphics[h.slot].transform;
                const TE::Vector3 n = t->get_forward();
                // Where the ray meets the graphic's plane: n·(position - origin) / n·direction.
                // With n = (0, 0, 1), the graphic 10 ahead and a ray direction of (0, 0.6, 0.8),
                // that is 10 / 0.8 = 12.5.
                distance = TE::Vector3::Dot(n, t->get_position() - ray.m_Origin) /
                           TE::Vector3::Dot(n, ray.m_Direction);
                // A negative distance means the plane lies behind the ray's origin.
                if (distance < 0.0f)
                    continue;
            }
            // A graphic exactly as far away as the blocker counts as covered.
            if (distance >= hitDistance)
                continue;
            // Copied from a result filled before the loop, then finished where it lies in the list: a
            // result put together on the stack and copied at once is read back wider than it was
            // written, which stalls each copy.
            const int32_t index = results->get_Count();
            results->Add(common);
            RaycastResult& hit = results->begin()[index]; // just added
            hit.m_GameObject = b.object;
            hit.hitDistance = distance;
            hit.hitIndex = static_cast<float>(index);
            hit.graphicDepth = h.depth;
        }
        return;
    }
    // The same filters as above, with facing and depth read from the graphics now instead of from
    // the arrays. Both loops have to stay in step, or the outcome of a raycast would depend on
    // whether the arrays held.
    for (int32_t i = 0; i < m_Hits->get_Count(); ++i)
    {
        Graphic* graphic = m_Hits->get_Item(i);
        TE::GameObject* obj = graphic->get_gameObject();
        TE::Transform* t = obj->get_transform();
        if (m_IgnoreReversedGraphics)
        {
            // Strictly facing the camera (or the screen): edge-on graphics are skipped too.
            const TE::Vector3 facing = t->get_rotation() * kForward;
            if (!(TE::Vector3::Dot(cameraForward, facing) > 0.0f))
                continue;
        }
        float distance = 0.0f;
        if (camera != nullptr && !overlay)
        {
            const TE::Vector3 n = t->get_forward();
            distance = TE::Vector3::Dot(n, t->get_position() - ray.m_Origin) / TE::Vector3::Dot(n, ray.m_Direction);
            if (distance < 0.0f)
                continue;
        }
        if (distance >= hitDistance)
            continue;
        RaycastResult hit{};
        hit.m_GameObject = obj;
        hit.raycaster = this;
        hit.hitDistance = distance;
        hit.hitIndex = static_cast<float>(results->get_Count());
        hit.graphicDepth = graphic->get_Depth();
        hit.sortLayerId = sortLayerId;
        hit.sortOrder = sortOrder;
        hit.screenPoint = TE::Vector2{e.x, e.y};
        results->Add(hit);
    }
}

int32_t GraphicRaycaster::DepthDescending(Graphic* a, Graphic* b)
{
    const int32_t da = a->get_Depth();
    const int32_t db = b->get_Depth();
    return db < da ? -1 : (db > da ? 1 : 0);
}

// Fills hits with the slots under the point, deepest first, and returns true; returns false once
// GoLive has taken over. The cheap tests come first, and the arrays are checked again after each
// call that may run a graphic's or filter's own code.
bool GraphicRaycaster::CollectPreparedHits(TE::Canvas* canvas, TE::Camera* camera, TE::Vector2 point,
                                           std::vector<PreparedHit>& hits)
{
    CanvasHitArrays* arrays = m_Prepared;
    if (!arrays->Holds(canvas))
        arrays->Prepare(canvas);
    const PreparedBox* boxes = arrays->m_Boxes->Data();
    const PreparedGraphic* graphics = arrays->m_Graphics->Data();
    const int32_t count = arrays->m_Count;
    const bool screen = camera == nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        const PreparedBox& b = boxes[i];
        // A depth of -1 keeps a graphic out of the hits, here as in CollectLiveHits.
        if (b.depth == -1)
            continue;
        // The boxes are in world units, which match screen points only when no camera projects the
        // canvas.
        const bool inBoxes = screen && (b.flags & PreparedBox::kBoxes) != 0;
        const bool outside = inBoxes && (point.x < b.outMinX || point.x > b.outMaxX || point.y < b.outMinY ||
                                         point.y > b.outMaxY);
        Graphic* graphic = b.graphic;
        if ((b.flags & PreparedBox::kOwnAcceptsHits) != 0)
        {
            // Asked even when the point is outside the box, because the live walk also asks before
            // it tests the rect, and the class's code may have effects.
            const bool accepts = graphic->get_AcceptsHits();
            if (!arrays->Holds(canvas))
            {
                // The code changed what was prepared: this graphic and the rest as the live list says.
                GoLive(canvas, camera, point, hits, i, accepts ? LiveStep::Contains : LiveStep::Next);
                return false;
            }
            if (!accepts)
                continue;
        }
        else if (outside || !graphic->m_AcceptsHits) // no code runs: the box may go first
            continue;
        if (outside || (b.flags & PreparedBox::kNoRect) != 0)
            continue;
        // The second array is touched only for graphics that passed the tests above; the first
        // holds all those tests need.
        const PreparedGraphic& g = graphics[i];
        // Take a rect from 0 to 100 on both axes. (50, 50) is strictly inside and needs no engine
        // call, (100, 50) lies on the edge and is left to the engine, and (150, 50) is already
        // out, being past the outer box at 100.002.
        if (!(inBoxes && g.inMinX < point.x && point.x < g.inMaxX && g.inMinY < point.y &&
              point.y < g.inMaxY) &&
            !TE::RectTransformUtility::RectangleContainsScreenPoint(graphic->get_CachedRectTransform(), point,
                                                                    camera))
            continue;
        if ((b.flags & PreparedBox::kAskHitTest) != 0)
        {
            const bool accepted = graphic->AcceptsHitAt(point, camera);
            if (!arrays->Holds(canvas))
            {
                // Rect and hit test are both done for this graphic, so it is either added as it is
                // or skipped.
                GoLive(canvas, camera, point, hits, i, accepted ? LiveStep::Add : LiveStep::Next);
                return false;
            }
            if (!accepted)
                continue;
        }
        hits.push_back(PreparedHit{b.depth, i});
    }
    // Deepest first. A canvas's list mostly runs in draw order: hits whose depths rise strictly have
    // one order deepest first, their reverse (the sort's answer is the same, with no ties to break).
    bool rising = true;
    // Depths 3, 7, 9 are simply reversed to 9, 7, 3. Equal neighbours such as 3, 3 end the run and
    // go to the sort, which then decides the tie. An empty or single-entry list counts as rising.
    for (size_t k = 1; k < hits.size() && rising; ++k)
        rising = hits[k - 1].depth < hits[k].depth;
    if (rising)
        std::reverse(hits.begin(), hits.end());
    else
        BoundedIntroSort(hits.data(), hits.data() + hits.size(),
                         [](const PreparedHit& a, const PreparedHit& b) { return b.depth < a.depth; });
    return true;
}

// Finishes a walk whose arrays went stale at slot at. If hits came from slots 1 and 3 and the
// change happened at 4, those two are kept, graphic 4 continues from the given step, and the live
// list is walked from 5 on.
void GraphicRaycaster::GoLive(TE::Canvas* canvas, TE::Camera* camera, TE::Vector2 point,
                              const std::vector<PreparedHit>& found, int32_t at, LiveStep step)
{
    const PreparedBox* boxes = m_Prepared->m_Boxes->Data();
    std::vector<int32_t> depths;
    // These hits keep the depths they were found with. found is still in list order, since the
    // sort comes only after a complete walk.
    for (const PreparedHit& h : found)
    {
        SortedScratch->Add(boxes[h.slot].graphic);
        depths.push_back(h.depth);
    }
    Graphic* graphic = boxes[at].graphic;
    // AcceptsHitAt is called without looking at kAskHitTest, which was prepared before the change.
    if (step == LiveStep::Contains &&
        TE::RectTransformUtility::RectangleContainsScreenPoint(graphic->get_CachedRectTransform(), point,
                                                               camera) &&
        graphic->AcceptsHitAt(point, camera))
        step = LiveStep::Add;
    if (step == LiveStep::Add)
    {
        SortedScratch->Add(graphic);
        depths.push_back(boxes[at].depth);
    }
    CollectLiveHits(CanvasGraphicTable::GraphicsOf(canvas), at + 1, camera, point, depths);
    SortScratchInto(depths, m_Hits);
}

// Appends each hit to SortedScratch and its depth to depths in step, so one index serves both; the
// caller has to start with the two equally long.
void GraphicRaycaster::CollectLiveHits(IndexedList<Graphic*>* graphics, int32_t from, TE::Camera* camera,
                                       TE::Vector2 point, std::vector<int32_t>& depths)
{
    // The count is read on every pass, as the graphics' own code may change the list during the
    // walk.
    for (int32_t i = from; i < graphics->get_Count(); ++i)
    {
        Graphic* graphic = graphics->get_Item(i);
        const int32_t depth = graphic->get_Depth();
        if (depth == -1 || !graphic->get_AcceptsHits())
            continue;
        if (!TE::RectTransformUtility::RectangleContainsScreenPoint(graphic->get_CachedRectTransform(), point,
                                                                    camera))
            continue;
        if (!graphic->AcceptsHitAt(point, camera))
            continue;
        SortedScratch->Add(graphic);
        depths.push_back(depth);
    }
}

// Appends the scratch graphics to out, deepest first, and empties the scratch list. Depths 5, 9, 7
// turn the positions 0, 1, 2 into 1, 2, 0, and the graphics are added in that order.
void GraphicRaycaster::SortScratchInto(const std::vector<int32_t>& depths, rt::List<Graphic*>* out)
{
    // The sort orders the hits' positions by their depths, deepest first, as comparing the graphics
    // themselves would.
    std::vector<int32_t> order(depths.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int32_t>(i);
    BoundedIntroSort(order.data(), order.data() + order.size(),
                     [&](int32_t a, int32_t b) { return depths[static_cast<size_t>(b)] < depths[static_cast<size_t>(a)]; });
    for (int32_t i : order)
        out->Add(SortedScratch->get_Item(i));
    // Leaves the shared list empty for the next walk, whichever raycaster starts it.
    SortedScratch->Clear();
}

void GraphicRaycaster::CollectCanvasHits(TE::Canvas* canvas, TE::Camera* camera, TE::Vector2 point,
                                         rt::List<Graphic*>* out)
{
    // Each hit's depth (its canvas renderer's, an engine call) is read once.
    std::vector<int32_t> depths;
    // Walks the whole live list from index 0, without the prepared arrays.
    CollectLiveHits(CanvasGraphicTable::GraphicsOf(canvas), 0, camera, point, depths);
    SortScratchInto(depths, out);
}

void RegisterGraphicRaycasterClasses(rt::Image* image)
{
    using namespace rt;
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual;
    ClassBuilder<BlockerKinds>(image, kNamespace, "BlockerKinds")
        .value("None", BlockerKinds::None)
        .value("TwoD", BlockerKinds::TwoD)
        .value("ThreeD", BlockerKinds::ThreeD)
        .value("All", BlockerKinds::All);
    using B = PreparedBox;
    ClassBuilder<B>(image, kNamespace, "PreparedBox")
        .TORVO_RT_FIELD(B, outMinX)
        .TORVO_RT_FIELD(B, outMinY)
        .TORVO_RT_FIELD(B, outMaxX)
        .TORVO_RT_FIELD(B, outMaxY)
        .TORVO_RT_FIELD(B, depth)
        .TORVO_RT_FIELD(B, flags)
        .TORVO_RT_FIELD(B, graphic)
        .TORVO_RT_FIELD(B, object);
    using P = PreparedGraphic;
    ClassBuilder<P>(image, kNamespace, "PreparedGraphic")
        .TORVO_RT_FIELD(P, inMinX)
        .TORVO_RT_FIELD(P, inMinY)
        .TORVO_RT_FIELD(P, inMaxX)
        .TORVO_RT_FIELD(P, inMaxY)
        .TORVO_RT_FIELD(P, rect)
        .TORVO_RT_FIELD(P, transform)
        .TORVO_RT_FIELD(P, facing);
    using A = CanvasHitArrays;
    ClassBuilder<A>(image, kNamespace, "CanvasHitArrays")
        .TORVO_RT_FIELD(A, m_Boxes, FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_Graphics, FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_Count, FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_Canvas, FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_Structure, FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_Activation, FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_Table, FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_Depths, FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_Hierarchy, FieldAttr::Private)
        .TORVO_RT_FIELD(A, m_Poses, FieldAttr::Private)
        .TORVO_RT_METHOD(A, HoldsApartFromPoses)
        .TORVO_RT_METHOD(A, Holds)
        .TORVO_RT_METHOD(A, Prepare);
    using G = GraphicRaycaster;
    // The four overrides are registered under the names get_sortOrderPriority,
    // get_renderOrderPriority, get_hitCamera and Raycast, not their C++ names. The canvas, hit
    // list and arrays aren't serialized: the first is looked up on demand and the constructor
    // makes the other two.
    ClassBuilder<G, Raycaster>(image, kNamespace, "GraphicRaycaster", TypeAttr::Public)
        .attribute(Attr<TE::ComponentMenuAttribute>(
            []() -> Object* { return NewObject<TE::ComponentMenuAttribute>(StringNew(G::kComponentMenu)); }))
        .TORVO_RT_FIELD(G, m_IgnoreReversedGraphics, FieldAttr::Private,
               {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_BlockingObjects, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_BlockingMask, FieldAttr::Family, {Attr<TE::SerializeField>()})
        .TORVO_RT_FIELD(G, m_Canvas, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_Hits, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_Prepared, FieldAttr::Private | FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(G, SortedScratch, FieldAttr::Private)
        .constructor<&G::Ctor>(MethodAttr::Family)
        .TORVO_RT_METHOD(G, get_IgnoreReversedGraphics)
        .TORVO_RT_METHOD(G, set_IgnoreReversedGraphics)
        .TORVO_RT_METHOD(G, get_BlockingObjects)
        .TORVO_RT_METHOD(G, set_BlockingObjects)
        .TORVO_RT_METHOD(G, get_CachedCanvas, MethodAttr::Private)
        .method<&G::SortOrderPriorityOverride>("get_sortOrderPriority", V)
        .method<&G::RenderOrderPriorityOverride>("get_renderOrderPriority", V)
        .method<&G::HitCameraOverride>("get_hitCamera", V)
        .method<&G::RaycastOverride>("Raycast", V)
        .TORVO_RT_METHOD(G, CollectCanvasHits, MethodAttr::Private | MethodAttr::Static)
        .TORVO_RT_METHOD(G, DepthDescending, MethodAttr::Private | MethodAttr::Static);
}
} // namespace guisystem
