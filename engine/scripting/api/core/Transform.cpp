/*
 * Moves, turns and reparents objects in the hierarchy, converts points and directions between
 * spaces, and lets scripts loop over the children of a transform. Most methods are one internal
 * call; vectors and matrices cross it by address, with results written into a zeroed local.
 * Translate and Rotate are built here from position and rotation reads followed by a write, so
 * each takes several engine calls. Enumeration works through a separate object that holds the
 * transform and an index and asks for the count and the child at each step.
 */
#include "engine/scripting/api/core/Transform.h"

#include "engine/scripting/api/core/Logging.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

void Transform::set_parent(Transform* value)
{
    // Only the exact class counts: classes derived from RectTransform reparent silently.
    rt::Class* rectTransform = rt::ClassFromName("TorvoEngine", "RectTransform");
    // The null test covers a runtime in which the class is not found; then there is nothing to
    // warn about. The warning is only advice: the parent is set below in either case.
    if (rectTransform != nullptr && rt::ObjectGetClass(this) == rectTransform)
        Debug::LogWarning(
            RT_STR("Parent of RectTransform is being set with parent property. Consider using the "
                   "SetParent method instead, with the worldPositionStays argument set to false. "
                   "This will retain local orientation and scale rather than world orientation "
                   "and scale, which can prevent common UI scaling issues."),
            this);
    set_parentInternal(value);
}

Transform* Transform::get_parentInternal()
{
    return Call<Id::Transform_get_parentInternal>(this);
}

void Transform::set_parentInternal(Transform* value)
{
    Call<Id::Transform_set_parentInternal>(this, value);
}

// Goes straight to the engine, without the RectTransform warning of set_parent, which recommends
// this method.
void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    Call<Id::Transform_SetParent>(this, parent, worldPositionStays);
}

Matrix4x4 Transform::get_worldToLocalMatrix()
{
    Matrix4x4 value{};
    Call<Id::Transform_INTERNAL_get_worldToLocalMatrix>(this, &value);
    return value;
}

Matrix4x4 Transform::get_localToWorldMatrix()
{
    Matrix4x4 value{};
    Call<Id::Transform_INTERNAL_get_localToWorldMatrix>(this, &value);
    return value;
}

void Transform::Translate(Vector3 translation, Space relativeTo)
{
    // For Self the translation is first turned from the object's own axes into world axes, since
    // the position being changed is a world position. Any other value counts as World and adds the
    // vector as it is: from (1, 0, 0), a translation of (0, 0, 2) leads to (1, 0, 2).
    const Vector3 p = get_position();
    if (relativeTo == Space::Self)
        set_position(p + TransformDirection(translation));
    else
        set_position(translation + p);
}

void Transform::Rotate(Vector3 eulerAngles, Space relativeTo)
{
    const Quaternion q = Quaternion::Euler(eulerAngles);
    if (relativeTo == Space::Self)
    {
        // Multiplying on the right applies the turn about the object's own axes; on the left it
        // would turn about the parent's axes.
        set_localRotation(get_localRotation() * q);
        return;
    }
    // Three reads, multiplied as R1 * (Inverse(R2) * q * R3): the order fixes the rounding.
    const Quaternion r1 = get_rotation();
    const Quaternion r2 = get_rotation();
    const Quaternion r3 = get_rotation();
    // With R the current rotation, R * (Inverse(R) * q * R) comes to q * R, which is the turn q
    // about the world axes added to what was there. The longer form gives the same rotation but
    // not always the same last bits, so shortening it would change results slightly.
    set_rotation(r1 * (Quaternion::Inverse(r2) * q * r3));
}

// Unlike the overload for Euler angles, this one leaves the rotation to the engine and only
// prepares the arguments.
void Transform::Rotate(Vector3 axis, float angle, Space relativeTo)
{
    // The internal call is given a world axis in both cases, so an axis in the object's own space
    // is converted first.
    if (relativeTo == Space::Self)
        axis = Deref(get_transform())->TransformDirection(axis);
    // Scripts give degrees and the internal call takes radians: 180 becomes about 3.1416.
    RotateAroundInternal(axis, angle * kDeg2Rad);
}

// Expects a world axis and an angle in radians. Passing degrees here would turn the object about
// 57 times too far.
void Transform::RotateAroundInternal(Vector3 axis, float angle)
{
    Call<Id::Transform_INTERNAL_CALL_RotateAroundInternal>(this, &axis, angle);
}

