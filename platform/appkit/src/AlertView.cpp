/*
 * Keeps a process-wide list of the alerts now on show and passes button presses to the alert's
 * delegate. Create makes an alert, Show puts it in the list, and PressButton takes it out again
 * before the delegate hears of it. The list holds shared pointers, so a shown alert stays alive
 * without another owner, and g_AlertMutex guards every access to it.
 */
#include "platform/appkit/AlertView.h"

#include <algorithm>
#include <mutex>

namespace ak
{

namespace
{

std::mutex g_AlertMutex;

std::vector<std::shared_ptr<AlertView>>& VisibleAlertList()
{
    static std::vector<std::shared_ptr<AlertView>> alerts;
    return alerts;
}

} // namespace

std::shared_ptr<AlertView> AlertView::Create(std::string title, std::string message)
{
    return std::shared_ptr<AlertView>(new AlertView(std::move(title), std::move(message)));
}

int AlertView::AddButtonWithTitle(const std::string& title)
{
    // The returned index is the one PressButton expects: the first button added gets 0, the second
    // 1.
    m_Buttons.push_back(title);
    return int(m_Buttons.size()) - 1;
}

void AlertView::Show()
{
    std::lock_guard<std::mutex> lock(g_AlertMutex);
    auto& v = VisibleAlertList();
    // Showing an alert twice keeps a single entry, so one press is enough to hide it.
    if (std::find(v.begin(), v.end(), shared_from_this()) == v.end())
        v.push_back(shared_from_this());
}

bool AlertView::IsVisible() const
{
    std::lock_guard<std::mutex> lock(g_AlertMutex);
    for (const auto& a : VisibleAlertList())
        if (a.get() == this)
            return true;
    return false;
}

std::vector<std::shared_ptr<AlertView>> AlertView::VisibleAlerts()
{
    std::lock_guard<std::mutex> lock(g_AlertMutex);
    return VisibleAlertList();
}

bool AlertView::PressButton(int index)
{
    if (index < 0 || index >= int(m_Buttons.size()))
        return false;
    // The list may hold the last reference, so this one keeps the alert alive past the erase and
    // through the delegate call.
    std::shared_ptr<AlertView> self = shared_from_this();
    {
        std::lock_guard<std::mutex> lock(g_AlertMutex);
        auto& v = VisibleAlertList();
        // Finding and erasing under one lock lets just one of two simultaneous presses succeed;
        // the other returns false and the delegate is called once.
        auto it = std::find(v.begin(), v.end(), self);
        if (it == v.end())
            return false;
        v.erase(it);
    }
    // The mutex is not recursive, so it is released first: a delegate may call Show or
    // VisibleAlerts from here.
    if (std::shared_ptr<AlertViewDelegate> delegate = m_Delegate.lock())
        delegate->ClickedButtonAtIndex(*this, index);
    return true;
}

void AlertView::DismissAllForTests()
{
    // Declared outside the locked block so that the alerts are released after the mutex is
    // unlocked.
    std::vector<std::shared_ptr<AlertView>> gone;
    {
        std::lock_guard<std::mutex> lock(g_AlertMutex);
        gone.swap(VisibleAlertList());
    }
}

} // namespace ak
