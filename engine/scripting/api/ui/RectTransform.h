// The script side of rect transforms: the layout values of the engine's rect transform (one internal call
// each), the driven-properties callback the engine sends by name, and the corner, edge and size
// operations and layout flips that are script code over those values.
#pragma once

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "platform/runtime/Delegate.h"

namespace TorvoEngine
{
struct RectTransform;

enum class ParentEdge : int32_t
{
    Left = 0,
    Right = 1,
    Top = 2,
    Bottom = 3,
};

enum class LayoutAxis : int32_t
{
    Horizontal = 0,
    Vertical = 1,
};

struct ReapplyDrivenProperties : rt::TypedDelegate<void(RectTransform*)>
{
};

struct RectTransform : Transform
{
    static inline ReapplyDrivenProperties* reapplyDrivenProperties = nullptr;

    Rect get_rect();
    Vector2 get_anchorMin();
    void set_anchorMin(Vector2 value);
    Vector2 get_anchorMax();
    void set_anchorMax(Vector2 value);
    Vector2 get_anchoredPosition();
    void set_anchoredPosition(Vector2 value);
    Vector2 get_sizeDelta();
    void set_sizeDelta(Vector2 value);
    Vector2 get_pivot();
    void set_pivot(Vector2 value);

    static void add_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    static void remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler);
    // Called by the engine by name when a driven rect transform must have its values applied again.
    static void SendReapplyDrivenProperties(RectTransform* driven);

    // Bottom-left, top-left, top-right, bottom-right of the rect, in local / world space. A null or
    // shorter array logs an error and changes nothing.
    void FillLocalCorners(rt::Array<Vector3>* corners);
    void FillWorldCorners(rt::Array<Vector3>* corners);
    // The four world corners the engine keeps for the rect (the ones its screen-point test uses), in
    // the order above, into out[0..3].
    void GetEngineWorldCorners(Vector3* out);
    void PlaceAtParentEdge(ParentEdge edge, float inset, float size);
    // PlaceAtParentEdge(edge, placements[i].x, placements[i].y) of rects[i] for each i below count, in
    // order, in one call to the engine; a null or destroyed rect is passed over. Null arrays or a count
    // beyond either array throw.
    static void PlaceAllAtParentEdge(rt::Array<RectTransform*>* rects, rt::Array<Vector2>* placements,
                                     int32_t count, ParentEdge edge);
    void ResizeWithinAnchors(LayoutAxis axis, float size);
    Vector2 ParentRectSize();
};

struct Camera;
struct Canvas;

struct RectTransformUtility : rt::Object
{
    static inline rt::Array<Vector3>* s_Corners = nullptr;

    // Bodies of the canvas UI toolkit.
    static bool RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* camera);
    static Vector2 PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas);
    static Rect PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas);

    // The ray through a screen point: the camera's when it exists, otherwise straight down +z from
    // (x, y, -100), as for a screen-space overlay.
    static Ray ScreenRayFor(Camera* camera, Vector2 screenPoint);
    // Where the screen point's ray meets the rect's plane, in world space / the rect's local x and y.
    // False (and a zero point) when the ray runs parallel to the plane or points away from it.
    static bool ScreenToWorldInRectPlane(RectTransform* rect, Vector2 screenPoint, Camera* camera, Vector3* worldPoint);
    static bool ScreenToLocalInRectPlane(RectTransform* rect, Vector2 screenPoint, Camera* camera, Vector2* localPoint);

    static void MirrorLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive);
    static void SwapLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive);
    static Vector2 Transposed(Vector2 v) { return Vector2{v.y, v.x}; }

private:
    static void StaticCtor();
    friend void RegisterRectTransformClasses(rt::Image* image);
};

void RegisterRectTransformClasses(rt::Image* image);
} // namespace TorvoEngine