// The address passed on is that of this method's own copy, so the caller's vector cannot change.
// The other three conversions of points and directions work the same way.
Vector3 Transform::TransformDirection(Vector3 direction)
{
    Vector3 result{};
    Call<Id::Transform_INTERNAL_CALL_TransformDirection>(this, &direction, &result);
    return result;
}

Vector3 Transform::InverseTransformDirection(Vector3 direction)
{
    Vector3 result{};
    Call<Id::Transform_INTERNAL_CALL_InverseTransformDirection>(this, &direction, &result);
    return result;
}

// Serves native callers: it has no entry in the registration below.
int64_t Transform::GetHierarchyPoseVersion(int64_t* hierarchy)
{
    return Call<Id::Transform_GetHierarchyPoseVersion>(this, hierarchy);
}

Vector3 Transform::TransformPoint(Vector3 position)
{
    Vector3 result{};
    Call<Id::Transform_INTERNAL_CALL_TransformPoint>(this, &position, &result);
    return result;
}

Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    Vector3 result{};
    Call<Id::Transform_INTERNAL_CALL_InverseTransformPoint>(this, &position, &result);
    return result;
}

Transform* Transform::get_root()
{
    return Call<Id::Transform_get_root>(this);
}

int32_t Transform::get_childCount()
{
    return Call<Id::Transform_get_childCount>(this);
}

void Transform::SetAsFirstSibling()
{
    Call<Id::Transform_SetAsFirstSibling>(this);
}

void Transform::SetAsLastSibling()
{
    Call<Id::Transform_SetAsLastSibling>(this);
}

Transform* Transform::Find(rt::String* name)
{
    return Call<Id::Transform_Find>(this, name);
}

bool Transform::IsChildOf(Transform* parent)
{
    return Call<Id::Transform_IsChildOf>(this, parent);
}

// The index is passed on without a range test here; the enumerator keeps within range by reading a
// child only after MoveNext has answered true.
Transform* Transform::GetChild(int32_t index)
{
    return Call<Id::Transform_GetChild>(this, index);
}

// Each call makes a new enumerator with its own index, so nested loops over the same transform do
// not disturb each other. The cast relies on the registration below, which declares that the class
// implements IEnumerator.
rt::IEnumerator* Transform::GetEnumerator()
{
    return reinterpret_cast<rt::IEnumerator*>(rt::NewObject<TransformEnumerator>(this));
}

// Looks the child up at every read instead of remembering it, so if the children are reordered
// between two reads, the same index can answer a different child.
rt::Object* TransformEnumerator::get_Current()
{
    return Deref(outer)->GetChild(currentIndex);
}

bool TransformEnumerator::MoveNext()
{
    // The count is read at every step, so children added during a loop are visited too. If the
    // current child is detached and the rest close the gap, the next step skips one: after child 0
    // leaves, the former child 1 sits at index 0 while the loop moves on to 1.
    const int32_t count = Deref(outer)->get_childCount();
    // The index advances before the test, so it has to start one below the first child: from -1
    // with two children it answers true at 0 and 1, then false at 2.
    return ++currentIndex < count;
}

