/*
 * Reads and writes a rect transform's layout through internal calls and builds the corner, edge,
 * resize and flip operations on top of them. No layout value is cached here: an operation fetches
 * a vector, changes one axis of its local copy and hands the whole vector back through the setter.
 * The utility half turns screen points into rays and meets them with a rect's plane, the
 * local-space version going through the world-space one. The registration function at the end
 * publishes the enums, classes and delegate to the script runtime.
 */
#include "engine/scripting/api/ui/RectTransform.h"

#include "engine/scripting/api/ui/Canvas.h"

#include "engine/scripting/api/core/EventField.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

namespace
{

// Returns a reference into the caller's vector, so it can be assigned through; the change reaches
// the engine only when the caller passes that vector to a setter. Axis 0 is x and every other
// value is y.
float& At(Vector2& v, int32_t axis)
{
    return axis == 0 ? v.x : v.y;
}

// The transform as a rect transform (exact class or derived), null otherwise.
RectTransform* AsRect(Transform* transform)
{
    // A null transform, such as the parent of a root, has no class to look up, so it is answered
    // first.
    if (transform == nullptr)
        return nullptr;
    rt::Class* klass = rt::ObjectGetClass(transform);
    // The exact class is compared separately from the subclass test, so a plain RectTransform
    // passes whatever that test says of a class and itself. Only the class is examined: a
    // destroyed object can still come back non-null, which is why callers follow with op_Implicit.
    if (klass != rt::ClassOf<RectTransform>() &&
        !rt::ClassIsSubclassOf(klass, rt::ClassOf<RectTransform>(), false))
        return nullptr;
    return static_cast<RectTransform*>(transform);
}
} // namespace

// --- RectTransform -----------------------------------------------------------------------------------------

Rect RectTransform::get_rect()
{
    // The engine writes its result through the pointer, so a zeroed local is passed and then
    // returned by value; the other getters work the same way.
    Rect value{};
    Call<Id::RectTransform_INTERNAL_get_rect>(this, &value);
    return value;
}
Vector2 RectTransform::get_anchorMin()
{
    Vector2 value{};
    Call<Id::RectTransform_INTERNAL_get_anchorMin>(this, &value);
    return value;
}
void RectTransform::set_anchorMin(Vector2 value)
{
    Call<Id::RectTransform_INTERNAL_set_anchorMin>(this, &value);
}
Vector2 RectTransform::get_anchorMax()
{
    Vector2 value{};
    Call<Id::RectTransform_INTERNAL_get_anchorMax>(this, &value);
    return value;
}
void RectTransform::set_anchorMax(Vector2 value)
{
    Call<Id::RectTransform_INTERNAL_set_anchorMax>(this, &value);
}
Vector2 RectTransform::get_anchoredPosition()
{
    Vector2 value{};
    Call<Id::RectTransform_INTERNAL_get_anchoredPosition>(this, &value);
    return value;
}
void RectTransform::set_anchoredPosition(Vector2 value)
{
    Call<Id::RectTransform_INTERNAL_set_anchoredPosition>(this, &value);
}
Vector2 RectTransform::get_sizeDelta()
{
    Vector2 value{};
    Call<Id::RectTransform_INTERNAL_get_sizeDelta>(this, &value);
    return value;
}
void RectTransform::set_sizeDelta(Vector2 value)
{
    Call<Id::RectTransform_INTERNAL_set_sizeDelta>(this, &value);
}
Vector2 RectTransform::get_pivot()
{
    Vector2 value{};
    Call<Id::RectTransform_INTERNAL_get_pivot>(this, &value);
    return value;
}
void RectTransform::set_pivot(Vector2 value)
{
    Call<Id::RectTransform_INTERNAL_set_pivot>(this, &value);
}

void RectTransform::add_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    // The last argument picks the direction: true adds the handler to the event, false removes it.
    UpdateEvent(reapplyDrivenProperties, handler, true);
}
void RectTransform::remove_reapplyDrivenProperties(ReapplyDrivenProperties* handler)
{
    UpdateEvent(reapplyDrivenProperties, handler, false);
}
void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    // With no subscribers the field is null and the call does nothing. The field is read once, so
    // the null test and the Invoke use the same delegate.
    if (ReapplyDrivenProperties* handler = reapplyDrivenProperties)
        handler->Invoke(driven);
}

