#pragma once
// The screen the ad views' unit tests show ads on: the headless back end with its virtual clock, one
// screen at scale 2 (480 by 320 points unless a test asks for another size), and the game's key window
// whose root controller has a view.
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/Presenter.h"
#include "platform/appkit/UIKit.h"

#include <gtest/gtest.h>

#include <memory>

namespace adstest
{

class AdsScreenTest : public ::testing::Test
{
protected:
    explicit AdsScreenTest(ak::Size size = {480, 320})
        : m_size(size), m_game(std::make_shared<ak::Window>(ak::Rect{{0, 0}, size}))
    {
    }
    void SetUp() override
    {
        ak::RunLoop::Main().ResetForTests();
        ak::Presenter::Shared().ResetForTests();
        m_backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_backend));
        ak::Screen screen;
        screen.boundsSize = m_size;
        screen.scale = 2.0;
        ak::Screen::SetScreens({screen});
        m_root->SetView(std::make_shared<ak::View>(ak::Rect{{0, 0}, m_size}));
        m_game->SetRootViewController(m_root);
        ak::Presenter::Shared().AddWindow(m_game);
        m_game->MakeKeyAndVisible();
    }
    void TearDown() override
    {
        ak::Presenter::Shared().ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        ak::Application::Shared().SetKeyWindow(nullptr);
        ak::RemoveBackend();
    }
    // Lets the time pass and the run loop deliver what is due.
    void settle(double seconds = 0)
    {
        m_backend->AdvanceTime(seconds);
        for (int i = 0; i < 3; ++i)
            m_backend->Turn();
    }

    ak::Size m_size;
    ak::HeadlessBackend* m_backend = nullptr;
    std::shared_ptr<ak::Window> m_game;
    std::shared_ptr<ak::ViewController> m_root = std::make_shared<ak::ViewController>();
};

} // namespace adstest
