/*
 * At start, sets its own renderer's visibility, then clones the prefab at its own position and
 * rotation and, if asked, makes the clone its child; the registration of the touch event's value
 * type is here as well.
 */
#include "game/ui/PrefabSpawner.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void PrefabSpawner::Ctor()
{
    MonoBehaviour::Ctor();
    // Both flags start true, so a component left at its defaults shows its renderer and adopts the
    // copy.
    m_parentToSpawner = true;
    m_rendererVisible = true;
}

void PrefabSpawner::Start()
{
    rt::Frame frame;
    // Done before the prefab test, so the visibility setting applies even when no prefab is set.
    if (auto* renderer = GetComponent<TE::Renderer>(); TE::Object::op_Implicit(renderer))
        renderer->set_enabled(m_rendererVisible);
    if (!TE::Object::op_Implicit(m_prefab))
        return;
    TE::Transform* self = get_transform();
    auto* copy = rt::Cast<TE::GameObject>(
        TE::Object::Instantiate(static_cast<TE::Object*>(m_prefab), self->get_position(), self->get_rotation()));
    // Parenting follows the placement, which was given as the spawner's own position and rotation.
    if (m_parentToSpawner && TE::Object::op_Implicit(copy))
        copy->get_transform()->set_parent(self);
}

void PrefabSpawner::RegisterClass(rt::Image* image)
{
    using S = PrefabSpawner;
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "PrefabSpawner",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_prefab, Stored)
        .TORVO_RT_FIELD(S, m_parentToSpawner, Stored)
        .TORVO_RT_FIELD(S, m_rendererVisible, Stored)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, Start);
}

void InputEvent::RegisterClass(rt::Image* image)
{
    // Registers just the two fields; Make is left out, as is any constructor.
    rt::ClassBuilder<InputEvent>(image, game::kGameNamespace, "InputEvent",
                                 rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(InputEvent, m_kind, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(InputEvent, m_position, rt::FieldAttr::Public);
}
