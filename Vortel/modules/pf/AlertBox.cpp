/*
 * Builds a platform alert with one of six button sets and turns the pressed button's index into a
 * code for the listener. The alerts a box shows with a listener share one delegate, which holds
 * the box, the button set, the listener and a count of unanswered alerts. show fills these fields
 * and raises the count; each click lowers it, and the listener is released at zero. The destructor
 * clears the box, listener and count, so a later click finds nobody to call.
 */
#include "Vortel/modules/pf/AlertBox.h"
#include "Vortel/modules/pf/TazAlertViewDelegate.h"
#include "platform/appkit/Foundation.h"

namespace pf
{

AlertBoxListener::~AlertBoxListener() = default;
AlertBoxImplBase::~AlertBoxImplBase() = default;

class AlertBoxImpl : public AlertBoxImplBase
{
public:
    std::vector<std::string> customTitles;
    std::shared_ptr<TazAlertViewDelegate> delegate;
};

AlertBox::AlertBox() : m_impl(new AlertBoxImpl) {}

AlertBox::~AlertBox()
{
    // Null until the first show with a listener.
    if (m_impl->delegate)
    {
        m_impl->delegate->m_listener = nullptr;
        m_impl->delegate->m_pending = 0;
        m_impl->delegate->m_dialog = nullptr;
    }
}

void AlertBox::setCustomButtonTitles(std::vector<std::string> titles)
{
    m_impl->customTitles = std::move(titles);
}

void AlertBox::show(const std::string& title, const std::string& message, int buttons,
                    AlertBoxListener* listener)
{
    std::shared_ptr<ak::AlertView> alert = ak::AlertView::Create(title, message);
    if (listener)
    {
        if (!m_impl->delegate)
            m_impl->delegate = std::make_shared<TazAlertViewDelegate>();
        m_impl->delegate->m_dialog = this;
        m_impl->delegate->m_buttonType = buttons;
        m_impl->delegate->m_listener = lang::Ptr<AlertBoxListener>(listener);
        ++m_impl->delegate->m_pending;
        alert->SetDelegate(m_impl->delegate);
    }
    // Buttons are reported by index, so the order added here must match codeFor.
    switch (buttons)
    {
    case 0:
        alert->AddButtonWithTitle("Ok");
        break;
    case 1:
        alert->AddButtonWithTitle("Ok");
        alert->AddButtonWithTitle("Cancel");
        break;
    case 2:
        alert->AddButtonWithTitle("Abort");
        alert->AddButtonWithTitle("Retry");
        alert->AddButtonWithTitle("Ignore");
        break;
    case 3:
        alert->AddButtonWithTitle("Yes");
        alert->AddButtonWithTitle("No");
        break;
    case 4:
        alert->AddButtonWithTitle("Retry");
        alert->AddButtonWithTitle("Cancel");
        break;
    case 5:
        for (const std::string& t : m_impl->customTitles)
            alert->AddButtonWithTitle(t);
        break;
    default:
        break;
    }
    // The lambda captures the alert and not the box, so the box may be gone before it runs.
    if (ak::IsMainThread())
        alert->Show();
    else
        ak::DispatchMainAsync([alert] { alert->Show(); });
}

} // namespace pf

// For example, set 2 with index 1 gives 4 (Retry), and set 5 with index 2 gives 10, the third
// custom title.
int TazAlertViewDelegate::codeFor(int buttonType, int index)
{
    switch (buttonType)
    {
    case 0:
        return 1;
    case 1:
        return index == 0 ? 1 : 2;
    case 2:
        return index == 0 ? 3 : index == 1 ? 4 : 5;
    case 3:
        return index == 0 ? 6 : 7;
    case 4:
        return index == 0 ? 4 : 2;
    case 5:
        return index + 8;
    default:
        return 1;
    }
}

void TazAlertViewDelegate::ClickedButtonAtIndex(ak::AlertView&, int index)
{
    const int code = codeFor(m_buttonType, index);
    // Kept through the call: the listener's answer may show the next alert or let go of the box.
    const lang::Ptr<pf::AlertBoxListener> listener = m_listener;
    pf::AlertBox* const dialog = m_dialog;
    // Released before the call, so a listener set by a show inside the callback is not wiped
    // afterwards. The check for a positive count keeps it from going negative after the destructor
    // zeroed it.
    if (m_pending > 0 && --m_pending == 0)
        m_listener = nullptr;
    if (listener)
        listener->onAlertBoxButtonPressed(dialog, code);
}
