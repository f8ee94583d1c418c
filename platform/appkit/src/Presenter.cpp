/*
 * Keeps the list of windows with their levels and the links from presented controllers to the ones
 * presenting them, and sends the appear and disappear callbacks around each change. Windows and
 * presented controllers are held weakly, so entries can expire in place; they are pruned when a
 * window is added or a controller presented. An unanimated change completes before the call
 * returns, while an animated one marks the controller as in transition and completes from the main
 * run loop. Delayed work carries the generation it was queued under, and does nothing once a reset
 * has raised it.
 */
#include "platform/appkit/Presenter.h"

#include "platform/appkit/Foundation.h"

#include <algorithm>

namespace ak
{

Presenter& Presenter::Shared()
{
    static Presenter presenter;
    return presenter;
}

void Presenter::Prune()
{
    std::erase_if(m_Windows, [](const WindowEntry& e) { return e.window.expired(); });
    std::erase_if(m_Links, [](const Link& l) { return l.presented.expired(); });
}

void Presenter::AddWindow(const std::shared_ptr<Window>& window, double level)
{
    Prune();
    if (!window)
        return;
    // A window already listed keeps its place and takes the new level: adding A, B, then A at 5
    // leaves A(5), B.
    for (WindowEntry& e : m_Windows)
        if (e.window.lock() == window)
        {
            e.level = level;
            return;
        }
    m_Windows.push_back({window, level});
}

void Presenter::SetWindowLevel(const Window* window, double level)
{
    for (WindowEntry& e : m_Windows)
        if (e.window.lock().get() == window)
            e.level = level;
}

double Presenter::WindowLevel(const Window* window) const
{
    for (const WindowEntry& e : m_Windows)
        if (e.window.lock().get() == window)
            return e.level;
    return kWindowLevelNormal;
}

Window* Presenter::FirstWindow() const
{
    // Goes by the order of adding, not by level. The pointer doesn't own the window, so something
    // else must keep it alive.
    for (const WindowEntry& e : m_Windows)
        if (std::shared_ptr<Window> w = e.window.lock())
            return w.get();
    return nullptr;
}

ViewController* Presenter::PresentingViewController(const ViewController* controller) const
{
    for (const Link& l : m_Links)
        if (std::shared_ptr<ViewController> p = l.presented.lock(); p.get() == controller)
            return l.presenting;
    return nullptr;
}

bool Presenter::IsTransitioning(const ViewController* controller) const
{
    return std::find(m_Transitioning.begin(), m_Transitioning.end(), controller) != m_Transitioning.end();
}

void Presenter::Present(ViewController& presenting, std::shared_ptr<ViewController> controller, bool animated)
{
    if (!controller || presenting.PresentedViewController() != nullptr)
        return;
    Prune();
    ViewController* raw = controller.get();
    m_Links.push_back({&presenting, controller});
    presenting.PresentViewController(controller);
    raw->ViewWillAppear(animated);
    if (!animated)
    {
        raw->ViewDidAppear(false);
        return;
    }
    m_Transitioning.push_back(raw);
    const uint64_t generation = m_Generation;
    // Held weakly so the pending callback doesn't prolong the controller's life; if it is gone by
    // then, only the transition mark is removed.
    std::weak_ptr<ViewController> weak = controller;
    RunLoop::Main().PerformAfter(kPresentationAnimationSeconds, [this, weak, raw, generation] {
        if (generation != m_Generation)
            return;
        std::erase(m_Transitioning, raw);
        if (std::shared_ptr<ViewController> c = weak.lock())
            c->ViewDidAppear(true);
    });
}

void Presenter::DismissPresented(ViewController& presenting, bool animated)
{
    ViewController* raw = presenting.PresentedViewController();
    if (raw == nullptr)
        return;
    // This reference keeps the controller alive through ViewDidDisappear, after the presenting
    // side has let go of it.
    std::shared_ptr<ViewController> controller = raw->shared_from_this();
    controller->ViewWillDisappear(animated);
    std::weak_ptr<ViewController> weakPresenting = presenting.weak_from_this();
    ViewController* presentingRaw = &presenting;
    auto finish = [this, weakPresenting, presentingRaw, controller] {
        // The presenting controller is still there and still shows this one.
        std::shared_ptr<ViewController> owner = weakPresenting.lock();
        // The raw pointer is used only while the lock holds its object, and a different controller
        // presented meanwhile is left alone.
        if (owner && presentingRaw->PresentedViewController() == controller.get())
            presentingRaw->DismissPresentedViewController();
        std::erase(m_Transitioning, controller.get());
        std::erase_if(m_Links, [&](const Link& l) { return l.presented.lock() == controller; });
        controller->ViewDidDisappear(true);
    };
    if (!animated)
    {
        presenting.DismissPresentedViewController();
        std::erase_if(m_Links, [&](const Link& l) { return l.presented.lock() == controller; });
        controller->ViewDidDisappear(false);
        return;
    }
    // The link stays until finish runs, so PresentingViewController still answers during the
    // animation.
    m_Transitioning.push_back(controller.get());
    const uint64_t generation = m_Generation;
    RunLoop::Main().PerformAfter(kPresentationAnimationSeconds, [this, finish, generation] {
        if (generation == m_Generation)
            finish();
    });
}

void Presenter::ResetForTests()
{
    m_Windows.clear();
    m_Links.clear();
    m_Transitioning.clear();
    // A callback queued at generation 0 finds 1 here and returns.
    ++m_Generation;
}

Pasteboard& Pasteboard::General()
{
    static Pasteboard pasteboard;
    return pasteboard;
}

bool DeviceIsPad()
{
    // Matches the start of the model only, so "iPad Simulator" counts too.
    return Device::Current().Profile().model.rfind("iPad", 0) == 0;
}

bool DeviceIsSimulator()
{
    const std::string& model = Device::Current().Profile().model;
    return model == "iPhone Simulator" || model == "iPad Simulator";
}

} // namespace ak
