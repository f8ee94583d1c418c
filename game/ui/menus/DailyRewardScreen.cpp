#include "game/ui/menus/DailyRewardScreen.h"

#include "engine/scripting/api/core/GameObject.h"
#include "game/core/GameConstants.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/menus/DailyRewardManager.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

void DailyRewardScreen::Show()
{
    if (GameStateAccess* access = GameStateAccess::get_Instance(); !TE::Object::RtIsNull(access))
        access->SetState(0);
    get_gameObject()->SetActive(true);
    if (!TE::Object::RtIsNull(m_openerObject))
        m_openerObject->get_gameObject()->SetActive(false);
}

void DailyRewardScreen::Close()
{
    if (m_rewardReady)
        return;
    if (GameStateAccess* access = GameStateAccess::get_Instance(); !TE::Object::RtIsNull(access))
        access->SetState(1);
    DailyRewardManager::SetScreenOpen(false);
    get_gameObject()->SetActive(false);
    if (!TE::Object::RtIsNull(m_openerObject))
        m_openerObject->get_gameObject()->SetActive(true);
}

void DailyRewardScreen::OnKeyPressed(int32_t key)
{
    if (key == 27)
        Close();
}

void DailyRewardScreen::RegisterClass(rt::Image* image)
{
    using S = DailyRewardScreen;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "DailyRewardScreen",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .field("m_openerObject", &S::m_openerObject, rt::FieldAttr::Public)
        .field("m_rewardReady", &S::m_rewardReady, P)
        .constructor<&S::Ctor>()
        .method<&S::Show>("Show")
        .method<&S::Close>("Close")
        .method<&S::OnKeyPressed>("OnKeyPressed");
}
