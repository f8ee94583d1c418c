/*
 * Lets other screens bring the main menu back without holding a reference to it: ShowNamedMenu
 * finds the screen by object name and passes control to ShowMenu, which does the work on the
 * instance.
 */
#include "game/ui/MainMenuScreen.h"

#include "game/core/GameConstants.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/ScreenServices.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

bool MainMenuScreen::ShowNamedMenu()
{
    TE::GameObject* holder = TE::GameObject::Find(rt::StringNew(kObjectName));
    MainMenuScreen* screen = TE::Object::op_Implicit(holder) ? holder->GetComponent<MainMenuScreen>() : nullptr;
    if (!TE::Object::op_Implicit(screen))
        return false;
    // ShowMenu may do nothing because the menu is busy, and the result is still true: it tells
    // that the screen was found, not that the menu was shown.
    screen->ShowMenu();
    return true;
}

void MainMenuScreen::ShowMenu()
{
    if (s_isBusy)
        return;
    // Each panel is tested by itself, so a scene that has just one of them still works.
    if (TE::Object::op_Implicit(m_menuPanel))
        m_menuPanel->SetActive(true);
    if (TE::Object::op_Implicit(m_coverPanel))
        m_coverPanel->SetActive(false);
    if (GameStateAccess* holder = GameStateAccess::get_Instance())
        holder->SetState(1);
    // The instance is requested only once one is known to exist.
    if (AchievementManager::IsInstantiated())
        if (AchievementManager* achievements = AchievementManager::get_Instance();
            achievements->get_Backend() != nullptr)
            achievements->LoadAchievements();
}

void MainMenuScreen::RegisterClass(rt::Image* image)
{
    using M = MainMenuScreen;
    rt::ClassBuilder<M, TE::MonoBehaviour>(image, game::kGameNamespace, "MainMenuScreen",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(M, s_isBusy, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(M, m_menuPanel, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(M, m_coverPanel, rt::FieldAttr::Public)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, ShowMenu);
}
