/*
 * Creates, presents and dismisses a mail sheet and passes its result to the delegate; one
 * process-wide atomic flag decides whether a sheet can be created at all.
 */
#include "platform/appkit/MailCompose.h"

#include <atomic>

namespace ak
{

namespace
{
std::atomic<bool> g_CanSendMail{true};
}

bool MailComposeViewController::CanSendMail()
{
    return g_CanSendMail.load();
}

void MailComposeViewController::SetCanSendMail(bool canSend)
{
    g_CanSendMail.store(canSend);
}

std::shared_ptr<MailComposeViewController> MailComposeViewController::Create()
{
    if (!CanSendMail())
        return nullptr;
    return std::shared_ptr<MailComposeViewController>(new MailComposeViewController());
}

void MailComposeViewController::PresentFrom(ViewController& parent)
{
    m_Presenting = &parent;
    parent.PresentViewController(std::static_pointer_cast<ViewController>(shared_from_this()));
}

void MailComposeViewController::Dismiss()
{
    // The parent is taken and cleared first, so a repeated Dismiss does nothing. The comparison
    // leaves the parent alone if it is presenting another controller by now.
    ViewController* parent = m_Presenting;
    m_Presenting = nullptr;
    if (parent && parent->PresentedViewController() == this)
        parent->DismissPresentedViewController();
}

void MailComposeViewController::Finish(int result, const std::string* error)
{
    // Keeps the sheet alive through its delegate's call, which may dismiss it.
    std::shared_ptr<ViewController> keep = shared_from_this();
    // The delegate is held weakly: once it is gone, the result is dropped.
    if (std::shared_ptr<MailComposeDelegate> delegate = m_Delegate.lock())
        delegate->DidFinishWithResult(*this, result, error);
}

} // namespace ak
