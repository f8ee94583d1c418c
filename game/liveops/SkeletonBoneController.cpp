#include "game/liveops/SkeletonBoneController.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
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
    auto* controller = object->AddComponent<SkeletonBoneController>();
    controller->m_skeleton = skeleton;
    controller->m_boneName = boneName;
    controller->m_mode = mode;
    controller->m_followPosition = followPosition;
    controller->m_followRotation = followRotation;
    controller->m_followScale = followScale;
    return controller;
}

void SkeletonBoneController::RegisterClass(rt::Image* image)
{
    using B = SkeletonBoneController;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "SkeletonBoneController",
                                           rt::TypeAttr::Public)
        .field("m_skeleton", &B::m_skeleton, Pub)
        .field("m_boneName", &B::m_boneName, Pub)
        .field("m_mode", &B::m_mode, Pub)
        .field("m_followPosition", &B::m_followPosition, Pub)
        .field("m_followRotation", &B::m_followRotation, Pub)
        .field("m_followScale", &B::m_followScale, Pub)
        .constructor<&B::Ctor>()
        .method<&B::Create>("Create", rt::MethodAttr::Public | rt::MethodAttr::Static);
}