void RectTransform::FillLocalCorners(rt::Array<Vector3>* corners)
{
    if (corners == nullptr || corners->Length() < 4)
    {
        Debug::LogError(RT_STR("FillLocalCorners needs an array of at least 4 elements."));
        return;
    }
    const Rect r = get_rect();
    // The rect's x and y are its lower-left corner relative to the pivot. For x = -50, y = -25,
    // width 100 and height 50 the corners come out as (-50, -25), (-50, 25), (50, 25) and (50,
    // -25), all at z = 0.
    const float x0 = r.x, y0 = r.y, x1 = r.x + r.width, y1 = r.y + r.height;
    Vector3* c = corners->Data();
    c[0] = Vector3{x0, y0, 0.0f};
    c[1] = Vector3{x0, y1, 0.0f};
    c[2] = Vector3{x1, y1, 0.0f};
    c[3] = Vector3{x1, y0, 0.0f};
}

void RectTransform::FillWorldCorners(rt::Array<Vector3>* corners)
{
    // Checked here as well as in FillLocalCorners: that method returns nothing to signal failure,
    // so without this test the loop below would go on to index a null or short array.
    if (corners == nullptr || corners->Length() < 4)
    {
        Debug::LogError(RT_STR("FillWorldCorners needs an array of at least 4 elements."));
        return;
    }
    FillLocalCorners(corners);
    // The array doubles as scratch space: the local corners just written are replaced one by one
    // with their world positions. Elements past the fourth stay untouched.
    for (int32_t i = 0; i < 4; ++i)
        corners->Data()[i] = TransformPoint(corners->Data()[i]);
}

void RectTransform::GetEngineWorldCorners(Vector3* out)
{
    Call<Id::RectTransform_INTERNAL_GetWorldCorners>(this, out);
}

void RectTransform::PlaceAtParentEdge(ParentEdge edge, float inset, float size)
{
    // Top and Bottom work on y, Left and Right on x. The other axis keeps its anchors, size and
    // position, because each vector is read back before one component is replaced.
    const int32_t axis = edge == ParentEdge::Top || edge == ParentEdge::Bottom ? 1 : 0;
    const bool end = edge == ParentEdge::Top || edge == ParentEdge::Right;
    const float anchor = end ? 1.0f : 0.0f;
    Vector2 v = get_anchorMin();
    // Both anchors go to the same edge, 0 for left or bottom and 1 for right or top. With no
    // distance between them the parent's size drops out, so sizeDelta on this axis is the size
    // itself.
    At(v, axis) = anchor;
    set_anchorMin(v);
    v = get_anchorMax();
    At(v, axis) = anchor;
    set_anchorMax(v);
    Vector2 sizeDelta = get_sizeDelta();
    At(sizeDelta, axis) = size;
    set_sizeDelta(sizeDelta);
    Vector2 position = get_anchoredPosition();
    Vector2 pivot = get_pivot();
    // The position locates the pivot relative to the anchor, so the part of the rect between pivot
    // and edge is added to the inset. With inset 10, size 100 and pivot 0.5, Left gives 10 + 50 =
    // 60 and Right gives -10 - 50 = -60.
    At(position, axis) = end ? -inset - (1.0f - At(pivot, axis)) * size : inset + size * At(pivot, axis);
    set_anchoredPosition(position);
}

void RectTransform::PlaceAllAtParentEdge(rt::Array<RectTransform*>* rects, rt::Array<Vector2>* placements,
                                         int32_t count, ParentEdge edge)
{
    if (rects == nullptr)
        rt::RaiseArgumentNullException("rects");
    if (placements == nullptr)
        rt::RaiseArgumentNullException("placements");
    // Runs after the null checks because it reads both lengths. Equality is allowed, so a count
    // may cover a whole array, and zero passes too.
    if (count < 0 || count > rects->Length() || count > placements->Length())
        rt::RaiseArgumentOutOfRangeException("count", "The count must lie within both arrays.");
    Call<Id::RectTransform_INTERNAL_CALL_PlaceAllAtParentEdge>(rects, placements, count,
                                                               static_cast<int32_t>(edge));
}

void RectTransform::ResizeWithinAnchors(LayoutAxis axis, float size)
{
    // The enum's values, 0 for Horizontal and 1 for Vertical, serve directly as the axis index for
    // At.
    const int32_t a = static_cast<int32_t>(axis);
    Vector2 parentSize = ParentRectSize();
    Vector2 anchorMin = get_anchorMin();
    Vector2 anchorMax = get_anchorMax();
    Vector2 sizeDelta = get_sizeDelta();
    // The anchors already span a share of the parent, and sizeDelta is what must be added to it.
    // For a parent 400 wide, anchors 0.25 and 0.75 and a wanted size of 300, that is 300 - 400 *
    // 0.5 = 100. The result holds for the parent's present size; a later parent resize changes the
    // rect again unless the anchors coincide.
    At(sizeDelta, a) = size - At(parentSize, a) * (At(anchorMax, a) - At(anchorMin, a));
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::ParentRectSize()
{
    RectTransform* parent = AsRect(get_parent());
    // No parent, a parent that is not a rect transform and a destroyed one all count as size zero,
    // in which case ResizeWithinAnchors stores the requested size unchanged.
    if (!TorvoEngine::Object::op_Implicit(parent))
        return Vector2{0.0f, 0.0f};
    const Rect r = parent->get_rect();
    return Vector2{r.width, r.height};
}

// --- RectTransformUtility ----------------------------------------------------------------------------------

void RectTransformUtility::StaticCtor()
{
    s_Corners = rt::NewArray<Vector3>(4);
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint,
                                                        Camera* camera)
{
    return Call<Id::RectTransformUtility_INTERNAL_CALL_RectangleContainsScreenPoint>(rect, &screenPoint,
                                                                                     camera);
}
Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas)
{
    Vector2 value{};
    Call<Id::RectTransformUtility_INTERNAL_CALL_PixelAdjustPoint>(&point, elementTransform, canvas, &value);
    return value;
}
Rect RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    Rect value{};
    Call<Id::RectTransformUtility_INTERNAL_CALL_PixelAdjustRect>(rectTransform, canvas, &value);
    return value;
}

