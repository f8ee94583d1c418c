// Native bodies of TorvoEngine.Transform. Every call has an object receiver; vectors, rotations and
// matrices cross by address with the same layout on both sides.
#include <cstring>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Quaternion.h"
#include "engine/core/math/Vector3.h"
#include "engine/objects/transform/Transform.h"
#include "engine/objects/transform/TransformTree.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/scripting/api/core/Transform.h"

namespace
{
using TorvoEngine::Matrix4x4;
using TorvoEngine::Quaternion;
using TorvoEngine::Vector3;
using ScriptTransform = TorvoEngine::Transform;
namespace icall = TorvoEngine::icall;
using icall::Id;

// In and Out reinterpret raw bytes, so a size mismatch must stop the build. The asserts don't see
// a reordered field; the order of components must match too.
static_assert(sizeof(Vector3) == sizeof(Vector3f));
static_assert(sizeof(Quaternion) == sizeof(Quaternionf));
static_assert(sizeof(Matrix4x4) == sizeof(Matrix4x4f));

// Turns the script object into the engine's transform. In this file the plain name Transform is
// the engine class and ScriptTransform the script one, and the math types ending in f are the
// engine's.
inline Transform* Self(ScriptTransform* self)
{
    return bindings::Receiver<Transform>(self);
}
// Gives a view of the caller's memory, not a copy, so the reference must not be kept after the
// call. The pointer is not checked for null.
inline const Vector3f& In(const Vector3* v)
{
    return *reinterpret_cast<const Vector3f*>(v);
}
inline const Quaternionf& In(const Quaternion* q)
{
    return *reinterpret_cast<const Quaternionf*>(q);
}
// Copies the value into the caller's storage. The source may be a temporary returned by a getter,
// since it lives until the call to Out has finished.
inline void Out(Vector3* out, const Vector3f& v)
{
    std::memcpy(out, &v, sizeof(v));
}
inline void Out(Quaternion* out, const Quaternionf& q)
{
    std::memcpy(out, &q, sizeof(q));
}
inline void Out(Matrix4x4* out, const Matrix4x4f& m)
{
    std::memcpy(out, &m, sizeof(m));
}

// The getters share this shape: resolve the receiver, ask the engine, copy the result out through
// the last parameter. Nothing is cached here.
void GetPosition(ScriptTransform* self, Vector3* out)
{
    Out(out, Self(self)->GetPosition());
}
void SetPosition(ScriptTransform* self, Vector3* value)
{
    Self(self)->SetPosition(In(value));
}
void GetLocalPosition(ScriptTransform* self, Vector3* out)
{
    Out(out, Self(self)->GetLocalPosition());
}
void SetLocalPosition(ScriptTransform* self, Vector3* value)
{
    Self(self)->SetLocalPosition(In(value));
}
void GetRotation(ScriptTransform* self, Quaternion* out)
{
    Out(out, Self(self)->GetRotation());
}
void SetRotation(ScriptTransform* self, Quaternion* value)
{
    Self(self)->SetRotation(In(value));
}
void GetLocalRotation(ScriptTransform* self, Quaternion* out)
{
    Out(out, Self(self)->GetLocalRotation());
}
void SetLocalRotation(ScriptTransform* self, Quaternion* value)
{
    Self(self)->SetLocalRotation(In(value));
}
void GetLocalScale(ScriptTransform* self, Vector3* out)
{
    Out(out, Self(self)->GetLocalScale());
}
void SetLocalScale(ScriptTransform* self, Vector3* value)
{
    Self(self)->SetLocalScale(In(value));
}
ScriptTransform* GetParentInternal(ScriptTransform* self)
{
    return bindings::Result<ScriptTransform>(Self(self)->GetParent());
}
// The property setter has no flag to pass on, so it asks for the world pose to be kept, just as
// SetParent does when worldPositionStays is true.
void SetParentInternal(ScriptTransform* self, ScriptTransform* parent)
{
    Self(self)->SetParent(bindings::Argument<Transform>(parent), kKeepWorldPose);
}
// With worldPositionStays false the local pose is kept instead, so the object may move in the
// world under its new parent.
void SetParent(ScriptTransform* self, ScriptTransform* parent, bool worldPositionStays)
{
    Self(self)->SetParent(bindings::Argument<Transform>(parent),
                          worldPositionStays ? kKeepWorldPose : kKeepLocalPose);
}
void GetWorldToLocalMatrix(ScriptTransform* self, Matrix4x4* out)
{
    Out(out, Self(self)->GetWorldToLocalMatrix());
}
void GetLocalToWorldMatrix(ScriptTransform* self, Matrix4x4* out)
{
    Out(out, Self(self)->GetLocalToWorldMatrix());
}
// The axis is read by address and the angle is handed on unchanged, with no unit conversion at
// this level.
void RotateAroundInternal(ScriptTransform* self, Vector3* axis, float angle)
{
    Self(self)->RotateAround(In(axis), angle);
}
void TransformDirection(ScriptTransform* self, Vector3* direction, Vector3* out)
{
    Out(out, Self(self)->TransformDirection(In(direction)));
}
void InverseTransformDirection(ScriptTransform* self, Vector3* direction, Vector3* out)
{
    Out(out, Self(self)->InverseTransformDirection(In(direction)));
}
void TransformPoint(ScriptTransform* self, Vector3* point, Vector3* out)
{
    Out(out, Self(self)->TransformPoint(In(point)));
}
void InverseTransformPoint(ScriptTransform* self, Vector3* point, Vector3* out)
{
    Out(out, Self(self)->InverseTransformPoint(In(point)));
}
ScriptTransform* GetRoot(ScriptTransform* self)
{
    // The engine answers a reference here, unlike GetParent, so its address is taken to wrap it
    // for the script.
    return bindings::Result<ScriptTransform>(&Self(self)->GetRoot());
}
int32_t GetChildCount(ScriptTransform* self)
{
    return Self(self)->GetChildCount();
}
void SetAsFirstSibling(ScriptTransform* self)
{
    Self(self)->SetSiblingIndex(0, true);
}
void SetAsLastSibling(ScriptTransform* self)
{
    // The largest int32 value stands for the last place, so the number of siblings need not be
    // looked up first.
    Self(self)->SetSiblingIndex(0x7FFFFFFF, true);
}
ScriptTransform* Find(ScriptTransform* self, rt::String* name)
{
    Transform* transform = Self(self);
    // The converted name is held in a local so that the pointer from c_str() stays valid while the
    // engine searches. The receiver is resolved before the name is converted.
    const std::string path = bindings::ToEngine(name);
    return bindings::Result<ScriptTransform>(transform->Find(path.c_str(), false));
}
bool IsChildOf(ScriptTransform* self, ScriptTransform* parent)
{
    Transform* transform = Self(self);
    // The parent goes through Receiver, not Argument as in SetParent, because it is dereferenced
    // below and so has to be a real object.
    Transform* ancestor = bindings::Receiver<Transform>(parent);
    return transform->IsChildOf(*ancestor);
}
ScriptTransform* GetChild(ScriptTransform* self, int32_t index)
{
    Transform* transform = Self(self);
    // The child list is indexed directly below, so this check is what keeps the index in range.
    // With three children, 0 to 2 pass while -1 and 3 raise.
    if (index < 0 || index >= transform->GetChildCount())
        Scripting::RaiseTorvoException("Transform child out of bounds");
    // A damaged stored hierarchy can hold an entry that names no transform: the script gets null.
    return bindings::Result<ScriptTransform>(transform->GetChildrenInternal()[index].Get());
}
} // namespace

