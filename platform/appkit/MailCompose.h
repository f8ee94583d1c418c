#pragma once
// The system mail sheet. Whether the device can send mail is a setting (no account: the composer cannot
// be created); the sheet's outcome is scripted by tests through Finish.
#include "platform/appkit/UIKit.h"

#include <memory>
#include <string>
#include <vector>

namespace ak
{

// The sheet's result values.
enum MailComposeResult : int
{
    kMailComposeResultCancelled = 0,
    kMailComposeResultSaved = 1,
    kMailComposeResultSent = 2,
    kMailComposeResultFailed = 3
};

class MailComposeViewController;

class MailComposeDelegate
{
public:
    virtual ~MailComposeDelegate() = default;
    // error: null when the sheet ended without an error object, else its description.
    virtual void DidFinishWithResult(MailComposeViewController& controller, int result,
                                     const std::string* error) = 0;
};

class MailComposeViewController : public ViewController
{
public:
    // Null when the device has no mail account (CanSendMail false).
    static std::shared_ptr<MailComposeViewController> Create();
    static bool CanSendMail();
    static void SetCanSendMail(bool canSend);

    // Not retained: a delegate that is gone hears nothing.
    void SetMailComposeDelegate(const std::shared_ptr<MailComposeDelegate>& delegate)
    {
        m_Delegate = delegate;
    }
    void SetToRecipients(std::vector<std::string> recipients) { m_Recipients = std::move(recipients); }
    void SetSubject(std::string subject) { m_Subject = std::move(subject); }
    void SetMessageBody(std::string body, bool isHTML)
    {
        m_Body = std::move(body);
        m_BodyIsHTML = isHTML;
    }
    const std::vector<std::string>& ToRecipients() const { return m_Recipients; }
    const std::string& Subject() const { return m_Subject; }
    const std::string& MessageBody() const { return m_Body; }
    bool MessageBodyIsHTML() const { return m_BodyIsHTML; }

    // Presents the sheet from the parent (recorded as the parent's presented controller).
    void PresentFrom(ViewController& parent);
    ViewController* PresentingViewController() const { return m_Presenting; }
    // Takes the sheet off its parent.
    void Dismiss();

    // Test hook: the user ends the sheet with this result and, optionally, an error.
    void Finish(int result, const std::string* error = nullptr);

private:
    MailComposeViewController() = default;

    std::weak_ptr<MailComposeDelegate> m_Delegate;
    std::vector<std::string> m_Recipients;
    std::string m_Subject;
    std::string m_Body;
    bool m_BodyIsHTML = false;
    ViewController* m_Presenting = nullptr;
};

} // namespace ak