void RegisterTransformClasses(rt::Image* image)
{
    using namespace rt;
    // Final as well as virtual: these methods fulfil interfaces and are not meant to be
    // overridden.
    constexpr uint32_t V = MethodAttr::Public | MethodAttr::Virtual | MethodAttr::Final;
    using T = Transform;
    ClassBuilder<Space>(image, "TorvoEngine", "Space")
        .value("World", Space::World)
        .value("Self", Space::Self);
    // Implementing IEnumerable is what allows a script to loop over a transform directly. The two
    // parentInternal methods are private, so scripts set the parent through the property with its
    // warning or through SetParent. Overloaded names each need their exact signature, and a new
    // overload needs its own entry.
    ClassBuilder<T, Component>(image, "TorvoEngine", "Transform")
        .implements<IEnumerable>()
        .TORVO_RT_METHOD(T, get_position)
        .TORVO_RT_METHOD(T, set_position)
        .TORVO_RT_METHOD(T, get_localPosition)
        .TORVO_RT_METHOD(T, set_localPosition)
        .TORVO_RT_METHOD(T, get_rotation)
        .TORVO_RT_METHOD(T, set_rotation)
        .TORVO_RT_METHOD(T, get_localRotation)
        .TORVO_RT_METHOD(T, set_localRotation)
        .TORVO_RT_METHOD(T, get_localScale)
        .TORVO_RT_METHOD(T, set_localScale)
        .TORVO_RT_METHOD(T, get_eulerAngles)
        .TORVO_RT_METHOD(T, set_eulerAngles)
        .TORVO_RT_METHOD(T, get_localEulerAngles)
        .TORVO_RT_METHOD(T, set_localEulerAngles)
        .TORVO_RT_METHOD(T, get_right)
        .TORVO_RT_METHOD(T, get_up)
        .TORVO_RT_METHOD(T, get_forward)
        .TORVO_RT_METHOD(T, get_parent)
        .TORVO_RT_METHOD(T, set_parent)
        .TORVO_RT_METHOD(T, get_parentInternal, MethodAttr::Private)
        .TORVO_RT_METHOD(T, set_parentInternal, MethodAttr::Private)
        .TORVO_RT_OVERLOAD(T, SetParent, (void (T::*)(T*)))
        .TORVO_RT_OVERLOAD(T, SetParent, (void (T::*)(T*, bool)))
        .TORVO_RT_METHOD(T, get_worldToLocalMatrix)
        .TORVO_RT_METHOD(T, get_localToWorldMatrix)
        .TORVO_RT_OVERLOAD(T, Translate, (void (T::*)(Vector3, Space)))
        .TORVO_RT_OVERLOAD(T, Translate, (void (T::*)(Vector3)))
        .TORVO_RT_OVERLOAD(T, Translate, (void (T::*)(float, float, float, Space)))
        .TORVO_RT_OVERLOAD(T, Translate, (void (T::*)(float, float, float)))
        .TORVO_RT_OVERLOAD(T, Rotate, (void (T::*)(Vector3, Space)))
        .TORVO_RT_OVERLOAD(T, Rotate, (void (T::*)(Vector3)))
        .TORVO_RT_OVERLOAD(T, Rotate, (void (T::*)(Vector3, float, Space)))
        .TORVO_RT_OVERLOAD(T, Rotate, (void (T::*)(Vector3, float)))
        .TORVO_RT_METHOD(T, RotateAroundInternal, MethodAttr::Private)
        .TORVO_RT_METHOD(T, TransformDirection)
        .TORVO_RT_METHOD(T, InverseTransformDirection)
        .TORVO_RT_METHOD(T, TransformPoint)
        .TORVO_RT_OVERLOAD(T, InverseTransformPoint, (Vector3 (T::*)(Vector3)))
        .TORVO_RT_OVERLOAD(T, InverseTransformPoint, (Vector3 (T::*)(float, float, float)))
        .TORVO_RT_METHOD(T, get_root)
        .TORVO_RT_METHOD(T, get_childCount)
        .TORVO_RT_METHOD(T, SetAsFirstSibling)
        .TORVO_RT_METHOD(T, SetAsLastSibling)
        .TORVO_RT_METHOD(T, Find)
        .TORVO_RT_METHOD(T, FindChild)
        .TORVO_RT_METHOD(T, IsChildOf)
        .TORVO_RT_METHOD(T, GetChild)
        .TORVO_RT_METHOD(T, GetEnumerator, V);
    // Scripts see this type as Enumerator inside Transform, although its C++ name differs; the
    // NestedPublic attribute and nestedIn belong together.
    ClassBuilder<TransformEnumerator>(image, "TorvoEngine", "Enumerator",
                                      TypeAttr::NestedPublic | TypeAttr::Sealed)
        .nestedIn<Transform>()
        .implements<IEnumerator>()
        .TORVO_RT_FIELD(TransformEnumerator, outer, FieldAttr::Private)
        .TORVO_RT_FIELD(TransformEnumerator, currentIndex, FieldAttr::Private)
        .constructor<&TransformEnumerator::Ctor>()
        .TORVO_RT_METHOD(TransformEnumerator, get_Current, V)
        .TORVO_RT_METHOD(TransformEnumerator, MoveNext, V)
        .TORVO_RT_METHOD(TransformEnumerator, Reset, V);
}
} // namespace TorvoEngine