// Ties each script entry point to its body. The bodies have internal linkage, so they are reached
// from outside only through the pointers registered here; a new body needs its own line.
void RegisterTransformBindings()
{
    // Answers two numbers: the tree's serial through the pointer and its pose version as the
    // result. A version belongs to the tree with that serial, so a caller comparing versions
    // should compare serials too.
    icall::Register<Id::Transform_GetHierarchyPoseVersion>(
        [](ScriptTransform* self, int64_t* hierarchy) -> int64_t
        {
            // A transform without a tree gives 0 for both, and the out value is written in either
            // case.
            const TransformTree* tree = Self(self)->GetTree();
            *hierarchy = tree != nullptr ? static_cast<int64_t>(tree->m_Serial) : 0;
            return tree != nullptr ? static_cast<int64_t>(tree->PoseVersion()) : 0;
        });
    // The entries with INTERNAL in their ids pass vectors, rotations or matrices by address, which
    // is why their getters return void.
    icall::Register<Id::Transform_INTERNAL_get_position>(&GetPosition);
    icall::Register<Id::Transform_INTERNAL_set_position>(&SetPosition);
    icall::Register<Id::Transform_INTERNAL_get_localPosition>(&GetLocalPosition);
    icall::Register<Id::Transform_INTERNAL_set_localPosition>(&SetLocalPosition);
    icall::Register<Id::Transform_INTERNAL_get_rotation>(&GetRotation);
    icall::Register<Id::Transform_INTERNAL_set_rotation>(&SetRotation);
    icall::Register<Id::Transform_INTERNAL_get_localRotation>(&GetLocalRotation);
    icall::Register<Id::Transform_INTERNAL_set_localRotation>(&SetLocalRotation);
    icall::Register<Id::Transform_INTERNAL_get_localScale>(&GetLocalScale);
    icall::Register<Id::Transform_INTERNAL_set_localScale>(&SetLocalScale);
    // These two serve the parent property; the separate SetParent entry carries the extra flag.
    icall::Register<Id::Transform_get_parentInternal>(&GetParentInternal);
    icall::Register<Id::Transform_set_parentInternal>(&SetParentInternal);
    icall::Register<Id::Transform_SetParent>(&SetParent);
    icall::Register<Id::Transform_INTERNAL_get_worldToLocalMatrix>(&GetWorldToLocalMatrix);
    icall::Register<Id::Transform_INTERNAL_get_localToWorldMatrix>(&GetLocalToWorldMatrix);
    icall::Register<Id::Transform_INTERNAL_CALL_RotateAroundInternal>(&RotateAroundInternal);
    icall::Register<Id::Transform_INTERNAL_CALL_TransformDirection>(&TransformDirection);
    icall::Register<Id::Transform_INTERNAL_CALL_InverseTransformDirection>(&InverseTransformDirection);
    icall::Register<Id::Transform_INTERNAL_CALL_TransformPoint>(&TransformPoint);
    icall::Register<Id::Transform_INTERNAL_CALL_InverseTransformPoint>(&InverseTransformPoint);
    // From here on objects, strings and plain numbers cross directly, with no In or Out.
    icall::Register<Id::Transform_get_root>(&GetRoot);
    icall::Register<Id::Transform_get_childCount>(&GetChildCount);
    icall::Register<Id::Transform_SetAsFirstSibling>(&SetAsFirstSibling);
    icall::Register<Id::Transform_SetAsLastSibling>(&SetAsLastSibling);
    icall::Register<Id::Transform_Find>(&Find);
    icall::Register<Id::Transform_IsChildOf>(&IsChildOf);
    icall::Register<Id::Transform_GetChild>(&GetChild);
}
