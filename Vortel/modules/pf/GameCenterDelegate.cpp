#include "Vortel/modules/pf/GameCenterDelegate.h"

ak::ViewController* GameCenterDelegate::appViewController() const
{
    ak::Window* window = ak::Application::Shared().KeyWindow();
    return window ? window->RootViewController() : nullptr;
}

void GameCenterDelegate::presentGameCenterViewController(
    const std::shared_ptr<ak::ViewController>& controller)
{
    if (ak::ViewController* root = appViewController())
        root->PresentViewController(controller);
}

void GameCenterDelegate::dismissGameCenterViewController()
{
    if (ak::ViewController* root = appViewController())
        root->DismissPresentedViewController();
}

void GameCenterDelegate::showGCView(int viewState)
{
    std::shared_ptr<gk::GameCenterViewController> screen = gk::GameCenterViewController::Create();
    if (!screen)
        return;
    if (m_listener)
        m_listener->onGameCenterViewShown();
    screen->leaderboardIdentifier = category;
    screen->leaderboardTimeScope = timeScope;
    screen->SetGameCenterDelegate(shared_from_this());
    screen->viewState = viewState;
    presentGameCenterViewController(screen);
}

void GameCenterDelegate::GameCenterViewControllerDidFinish(gk::GameCenterViewController& controller)
{
    category = controller.leaderboardIdentifier;
    timeScope = controller.leaderboardTimeScope;
    dismissGameCenterViewController();
    if (m_listener)
        m_listener->onGameCenterViewClosed();
}
