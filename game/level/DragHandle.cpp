/*
 * Turns HUD input codes into a drag and puts the handle back on its anchor between drags. Codes
 * enter through OnInputBody, Input changes the drag state and fires the callbacks, and Update and
 * LateUpdate act on the flags that Input leaves behind. A missing release is fed back through
 * Input, so a drag ends by one path only.
 */
#include "game/level/DragHandle.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/services/InputLockRegistry.h"

namespace TE = TorvoEngine;

void DragHandle::OnInputBody(int32_t code, rt::Object* data)
{
    // Data of another type gives the origin, which matters for a move only: the release branch
    // never reads the position.
    auto* event = rt::As<WidgetInputEvent>(data);
    Input(code, event != nullptr ? event->position : TE::Vector3{0.0f, 0.0f, 0.0f});
}

void DragHandle::Input(int32_t code, TE::Vector3 position)
{
    if (code == kRelease && m_dragging)
    {
        // Cleared before the callback, so a release raised from inside m_onDragEnd finds no drag
        // and cannot fire it twice.
        m_dragging = false;
        if (m_onDragEnd != nullptr)
            m_onDragEnd->Invoke();
    }
    else if (code == kMove)
    {
        if (!m_dragging)
        {
            m_dragging = true;
            if (m_onDragStart != nullptr)
                m_onDragStart->Invoke();
        }
        TE::Camera* camera = GameBehaviour::get_MainCamera();
        const TE::Vector3 world = TE::Object::op_Implicit(camera) ? camera->ScreenToWorldPoint(position) : position;
        TE::Transform* parent = get_transform()->get_parent();
        const TE::Vector3 local = TE::Object::op_Implicit(parent) ? parent->InverseTransformPoint(world) : world;
        // Depth is pinned to -1 in the parent's space, whatever z the camera conversion gave.
        get_transform()->set_localPosition(TE::Vector3{local.x, local.y, -1.0f});
        if (m_onMoved != nullptr)
            m_onMoved->Invoke(local.x);
    }
    m_lastInputCode = code;
    m_inputThisFrame = true;
}

void DragHandle::Update()
{
    if (m_dragging || !TE::Object::op_Implicit(m_anchor))
        return;
    // An anchor at (2, 3, 5) puts the handle at (2, 3, 4).
    const TE::Vector3 at = m_anchor->get_position();
    get_transform()->set_position(TE::Vector3{at.x, at.y, at.z - 1.0f});
}

void DragHandle::LateUpdate()
{
    if (m_inputThisFrame || m_lastInputCode == kRelease)
    {
        m_inputThisFrame = false;
        return;
    }
    // Input notes this release as the last code, so the following frames return early above until
    // another code arrives.
    Input(kRelease, TE::Input::get_mousePosition());
}

void DragHandle::RegisterClass(rt::Image* image)
{
    using D = DragHandle;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::RegisterDelegate<DragMovedHandler>(image, game::kGameNamespace, "DragMovedHandler");
    rt::ClassBuilder<D, HudElement>(image, game::kGameNamespace, "DragHandle",
                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(D, m_anchor, Pub)
        .TORVO_RT_FIELD(D, m_onMoved, Pub | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(D, m_onDragStart, Pub | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(D, m_onDragEnd, Pub | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(D, m_dragging, P)
        .TORVO_RT_FIELD(D, m_inputThisFrame, P)
        .TORVO_RT_FIELD(D, m_lastInputCode, P)
        .constructor<&D::Ctor>()
        .method<&D::OnInputBody>("OnInput", rt::MethodAttr::Public | rt::MethodAttr::Virtual)
        .TORVO_RT_METHOD(D, Update)
        .TORVO_RT_METHOD(D, LateUpdate);
}
