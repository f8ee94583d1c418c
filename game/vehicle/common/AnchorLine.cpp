/*
 * Keeps a two-vertex line renderer stretched between a local point of this object and a local
 * point of another transform. Awake makes the renderer and Start styles it, which leaves Update to
 * rewrite the two end positions each frame. Show, Hide and Update first test that the renderer is
 * alive, so they do nothing once Remove has got rid of it.
 */
#include "game/vehicle/common/AnchorLine.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

void AnchorLine::Awake()
{
    m_lineRenderer = get_gameObject()->AddComponent<LineRenderer>();
}

void AnchorLine::Start()
{
    LineRenderer* line = Deref(m_lineRenderer);
    line->set_material(m_lineMaterial);
    // Update writes indices 0 and 1, so both vertices have to exist before it runs.
    line->SetVertexCount(2);
    line->SetWidth(kWidth, kWidth);
    const Color black{0.0f, 0.0f, 0.0f, 1.0f};
    line->SetColors(black, black);
}

void AnchorLine::Show()
{
    if (Object::op_Implicit(m_lineRenderer))
        m_lineRenderer->set_enabled(true);
}

void AnchorLine::Hide()
{
    if (Object::op_Implicit(m_lineRenderer))
        m_lineRenderer->set_enabled(false);
}

void AnchorLine::Remove()
{
    Object::Destroy(m_lineRenderer);
}

void AnchorLine::Update()
{
    // When the other transform is unset or destroyed, both vertices stay where the last Update
    // left them; the line is not hidden.
    if (!Object::op_Implicit(m_lineRenderer) || !Object::op_Implicit(m_otherTransform))
        return;
    // The points are stored in local space and converted anew each frame, so the ends stay
    // attached while either object moves or turns.
    m_lineRenderer->SetPosition(0, get_transform()->TransformPoint(m_localPointA));
    m_lineRenderer->SetPosition(1, m_otherTransform->TransformPoint(m_localPointB));
}

void AnchorLine::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<AnchorLine, MonoBehaviour>(image, game::kGameNamespace, "AnchorLine",
                                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(AnchorLine, m_lineMaterial, P)
        .TORVO_RT_FIELD(AnchorLine, m_localPointA, P)
        .TORVO_RT_FIELD(AnchorLine, m_localPointB, P)
        .TORVO_RT_FIELD(AnchorLine, m_otherTransform, P)
        .TORVO_RT_FIELD(AnchorLine, m_lineRenderer, P)
        .TORVO_RT_METHOD(AnchorLine, Awake)
        .TORVO_RT_METHOD(AnchorLine, Start)
        .TORVO_RT_METHOD(AnchorLine, Show)
        .TORVO_RT_METHOD(AnchorLine, Hide)
        .TORVO_RT_METHOD(AnchorLine, Remove)
        .TORVO_RT_METHOD(AnchorLine, Update);
}