Ray RectTransformUtility::ScreenRayFor(Camera* camera, Vector2 screenPoint)
{
    // op_Implicit rather than a null comparison, so a destroyed camera also falls through to the
    // overlay ray.
    if (TorvoEngine::Object::op_Implicit(camera))
        return camera->ScreenPointToRay(Vector3{screenPoint.x, screenPoint.y, 0.0f});
    return Ray{Vector3{screenPoint.x, screenPoint.y, -100.0f}, Vector3{0.0f, 0.0f, 1.0f}};
}

bool RectTransformUtility::ScreenToWorldInRectPlane(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                    Vector3* worldPoint)
{
    *worldPoint = Vector3{0.0f, 0.0f, 0.0f};
    const Ray ray = ScreenRayFor(camera, screenPoint);
    // Only a null reference is caught here. The check comes after the output was zeroed and the
    // ray built, but before the first use of the rect.
    if (rect == nullptr)
        rt::RaiseNullReferenceException();
    const Vector3 normal = Vector3::Normalize(rect->get_rotation() * Vector3{0.0f, 0.0f, -1.0f});
    // The plane holds the points p with dot(normal, p) + distance = 0, so the distance is minus
    // the dot product at the rect's position. For an unrotated rect at z = 0 and the overlay ray
    // from z = -100, enter is 100 and the hit is (x, y, 0).
    const Plane plane{normal, -Vector3::Dot(normal, rect->get_position())};
    float enter = 0.0f;
    if (!plane.Raycast(ray, &enter))
        return false;
    *worldPoint = ray.m_Origin + ray.m_Direction * enter;
    return true;
}

bool RectTransformUtility::ScreenToLocalInRectPlane(RectTransform* rect, Vector2 screenPoint, Camera* camera,
                                                    Vector2* localPoint)
{
    *localPoint = Vector2{0.0f, 0.0f};
    Vector3 world{};
    // On a miss the zero stored above stays in localPoint, so callers must go by the return value:
    // (0, 0) is also a valid hit, at the pivot.
    if (!ScreenToWorldInRectPlane(rect, screenPoint, camera, &world))
        return false;
    const Vector3 local = rect->InverseTransformPoint(world);
    *localPoint = Vector2{local.x, local.y};
    return true;
}

