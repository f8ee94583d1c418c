#include "game/ui/menus/MenuSceneController.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/liveops/SkeletonAnimation.h"

namespace TE = TorvoEngine;

void MenuSceneController::Ctor()
{
    GameBehaviour::Ctor();
    m_target = nullptr;
    m_character = nullptr;
    m_introAnimation = nullptr;
    m_introShowing = false;
    m_handOvers = 0;
}

MenuSceneController* MenuSceneController::Find()
{
    auto* found = TE::Object::FindObjectOfType<MenuSceneController>();
    return TE::Object::op_Implicit(found) ? found : nullptr;
}

void MenuSceneController::HandOver()
{
    ++m_handOvers;
    if (TE::Object::op_Implicit(m_target))
    {
        m_target->SetActive(true);
        if (TE::Object::op_Implicit(m_character))
        {
            TE::Vector3 spot = m_target->get_transform()->get_position();
            spot.z += kCharacterDepth;
            m_character->get_transform()->set_position(spot);
        }
    }
    ReplayIntro();
}

void MenuSceneController::ReplayIntro()
{
    m_introShowing = true;
    if (TE::Object::op_Implicit(m_character) && m_introAnimation != nullptr)
        m_character->SetAnimation(0, m_introAnimation, false);
}

void MenuSceneController::RegisterClass(rt::Image* image)
{
    using M = MenuSceneController;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<M, GameBehaviour>(image, game::kGameNamespace, "MenuSceneController",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(M, m_target, Pub)
        .TORVO_RT_FIELD(M, m_character, Pub)
        .TORVO_RT_FIELD(M, m_introAnimation, Pub)
        .TORVO_RT_FIELD(M, m_introShowing, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(M, m_handOvers, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Find, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(M, HandOver)
        .TORVO_RT_METHOD(M, ReplayIntro);
}
