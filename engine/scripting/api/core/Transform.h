// TorvoEngine.Transform: pose in world and local space, hierarchy, point and direction
// conversions, and the convenience operations composed on the script side. Each property read or
// write is one internal call with the value passed by address; nothing here allocates except the
// child enumerator.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/InternalCalls.h"
#include "engine/scripting/api/math/Matrix4x4.h"

namespace TorvoEngine
{
struct Transform : Component
{
    // The pose properties are defined here so that a caller's read or write is the slot load and the
    // one indirect call, with no call into this library first.
    Vector3 get_position()
    {
        Vector3 value{};
        icall::Call<icall::Id::Transform_INTERNAL_get_position>(this, &value);
        return value;
    }
    void set_position(Vector3 value)
    {
        icall::Call<icall::Id::Transform_INTERNAL_set_position>(this, &value);
    }
    Vector3 get_localPosition()
    {
        Vector3 value{};
        icall::Call<icall::Id::Transform_INTERNAL_get_localPosition>(this, &value);
        return value;
    }
    void set_localPosition(Vector3 value)
    {
        icall::Call<icall::Id::Transform_INTERNAL_set_localPosition>(this, &value);
    }
    Quaternion get_rotation()
    {
        Quaternion value{};
        icall::Call<icall::Id::Transform_INTERNAL_get_rotation>(this, &value);
        return value;
    }
    void set_rotation(Quaternion value)
    {
        icall::Call<icall::Id::Transform_INTERNAL_set_rotation>(this, &value);
    }
    Quaternion get_localRotation()
    {
        Quaternion value{};
        icall::Call<icall::Id::Transform_INTERNAL_get_localRotation>(this, &value);
        return value;
    }
    void set_localRotation(Quaternion value)
    {
        icall::Call<icall::Id::Transform_INTERNAL_set_localRotation>(this, &value);
    }
    Vector3 get_localScale()
    {
        Vector3 value{};
        icall::Call<icall::Id::Transform_INTERNAL_get_localScale>(this, &value);
        return value;
    }
    void set_localScale(Vector3 value)
    {
        icall::Call<icall::Id::Transform_INTERNAL_set_localScale>(this, &value);
    }
    Vector3 get_eulerAngles() { return get_rotation().get_eulerAngles(); }
    void set_eulerAngles(Vector3 value) { set_rotation(Quaternion::Euler(value)); }
    Vector3 get_localEulerAngles() { return get_localRotation().get_eulerAngles(); }
    void set_localEulerAngles(Vector3 value) { set_localRotation(Quaternion::Euler(value)); }
    Vector3 get_right() { return get_rotation() * Vector3::get_right(); }
    Vector3 get_up() { return get_rotation() * Vector3::get_up(); }
    Vector3 get_forward() { return get_rotation() * Vector3::get_forward(); }

    Transform* get_parent() { return get_parentInternal(); }
    void set_parent(Transform* value);
    Transform* get_parentInternal();
    void set_parentInternal(Transform* value);
    void SetParent(Transform* parent) { SetParent(parent, true); }
    void SetParent(Transform* parent, bool worldPositionStays);
    Matrix4x4 get_worldToLocalMatrix();
    Matrix4x4 get_localToWorldMatrix();

    void Translate(Vector3 translation, Space relativeTo);
    void Translate(Vector3 translation) { Translate(translation, Space::Self); }
    void Translate(float x, float y, float z, Space relativeTo) { Translate(Vector3{x, y, z}, relativeTo); }
    void Translate(float x, float y, float z) { Translate(Vector3{x, y, z}, Space::Self); }
    void Rotate(Vector3 eulerAngles, Space relativeTo);
    void Rotate(Vector3 eulerAngles) { Rotate(eulerAngles, Space::Self); }
    void Rotate(Vector3 axis, float angle, Space relativeTo);
    void Rotate(Vector3 axis, float angle) { Rotate(axis, angle, Space::Self); }
    void RotateAroundInternal(Vector3 axis, float angle);

    Vector3 TransformDirection(Vector3 direction);
    Vector3 InverseTransformDirection(Vector3 direction);
    Vector3 TransformPoint(Vector3 position);
    // A count that moves with every pose, rect or parent link written in the transform hierarchy this
    // transform is in (all of it, from its root), and in `hierarchy` a number no other hierarchy has:
    // while both stay, every world-space value of the hierarchy (positions, rotations, rect corners)
    // stands. 0 and 0 before the hierarchy's poses were first laid out.
    int64_t GetHierarchyPoseVersion(int64_t* hierarchy);
    Vector3 InverseTransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(float x, float y, float z)
    {
        return InverseTransformPoint(Vector3{x, y, z});
    }

    Transform* get_root();
    int32_t get_childCount();
    void SetAsFirstSibling();
    void SetAsLastSibling();
    Transform* Find(rt::String* name);
    Transform* FindChild(rt::String* name) { return Find(name); }
    bool IsChildOf(Transform* parent);
    Transform* GetChild(int32_t index);
    rt::IEnumerator* GetEnumerator();
};

// TorvoEngine.Transform/Enumerator: walks the children, reading the child count at every step.
struct TransformEnumerator : rt::Object
{
    Transform* outer;
    int32_t currentIndex;

    void Ctor(Transform* transform)
    {
        outer = transform;
        currentIndex = -1;
    }
    rt::Object* get_Current();
    bool MoveNext();
    void Reset() { currentIndex = -1; }
};

void RegisterTransformClasses(rt::Image* image);
} // namespace TorvoEngine
