#pragma once
// The alert's delegate: maps the pressed button's index to its code by the button set and tells the
// listener.
#include "Vortel/modules/lang/Object.h"
#include "Vortel/modules/pf/AlertBox.h"
#include "platform/appkit/AlertView.h"

class TazAlertViewDelegate : public ak::AlertViewDelegate
{
public:
    int m_buttonType = 0;
    // Held while an alert shown with it is unanswered: the caller may let go of its listener as soon as
    // show returns. Dropped at the last answer and when the box goes.
    lang::Ptr<pf::AlertBoxListener> m_listener;
    int m_pending = 0; // alerts shown with this delegate and not answered yet
    pf::AlertBox* m_dialog = nullptr;

    int buttonType() const { return m_buttonType; }
    pf::AlertBoxListener* listener() const { return m_listener.get(); }
    pf::AlertBox* dialog() const { return m_dialog; }

    // The code of button index in a set; a set not in the table gives 1.
    static int codeFor(int buttonType, int index);
    void ClickedButtonAtIndex(ak::AlertView& alert, int index) override;
};
