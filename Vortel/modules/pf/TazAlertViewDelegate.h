#pragma once
// The alert's delegate: maps the pressed button's index to its code by the button set and tells the
// listener.
#include "platform/appkit/AlertView.h"

namespace pf
{
class AlertBox;
class AlertBoxListener;
} // namespace pf

class TazAlertViewDelegate : public ak::AlertViewDelegate
{
public:
    int m_buttonType = 0;
    pf::AlertBoxListener* m_listener = nullptr;
    pf::AlertBox* m_dialog = nullptr;

    int buttonType() const { return m_buttonType; }
    pf::AlertBoxListener* listener() const { return m_listener; }
    pf::AlertBox* dialog() const { return m_dialog; }

    // The code of button index in a set; a set not in the table gives 1.
    static int codeFor(int buttonType, int index);
    void ClickedButtonAtIndex(ak::AlertView& alert, int index) override;
};
