/*
 * Ties a scene object to one bone of a skeleton, in one direction or the other. Create builds the
 * object and fills in the controller, and each late update runs Apply. In follow mode Apply maps
 * the bone's transform through the skeleton object's transform into the scene. Otherwise it maps
 * the object back into the skeleton's space, makes that relative to the parent bone and stores it
 * as an override, which OnDestroy takes away again.
 */
#include "game/liveops/SkeletonBoneController.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "game/core/GameConstants.h"
#include "game/liveops/SkeletonAnimation.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void SkeletonBoneController::Ctor()
{
    MonoBehaviour::Ctor();
    m_skeleton = nullptr;
    m_boneName = nullptr;
    m_mode = kFollow;
    m_followPosition = m_followRotation = m_followScale = true;
}

SkeletonBoneController* SkeletonBoneController::Create(SkeletonAnimation* skeleton, rt::String* boneName,
                                                       int32_t mode, bool followPosition, bool followRotation,
                                                       bool followScale, TE::Transform* parent)
{
    if (!TE::Object::op_Implicit(skeleton) || rt::StringLength(boneName) == 0)
        return nullptr;
    auto* object = rt::NewObject<TE::GameObject>(boneName);
    if (TE::Object::op_Implicit(parent))
        object->get_transform()->SetParent(parent, false);
    // Until m_skeleton is set below, Apply returns without doing anything.
    auto* controller = object->AddComponent<SkeletonBoneController>();
    controller->m_skeleton = skeleton;
    controller->m_boneName = boneName;
    controller->m_mode = mode;
    controller->m_followPosition = followPosition;
    controller->m_followRotation = followRotation;
    controller->m_followScale = followScale;
    return controller;
}

namespace
{
// Degrees per radian, about 57.3: multiplying turns radians into degrees, dividing turns them
// back.
constexpr double kDegrees = 180.0 / 3.14159265358979323846;

// The turn about z of a rotation, in degrees (the bones are flat: their objects turn about z only).
float ZAngle(TE::Quaternion q)
{
    const double w = q.w, x = q.x, y = q.y, z = q.z;
    return static_cast<float>(std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z)) * kDegrees);
}

// A quaternion holds half the angle: 90 degrees gives z = w = 0.7071. ZAngle reads the turn back
// without whole turns, so 270 comes back as -90.
TE::Quaternion ZRotation(float degrees)
{
    const double half = static_cast<double>(degrees) / kDegrees * 0.5;
    return TE::Quaternion{0.0f, 0.0f, static_cast<float>(std::sin(half)), static_cast<float>(std::cos(half))};
}
} // namespace

void SkeletonBoneController::Apply()
{
    if (!TE::Object::op_Implicit(m_skeleton) || !m_skeleton->HasBone(m_boneName))
        return;
    TE::Transform* own = get_transform();
    TE::Transform* space = m_skeleton->get_transform();
    if (m_mode == kFollow)
    {
        const TE::Vector3 bone = m_skeleton->GetBoneWorld(m_boneName);
        if (m_followPosition)
        {
            // The object keeps its own depth in the skeleton's space, since bone.z is an angle.
            const float z = space->InverseTransformPoint(own->get_position()).z;
            own->set_position(space->TransformPoint(TE::Vector3{bone.x, bone.y, z}));
        }
        // Angles about z simply add up: a skeleton turned 30 with a bone at 45 gives 75. Any tilt
        // the object had about x or y is replaced.
        if (m_followRotation)
            own->set_rotation(ZRotation(ZAngle(space->get_rotation()) + bone.z));
        return;
    }
    // Override: the object's place in the skeleton's space, then relative to the bone's parent.
    const TE::Vector3 parent = m_skeleton->GetBoneParentWorld(m_boneName);
    const TE::Vector3 world = space->InverseTransformPoint(own->get_position());
    // The offset from the parent bone is turned back by the parent's rotation. With the parent at
    // (10, 0) turned 90 and the object at (10, 5), the offset (0, 5) becomes the local position
    // (5, 0). m_followPosition is not read in this mode.
    const double radians = static_cast<double>(parent.z) / kDegrees;
    const double c = std::cos(radians), s = std::sin(radians);
    const double dx = static_cast<double>(world.x) - parent.x, dy = static_cast<double>(world.y) - parent.y;
    const TE::Vector3 current = m_skeleton->GetBoneWorld(m_boneName);
    // World minus parent gives the bone's present local rotation, so it stays as it is unless the
    // flag is set.
    float rotation = current.z - parent.z;
    if (m_followRotation)
        rotation = ZAngle(own->get_rotation()) - ZAngle(space->get_rotation()) - parent.z;
    // fmod keeps the sign and drops whole turns: 400 becomes 40 and -400 becomes -40.
    m_skeleton->SetBoneOverride(m_boneName, static_cast<float>(c * dx + s * dy), static_cast<float>(c * dy - s * dx),
                                static_cast<float>(std::fmod(static_cast<double>(rotation), 360.0)));
}

// A follower sets no override, so it must not clear one that another controller may hold on the
// same bone.
void SkeletonBoneController::OnDestroy()
{
    if (m_mode == kOverride && TE::Object::op_Implicit(m_skeleton))
        m_skeleton->ClearBoneOverride(m_boneName);
}

void SkeletonBoneController::RegisterClass(rt::Image* image)
{
    using B = SkeletonBoneController;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "SkeletonBoneController",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_skeleton, Pub)
        .TORVO_RT_FIELD(B, m_boneName, Pub)
        .TORVO_RT_FIELD(B, m_mode, Pub)
        .TORVO_RT_FIELD(B, m_followPosition, Pub)
        .TORVO_RT_FIELD(B, m_followRotation, Pub)
        .TORVO_RT_FIELD(B, m_followScale, Pub)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Apply)
        .TORVO_RT_METHOD(B, LateUpdate)
        .TORVO_RT_METHOD(B, OnDestroy)
        .TORVO_RT_METHOD(B, Create, rt::MethodAttr::Public | rt::MethodAttr::Static);
}
