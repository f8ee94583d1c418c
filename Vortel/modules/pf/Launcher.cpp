#include "Vortel/modules/pf/Launcher.h"
#include "Vortel/modules/pf/EmailerSender.h"
#include "platform/appkit/UIKit.h"

#include <algorithm>

namespace pf
{

LauncherDelegate::~LauncherDelegate() = default;

class LauncherImpl
{
public:
    std::shared_ptr<EmailerSender> sender = std::make_shared<EmailerSender>();
};

Launcher::Launcher() : m_impl(new LauncherImpl) {}

Launcher::~Launcher()
{
    // The sheet may still be up: its answer must not reach a delegate the owner may have dropped.
    m_impl->sender->setDelegate(nullptr);
}

void Launcher::openUrl(const std::string& url)
{
    ak::Application::Shared().OpenURL(url);
}

namespace
{

bool isSchemeChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '-' || c == '.';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

bool Launcher::canOpenApplication(const std::string& scheme, const std::string& variant)
{
    // Anything else would change the URL's meaning (a ":" or "/" in the scheme, say) or ask for no scheme.
    if (scheme.empty() || !isLetter(scheme[0]) || !std::all_of(scheme.begin(), scheme.end(), isSchemeChar) ||
        !std::all_of(variant.begin(), variant.end(), isSchemeChar))
        return false;
    std::string url = scheme;
    if (!variant.empty())
        url += "-" + variant;
    url += "://open";
    return ak::Application::Shared().CanOpenURL(url);
}

void Launcher::sendEmail(const std::string& recipient, const std::string& subject, const std::string& body,
                         LauncherDelegate* delegate)
{
    ak::Window* window = ak::Application::Shared().KeyWindow();
    ak::ViewController* root = window ? window->RootViewController() : nullptr;
    if (!root)
        return;
    m_impl->sender->setDelegate(delegate);
    m_impl->sender->sendEmail(recipient, subject, body, *root);
}

} // namespace pf

// ---- EmailerSender ----

EmailerSender::~EmailerSender()
{
    m_delegate = nullptr;
}

void EmailerSender::sendEmail(const std::string& recipient, const std::string& subject,
                              const std::string& body, ak::ViewController& parent)
{
    std::shared_ptr<ak::MailComposeViewController> composer = ak::MailComposeViewController::Create();
    if (!composer)
        return;
    composer->SetMailComposeDelegate(shared_from_this());
    composer->SetToRecipients({recipient});
    composer->SetSubject(subject);
    composer->SetMessageBody(body, true);
    composer->PresentFrom(parent);
}

void EmailerSender::DidFinishWithResult(ak::MailComposeViewController& controller, int result,
                                        const std::string* error)
{
    controller.Dismiss();
    if (!m_delegate)
        return;
    m_delegate->onEmailResult(error ? 0 : (result == ak::kMailComposeResultSent ? 1 : 2));
}
