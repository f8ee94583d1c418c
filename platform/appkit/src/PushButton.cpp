/*
 * Looks up titles by state and runs the stored actions whose mask shares a bit with the events
 * sent; the status bar flag is one atomic for the whole process.
 */
#include "platform/appkit/PushButton.h"

#include <atomic>

namespace ak
{
namespace
{
std::atomic<bool> g_StatusBarHidden{false};
}

std::string PushButton::Title(int state) const
{
    auto it = m_Titles.find(state);
    // A state with no title of its own uses the one for 0.
    if (it == m_Titles.end())
        it = m_Titles.find(0);
    return it != m_Titles.end() ? it->second : std::string();
}

void PushButton::AddTarget(std::function<void()> action, uint32_t events)
{
    m_Targets.emplace_back(events, std::move(action));
}

void PushButton::SendActions(uint32_t events)
{
    // A copy: an action may change the targets or remove the button.
    const auto targets = m_Targets;
    for (const auto& [mask, action] : targets)
        if ((mask & events) != 0)
            action();
}

bool PushButton::Tap()
{
    // A refused tap runs no action.
    if (GetWindow() == nullptr || hidden || !userInteractionEnabled)
        return false;
    SendActions(kControlEventTouchDown);
    SendActions(kControlEventTouchUpInside);
    return true;
}

void SetStatusBarHidden(bool hidden)
{
    g_StatusBarHidden.store(hidden);
}

bool IsStatusBarHidden()
{
    return g_StatusBarHidden.load();
}
} // namespace ak
