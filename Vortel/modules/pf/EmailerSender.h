#pragma once
// The mail sheet's delegate: shows the system composer and reports its outcome to a LauncherDelegate.
#include "platform/appkit/MailCompose.h"

#include <memory>
#include <string>

namespace pf
{
class LauncherDelegate;
}

class EmailerSender : public ak::MailComposeDelegate, public std::enable_shared_from_this<EmailerSender>
{
public:
    EmailerSender() = default;
    ~EmailerSender() override;

    void setDelegate(pf::LauncherDelegate* delegate) { m_delegate = delegate; }
    pf::LauncherDelegate* delegate() const { return m_delegate; }
    // Shows the composer modally from the parent; nothing happens when the platform declines to make one.
    void sendEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                   ak::ViewController& parent);
    // The sheet's completion: dismisses it and reports 0 (error), 1 (sent) or 2 (anything else).
    void DidFinishWithResult(ak::MailComposeViewController& controller, int result,
                             const std::string* error) override;

private:
    pf::LauncherDelegate* m_delegate = nullptr;
};
