/*
 * Holds a transform at local x and y of zero and recomputes its local z from the current parent on
 * each late update.
 */
#include "game/ui/DepthPin.h"

#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void DepthPin::Awake()
{
    m_transform = get_transform();
}

void DepthPin::LateUpdate()
{
    TE::Transform* parent = TE::Deref(m_transform)->get_parent();
    if (!TE::Object::op_Implicit(parent))
        return;
    // With an unrotated, unscaled parent at world z 5, the world origin is at local z -5, so the
    // object goes to local z -6, which is world z -1.
    const float z = parent->InverseTransformPoint(TE::Vector3{0.0f, 0.0f, 0.0f}).z;
    m_transform->set_localPosition(TE::Vector3{0.0f, 0.0f, z - 1.0f});
}

void DepthPin::RegisterClass(rt::Image* image)
{
    using D = DepthPin;
    rt::ClassBuilder<D, TE::MonoBehaviour>(image, game::kGameNamespace, "DepthPin",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_transform, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, Awake)
        .TORVO_RT_METHOD(D, LateUpdate);
}