void RectTransformUtility::MirrorLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning,
                                              bool recursive)
{
    if (!TorvoEngine::Object::op_Implicit(rect))
        return;
    // Children are flipped with keepPositioning false whatever the caller passed, so that flag
    // spares only the rect the call started from. Children that are not rect transforms are
    // skipped, along with everything below them.
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            if (RectTransform* child = AsRect(rect->GetChild(i)); TorvoEngine::Object::op_Implicit(child))
                MirrorLayoutOnAxis(child, axis, false, true);
    Vector2 pivot = rect->get_pivot();
    // The pivot is mirrored even when positioning is kept; 0.25 becomes 0.75.
    At(pivot, axis) = 1.0f - At(pivot, axis);
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    At(position, axis) = -At(position, axis);
    rect->set_anchoredPosition(position);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    // Both old values are copied first because each new anchor comes from the opposite one.
    // Anchors 0.1 and 0.4 become 0.6 and 0.9; exchanging them keeps the minimum at or below the
    // maximum.
    const float a = At(anchorMin, axis), b = At(anchorMax, axis);
    At(anchorMin, axis) = 1.0f - b;
    At(anchorMax, axis) = 1.0f - a;
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::SwapLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    if (!TorvoEngine::Object::op_Implicit(rect))
        return;
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
            if (RectTransform* child = AsRect(rect->GetChild(i)); TorvoEngine::Object::op_Implicit(child))
                SwapLayoutAxes(child, false, true);
    // Pivot and size are swapped even when positioning is kept, so a sizeDelta of (100, 40)
    // becomes (40, 100). The flag only protects the anchored position and the anchors.
    rect->set_pivot(Transposed(rect->get_pivot()));
    rect->set_sizeDelta(Transposed(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(Transposed(rect->get_anchoredPosition()));
    rect->set_anchorMin(Transposed(rect->get_anchorMin()));
    rect->set_anchorMax(Transposed(rect->get_anchorMax()));
}

void RegisterRectTransformClasses(rt::Image* image)
{
    // The canvas classes first: the utility's pixel adjustments take a canvas.
    RegisterCanvasClasses(image);
    using namespace rt;
    const char* ns = "TorvoEngine";
    constexpr uint32_t S = MethodAttr::Public | MethodAttr::Static;
    constexpr uint32_t PS = MethodAttr::Private | MethodAttr::Static;
    ClassBuilder<ParentEdge>(image, ns, "ParentEdge")
        .value("Left", ParentEdge::Left)
        .value("Right", ParentEdge::Right)
        .value("Top", ParentEdge::Top)
        .value("Bottom", ParentEdge::Bottom);
    ClassBuilder<LayoutAxis>(image, ns, "LayoutAxis")
        .value("Horizontal", LayoutAxis::Horizontal)
        .value("Vertical", LayoutAxis::Vertical);

    using R = RectTransform;
    // Methods are found by name at run time, so a renamed or dropped entry breaks callers the C++
    // compiler cannot see. SendReapplyDrivenProperties is private to scripts yet must stay listed,
    // since the engine calls it by name.
    ClassBuilder<R, Transform>(image, ns, "RectTransform")
        .TORVO_RT_STATIC_FIELD(R, reapplyDrivenProperties, FieldAttr::Private)
        .TORVO_RT_METHOD(R, get_rect)
        .TORVO_RT_METHOD(R, get_anchorMin)
        .TORVO_RT_METHOD(R, set_anchorMin)
        .TORVO_RT_METHOD(R, get_anchorMax)
        .TORVO_RT_METHOD(R, set_anchorMax)
        .TORVO_RT_METHOD(R, get_anchoredPosition)
        .TORVO_RT_METHOD(R, set_anchoredPosition)
        .TORVO_RT_METHOD(R, get_sizeDelta)
        .TORVO_RT_METHOD(R, set_sizeDelta)
        .TORVO_RT_METHOD(R, get_pivot)
        .TORVO_RT_METHOD(R, set_pivot)
        .TORVO_RT_METHOD(R, add_reapplyDrivenProperties, S)
        .TORVO_RT_METHOD(R, remove_reapplyDrivenProperties, S)
        .TORVO_RT_METHOD(R, SendReapplyDrivenProperties, PS)
        .TORVO_RT_METHOD(R, FillLocalCorners)
        .TORVO_RT_METHOD(R, FillWorldCorners)
        .TORVO_RT_METHOD(R, PlaceAtParentEdge)
        .TORVO_RT_METHOD(R, PlaceAllAtParentEdge, S)
        .TORVO_RT_METHOD(R, ResizeWithinAnchors)
        .TORVO_RT_METHOD(R, ParentRectSize, MethodAttr::Private);
    {
        // Registered after RectTransform because it is nested in that class.
        ClassBuilder<ReapplyDrivenProperties, MulticastDelegate> b(image, ns, "ReapplyDrivenProperties",
                                                                   TypeAttr::Public | TypeAttr::Sealed);
        b.delegateClass().nestedIn<R>().TORVO_RT_METHOD(ReapplyDrivenProperties, Invoke,
            MethodAttr::Public | MethodAttr::Virtual);
    }

    using U = RectTransformUtility;
    // StaticCtor is private in C++; this function can take its address only because the header
    // declares it a friend.
    ClassBuilder<U>(image, ns, "RectTransformUtility", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_STATIC_FIELD(U, s_Corners, FieldAttr::Private)
        .staticConstructor(&U::StaticCtor)
        .TORVO_RT_METHOD(U, RectangleContainsScreenPoint, S)
        .TORVO_RT_METHOD(U, PixelAdjustPoint, S)
        .TORVO_RT_METHOD(U, PixelAdjustRect, S)
        .TORVO_RT_METHOD(U, ScreenRayFor, S)
        .TORVO_RT_METHOD(U, ScreenToWorldInRectPlane, S)
        .TORVO_RT_METHOD(U, ScreenToLocalInRectPlane, S)
        .TORVO_RT_METHOD(U, MirrorLayoutOnAxis, S)
        .TORVO_RT_METHOD(U, SwapLayoutAxes, S)
        .TORVO_RT_METHOD(U, Transposed, PS);
}
} // namespace TorvoEngine
