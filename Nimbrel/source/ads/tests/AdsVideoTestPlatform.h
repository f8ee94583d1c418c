#pragma once
// The headless platform under the video tests: a fresh run loop and presenter, a key window with a root
// controller to present on, the headless back end's virtual clock and the player's scripts forgotten.
#include "platform/appkit/AVPlayer.h"
#include "platform/appkit/Backend.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/Presenter.h"
#include "platform/appkit/UIKit.h"

#include <functional>
#include <memory>

namespace adstest
{

class VideoPlatform
{
public:
    VideoPlatform()
    {
        ak::RunLoop::Main().ResetForTests();
        ak::Presenter::Shared().ResetForTests();
        ak::AVScripts::Reset();
        m_backend = new ak::HeadlessBackend();
        ak::InstallBackend(std::unique_ptr<ak::Backend>(m_backend));
        m_window->SetRootViewController(m_root);
        ak::Presenter::Shared().AddWindow(m_window);
        m_window->MakeKeyAndVisible();
    }
    ~VideoPlatform()
    {
        ak::AVScripts::Reset();
        ak::Presenter::Shared().ResetForTests();
        ak::RunLoop::Main().ResetForTests();
        ak::Application::Shared().SetKeyWindow(nullptr);
        ak::RemoveBackend();
    }
    VideoPlatform(const VideoPlatform&) = delete;
    VideoPlatform& operator=(const VideoPlatform&) = delete;

    // Lets virtual seconds pass in tenths, the run loop delivering what is due at each; `each` runs after
    // every step.
    void run(double seconds, const std::function<void()>& each = {})
    {
        for (int i = 0; i < int(seconds * 10 + 0.5); ++i)
        {
            m_backend->AdvanceTime(0.1);
            m_backend->Turn();
            if (each)
                each();
        }
        m_backend->Turn();
    }
    // One turn of the run loop, no time passing.
    void turn() { m_backend->Turn(); }

private:
    ak::HeadlessBackend* m_backend = nullptr;
    std::shared_ptr<ak::Window> m_window = std::make_shared<ak::Window>(ak::Rect{{0, 0}, {480, 320}});
    std::shared_ptr<ak::ViewController> m_root = std::make_shared<ak::ViewController>();
};

} // namespace adstest
