/*
 * Puts the scene's overlay in front of a tagged object on request. Awake registers the presenter
 * in s_instance, the static Show forwards to it, and ShowOverlay does the placing and starting;
 * true means the overlay was activated, with or without an animation.
 */
#include "game/level/OverlayPresenter.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
bool OverlayLive(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}
} // namespace

void OverlayPresenter::Ctor()
{
    MonoBehaviour::Ctor();
    m_overlay = nullptr;
    m_targetTag = rt::StringNew(kDefaultTag);
    m_distance = kDefaultDistance;
}

void OverlayPresenter::Awake()
{
    s_instance = this;
}

void OverlayPresenter::OnDestroy()
{
    // When another presenter has awoken since, s_instance is that one and must stay.
    if (s_instance == this)
        s_instance = nullptr;
}

bool OverlayPresenter::Show()
{
    if (s_instance == nullptr || !OverlayLive(s_instance))
        return false;
    return s_instance->ShowOverlay();
}

bool OverlayPresenter::ShowOverlay()
{
    if (!OverlayLive(m_overlay))
        return false;
    TE::GameObject* target = TE::GameObject::FindWithTag(m_targetTag);
    if (!OverlayLive(target))
    {
        TE::Debug::LogWarning(rt::StringNew("OverlayPresenter: no object carries the overlay's target tag"));
        return false;
    }
    TE::Transform* anchor = target->get_transform();
    // Placed before it is activated, so it does not appear at its old place. With the target at
    // (0, 0, -10) facing +z and a distance of 1, the overlay goes to (0, 0, -9); its rotation is
    // left as it is.
    m_overlay->get_transform()->set_position(anchor->get_position() + anchor->get_forward() * m_distance);
    m_overlay->SetActive(true);
    auto* animation = m_overlay->GetComponent<TE::Animation>();
    if (OverlayLive(animation))
    {
        // Comes after activation, since an animation on an inactive object does not play; the
        // rewind makes a repeated show start from the beginning.
        animation->Rewind();
        animation->Play();
    }
    return true;
}

void OverlayPresenter::RegisterClass(rt::Image* image)
{
    using O = OverlayPresenter;
    rt::ClassBuilder<O, TE::MonoBehaviour>(image, game::kGameNamespace, "OverlayPresenter",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(O, m_overlay, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(O, m_targetTag, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(O, m_distance, rt::FieldAttr::Public)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, Awake)
        .TORVO_RT_METHOD(O, OnDestroy)
        .TORVO_RT_METHOD(O, Show, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(O, ShowOverlay);
}
